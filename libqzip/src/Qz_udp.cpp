// UDP datagrams for device discovery: probes go out with qz_udp_sendto, and
// one qz_udp_recv collects every reply that has queued up since.
#include <errno.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "Socket.h"
#include "qz_no_throw.h"
#include "qzip.h"

using namespace qzip;

namespace {

// How long qz_udp_recv waits for the first datagram when none is queued yet.
constexpr int kRecvWaitMs = 200;
constexpr size_t kMaxDatagram = 65536;

struct UdpSocket {
  int fd = kNoSocket;
  int32_t lastError = ERR_IP_SOCKET;
};

UdpSocket* cast(UdpHandle h) { return static_cast<UdpSocket*>(h); }

}  // namespace

QZ_EXTERN_C_BEGIN

QZ_EXPORT UdpHandle qz_udp_open(uint16_t port) {
  UdpSocket* s = new (std::nothrow) UdpSocket;
  if (!s) return nullptr;
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
  if (fd < 0) return s;
  const int one = 1;
  sockaddr_in addr;
  std::memset(&addr, 0, sizeof addr);
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_ANY);  // replies to a broadcast come to any local address
  if (::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &one, sizeof one) != 0 ||
      ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0 || !setNonBlocking(fd) ||
      ::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
    closeSocket(fd);
    return s;
  }
  s->fd = fd;
  s->lastError = 0;
  return s;
}

QZ_EXPORT int32_t qz_udp_getlasterror(UdpHandle handle) {
  const UdpSocket* s = cast(handle);
  return s ? s->lastError : ERR_IP_BAD_HANDLE;
}

// No exception leaves an export: memory running out is the call's failure.
// Only the unwinding of a thread cancelled in a wait goes on through.
QZ_EXPORT int32_t qz_udp_sendto(UdpHandle handle, const char* host, uint16_t port, const void* data,
                                uint32_t length) try {
  UdpSocket* s = cast(handle);
  if (!s) return ERR_IP_BAD_HANDLE;
  if (s->fd == kNoSocket) return ERR_IP_NOT_CONNECTED;
  if (!host || !*host || (!data && length)) return ERR_IP_RESOLVE;
  if (length > kMaxDatagram) return ERR_IP_SOCKET;
  addrinfo hints;
  std::memset(&hints, 0, sizeof hints);
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* list = nullptr;
  const std::string service = std::to_string(port);
  if (::getaddrinfo(host, service.c_str(), &hints, &list) != 0 || !list) return ERR_IP_RESOLVE;
  const std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> owned(list, ::freeaddrinfo);
  const ssize_t r = ::sendto(s->fd, data, length, MSG_NOSIGNAL, list->ai_addr, list->ai_addrlen);
  return r < 0 ? ERR_IP_SOCKET : static_cast<int32_t>(r);
}
QZ_NO_THROW(ERR_IP_NO_MEMORY)

QZ_EXPORT int32_t qz_udp_recv(UdpHandle handle, void* buffer, uint32_t size) try {
  UdpSocket* s = cast(handle);
  if (!s || !buffer || size == 0) return 0;
  if (s->fd == kNoSocket) return ERR_IP_NOT_CONNECTED;
  if (size > 0x7FFFFFFFu) size = 0x7FFFFFFFu;  // the count is returned as a signed value

  waitReadable(s->fd, Clock::now() + std::chrono::milliseconds(kRecvWaitMs));

  uint8_t* out = static_cast<uint8_t*>(buffer);
  uint32_t used = 0;
  std::vector<uint8_t> storage(kMaxDatagram);
  uint8_t* datagram = storage.data();
  for (;;) {
    const ssize_t r = ::recv(s->fd, datagram, kMaxDatagram, MSG_DONTWAIT);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) break;  // queue empty
    // One line per datagram: its own line ends are replaced by exactly one LF.
    size_t n = static_cast<size_t>(r);
    while (n > 0 && (datagram[n - 1] == '\n' || datagram[n - 1] == '\r')) --n;
    if (n == 0) continue;
    // A reply that no longer fits is dropped whole rather than cut into a
    // line that looks complete.
    if (n + 1 > size - used) continue;
    std::memcpy(out + used, datagram, n);
    used += static_cast<uint32_t>(n);
    out[used++] = '\n';
  }
  return static_cast<int32_t>(used);
}
QZ_NO_THROW(ERR_IP_NO_MEMORY)  // nothing was taken from the queue

QZ_EXPORT int32_t qz_udp_close(UdpHandle handle) {
  UdpSocket* s = cast(handle);
  if (!s) return ERR_IP_BAD_HANDLE;
  closeSocket(s->fd);
  delete s;
  return 0;
}

QZ_EXTERN_C_END
