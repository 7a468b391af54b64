#include "Socket.h"

#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>

namespace qzip {

int remainingMs(Clock::time_point deadline) {
  // Rounded up: a wait cut to whole milliseconds must not end before the deadline.
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

void closeSocket(int fd) {
  if (fd != kNoSocket) ::close(fd);
}

bool setNonBlocking(int fd) {
  const int flags = ::fcntl(fd, F_GETFL, 0);
  return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

bool setBlocking(int fd) {
  const int flags = ::fcntl(fd, F_GETFL, 0);
  return flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

bool setReceiveTimeout(int fd, std::chrono::milliseconds timeout) {
  const long long ms = timeout.count() > 0 ? timeout.count() : 1;  // 0 would mean no limit at all
  timeval tv;
  tv.tv_sec = static_cast<time_t>(ms / 1000);
  tv.tv_usec = static_cast<suseconds_t>((ms % 1000) * 1000);
  return ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) == 0;
}

static int waitFor(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    pollfd p{fd, events, 0};
    const int r = ::poll(&p, 1, remainingMs(deadline));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return r;
    // Hang-up and errors count as ready: the following call reports them.
    return 1;
  }
}

int waitReadable(int fd, Clock::time_point deadline) { return waitFor(fd, POLLIN, deadline); }
int waitWritable(int fd, Clock::time_point deadline) { return waitFor(fd, POLLOUT, deadline); }

namespace {

// A socket being connected: closed on every way out but its hand-over, a
// cancelled thread's unwinding from the wait included.
struct PendingSocket {
  int fd;
  explicit PendingSocket(int socket) : fd(socket) {}
  PendingSocket(const PendingSocket&) = delete;
  PendingSocket& operator=(const PendingSocket&) = delete;
  ~PendingSocket() { closeSocket(fd); }
  int release() {
    const int s = fd;
    fd = kNoSocket;
    return s;
  }
};

}  // namespace

int connectTcp(const char* host, uint16_t port, Clock::time_point deadline, int32_t* error) {
  addrinfo hints;
  std::memset(&hints, 0, sizeof hints);
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  addrinfo* list = nullptr;
  char service[8];
  std::snprintf(service, sizeof service, "%u", static_cast<unsigned>(port));
  if (!host || !*host || ::getaddrinfo(host, service, &hints, &list) != 0 || !list) {
    *error = ERR_IP_RESOLVE;
    return kNoSocket;
  }
  // Freed on every way out, a cancelled thread's unwinding from a wait too.
  const std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> owned(list, ::freeaddrinfo);

  *error = ERR_IP_REFUSED;
  int result = kNoSocket;
  for (addrinfo* ai = list; ai && result == kNoSocket; ai = ai->ai_next) {
    PendingSocket s(::socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC, ai->ai_protocol));
    if (s.fd < 0 || !setNonBlocking(s.fd)) {
      *error = ERR_IP_SOCKET;
      continue;
    }
    int r = ::connect(s.fd, ai->ai_addr, ai->ai_addrlen);
    if (r != 0 && errno == EINPROGRESS) {
      r = waitWritable(s.fd, deadline);
      if (r == 0) {
        *error = ERR_IP_CONNECT_TIMEOUT;
        break;  // the time is used up for the other addresses as well
      }
      int soError = 0;
      socklen_t len = sizeof soError;
      r = (r > 0 && ::getsockopt(s.fd, SOL_SOCKET, SO_ERROR, &soError, &len) == 0 && soError == 0) ? 0 : -1;
    }
    if (r != 0) {
      *error = ERR_IP_REFUSED;
      continue;
    }
    // Each exchange is one small request and one reply: without this, Nagle
    // and delayed acknowledgements add tens of milliseconds per exchange.
    const int one = 1;
    ::setsockopt(s.fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    result = s.release();
    *error = 0;
  }
  return result;
}

}  // namespace qzip
