#pragma once
// Cancels a thread while it waits inside a library call. It runs in a forked
// child, so that a failure which ends the process (a catch-all swallowing the
// cancellation's unwinding: "FATAL: exception not rethrown") ends only the
// child, and the test reads how the child ended.
#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace testsupport {

// Runs `wait` (which should wait for ever, e.g. calling a blocking export in
// a loop) on a thread of a forked child, cancels the thread after `afterMs`,
// joins it, asks `afterwards` (when given) whether all is well, and ends the
// child. Returns "cancelled" when all that went as it should, otherwise what
// went wrong. A child still running after `limitMs` is killed.
inline std::string cancelInChild(const std::function<void()>& wait, int afterMs,
                                 const std::function<bool()>& afterwards = {}, int limitMs = 15000) {
    const pid_t child = ::fork();
    if (child < 0) return "no child process";
    if (child == 0) {
        pthread_t thread;
        auto run = [](void* work) -> void* {
            (*static_cast<const std::function<void()>*>(work))();
            return nullptr;
        };
        if (::pthread_create(&thread, nullptr, run, const_cast<std::function<void()>*>(&wait)) != 0) ::_exit(3);
        std::this_thread::sleep_for(std::chrono::milliseconds(afterMs));
        ::pthread_cancel(thread);
        void* result = nullptr;
        ::pthread_join(thread, &result);
        if (result != PTHREAD_CANCELED) ::_exit(4);
        ::_exit(!afterwards || afterwards() ? 0 : 5);
    }
    const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    int status = 0;
    while (::waitpid(child, &status, WNOHANG) != child) {
        if (std::chrono::steady_clock::now() > limit) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            return "the child hung";
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (WIFSIGNALED(status)) return "the child was ended by signal " + std::to_string(WTERMSIG(status));
    switch (WEXITSTATUS(status)) {
    case 0: return "cancelled";
    case 3: return "no thread";
    case 4: return "the thread returned instead of being cancelled";
    case 5: return "cancelled, but not all is well afterwards";
    default: return "the child exited with " + std::to_string(WEXITSTATUS(status));
    }
}

}  // namespace testsupport
