// Memory running out inside an export is that call's failure, never an
// exception through the C interface: every allocation a call makes is made to
// fail in turn, and the call must return its failure code.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "ListenerPeer.h"
#include "qzip.h"

namespace {

// Allocations on this thread still to succeed before one fails; -1 = none fails.
thread_local long allocationsBeforeFailure = -1;
thread_local bool allocationFailed = false;

}  // namespace

// The program's operator new, which the libraries' allocations reach too.
// Kept out of line, so the compiler does not pair a visible new with free.
__attribute__((noinline)) void* operator new(std::size_t size) {
  if (allocationsBeforeFailure >= 0 && allocationsBeforeFailure-- == 0) {
    allocationFailed = true;
    throw std::bad_alloc();
  }
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return ::operator new(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return ::operator new(size, tag); }
__attribute__((noinline)) void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { ::operator delete(p); }
void operator delete(void* p, std::size_t) noexcept { ::operator delete(p); }
void operator delete[](void* p, std::size_t) noexcept { ::operator delete(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { ::operator delete(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { ::operator delete(p); }

namespace {

using namespace loopback;

// Runs call once with its first allocation failing, once with its second,
// and so on until a run meets no failure; check(result, failed) judges each.
template <typename Call, typename Check>
void underEachAllocationFailure(Call call, Check check) {
  for (long n = 0;; ++n) {
    SCOPED_TRACE("allocation " + std::to_string(n) + " fails");
    allocationFailed = false;
    allocationsBeforeFailure = n;
    bool threw = false;
    decltype(call()) result{};
    try {
      result = call();
    } catch (...) {
      threw = true;
    }
    allocationsBeforeFailure = -1;
    ASSERT_FALSE(threw) << "an exception left the export";
    check(result, allocationFailed);
    if (!allocationFailed) break;
  }
}

// A numeric host long enough that its text does not fit a short string's
// inline storage (octal for 127.0.0.1).
constexpr char kLongLoopbackHost[] = "0000177.0.0.0001";

TEST(ExportsUnderMemoryFailure, IpOpenExchangeClose) {
  Answerer terminal([](uint8_t) { return Reply{}; });
  underEachAllocationFailure([&] { return qz_ip_open(kLongLoopbackHost, terminal.port()); },
                             [](IpHandle h, bool failed) {
                               if (failed) {
                                 EXPECT_EQ(h, nullptr);
                               } else {
                                 EXPECT_EQ(qz_ip_getlasterror(h), 0);
                               }
                               EXPECT_EQ(qz_ip_close(h), failed ? -1 : 0);
                             });

  IpHandle h = qz_ip_open(kLongLoopbackHost, terminal.port());
  const std::vector<uint8_t> req = request(7);
  std::vector<uint8_t> reply(qz_ip_getbuffersize(h));
  auto exchange = [&] {
    return qz_ip_sendrecv(h, req.data(), 16, reply.data(), static_cast<uint32_t>(reply.size()), 1000);
  };
  underEachAllocationFailure(exchange, [](uint32_t n, bool failed) { EXPECT_EQ(n, failed ? 0u : 16u); });
  EXPECT_EQ(exchange(), 16u) << "the handle works after a failed call";
  qz_ip_close(h);
}

TEST(ExportsUnderMemoryFailure, Udp) {
  underEachAllocationFailure([] { return qz_udp_open(0); },
                             [](UdpHandle h, bool failed) {
                               EXPECT_EQ(h == nullptr, failed);
                               qz_udp_close(h);
                             });

  UdpHandle h = qz_udp_open(0);
  ASSERT_EQ(qz_udp_getlasterror(h), 0);
  const char probe[] = "probe\n";
  // To the discard port of loopback; nothing needs to listen.
  underEachAllocationFailure([&] { return qz_udp_sendto(h, kLongLoopbackHost, 9, probe, 6); },
                             [](int32_t r, bool failed) { EXPECT_EQ(r, failed ? -7 : 6); });
  char buffer[256];
  underEachAllocationFailure([&] { return qz_udp_recv(h, buffer, sizeof buffer); },
                             [](int32_t r, bool failed) { EXPECT_EQ(r, failed ? -7 : 0); });
  qz_udp_close(h);
}

}  // namespace
