#pragma once
// Cancels a thread while it waits inside a library call. It runs in a forked
// child, so that a failure which ends the process (a catch-all swallowing the
// cancellation's unwinding: "FATAL: exception not rethrown") ends only the
// child, and the test reads how the child ended. The parent forks while it
// runs on one thread only (ForkAlone.h): a peer with a thread of its own, which
// the child talks to, is started in the child by `setup`.
#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "ForkAlone.h"

namespace testsupport {

// Runs `setup` (when given) in a forked child before any thread there, then
// `wait` (which should wait for ever, e.g. calling a blocking export in a loop)
// on a thread of the child, cancels the thread after `afterMs`, joins it, asks
// `afterwards` (when given) whether all is well, and ends the child. Returns
// "cancelled" when all that went as it should, otherwise what went wrong. A
// child still running after `limitMs` is killed. `setup` starts what the child
// needs that runs on threads of its own (a peer that answers) and says
// whether it could; it keeps it where `wait` and `afterwards` find it, e.g. in
// a std::optional of the test's that stays empty in the parent. The child
// ends with _exit, so nothing it started is ever stopped or destroyed.
inline std::string cancelInChild(const std::function<bool()>& setup, const std::function<void()>& wait, int afterMs,
                                 const std::function<bool()>& afterwards = {}, int limitMs = 15000) {
    const pid_t child = forkAlone();
    if (child == kOtherThreadsAlive) return "other threads were running at the fork";
    if (child < 0) return "no child process";
    if (child == 0) {
        if (setup && !setup()) ::_exit(6);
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
    int status = 0;
    if (!waitForChild(child, limitMs, status)) return "the child hung";
    if (WIFSIGNALED(status)) return "the child was ended by signal " + std::to_string(WTERMSIG(status));
    switch (WEXITSTATUS(status)) {
    case 0: return "cancelled";
    case 3: return "no thread";
    case 4: return "the thread returned instead of being cancelled";
    case 5: return "cancelled, but not all is well afterwards";
    case 6: return "the child's setup failed";
    default: return "the child exited with " + std::to_string(WEXITSTATUS(status));
    }
}

// The same for a child that needs nothing started in it (its peers, if any,
// have no threads and were made before the fork).
inline std::string cancelInChild(const std::function<void()>& wait, int afterMs,
                                 const std::function<bool()>& afterwards = {}, int limitMs = 15000) {
    return cancelInChild(std::function<bool()>{}, wait, afterMs, afterwards, limitMs);
}

}  // namespace testsupport
