#pragma once
// Small loopback peers for the transport tests: a listener the test drives by
// hand, and a terminal that answers each request with its own frame.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

namespace loopback {

// Listens on 127.0.0.1 and accepts only when asked; with the smallest accept
// queue (backlog 0) the test can make it stop taking connections.
class Listener {
public:
    explicit Listener(int backlog = 16) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd_, backlog) != 0)
            ADD_FAILURE() << "cannot listen";
        socklen_t len = sizeof addr;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
    }
    ~Listener() {
        for (int fd : held_) ::close(fd);
        closeListener();
    }

    uint16_t port() const { return port_; }
    int fd() const { return fd_; }

    int accept() {
        const int fd = ::accept(fd_, nullptr, nullptr);
        if (fd >= 0) held_.push_back(fd);
        return fd;
    }

    // Fills the accept queue with connections nobody takes; from then on the
    // kernel drops every new handshake and connects hang as to a vanished host.
    // False when no connect hung.
    bool stopAccepting() {
        for (int k = 0; k < 64; ++k) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            held_.push_back(fd);
            sockaddr_in addr{};
            addr.sin_family = AF_INET;
            addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            addr.sin_port = htons(port_);
            if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) continue;
            pollfd p{fd, POLLOUT, 0};
            if (::poll(&p, 1, 300) == 0) return true;
        }
        return false;
    }

    void closeListener() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
    uint16_t port_ = 0;
    std::vector<int> held_;
};

inline std::vector<uint8_t> request(uint8_t id = 0) {
    std::vector<uint8_t> f(16, 0);
    f[0] = 0xEF;
    f[1] = 0xBE;
    f[2] = 6;
    f[10] = 0xC1;
    f[11] = 1;
    f[12] = id;
    return f;
}

// One reply per request on whatever connection it came: after delayMs, the
// request's own frame sent back with command 0xAC, plus `extra` stray bytes.
struct Reply {
    int delayMs = 0;
    std::vector<uint8_t> extra;
};

class Answerer {
public:
    explicit Answerer(std::function<Reply(uint8_t id)> plan) : plan_(std::move(plan)) {
        thread_ = std::thread([this] { run(); });
    }
    ~Answerer() {
        stop_ = true;
        thread_.join();
    }
    uint16_t port() const { return listener_.port(); }
    int connections() const { return connections_; }

private:
    void run() {
        std::vector<pollfd> fds{{listenFd(), POLLIN, 0}};
        while (!stop_) {
            if (::poll(fds.data(), fds.size(), 20) <= 0) continue;
            if (fds[0].revents & POLLIN) {
                const int fd = listener_.accept();
                if (fd >= 0) {
                    fds.push_back({fd, POLLIN, 0});
                    ++connections_;
                }
            }
            for (size_t k = 1; k < fds.size(); ++k) {
                if (!(fds[k].revents & POLLIN)) continue;
                uint8_t req[16];
                if (::recv(fds[k].fd, req, sizeof req, MSG_WAITALL) != static_cast<ssize_t>(sizeof req)) {
                    fds[k].fd = -1;  // poll skips it from now on
                    continue;
                }
                const Reply r = plan_(req[12]);
                std::this_thread::sleep_for(std::chrono::milliseconds(r.delayMs));
                req[10] = 0xAC;
                std::vector<uint8_t> out(req, req + sizeof req);
                out.insert(out.end(), r.extra.begin(), r.extra.end());
                ::send(fds[k].fd, out.data(), out.size(), MSG_NOSIGNAL);
            }
        }
    }
    int listenFd() { return listener_.fd(); }

    std::function<Reply(uint8_t)> plan_;
    Listener listener_;
    std::atomic<bool> stop_{false};
    std::atomic<int> connections_{0};
    std::thread thread_;
};

}  // namespace loopback
