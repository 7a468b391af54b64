// One table of timings against the simulator on 127.0.0.1, each beside its
// floor: for the network items a raw socket client (TCP_NODELAY) that sends
// exactly the frames the library sent, to the same simulator in the same run.
// Library and floor run in interleaved rounds (library, floor, library,
// floor ...), and each row shows the median of the per-round ratios beside
// the medians of the times, so a burst of load on a shared machine hits both
// sides alike. Nothing here asserts anything about time.
//
//   vostrel_bench [--repeat N]   (rounds per item, default 15)

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Operations.h"
#include "RawClient.h"
#include "qz_bytes.h"
#include "qz_vostrel.h"
#include "qzutils.h"
#include "termsim/Simulator.h"

#ifdef VOSTREL_BENCH_APP
#include <QApplication>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>

#include "core/uGoodsCsv.h"
#include "core/uGoodsTable.h"
#include "core/uParams.h"
#include "device/uTransferThread.h"
#include "dialogs/fProgress.h"
#include "grid_bench.h"
#include "grid_filter_bench.h"
#endif

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Median time of `repeat` runs of fn, in milliseconds.
double TimeMedian(int repeat, const std::function<void()>& fn) {
    std::vector<double> times;
    for (int k = 0; k < repeat; ++k) {
        const auto start = Clock::now();
        fn();
        times.push_back(MsSince(start));
    }
    return Median(times);
}

// An item timed against its floor in interleaved rounds.
struct Paired {
    double time = 0;   // median of the item's times, ms
    double floor = 0;  // median of the floor's times, ms
    double ratio = 0;  // median of the per-round ratios item / floor
};

// beforeRound, when given, runs untimed at the start of every round.
Paired TimePaired(int rounds, const std::function<void()>& item, const std::function<void()>& floor,
                  const std::function<void()>& beforeRound = {}) {
    std::vector<double> times, floors, ratios;
    for (int k = 0; k < rounds; ++k) {
        if (beforeRound) beforeRound();
        // Which side goes first alternates, so neither always finds the
        // caches and the simulator's threads as the other left them.
        const auto timed = [](const std::function<void()>& fn, std::vector<double>& into) {
            const auto start = Clock::now();
            fn();
            into.push_back(MsSince(start));
        };
        if (k % 2 == 0) {
            timed(item, times);
            timed(floor, floors);
        } else {
            timed(floor, floors);
            timed(item, times);
        }
        if (floors.back() > 0) ratios.push_back(times.back() / floors.back());
    }
    return {Median(times), Median(floors), Median(ratios)};
}

// ---- raw client --------------------------------------------------------------

using Frame = std::vector<uint8_t>;

// The frame a logged request arrived in.
Frame ToFrame(const termsim::Request& r) {
    const uint32_t body = 2 + 4 * uint32_t(r.args.size()) + uint32_t(r.payload.size());
    Frame f(10 + body);
    f[0] = 0xEF;
    f[1] = 0xBE;
    qz::put_u32(&f[2], body);
    f[10] = r.command;
    f[11] = uint8_t(r.args.size());
    for (size_t k = 0; k < r.args.size(); ++k) qz::put_u32(&f[12 + 4 * k], r.args[k]);
    std::copy(r.payload.begin(), r.payload.end(), f.begin() + 12 + 4 * long(r.args.size()));
    qz::put_u32(&f[6], qz_crc32(&f[10], int32_t(body)));
    return f;
}

// The raw side of a comparison: the tests' loopback client and its blocking
// exchange into a buffer made once; any failure ends the benchmark.
class RawClient {
public:
    explicit RawClient(uint16_t port) : client(port), reply(16 + 4096 * 256) {
        if (!client.connected()) {
            std::perror("raw client connect");
            std::exit(1);
        }
    }

    // Sends the frame and reads one whole reply.
    void Exchange(const Frame& f) {
        if (!client.exchangeInto(f, reply)) {
            std::fprintf(stderr, "raw client: exchange failed\n");
            std::exit(1);
        }
    }

