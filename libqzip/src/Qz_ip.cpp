// TCP request/reply exchanges. One connection per handle; each exchange sends
// one request frame and receives one reply frame (10-byte head: magic,
// length, crc; then the announced length).
#include <errno.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "Socket.h"
#include "qzip.h"

using namespace qzip;

namespace {

constexpr int kConnectTimeoutMs = 3000;
constexpr uint32_t kDefaultTimeoutMs = 2000;
constexpr uint32_t kHeadSize = 10;
constexpr uint16_t kMagic = 0xBEEF;
// Largest legal single-frame read: a read reply of every memory block.
constexpr uint32_t kReplyBufferSize = 16 + 4096 * 256;

struct IpConnection {
  std::string host;
  uint16_t port = 0;
  int fd = kNoSocket;
  int32_t lastError = ERR_IP_NOT_CONNECTED;

  // Connects by the deadline but never waits longer than the connect
  // timeout: a reconnect inside an exchange spends the exchange's own time.
  void connect(Clock::time_point deadline) {
    closeSocket(fd);
    fd = kNoSocket;
    deadline = std::min(deadline, Clock::now() + std::chrono::milliseconds(kConnectTimeoutMs));
    fd = connectTcp(host, port, deadline, &lastError);
  }

  // After a timeout or a broken frame the stream may still carry the rest of
  // that reply; the next exchange starts on a fresh connection instead.
  void drop() {
    closeSocket(fd);
    fd = kNoSocket;
  }

  // True when bytes or an end-of-stream wait on an idle connection: a stray
  // reply would answer the next request, and a closed peer fails it.
  bool stale() const {
    char byte;
    const ssize_t r = ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    return r >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
  }

  bool sendAll(const uint8_t* data, uint32_t length, Clock::time_point deadline) {
    uint32_t sent = 0;
    while (sent < length) {
      const ssize_t r = ::send(fd, data + sent, length - sent, MSG_NOSIGNAL);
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

  // Reads exactly length bytes unless the deadline passes or the stream ends;
  // returns the count read.
  uint32_t recvUpTo(uint8_t* dst, uint32_t length, Clock::time_point deadline) {
    uint32_t got = 0;
    while (got < length) {
      const ssize_t r = ::recv(fd, dst + got, length - got, 0);
      if (r > 0) {
        got += static_cast<uint32_t>(r);
      } else if (r < 0 && errno == EINTR) {
        continue;
      } else if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        if (waitReadable(fd, deadline) <= 0) break;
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

    uint8_t head[kHeadSize];
    // The reply cannot have come yet: wait for it instead of asking first.
    const uint32_t headGot = waitReadable(fd, deadline) > 0 ? recvUpTo(head, kHeadSize, deadline) : 0;
    if (headGot < kHeadSize) {
      drop();
      if (headGot > replySize) return 0;
      std::memcpy(reply, head, headGot);
      return headGot;
    }
    const uint16_t magic = static_cast<uint16_t>(head[0] | head[1] << 8);
    const uint32_t length = static_cast<uint32_t>(head[2]) | static_cast<uint32_t>(head[3]) << 8 |
                            static_cast<uint32_t>(head[4]) << 16 | static_cast<uint32_t>(head[5]) << 24;

    // A frame that cannot fit is never read into the buffer (nor into memory
    // sized by its length field); the rest of it goes with the connection.
    if (replySize < kHeadSize || length > replySize - kHeadSize) {
      drop();
      return 0;
    }
    std::memcpy(reply, head, kHeadSize);
    const uint32_t bodyGot = recvUpTo(reply + kHeadSize, length, deadline);
    // Partial frames and frames with a foreign magic are handed over as they
    // are (the caller's check names the fault), but the stream is no longer
    // in step with the requests.
    if (bodyGot < length || magic != kMagic) drop();
    return kHeadSize + bodyGot;
  }
};

IpConnection* cast(IpHandle h) { return static_cast<IpConnection*>(h); }

}  // namespace

QZ_EXTERN_C_BEGIN

QZ_EXPORT IpHandle qz_ip_open(const char* host, uint16_t port) {
  IpConnection* c = new (std::nothrow) IpConnection;
  if (!c) return nullptr;
  c->host = host ? host : "";
  c->port = port;
  c->connect(Clock::now() + std::chrono::milliseconds(kConnectTimeoutMs));
  return c;
}

QZ_EXPORT int32_t qz_ip_getlasterror(IpHandle handle) {
  const IpConnection* c = cast(handle);
  return c ? c->lastError : ERR_IP_BAD_HANDLE;
}

QZ_EXPORT uint32_t qz_ip_getbuffersize(IpHandle handle) { return handle ? kReplyBufferSize : 0; }

QZ_EXPORT uint32_t qz_ip_sendrecv(IpHandle handle, const void* request, uint32_t requestLength, void* reply,
                                  uint32_t replySize, uint32_t timeout) {
  IpConnection* c = cast(handle);
  if (!c || !request || requestLength == 0 || !reply || replySize == 0) return 0;
  return c->exchange(static_cast<const uint8_t*>(request), requestLength, static_cast<uint8_t*>(reply), replySize,
                     timeout);
}

QZ_EXPORT int32_t qz_ip_close(IpHandle handle) {
  IpConnection* c = cast(handle);
  if (!c) return ERR_IP_BAD_HANDLE;
  c->drop();
  delete c;
  return 0;
}

QZ_EXTERN_C_END
