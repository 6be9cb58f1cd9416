// The window system of this run, and the user-interface thread.
#include "platform/window_system.h"

#include <atomic>
#include <thread>

namespace {
std::unique_ptr<WindowSystem> g_system;
std::thread::id g_uiThread;
} // namespace

WindowSystem* CurrentWindowSystem() {
    return g_system.get();
}

void InstallWindowSystem(std::unique_ptr<WindowSystem> system) {
    g_system.reset();
    g_system = std::move(system);
    g_uiThread = std::this_thread::get_id();
}

bool IsUiThread() {
    return std::this_thread::get_id() == g_uiThread;
}

void RunOnUiThread(std::function<void()> task) {
    if (IsUiThread() || !g_system) {
        task();
        return;
    }
    g_system->PostTask(std::move(task));
}
