// The wait cursor, counted so nested waits end together.
#include "platform/cursor.h"

#include "platform/window_system.h"

namespace {
int g_waitDepth = 0;
}

void BeginWaitCursor() {
    if (g_waitDepth++ == 0)
        if (WindowSystem* system = CurrentWindowSystem())
            system->SetWaitCursor(true);
}

void EndWaitCursor() {
    // An end without a matching begin is ignored, so the depth never drops below zero and the next
    // begin still finds it at 0 and shows the cursor.
    if (g_waitDepth == 0)
        return;
    if (--g_waitDepth == 0)
        if (WindowSystem* system = CurrentWindowSystem())
            system->SetWaitCursor(false);
}

bool IsWaitCursorShown() {
    return g_waitDepth > 0;
}
