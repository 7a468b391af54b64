/*
 * Checks a host by ICMP echo and finds terminals by UDP broadcast. A scan has two halves:
 * StartDeviceScan opens the endpoint and sends the probes, and FinishDeviceScan later receives on
 * the same handle and turns matching lines into list entries. Between the two the caller holds the
 * handle; the second half closes it. The replaceable functions and the ports are process-wide
 * state, read at the moment each step runs.
 */
#include "device/uScanDevices.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <boost/regex.hpp>

#include <string>

#include "core/Codepage.h"
#include "device/IcmpEcho.h"

const char* const DiscoveryProbe = "Are You Vostrel POS?\n";
const char* const DiscoveryReplyPattern =
    "^(\\d+) (([0-9A-Fa-f]{2}[:-]){5}([0-9A-Fa-f]{2})) "
    "(\\b((25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)(\\.|$)){4}\\b)";

namespace {

constexpr int EchoTimeoutMs = 2000;

// The static inside the function exists from the first call on, whichever of setter and reader
// comes first. It starts empty, which selects the real echo.
PingHostFunction& PingOverride() {
    static PingHostFunction fn;
    return fn;
}

BroadcastAddressFunction& BroadcastOverride() {
    static BroadcastAddressFunction fn;
    return fn;
}

struct DiscoveryPorts {
    uint16_t local = DiscoveryPort;
    uint16_t probe = DiscoveryPort;
};

DiscoveryPorts& Ports() {
    static DiscoveryPorts ports;
    return ports;
}

// "Send Data" and zeros: 32 bytes.
QByteArray EchoData() {
    QByteArray data("Send Data");
    // The text takes 9 bytes, so 23 zeros follow.
    data.append(QByteArray(32 - data.size(), '\0'));
    return data;
}

// The pattern is compiled once, on the first call, and reused for every line.
const boost::regex& ReplyRegex() {
    static const boost::regex pattern(DiscoveryReplyPattern, boost::regex::perl);
    return pattern;
}

bool MatchesReply(const std::string& line) {
    try {
        // The match must cover the whole line, so a line ending in CR LF keeps its CR and is not
        // accepted.
        return boost::regex_match(line, ReplyRegex());
    } catch (const std::runtime_error&) {
        // The matcher gave up (too complex); such a line is no reply.
        return false;
    }
}

// "<number> <mac> <address>" as "<address> (<number>)".
QString EntryOf(const std::string& line) {
    // Needs a line that MatchesReply accepted, since both spaces must exist. For the number 7 they
    // lie at 1 and 19, around the 17-character MAC, and the address starts at 20.
    const size_t first = line.find(' ');
    const size_t second = line.find(' ', first + 1);
    const std::string number = line.substr(0, first);
    const std::string address = line.substr(second + 1);
    return QString::fromLatin1(address.data(), static_cast<int>(address.size())) + QStringLiteral(" (") +
           QString::fromLatin1(number.data(), static_cast<int>(number.size())) + QStringLiteral(")");
}

// The interfaces' IPv4 addresses from the system's list; empty when it fails.
std::vector<InterfaceAddress> SystemInterfaces() {
    std::vector<InterfaceAddress> out;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return out;
    for (const ifaddrs* ifa = list; ifa; ifa = ifa->ifa_next) {
        // The system may list an interface without an address. The netmask is required because the
        // broadcast address is computed from it.
        if (!ifa->ifa_addr || ifa->ifa_addr->sa_family != AF_INET || !ifa->ifa_netmask) continue;
        InterfaceAddress entry;
        // Converted to host order, which the shifts in DirectedBroadcast rely on.
        entry.address = ntohl(reinterpret_cast<const sockaddr_in*>(ifa->ifa_addr)->sin_addr.s_addr);
        entry.netmask = ntohl(reinterpret_cast<const sockaddr_in*>(ifa->ifa_netmask)->sin_addr.s_addr);
        entry.up = (ifa->ifa_flags & IFF_UP) != 0;
        entry.broadcast = (ifa->ifa_flags & IFF_BROADCAST) != 0;
        entry.loopback = (ifa->ifa_flags & IFF_LOOPBACK) != 0;
        out.push_back(entry);
    }
    ::freeifaddrs(list);
    return out;
}

}  // namespace

