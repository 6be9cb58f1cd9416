// Desktop conventions on FLTK: the screens' work areas for the main window's place, the
// place of dialogs and message boxes over the main window, and the desktop keys and the mouse's
// side buttons. The keys are seen before any widget of the main frame, so they act whichever widget
// has the focus, as in other browsers; while a menu, a dialog or a message box is open they are
// left alone.
#include "platform/fltk/fltk_bars.h"
#include "platform/fltk/fltk_draw.h" // first: keeps X11 names out of ours
#include "platform/fltk/fltk_peers.h"
#include "platform/fltk/fltk_system.h"
#include "platform/modal_layout.h"
#include "platform/ui_resources.h"

namespace {
int KeyOfEvent(int event) {
    if (event == FL_PUSH)
        return Fl::event_button() == 8   ? KeyMouseBack
               : Fl::event_button() == 9 ? KeyMouseForward
                                         : 0;
    int key = Fl::event_key();
    if (key >= 'a' && key <= 'z')
        return key - 'a' + 'A';
    if (key >= '0' && key <= '9')
        return key;
    switch (key) {
    case FL_F + 3:
        return KeyF3;
    case '=':
    case '+':
        return KeyPlus;
    case '-':
        return KeyMinus;
    case FL_KP + '+':
        return KeyAdd;
    case FL_KP + '-':
        return KeySubtract;
    case FL_KP + '0':
        return KeyNumpad0;
    case FL_F + 5:
        return KeyF5;
    case FL_Escape:
        return KeyEscape;
    case FL_Left:
        return KeyLeft;
    case FL_Right:
        return KeyRight;
    default:
        return 0;
    }
}
} // namespace

bool FltkDesktopInput(int event, Fl_Window* window) {
    if ((event != FL_KEYDOWN && event != FL_PUSH && event != FL_RELEASE) || !window ||
        Fl::modal() || Fl::grab())
        return false;
    Fl_Window* top = window->top_window() ? window->top_window() : window;
    auto* frame = dynamic_cast<FltkFrameWidget*>(top);
    // The release of a side button reaches no widget: with no press before it, it would go
    // to the widget under the mouse, and a pane takes a release on a link for a click.
    if (event == FL_RELEASE && frame && (Fl::event_button() == 8 || Fl::event_button() == 9))
        return true;
    if (event != FL_KEYDOWN && event != FL_PUSH)
        return false;
    int key = KeyOfEvent(event);
    if (!frame || !key || Fl::event_state(FL_META))
        return false;
    unsigned modifiers = (Fl::event_ctrl() ? unsigned(AcceleratorEntry::Ctrl) : 0u) |
                         (Fl::event_alt() ? unsigned(AcceleratorEntry::Alt) : 0u) |
                         (Fl::event_shift() ? unsigned(AcceleratorEntry::Shift) : 0u);
    return frame->Frame().DesktopKey(modifiers, key) != FrameWindow::KeyAction::NotBound;
}

void FltkFramePeer::FocusUrlBox() {
    if (!m_urlBox || !m_urlBox->visible())
        return;
    FltkUrlInput* input = m_urlBox->Input();
    input->take_focus();
    input->position(input->size(), 0); // all the text selected, typing replaces it
}

bool FltkFramePeer::UrlBoxHasFocus() const {
    return m_urlBox && m_urlBox->visible() && m_urlBox->Input()->HoldsFocus();
}

bool FltkFramePeer::CopyUrlBoxSelection() {
    if (!UrlBoxHasFocus())
        return false;
    FltkUrlInput* input = m_urlBox->Input();
    if (input->position() == input->mark())
        return false;
    return input->copy(1) != 0; // the selected text to the clipboard
}

namespace {
std::vector<Rect> WorkAreas() {
    std::vector<Rect> screens;
    for (int n = 0; n < Fl::screen_count(); ++n) {
        int x = 0, y = 0, w = 0, h = 0;
        Fl::screen_work_area(x, y, w, h, n);
        if (w > 0 && h > 0)
            screens.push_back(Rect{x, y, x + w, y + h});
    }
    return screens;
}
} // namespace

std::vector<Rect> FltkWindowSystem::ScreenWorkAreas() const {
    return WorkAreas();
}

std::optional<Rect> FltkMainWindowRect() {
    for (Fl_Window* w = Fl::first_window(); w; w = Fl::next_window(w))
        if (dynamic_cast<FltkFrameWidget*>(w) && w->visible())
            return Rect{w->x(), w->y(), w->x() + w->w(), w->y() + w->h()};
    return std::nullopt;
}

Rect FltkMainWindowWorkArea() {
    return WorkAreaFor(FltkMainWindowRect(), WorkAreas());
}

void FltkCentreOverMainWindow(Fl_Window& window) {
    Rect place = CentredOver(window.w(), window.h(), FltkMainWindowRect(), WorkAreas());
    // A place of its own: the window manager keeps it instead of choosing one.
    window.position(place.left, place.top);
}
