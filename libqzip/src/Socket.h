#pragma once
// The few socket calls the layer needs, in one place so another platform's
// sockets can slot in behind them.
#include <stdint.h>

#include <chrono>

namespace qzip {

using Clock = std::chrono::steady_clock;

constexpr int kNoSocket = -1;

// Error values of the layer (0 = fine).
enum : int32_t {
  ERR_IP_BAD_HANDLE = -1,
  ERR_IP_RESOLVE = -2,  // host name does not resolve
  ERR_IP_SOCKET = -3,   // no socket could be created or set up
  ERR_IP_REFUSED = -4,  // the peer refused or the connect failed
  ERR_IP_CONNECT_TIMEOUT = -5,
  ERR_IP_NOT_CONNECTED = -6,
  ERR_IP_NO_MEMORY = -7,  // memory ran out
};

// Milliseconds left until the deadline, rounded up; 0 once it has passed.
int remainingMs(Clock::time_point deadline);

void closeSocket(int fd);
bool setNonBlocking(int fd);
bool setBlocking(int fd);
// How long a blocking recv on fd may wait (whole milliseconds, at least 1).
bool setReceiveTimeout(int fd, std::chrono::milliseconds timeout);

// Waits until fd is readable (or writable) or the deadline passes.
// Returns >0 ready, 0 timed out, <0 error.
int waitReadable(int fd, Clock::time_point deadline);
int waitWritable(int fd, Clock::time_point deadline);

// Resolves host (numeric or a name) and connects by the deadline; returns the
// connected non-blocking socket or kNoSocket with *error set. A refusal fails
// at once; only a peer that does not answer uses up the time.
int connectTcp(const char* host, uint16_t port, Clock::time_point deadline, int32_t* error);

}  // namespace qzip
