// Message boxes and beeps through the window system of this run.
#include "platform/message_box.h"

#include "platform/window_system.h"
#include "res/strings.h"

namespace {
int Show(unsigned stringId, const std::u16string& text, unsigned type) {
    WindowSystem* system = CurrentWindowSystem();
    if (!system)
        return (type & 0xF) == MB_YESNO ? IDNO : IDOK;
    if (!IsUiThread()) {
        // Another thread never waits for the user: the box is shown later.
        system->PostTask(
            [system, stringId, text, type] { system->MessageBox(stringId, text, type); });
        return IDOK;
    }
    return system->MessageBox(stringId, text, type);
}
} // namespace

int MessageBoxString(unsigned stringId, unsigned type, const std::u16string& suffix) {
    return Show(stringId, LoadStringResource(stringId) + suffix, type);
}

int MessageBoxFormatted(unsigned stringId, const std::u16string& text, unsigned type) {
    return Show(stringId, text, type);
}

int MessageBoxText(const std::u16string& text, unsigned type) {
    return Show(0, text, type);
}

void MessageBeep(unsigned type) {
    WindowSystem* system = CurrentWindowSystem();
    if (!system)
        return;
    // The window system is only ever called on the user-interface thread.
    if (!IsUiThread()) {
        system->PostTask([system, type] { system->Beep(type); });
        return;
    }
    system->Beep(type);
}
