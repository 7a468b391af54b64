// No exception crosses the C interface: every family of exports is run with
// each of its allocations failing in turn (and all after it), and must return
// the failure value qz_vostrel.h gives for it instead of throwing; the same
// call then succeeds again on the same connection or handle.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <ostream>
#include <string>

#include "FailingNew.h"
#include "ForkAlone.h"
#include "qz_vostrel.h"
#include "qzip.h"
#include "qzutils.h"
#include "termsim/Simulator.h"

namespace {

using Outcome = int64_t;
using Call = std::function<Outcome(DeviceHandle)>;

struct ExportCase {
    const char* name;
    Call call;
    Outcome failure;  // what the export gives when memory runs out
    Outcome success;  // what it gives otherwise, on the demo terminal
};

void PrintTo(const ExportCase& c, std::ostream* os) { *os << c.name; }

// Runs the call once to count its allocations, then with each of them (at
// most about 64, evenly spread) failing, then once more in full. A count that
// shrinks after the first run (storage kept from it) makes the last points
// fail nothing: those runs must simply succeed.
void expectFailureValueAtEveryAllocation(const ExportCase& c, DeviceHandle h) {
    Outcome got = 0;
    long total = 0;
    {
        failing_new::Armed none(-1);
        got = c.call(h);
        total = failing_new::allocations();
    }
    ASSERT_EQ(got, c.success) << "without a failure";
    ASSERT_GT(total, 0) << "the call allocates nothing to fail";
    const long step = std::max(1L, total / 64);
    for (long n = 0; n < total; n += step) {
        bool failed = false;
        {
            failing_new::Armed at(n);
            got = c.call(h);
            failed = failing_new::failed();
        }
        EXPECT_EQ(got, failed ? c.failure : c.success) << "allocation " << n << " of " << total;
        EXPECT_TRUE(failed || n > 0) << "the first allocation did not fail";
    }
    EXPECT_EQ(c.call(h), c.success) << "after the failures";
}

// --- libqzvostrel2, on a connection to the demo terminal -------------------------------

struct Goods {
    char intcode[6] = "12";
    char name[85] = "Goods";
    char barcode[15] = {};
    GoodsRecord records[3]{};
    Goods() {
        for (int k = 0; k < 3; ++k) records[k] = {int16_t(k + 1), intcode, name, barcode, 1, 2.5};
    }
};

// Buffers for the string fields read here. The calls' own memory lives on the
// stack: only the library's allocations are to fail.
struct Strings {
    char buffers[48][256] = {};
    int used = 0;
    char* next() { return buffers[used++]; }
};

Outcome readUsers(DeviceHandle h) {
    Strings s;
    _VostrelUser users[16]{};
    for (auto& u : users) {
        u.barcode = s.next();
        u.name = s.next();
    }
    return qz_vostrel_read_users(h, users);
}

Outcome writeDepts(DeviceHandle h) {
    char name[] = "Dept";
    _VostrelDept depts[16]{};
    for (int k = 0; k < 16; ++k) depts[k] = {uint8_t(k + 1), name, 1, 1};
    return qz_vostrel_write_depts(h, depts);
}

Outcome readTaxes(DeviceHandle h) {
    Strings s;
    uint32_t count = 0;
    if (int32_t rc = qz_vostrel_get_tax_count(h, &count)) return rc;
    _VostrelTax taxes[16]{};
    if (count > 16) return 1;
    for (auto& t : taxes) t.name = s.next();
    return qz_vostrel_read_taxes(h, taxes);
}

Outcome readOrgInfo(DeviceHandle h) {
    Strings s;
    OrgInfoRecord org{s.next(), s.next(), s.next()};
    return qz_vostrel_read_orginfo(h, &org);
}

Outcome writeOfd(DeviceHandle h) {
    char address[] = "127.0.0.1", site[] = "example.org", inn[] = "7700654322";
    _VostrelOFD ofd{address, 7777, 60, 60, site, inn};
    return qz_vostrel_write_ofd(h, &ofd);
}

Outcome readFiscal(DeviceHandle h) {
    Strings s;
    _VostrelFiscal records[16]{};
    for (auto& r : records) {
        r.kktReg = s.next();
        r.orgInn = s.next();
        r.fdReg = s.next();
    }
    return qz_vostrel_read_fiscal(h, records);
}

Outcome operationList(DeviceHandle h) {
    SummaryArray* summaries = nullptr;
    if (int32_t rc = qz_vostrel_get_summary_list(h, &summaries)) return rc;
    const _VostrelSummary shift = *summaries->items[summaries->count - 1];
    qz_vostrel_free_summary_list(summaries);
    OperationArray* list = nullptr;
    const int32_t rc = qz_vostrel_get_operation_list(h, shift.journalStart, shift.journalEnd, &list);
    if (rc == 0) {
        const bool some = list->count > 0;
        qz_vostrel_free_operation_list(list);
        if (!some) return 1;  // the demo shift must have operations
    }
    return rc;
}

Outcome oneOperation(DeviceHandle h) {
    SummaryArray* summaries = nullptr;
    if (int32_t rc = qz_vostrel_get_summary_list(h, &summaries)) return rc;
    const uint32_t start = summaries->items[summaries->count - 1]->journalStart;
    qz_vostrel_free_summary_list(summaries);
    OperationRecord* record = nullptr;
    const int32_t rc = qz_vostrel_get_operation(h, start, &record);
    if (rc == 0) qz_vostrel_free_operation(record);
    return rc;
}

Outcome readSummary(DeviceHandle h) {
    _VostrelSummary all[64]{};
    return qz_vostrel_read_summary(h, all);
}

Outcome fremuItem(DeviceHandle h) {
    char code[] = "1", name[] = "Item";
    FremuItemRecord item{1, code, name, 1, 2, 3};
    return qz_vostrel_fremu_add_item(h, &item);
}

constexpr uint32_t kFremuAnswer = 7;

const ExportCase kVostrelCases[] = {
    {"VersionQuery", [](DeviceHandle h) -> Outcome { return qz_vostrel_get_version_sw(h) != 0; }, 0, 1},
    {"CheckMemoryMap", [](DeviceHandle h) -> Outcome { return qz_vostrel_check_mdr(h); }, ERR_RANGE, 0},
    {"EraseGoods", [](DeviceHandle h) -> Outcome { return qz_vostrel_erase_goods(h); }, ERR_RANGE, 0},
    {"WriteGoods",
     [](DeviceHandle h) -> Outcome {
         Goods g;
         return qz_vostrel_write_goods(h, g.records, 1, 3);
     },
     ERR_RANGE, 0},
    {"ReadGoods",
     [](DeviceHandle h) -> Outcome {
         Goods g;
         return qz_vostrel_read_goods(h, g.records, 0, 3);
     },
     ERR_RANGE, 0},
    {"SendKey", [](DeviceHandle h) -> Outcome { return qz_vostrel_send_key(h, 13); }, ERR_RANGE, 0},
    {"RawBlocks",
     [](DeviceHandle h) -> Outcome {
         uint8_t buffer[4 * 256];
         return qz_vostrel_sys_2(h, buffer, 8, 4);
     },
     ERR_RANGE, 0},
    {"WriteLimits",
     [](DeviceHandle h) -> Outcome {
         LimitsRecord limits{};
         if (int32_t rc = qz_vostrel_read_limits(h, &limits)) return rc;
         return qz_vostrel_write_limits(h, &limits);
     },
     ERR_RANGE, 0},
    {"ReadUsers", readUsers, ERR_RANGE, 0},
    {"WriteDepts", writeDepts, ERR_RANGE, 0},
    {"ReadTaxes", readTaxes, ERR_RANGE, 0},
    {"ReadOrgInfo", readOrgInfo, ERR_RANGE, 0},
    {"WriteOperatorSettings", writeOfd, ERR_RANGE, 0},
    {"ReadRegistration", readFiscal, ERR_RANGE, 0},
    {"OperationList", operationList, ERR_RANGE, 0},
    {"OneOperation", oneOperation, ERR_RANGE, 0},
    {"SummarySlots", readSummary, ERR_RANGE, 0},
    {"EmulationEnter", [](DeviceHandle h) -> Outcome { return qz_vostrel_fremu_enter(h); }, ERR_RANGE, kFremuAnswer},
    {"EmulationItem", fremuItem, ERR_RANGE, kFremuAnswer},
    {"EmulationPrint", [](DeviceHandle h) -> Outcome { return qz_vostrel_fremu_print(h, 1, "A line of text"); },
     ERR_RANGE, kFremuAnswer},
    {"EmulationMoney",
     [](DeviceHandle h) -> Outcome {
         int64_t money = 0;
         return qz_vostrel_fremu_get_money(h, &money);
     },
     ERR_RANGE, 0},
};

class VostrelExports : public ::testing::TestWithParam<ExportCase> {
protected:
    termsim::Simulator sim;
    DeviceHandle h = nullptr;