    void Replay(const std::vector<Frame>& frames) {
        for (const Frame& f : frames) Exchange(f);
    }

private:
    rawclient::Client client;
    std::vector<uint8_t> reply;
};

// ---- the table -----------------------------------------------------------------

struct Row {
    std::string what;
    double time = 0;
    std::optional<double> floor;
    std::string floorIs;
    std::optional<double> ratio;  // median of per-round ratios, for interleaved rows
};

std::vector<Row> rows;
std::vector<std::string> notes;  // lines printed under the table

void Add(const std::string& what, double time, std::optional<double> floor, const std::string& floorIs) {
    rows.push_back({what, time, floor, floorIs, std::nullopt});
    std::fprintf(stderr, "  done: %s\n", what.c_str());
}

void Add(const std::string& what, const Paired& p, const std::string& floorIs) {
    rows.push_back({what, p.time, p.floor, floorIs, p.ratio});
    std::fprintf(stderr, "  done: %s\n", what.c_str());
}

// "ratio" is the median of the per-round ratios where the row was timed in
// interleaved rounds, else the ratio of the two medians (marked *).
void PrintTable() {
    std::printf("\n%-66s %10s %10s %7s  %s\n", "what", "time ms", "floor ms", "ratio", "floor");
    for (const Row& r : rows) {
        if (r.floor) {
            const double ratio = r.ratio ? *r.ratio : (*r.floor > 0 ? r.time / *r.floor : 0.0);
            std::printf("%-66s %10.3f %10.3f %6.2f%s  %s\n", r.what.c_str(), r.time, *r.floor, ratio,
                        r.ratio ? " " : "*", r.floorIs.c_str());
        } else {
            std::printf("%-66s %10.3f %10s %7s  %s\n", r.what.c_str(), r.time, "n/a", "n/a", r.floorIs.c_str());
        }
    }
    std::printf(
        "\ntimes and floors are medians; ratio: median of per-round ratios (* ratio of the medians)\n"
        "the simulator checks and builds its frames with the library's qz_crc32 too, so a change\n"
        "to the CRC moves the raw client's floor as well as the library's time\n");
    for (const std::string& note : notes) std::printf("%s\n", note.c_str());
}

// Pages the calling thread takes fresh from the system per call of `work`
// (minor page faults; the simulator serves from a thread of its own).
double FreshPagesPerCall(int calls, const std::function<void()>& work) {
    rusage before{}, after{};
    getrusage(RUSAGE_THREAD, &before);
    for (int i = 0; i < calls; ++i) work();
    getrusage(RUSAGE_THREAD, &after);
    return double(after.ru_minflt - before.ru_minflt) / calls;
}

// ---- terminal contents -----------------------------------------------------------

struct MapRegion {
    uint32_t first = 0, count = 0;
};

MapRegion RegionOf(const termsim::Simulator& sim, uint16_t id) {
    const auto map = sim.block(0);
    for (int k = 0; k < 5; ++k) {
        const uint8_t* e = map.data() + 6 + 8 * k;
        if (((e[0] | (e[1] << 8)) & 0x7FFF) == id) return {uint32_t(e[2] | (e[3] << 8)), uint32_t(e[4] | (e[5] << 8))};
    }
    return {};
}

