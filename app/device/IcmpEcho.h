#pragma once
// One ICMP echo request and its reply. Uses a datagram ICMP socket where the
// system allows it to ordinary users (net.ipv4.ping_group_range), a raw
// socket otherwise (root), and when the system refuses both, the system's
// ping program (installed with the right to send ICMP) with one echo.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

namespace platform {

// True when the IPv4 host (dotted text) answered one echo request carrying
// data within timeoutMs. Names that are not dotted addresses give false, and
// so does a system without any of the three means.
bool IcmpEcho(const QByteArray& address, const QByteArray& data, int timeoutMs);

// The ping program's arguments for one echo of dataSize bytes to the address,
// waiting timeoutMs (rounded up to whole seconds, at least one).
QStringList PingProgramArguments(const QByteArray& dottedAddress, int dataSize, int timeoutMs);

// Test seams. The opener of the ICMP sockets, with socket(2)'s arguments (an
// empty one restores socket(2)); one that returns -1 stands for a system that
// refuses them. The ping program's path (empty: "ping" from the system's
// folders /usr/bin, /bin, /usr/sbin, /sbin; a path that does not exist: no
// program).
using IcmpSocketOpener = std::function<int(int domain, int type, int protocol)>;
void SetIcmpSocketOpener(IcmpSocketOpener opener);
void SetPingProgram(const QString& path);

}  // namespace platform
