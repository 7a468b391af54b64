// qz_ip_* and qz_udp_* without sockets, for fuzzing the library's reply handling.
#include "MemoryTransport.h"

#include <utility>

#include "qzip.h"

namespace fuzzing {
namespace {

ExchangeFunction& Exchange() {
    static ExchangeFunction fn;
    return fn;
}

UdpReceiveFunction& UdpReceive() {
    static UdpReceiveFunction fn;
    return fn;
}

// Any non-null value serves as a handle; nothing is kept per connection.
int handleTag;

}  // namespace

void SetExchange(ExchangeFunction fn) { Exchange() = std::move(fn); }
void SetUdpReceive(UdpReceiveFunction fn) { UdpReceive() = std::move(fn); }

}  // namespace fuzzing

QZ_EXTERN_C_BEGIN

IpHandle qz_ip_open(const char*, uint16_t) { return &fuzzing::handleTag; }
int32_t qz_ip_getlasterror(IpHandle handle) { return handle ? 0 : -1; }
// The real transport's size: room for the largest single-frame read.
uint32_t qz_ip_getbuffersize(IpHandle) { return 16 + 4096 * 256; }

uint32_t qz_ip_sendrecv(IpHandle handle, const void* request, uint32_t requestLength, void* reply, uint32_t replySize,
                        uint32_t) {
    auto& fn = fuzzing::Exchange();
    if (!handle || !fn || !reply) return 0;
    const uint32_t n = fn(static_cast<const uint8_t*>(request), requestLength, static_cast<uint8_t*>(reply), replySize);
    return n <= replySize ? n : 0;
}

int32_t qz_ip_close(IpHandle) { return 0; }

UdpHandle qz_udp_open(uint16_t) { return &fuzzing::handleTag; }
int32_t qz_udp_getlasterror(UdpHandle handle) { return handle ? 0 : -1; }
int32_t qz_udp_sendto(UdpHandle, const char*, uint16_t, const void*, uint32_t length) { return int32_t(length); }
int32_t qz_udp_recv(UdpHandle handle, void* buffer, uint32_t size) {
    auto& fn = fuzzing::UdpReceive();
    if (!handle || !fn || !buffer) return 0;
    const int32_t n = fn(static_cast<uint8_t*>(buffer), size);
    return n >= 0 && uint32_t(n) <= size ? n : 0;
}
int32_t qz_udp_close(UdpHandle) { return 0; }

QZ_EXTERN_C_END
