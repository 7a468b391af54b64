#pragma once
// An in-memory stand-in for libqzip: every qz_ip_sendrecv is answered by the
// installed exchange function instead of a socket. Fuzz targets answer from
// their input; the seed generator answers from a simulator.
#include <cstdint>
#include <functional>

namespace fuzzing {

// Writes at most `size` bytes of reply and returns their count (0 = no reply).
using ExchangeFunction =
    std::function<uint32_t(const uint8_t* request, uint32_t length, uint8_t* reply, uint32_t size)>;

// An empty function answers nothing.
void SetExchange(ExchangeFunction fn);

// Fills at most `size` bytes as one qz_udp_recv would and returns their count.
using UdpReceiveFunction = std::function<int32_t(uint8_t* buffer, uint32_t size)>;
void SetUdpReceive(UdpReceiveFunction fn);

}  // namespace fuzzing
