#include "device/IcmpEcho.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QProcess>
#include <QStandardPaths>

#include <atomic>
#include <cstring>
#include <limits>
#include <vector>

namespace platform {
namespace {

uint16_t Checksum(const uint8_t* data, size_t length) {
    uint32_t sum = 0;
    for (size_t i = 0; i + 1 < length; i += 2) sum += static_cast<uint32_t>(data[i] << 8 | data[i + 1]);
    if (length & 1) sum += static_cast<uint32_t>(data[length - 1] << 8);
    while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<uint16_t>(~sum);
}

class Socket {
public:
    explicit Socket(int fd) : fd_(fd) {}
    ~Socket() {
        if (fd_ >= 0) ::close(fd_);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

IcmpSocketOpener& SocketOpener() {
    static IcmpSocketOpener opener;
    return opener;
}

QString& PingProgramOverride() {
    static QString path;
    return path;
}

// The program counts its wait in whole seconds, rounded up here, and takes at
// most INT_MAX / 1000 of them (it refuses the echo for more).
int WaitSeconds(int timeoutMs) {
    constexpr int kLongest = std::numeric_limits<int>::max() / 1000;
    if (timeoutMs <= 1000) return 1;
    return qMin(kLongest, timeoutMs / 1000 + (timeoutMs % 1000 != 0 ? 1 : 0));
}

int OpenIcmpSocket(int type) {
    if (SocketOpener()) return SocketOpener()(AF_INET, type | SOCK_CLOEXEC, IPPROTO_ICMP);
    return ::socket(AF_INET, type | SOCK_CLOEXEC, IPPROTO_ICMP);
}

// The system's ping program, taken only from the system's own folders so that
// a program of the same name elsewhere on the search path is never run.
QString PingProgram() {
    if (!PingProgramOverride().isEmpty()) return PingProgramOverride();
    return QStandardPaths::findExecutable(
        QStringLiteral("ping"),
        {QStringLiteral("/usr/bin"), QStringLiteral("/bin"), QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
}

// One echo through the ping program, which holds the right to send ICMP that
// an ordinary user's process lacks. It gets a fixed argument vector, no shell,
// and the address in the canonical dotted form made here, so nothing of the
// caller's text can turn into an option.
bool PingProgramEcho(const in_addr& target, int dataSize, int timeoutMs) {
    const QString program = PingProgram();
    if (program.isEmpty()) return false;
    char dotted[INET_ADDRSTRLEN] = {};
    if (!inet_ntop(AF_INET, &target, dotted, sizeof dotted)) return false;
    QProcess ping;
    ping.setProgram(program);
    ping.setArguments(PingProgramArguments(QByteArray(dotted), dataSize, timeoutMs));
    ping.setStandardInputFile(QProcess::nullDevice());
    ping.setStandardOutputFile(QProcess::nullDevice());
    ping.setStandardErrorFile(QProcess::nullDevice());
    ping.start();
    if (!ping.waitForStarted(timeoutMs)) return false;
    // A program that outlives its own deadline by far is stopped: no answer.
    const qint64 allowedMs = qint64(WaitSeconds(timeoutMs)) * 1000 + 1000;
    if (!ping.waitForFinished(int(qMin<qint64>(allowedMs, std::numeric_limits<int>::max())))) {
        ping.kill();
        ping.waitForFinished(1000);
        return false;
    }
    return ping.exitStatus() == QProcess::NormalExit && ping.exitCode() == 0;
}

}  // namespace

QStringList PingProgramArguments(const QByteArray& dottedAddress, int dataSize, int timeoutMs) {
    return {QStringLiteral("-n"), QStringLiteral("-q"),
            QStringLiteral("-c"), QStringLiteral("1"),
            QStringLiteral("-W"), QString::number(WaitSeconds(timeoutMs)),
            QStringLiteral("-s"), QString::number(dataSize),
            QStringLiteral("--"), QString::fromLatin1(dottedAddress)};
}

void SetIcmpSocketOpener(IcmpSocketOpener opener) { SocketOpener() = std::move(opener); }

void SetPingProgram(const QString& path) { PingProgramOverride() = path; }

bool IcmpEcho(const QByteArray& address, const QByteArray& data, int timeoutMs) {
    in_addr target{};
    // Only a dotted IPv4 address goes further, to a socket or to the program.
    if (address.contains('\0') || inet_pton(AF_INET, address.constData(), &target) != 1) return false;

    bool raw = false;
    int fd = OpenIcmpSocket(SOCK_DGRAM);
    if (fd < 0) {
        raw = true;
        fd = OpenIcmpSocket(SOCK_RAW);
    }
    Socket sock(fd);
    // Neither socket for this user (not root, not in ping_group_range).
    if (sock.get() < 0) return PingProgramEcho(target, static_cast<int>(data.size()), timeoutMs);

    static std::atomic<uint16_t> sequence{1};
    const uint16_t seq = sequence++;
    const uint16_t id = static_cast<uint16_t>(::getpid());

    std::vector<uint8_t> request(8 + static_cast<size_t>(data.size()), 0);
    request[0] = ICMP_ECHO;
    request[4] = static_cast<uint8_t>(id >> 8);
    request[5] = static_cast<uint8_t>(id);
    request[6] = static_cast<uint8_t>(seq >> 8);
    request[7] = static_cast<uint8_t>(seq);
    std::memcpy(request.data() + 8, data.constData(), static_cast<size_t>(data.size()));
    const uint16_t sum = Checksum(request.data(), request.size());
    request[2] = static_cast<uint8_t>(sum >> 8);
    request[3] = static_cast<uint8_t>(sum);

    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr = target;
    if (::sendto(sock.get(), request.data(), request.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to) !=
        static_cast<ssize_t>(request.size()))
        return false;

    QDeadlineTimer deadline(timeoutMs);
    uint8_t reply[1500];
    while (!deadline.hasExpired()) {
        pollfd p{sock.get(), POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(deadline.remainingTime()));
        if (ready <= 0) return false;
        sockaddr_in from{};
        socklen_t fromLength = sizeof from;
        const ssize_t n =
            ::recvfrom(sock.get(), reply, sizeof reply, 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (n <= 0) continue;
        size_t offset = 0;
        if (raw) {
            // A raw socket hands over the IP header too, and every ICMP message of the host.
            const size_t headerLength = static_cast<size_t>(reply[0] & 0x0F) * 4;
            if (static_cast<size_t>(n) < headerLength + 8) continue;
            offset = headerLength;
        }
        if (static_cast<size_t>(n) < offset + 8) continue;
        const uint8_t* icmp = reply + offset;
        if (icmp[0] != ICMP_ECHOREPLY) continue;
        if (from.sin_addr.s_addr != target.s_addr) continue;
        const uint16_t replySeq = static_cast<uint16_t>(icmp[6] << 8 | icmp[7]);
        const uint16_t replyId = static_cast<uint16_t>(icmp[4] << 8 | icmp[5]);
        // The kernel chooses the identifier of a datagram ICMP socket.
        if (replySeq != seq || (raw && replyId != id)) continue;
        return true;
    }
    return false;
}

}  // namespace platform
