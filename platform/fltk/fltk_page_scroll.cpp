// The scroll bars and the wheel and keys of the HTML panes on FLTK.
#include <FL/Fl.H>
#include <FL/Fl_Scrollbar.H>

#include <algorithm>

#include "platform/fltk/fltk_page_scroll.h"

// Turns page extents into scroll bar geometry, and the current FLTK event into scroll movement.
// Nothing is kept between calls: the wheel and key functions read the event through Fl::event_*,
// so they must run while that event is being handled. They hand back pixels without limiting them
// to the page, whereas the bars cap the position they show at the page's end.
void FltkPlaceScrollBars(Fl_Scrollbar& vertical, Fl_Scrollbar& horizontal, int x, int y, int w,
                         int h, int barSize, bool wide, const FltkPageExtent& extent, int sx,
                         int sy) {
    if (wide != (horizontal.visible() != 0)) {
        if (wide)
            horizontal.show();
        else
            horizontal.hide();
    }
    vertical.resize(x + w - barSize, y, barSize, h);
    horizontal.resize(x, y + h - barSize, std::max(1, w - barSize), barSize);
    // At least 1, so the division below never meets zero. A 1000 px page in a 400 px view gives
    // positions up to 600 and a slider of 0.4; a page shorter than the view gives a full slider at
    // 0.
    const int view = std::max(1, extent.viewHeight);
    const int total = std::max(extent.contentHeight, view);
    vertical.value(std::min(sy, total - view), view, 0, total);
    vertical.slider_size(std::min(1.0, static_cast<double>(view) / total));
    const int wview = std::max(1, extent.viewWidth);
    const int wtotal = std::max(extent.contentWidth, wview);
    horizontal.value(std::min(sx, wtotal - wview), wview, 0, wtotal);
    horizontal.slider_size(std::min(1.0, static_cast<double>(wview) / wtotal));
}

void FltkWheelScroll(int step, int& dx, int& dy) {
    if (Fl::event_shift()) {
        // Summing both axes keeps the movement whichever one the event reports it on.
        dx = (Fl::event_dy() + Fl::event_dx()) * step;
        dy = 0;
    } else {
        dx = Fl::event_dx() * step;
        dy = Fl::event_dy() * step;
    }
}

// Changes sx and sy in place, so one key press adds to the position passed in; Up at sy 0 gives
// -line.
bool FltkKeyScroll(int line, int page, int maxScrollY, int& sx, int& sy) {
    switch (Fl::event_key()) {
    case FL_Up:
        sy -= line;
        return true;
    case FL_Down:
        sy += line;
        return true;
    case FL_Left:
        sx -= line;
        return true;
    case FL_Right:
        sx += line;
        return true;
    case FL_Page_Up:
        sy -= page;
        return true;
    case FL_Page_Down:
        sy += page;
        return true;
    case ' ':
        sy += Fl::event_shift() ? -page : page;
        return true;
    case FL_Home:
        if (!Fl::event_shift())
            sx = 0;
        sy = 0;
        return true;
    case FL_End:
        // The column stays: sx is left as it was.
        sy = maxScrollY;
        return true;
    default:
        return false;
    }
}
