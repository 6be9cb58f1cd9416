/*
 * Polls a process every 10 milliseconds until it ends or has installed a signal handler, giving up
 * at a deadline. Both waits measure with the steady clock, so a change of the system time does not
 * move the deadline.
 */
#include "support/child_wait.h"

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <string>
#include <thread>

int WaitFor(pid_t pid, double seconds) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    int status = 0;
    while (std::chrono::steady_clock::now() < end) {
        if (waitpid(pid, &status, WNOHANG) == pid)
            return status;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The blocking wait after SIGKILL reaps the child; the result is -1 even if it ended by itself
    // just after the last poll.
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
}

namespace {
// The signals `pid` catches, from the SigCgt line of /proc/PID/status; false when the
// process is gone.
bool CaughtSignals(pid_t pid, uint64_t& mask) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("SigCgt:", 0) == 0) {
            mask = std::stoull(line.substr(7), nullptr, 16);
            return true;
        }
    return false;
}
} // namespace

bool WaitUntilCatching(pid_t pid, int signal, double seconds) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        uint64_t mask = 0;
        if (!CaughtSignals(pid, mask))
            return false;
        // Bit n-1 stands for signal n: SIGTERM, 15, is tested with 1 << 14, or 0x4000.
        if (mask & (uint64_t{1} << (signal - 1)))
            return true;
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}
