// Request frames, reply validation and what reaches the transport.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "CaseName.h"
#include "Device.h"
#include "SimFixture.h"
#include "TransportSpy.h"
#include "qz_vostrel.h"
#include "qzip.h"
#include "qzutils.h"

using namespace vostrel;

// ---------------------------------------------------------------------------
// The spy: the library's static copy calls this definition; it forwards to
// the transport library's own.
namespace spy {
namespace {
// Guards the three variables below, since exchanges may run on other threads than the test that
// starts and stops the recording.
std::mutex lock;
bool recording = false;
std::vector<Call> calls;
// Replies are handed out oldest first, and whether or not a recording is running.
std::vector<std::vector<uint8_t>> canned;
}  // namespace

void answer(std::vector<uint8_t> reply) {
    std::lock_guard<std::mutex> guard(lock);
    canned.push_back(std::move(reply));
}

// Leaves queued replies in place, so answer() may be called before or after it.
void start() {
    std::lock_guard<std::mutex> guard(lock);
    calls.clear();
    recording = true;
}

std::vector<Call> stop() {
    std::lock_guard<std::mutex> guard(lock);
    recording = false;
    canned.clear();
    // The move saves copying every frame, as calls is not a local variable; start() clears
    // whatever state it leaves behind.
    return std::move(calls);
}
}  // namespace spy

// C linkage gives this function the same symbol name as the transport's, so the library's calls
// bind here. It records the request, then either serves a canned reply or forwards the call.
extern "C" uint32_t qz_ip_sendrecv(IpHandle handle, const void* request, uint32_t requestLength, void* reply,
                                   uint32_t replySize, uint32_t timeout) {
    using Fn = uint32_t (*)(IpHandle, const void*, uint32_t, void*, uint32_t, uint32_t);
    // RTLD_NEXT finds the next definition after this one; an ordinary lookup of the name could
    // return this function and recurse without end. The static is looked up once, even with
    // several threads.
    static const Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "qz_ip_sendrecv"));
    {
        // The lock is released before the real call, so one thread waiting for a terminal does not
        // hold up the others.
        std::lock_guard<std::mutex> guard(spy::lock);
        if (spy::recording) {
            const auto* p = static_cast<const uint8_t*>(request);
            // The bytes are copied because the test looks at them after the call has returned.
            spy::calls.push_back({std::vector<uint8_t>(p, p + requestLength), replySize, timeout});
        }
        if (!spy::canned.empty()) {
            std::vector<uint8_t> r = std::move(spy::canned.front());
            spy::canned.erase(spy::canned.begin());
            // Cut to the caller's buffer, as the reply may be longer. An empty canned reply
            // returns 0, which stands for no reply.
            const uint32_t n = std::min<uint32_t>(uint32_t(r.size()), replySize);
            if (n) std::memcpy(reply, r.data(), n);
            return n;
        }
    }
    return real(handle, request, requestLength, reply, replySize, timeout);
}

