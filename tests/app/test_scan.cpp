// Device discovery: the reply reader, the probe addresses, a scan against the
// simulator's responder on 127.0.0.1, and the echo check on loopback.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>

#include "device/IcmpEcho.h"

#include "CaseName.h"
#include "device/uScanDevices.h"
#include "termsim/Simulator.h"

namespace {

// One input for the reply reader. The text in what is used for the failure output, and received is
// the raw bytes as they might arrive, with several replies in one buffer.
struct ReplyCase {
    const char* what;
    QByteArray received;
    QStringList entries;
};

class DiscoveryReplies : public ::testing::TestWithParam<ReplyCase> {};

// The whole lists are compared, so the order of the replies and repeated entries count too.
TEST_P(DiscoveryReplies, GiveOneEntryPerMatchingLine) {
    EXPECT_EQ(ParseDiscoveryReplies(GetParam().received), GetParam().entries) << GetParam().what;
}

// A reply is a number, a MAC address and an IP address with one blank between them. The entry
// shows the IP address first and the number in brackets; the MAC address has to be well formed but
// is not shown.
const QByteArray kLine1("1234 00:1A:2B:3C:4D:5E 192.168.1.50");
const QByteArray kLine2("77 00-1a-2b-3c-4d-5f 10.0.0.7");

// A line must match from its first to its last byte, and LF is the one separator. A CR therefore
// stays part of its line and spoils it, as does a blank at either end. A line that doesn't match
// is dropped alone and its neighbours are kept. The NUL case passes its length of 30, as the
// literal would otherwise end at the zero and leave a valid line.
INSTANTIATE_TEST_SUITE_P(
    Lines, DiscoveryReplies,
    ::testing::Values(
        ReplyCase{"two replies, the last without LF", kLine1 + "\n" + kLine2, {"192.168.1.50 (1234)", "10.0.0.7 (77)"}},
        ReplyCase{"each ending in LF", kLine1 + "\n" + kLine2 + "\n", {"192.168.1.50 (1234)", "10.0.0.7 (77)"}},
        ReplyCase{"nothing", "", {}}, ReplyCase{"only blank lines", "\n\n\n", {}},
        ReplyCase{"blank lines between replies",
                  "\n" + kLine2 + "\n\n\n" + kLine1 + "\n\n",
                  {"10.0.0.7 (77)", "192.168.1.50 (1234)"}},
        ReplyCase{"duplicates kept", kLine2 + "\n" + kLine2, {"10.0.0.7 (77)", "10.0.0.7 (77)"}},
        ReplyCase{"malformed line skipped, the rest kept",
                  kLine1 + "\nhello\n" + kLine2,
                  {"192.168.1.50 (1234)", "10.0.0.7 (77)"}},
        ReplyCase{"mixed MAC separators", "5 00:1a-2b:3c-4d:5e 10.0.0.1", {"10.0.0.1 (5)"}},
        ReplyCase{"trailing blank", kLine1 + " \n", {}},
        ReplyCase{"CR before LF", kLine1 + "\r\n" + kLine2 + "\r\n", {}},
        ReplyCase{"CR at the very end", kLine2 + "\r", {}},
        ReplyCase{"octet above 255", "1 00:1A:2B:3C:4D:5E 192.168.1.256", {}},
        ReplyCase{"five MAC pairs", "1 00:1A:2B:3C:4D 192.168.1.5", {}},
        ReplyCase{"two blanks between fields", "1  00:1A:2B:3C:4D:5E 192.168.1.5", {}},
        ReplyCase{"leading blank", " 1 00:1A:2B:3C:4D:5E 192.168.1.5", {}},
        ReplyCase{"three octets", "1 00:1A:2B:3C:4D:5E 192.168.1", {}},
        ReplyCase{"trailing dot", "1 00:1A:2B:3C:4D:5E 192.168.1.5.", {}},
        ReplyCase{"five octets", "1 00:1A:2B:3C:4D:5E 192.168.1.5.6", {}},
        ReplyCase{"no number", "x 00:1A:2B:3C:4D:5E 192.168.1.5", {}},
        ReplyCase{"partial reply cut short", "1 00:1A:2B:3C", {}},
        ReplyCase{
            "NUL inside a line", QByteArray("1 00:1A:2B:3C:4D:5E 10.0.0.1\0x", 30) + "\n" + kLine2, {"10.0.0.7 (77)"}},
        ReplyCase{"bytes above 127", "\xC0\xFF 00:1A:2B:3C:4D:5E 10.0.0.1\n" + kLine2, {"10.0.0.7 (77)"}}),
    testsupport::NameFromWhat());

TEST(BroadcastAddresses, OnlyUpBroadcastNonLoopbackInterfacesInOrder) {
    // The interface addresses are held in host byte order, so the network order from inet_pton is
    // swapped here.
    auto ip = [](const char* text) {
        in_addr a{};
        inet_pton(AF_INET, text, &a);
        return ntohl(a.s_addr);
    };
    auto iface = [&](const char* address, const char* mask, bool up, bool broadcast, bool loopback) {
        InterfaceAddress i;
        i.address = ip(address);
        i.netmask = ip(mask);
        i.up = up;
        i.broadcast = broadcast;
        i.loopback = loopback;
        return i;
    };
    // Each rejected interface lacks a different condition, so dropping one of the three tests
    // would add an address to the result.
    const std::vector<InterfaceAddress> interfaces = {
        iface("127.0.0.1", "255.0.0.0", true, true, true),  // loopback
        iface("192.168.1.20", "255.255.255.0", true, true, false),
        iface("10.8.0.2", "255.255.255.252", true, false, false),  // point to point
        iface("172.16.5.4", "255.255.0.0", false, true, false),    // down
        iface("10.1.2.3", "255.255.240.0", true, true, false),
    };
    EXPECT_EQ(BroadcastAddressesOf(interfaces), QStringList({"192.168.1.255", "10.1.15.255"}));
    // The two extreme masks: with no host bits the address stays as it is, and with nothing but
    // host bits it becomes 255.255.255.255.
    EXPECT_EQ(DirectedBroadcast(ip("10.0.0.5"), ip("255.255.255.255")), "10.0.0.5");
    EXPECT_EQ(DirectedBroadcast(ip("10.0.0.5"), 0), "255.255.255.255");
}

// A scan whose probes go only to 127.0.0.1, answered by the simulator.
class Discovery : public ::testing::Test {
protected:
    termsim::Simulator sim;
    // Counts how often a scan asks for its target addresses, which shows whether it got as far as
    // sending.
    int broadcastQueries = 0;

