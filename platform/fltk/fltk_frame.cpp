// The main frame on FLTK: a window with menu bar and URL box at the top, the tool bar
// at the right edge and the view filling the rest.

#include "platform/fltk/fltk_bars.h"
#include "platform/fltk/fltk_draw.h" // first: keeps X11 names out of ours
#include "platform/fltk/fltk_peers.h"
#include "platform/text.h"
#include "platform/ui_resources.h"

void RegisterPeerWidget(Fl_Widget* widget);
void DeletePeerWidget(Fl_Widget* widget);

FltkFrameWidget::FltkFrameWidget(FrameWindow& frame, const Rect& rect, const char* title)
    : Fl_Double_Window(rect.left, rect.top, std::max(rect.Width(), 200),
                       std::max(rect.Height(), 150), title),
      m_frame(frame) {
    end();
    resizable(this);
    size_range(200, 150);
    callback([](Fl_Widget* w, void*) {
        // The close button closes the frame the normal way (WM_CLOSE).
        static_cast<FltkFrameWidget*>(w)->m_frame.SendMessage(WM_CLOSE, 0, 0);
    });
}

void FltkFrameWidget::resize(int x, int y, int w, int h) {
    bool sized = w != this->w() || h != this->h();
    Fl_Double_Window::resize(x, y, w, h);
    if (sized && onResize)
        onResize(); // the frame's layout places the bars and the view again
}

int FltkFrameWidget::handle(int event) {
    if (event == FL_SHORTCUT && Fl::event_key() == FL_Escape)
        return 1; // Escape does not close the main window
    if (event == FL_SHORTCUT) {
        // Accelerator table 128; a command without a handler or disabled does nothing.
        if (const auto* table = FindAcceleratorResource(128)) {
            int key = Fl::event_key();
            unsigned mods = (Fl::event_ctrl() ? unsigned(AcceleratorEntry::Ctrl) : 0u) |
                            (Fl::event_alt() ? unsigned(AcceleratorEntry::Alt) : 0u) |
                            (Fl::event_shift() ? unsigned(AcceleratorEntry::Shift) : 0u);
            for (const AcceleratorEntry& a : *table) {
                int want = a.key >= 'A' && a.key <= 'Z' ? a.key - 'A' + 'a'
                           : a.key == KeyBackspace      ? FL_BackSpace
                           : a.key == KeyDelete         ? FL_Delete
                           : a.key == KeyInsert         ? FL_Insert
                           : a.key == KeyF6             ? FL_F + 6
                                                        : -1;
                if (want != key || a.modifiers != mods)
                    continue;
                CommandUI ui;
                ui.id = a.command;
                if (!m_frame.UpdateCommand(ui))
                    return Fl_Double_Window::handle(event); // e.g. Ctrl+C for the edit field
                if (ui.enabled)
                    m_frame.PostMessage(WM_COMMAND, MakeWParam(a.command, 0), 0);
                return 1;
            }
        }
    }
    return Fl_Double_Window::handle(event);
}

FltkFramePeer::FltkFramePeer(FrameWindow& frame, const Rect& rect, const std::u16string& title)
    : FltkPeerBase(frame), m_frame(frame), m_title(WideToValidUtf8(title)) {
    m_text = title;
    Fl_Group* current = Fl_Group::current();
    Fl_Group::current(nullptr);
    m_widget = new FltkFrameWidget(frame, rect, m_title.c_str());
    Fl_Group::current(current);
    m_widget->label(m_title.c_str());
    m_widget->onResize = [this] { Layout(m_menuShown, m_urlShown, m_toolShown, m_client); };
    RegisterPeerWidget(m_widget);
    // Runs each time the loop has handled what woke it (input, a posted message, a
    // timer) and is about to wait again: never while nothing happens.
    Fl::add_check(&FltkFramePeer::Refresh, this);
}

FltkFramePeer::~FltkFramePeer() {
    Fl::remove_check(&FltkFramePeer::Refresh, this);
    DeletePeerWidget(m_widget);
}

