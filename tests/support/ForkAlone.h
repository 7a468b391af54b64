#pragma once
// A fork from a process that runs on one thread only. A thread running at the
// fork may hold a lock there (malloc's, the sanitizer allocator's, a stream's)
// that in the child nobody ever releases: the child's next allocation then
// waits for ever. So a test that forks starts no thread before the fork; what
// the child needs with a thread of its own (a peer that answers) it starts in
// the child, and the parent's own threads come after the fork.
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

namespace testsupport {

// The threads this process has (the kernel's count); 0 when unknown.
inline int threadCount() {
    int threads = 0;
    if (FILE* f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, f))
            if (std::sscanf(line, "Threads: %d", &threads) == 1) break;
        std::fclose(f);
    }
    return threads;
}

constexpr pid_t kForkFailed = -1;
constexpr pid_t kOtherThreadsAlive = -2;

// fork() once this thread is the process's only one, as fork() answers it: 0
// in the child, the child's id in the parent, kForkFailed, or
// kOtherThreadsAlive when other threads still run after `waitMs` (a thread
// just joined may be counted for a moment longer, so it waits a little).
inline pid_t forkAlone(int waitMs = 1000) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    while (threadCount() != 1) {
        if (std::chrono::steady_clock::now() > limit) return kOtherThreadsAlive;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return ::fork();
}

// Waits for the child to end and gives its status as waitpid() does; false
// when it was still running after `limitMs` and was killed.
inline bool waitForChild(pid_t child, int limitMs, int& status) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (::waitpid(child, &status, WNOHANG) != child) {
        if (std::chrono::steady_clock::now() > limit) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

}  // namespace testsupport
