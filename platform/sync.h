// Threads and auto-reset events.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

constexpr uint32_t kWaitInfinite = 0xFFFFFFFFu;
constexpr uint32_t kStillActive = 259;

// An auto-reset event: Wait consumes the signal.
class AutoResetEvent {
  public:
    void Set();
    void Reset();
    // True when signalled within `milliseconds` (kWaitInfinite waits for ever); the
    // signal is consumed.
    bool Wait(uint32_t milliseconds = kWaitInfinite);
    // Tests the event without waiting; a set event is consumed, as a zero wait does.
    bool TryWait() { return Wait(0); }

  private:
    std::mutex m_mutex;
    std::condition_variable m_cond;
    bool m_set = false;
};

// A worker thread at a lower priority than the caller. Its exit code reads
// kStillActive until the procedure returns.
class WorkerThread {
  public:
    explicit WorkerThread(std::function<uint32_t()> procedure);
    ~WorkerThread(); // joins
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;
    uint32_t ExitCode() const;
    bool HasEnded() const { return ExitCode() != kStillActive; }
    void Join();

  private:
    std::thread m_thread;
    std::atomic<uint32_t> m_exitCode{kStillActive};
};
