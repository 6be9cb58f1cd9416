// The desktop key table: keys of other desktop browsers, each bound to a command of the
// menus (or to the URL box), in addition to accelerator table 128.
#include "platform/ui_resources.h"

namespace {
using A = AcceleratorEntry;
using D = DesktopKeyEntry;
const std::vector<DesktopKeyEntry> kDesktopKeys = {
    D{A::NoModifier, KeyF5, 32792},           // Reload
    D{A::Ctrl, 'R', 32792},                   // Reload
    D{A::Alt, KeyLeft, 32793},                // Move Back
    D{A::Alt, KeyRight, 32794},               // Move Forward
    D{A::NoModifier, KeyMouseBack, 32793},    // Move Back
    D{A::NoModifier, KeyMouseForward, 32794}, // Move Forward
    D{A::Ctrl, 'L', kFocusUrlBoxKey},         // the URL box, its text selected
    D{A::NoModifier, KeyEscape, 32791, true}, // Stop
    D{A::Ctrl, 'D', 1000},                    // Fav > Add...
    D{A::Ctrl, 'H', 32788},                   // History
    D{A::Ctrl, 'Q', 57665},                   // Exit
    D{A::Ctrl, 'F', 33200},                   // Find in page: the find bar
    D{A::NoModifier, KeyF3, 33201},           // Find next
    D{A::Shift, KeyF3, 33202},                // Find previous
    D{A::Ctrl, KeyPlus, 33203},               // Zoom in (Ctrl+'=')
    D{A::Ctrl | A::Shift, KeyPlus, 33203},    // Zoom in (Ctrl+'+')
    D{A::Ctrl, KeyAdd, 33203},                // Zoom in
    D{A::Ctrl, KeyMinus, 33204},              // Zoom out
    D{A::Ctrl, KeySubtract, 33204},           // Zoom out
    D{A::Ctrl, '0', 33205},                   // Zoom reset
    D{A::Ctrl, KeyNumpad0, 33205},            // Zoom reset
};
} // namespace

const std::vector<DesktopKeyEntry>& DesktopKeyTable() {
    return kDesktopKeys;
}
