/*
 * Builds request frames, exchanges them over loopback TCP and checks the replies, with socket
 * helpers that work on a bare descriptor. A frame is a ten-byte head (EF BE, body length at offset
 * 2, CRC at offset 6) followed by the body, so both ways of receiving read the head first to learn
 * how much follows. One polls against a deadline and keeps whatever arrived; the other fills the
 * caller's buffer with blocking reads.
 */
#include "RawClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

#include "qz_bytes.h"
#include "qzutils.h"

namespace rawclient {

void put32(std::vector<uint8_t>& v, uint32_t x) {
    v.resize(v.size() + 4);
    qz::put_u32(&v[v.size() - 4], x);
}

uint32_t get32(const std::vector<uint8_t>& v, size_t at) { return qz::get_u32(&v[at]); }

// The length and CRC cover the body alone, so the body is built first. One argument and no payload
// make a body of 1 + 1 + 4 = 6 bytes and a frame of 16. The argument count is stored in one byte,
// so it must not exceed 255.
std::vector<uint8_t> frame(uint8_t cmd, const std::vector<uint32_t>& args, const std::vector<uint8_t>& payload) {
    std::vector<uint8_t> body{cmd, uint8_t(args.size())};
    for (uint32_t a : args) put32(body, a);
    body.insert(body.end(), payload.begin(), payload.end());
    std::vector<uint8_t> f{0xEF, 0xBE};
    put32(f, uint32_t(body.size()));
    put32(f, qz_crc32(body.data(), int32_t(body.size())));
    f.insert(f.end(), body.begin(), body.end());
    return f;
}

// Data begins after the head, command, count and arguments: with two arguments, at 12 + 8 = 20. A
// reply too short for its own count gives an empty result.
std::vector<uint8_t> Reply::data() const {
    size_t at = 12 + 4 * size_t(argc());
    return at <= bytes.size() ? std::vector<uint8_t>(bytes.begin() + at, bytes.end()) : std::vector<uint8_t>{};
}

bool Reply::wellFormed() const {
    // The size test comes first, because the reads below need the whole head.
    if (bytes.size() < 12 || bytes[0] != 0xEF || bytes[1] != 0xBE) return false;
    // The length must match exactly, so a truncated reply and one with surplus bytes both fail.
    if (get32(bytes, 2) != bytes.size() - 10) return false;
    return get32(bytes, 6) == qz_crc32(bytes.data() + 10, int32_t(bytes.size() - 10));
}

Client::Client(uint16_t port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd_ < 0) return;
    // Lets a small request leave at once instead of waiting for earlier data to be acknowledged.
    const int one = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // Only the blocking exchange waits in recv; the others poll first.
    timeval tv{5, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
}

Client::~Client() {
    if (fd_ >= 0) ::close(fd_);
}

bool Client::send(const std::vector<uint8_t>& bytes) { return sendAll(fd_, bytes.data(), bytes.size()); }

Reply Client::receive(int timeoutMs, size_t cap) {
    Reply r;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // Starts with the head alone and grows once the length is known. A length of 100 with a cap of
    // 50 makes it 60, and the other 50 bytes stay in the socket.
    size_t want = 10;
    while (r.bytes.size() < want) {
        // Recomputed each round, so the timeout covers the whole reply and not each read.
        int left = int(
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count());
        if (left <= 0) break;
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, left) <= 0) break;
        uint8_t buf[65536];
        // Never asks for more than is wanted, so bytes of a following reply are left for the next
        // call.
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

Reply Client::exchange(const std::vector<uint8_t>& request, int timeoutMs) {
    // A failed send gives an empty reply, which wellFormed() rejects.
    if (!send(request)) return {};
    return receive(timeoutMs);
}

namespace {

// Blocking reads until n bytes have come; false when the peer closes or the
// receive timeout runs out.
bool recvBlocking(int fd, uint8_t* dst, size_t n) {
    while (n > 0) {
        const ssize_t k = ::recv(fd, dst, n, 0);
        if (k <= 0) return false;
        dst += k;
        n -= size_t(k);
    }
    return true;
}

}  // namespace

// The reply buffer is never resized: the caller sizes it beforehand and finds the body length in
// the head. Bytes past the body keep their old values.
bool Client::exchangeInto(const std::vector<uint8_t>& request, std::vector<uint8_t>& reply) {
    if (reply.size() < 10 || !sendAll(fd_, request.data(), request.size())) return false;
    if (!recvBlocking(fd_, reply.data(), 10)) return false;
    const uint32_t body =
        uint32_t(reply[2]) | uint32_t(reply[3]) << 8 | uint32_t(reply[4]) << 16 | uint32_t(reply[5]) << 24;
    // A 64-byte buffer takes a body of up to 54 bytes. A longer one is refused and stays unread in
    // the socket.
    if (body > reply.size() - 10) return false;
    return recvBlocking(fd_, reply.data() + 10, body);
}

bool sendAll(int fd, const uint8_t* data, size_t n) {
    size_t sent = 0;
    while (sent < n) {
        // May take only part of the data, hence the loop. MSG_NOSIGNAL turns a closed peer into an
        // error return instead of SIGPIPE.
        const ssize_t k = ::send(fd, data + sent, n - sent, MSG_NOSIGNAL);
        if (k <= 0) return false;
        sent += size_t(k);
    }
    return true;
}

bool recvExactly(int fd, uint8_t* dst, size_t n, const std::atomic<bool>* stop) {
    size_t got = 0;
    while (got < n) {
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, 20);
        if (ready < 0) return false;
        if (ready == 0) {
            // The flag is looked at only when 20 ms pass without data; with a null stop the wait
            // lasts until data comes or the connection ends.
            if (stop && *stop) return false;
            continue;
        }
        const ssize_t k = ::recv(fd, dst + got, n - got, 0);
        if (k <= 0) return false;
        got += size_t(k);
    }
    return true;
}

}  // namespace rawclient
