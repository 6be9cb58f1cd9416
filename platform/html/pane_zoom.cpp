// Text zoom: the page's fonts scaled, the page parsed and laid out anew, and the reader's
// place kept across the new layout.
#include <algorithm>
#include <cmath>

#include "platform/html/pane_find.h"

void PaneDocument::SetZoom(int percent) {
    m_zoom = std::clamp(percent, kMinZoom, kMaxZoom);
}

// The zoom scales every font the page asks for (pane_document.cpp: ZoomedSize). A line
// height the page sets as a number or length stays of the unzoomed font size: the lines
// of zoomed text would run into each other. So while zoomed the lines are as high as
// their fonts.
litehtml::css* PaneDocument::ZoomStyles() const {
    if (m_zoom == 100)
        return nullptr;
    static litehtml::css* sheet = [] {
        auto* css = new litehtml::css;
        css->parse_stylesheet("* { line-height: normal !important; }", nullptr, nullptr, nullptr);
        css->sort_selectors();
        return css;
    }();
    return sheet;
}

ReadingPlace ReadingPlaceAt(const PaneDocument& doc, int scroll) {
    ReadingPlace place;
    if (scroll <= 0)
        return place;
    size_t index = 0;
    bool found = false;
    ForEachShownLeaf(
        doc,
        [&](const litehtml::element::ptr& el) {
            size_t i = index++;
            if (found)
                return;
            litehtml::position p = el->get_placement();
            if (el->skip() || p.height <= 0 || p.y + p.height <= scroll)
                return;
            found = true;
            place.top = false;
            place.leaf = i;
            place.within = p.y >= scroll ? 0.0 : double(scroll - p.y) / p.height;
        },
        [] {});
    if (!found) { // below every leaf: keep the distance from the page's end
        place.top = false;
        place.leaf = index;
        place.within = std::max(0, doc.ContentHeight() - scroll);
    }
    return place;
}

int ScrollForPlace(const PaneDocument& doc, const ReadingPlace& place) {
    if (place.top)
        return 0;
    size_t index = 0;
    int y = -1;
    ForEachShownLeaf(
        doc,
        [&](const litehtml::element::ptr& el) {
            size_t i = index++;
            if (y >= 0 || i < place.leaf)
                return;
            litehtml::position p = el->get_placement();
            if (el->skip() || p.height <= 0)
                return; // the leaf no longer shows: the next one that does
            y = p.y + static_cast<int>(std::lround(place.within * p.height));
        },
        [] {});
    if (y < 0)
        y = std::max(0, doc.ContentHeight() - static_cast<int>(place.within));
    return y;
}

int ZoomPage(PaneDocument& doc, int percent, int width, int scroll) {
    ReadingPlace place = ReadingPlaceAt(doc, scroll);
    int before = doc.Zoom();
    doc.SetZoom(percent);
    if (doc.Zoom() == before || !doc.Ended())
        return scroll;
    doc.Rebuild(width);
    return ScrollForPlace(doc, place);
}
