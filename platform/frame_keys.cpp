// The desktop keys of the main frame: a key of the desktop key table runs its command
// the way an accelerator does, through the command chain and only when the command's
// enabling rule allows it.
#include <algorithm>
#include <cctype>

#include "platform/frame_window.h"
#include "platform/ui_resources.h"

FrameWindow::KeyAction FrameWindow::DesktopKey(unsigned modifiers, int key, unsigned* command) {
    const auto& table = DesktopKeyTable();
    auto it = std::find_if(table.begin(), table.end(), [&](const DesktopKeyEntry& e) {
        return e.key == key && e.modifiers == modifiers;
    });
    if (it == table.end())
        return KeyAction::NotBound;
    if (command)
        *command = it->command;
    if (it->command == kFocusUrlBoxKey) {
        FocusUrlBox();
        return KeyAction::FocusedUrlBox;
    }
    CommandUI ui;
    ui.id = it->command;
    if (!UpdateCommand(ui))
        return KeyAction::NotBound; // no handler anywhere: e.g. a text field's own key
    if (!ui.enabled)
        return it->passWhenDisabled ? KeyAction::NotBound : KeyAction::Disabled;
    // Posted like a menu pick, so the command runs after the input event has been handled
    // (a dialog it opens does not run inside the key's dispatch).
    PostMessage(WM_COMMAND, MakeWParam(it->command, 0), 0);
    return KeyAction::Posted;
}

void FrameWindow::FocusUrlBox() {
    if (Frame() && m_urlShown)
        Frame()->FocusUrlBox();
}

bool FrameWindow::UrlBoxHasFocus() const {
    return Frame() && m_urlShown && Frame()->UrlBoxHasFocus();
}

bool FrameWindow::CopyUrlBoxSelection() {
    return UrlBoxHasFocus() && Frame()->CopyUrlBoxSelection();
}

bool ParseKeyName(const std::string& name, unsigned& modifiers, int& key) {
    std::string rest;
    for (char c : name)
        rest += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    modifiers = AcceleratorEntry::NoModifier;
    for (;;) {
        size_t plus = rest.find('+');
        if (plus == std::string::npos || plus + 1 == rest.size())
            break;
        std::string mod = rest.substr(0, plus);
        if (mod == "ctrl" || mod == "control")
            modifiers |= AcceleratorEntry::Ctrl;
        else if (mod == "alt")
            modifiers |= AcceleratorEntry::Alt;
        else if (mod == "shift")
            modifiers |= AcceleratorEntry::Shift;
        else
            return false;
        rest.erase(0, plus + 1);
    }
    struct Named {
        const char* name;
        int key;
    };
    static const Named kNames[] = {
        {"f3", KeyF3},
        {"f5", KeyF5},
        {"f6", KeyF6},
        {"escape", KeyEscape},
        {"left", KeyLeft},
        {"right", KeyRight},
        {"backspace", KeyBackspace},
        {"delete", KeyDelete},
        {"insert", KeyInsert},
        {"mouse8", KeyMouseBack},
        {"mouse9", KeyMouseForward},
        {"plus", KeyPlus},
        {"equal", KeyPlus},
        {"minus", KeyMinus},
        {"kpadd", KeyAdd},
        {"kpsubtract", KeySubtract},
        {"kp0", KeyNumpad0},
    };
    for (const Named& n : kNames)
        if (rest == n.name) {
            key = n.key;
            return true;
        }
    if (rest.size() == 1 && rest[0] >= 'a' && rest[0] <= 'z') {
        key = rest[0] - 'a' + 'A';
        return true;
    }
    if (rest.size() == 1 && rest[0] >= '0' && rest[0] <= '9') {
        key = rest[0];
        return true;
    }
    return false;
}