// 2000 goods with names, bar codes and prices in every slot of the region.
void FillGoods(termsim::Simulator& sim, const MapRegion& goods) {
    for (uint32_t slot = 0; slot < goods.count * 2 && slot < 2000; ++slot) {
        uint8_t rec[128] = {};
        const uint16_t number = uint16_t(slot + 1);
        rec[0] = uint8_t(number);
        rec[1] = uint8_t(number >> 8);
        rec[2] = uint8_t(1 + slot % 16);
        std::snprintf(reinterpret_cast<char*>(rec + 3), 6, "%05u", unsigned(number));
        // 13 bar-code digits packed two to a byte, the last half-byte filled.
        const std::string digits = "46" + std::to_string(1000000000 + slot) + "0";
        for (size_t k = 0; k < 7; ++k) {
            const uint8_t hi = uint8_t(digits[2 * k] - '0');
            const uint8_t lo = 2 * k + 1 < digits.size() ? uint8_t(digits[2 * k + 1] - '0') : 0xF;
            rec[9 + k] = uint8_t(hi << 4 | lo);
        }
        std::snprintf(reinterpret_cast<char*>(rec + 16), 85, "\xD2\xEE\xE2\xE0\xF0 %u", unsigned(number));
        const uint64_t price = uint64_t(1000 + slot) * 10000 / 7 * 100;
        for (int k = 0; k < 8; ++k) rec[101 + k] = uint8_t(price >> (8 * k));
        uint8_t x = 0;
        for (int k = 0; k < 127; ++k) x ^= rec[k];
        rec[127] = x;
        sim.write(goods.first * 256 + slot * 128, rec, sizeof rec);
    }
}

// The whole ring filled with copies of the demo's first operations, cut at an
// operation boundary; the rest is end markers.
void FillJournal(termsim::Simulator& sim, const MapRegion& journal) {
    const uint32_t size = journal.count * 256;
    std::vector<uint8_t> sample = sim.read(journal.first * 256, 4096);
    // Keep whole operations only: header n, then n records.
    size_t used = 0;
    while (used + 32 <= sample.size()) {
        const uint8_t kind = sample[used];
        if (!vostrel::is_header_kind(kind)) break;
        const size_t len = 32 * (size_t(sample[used + 1]) + 1);
        if (used + len > sample.size()) break;
        used += len;
    }
    if (used == 0) return;
    sample.resize(used);
    std::vector<uint8_t> ring(size, vostrel::JOURNAL_END);
    for (size_t at = 0; at + used <= size; at += used) std::copy(sample.begin(), sample.end(), ring.begin() + long(at));
    sim.write(journal.first * 256, ring.data(), size);
}

// ---- network items -----------------------------------------------------------------

struct Bench {
    termsim::Simulator sim;
    uint16_t port = 0;
    DeviceHandle h = nullptr;
    int repeat = 15;

    // The frames fn makes the library send.
    std::vector<Frame> Capture(const std::function<void()>& fn) {
        sim.setRequestLogging(true);
        sim.clearRequests();
        fn();
        const auto requests = sim.requests();
        sim.setRequestLogging(false);
        sim.clearRequests();
        std::vector<Frame> frames;
        for (const auto& r : requests) frames.push_back(ToFrame(r));
        return frames;
    }

    // A fresh library connection in h (its open exchanges warm it up).
    void Reconnect() {
        qz_vostrel_close(h);
        h = qz_vostrel_open("127.0.0.1", port);
        if (qz_vostrel_getlasterror(h) != 0) std::exit(1);
    }

    // The library call against a raw replay of its frames, in interleaved
    // rounds. Every round starts both sides on fresh connections: the
    // simulator serves each connection on its own thread, and one thread
    // placed on a busy core would otherwise tilt a whole row.
    // Three rounds per repeat, since a median of per-round ratios needs more
    // rounds than a median of times to settle.
    void Compare(const std::string& what, int runs, const std::function<void()>& fn) {
        const auto frames = Capture(fn);
        std::unique_ptr<RawClient> raw;
        const Paired p = TimePaired(
            3 * runs, fn, [&] { raw->Replay(frames); },
            [&] {
                Reconnect();
                raw.reset();
                raw = std::make_unique<RawClient>(port);
                raw->Exchange(frames.front());
            });
        Add(what + " [" + std::to_string(frames.size()) + " frames]", p, "raw client, same frames");
    }
};

