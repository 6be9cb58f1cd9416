// The find bar: a text field (Enter finds the next match, Shift+Enter the previous one),
// Previous and Next buttons, the result ("3 of 7", "not found") as text in the bar, and a
// close button; Escape in the bar closes it too. Matches are painted yellow, the current
// one orange, with their text drawn again over the colour.
#include "platform/fltk/fltk_draw.h" // first: keeps X11 names out of ours

#include "platform/fltk/fltk_find_bar.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Input.H>

#include <algorithm>

namespace {
// Arrange takes a margin of 4 off above and below, which leaves the bar's children 20 pixels.
constexpr int kBarHeight = 28;
const Fl_Color kMatchColor = fl_rgb_color(255, 238, 80);
const Fl_Color kCurrentColor = fl_rgb_color(255, 150, 40);
} // namespace

// The bar knows nothing of the search: it passes steps and closing on through onStep and onClose,
// and is told what to show by ShowResult.
class FltkFindBar : public Fl_Group {
  public:
    // Fl_Group's constructor opens the group, so the widgets made up to end() become its children
    // and are deleted with it. Their positions here are placeholders until Arrange runs.
    FltkFindBar(int x, int y, int w, int h) : Fl_Group(x, y, w, h) {
        box(FL_UP_BOX);
        m_label = new Fl_Box(0, 0, 40, 20, "Find:");
        m_input = new Fl_Input(0, 0, 200, 20);
        // Enter must step even when the text has not changed since the last Enter.
        m_input->when(FL_WHEN_ENTER_KEY_ALWAYS);
        m_input->callback(
            [](Fl_Widget*, void* d) {
                auto* bar = static_cast<FltkFindBar*>(d);
                if (bar->onStep)
                    bar->onStep(Fl::event_shift() != 0);
            },
            this);
        m_previous = new Fl_Button(0, 0, 70, 20, "Previous");
        m_next = new Fl_Button(0, 0, 50, 20, "Next");
        for (Fl_Button* b : {m_previous, m_next})
            b->callback(
                [](Fl_Widget* w, void* d) {
                    auto* bar = static_cast<FltkFindBar*>(d);
                    if (bar->onStep)
                        bar->onStep(w == bar->m_previous);
                },
                this);
        m_status = new Fl_Box(0, 0, 120, 20);
        m_status->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
        m_close = new Fl_Button(0, 0, 20, 20, "x");
        m_close->callback([](Fl_Widget*, void* d) { static_cast<FltkFindBar*>(d)->Close(); }, this);
        end();
        Arrange();
    }

    void resize(int nx, int ny, int nw, int nh) override {
        // Not Fl_Group::resize, which would scale the children in proportion; Arrange gives them
        // fixed sizes instead.
        Fl_Widget::resize(nx, ny, nw, nh);
        Arrange();
    }

    int handle(int event) override {
        if (event == FL_KEYBOARD && Fl::event_key() == FL_Escape) {
            Close();
            return 1;
        }
        return Fl_Group::handle(event);
    }

    void Close() {
        // Hidden first: onClose sets the scroll position, and by then BarHeight must already be 0.
        hide();
        if (onClose)
            onClose();
    }

    Fl_Input* Input() const { return m_input; }
    void ShowResult(const std::string& text, bool notFound) {
        m_statusText = text;
        // label() keeps the pointer and copies nothing, so the text has to live in m_statusText.
        m_status->label(m_statusText.c_str());
        m_status->labelcolor(notFound ? FL_RED : FL_BLACK);
        m_status->redraw();
    }
    const std::string& StatusText() const { return m_statusText; }

    std::function<void(bool previous)> onStep;
    std::function<void()> onClose;

  private:
    // Left to right: label, text, Previous, Next, status; the close button at the end.
    void Arrange() {
        int cy = y() + 4, ch = h() - 8, cx = x() + 4;
        int fixed = 40 + 70 + 50 + 120 + 20 + 6 * 4;
        // The text field takes what the fixed parts leave, within limits: they need 324, so a bar
        // 600 wide gives it 276, one 1000 wide 300, and one 300 wide 60.
        int inputW = std::clamp(w() - fixed, 60, 300);
        m_label->resize(cx, cy, 40, ch);
        cx += 44;
        m_input->resize(cx, cy, inputW, ch);
        cx += inputW + 4;
        m_previous->resize(cx, cy, 70, ch);
        cx += 74;
        m_next->resize(cx, cy, 50, ch);
        cx += 54;
        // The status ends 4 pixels before the close button: 28 is the button's 20 and a gap on
        // both sides. In a bar 600 wide at x 0 it starts at 456 and is 116 wide.
        m_status->resize(cx, cy, std::max(20, x() + w() - 28 - cx), ch);
        m_close->resize(x() + w() - 24, cy, 20, ch);
    }
    Fl_Box* m_label;
    Fl_Input* m_input;
    Fl_Button *m_previous, *m_next, *m_close;
    Fl_Box* m_status;
    std::string m_statusText;
};

std::string FltkFindBarResult(const FltkFindBar& bar) {
    return bar.StatusText();
}

