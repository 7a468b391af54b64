/*
 * Serves scripted answers over loopback TCP, with one thread accepting and one more per connection
 * running the read, handler and send cycle. The threads share a stop flag, which they look at
 * between short waits, and a mutex that guards the worker list and the record of request
 * connections. The handler runs outside that mutex, so requests on different connections can enter
 * it at the same time.
 */
#include "LoopbackPeer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "RawClient.h"

namespace testsupport {

LoopbackPeer::LoopbackPeer(Handler handler) : handler_(std::move(handler)) {
    listenFd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    const int one = 1;
    ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    // Leaves port_ at 0, which is what listening() tests, and starts no thread.
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listenFd_, 16) != 0) return;
    // Port 0 let the kernel choose, so the real port has to be read back.
    socklen_t len = sizeof addr;
    ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    acceptor_ = std::thread([this] { acceptLoop(); });
}

LoopbackPeer::~LoopbackPeer() {
    stop_ = true;
    // Joined before the workers, so that workers_ can no longer grow while it is walked. The
    // thread is not joinable when the constructor gave up early.
    if (acceptor_.joinable()) acceptor_.join();
    ::close(listenFd_);
    std::lock_guard<std::mutex> lock(mutex_);
    for (std::thread& t : workers_) t.join();
}

std::vector<int> LoopbackPeer::requestConnections() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requestConnections_;
}

void LoopbackPeer::acceptLoop() {
    while (!stop_) {
        pollfd p{listenFd_, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0) continue;
        const int fd = ::accept(listenFd_, nullptr, nullptr);
        if (fd < 0) continue;
        const int connection = connections_++;
        std::lock_guard<std::mutex> lock(mutex_);
        workers_.emplace_back([this, fd, connection] { serve(fd, connection); });
    }
}

void LoopbackPeer::serve(int fd, int connection) {
    // Sleeps in 5 ms steps, so a long scripted delay ends soon after stop_ is set.
    const auto pause = [this](int ms) {
        for (int waited = 0; waited < ms && !stop_; waited += 5)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    };
    for (;;) {
        Bytes request(10);
        if (!rawclient::recvExactly(fd, request.data(), 10, &stop_)) break;
        uint32_t length;
        std::memcpy(&length, &request[2], 4);
        // A length above 1 MiB ends the connection before anything is allocated for it.
        if (length > (1u << 20)) break;
        request.resize(10 + length);
        if (!rawclient::recvExactly(fd, request.data() + 10, length, &stop_)) break;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            requestConnections_.push_back(connection);
        }
        const Answer a = handler_(request, requests_++);
        pause(a.delayMs);
        bool sent = true;
        for (size_t at = 0; sent && at < a.bytes.size();) {
            // A chunk of 0 sends everything at once; 10 bytes with a chunk of 4 go out as 4, 4 and
            // 2.
            const size_t n = a.chunk ? std::min(a.chunk, a.bytes.size() - at) : a.bytes.size() - at;
            sent = rawclient::sendAll(fd, a.bytes.data() + at, n);
            at += n;
            if (a.chunk) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (sent && !a.later.empty()) {
            pause(a.laterMs);
            rawclient::sendAll(fd, a.later.data(), a.later.size());
        }
        if (a.closeAfter) break;
    }
    ::close(fd);
}

}  // namespace testsupport
