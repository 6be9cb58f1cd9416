// The page area's pixels kept in an X pixmap between drawings. No header of ours that
// names a Window comes in here: FLTK's offscreen macros use X11's.
#include <FL/Fl.H>
#include <FL/Fl_Device.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include <algorithm>
#include <cstdlib>

#include "platform/fltk/fltk_page_buffer.h"

FltkPageBuffer::~FltkPageBuffer() {
    if (m_pixmap && fl_display)
        fl_delete_offscreen(m_pixmap);
}

void FltkPageBuffer::Repaint(int x, int y, int w, int h) {
    if (w <= 0 || h <= 0)
        return;
    if (!m_dirty) {
        m_dirtyX0 = x, m_dirtyY0 = y, m_dirtyX1 = x + w, m_dirtyY1 = y + h;
    } else {
        m_dirtyX0 = std::min(m_dirtyX0, x), m_dirtyY0 = std::min(m_dirtyY0, y);
        m_dirtyX1 = std::max(m_dirtyX1, x + w), m_dirtyY1 = std::max(m_dirtyY1, y + h);
    }
    m_dirty = true;
}

void FltkPageBuffer::Show(int x, int y, int w, int h, int sx, int sy, const Paint& paint,
                          const StillRows& still) {
    if (w <= 0 || h <= 0)
        return;
    if (!m_pixmap || w != m_w || h != m_h) {
        if (m_pixmap)
            fl_delete_offscreen(m_pixmap);
        m_pixmap = fl_create_offscreen(w, h);
        m_w = w;
        m_h = h;
        m_valid = false;
    }
    int dx = sx - m_sx, dy = sy - m_sy;
    // Copies from the pixmap never find a part of it hidden: no event need say so (the
    // server sends one for every copy otherwise, and each wakes the loop).
    XSetGraphicsExposures(fl_display, fl_gc, False);
    {
        fl_begin_offscreen(m_pixmap);
        const bool whole = !m_valid || std::abs(dx) >= w || std::abs(dy) >= h;
        if (whole) {
            paint(0, 0, w, h);
        } else if (dx || dy) {
            // What stays in view moves against the scroll (the server copies overlapping
            // areas of one drawable as if through a second one); the bands it leaves
            // are painted: the one along the top or bottom edge across the whole width,
            // the one along a side edge beside the moved pixels.
            int keptW = w - std::abs(dx), keptH = h - std::abs(dy);
            int toX = dx < 0 ? -dx : 0, toY = dy < 0 ? -dy : 0;
            fl_copy_offscreen(toX, toY, keptW, keptH, m_pixmap, dx > 0 ? dx : 0, dy > 0 ? dy : 0);
            if (dy)
                paint(0, dy > 0 ? keptH : 0, w, std::abs(dy));
            if (dx)
                paint(dx > 0 ? keptW : 0, toY, std::abs(dx), keptH);
            // What stays in its place on the window moved with the rest: painted again
            // where it was taken, then where it stays.
            auto rows = [&](int top, int bottom) {
                top = std::max(top, 0);
                bottom = std::min(bottom, h);
                if (bottom > top)
                    paint(0, top, w, bottom - top);
            };
            for (const auto& [top, bottom] : still) {
                if (dy)
                    rows(top - dy, bottom - dy);
                rows(top, bottom);
            }
        }
        if (!whole && m_dirty) {
            // What changed in place (a picture that came), where it shows now.
            const int x0 = std::max(0, m_dirtyX0 - sx), y0 = std::max(0, m_dirtyY0 - sy);
            const int x1 = std::min(w, m_dirtyX1 - sx), y1 = std::min(h, m_dirtyY1 - sy);
            if (x1 > x0 && y1 > y0)
                paint(x0, y0, x1 - x0, y1 - y0);
        }
        m_dirty = false;
        fl_end_offscreen();
    }
    m_sx = sx;
    m_sy = sy;
    m_valid = true;
    fl_copy_offscreen(x, y, w, h, m_pixmap, 0, 0);
    XSetGraphicsExposures(fl_display, fl_gc, True); // as FLTK made it: fl_scroll waits for them
}
