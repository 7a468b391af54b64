// vostrel-termsim as run by hand: options, the printed port, stopping on a signal.
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "RawClient.h"

extern char** environ;

namespace {

// One run of the executable with its stdout on a pipe.
class Process {
public:
    explicit Process(std::vector<std::string> args) {
        int fds[2];
        if (::pipe(fds) != 0) return;
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
        posix_spawn_file_actions_addclose(&fa, fds[0]);
        args.insert(args.begin(), TERMSIM_EXE);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, TERMSIM_EXE, &fa, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&fa);
        ::close(fds[1]);
        out_ = fds[0];
    }
    ~Process() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0) ::close(out_);
    }

    // The first line it prints, "" when none comes within the wait.
    std::string firstLine(int timeoutMs = 5000) {
        std::string line;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < end) {
            pollfd p{out_, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) continue;
            char buf[256];
            ssize_t n = ::read(out_, buf, sizeof buf);
            if (n <= 0) break;
            line.append(buf, size_t(n));
        }
        return line.substr(0, line.find('\n'));
    }

    // Exit status after `sig` (0: no signal), or -1 when it does not end in time.
    int finish(int sig, int timeoutMs = 5000) {
        if (sig) ::kill(pid_, sig);
        for (int waited = 0; waited < timeoutMs; waited += 20) {
            int st = 0;
            if (::waitpid(pid_, &st, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return -1;
    }

private:
    pid_t pid_ = -1;
    int out_ = -1;
};

uint16_t portOf(const std::string& line) {
    const auto at = line.find("127.0.0.1:");
    return at == std::string::npos ? 0 : uint16_t(std::stoi(line.substr(at + 10)));
}

TEST(Executable, AnswersWithTheVersionItWasGiven) {
    struct Case {
        std::vector<std::string> args;
        uint32_t version;
        int deviceWord;  // bytes 4..5 of block 0
        int stopSignal;
    };
    const std::vector<Case> cases = {
        {{"--port", "0", "--image", "demo"}, 0x2034001E, 0x2034, SIGINT},
        {{"--port", "0", "--image", "blank", "--model", "51", "--build", "255"}, 0x203300FF, 0x2033, SIGTERM},
        {{"--port", "0", "--build", "27", "--old-firmware"}, 27, 0x2034, SIGTERM},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.args[3]);
        Process p(k.args);
        const uint16_t port = portOf(p.firstLine());
        ASSERT_NE(port, 0);
        {
            rawclient::Client c(port);
            rawclient::Reply r = c.exchange(rawclient::frame(0xC1, {0}));
            ASSERT_TRUE(r.wellFormed());
            EXPECT_EQ(r.arg(0), k.version);
            // The device word of the map follows the options too.
            rawclient::Reply map = c.exchange(rawclient::frame(0xC2, {0, 1}));
            ASSERT_TRUE(map.wellFormed());
            EXPECT_EQ(map.data()[4] | map.data()[5] << 8, k.deviceWord);
        }
        EXPECT_EQ(p.finish(k.stopSignal), 0);
    }
}

TEST(Executable, RefusesBadOptions) {
    for (std::vector<std::string> args :
         {std::vector<std::string>{"--port", "70000"}, {"--image", "full"}, {"--model"}, {"--bogus"}}) {
        Process p(args);
        EXPECT_EQ(p.finish(0), 2) << args[0];
    }
}

}  // namespace