// Round trips are timed one by one; their median. Both sides move to fresh
// connections every kRunsPerConnection rounds, for the same reason as above.
void SingleExchanges(Bench& b) {
    constexpr int kRuns = 2001;
    constexpr int kRunsPerConnection = 100;
    auto perCall = [&](const std::string& what, const std::function<void()>& fn) {
        const auto frames = b.Capture(fn);
        std::unique_ptr<RawClient> raw;
        int round = 0;
        const Paired p = TimePaired(
            kRuns, fn, [&] { raw->Replay(frames); },
            [&] {
                if (round++ % kRunsPerConnection != 0) return;
                b.Reconnect();
                raw.reset();
                raw = std::make_unique<RawClient>(b.port);
                raw->Replay(frames);
            });
        Add(what, p, "raw client, same frame");
    };
    perCall("exchange round trip (version query, median)", [&] { qz_vostrel_get_version_sw(b.h); });
    std::vector<uint8_t> blocks(4 * 256);
    perCall("one 4-block read (median)", [&] { qz_vostrel_sys_2(b.h, blocks.data(), 100, 4); });
}

struct GoodsBuffers {
    std::vector<GoodsRecord> records;
    std::vector<char> texts;
    explicit GoodsBuffers(size_t n) : records(n), texts(n * (6 + 85 + 15)) {
        for (size_t k = 0; k < n; ++k) {
            char* t = texts.data() + k * 106;
            records[k].intcode = t;
            records[k].name = t + 6;
            records[k].barcode = t + 91;
        }
    }
};

void Transfers(Bench& b, const MapRegion& journal) {
    GoodsBuffers goods(2000);
    b.Compare("1000-block range read (goods 0..1999, one call)", b.repeat, [&] {
        if (qz_vostrel_read_goods(b.h, goods.records.data(), 0, 2000) != 0) std::exit(1);
    });
    b.Compare("2000-goods download (200 calls of 10)", b.repeat, [&] {
        for (int k = 0; k < 200; ++k)
            if (qz_vostrel_read_goods(b.h, goods.records.data() + 10 * k, uint16_t(10 * k), 10) != 0) std::exit(1);
    });
    std::vector<uint8_t> dump(4096 * 256);
    b.Compare("4096-block dump (1024 calls of sys_2, 4 blocks)", b.repeat, [&] {
        for (int k = 0; k < 1024; ++k)
            if (qz_vostrel_sys_2(b.h, dump.data() + k * 1024, uint16_t(4 * k), 4) != 0) std::exit(1);
    });
    const uint32_t ring = journal.count * 256;
    const auto readJournal = [&] {
        OperationArray* list = nullptr;
        if (qz_vostrel_get_operation_list(b.h, 0, ring, &list) != 0) std::exit(1);
        qz_vostrel_free_operation_list(list);
    };
    b.Compare("full journal read (get_operation_list, " + std::to_string(journal.count) + " blocks)", b.repeat,
              readJournal);
    // Where page faults are dear, a scratch the size of the ring made anew on
    // every call costs more than the frames; the read should take none.
    char pages[128];
    std::snprintf(pages, sizeof pages, "full journal read: %.1f fresh pages per call (minor faults, caller's thread)",
                  FreshPagesPerCall(std::max(3, b.repeat), readJournal));
    notes.push_back(pages);
    // The in-memory part of the same read: splitting and converting the ring.
    const std::vector<uint8_t> bytes = b.sim.read(journal.first * 256, ring);
    size_t operations = 0;
    const double split = TimeMedian(b.repeat, [&] {
        OperationArray* array = vostrel::split_operations(bytes.data(), bytes.size());
        operations = array ? array->count : 0;
        qz_vostrel_free_operation_list(array);
    });
    const double copy = TimeMedian(b.repeat, [&] {
        std::vector<uint8_t> again(bytes);
        if (again.size() != bytes.size()) std::exit(1);
    });
    Add("  of which split and convert in memory (" + std::to_string(operations) + " ops)", split, copy,
        "copy of the same bytes");
}