    void SetUp() override {
        // The function captures this fixture, so it must be taken out again in TearDown before the
        // object is gone.
        SetBroadcastAddressFunction([this] {
            ++broadcastQueries;
            return QStringList{QStringLiteral("127.0.0.1")};
        });
    }
    // The address function and the ports outlive a single test, so both are put back for the tests
    // that follow.
    void TearDown() override {
        sim.stop();
        SetBroadcastAddressFunction({});
        SetDiscoveryPorts(DiscoveryPort, DiscoveryPort);
    }
    // The responder answers `line`; the scan listens on a free port.
    void Respond(const std::string& line) {
        // Port 0 lets the simulator choose a free port and return it, so parallel runs don't
        // collide; a return of 0 means that it could not start.
        const uint16_t port = sim.startDiscovery(0, line);
        ASSERT_NE(port, 0);
        SetDiscoveryPorts(0, port);
    }
};

TEST_F(Discovery, ProbeIsAnsweredAndTheReplyBecomesAnEntry) {
    Respond("555 00:1A:2B:3C:4D:5E 127.0.0.1\n");
    // A scan has two halves: the start sends the probe and returns a handle, and the finish takes
    // that handle and turns the replies into entries.
    UdpHandle h = StartDeviceScan();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(broadcastQueries, 1);
    // The list starts with an old entry to show that the finish replaces the contents and doesn't
    // append to them.
    QStringList list{QStringLiteral("old result")};
    FinishDeviceScan(h, list);
    EXPECT_EQ(list, QStringList({"127.0.0.1 (555)"}));
}

TEST_F(Discovery, MalformedReplyOrNoReplyLeavesTheListEmpty) {
    // This MAC address has five pairs instead of six, so a reply does arrive but gives no entry.
    Respond("555 00:1A:2B:3C:4D 127.0.0.1\n");
    QStringList list{QStringLiteral("old result")};
    UdpHandle h = StartDeviceScan();
    ASSERT_NE(h, nullptr);
    FinishDeviceScan(h, list);
    EXPECT_TRUE(list.isEmpty());

    sim.stop();  // nobody answers any more
    list = QStringList{QStringLiteral("old result")};
    h = StartDeviceScan();
    ASSERT_NE(h, nullptr);
    FinishDeviceScan(h, list);
    EXPECT_TRUE(list.isEmpty());
}

TEST_F(Discovery, BusyPortGivesNoScanAndSendsNothing) {
    // The responder holds its port exclusively, so the scan cannot open it.
    const uint16_t port = sim.startDiscovery(0, "1 00:1A:2B:3C:4D:5E 127.0.0.1\n");
    ASSERT_NE(port, 0);
    // The scan is told to listen on the very port that the responder occupies.
    SetDiscoveryPorts(port, port);
    EXPECT_EQ(StartDeviceScan(), nullptr);
    // The port is opened before the addresses are asked for, so a failure there ends the scan with
    // no target to send to.
    EXPECT_EQ(broadcastQueries, 0);
}

// With the directories given, Qt searches these alone and not PATH. The result is an empty string
// if there is no such program.
QString SystemPingProgram() {
    return QStandardPaths::findExecutable(
        QStringLiteral("ping"),
        {QStringLiteral("/usr/bin"), QStringLiteral("/bin"), QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
}

TEST(PingHost, AnswersOnLoopbackOnly) {
    // An empty function removes any replacement, so the real check runs here.
    SetPingHostFunction({});
    EXPECT_FALSE(PingHost(QStringLiteral("not an address")));
    EXPECT_FALSE(PingHost(QString()));
    // Needs an ICMP socket (root or net.ipv4.ping_group_range) or the ping program.
    const int fd = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_ICMP);
    // The raw socket is tried if the datagram one was refused. Both are opened just to learn
    // whether the system allows them and are closed at once.
    const int raw = fd < 0 ? ::socket(AF_INET, SOCK_RAW, IPPROTO_ICMP) : -1;
    if (fd >= 0) ::close(fd);
    if (raw >= 0) ::close(raw);
    // The test is skipped if all three ways are closed; with one of them open, loopback has to
    // answer.
    if (fd < 0 && raw < 0 && SystemPingProgram().isEmpty()) GTEST_SKIP() << "no ICMP means here";
    EXPECT_TRUE(PingHost(QStringLiteral("127.0.0.1")));
}

// A system that refuses both ICMP sockets, as it does to an ordinary user
// outside ping_group_range: the echo goes through the ping program.
class PingProgramFallback : public ::testing::Test {
protected:
    QTemporaryDir dir;
    int socketCalls = 0;

    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // The replacement behaves like a refused socket() call, with -1 as the result and the
        // reason in errno, and counts the attempts.
        platform::SetIcmpSocketOpener([this](int, int, int) {
            ++socketCalls;
            errno = EPERM;
            return -1;
        });
    }
    void TearDown() override {
        platform::SetIcmpSocketOpener({});
        platform::SetPingProgram(QString());
    }
    // A stand-in program that writes its arguments, one a line, beside itself
    // and then runs the given shell line.
    QString FakePing(const char* then) {
        const QString path = dir.filePath(QStringLiteral("ping"));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The arguments are written before the given line runs, so they are on record even if that
        // line fails or kills the shell. $0 is the script's own path, which puts the file next to
        // it.
        f.write(QByteArray("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.args\"\n") + then + "\n");
        // Closing writes out the buffered text; the script must be complete before it is started.
        f.close();
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        platform::SetPingProgram(path);
        return path;
    }
    // An empty list means that the file isn't there, which the tests take as proof that the
    // program was not run. The empty part after the last line break is skipped.
    QStringList Arguments() const {
        QFile f(dir.filePath(QStringLiteral("ping.args")));
        if (!f.open(QIODevice::ReadOnly)) return {};
        return QString::fromLatin1(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    // The 32 bytes and 2000 ms used here reappear in the program's arguments as "-s 32" and "-W
    // 2".
    static bool Echo(const QByteArray& address) { return platform::IcmpEcho(address, QByteArray(32, 'x'), 2000); }
};

TEST_F(PingProgramFallback, OneEchoWithTheTimeoutAndTheAddressLast) {
    FakePing("exit 0");
    EXPECT_TRUE(Echo("127.0.0.1"));
    EXPECT_EQ(socketCalls, 2);  // the datagram socket, then the raw one
    // The "--" ends the options, so what follows it is taken as an address whatever it looks like.
    EXPECT_EQ(Arguments(), QStringList({"-n", "-q", "-c", "1", "-W", "2", "-s", "32", "--", "127.0.0.1"}));
}

// The program counts its wait in whole seconds: the timeout is rounded up to
// them, at least one, and at most the most the program takes (INT_MAX / 1000
// s; it refuses the whole echo for more).
TEST_F(PingProgramFallback, WaitIsTheTimeoutRoundedUpToWholeSeconds) {
    FakePing("exit 0");
    const struct {
        int timeoutMs;
        const char* seconds;
    } cases[] = {
        {999, "1"}, {1000, "1"}, {1001, "2"}, {1500, "2"}, {59999, "60"}, {INT_MAX, "2147483"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.timeoutMs);
        // The file from the previous case has to go, or a program that did not run would seem to
        // have been given the old arguments.
        QFile::remove(dir.filePath(QStringLiteral("ping.args")));
        EXPECT_TRUE(platform::IcmpEcho("127.0.0.1", QByteArray(32, 'x'), c.timeoutMs));
        const QStringList arguments = Arguments();
        const int at = int(arguments.indexOf(QStringLiteral("-W")));
        ASSERT_GE(at, 0) << "the program did not run";
        // 1001 ms becomes 2 s. INT_MAX is 2147483647 ms, which would round up to 2147484 s and is
        // held at 2147483.
        EXPECT_EQ(arguments.value(at + 1).toStdString(), c.seconds);
    }
}

TEST_F(PingProgramFallback, NoAnswerOrNoProgramIsFalse) {
    // Exit status 0 is the one outcome that counts as an answer. In the signal case the shell
    // kills itself, so there is no exit status at all.
    struct Case {
        const char* what;
        const char* then;  // nullptr: no program at all
    } cases[] = {
        {"no reply", "exit 1"},
        {"the program failed", "exit 2"},
        {"killed by a signal", "kill -9 $$"},
        {"no program", nullptr},
    };
    for (const Case& c : cases) {
        if (c.then)
            FakePing(c.then);
        else
            platform::SetPingProgram(dir.filePath(QStringLiteral("missing/ping")));
        EXPECT_FALSE(Echo("127.0.0.1")) << c.what;
    }
}

TEST_F(PingProgramFallback, HangingProgramIsStoppedAndGivesFalse) {
    // exec puts sleep in the place of the shell, so stopping the program stops the sleep itself
    // and leaves no child behind. Its 30 s are far beyond the 2000 ms timeout.
    FakePing("exec sleep 30");
    EXPECT_FALSE(Echo("127.0.0.1"));
}

TEST_F(PingProgramFallback, OnlyADottedAddressReachesTheProgram) {
    FakePing("exit 0");
    // An address needs four plain decimal parts: short forms, leading zeros, host names and
    // surrounding blanks are refused. The last entry gives its length of 12, so the bytes after
    // the zero belong to it and a check that stopped at the zero would let it through.
    const QByteArray refused[] = {
        "-f",
        "127.0.0.1 -f",
        "-c 100 127.0.0.1",
        "127.0.0.1;reboot",
        "$(reboot)",
        "127.1",
        "127.000.0.1",
        "localhost",
        "",
        " 127.0.0.1",
        QByteArray("127.0.0.1\0-f", 12),
    };
    for (const QByteArray& address : refused) {
        EXPECT_FALSE(Echo(address)) << address.constData();
        EXPECT_TRUE(Arguments().isEmpty()) << address.constData();
    }
    // The address is checked before the first socket is tried, so a refused one causes no attempt
    // of either kind.
    EXPECT_EQ(socketCalls, 0);
}

TEST_F(PingProgramFallback, SystemPingAnswersForLoopback) {
    if (SystemPingProgram().isEmpty()) GTEST_SKIP() << "no ping program installed";
    EXPECT_TRUE(Echo("127.0.0.1"));
}

}  // namespace
