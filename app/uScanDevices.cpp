/*
 * Checks whether a host answers by sending one ICMP echo, or by asking the function set in its
 * place; the choice is made anew on each PingHost call.
 */
#include "uScanDevices.h"

#include "platform/Codepage.h"
#include "platform/IcmpEcho.h"

namespace {

constexpr int EchoTimeoutMs = 2000;

PingHostFunction& PingOverride() {
    static PingHostFunction fn;
    return fn;
}

// "Send Data" and zeros: 32 bytes.
QByteArray EchoData() {
    QByteArray data("Send Data");
    // The text has 9 bytes, so 23 zeros follow.
    data.append(QByteArray(32 - data.size(), '\0'));
    return data;
}

}  // namespace

bool PingHost(const QString& address) {
    if (PingOverride()) return PingOverride()(address);
    return platform::IcmpEcho(platform::ToAnsi(address), EchoData(), EchoTimeoutMs);
}

void SetPingHostFunction(PingHostFunction fn) {
    PingOverride() = std::move(fn);
}