namespace {

using Bytes = std::vector<uint8_t>;

// A reply frame assembled from its parts, independently of the library's builder.
Bytes reply(uint8_t command, std::vector<uint32_t> args, size_t dataLen) {
    Bytes f(12 + 4 * args.size() + dataLen);
    f[0] = 0xEF;
    f[1] = 0xBE;
    const uint32_t length = uint32_t(f.size() - 10);
    // Copied in host byte order, which matches the frame on a little-endian host.
    std::memcpy(&f[2], &length, 4);
    f[10] = command;
    f[11] = uint8_t(args.size());
    for (size_t k = 0; k < args.size(); ++k) std::memcpy(&f[12 + 4 * k], &args[k], 4);
    // The data are not zero, so a data word taken for an argument or a count would stand out.
    for (size_t k = 0; k < dataLen; ++k) f[12 + 4 * args.size() + k] = uint8_t(k * 7 + 1);
    const uint32_t crc = qz_crc32(&f[10], int32_t(length));
    std::memcpy(&f[6], &crc, 4);
    return f;
}

// Needed after a change from byte 10 onwards if the frame is to get past the CRC check; magic and
// length lie outside the CRC.
void reseal(Bytes& f) {
    const uint32_t crc = qz_crc32(&f[10], int32_t(f.size() - 10));
    std::memcpy(&f[6], &crc, 4);
}

struct ValidationCase {
    const char* what;
    Bytes frame;
    // Kept apart from the frame's size so that a case can claim fewer bytes than the buffer holds.
    uint32_t n;  // bytes reported as received
    int expected;
};

Bytes badMagicAndLength() {
    Bytes f = reply(0xAC, {0}, 0);
    // Two faults in one frame show the order of the checks: the magic is reported, not the length.
    f[0] = 0xEE;
    f[2] += 1;
    return f;
}
Bytes badLength() {
    Bytes f = reply(0xAC, {0}, 0);
    f[2] += 1;
    return f;
}
Bytes badCrc() {
    Bytes f = reply(0xC2, {1}, 256);
    f[100] ^= 0x40;
    return f;
}
Bytes badCrcAndArgc() {
    Bytes f = reply(0xAC, {1, 2}, 0);
    // Flips a bit of the stored CRC; the two arguments would be an error of their own, but the CRC
    // is checked first.
    f[6] ^= 1;
    return f;
}
Bytes zeroArgcReadReply() {
    // argc 0: argument 1 would be the first data word.
    Bytes f = reply(0xC2, {}, 256);
    const uint32_t one = 1;
    std::memcpy(&f[12], &one, 4);
    reseal(f);
    return f;
}

// The checks run in order: at least 16 bytes, magic, length, CRC, then rules for the command. The
// length must be n - 10, so a 272-byte frame received as 200 bytes fails. A read reply needs 16
// bytes plus 256 for each block in argument 1: one block is 272, four are 1040. With no arguments
// that test is skipped, and unknown commands have no rules of their own.
const ValidationCase kValidation[] = {
    {"nothing", Bytes(16, 0), 0, ERR_NO_REPLY},
    {"15 correct-looking bytes", reply(0xAC, {0}, 0), 15, ERR_NO_REPLY},
    {"wrong magic and wrong length", badMagicAndLength(), 16, ERR_MAGIC},
    {"wrong length", badLength(), 16, ERR_LENGTH},
    {"fewer bytes than the length says", reply(0xC2, {1}, 256), 200, ERR_LENGTH},
    {"wrong crc", badCrc(), 272, ERR_CRC},
    {"wrong crc wins over two arguments", badCrcAndArgc(), 20, ERR_CRC},
    {"status reply with two arguments", reply(0xAC, {1, 2}, 0), 20, ERR_STATUS_ARGC},
    {"status reply without arguments", reply(0xAC, {}, 4), 16, ERR_STATUS_ARGC},
    {"status reply", reply(0xAC, {0}, 0), 16, 0},
    {"read reply of 2 blocks with 256 bytes", reply(0xC2, {2}, 256), 272, ERR_DATA_LENGTH},
    {"read reply of 1 block with 255 bytes", reply(0xC2, {1}, 255), 271, ERR_DATA_LENGTH},
    {"read reply of 1 block", reply(0xC2, {1}, 256), 272, 0},
    {"read reply of 4 blocks", reply(0xC2, {4}, 1024), 1040, 0},
    {"read reply without arguments passes", zeroArgcReadReply(), 268, 0},
    {"unknown command", reply(0x55, {}, 4), 16, 0},
    {"unknown command with three arguments", reply(0x55, {1, 2, 3}, 9), 33, 0},
};

class Validation : public ::testing::TestWithParam<ValidationCase> {};

TEST_P(Validation, FirstFailingTestDecides) {
    const ValidationCase& c = GetParam();
    EXPECT_EQ(Device::validate_reply(c.frame.data(), c.n), c.expected) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Replies, Validation, ::testing::ValuesIn(kValidation), testsupport::NameFromWhat());

TEST(RequestFrame, OneArgumentRequestIsSixteenBytes) {
    const Bytes f = build_request(CMD_VERSION, {0});
    ASSERT_EQ(f.size(), 16u);
    // The part the CRC covers: command, argument count and one zero argument, 6 bytes in all,
    // which is also the length field.
    const uint8_t body[6] = {0xC1, 0x01, 0, 0, 0, 0};
    const uint32_t crc = qz_crc32(body, 6);
    const Bytes expected = {
        0xEF, 0xBE, 6, 0, 0, 0, uint8_t(crc), uint8_t(crc >> 8), uint8_t(crc >> 16), uint8_t(crc >> 24),
        0xC1, 0x01, 0, 0, 0, 0};
    EXPECT_EQ(f, expected);
}

TEST(RequestFrame, ArgumentsAndPayloadFollowTheHead) {
    Bytes payload(512);
    for (size_t k = 0; k < payload.size(); ++k) payload[k] = uint8_t(k);
    const Bytes f = build_request(CMD_WRITE_BLOCKS, {0x1234, 2}, payload.data(), payload.size());
    // 12 bytes of head and two 4-byte arguments come before the payload; the length field leaves
    // out the first 10 bytes, giving 522.
    ASSERT_EQ(f.size(), 20u + 512);
    EXPECT_EQ(get_u32(&f[2]), 10u + 512);
    EXPECT_EQ(f[10], 0xC3);
    EXPECT_EQ(f[11], 2);
    EXPECT_EQ(get_u32(&f[12]), 0x1234u);
    EXPECT_EQ(get_u32(&f[16]), 2u);
    EXPECT_EQ(Bytes(f.begin() + 20, f.end()), payload);
    EXPECT_EQ(get_u32(&f[6]), qz_crc32(&f[10], int32_t(f.size() - 10)));
}

// ---------------------------------------------------------------------------
// What the library hands to the transport on a live connection.

class TransportCalls : public SimFixture {};

TEST_F(TransportCalls, VersionQueryIsSixteenBytesWithTheShortTimeout) {
    open();
    // Started after open, so the map read and the version query made there are not recorded.
    spy::start();
    EXPECT_EQ(qz_vostrel_get_version_sw(h), (2u << 28) | (52u << 16) | 30u);
    const auto calls = spy::stop();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].request, build_request(CMD_VERSION, {0}));
    EXPECT_EQ(calls[0].timeout, 400u);
}

