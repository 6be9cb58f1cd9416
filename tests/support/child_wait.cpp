/*
 * Polls a child process with waitpid every 10 ms until a deadline, then kills it and reaps it with
 * a blocking wait.
 */
#include "support/child_wait.h"

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <thread>

int WaitFor(pid_t pid, double seconds) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    int status = 0;
    while (std::chrono::steady_clock::now() < end) {
        if (waitpid(pid, &status, WNOHANG) == pid)
            return status;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
}
