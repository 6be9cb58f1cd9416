/*
 * Drives the menus by what the screen shows. PickMenuAt rests the pointer on a row and polls
 * MenuHighlightRight until that row is drawn highlighted, then takes the returned right edge as
 * the start of the submenu's column. No step relies on a fixed delay.
 */
#include "menu_pointer.h"

#include <chrono>
#include <thread>

#include "platform/bitmap.h"
#include "platform/fltk/fltk_screen_testing.h"
#include "platform/fltk/fltk_testing.h"
#include "support/x_input.h"

int MenuHighlightRight(int x, int y) {
    Bitmap row;
    if (!FltkDisplayOpened())
        FltkScreenShot("menu_first.png"); // opens this program's display connection
    if (!FltkReadScreen(Rect{x, y, x + 600, y + 1}, row))
        return 0;
    int right = 0;
    // The last match wins, so label pixels inside the highlight do not cut it short.
    for (int i = 0; i < row.width; ++i)
        if ((row.pixels[i] & 0xFFFFFF) == kMenuSelection)
            right = x + i;
    return right;
}

bool PickMenuAt(int windowX, int windowY, int titleX, const std::vector<int>& rows) {
    if (rows.empty())
        return false;
    MovePointer(windowX + titleX, windowY + 12);
    XdoTool("click 1");
    int x = windowX + titleX, y = windowY + kMenuFirstRow + kMenuRow * rows[0];
    for (size_t i = 0;; ++i) {
        MovePointer(x, y);
        int right = 0;
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(4);
        while ((right = MenuHighlightRight(x, y)) <= x) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (i + 1 == rows.size())
            break;
        x = right + 30;
        // A submenu's first row counts as level with its parent: rows {2, 1} give 36 + 42 = 78,
        // then 99.
        y += kMenuRow * rows[i + 1];
    }
    MovePointer(x, y);
    XdoTool("click 1");
    return true;
}
