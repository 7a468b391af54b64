#pragma once
// A bare TCP client on 127.0.0.1 that speaks frames byte by byte, so the
// simulator and the transport are checked against the wire format itself and
// not against the protocol library.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace rawclient {

void put32(std::vector<uint8_t>& v, uint32_t x);
uint32_t get32(const std::vector<uint8_t>& v, size_t at);

// A well-formed frame: magic, length, CRC-32 of the body, command, argc, arguments, payload.
std::vector<uint8_t> frame(uint8_t cmd, const std::vector<uint32_t>& args, const std::vector<uint8_t>& payload = {});

// A reply as received; `bytes` empty when nothing came.
struct Reply {
    std::vector<uint8_t> bytes;
    bool closed = false;  // the peer closed the connection
    uint8_t command() const { return bytes.size() > 10 ? bytes[10] : 0; }
    uint8_t argc() const { return bytes.size() > 11 ? bytes[11] : 0; }
    uint32_t arg(int i) const { return get32(bytes, 12 + 4 * size_t(i)); }
    std::vector<uint8_t> data() const;
    // Magic, length and CRC all agree.
    bool wellFormed() const;
};

class Client {
public:
    explicit Client(uint16_t port);
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    bool connected() const { return connected_; }

    bool send(const std::vector<uint8_t>& bytes);

    // Reads the head, then as many bytes as it announces (at most `cap`), or
    // whatever arrives before `timeoutMs` runs out.
    Reply receive(int timeoutMs = 2000, size_t cap = 2u << 20);

    Reply exchange(const std::vector<uint8_t>& request, int timeoutMs = 2000);

    // The cheapest exchange, for timing against the library: one send, then
    // blocking reads of the head and of the body straight into `reply`, which
    // must already hold the largest reply expected (three system calls when
    // each read returns whole; no allocation, no poll). A silent peer fails it
    // after the socket's 5-second receive timeout. False on any failure or a
    // reply longer than the buffer.
    bool exchangeInto(const std::vector<uint8_t>& request, std::vector<uint8_t>& reply);

private:
    int fd_ = -1;
    bool connected_ = false;
};

// Socket helpers shared with the scripted peer.
bool sendAll(int fd, const uint8_t* data, size_t n);
// Reads exactly n bytes; gives up when the peer closes or, while nothing
// arrives, once `stop` is set (checked every few milliseconds).
bool recvExactly(int fd, uint8_t* dst, size_t n, const std::atomic<bool>* stop = nullptr);

}  // namespace rawclient