    void SetUp() override {
        termsim::loadDemoImage(sim);
        sim.setFremuAnswer(kFremuAnswer);
        sim.setRequestLogging(false);
        ASSERT_NE(sim.start(), 0);
        h = qz_vostrel_open("127.0.0.1", sim.port());
        ASSERT_EQ(qz_vostrel_getlasterror(h), 0);
    }
    void TearDown() override {
        qz_vostrel_close(h);
        sim.stop();
    }
};

TEST_P(VostrelExports, RunningOutOfMemoryGivesTheFailureValue) { expectFailureValueAtEveryAllocation(GetParam(), h); }

INSTANTIATE_TEST_SUITE_P(Families, VostrelExports, ::testing::ValuesIn(kVostrelCases),
                         [](const ::testing::TestParamInfo<ExportCase>& info) { return std::string(info.param.name); });

// Open never gives a null handle: without memory for the connection it gives
// one whose error is the failure value, and which close leaves alone.
TEST(VostrelOpen, RunningOutOfMemoryGivesAHandleWithTheFailureValue) {
    termsim::Simulator sim;
    ASSERT_NE(sim.start(), 0);
    const uint16_t port = sim.port();
    const ExportCase open{"Open",
                          [port](DeviceHandle) -> Outcome {
                              DeviceHandle h = qz_vostrel_open("127.0.0.1", port);
                              if (!h) return 1;
                              const int32_t rc = qz_vostrel_getlasterror(h);
                              qz_vostrel_close(h);
                              return rc;
                          },
                          ERR_RANGE, 0};
    expectFailureValueAtEveryAllocation(open, nullptr);
    sim.stop();
}

// --- the opens, with no memory at all --------------------------------------------------

// Memory so short that not even the std::bad_alloc of a failed new finds
// room (the process would end in std::terminate): every open takes its
// handle with the nothrow new, so its first allocation failing gives the
// failure value without any exception.
TEST(OpensWithoutAnyMemory, GiveTheFailureValueWithoutAnException) {
    termsim::Simulator sim;
    ASSERT_NE(sim.start(), 0);
    const uint16_t port = sim.port();
    const struct {
        const char* what;
        std::function<bool()> failedAsDocumented;  // opens, checks, closes
    } cases[] = {
        {"qz_ip_open", [port] { return qz_ip_open("127.0.0.1", port) == nullptr; }},
        {"qz_udp_open", [] { return qz_udp_open(0) == nullptr; }},
        {"qz_vostrel_open",
         [port] {
             DeviceHandle h = qz_vostrel_open("127.0.0.1", port);
             const bool placeholder = h && qz_vostrel_getlasterror(h) == ERR_RANGE;
             qz_vostrel_close(h);
             return placeholder;
         }},
        {"qz_buf_open", [] { return qz_buf_open(Bounded, 64) == nullptr; }},
        {"qz_parser_open",
         [] { return qz_parser_open("first key=a value long enough for the heap;b=2;c", ";", "=") == nullptr; }},
    };
    for (const auto& c : cases) {
        bool documented = false;
        bool threw = false;
        {
            failing_new::Armed nothing(0);
            documented = c.failedAsDocumented();
            threw = failing_new::threw();
        }
        EXPECT_TRUE(documented) << c.what;
        EXPECT_FALSE(threw) << c.what << " needed an exception";
    }
    sim.stop();
}

// The same for real: a child process under an address-space limit, its heap
// used up to the last small chunk, opens a connection and must end normally.
// (AddressSanitizer reserves its shadow memory up front and keeps its own
// heap, so it cannot run under such a limit.) The simulator's threads start
// after the fork (ForkAlone.h), and the child reads the port from a pipe.
TEST(OpensWithoutAnyMemory, VostrelOpenUnderAnAddressSpaceLimitEndsNormally) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "not under AddressSanitizer";
#endif
    int portPipe[2];
    ASSERT_EQ(::pipe(portPipe), 0);
    const pid_t child = testsupport::forkAlone();
    if (child < 0) {
        ::close(portPipe[0]);
        ::close(portPipe[1]);
    }
    ASSERT_NE(child, testsupport::kOtherThreadsAlive) << "other threads were running at the fork";
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(portPipe[1]);
        uint16_t port = 0;
        if (::read(portPipe[0], &port, sizeof port) != static_cast<ssize_t>(sizeof port)) ::_exit(6);
        long pages = 0;
        if (FILE* f = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
            std::fclose(f);
        }
        const rlim_t limit = rlim_t(pages) * rlim_t(::sysconf(_SC_PAGESIZE));
        const rlimit as{limit, limit};
        if (pages == 0 || ::setrlimit(RLIMIT_AS, &as) != 0) ::_exit(3);
        // Large blocks first, then every small size class, so that no free
        // chunk is left for the open to take; again until nothing more comes,
        // since a failed malloc moves on to the next arena (threads that ran
        // earlier in this process may have left some behind).
        void* volatile kept = nullptr;  // the blocks are kept; the compiler must not drop the calls
        for (bool more = true; more;) {
            more = false;
            for (size_t size = size_t(1) << 24; size > 1024; size /= 2) {
                while ((kept = std::malloc(size))) more = true;
            }
            for (size_t size = 1024; size > 0; size -= 8) {
                while ((kept = std::malloc(size))) more = true;
            }
        }
        DeviceHandle h = qz_vostrel_open("127.0.0.1", port);
        const int32_t rc = qz_vostrel_getlasterror(h);
        qz_vostrel_close(h);
        ::_exit(h == nullptr ? 4 : rc == ERR_RANGE ? 0 : 5);
    }
    ::close(portPipe[0]);
    termsim::Simulator sim;
    const bool started = sim.start() != 0;
    if (started) {
        const uint16_t port = sim.port();
        EXPECT_EQ(::write(portPipe[1], &port, sizeof port), static_cast<ssize_t>(sizeof port));
    }
    ::close(portPipe[1]);  // without a port the child ends at once
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    sim.stop();
    ASSERT_TRUE(started) << "no simulator";
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << "3: no limit set, 4: a null handle, 5: another error than no memory, 6: no port";
}

