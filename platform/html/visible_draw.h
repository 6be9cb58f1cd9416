// Drawing only what a repaint shows: litehtml draws by walking the whole tree three
// times (blocks, floats, inlines) whatever the clip. An element made through
// VisibleDraw skips its children when everything under it lies above or below the
// clip; the vertical extent of what it holds is worked out once per layout.
#pragma once
#include <litehtml/litehtml.h>

#include <cstdint>

// Where an element's content reaches, relative to the origin its children are placed
// from; unbounded when something under it is drawn from another origin (tables draw
// cells from the table, positioned elements from their containing block or the window).
struct DrawExtent {
    int top = 0, bottom = 0;
    bool bounded = true;
};

// Counts layouts; extents worked out under an earlier count are stale.
uint64_t LayoutGeneration();
void NextLayoutGeneration();
// The extent of what `el` holds, using the cached extents of VisibleDraw elements.
DrawExtent ChildrenExtent(litehtml::element& el);
// An element's own cache, when it keeps one (VisibleDraw elements do).
class ExtentCache {
  public:
    virtual ~ExtentCache() = default;
    DrawExtent Cached(litehtml::element& self) {
        if (m_generation != LayoutGeneration()) {
            m_extent = ChildrenExtent(self);
            m_generation = LayoutGeneration();
        }
        return m_extent;
    }

  private:
    uint64_t m_generation = ~uint64_t{0};
    DrawExtent m_extent;
};

template <class Base> class VisibleDraw : public Base, public ExtentCache {
  public:
    explicit VisibleDraw(const std::shared_ptr<litehtml::document>& doc) : Base(doc) {}
    void draw_children(litehtml::uint_ptr hdc, int x, int y, const litehtml::position* clip,
                       litehtml::draw_flag flag, int zindex) override {
        if (clip) {
            DrawExtent e = Cached(*this);
            int origin = y + this->get_position().y;
            if (e.bounded && (origin + e.bottom <= clip->y || origin + e.top >= clip->bottom()))
                return;
        }
        Base::draw_children(hdc, x, y, clip, flag, zindex);
    }
};
