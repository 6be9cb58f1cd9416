// The page area's pixels as last drawn, kept offscreen: a scroll moves them within the
// buffer and paints only what it uncovers, then the whole area is copied to the window.
#pragma once
#include <functional>
#include <utility>
#include <vector>

class FltkPageBuffer {
  public:
    // Paints the rectangle (x, y, w, h) of the page area, in the area's own coordinates
    // (its top left at 0, 0), into the current drawing as it shows at the scroll
    // position given to Show.
    using Paint = std::function<void(int x, int y, int w, int h)>;

    FltkPageBuffer() = default;
    ~FltkPageBuffer();
    FltkPageBuffer(const FltkPageBuffer&) = delete;
    FltkPageBuffer& operator=(const FltkPageBuffer&) = delete;

    // What the buffer holds no longer shows the page: the next Show paints all of it.
    void Invalidate() { m_valid = false; }
    // The rectangle (x, y, w, h) of the page, in page coordinates, shows something new:
    // the next Show paints it again (with what else is owed) over the kept pixels.
    void Repaint(int x, int y, int w, int h);
    // Rows of the area, [top, bottom) in its own coordinates, whose pixels stay where
    // they are when the page scrolls (what is fixed to the window shows there).
    using StillRows = std::vector<std::pair<int, int>>;

    // Puts the page area, w x h scrolled to (sx, sy), at (x, y) of the current window.
    // The pixels of the last Show that are still in view are moved, not painted again,
    // when only the scroll position changed since, by less than the area's size; the
    // `still` rows are painted again where they are and where the move took their
    // pixels.
    void Show(int x, int y, int w, int h, int sx, int sy, const Paint& paint,
              const StillRows& still = {});

  private:
    unsigned long m_pixmap = 0; // an Fl_Offscreen
    int m_w = 0, m_h = 0;
    int m_sx = 0, m_sy = 0; // the scroll position the pixels show
    bool m_valid = false;
    int m_dirtyX0 = 0, m_dirtyY0 = 0, m_dirtyX1 = 0, m_dirtyY1 = 0; // page coordinates
    bool m_dirty = false;
};
