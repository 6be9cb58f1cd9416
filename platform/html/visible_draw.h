// Drawing only what a repaint shows: litehtml draws by walking the whole tree three
// times (blocks, floats, inlines) whatever the clip. An element made through
// VisibleDraw skips its children when everything under it lies above or below the
// clip, and an element with many children (a long page's body) visits only those that
// may reach into the clip. The vertical extents are worked out once per layout.
#pragma once
#include <litehtml/litehtml.h>

#include <cstdint>
#include <vector>

// Where content reaches, relative to the origin it is placed from; unbounded when
// something in it is drawn from another origin (tables draw cells from the table,
// positioned elements from their containing block or the window).
struct DrawExtent {
    int top = 0, bottom = 0;
    bool bounded = true;
};

// What an element knows of its children for drawing: the extent of them all and, when
// there are many, a search over them by height.
struct ChildrenIndex {
    DrawExtent all;
    // reach[i]: the lowest bottom of children 0..i; rise[i]: the highest top of i..end.
    std::vector<int> reach, rise;
    // Every child is a piece of text in the flow (a paragraph's words): only the pass
    // that draws inline content draws any of them.
    bool onlyText = false;
};

// Counts layouts; what was worked out under an earlier count is stale.
uint64_t LayoutGeneration();
void NextLayoutGeneration();
// The extent of one element with everything under it, relative to its parent's origin.
DrawExtent ElementExtent(litehtml::element& el);
void BuildChildrenIndex(litehtml::element& el, ChildrenIndex& out);
// Whether the search for the element under a point skips elements whose content lies
// above or below it (on by default; off only to compare).
void SetPointSearchShortcut(bool on);
bool PointSearchShortcut();
// The children of an index that may reach into [top, bottom): [first, end).
void ChildrenAcross(const ChildrenIndex& index, int top, int bottom, size_t& first, size_t& end);

class ExtentCache {
  public:
    virtual ~ExtentCache() = default;
    const ChildrenIndex& Cached(litehtml::element& self) {
        if (m_generation != LayoutGeneration()) {
            BuildChildrenIndex(self, m_index);
            m_generation = LayoutGeneration();
        }
        return m_index;
    }

  private:
    uint64_t m_generation = ~uint64_t{0};
    ChildrenIndex m_index;
};

template <class Base> class VisibleDraw : public Base, public ExtentCache {
  public:
    explicit VisibleDraw(const std::shared_ptr<litehtml::document>& doc) : Base(doc) {}
    void draw_children(litehtml::uint_ptr hdc, int x, int y, const litehtml::position* clip,
                       litehtml::draw_flag flag, int zindex) override {
        if (!clip)
            return Base::draw_children(hdc, x, y, clip, flag, zindex);
        const ChildrenIndex& index = Cached(*this);
        int origin = y + this->m_pos.y;
        const DrawExtent& e = index.all;
        if (e.bounded && (origin + e.bottom <= clip->y || origin + e.top >= clip->bottom()))
            return;
        if (index.onlyText && flag != litehtml::draw_inlines)
            return;
        litehtml::style_display d = this->get_display();
        if (index.reach.empty() || this->m_overflow > litehtml::overflow_visible ||
            d == litehtml::display_table || d == litehtml::display_inline_table)
            return Base::draw_children(hdc, x, y, clip, flag, zindex);
        size_t first = 0, end = 0;
        ChildrenAcross(index, clip->y - origin, clip->bottom() - origin, first, end);
        DrawSome(hdc, x, y, clip, flag, zindex, first, end);
    }

    litehtml::element::ptr get_child_by_point(int x, int y, int clientX, int clientY,
                                              litehtml::draw_flag flag, int zindex) override {
        if (PointSearchShortcut()) {
            // y is in the parent's coordinates, the extent in this element's.
            const DrawExtent& e = Cached(*this).all;
            int inside = y - this->m_pos.y;
            // litehtml counts both edges of a box as inside it.
            if (e.bounded && (inside < e.top || inside > e.bottom))
                return nullptr;
        }
        return Base::get_child_by_point(x, y, clientX, clientY, flag, zindex);
    }

  private:
    // litehtml's drawing of a box's children, for the children [first, end) only.
    void DrawSome(litehtml::uint_ptr hdc, int x, int y, const litehtml::position* clip,
                  litehtml::draw_flag flag, int zindex, size_t first, size_t end) {
        litehtml::position pos = this->m_pos;
        pos.x += x;
        pos.y += y;
        litehtml::position window;
        this->get_document()->container()->get_client_rect(window);
        for (size_t i = first; i < end && i < this->m_children.size(); ++i) {
            litehtml::element::ptr el = this->m_children[i];
            if (!el->is_visible())
                continue;
            switch (flag) {
            case litehtml::draw_positioned:
                if (el->is_positioned() && el->get_zindex() == zindex) {
                    if (el->get_element_position() == litehtml::element_position_fixed) {
                        el->draw(hdc, window.x, window.y, clip);
                        el->draw_stacking_context(hdc, window.x, window.y, clip, true);
                    } else {
                        el->draw(hdc, pos.x, pos.y, clip);
                        el->draw_stacking_context(hdc, pos.x, pos.y, clip, true);
                    }
                    el = nullptr;
                }
                break;
            case litehtml::draw_block:
                if (!el->is_inline_box() && el->get_float() == litehtml::float_none &&
                    !el->is_positioned())
                    el->draw(hdc, pos.x, pos.y, clip);
                break;
            case litehtml::draw_floats:
                if (el->get_float() != litehtml::float_none && !el->is_positioned()) {
                    el->draw(hdc, pos.x, pos.y, clip);
                    el->draw_stacking_context(hdc, pos.x, pos.y, clip, false);
                    el = nullptr;
                }
                break;
            case litehtml::draw_inlines:
                if (el->is_inline_box() && el->get_float() == litehtml::float_none &&
                    !el->is_positioned()) {
                    el->draw(hdc, pos.x, pos.y, clip);
                    if (el->get_display() == litehtml::display_inline_block) {
                        el->draw_stacking_context(hdc, pos.x, pos.y, clip, false);
                        el = nullptr;
                    }
                }
                break;
            default:
                break;
            }
            if (!el)
                continue;
            if (flag == litehtml::draw_positioned) {
                if (!el->is_positioned())
                    el->draw_children(hdc, pos.x, pos.y, clip, flag, zindex);
            } else if (el->get_float() == litehtml::float_none &&
                       el->get_display() != litehtml::display_inline_block &&
                       !el->is_positioned()) {
                el->draw_children(hdc, pos.x, pos.y, clip, flag, zindex);
            }
        }
    }
};
