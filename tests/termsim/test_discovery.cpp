// The discovery responder on 127.0.0.1.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "termsim/Simulator.h"

namespace {

class UdpPeer {
public:
    UdpPeer() {
        fd_ = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    }
    ~UdpPeer() { ::close(fd_); }
    void sendTo(uint16_t port, const std::string& text) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::sendto(fd_, text.data(), text.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
    }
    // One datagram, or "" when none comes within timeoutMs.
    std::string receive(int timeoutMs) {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) <= 0) return {};
        char buf[2048];
        ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
        return n > 0 ? std::string(buf, size_t(n)) : std::string();
    }

private:
    int fd_ = -1;
};

TEST(Discovery, AnswersTheProbeOnlyWithItsLine) {
    termsim::Simulator sim;
    const std::string line = "1234 00:1A:2B:3C:4D:5E 127.0.0.1\n";
    const uint16_t port = sim.startDiscovery(0, line);
    ASSERT_NE(port, 0);

    UdpPeer peer;
    for (const char* other : {"Are You Vostrel POS?", "are you vostrel pos?\n", "Are You Vostrel POS?\n\n", "hello"}) {
        peer.sendTo(port, other);
        EXPECT_EQ(peer.receive(150), "") << other;
    }
    peer.sendTo(port, "Are You Vostrel POS?\n");
    EXPECT_EQ(peer.receive(2000), line);
    peer.sendTo(port, "Are You Vostrel POS?\n");
    EXPECT_EQ(peer.receive(2000), line);

    // A second start replaces the responder and its line.
    const uint16_t again = sim.startDiscovery(0, "7 00-1a-2b-3c-4d-5f 127.0.0.1\n");
    ASSERT_NE(again, 0);
    peer.sendTo(again, "Are You Vostrel POS?\n");
    EXPECT_EQ(peer.receive(2000), "7 00-1a-2b-3c-4d-5f 127.0.0.1\n");
    sim.stop();
    peer.sendTo(again, "Are You Vostrel POS?\n");
    EXPECT_EQ(peer.receive(150), "");
}

}  // namespace
