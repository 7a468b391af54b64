#pragma once
// A bare TCP client that speaks frames byte by byte, so the simulator is
// checked against the wire format itself and not against the protocol library.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <vector>

#include "qzutils.h"

namespace rawclient {

inline void put32(std::vector<uint8_t>& v, uint32_t x) {
    for (int i = 0; i < 4; ++i) v.push_back(uint8_t(x >> (8 * i)));
}
inline uint32_t get32(const std::vector<uint8_t>& v, size_t at) {
    return uint32_t(v[at]) | uint32_t(v[at + 1]) << 8 | uint32_t(v[at + 2]) << 16 |
           uint32_t(v[at + 3]) << 24;
}

inline std::vector<uint8_t> frame(uint8_t cmd, const std::vector<uint32_t>& args,
                                  const std::vector<uint8_t>& payload = {}) {
    std::vector<uint8_t> body{cmd, uint8_t(args.size())};
    for (uint32_t a : args) put32(body, a);
    body.insert(body.end(), payload.begin(), payload.end());
    std::vector<uint8_t> f{0xEF, 0xBE};
    put32(f, uint32_t(body.size()));
    put32(f, qz_crc32(body.data(), int32_t(body.size())));
    f.insert(f.end(), body.begin(), body.end());
    return f;
}

// A reply as received; `bytes` empty when nothing came.
struct Reply {
    std::vector<uint8_t> bytes;
    bool closed = false;  // the peer closed the connection
    uint8_t command() const { return bytes.size() > 10 ? bytes[10] : 0; }
    uint8_t argc() const { return bytes.size() > 11 ? bytes[11] : 0; }
    uint32_t arg(int i) const { return get32(bytes, 12 + 4 * size_t(i)); }
    std::vector<uint8_t> data() const {
        size_t at = 12 + 4 * size_t(argc());
        return at <= bytes.size() ? std::vector<uint8_t>(bytes.begin() + at, bytes.end())
                                  : std::vector<uint8_t>{};
    }
    // Magic, length and CRC all agree.
    bool wellFormed() const {
        if (bytes.size() < 12 || bytes[0] != 0xEF || bytes[1] != 0xBE) return false;
        if (get32(bytes, 2) != bytes.size() - 10) return false;
        return get32(bytes, 6) == qz_crc32(bytes.data() + 10, int32_t(bytes.size() - 10));
    }
};

class Client {
public:
    explicit Client(uint16_t port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    ~Client() { ::close(fd_); }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    bool connected() const { return connected_; }

    bool send(const std::vector<uint8_t>& bytes) {
        return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == ssize_t(bytes.size());
    }

    // Reads the head, then as many bytes as it announces (at most `cap`), or
    // whatever arrives before `timeoutMs` runs out.
    Reply receive(int timeoutMs = 2000, size_t cap = 2u << 20) {
        Reply r;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        size_t want = 10;
        while (r.bytes.size() < want) {
            int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(
                               deadline - std::chrono::steady_clock::now())
                               .count());
            if (left <= 0) break;
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, left) <= 0) break;
            uint8_t buf[65536];
            ssize_t n = ::recv(fd_, buf, std::min(sizeof buf, want - r.bytes.size()), 0);
            if (n <= 0) {
                r.closed = true;
                break;
            }
            r.bytes.insert(r.bytes.end(), buf, buf + n);
            if (want == 10 && r.bytes.size() == 10) want = 10 + std::min<size_t>(get32(r.bytes, 2), cap);
        }
        return r;
    }

    Reply exchange(const std::vector<uint8_t>& request, int timeoutMs = 2000) {
        if (!send(request)) return {};
        return receive(timeoutMs);
    }

private:
    int fd_ = -1;
    bool connected_ = false;
};

}  // namespace rawclient
