// Message boxes on FLTK: the text broken into lines that fit the screen, an icon, the asked-for
// buttons, centred over the main window. Enter presses the first button (OK or Yes); Escape
// and the close button answer OK, or No for a question.
#include "platform/fltk/fltk_draw.h" // first: keeps X11 names out of ours
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Return_Button.H>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "platform/fltk/fltk_system.h"
#include "platform/message_box.h"
#include "platform/modal_layout.h"

namespace {
constexpr int kMargin = 10, kIconSize = 50, kButtonWidth = 90, kButtonHeight = 23;
constexpr int kTextLeft = kMargin + kIconSize + kMargin;
constexpr int kTextSize = 14;
// A line longer than this is hard to read: the text wraps at it even on a wide screen.
constexpr int kReadableWidth = 560;
constexpr int kLeastBoxWidth = 300;
// Room the window manager's title bar and borders take outside the box.
constexpr int kDecorationWidth = 16, kDecorationHeight = 48;

int TextWidth(std::string_view s) {
    fl_font(FL_HELVETICA, kTextSize);
    return static_cast<int>(fl_width(s.data(), static_cast<int>(s.size())) + 0.999);
}

// The lines as they are: no symbols, no shortcut marks ('@' and '&' are text here).
class MessageText : public Fl_Widget {
  public:
    MessageText(int x, int y, int w, int h, std::vector<std::string> lines)
        : Fl_Widget(x, y, w, h), m_lines(std::move(lines)) {}
    void draw() override {
        fl_font(FL_HELVETICA, kTextSize);
        fl_color(active_r() ? FL_FOREGROUND_COLOR : fl_inactive(FL_FOREGROUND_COLOR));
        fl_push_clip(x(), y(), w(), h());
        int line = fl_height(), base = line - fl_descent();
        for (size_t i = 0; i < m_lines.size(); ++i)
            fl_draw(m_lines[i].c_str(), x(), y() + static_cast<int>(i) * line + base);
        fl_pop_clip();
    }

  private:
    std::vector<std::string> m_lines;
};

// What the box answers: the one for Escape until a button is pressed.
struct Answer {
    int value;
    Fl_Window* window;
    std::vector<std::pair<Fl_Widget*, int>> buttons;
};

void Answered(Fl_Widget* button, void* data) {
    auto* answer = static_cast<Answer*>(data);
    for (auto& [widget, value] : answer->buttons)
        if (widget == button)
            answer->value = value;
    answer->window->hide();
}
} // namespace

int FltkWindowSystem::MessageBox(unsigned, const std::u16string& text, unsigned type) {
    bool question = (type & 0xF) == MB_YESNO;
    int escape = question ? IDNO : IDOK;
    if (m_cancelModal)
        return escape;

    // The text takes what the screen leaves beside the icon, no more than reads well.
    Rect screen = FltkMainWindowWorkArea();
    int screenW = screen.Width() > 0 ? screen.Width() : 1024;
    int screenH = screen.Height() > 0 ? screen.Height() : 768;
    int maxText = std::clamp(screenW - kDecorationWidth - kTextLeft - kMargin, 100, kReadableWidth);
    fl_font(FL_HELVETICA, kTextSize);
    int lineHeight = fl_height();
    int fixedHeight = kMargin + kMargin + kButtonHeight + kMargin + kDecorationHeight;
    size_t maxLines = static_cast<size_t>(std::max((screenH - fixedHeight) / lineHeight, 1));
    std::vector<std::string> lines = WrapText(Utf8(text), maxText, maxLines, TextWidth);
    int textW = 0;
    for (const std::string& line : lines)
        textW = std::max(textW, TextWidth(line));
    int textH = std::max(static_cast<int>(lines.size()) * lineHeight, kIconSize);
    int buttons = question ? 2 : 1;
    int w = std::max({kTextLeft + textW + kMargin, kLeastBoxWidth,
                      kMargin + buttons * (kButtonWidth + kMargin)});
    int h = kMargin + textH + kMargin + kButtonHeight + kMargin;

    Fl_Group* current = Fl_Group::current();
    Fl_Group::current(nullptr);
    Fl_Double_Window window(w, h, "Wavelark");
    Answer answer{escape, &window, {}};
    auto* icon = new Fl_Box(FL_THIN_UP_BOX, kMargin, kMargin, kIconSize, kIconSize,
                            question                              ? "?"
                            : (type & 0xF0) == MB_ICONEXCLAMATION ? "!"
                                                                  : "i");
    icon->labelfont(FL_TIMES_BOLD);
    icon->labelsize(34);
    icon->color(FL_BACKGROUND2_COLOR);
    icon->labelcolor(FL_BLUE);
    new MessageText(kTextLeft, kMargin, textW, textH, std::move(lines));
    // The first button is the default one; the buttons sit at the right, the last rightmost.
    int y = h - kMargin - kButtonHeight;
    int x = w - buttons * (kButtonWidth + kMargin);
    Fl_Button* first =
        new Fl_Return_Button(x, y, kButtonWidth, kButtonHeight, question ? "Yes" : "OK");
    first->callback(&Answered, &answer);
    answer.buttons.emplace_back(first, question ? IDYES : IDOK);
    if (question) {
        auto* no = new Fl_Button(x + kButtonWidth + kMargin, y, kButtonWidth, kButtonHeight, "No");
        no->callback(&Answered, &answer);
        answer.buttons.emplace_back(no, IDNO);
    }
    window.end();
    Fl_Group::current(current);
    // Escape and the close button hide the box: the answer stays the one for Escape.
    window.callback([](Fl_Widget* w, void*) { w->hide(); });
    window.set_modal();
    FltkCentreOverMainWindow(window);

    struct Depth {
        int& depth;
        explicit Depth(int& d) : depth(d) { ++depth; }
        ~Depth() { --depth; }
    } depth(m_modalDepth);
    window.show();
    // CancelModal hides the box: it then answers as on Escape.
    while (window.shown() && !m_cancelModal) {
        Fl::wait(kWaitForever);
        Drain();
    }
    window.hide();
    return answer.value;
}
