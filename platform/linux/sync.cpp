// Auto-reset events and the lower-priority worker thread.
#include "platform/sync.h"

#include "platform/window_system.h"

#include <cerrno>
#include <chrono>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

void AutoResetEvent::Set() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_set = true;
    }
    m_cond.notify_one();
}

void AutoResetEvent::Reset() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_set = false;
}

bool AutoResetEvent::Wait(uint32_t milliseconds) {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (milliseconds == 0) { // a test without waiting: no clock, no condition wait
        bool was = m_set;
        m_set = false;
        return was;
    }
    if (milliseconds == kWaitInfinite) {
        m_cond.wait(lock, [this] { return m_set; });
    } else if (!m_cond.wait_for(lock, std::chrono::milliseconds(milliseconds),
                                [this] { return m_set; })) {
        return false;
    }
    m_set = false;
    return true;
}

WorkerThread::WorkerThread(std::function<uint32_t()> procedure) {
    m_thread = std::thread([this, procedure = std::move(procedure)] {
        // SIGTERM and SIGINT are handled elsewhere, never on a worker.
        BlockCloseSignalsInThisThread();
        // A higher nice value than the user-interface thread: the worker yields to it.
        auto tid = static_cast<id_t>(syscall(SYS_gettid));
        errno = 0;
        int nice = getpriority(PRIO_PROCESS, tid);
        if (errno == 0)
            setpriority(PRIO_PROCESS, tid, nice + 5);
        m_exitCode = procedure();
    });
}

WorkerThread::~WorkerThread() {
    Join();
}

uint32_t WorkerThread::ExitCode() const {
    return m_exitCode.load();
}

void WorkerThread::Join() {
    if (m_thread.joinable())
        m_thread.join();
}
