// The window system of this run, and the user-interface thread.
#include "platform/window_system.h"

#include <atomic>
#include <thread>

namespace {
// Holds the installed window system, the thread that installed it and the input filter, and uses
// them to decide where a task runs.
std::unique_ptr<WindowSystem> g_system;
std::thread::id g_uiThread;
std::function<bool(unsigned)> g_inputFilter;
} // namespace

void SetInputFilter(std::function<bool(unsigned message)> filter) {
    g_inputFilter = std::move(filter);
}

bool FilterInput(unsigned message) {
    return g_inputFilter && g_inputFilter(message);
}

WindowSystem* CurrentWindowSystem() {
    return g_system.get();
}

void InstallWindowSystem(std::unique_ptr<WindowSystem> system) {
    // The old system is destroyed before the new one becomes current.
    g_system.reset();
    g_system = std::move(system);
    g_uiThread = std::this_thread::get_id();
}

bool IsUiThread() {
    return std::this_thread::get_id() == g_uiThread;
}

void RunOnUiThread(std::function<void()> task) {
    // With no system installed there is no queue, so the task runs at once on the calling thread.
    if (IsUiThread() || !g_system) {
        task();
        return;
    }
    g_system->PostTask(std::move(task));
}
