/*
 * Keeps one line of text and draws it as a bar fitted to the text at the bottom left of an area.
 */
#include "platform/fltk/fltk_draw.h" // first: keeps X11 names out of ours

#include "platform/fltk/fltk_pane_status.h"

#include <algorithm>

bool FltkPaneStatus::Set(const std::string& text) {
    if (text == m_text)
        return false;
    m_text = text;
    return true;
}

void FltkPaneStatus::Draw(int x, int y, int w, int h) const {
    if (m_text.empty() || w <= 0 || h < kHeight)
        return;
    fl_font(FL_HELVETICA, 12);
    // Measured in the font just set: text 100 wide gives a bar of 112, or of 80 in an area 80
    // wide, where the clip cuts the text.
    const int width = std::min(w, static_cast<int>(fl_width(m_text.c_str())) + 12);
    const int top = y + h - kHeight;
    fl_rectf(x, top, width, kHeight, fl_rgb_color(0xEE, 0xEE, 0xF2));
    fl_color(fl_rgb_color(0x90, 0x90, 0xA0));
    fl_rect(x, top, width, kHeight);
    fl_push_clip(x + 1, top + 1, width - 2, kHeight - 2);
    fl_color(fl_rgb_color(0x20, 0x20, 0x30));
    fl_draw(m_text.c_str(), x + 6, top + kHeight - 5);
    fl_pop_clip();
}