TEST_F(TransportCalls, TaxExchangesUseTheShortTimeout) {
    open();
    spy::start();
    uint32_t count = 0;
    ASSERT_EQ(qz_vostrel_get_tax_count(h, &count), 0);
    // The extra element keeps data() a valid pointer even when the count is 0.
    std::vector<_VostrelTax> taxes(count + 1);
    ASSERT_EQ(qz_vostrel_read_taxes(h, taxes.data()), 0);
    const auto calls = spy::stop();
    ASSERT_EQ(calls.size(), 3u);  // the count, then the count again and the table
    for (const auto& call : calls) {
        EXPECT_EQ(call.request[10], 0xD6);
        EXPECT_EQ(call.timeout, 400u);
    }
}

TEST_F(TransportCalls, FourBlockWriteIs1044BytesWithTimeout800) {
    open();
    Device* d = device();
    Bytes data(4 * BLOCK_SIZE);
    for (size_t k = 0; k < data.size(); ++k) data[k] = uint8_t(k * 13);
    // The simulator's log is emptied as well, so the frame can be checked both as sent and as
    // received.
    sim.clearRequests();
    spy::start();
    ASSERT_EQ(d->write_blocks(data.data(), 100, 4, false), 0);
    const auto calls = spy::stop();
    ASSERT_EQ(calls.size(), 1u);
    const Bytes& f = calls[0].request;
    ASSERT_EQ(f.size(), 1044u);
    EXPECT_EQ(get_u32(&f[2]), 1034u);
    EXPECT_EQ(f[10], 0xC3);
    // Four blocks get 800 and the single block in the next test 500, so the write timeout grows
    // with the number of blocks.
    EXPECT_EQ(calls[0].timeout, 800u);
    EXPECT_EQ(sim.read(100 * BLOCK_SIZE, 4 * BLOCK_SIZE), data);

    const auto log = sim.requests();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].args, (std::vector<uint32_t>{100, 4}));
    EXPECT_EQ(log[0].payload, data);
}

TEST_F(TransportCalls, RegistrationWriteUsesItsOwnCommandAndOneBlockTimeout) {
    open();
    Bytes data(BLOCK_SIZE, 0x5A);
    spy::start();
    ASSERT_EQ(device()->write_blocks(data.data(), 7, 1, true), 0);
    const auto calls = spy::stop();
    ASSERT_EQ(calls.size(), 1u);
    // Only the command tells this from an ordinary write, which sends 0xC3.
    EXPECT_EQ(calls[0].request[10], 0xC5);
    EXPECT_EQ(calls[0].timeout, 500u);
}

TEST_F(TransportCalls, ReadAndEraseUseTheDefaultTimeout) {
    open();
    Bytes buf(BLOCK_SIZE);
    spy::start();
    ASSERT_EQ(device()->read_blocks(buf.data(), 3, 1), 0);
    ASSERT_EQ(device()->erase_blocks(3, 1), 0);
    const auto calls = spy::stop();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].request, build_request(CMD_READ_BLOCKS, {3, 1}));
    // Reads and erases pass the largest 32-bit value, whereas writes pass a timeout worked out
    // from their size.
    EXPECT_EQ(calls[0].timeout, 0xFFFFFFFFu);
    EXPECT_EQ(calls[1].request, build_request(CMD_ERASE_BLOCKS, {3, 1}));
    EXPECT_EQ(calls[1].timeout, 0xFFFFFFFFu);
}

}  // namespace
