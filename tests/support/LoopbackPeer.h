#pragma once
// A scripted terminal on 127.0.0.1 (ephemeral port) that knows frames only as
// far as their head: it reads each request by its length field and answers as
// a handler says, so the transport layer is tested without the simulator or
// the protocol library.
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace testsupport {

using Bytes = std::vector<uint8_t>;

// What the peer does with one request.
struct Answer {
    Answer() = default;
    Answer(Bytes bytes, int delayMs = 0, bool closeAfter = false, size_t chunk = 0)
        : bytes(std::move(bytes)), delayMs(delayMs), closeAfter(closeAfter), chunk(chunk) {}

    Bytes bytes;  // sent after the delay (nothing when empty)
    int delayMs = 0;
    bool closeAfter = false;  // close the connection after sending
    size_t chunk = 0;         // send in pieces of this size with short pauses
    Bytes later;              // sent `laterMs` after `bytes`, unless the connection is gone
    int laterMs = 0;
};

// Every connection gets a thread that reads request frames and answers each
// as the handler says. Handler arguments: the request and its number over all
// connections.
class LoopbackPeer {
public:
    using Handler = std::function<Answer(const Bytes& request, int number)>;

    explicit LoopbackPeer(Handler handler);
    ~LoopbackPeer();
    LoopbackPeer(const LoopbackPeer&) = delete;
    LoopbackPeer& operator=(const LoopbackPeer&) = delete;

    bool listening() const { return port_ != 0; }
    uint16_t port() const { return port_; }
    int connections() const { return connections_; }
    // The connection (counted from 0) each request came on, in order.
    std::vector<int> requestConnections() const;

private:
    void acceptLoop();
    void serve(int fd, int connection);

    Handler handler_;
    int listenFd_ = -1;
    uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> connections_{0};
    std::atomic<int> requests_{0};
    std::thread acceptor_;
    mutable std::mutex mutex_;
    std::vector<std::thread> workers_;
    std::vector<int> requestConnections_;
};

}  // namespace testsupport
