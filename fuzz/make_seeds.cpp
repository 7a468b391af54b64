// Writes seed corpora from real frames: the demo terminal of the simulator
// answers on loopback, every reply the library receives is recorded into a
// reply-fuzzing input, and the journal and summary seeds are the demo
// terminal's own bytes.
//   make_seeds <output dir>   (creates replies/, journal/, summary/ inside)
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "MemoryTransport.h"
#include "RawClient.h"
#include "ReplyScenario.h"
#include "qz_bytes.h"
#include "qz_vostrel.h"
#include "termsim/Simulator.h"

namespace fs = std::filesystem;

namespace {

// One loopback connection to the simulator, reopened after a failed exchange.
class Forwarder {
public:
    explicit Forwarder(uint16_t port) : port(port) {}

    // Returns the reply's length, or 0 when there is no connection or the reply is malformed or
    // too long for the caller's buffer.
    uint32_t Exchange(const uint8_t* request, uint32_t length, uint8_t* reply, uint32_t size) {
        if (!client) client = std::make_unique<rawclient::Client>(port);
        // The test for size < 10 must come before the next check, where size - 10 would otherwise
        // wrap to a huge limit.
        if (!client->connected() || size < 10) return Fail();
        const rawclient::Reply r = client->exchange(std::vector<uint8_t>(request, request + length));
        // The reply must be exactly its 10-byte head plus the length stored at offset 2: a length
        // of 162 needs 172 bytes received and a buffer of at least 172. The sum is made in size_t
        // so that a large length does not wrap on a 64-bit build.
        if (r.bytes.size() < 10 || rawclient::get32(r.bytes, 2) > size - 10 ||
            r.bytes.size() != 10 + size_t(rawclient::get32(r.bytes, 2)))
            return Fail();
        std::memcpy(reply, r.bytes.data(), r.bytes.size());
        return uint32_t(r.bytes.size());
    }

private:
    // Dropping the client here makes the next Exchange connect afresh, so the rest of a broken
    // reply cannot be taken for a later one.
    uint32_t Fail() {
        client.reset();
        return 0;
    }

    uint16_t port;
    std::unique_ptr<rawclient::Client> client;
};

void WriteFile(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Does no bounds check; b must hold at least at + 2 bytes.
uint16_t U16(const std::vector<uint8_t>& b, size_t at) { return qz::get_u16(b.data() + at); }

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output dir>\n", argv[0]);
        return 2;
    }
    const fs::path root = argv[1];
    for (const char* sub : {"replies", "journal", "summary"}) fs::create_directories(root / sub);

    termsim::Simulator sim;
    termsim::loadDemoImage(sim);
    sim.setRequestLogging(false);
    const uint16_t port = sim.start(0);
    if (port == 0) {
        std::fprintf(stderr, "the simulator did not start\n");
        return 1;
    }
    Forwarder forwarder(port);

    // The demo's journal ranges, from its shift summaries.
    std::vector<std::pair<uint32_t, uint32_t>> ranges;
    {
        // This exchange only forwards; nothing is recorded while the ranges are collected.
        fuzzing::SetExchange([&](const uint8_t* rq, uint32_t n, uint8_t* reply, uint32_t size) {
            return forwarder.Exchange(rq, n, reply, size);
        });
        DeviceHandle h = qz_vostrel_open("127.0.0.1", port);
        SummaryArray* list = nullptr;
        if (qz_vostrel_get_summary_list(h, &list) == 0) {
            for (uint16_t k = 0; k < list->count; ++k)
                ranges.emplace_back(list->items[k]->journalStart, list->items[k]->journalEnd);
            qz_vostrel_free_summary_list(list);
        }
        qz_vostrel_close(h);
    }