FltkPaneFind::FltkPaneFind(EnginePaneDocument& doc, Fl_Group& group,
                           std::function<std::pair<int, int>()> scroll,
                           std::function<void(int, int)> scrollTo,
                           std::function<void(int, int, int, int)> textOver)
    : m_doc(doc), m_textOver(std::move(textOver)), m_group(group), m_scroll(std::move(scroll)),
      m_scrollTo(std::move(scrollTo)) {}

Fl_Widget* FltkPaneFind::BarWidget() const {
    return m_bar;
}

bool FltkPaneFind::Stale() const {
    return m_find.Stale(m_doc);
}

void FltkPaneFind::Open() {
    if (!m_bar) {
        Fl_Group* current = Fl_Group::current();
        // With no current group the new bar is not put into whatever group happens to be under
        // construction; the old one is set back after.
        Fl_Group::current(nullptr);
        m_bar = new FltkFindBar(m_x, m_y + m_h - kBarHeight, std::max(m_w, 100), kBarHeight);
        Fl_Group::current(current);
        m_bar->onStep = [this](bool previous) { Step(previous, nullptr); };
        m_bar->onClose = [this] {
            m_find.Clear();
            m_group.take_focus();
            m_scrollTo(m_scroll().first, m_scroll().second); // the page area grows back
        };
    }
    // Adding a child the group already has moves it to the end, so this is right for each opening,
    // not just the first.
    m_group.add(m_bar); // last: drawn over the form fields, and first to take clicks
    m_bar->show();
    Place(m_x, m_y, m_w, m_h);
    m_bar->Input()->take_focus();
    // Cursor at the end and mark at 0 select the whole text, so typing replaces the last search.
    m_bar->Input()->position(m_bar->Input()->size(), 0);
    m_scrollTo(m_scroll().first, m_scroll().second);
    m_group.redraw();
}

int FltkPaneFind::BarHeight() const {
    return m_bar && m_bar->visible() ? kBarHeight : 0;
}

// The area is kept even while there is no bar: Open places the bar by it, and Step measures the
// view by it.
void FltkPaneFind::Place(int x, int y, int w, int h) {
    m_x = x;
    m_y = y;
    m_w = w;
    m_h = h;
    if (m_bar)
        m_bar->resize(x, y + h - kBarHeight, w, kBarHeight);
}

int FltkPaneFind::Step(bool previous, const char* text) {
    std::string wanted = text ? text : (m_bar ? m_bar->Input()->value() : "");
    if (wanted.empty()) { // nothing to look for yet: the bar asks for it
        Open();
        return 0;
    }
    // The search runs again only for a new text, a changed page or cleared matches; otherwise the
    // step goes on from the current match.
    if (wanted != m_find.Text() || Stale() || !m_find.Searched())
        m_find.Search(m_doc, wanted);
    int result = 0;
    auto [sx, sy] = m_scroll();
    if (m_find.Step(previous, sy)) {
        // The bar's height comes off the view, so the match is not scrolled to a place beneath it:
        // an area 600 high counts as 572 while the bar is open.
        m_scrollTo(m_find.ScrollForX(sx, std::max(1, m_w)),
                   m_find.ScrollFor(sy, std::max(1, m_h - BarHeight())));
        // Current() counts from 0 and the answer from 1, which leaves 0 to mean no match.
        result = m_find.Current() + 1;
    }
    ShowStatus();
    m_group.redraw();
    return result;
}

void FltkPaneFind::ShowStatus() {
    // Red needs a finished search without matches; after a Clear nothing has been searched, so the
    // status is not red.
    if (m_bar)
        m_bar->ShowResult(m_find.Result(), m_find.Searched() && m_find.Count() == 0);
}

void FltkPaneFind::DrawMatches(int x, int y, int w, int h, int scroll) {
    // Stale boxes belong to an earlier layout and would colour the wrong places.
    if (!m_find.Searched() || m_find.Count() == 0 || Stale())
        return;
    for (size_t i = 0; i < m_find.Count(); ++i) {
        const auto& boxes = m_find.Boxes(i);
        // Matches out of view are skipped, by the top of their first and last boxes; the 200
        // allows for the last box's height. At scroll 1000 and height 600, one starting below 1600
        // or whose last box starts above 800 is left out.
        if (boxes.empty() || boxes.front().y > scroll + h || boxes.back().y + 200 < scroll)
            continue;
        bool current = static_cast<int>(i) == m_find.Current();
        for (const PaneFind::Box& b : boxes) {
            // From page to screen: with the area at y 20 and a scroll of 1000, a box at 1050 is
            // painted at 70.
            int sx = x + b.x, sy = y - scroll + b.y;
            fl_rectf(sx, sy, b.width, b.height, current ? kCurrentColor : kMatchColor);
            // The page's words again, over the colour.
            if (m_textOver)
                m_textOver(sx, sy, b.width, b.height);
        }
    }
}

void FltkPaneFind::PageChanged() {
    if (Stale())
        m_find.Refresh(m_doc);
    // Children added after the bar would be drawn over it and get clicks first, so it is moved
    // back to the end.
    if (m_bar && m_group.children() && m_group.child(m_group.children() - 1) != m_bar)
        m_group.add(m_bar);
    ShowStatus();
}

void FltkPaneFind::Cleared() {
    m_find.Clear();
    ShowStatus();
}