#ifdef VOSTREL_BENCH_APP
// ---- goods table and CSV ---------------------------------------------------------

QVector<GoodsRow> SampleRows() {
    QVector<GoodsRow> rows;
    for (int k = 0; k < 2000; ++k) {
        GoodsRow r;
        r.intcode = QString::number(k + 1).rightJustified(5, QLatin1Char('0'));
        r.name = QStringLiteral("Товар номер %1; \"хороший\"").arg(k + 1);
        r.barcode = k % 3 ? QStringLiteral("4600000000008") : QString();
        r.dept = 1 + k % 16;
        r.price = 10.5 + k;
        rows.append(r);
    }
    return rows;
}

void TableAndCsv(int repeat) {
    const QVector<GoodsRow> rows = SampleRows();
    GoodsTableModel model;
    model.SetRows(rows);
    // The main window's whole-table check: every row, its mask, one repaint.
    const double check = TimeMedian(repeat, [&] {
        for (int r = 0; r < model.rowCount(); ++r) model.SetValid(r, ValidateGoodsRow(model.Row(r)));
        model.RefreshAll();
    });
    Add("2000-row whole-table check", check, std::nullopt, "n/a");

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("goods.csv"));
    const QString plain = dir.filePath(QStringLiteral("plain.csv"));
    QString error;
    const double save = TimeMedian(repeat, [&] {
        if (!SaveGoodsCsv(file, rows, error)) std::exit(1);
    });
    const QByteArray bytes = FormatGoodsCsv(rows);
    const double write = TimeMedian(repeat, [&] {
        QSaveFile f(plain);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) std::exit(1);
    });
    Add("2000-row CSV save", save, write, "writing the same bytes");

    QVector<GoodsRow> loaded;
    const double load = TimeMedian(repeat, [&] {
        if (!LoadGoodsCsv(file, loaded, error) || loaded.size() != rows.size()) std::exit(1);
    });
    long cells = 0;
    const double scan = TimeMedian(repeat, [&] {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly)) std::exit(1);
        const QByteArray data = f.readAll();
        cells = std::count(data.begin(), data.end(), ';') + std::count(data.begin(), data.end(), '\n');
    });
    Add("2000-row CSV load", load, scan, "reading the same bytes, counting cells");
}

// ---- settings file ---------------------------------------------------------------

// 16000 saved connections: the main window's menu reads them at start and the
// connection settings window writes them back.
void SavedConnections(int repeat) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("config.ini"));
    SetConfigFileName(file);
    QStringList list;
    for (int k = 0; k < 16000; ++k)
        list.append(QStringLiteral("10.%1.%2.%3 (%4)").arg(k >> 16).arg((k >> 8) & 255).arg(k & 255).arg(k));
    // No raw floor: the cost is the text handling, which a plain read or
    // write of the bytes does not have. Work that grows with the square of
    // the count takes seconds here.
    const double save = TimeMedian(repeat, [&] { SaveConnections(list); });
    Add("16000 saved connections, save", save, std::nullopt, "n/a");
    const double load = TimeMedian(repeat, [&] {
        QStringList loaded;
        LoadConnections(loaded);
        if (loaded.size() != list.size()) std::exit(1);
    });
    Add("16000 saved connections, load", load, std::nullopt, "n/a");
    SetConfigFileName(QString());
}

// ---- worker threads ----------------------------------------------------------------

