// TCP request/reply exchanges. One connection per handle; each exchange sends
// one request frame and receives one reply frame (10-byte head: magic,
// length, crc; then the announced length).
#include <errno.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "Socket.h"
#include "qz_no_throw.h"
#include "qzip.h"

using namespace qzip;

namespace {

constexpr int kConnectTimeoutMs = 3000;
constexpr uint32_t kDefaultTimeoutMs = 2000;
constexpr uint32_t kHeadSize = 10;
constexpr uint16_t kMagic = 0xBEEF;
// Largest legal single-frame read: a read reply of every memory block.
constexpr uint32_t kReplyBufferSize = 16 + 4096 * 256;

// The receive timeout runs on the kernel's coarse timer wheel, which fires
// late: by up to about 32 ms below 2 s, and beyond that by up to an eighth of
// the timeout (a quarter second at 2-16 s). So it ends this far before the
// time left runs out, and poll, whose timer keeps to the millisecond, waits
// for the rest.
Clock::duration timerSlack(Clock::duration left) {
  return std::max<Clock::duration>(std::chrono::milliseconds(50), left / 6);
}

struct IpConnection {
  std::unique_ptr<char[]> host;
  uint16_t port = 0;
  int fd = kNoSocket;
  int32_t lastError = ERR_IP_NOT_CONNECTED;
  // The receive timeout set on fd; zero while the socket still waits without
  // limit (a fresh socket) or after the timeout ran out with time left.
  std::chrono::milliseconds recvTimeout{0};

  // Connects by the deadline but never waits longer than the connect
  // timeout: a reconnect inside an exchange spends the exchange's own time.
  void connect(Clock::time_point deadline) {
    drop();
    deadline = std::min(deadline, Clock::now() + std::chrono::milliseconds(kConnectTimeoutMs));
    fd = connectTcp(host.get(), port, deadline, &lastError);
    // The socket blocks from now on, so a reply is waited for inside recv
    // itself (bounded by the receive timeout); every other call on it is
    // made non-blocking one by one.
    if (fd != kNoSocket && !setBlocking(fd)) {
      drop();
      lastError = ERR_IP_SOCKET;
    }
  }

  // After a timeout or a broken frame the stream may still carry the rest of
  // that reply; the next exchange starts on a fresh connection instead.
  void drop() {
    closeSocket(fd);
    fd = kNoSocket;
    recvTimeout = std::chrono::milliseconds(0);
  }

  // True when bytes or an end-of-stream wait on an idle connection: a stray
  // reply would answer the next request, and a closed peer fails it. Only
  // this look before sending tells a peer that went away while the line was
  // idle from one that took the request and then closed, so it stays.
  bool stale() const {
    char byte;
    const ssize_t r = ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    return r >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
  }

  bool sendAll(const uint8_t* data, uint32_t length, Clock::time_point deadline) {
    uint32_t sent = 0;
    while (sent < length) {
      const ssize_t r = ::send(fd, data + sent, length - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (r > 0) {
        sent += static_cast<uint32_t>(r);
      } else if (r < 0 && errno == EINTR) {
        continue;
      } else if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        if (waitWritable(fd, deadline) <= 0) return false;
      } else {
        return false;
      }
    }
    return true;
  }

  // Reads into dst (room bytes) until at least need bytes are in, the
  // deadline passes or the stream ends; returns the count read. The wait
  // happens inside recv: the receive timeout is set only when it has to
  // shrink under the time left, so a run of exchanges with one timeout sets
  // it once. When the exact count is known the kernel gathers all of it in
  // one call.
  uint32_t receive(uint8_t* dst, uint32_t room, uint32_t need, Clock::time_point deadline) {
    uint32_t got = 0;
    while (got < need) {
      const auto left = deadline - Clock::now();
      if (left <= Clock::duration::zero()) break;
      int flags = MSG_DONTWAIT;
      const auto slack = timerSlack(left);
      if (left > 2 * slack) {
        if (recvTimeout.count() == 0 || recvTimeout + slack > left) {
          // A millisecond under the bound, so that the next exchange with
          // the same timeout, begun microseconds later, still finds it short enough.
          const auto bound =
              std::chrono::duration_cast<std::chrono::milliseconds>(left - slack) - std::chrono::milliseconds(1);
          if (!setReceiveTimeout(fd, bound)) break;
          recvTimeout = bound;
        }
        flags = room == need ? MSG_WAITALL : 0;
      } else if (waitReadable(fd, deadline) <= 0) {
        break;
      }
      const ssize_t r = ::recv(fd, dst + got, room - got, flags);
      if (r > 0) {
        got += static_cast<uint32_t>(r);
      } else if (r < 0 && errno == EINTR) {
        continue;
      } else if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        // The timeout ran out: it is set afresh for the time left, or poll
        // waits for the last of it.
        recvTimeout = std::chrono::milliseconds(0);
      } else {
        break;  // end of stream or a socket error
      }
    }
    return got;
  }