const char* const SPingFailed = "Ошибка подключения!";

bool PingHost(const QString& address) {
    if (PingOverride()) return PingOverride()(address);
    return platform::IcmpEcho(platform::ToAnsi(address), EchoData(), EchoTimeoutMs);
}

void SetPingHostFunction(PingHostFunction fn) { PingOverride() = std::move(fn); }

// ---- discovery -------------------------------------------------------------

QStringList ParseDiscoveryReplies(const QByteArray& received) {
    QStringList entries;
    const std::string bytes(received.constData(), static_cast<size_t>(received.size()));
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        if (end == std::string::npos) end = bytes.size();
        const std::string line = bytes.substr(start, end - start);
        if (MatchesReply(line)) entries.append(EntryOf(line));
        // Steps over the LF. After a last line without one, start becomes size + 1 and the loop
        // ends.
        start = end + 1;
    }
    return entries;
}

QString DirectedBroadcast(uint32_t address, uint32_t netmask) {
    // Sets all host bits to one: under a mask ending in 240, a last octet of 37 becomes 32 + 15 =
    // 47.
    const uint32_t b = (address & netmask) | ~netmask;
    return QStringLiteral("%1.%2.%3.%4").arg((b >> 24) & 0xFF).arg((b >> 16) & 0xFF).arg((b >> 8) & 0xFF).arg(b & 0xFF);
}

QStringList BroadcastAddressesOf(const std::vector<InterfaceAddress>& interfaces) {
    QStringList out;
    for (const InterfaceAddress& i : interfaces)
        if (i.up && i.broadcast && !i.loopback) out.append(DirectedBroadcast(i.address, i.netmask));
    return out;
}

void GetBroadcastAddresses(QStringList& list) {
    list.clear();
    list = BroadcastOverride() ? BroadcastOverride()() : BroadcastAddressesOf(SystemInterfaces());
}

void SendDiscoveryProbe(UdpHandle handle, const QStringList& list) {
    for (const QString& address : list) {
        const QByteArray host = platform::ToAnsi(address);
        qz_udp_sendto(handle, host.constData(), Ports().probe, DiscoveryProbe, DiscoveryProbeLength);
    }
}

void ReadDiscoveryReplies(UdpHandle handle, QStringList& list) {
    QByteArray buffer(static_cast<int>(DiscoveryReplyBufferSize), '\0');
    const int32_t received = qz_udp_recv(handle, buffer.data(), DiscoveryReplyBufferSize);
    // Closing before the count is tested releases the handle after an empty or failed receive too.
    qz_udp_close(handle);
    if (received <= 0) return;
    // Never trust a count beyond the buffer.
    const int used = qMin(static_cast<int>(received), buffer.size());
    list.append(ParseDiscoveryReplies(buffer.left(used)));
}

UdpHandle StartDeviceScan() {
    UdpHandle handle = qz_udp_open(Ports().local);
    if (!handle) return nullptr;
    // A handle can come back with an error set; it is closed here because the caller receives only
    // nullptr.
    if (qz_udp_getlasterror(handle) != 0) {
        qz_udp_close(handle);
        return nullptr;
    }
    QStringList addresses;
    GetBroadcastAddresses(addresses);
    SendDiscoveryProbe(handle, addresses);
    return handle;
}

void FinishDeviceScan(UdpHandle handle, QStringList& list) {
    // ReadDiscoveryReplies only appends, and returns early when nothing arrived, so without this
    // the previous scan's entries would stay.
    list.clear();
    ReadDiscoveryReplies(handle, list);
}

void SetBroadcastAddressFunction(BroadcastAddressFunction fn) { BroadcastOverride() = std::move(fn); }

void SetDiscoveryPorts(uint16_t localPort, uint16_t probePort) {
    Ports().local = localPort;
    Ports().probe = probePort;
}