void Workers(Bench& b) {
    const int repeat = std::max(3, b.repeat / 2);
    BufferHandle goodsBuffer = qz_buf_open(Bounded, uint32_t(2000 * sizeof(GoodsRecord)));
    const double worker = TimeMedian(repeat, [&] {
        TFmProgress progress(nullptr);
        progress.StartImport(QStringLiteral("127.0.0.1"), b.port, goodsBuffer, 10);
        progress.exec();
        if (progress.FResult != 0) std::exit(1);
        GoodsRecord r;
        while (qz_buf_get(goodsBuffer, reinterpret_cast<uint8_t*>(&r), sizeof r, 1) == sizeof r) FreeGoodsStrings(r);
    });
    // The same transfer through the library alone: connect, 200 calls, close.
    GoodsBuffers goods(10);
    const double library = TimeMedian(repeat, [&] {
        DeviceHandle h = qz_vostrel_open("127.0.0.1", b.port);
        for (int k = 0; k < 200; ++k)
            if (qz_vostrel_read_goods(h, goods.records.data(), uint16_t(10 * k), 10) != 0) std::exit(1);
        qz_vostrel_close(h);
    });
    Add("2000-goods download, worker and progress window", worker, library,
        "library alone, connect to close (worker pauses 100 ms after closing)");
    qz_buf_close(goodsBuffer);

    BufferHandle dumpBuffer = qz_buf_open(Bounded, 4096 * 256);
    const double dumpWorker = TimeMedian(repeat, [&] {
        TFmProgress progress(nullptr);
        progress.StartDump(QStringLiteral("127.0.0.1"), b.port, dumpBuffer, 4);
        progress.exec();
        if (progress.FResult != 0) std::exit(1);
        qz_buf_discard(dumpBuffer, qz_buf_getused(dumpBuffer));
    });
    std::vector<uint8_t> blocks(4 * 256);
    const double dumpLibrary = TimeMedian(repeat, [&] {
        DeviceHandle h = qz_vostrel_open("127.0.0.1", b.port);
        for (int k = 0; k < 1024; ++k)
            if (qz_vostrel_sys_2(h, blocks.data(), uint16_t(4 * k), 4) != 0) std::exit(1);
        qz_vostrel_close(h);
    });
    Add("4096-block dump, worker and progress window", dumpWorker, dumpLibrary,
        "library alone, connect to close (worker pauses 100 ms after closing)");
    qz_buf_close(dumpBuffer);
}
#endif

}  // namespace

int main(int argc, char** argv) {
    int repeat = 15;
    for (int k = 1; k < argc; ++k) {
        if (std::strcmp(argv[k], "--repeat") == 0 && k + 1 < argc) {
            repeat = std::max(1, std::atoi(argv[++k]));
        } else {
            std::fprintf(stderr, "usage: %s [--repeat N]\n", argv[0]);
            return 2;
        }
    }
#ifdef VOSTREL_BENCH_APP
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
#endif

    Bench b;
    b.repeat = repeat;
    termsim::loadDemoImage(b.sim);
    b.sim.setRequestLogging(false);
    const MapRegion goods = RegionOf(b.sim, 5);
    const MapRegion journal = RegionOf(b.sim, 4);
    FillGoods(b.sim, goods);
    FillJournal(b.sim, journal);
    b.port = b.sim.start(0);
    if (b.port == 0) {
        std::fprintf(stderr, "the simulator did not start\n");
        return 1;
    }
    b.h = qz_vostrel_open("127.0.0.1", b.port);
    if (qz_vostrel_getlasterror(b.h) != 0) {
        std::fprintf(stderr, "connect failed: %d\n", qz_vostrel_getlasterror(b.h));
        return 1;
    }
    std::fprintf(stderr, "simulator on 127.0.0.1:%u, %d runs per item\n", unsigned(b.port), repeat);

    SingleExchanges(b);
    Transfers(b, journal);
    qz_vostrel_close(b.h);
#ifdef VOSTREL_BENCH_APP
    TableAndCsv(repeat);
    SavedConnections(repeat);
    for (const GridBenchLine& line : GridBenchLines(repeat)) Add(line.what, line.time, line.floor, line.floorIs);
    Workers(b);
    for (const FilterBenchLine& l : GridFilterBenchLines(repeat)) Add(l.what, l.time, l.floor, l.floorIs);
#else
    Add("goods table, CSV and worker items", 0, std::nullopt, "n/a: built without the GUI program");
#endif
    b.sim.stop();
    PrintTable();
    return 0;
}
