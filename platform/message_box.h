// Message boxes by string number, and the beeps. On the display backend a box is modal;
// headless runs answer from a script and record every box. A box asked for on a thread
// other than the user-interface thread never waits for the user: it is shown later on
// the user-interface thread and the call answers IDOK at once.
#pragma once
#include <string>

constexpr unsigned MB_OK = 0x0;
constexpr unsigned MB_YESNO = 0x4;
constexpr unsigned MB_ICONQUESTION = 0x20;
constexpr unsigned MB_ICONEXCLAMATION = 0x30;

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// Shows string `stringId` (followed by `suffix`) with the buttons of `type`.
int MessageBoxString(unsigned stringId, unsigned type = MB_OK, const std::u16string& suffix = {});
// Shows `text`, made from string `stringId` with its places filled in, as that string's box.
int MessageBoxFormatted(unsigned stringId, const std::u16string& text, unsigned type = MB_OK);
// Shows a literal text (the few messages that are no string resource).
int MessageBoxText(const std::u16string& text, unsigned type = MB_OK);
// The system sound: 0 the default beep, MB_ICONQUESTION the question sound. Asked for
// on another thread, it sounds later on the user-interface thread.
void MessageBeep(unsigned type = 0);
