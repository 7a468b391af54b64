#pragma once
// Finding terminals and checking that a host answers.
#include <QString>

#include <functional>

// True when the host at the dotted IPv4 address answers one ICMP echo
// request within 2000 ms.
bool PingHost(const QString& address);

// Replaces the echo for tests; an empty function restores it.
using PingHostFunction = std::function<bool(const QString& address)>;
void SetPingHostFunction(PingHostFunction fn);
