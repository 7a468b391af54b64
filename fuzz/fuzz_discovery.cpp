// The discovery reply reader: arbitrary datagram bytes from one receive,
// cut into lines and matched against the reply pattern.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "MemoryTransport.h"
#include "device/uScanDevices.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzing::SetUdpReceive([&](uint8_t* buffer, uint32_t room) {
        const uint32_t n = uint32_t(std::min<size_t>(size, room));
        if (n) std::memcpy(buffer, data, n);
        return int32_t(n);
    });
    QStringList list;
    ReadDiscoveryReplies(qz_udp_open(0), list);
    fuzzing::SetUdpReceive(nullptr);
    return 0;
}