    // Calls and their operands; every call once, a few with several operands.
    struct Seed {
        uint8_t call;
        uint32_t a, b, c, d;
    };
    std::vector<Seed> seeds;
    for (int call = 0; call < fuzzing::kScenarioCount; ++call) seeds.push_back({uint8_t(call), 0, 4, 0, 0});
    seeds.push_back({1, 1, 3, 0, 0});
    seeds.push_back({1, 0, 10, 0, 0});
    seeds.push_back({2, 5, 1, 0, 0});
    seeds.push_back({3, 100, 16, 0, 0});
    seeds.push_back({23, 1, 4, 0, 0});
    // Up to six ranges give two seeds each: call 18 gets both ends, call 19 only the start.
    for (size_t k = 0; k < ranges.size() && k < 6; ++k) {
        seeds.push_back({18, 0, 0, ranges[k].first, ranges[k].second});
        seeds.push_back({19, 0, 0, ranges[k].first, 0});
    }

    int index = 0;
    for (const Seed& s : seeds) {
        std::vector<uint8_t> input(fuzzing::kScenarioHead);
        input[0] = s.call;
        qz::put_u32(&input[1], s.a);
        qz::put_u32(&input[5], s.b);
        qz::put_u32(&input[9], s.c);
        qz::put_u32(&input[13], s.d);
        // AppendReply grows input while the scenario is still running, which can move its storage.
        // The scenario therefore reads its operands from this copy, which stays put.
        const std::vector<uint8_t> head = input;
        fuzzing::SetExchange([&](const uint8_t* rq, uint32_t n, uint8_t* reply, uint32_t size) {
            const uint32_t got = forwarder.Exchange(rq, n, reply, size);
            fuzzing::AppendReply(input, reply, got);
            return got;
        });
        fuzzing::RunScenario(head.data());
        char name[32];
        // The running index keeps names distinct when a call has several seeds, and ends as the
        // count printed below.
        std::snprintf(name, sizeof name, "call%02u-%02d", unsigned(s.call), index++);
        WriteFile(root / "replies" / name, input);
    }
    // The last exchange still refers to the loop's input, which is gone by now.
    fuzzing::SetExchange(nullptr);

    // Journal and summary seeds straight from the demo memory (memory map in block 0).
    const std::vector<uint8_t> map = sim.block(0);
    for (int k = 0; k < 5; ++k) {
        // Entries are 8 bytes each after a 6-byte head: for k = 2 the id is at 22, the first block
        // at 24 and the block count at 26.
        const size_t entry = 6 + 8 * size_t(k);
        // The top bit is masked off, so 0x8003 matches id 3 just as 0x0003 does.
        const uint16_t id = U16(map, entry) & 0x7FFF;
        const uint32_t first = U16(map, entry + 2), count = U16(map, entry + 4);
        if (id == 3) {
            std::vector<uint8_t> slots;
            // Takes the first 162 bytes of each block, at most 64 blocks, so the slots lie back to
            // back as the summary fuzzer steps through them.
            for (uint32_t b = 0; b < count && b < 64; ++b) {
                const auto block = sim.block(first + b);
                slots.insert(slots.end(), block.begin(), block.begin() + 162);
            }
            WriteFile(root / "summary" / "demo", slots);
            if (slots.size() >= 4 * 162)
                WriteFile(root / "summary" / "demo-4", std::vector<uint8_t>(slots.begin(), slots.begin() + 4 * 162));
        }
        if (id == 4) {
            const uint32_t size = count * 256;
            int n = 0;
            for (const auto& range : ranges) {
                // Ranges are offsets from the start of this area. Empty or reversed ones are
                // skipped too, which keeps the subtraction below from wrapping.
                if (range.first >= size || range.second > size || range.second <= range.first) continue;
                // A range from 1000 to 12000 is cut to the 8192 bytes from 1000 on.
                const uint32_t length = std::min<uint32_t>(range.second - range.first, 8192);
                WriteFile(root / "journal" / ("shift" + std::to_string(n++)),
                          sim.read(first * 256 + range.first, length));
                // Counts files written, so skipped ranges do not use up the four.
                if (n == 4) break;
            }
            WriteFile(root / "journal" / "start", sim.read(first * 256, 4096));
        }
    }
    sim.stop();
    std::printf("seeds: %d reply inputs, %zu journal ranges\n", index, ranges.size());
    return 0;
}
