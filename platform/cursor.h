// The wait cursor while a long operation runs on the user-interface thread.
#pragma once

void BeginWaitCursor();
void EndWaitCursor();
bool IsWaitCursorShown();

class WaitCursor {
  public:
    WaitCursor() { BeginWaitCursor(); }
    ~WaitCursor() { EndWaitCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};
