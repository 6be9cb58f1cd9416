// The engine pane as the display tests see it: its scroll positions and bars, find bar,
// zoom, status line, selection, form widgets and where an element is.
#include "platform/fltk/fltk_engine_html_pane.h"

#include "platform/engine/hit_test.h"
#include "platform/fltk/fltk_engine_pane.h"
#include "platform/fltk/fltk_find_bar.h"

namespace {
// The page widget's own conversion, so the rectangles given here agree with the pixels it works
// in.
int Px(float v) {
    return EnginePageWidget::Px(v);
}
} // namespace

// The cast tells the kind of pane. The queries below use it too, so a pane of another kind gives
// zero, false, null or empty and is not an error.
bool IsFltkEnginePane(Window& pane) {
    return dynamic_cast<FltkEngineHtmlPane*>(&pane) != nullptr;
}

int FltkEnginePaneScroll(Window& pane) {
    auto* p = dynamic_cast<FltkEngineHtmlPane*>(&pane);
    return p && p->Widget() ? p->Widget()->Scroll() : 0;
}

int FltkEnginePaneScrollX(Window& pane) {
    auto* p = dynamic_cast<FltkEngineHtmlPane*>(&pane);
    return p && p->Widget() ? p->Widget()->ScrollX() : 0;
}

bool FltkEnginePaneHorizontalBar(Window& pane) {
    auto* p = dynamic_cast<FltkEngineHtmlPane*>(&pane);
    return p && p->Widget() && p->Widget()->HorizontalBarShown();
}

std::string FltkEnginePaneFindResult(Window& pane) {
    auto* p = dynamic_cast<FltkEngineHtmlPane*>(&pane);
    FltkFindBar* bar = p && p->Widget() ? p->Widget()->Find().Bar() : nullptr;
    // A closed bar still exists and keeps its last result; its height of 0 is what tells that it
    // is closed.
    return bar && p->Widget()->Find().BarHeight() > 0 ? FltkFindBarResult(*bar) : std::string();
}

int FltkEnginePaneZoom(Window& pane) {
    auto* p = dynamic_cast<FltkEngineHtmlPane*>(&pane);
    // The zoom is the document's, so unlike the scroll queries this one needs no page widget.
    return p ? p->Doc().Zoom() : 0;
}

Fl_Group* FltkEnginePaneWidget(Window& pane) {
    auto* p = dynamic_cast<FltkEngineHtmlPane*>(&pane);
    return p ? p->Widget() : nullptr;
}

Rect FltkEnginePaneElementRect(Window& pane, const std::string& id) {
    auto* p = dynamic_cast<FltkEngineHtmlPane*>(&pane);
    const engine::Document* doc = p ? p->Doc().Doc() : nullptr;
    // Without a layout tree the elements have no positions, so there is nothing to measure.
    if (!doc || !p->Doc().Tree())
        return {};
    for (engine::NodeId n = 0; n < doc->size(); ++n) {
        if (!doc->is_element(n) || doc->attr(n, engine::Attr::id) != std::string_view(id))
            continue;
        engine::NodeRect r = engine::RectOfNode(*p->Doc().Tree(), n);
        // The first element with the id settles it: if it has no box, a later duplicate is not
        // tried.
        if (!r.found)
            return {};
        const int scroll = FltkEnginePaneScroll(pane), sx = FltkEnginePaneScrollX(pane);
        // Each edge is converted before the scroll is taken off, and right and bottom come from
        // the sums, not from a rounded size. With edges at pixels 250 and 270 and a scroll of 100,
        // top is 150 and bottom 170.
        return Rect{Px(r.x) - sx, Px(r.y) - scroll, Px(r.x + r.width) - sx,
                    Px(r.y + r.height) - scroll};
    }
    return {};
}

std::string FltkEnginePaneStatus(Window& pane) {
    auto* p = dynamic_cast<FltkEngineHtmlPane*>(&pane);
    return p && p->Widget() ? p->Widget()->StatusText() : std::string();
}

int FltkEnginePaneMaxScroll(Window& pane) {
    auto* p = dynamic_cast<FltkEngineHtmlPane*>(&pane);
    return p && p->Widget() ? p->Widget()->MaxScroll() : 0;
}

std::string FltkEnginePaneSelection(Window& pane) {
    auto* p = dynamic_cast<FltkEngineHtmlPane*>(&pane);
    return p && p->Widget() ? p->Widget()->SelectedText() : std::string();
}

bool FltkEnginePanePressed(Window& pane) {
    auto* p = dynamic_cast<FltkEngineHtmlPane*>(&pane);
    // FLTK keeps one widget as the pushed one, so a press held on a child, such as a form field,
    // does not count.
    return p && p->Widget() && Fl::pushed() == p->Widget();
}

size_t FltkEnginePaneFormWidgetCount(Window& pane) {
    auto* p = dynamic_cast<FltkEngineHtmlPane*>(&pane);
    return p && p->Widget() ? p->Widget()->Forms().Count() : 0;
}

Fl_Widget* FltkEnginePaneFormWidget(Window& pane, size_t i) {
    auto* p = dynamic_cast<FltkEngineHtmlPane*>(&pane);
    return p && p->Widget() ? p->Widget()->Forms().WidgetAt(i) : nullptr;
}