  uint32_t exchange(const uint8_t* request, uint32_t requestLength, uint8_t* reply, uint32_t replySize,
                    uint32_t timeout) {
    // The deadline covers the whole exchange, a reconnect included.
    const uint32_t ms = (timeout == 0xFFFFFFFFu || timeout == 0) ? kDefaultTimeoutMs : timeout;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(ms);
    if (fd == kNoSocket || stale()) connect(deadline);
    if (fd == kNoSocket) return 0;

    if (!sendAll(request, requestLength, deadline)) {
      drop();
      return 0;
    }

    // A buffer with room for the largest legal frame takes head and body in
    // one read. A smaller one gets the head on its own first, so that a frame
    // which cannot fit is never read into it.
    const bool oneRead = replySize >= kReplyBufferSize;
    uint8_t head[kHeadSize];
    uint8_t* const headAt = oneRead ? reply : head;
    uint32_t got = receive(headAt, oneRead ? replySize : kHeadSize, kHeadSize, deadline);
    if (got < kHeadSize) {
      drop();
      if (oneRead) return got;
      if (got > replySize) return 0;
      std::memcpy(reply, head, got);
      return got;
    }
    const uint16_t magic = static_cast<uint16_t>(headAt[0] | headAt[1] << 8);
    const uint32_t length = static_cast<uint32_t>(headAt[2]) | static_cast<uint32_t>(headAt[3]) << 8 |
                            static_cast<uint32_t>(headAt[4]) << 16 | static_cast<uint32_t>(headAt[5]) << 24;

    // A frame that cannot fit is not read further (nor into memory sized by
    // its length field) and counts as none; the rest of it goes with the
    // connection.
    if (replySize < kHeadSize || length > replySize - kHeadSize) {
      drop();
      return 0;
    }
    const uint32_t total = kHeadSize + length;
    if (!oneRead) std::memcpy(reply, head, kHeadSize);
    if (got < total) got += receive(reply + got, total - got, total - got, deadline);
    // Partial frames and frames with a foreign magic are handed over as they
    // are (the caller's check names the fault); bytes after the frame answer
    // no request. Either way the stream is no longer in step with the requests.
    if (got != total || magic != kMagic) drop();
    return std::min(got, total);
  }
};

IpConnection* cast(IpHandle h) { return static_cast<IpConnection*>(h); }

// Drops the connection when an exchange ends by unwinding (a cancelled thread
// leaving its wait, or an exception): the reply it still owes must not answer
// a later request, as after a timeout.
class ExchangeGuard {
 public:
  explicit ExchangeGuard(IpConnection& c) : c_(&c) {}
  ExchangeGuard(const ExchangeGuard&) = delete;
  ExchangeGuard& operator=(const ExchangeGuard&) = delete;
  ~ExchangeGuard() {
    if (c_) c_->drop();
  }
  void finished() { c_ = nullptr; }

 private:
  IpConnection* c_;
};

}  // namespace

QZ_EXTERN_C_BEGIN

// No exception leaves an export: memory running out is the call's failure.
// The connection and its host text come from the nothrow new, so that even
// with memory gone so far that no std::bad_alloc could be made, open fails
// with a null handle instead of ending the process.
// A thread cancelled while it waits in an export unwinds through it: that
// unwinding is let through (QZ_NO_THROW, QZ_RETHROW_FORCED_UNWIND), and what
// the call held is released on the way.
QZ_EXPORT IpHandle qz_ip_open(const char* host, uint16_t port) try {
  std::unique_ptr<IpConnection> c(new (std::nothrow) IpConnection);
  if (!c) return nullptr;
  const size_t length = host ? std::strlen(host) : 0;
  c->host.reset(new (std::nothrow) char[length + 1]);
  if (!c->host) return nullptr;
  if (length) std::memcpy(c->host.get(), host, length);
  c->host[length] = '\0';
  c->port = port;
  c->connect(Clock::now() + std::chrono::milliseconds(kConnectTimeoutMs));
  return c.release();
}
QZ_NO_THROW(nullptr)

QZ_EXPORT int32_t qz_ip_getlasterror(IpHandle handle) {
  const IpConnection* c = cast(handle);
  return c ? c->lastError : ERR_IP_BAD_HANDLE;
}

QZ_EXPORT uint32_t qz_ip_getbuffersize(IpHandle handle) { return handle ? kReplyBufferSize : 0; }

QZ_EXPORT uint32_t qz_ip_sendrecv(IpHandle handle, const void* request, uint32_t requestLength, void* reply,
                                  uint32_t replySize, uint32_t timeout) {
  IpConnection* c = cast(handle);
  if (!c || !request || requestLength == 0 || !reply || replySize == 0) return 0;
  try {
    ExchangeGuard guard(*c);
    const uint32_t n = c->exchange(static_cast<const uint8_t*>(request), requestLength, static_cast<uint8_t*>(reply),
                                   replySize, timeout);
    guard.finished();
    return n;
  } catch (...) {
    QZ_RETHROW_FORCED_UNWIND;
    // Nothing in an exchange allocates with the throwing new; should anything
    // throw all the same, the exchange counts as unanswered.
    c->lastError = ERR_IP_NO_MEMORY;
    return 0;
  }
}

QZ_EXPORT int32_t qz_ip_close(IpHandle handle) {
  IpConnection* c = cast(handle);
  if (!c) return ERR_IP_BAD_HANDLE;
  c->drop();
  delete c;
  return 0;
}

QZ_EXTERN_C_END
