#pragma once
// One ICMP echo request and its reply. Uses a datagram ICMP socket where the
// system allows it to ordinary users (net.ipv4.ping_group_range) and a raw
// socket otherwise (root).
#include <QByteArray>

namespace platform {

// True when the IPv4 host (dotted text) answered one echo request carrying
// data within timeoutMs. Names that are not dotted addresses give false.
bool IcmpEcho(const QByteArray& address, const QByteArray& data, int timeoutMs);

}  // namespace platform
