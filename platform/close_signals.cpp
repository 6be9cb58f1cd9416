// SIGTERM and SIGINT close the main window the normal way: the signal handler only
// writes a byte to a pipe; a watcher thread turns it into a posted WM_CLOSE.
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "platform/window_system.h"

namespace {
int g_pipe[2] = {-1, -1};
std::thread g_watcher;
std::mutex g_mutex;
Window* g_target = nullptr;

void OnSignal(int) {
    char byte = 'c';
    if (g_pipe[1] >= 0) {
        ssize_t ignored = write(g_pipe[1], &byte, 1);
        (void)ignored;
    }
}

void Watch() {
    char byte = 0;
    while (read(g_pipe[0], &byte, 1) == 1) {
        if (byte == 'q')
            return;
        std::lock_guard lock(g_mutex);
        if (g_target && IsWindowAlive(g_target))
            g_target->PostMessage(WM_CLOSE);
    }
}

void Stop() {
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigaction(SIGTERM, &dfl, nullptr);
    sigaction(SIGINT, &dfl, nullptr);
    if (g_watcher.joinable()) {
        char quit = 'q';
        ssize_t ignored = write(g_pipe[1], &quit, 1);
        (void)ignored;
        g_watcher.join();
    }
    for (int& fd : g_pipe) {
        if (fd >= 0)
            close(fd);
        fd = -1;
    }
}
} // namespace

void BlockCloseSignalsInThisThread() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void CloseOnSignals(Window* mainWindow) {
    {
        std::lock_guard lock(g_mutex);
        g_target = mainWindow;
    }
    if (!mainWindow) {
        Stop();
        return;
    }
    if (g_watcher.joinable())
        return; // already watching; the new target is set
    if (pipe2(g_pipe, O_CLOEXEC) != 0)
        return;
    g_watcher = std::thread(Watch);
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
}
