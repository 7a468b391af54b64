#pragma once
// Finding terminals and checking that a host answers.
//
// A scan sends one UDP probe to the directed broadcast address of every
// suitable IPv4 interface; the terminals answer with one line each, which a
// single receive collects some seconds later (the caller's timer).
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

#include "qzip.h"

// True when the host at the dotted IPv4 address answers one ICMP echo
// request within 2000 ms.
bool PingHost(const QString& address);
// What the windows show when the ping finds no answer.
extern const char* const SPingFailed;  // "Ошибка подключения!"

// Replaces the echo for tests; an empty function restores it.
using PingHostFunction = std::function<bool(const QString& address)>;
void SetPingHostFunction(PingHostFunction fn);

// ---- discovery -------------------------------------------------------------

// Local port of the scan and destination port of the probes.
constexpr uint16_t DiscoveryPort = 8090;
// "Are You Vostrel POS?\n", sent without a terminating zero.
extern const char* const DiscoveryProbe;
constexpr uint32_t DiscoveryProbeLength = 21;
// One reply line must match this (Perl syntax) as a whole:
// "<number> <mac> <dotted address>".
extern const char* const DiscoveryReplyPattern;
constexpr uint32_t DiscoveryReplyBufferSize = 32768;

// Opens the endpoint and probes every broadcast address. Returns the open
// handle, or nullptr when the endpoint is not usable (nothing was sent).
UdpHandle StartDeviceScan();
// Clears the list, reads the replies into it and closes the handle.
void FinishDeviceScan(UdpHandle handle, QStringList& list);
// The directed broadcast address of every up, broadcast-capable, non-loopback
// IPv4 interface (or what a test installed instead).
void GetBroadcastAddresses(QStringList& list);
// One probe to each address of the list, in order; results are ignored.
void SendDiscoveryProbe(UdpHandle handle, const QStringList& list);
// One receive, then one entry per matching line; closes the handle.
void ReadDiscoveryReplies(UdpHandle handle, QStringList& list);

// The received bytes cut into lines at every LF (the bytes after the last LF
// form a last line); every line that matches DiscoveryReplyPattern as a whole
// gives the entry "<address> (<number>)", in line order, duplicates kept.
// Touches nothing else, so it can be fed any bytes.
QStringList ParseDiscoveryReplies(const QByteArray& received);

// One IPv4 interface address as the interface list reports it (host order).
struct InterfaceAddress {
    uint32_t address = 0;
    uint32_t netmask = 0;
    bool up = false;
    bool broadcast = false;
    bool loopback = false;
};
// (address AND netmask) OR (NOT netmask) as dotted text.
QString DirectedBroadcast(uint32_t address, uint32_t netmask);
// The probe addresses of the interfaces that are up, broadcast-capable and
// not loopback, in order.
QStringList BroadcastAddressesOf(const std::vector<InterfaceAddress>& interfaces);

// Test seams. A broadcast list function replaces the interface query (tests
// install one that returns loopback addresses only); an empty one restores it.
using BroadcastAddressFunction = std::function<QStringList()>;
void SetBroadcastAddressFunction(BroadcastAddressFunction fn);
// The local port opened for the scan (0 = any free one) and the probes'
// destination port; both DiscoveryPort unless changed.
void SetDiscoveryPorts(uint16_t localPort, uint16_t probePort);