void FltkFramePeer::Refresh(void* data) {
    // The tool bar follows the enabling rules after anything that may have changed the
    // state they read (a command, a handled message, the busy flag).
    static_cast<FltkFramePeer*>(data)->m_frame.RefreshToolBar();
}

void FltkFramePeer::Show(bool visible) {
    if (visible)
        m_widget->show();
    else
        m_widget->hide();
}
bool FltkFramePeer::IsVisible() const {
    return m_widget->shown() && m_widget->visible();
}
void FltkFramePeer::Move(const Rect& rect) {
    m_widget->resize(rect.left, rect.top, rect.Width(), rect.Height());
}
Rect FltkFramePeer::GetWindowRect() const {
    return Rect{m_widget->x(), m_widget->y(), m_widget->x() + m_widget->w(),
                m_widget->y() + m_widget->h()};
}
void FltkFramePeer::Invalidate(bool erase) {
    m_widget->redraw();
}
void FltkFramePeer::UpdateWindow() {
    Fl::flush();
}
void FltkFramePeer::SetText(const std::u16string& text) {
    FltkPeerBase::SetText(text);
    m_title = WideToValidUtf8(text);
    m_widget->label(m_title.c_str());
}

bool FltkFramePeer::AttachMenuBar(Menu& menu) {
    m_widget->begin();
    m_menuBar = new FltkMenuBar(m_frame, menu, 0, 0, m_widget->w(), kMenuHeight);
    m_widget->end();
    FltkMenuBar* bar = m_menuBar;
    menu.SetChangeListener([bar](const Menu&, const std::u16string&) { bar->ModelChanged(); });
    return true;
}

bool FltkFramePeer::AttachToolBar(unsigned toolBarId) {
    m_widget->begin();
    m_toolBar = new FltkToolBar(m_frame, toolBarId, m_widget->w() - kToolWidth, 0, kToolWidth,
                                m_widget->h());
    m_widget->end();
    return true;
}

bool FltkFramePeer::AttachUrlBox(UrlBox& box) {
    m_widget->begin();
    m_urlBox = new FltkUrlBox(m_frame, box, 0, 0, m_widget->w(), kUrlHeight);
    m_widget->end();
    FltkUrlBox* widget = m_urlBox;
    box.SetTextListener([widget](const std::u16string& text) { widget->ShowText(text); });
    box.SetListListener([widget] { widget->ShowList(); });
    widget->ShowText(box.GetText());
    return true;
}

Rect FltkFramePeer::ViewRect(bool menuShown, bool urlShown, bool toolShown) const {
    int top = (menuShown && m_menuBar ? kMenuHeight : 0) + (urlShown && m_urlBox ? kUrlHeight : 0);
    int right = m_widget->w() - (toolShown && m_toolBar ? kToolWidth : 0);
    return Rect{0, top, std::max(right, 0), std::max(m_widget->h(), top)};
}

void FltkFramePeer::Layout(bool menuShown, bool urlShown, bool toolShown, Window* client) {
    m_menuShown = menuShown;
    m_urlShown = urlShown;
    m_toolShown = toolShown;
    m_client = client;
    int w = m_widget->w(), h = m_widget->h();
    int top = 0;
    if (m_menuBar) {
        if (menuShown) {
            m_menuBar->resize(0, 0, w, kMenuHeight);
            m_menuBar->show();
            top += kMenuHeight;
        } else {
            m_menuBar->hide();
        }
    }
    if (m_urlBox) {
        if (urlShown) {
            m_urlBox->resize(0, top, w, kUrlHeight);
            m_urlBox->show();
            top += kUrlHeight;
        } else {
            m_urlBox->hide();
        }
    }
    if (m_toolBar) {
        if (toolShown) {
            m_toolBar->resize(w - kToolWidth, top, kToolWidth, std::max(h - top, 0));
            m_toolBar->show();
        } else {
            m_toolBar->hide();
        }
    }
    if (client)
        client->Move(ViewRect(menuShown, urlShown, toolShown));
    m_widget->redraw();
}

void FltkFramePeer::ToolBarChanged() {
    if (m_toolBar)
        m_toolBar->Sync();
}
