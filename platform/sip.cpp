// The soft input panel: a desktop has none, so the asked-for state is only recorded.
#include "platform/sip.h"

#include <atomic>

namespace {
std::atomic<bool> g_shown{false};
std::atomic<int> g_calls{0};
} // namespace

bool SipShowIM(bool shown) {
    g_shown = shown;
    ++g_calls;
    return true;
}
bool SipIsShown() {
    return g_shown;
}
int SipCallCount() {
    return g_calls;
}