// --- libqzutils ------------------------------------------------------------------------

TEST(UtilsExports, ParserOpenWithoutMemoryGivesNoParser) {
    const ExportCase parser{"ParserOpen",
                            [](DeviceHandle) -> Outcome {
                                ParserHandle p =
                                    qz_parser_open("first key=a value long enough for the heap;b=2;c", ";", "=");
                                if (!p) return 0;
                                const int count = qz_parser_getparamscount(p);
                                qz_parser_close(p);
                                return count;
                            },
                            0, 3};
    expectFailureValueAtEveryAllocation(parser, nullptr);
}

TEST(UtilsExports, BufferWithoutMemoryIsRefused) {
    // Allocations: the buffer, its storage, the storage of the resize.
    const struct {
        long failFrom;
        bool opened;
        uint32_t resized;
    } cases[] = {{0, false, 0}, {1, false, 0}, {2, true, 0}, {3, true, 128}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failFrom);
        BufferHandle b = nullptr;
        uint32_t resized = 0;
        {
            failing_new::Armed at(c.failFrom);
            b = qz_buf_open(Bounded, 64);
            resized = qz_buf_setsize(b, 128);
        }
        EXPECT_EQ(b != nullptr, c.opened);
        EXPECT_EQ(resized, c.resized);
        qz_buf_close(b);
    }
}

}  // namespace
