// The page engine's pane under the real pointer and keys (XTest): a drag,
// a double and a triple click select text, drawn highlighted, Ctrl+A selects the page,
// Ctrl+C copies; the selections are read back from the X server's CLIPBOARD and PRIMARY
// (xclip). Hovering a link shows its address on the pane's status line and leaving it
// hides the line; the scrolling keys move the page. Screenshots (pane_pointer_* in
// $WAVELARK_SHOTS, else /tmp/wavelark-shots) are for a person to look at.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "desktop/main_frame_pane.h"
#include "gui/gui_support.h"
#include "gui/png_writer.h"
#include "platform/fltk/fltk_engine_pane.h"
#include "platform/fltk/fltk_screen_testing.h"
#include "platform/fltk/fltk_testing.h"
#include "platform/html_pane.h"
#include "platform/window_system.h"
#include "support/child_wait.h"
#include "support/temp_env.h"
#include "support/x_input.h"
#include "ui/main_frame.h"

namespace {
// Both colours are searched for as exact values in pixels read back from the screen, so they must
// equal what the pane draws; a change of either colour in the pane has to be made here too. The
// tests send input through xdotool, pump the loop until the pane's own state shows that the input
// arrived, and only then judge pixels or the X selections.
constexpr uint32_t kSelection = 0xB4D5FE, kStatusLine = 0xEEEEF2;

// The ids are what Of and Middle look up, and the wording, the line break and the order of the
// blocks are mirrored by PageText, so the two functions change together. The sixty closing lines
// make the page taller than the view, which the scrolling tests depend on.
std::string Page() {
    std::string html = "<html><body style='margin:10px; background:#ffffff'>"
                       "<p id=first>The first paragraph of words.</p>"
                       "<p id=second>A second one, <span id=word>Wavelark</span> in it,<br>"
                       "broken in two lines.</p>"
                       "<p><a id=link href='two.html'>a link to two</a></p>"
                       "<a href='three.html'><div id=inlink>a block in a link</div></a>";
    for (int i = 0; i < 60; ++i)
        html += "<p>Line " + std::to_string(i) + " of the long page.</p>";
    return html + "</body></html>";
}

std::string PageText() {
    std::string text = "The first paragraph of words.\nA second one, Wavelark in it,\n"
                       "broken in two lines.\na link to two\na block in a link";
    for (int i = 0; i < 60; ++i)
        text += "\nLine " + std::to_string(i) + " of the long page.";
    return text;
}

// The text of X selection `which` ("clipboard" or "primary") as xclip reads it, while the
// toolkit answers the request (at most ten seconds).
std::string ReadSelection(const char* which) {
    int fds[2];
    if (pipe(fds) != 0)
        return "(no pipe)";
    // The reader has to be another process: when the pane owns the selection, this process must
    // keep running its event loop to answer xclip's request.
    pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], 1);
        close(fds[0]);
        close(fds[1]);
        execlp("xclip", "xclip", "-o", "-selection", which, static_cast<char*>(nullptr));
        // Reached only when xclip could not be started. _exit leaves without running the exit
        // handlers and stdio flushes copied from the test process; the parent then simply reads an
        // empty text.
        _exit(127);
    }
    // The parent's copy of the write end must go, or read would never report the end of the output
    // after xclip exits.
    close(fds[1]);
    // A blocking read would stop the loop that has to serve the selection, and xclip would wait
    // for an answer that cannot come.
    fcntl(fds[0], F_SETFL, O_NONBLOCK);
    std::string out;
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        char buf[4096];
        ssize_t n = read(fds[0], buf, sizeof buf);
        if (n > 0) {
            // Output may arrive in several pieces, and a read may fill the buffer, so pieces are
            // joined until the end of the stream.
            out.append(buf, size_t(n));
        } else if (n == 0 || errno != EAGAIN || std::chrono::steady_clock::now() > end) {
            // Zero is the end of the output, EAGAIN means nothing to read yet, and other errors
            // end the reading. The deadline counts only when no data is waiting; whatever was read
            // until then is still returned.
            break;
        } else {
            FltkPump(0.02);
        }
    }
    // Closed before the wait: an xclip still writing then fails on the broken pipe and does not
    // hang on a full one.
    close(fds[0]);
    WaitFor(pid, 5);
    return out;
}

// Waits until the selection reads `want`; answers what it read last.
std::string SelectionBecomes(const char* which, const std::string& want) {
    std::string got;
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The selection is read at least once, and the deadline is looked at only between reads. Since
    // one read may itself take ten seconds, a failing call can last about twenty. A mismatch is
    // not reported here: callers compare the answer with the wanted text.
    do {
        got = ReadSelection(which);
    } while (got != want && std::chrono::steady_clock::now() < end);
    return got;
}

// Counts exact matches of the low 24 bits, with no tolerance, so the blended edges of letters are
// left out and the tests ask for modest minimum counts. The right and bottom edges are exclusive
// and the rectangle is clipped to the bitmap: x from -5 to 10 in a bitmap 8 wide looks at columns
// 0 to 7. An empty bitmap or rectangle gives 0.
int CountNear(const Bitmap& b, uint32_t rgb, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = std::max(0, y0); y < std::min(b.height, y1); ++y)
        for (int x = std::max(0, x0); x < std::min(b.width, x1); ++x)
            if ((b.pixels[size_t(y) * b.width + x] & 0xFFFFFF) == rgb)
                ++n;
    return n;
}

class PanePointerDisplayTest : public MainFramePaneTest {
  protected:
    void SetUp() override {
        OpenFrame(Page(), [](Window& pane) {
            ASSERT_TRUE(IsFltkEnginePane(pane));
            const char16_t* base = u"http://127.0.0.1:9/dir/page.html";
            pane.SendMessage(DTM_SETBASEURL, 0, reinterpret_cast<LParam>(base));
        });
        // An assertion or a skip inside OpenFrame returns from that function alone, so it has to
        // be asked about here before going on.
        if (HasFatalFailure() || IsSkipped())
            return;
        ASSERT_EQ(system("command -v xclip >/dev/null"), 0)
            << "xclip is missing (tools/deps.sh installs it)";
    }
    // The rectangle is in the pane's coordinates. A missing element is recorded as a failure but
    // does not stop the test, which goes on with the empty rectangle.
    Rect Of(const std::string& id) {
        Rect r = FltkEnginePaneElementRect(*pane, id);
        EXPECT_FALSE(r.Width() == 0 || r.Height() == 0) << "no element " << id;
        return r;
    }
    // A point of the pane (client coordinates) on the screen, for xdotool.
    std::string Point(int x, int y) {
        // The point may lie outside the pane; the drag below the page uses that.
        return std::to_string(screen.left + x) + " " + std::to_string(screen.top + y);
    }
    std::string Middle(const std::string& id) {
        Rect r = Of(id);
        return Point((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    // The shot starts at the pane's top left corner, so rectangles from Of can be used on it
    // without conversion.
    Bitmap Shot(const std::string& name) { return PaneShot("pane_pointer_" + name); }
};

TEST_F(PanePointerDisplayTest, ADragSelectsHighlightedAndCopiesToBothSelections) {
    // From the first paragraph's first letter to beyond the end of the second's first line.
    Rect first = Of("first"), second = Of("second");
    // The selection follows the held button while it moves.
    XdoTool("mousemove " + Point(first.left + 1, (first.top + first.bottom) / 2) + " mousedown 1");
    // xdotool only hands its events to the X server; the pane sees them when the loop runs.
    // Waiting for the press here, and for a first selection after the next move, checks the drag
    // stage by stage while the button is still down.
    ASSERT_TRUE(PumpUntil([&] { return FltkEnginePanePressed(*pane); }));
    XdoTool("mousemove " + Point(first.right - 40, first.bottom + 2));
    ASSERT_TRUE(PumpUntil([&] { return !FltkEnginePaneSelection(*pane).empty(); }));
    // The paragraph's box is wider than its words, so this point lies past the end of its first
    // line and the whole line is taken, but nothing of the line after the br.
    XdoTool("mousemove " + Point(second.right - 4, second.top + 6));
    const std::string want = "The first paragraph of words.\nA second one, Wavelark in it,";
    ASSERT_TRUE(PumpUntil([&] { return FltkEnginePaneSelection(*pane) == want; }))
        << FltkEnginePaneSelection(*pane);
    EXPECT_TRUE(log->Of(NM_HOTSPOT).empty());
    XdoTool("mouseup 1");
    EXPECT_EQ(SelectionBecomes("primary", want), want) << "a selection made goes to PRIMARY";
    Bitmap shot = Shot("drag");
    EXPECT_GT(CountNear(shot, kSelection, first.left, first.top, first.right, first.bottom), 200)
        << "the selected words are drawn on the selection's colour";
    // The check spans the pane's full width and starts 20 pixels under the second paragraph.
    EXPECT_EQ(CountNear(shot, kSelection, 0, second.bottom + 20, screen.Width(), screen.Height()),
              0)
        << "nothing below the selection is highlighted";
    EXPECT_TRUE(log->Of(NM_HOTSPOT).empty());

    XdoTool("key ctrl+c");
    EXPECT_EQ(SelectionBecomes("clipboard", want), want);

    // A click elsewhere ends the selection: nothing is drawn highlighted any more.
    XdoTool("mousemove " + Middle("first") + " click 1");
    // The screen is read afresh on each try, because the repaint may come later than the click. A
    // failed read must count as "not yet": an empty bitmap has no highlighted pixels and would
    // pass at once.
    ASSERT_TRUE(PumpUntil([&] {
        Bitmap b;
        return FltkReadScreen(screen, b) && CountNear(b, kSelection, 0, 0, b.width, b.height) == 0;
    }));
}

TEST_F(PanePointerDisplayTest, ADragHeldBelowThePageScrollsItAndSelectsOn) {
    Rect first = Of("first");
    XdoTool("mousemove " + Point(first.left + 1, (first.top + first.bottom) / 2) + " mousedown 1");
    ASSERT_TRUE(PumpUntil([&] { return FltkEnginePanePressed(*pane); }));
    // Below the pane's bottom edge and held still there: the page keeps scrolling.
    XdoTool("mousemove " + Point(first.left + 60, screen.Height() + 12));
    // No further motion is sent, so the scrolling has to go on by itself while the button is held.
    EXPECT_TRUE(PumpUntil([&] { return FltkEnginePaneScroll(*pane) > 400; }))
        << FltkEnginePaneScroll(*pane);
    XdoTool("mouseup 1");
    // The release must have been handled before the selection and the scroll position are read, or
    // both could still be changing.
    ASSERT_TRUE(PumpUntil([&] { return !FltkEnginePanePressed(*pane); }));
    const std::string text = FltkEnginePaneSelection(*pane);
    EXPECT_EQ(text.rfind("The first paragraph of words.\nA second one", 0), 0u) << text;
    EXPECT_NE(text.find("\nLine 20 of the long page."), std::string::npos) << text;
    const int scrolled = FltkEnginePaneScroll(*pane);
    FltkPump(0.2);
    EXPECT_EQ(FltkEnginePaneScroll(*pane), scrolled) << "the release stops the scrolling";
    Shot("drag_scrolled");
}

TEST_F(PanePointerDisplayTest, ADoubleClickTakesAWordATripleClickTheParagraph) {
    // Both clicks go out in one xdotool run, 80 ms apart, so the time taken to start a process
    // does not come between them.
    XdoTool("mousemove " + Middle("word") + " click --repeat 2 --delay 80 1");
    EXPECT_EQ(SelectionBecomes("primary", "Wavelark"), "Wavelark");
    Bitmap word = Shot("double_click");
    Rect w = Of("word");
    EXPECT_GT(CountNear(word, kSelection, w.left, w.top, w.right, w.bottom), 50);
    // Looks at the strip left of the word over the pane's whole height, keeping 2 pixels away from
    // the word's edge.
    EXPECT_EQ(CountNear(word, kSelection, 0, 0, w.left - 2, screen.Height()), 0)
        << "only the word is highlighted";

    XdoTool("mousemove " + Middle("word") + " click --repeat 3 --delay 80 1");
    const std::string paragraph = "A second one, Wavelark in it,\nbroken in two lines.";
    EXPECT_EQ(SelectionBecomes("primary", paragraph), paragraph);
    Shot("triple_click");
    XdoTool("key ctrl+c");
    EXPECT_EQ(SelectionBecomes("clipboard", paragraph), paragraph);
}

TEST_F(PanePointerDisplayTest, TheSelectionOutlivesTheZoomsThatBuildThePageAgain) {
    // From the first paragraph's first letter to the middle of the word of the second.
    Rect first = Of("first");
    XdoTool("mousemove " + Point(first.left + 1, (first.top + first.bottom) / 2) + " mousedown 1");
    ASSERT_TRUE(PumpUntil([&] { return FltkEnginePanePressed(*pane); }));
    XdoTool("mousemove " + Point(first.right - 40, first.bottom + 2));
    ASSERT_TRUE(PumpUntil([&] { return !FltkEnginePaneSelection(*pane).empty(); }));
    XdoTool("mousemove " + Middle("word"));
    // The exact letter under the word's middle depends on the font, so the test waits for a piece
    // of the text and later takes the selection as it is for its reference.
    ASSERT_TRUE(PumpUntil([&] {
        return FltkEnginePaneSelection(*pane).find("A second") != std::string::npos;
    })) << FltkEnginePaneSelection(*pane);
    XdoTool("mouseup 1");
    const std::string before = FltkEnginePaneSelection(*pane);
    EXPECT_EQ(SelectionBecomes("primary", before), before);
    // The page built again at other text sizes.
    const std::function<void()> rebuilds[] = {
        [&] { pane->SendMessage(DTM_SETZOOM, 150, 0); },
        [&] { pane->SendMessage(DTM_SETZOOM, 80, 0); },
    };
    int n = 0;
    for (const auto& rebuild : rebuilds) {
        SCOPED_TRACE(n);
        rebuild();
        FltkPump(0.2);
        EXPECT_EQ(FltkEnginePaneSelection(*pane), before);
        Bitmap b = Shot("selection_kept_" + std::to_string(n++));
        // Asked for again after each zoom, since the paragraph's place and size change with the
        // text size.
        Rect w = Of("first");
        EXPECT_GT(CountNear(b, kSelection, w.left, w.top, w.right, w.bottom), 100)
            << "the selection is still drawn";
    }
    XdoTool("key ctrl+c");
    EXPECT_EQ(SelectionBecomes("clipboard", before), before);
}

TEST_F(PanePointerDisplayTest, CtrlASelectsThePageAndCtrlCCopiesIt) {
    // The click gives the page the keyboard; without it Ctrl+A could go to another widget.
    XdoTool("mousemove " + Middle("first") + " click 1 key ctrl+a");
    ASSERT_TRUE(PumpUntil([&] {
        Bitmap b;
        return FltkReadScreen(screen, b) &&
               CountNear(b, kSelection, 0, 0, b.width, b.height) > 2000;
    }));
    Shot("select_all");
    XdoTool("key ctrl+c");
    // The expected text includes the lines below the visible part, so the copy has to come from
    // the page and not from what is drawn.
    EXPECT_EQ(SelectionBecomes("clipboard", PageText()), PageText());
    EXPECT_EQ(SelectionBecomes("primary", PageText()), PageText());
}

TEST_F(PanePointerDisplayTest, HoveringALinkShowsItsAddressOnTheStatusLine) {
    const std::u16string urlBox = frame->GetUrlBox().GetText();
    Rect link = Of("link");
    XdoTool("mousemove " + Middle("link"));
    ASSERT_TRUE(PumpUntil([&] { return !FltkEnginePaneStatus(*pane).empty(); }));
    EXPECT_EQ(FltkEnginePaneStatus(*pane), "http://127.0.0.1:9/dir/two.html");
    Bitmap shown = Shot("hover");
    // The status line is looked for in the lowest 40 pixels, and only in the left 200 columns.
    const int band = screen.Height() - 40;
    EXPECT_GT(CountNear(shown, kStatusLine, 0, band, 200, screen.Height()), 500)
        << "the status line along the bottom of the page";
    EXPECT_EQ(frame->GetUrlBox().GetText(), urlBox) << "the URL box is left alone";
    EXPECT_TRUE(log->Of(NM_HOTSPOT).empty());

    // Moves sideways at the same height, to blank space 200 pixels past the link's last word.
    XdoTool("mousemove " + Point(link.right + 200, (link.top + link.bottom) / 2));
    ASSERT_TRUE(PumpUntil([&] { return FltkEnginePaneStatus(*pane).empty(); }));
    // The status text is cleared before the screen need show it, so the pixels get a wait of their
    // own.
    ASSERT_TRUE(PumpUntil([&] {
        Bitmap b;
        return FltkReadScreen(screen, b) &&
               CountNear(b, kStatusLine, 0, band, 200, screen.Height()) == 0;
    })) << "the line goes when the pointer leaves the link";
    Shot("hover_gone");
}

TEST_F(PanePointerDisplayTest, TheStatusLineFollowsThePageTheKeysScrollUnderAStillPointer) {
    XdoTool("mousemove " + Middle("first") + " click 1"); // the keyboard to the page
    XdoTool("mousemove " + Middle("link"));
    ASSERT_TRUE(PumpUntil([&] { return !FltkEnginePaneStatus(*pane).empty(); }));
    const int band = screen.Height() - 40;
    // Waits until the screen agrees with the wanted state and answers false on timeout. With
    // false, up to 500 pixels of the colour may remain; the line counts as drawn only above that.
    auto statusDrawn = [&](bool drawn) {
        return PumpUntil([&] {
            Bitmap b;
            return FltkReadScreen(screen, b) &&
                   (CountNear(b, kStatusLine, 0, band, 200, screen.Height()) > 500) == drawn;
        });
    };
    // End brings plain lines under the pointer, Home the link again.
    XdoTool("key End");
    EXPECT_TRUE(PumpUntil([&] { return FltkEnginePaneStatus(*pane).empty(); }))
        << FltkEnginePaneStatus(*pane);
    EXPECT_TRUE(statusDrawn(false)) << "the line goes with the link";
    Shot("keys_hover_gone");
    XdoTool("key Home");
    EXPECT_TRUE(PumpUntil([&] {
        return FltkEnginePaneStatus(*pane) == "http://127.0.0.1:9/dir/two.html";
    })) << FltkEnginePaneStatus(*pane);
    EXPECT_TRUE(statusDrawn(true)) << "the line comes back with the link";
    Shot("keys_hover_back");
}

TEST_F(PanePointerDisplayTest, TheRightButtonAndTheMenuKeyAskForTheMenuOfWhatIsThere) {
    // What the pane asks its parent for: the link under the pointer, made absolute.
    struct Asked {
        std::string link;
        bool image = false;
    };
    std::vector<Asked> asked;
    // The notice may be read as NmPaneContext only once its code is known. Null links become empty
    // strings, which is how the cases below write "no link", and the text is copied because the
    // test reads it after the handler has returned.
    host->OnNotify([&](const NotifyHeader& h) -> LResult {
        if (h.code == NM_CONTEXTMENU) {
            auto& nm = reinterpret_cast<const NmPaneContext&>(h);
            asked.push_back({nm.link ? nm.link : "", nm.image != nullptr});
        }
        return 0;
    });
    // Each case moves the pointer first, the keyboard ones too, so the expected link is the one
    // under the pointer whichever way the menu is asked for.
    struct Case {
        const char* id;
        const char* input;
        const char* link;
    } cases[] = {
        {"link", "click 3", "http://127.0.0.1:9/dir/two.html"},
        {"first", "click 3", ""},
        // The middle of a block inside a link lies past its words: the block is the link.
        {"inlink", "click 3", "http://127.0.0.1:9/dir/three.html"},
        {"link", "key Menu", "http://127.0.0.1:9/dir/two.html"},
        {"second", "key shift+F10", ""},
    };
    XdoTool("mousemove " + Middle("first") + " click 1"); // the keyboard to the page
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.id) + " " + c.input);
        asked.clear();
        XdoTool("mousemove " + Middle(c.id) + " " + c.input);
        // Must be an assertion: the next lines read the first entry, which does not exist if no
        // notice came.
        ASSERT_TRUE(PumpUntil([&] { return !asked.empty(); }));
        EXPECT_EQ(asked[0].link, c.link);
        EXPECT_FALSE(asked[0].image);
    }
}

TEST_F(PanePointerDisplayTest, TheScrollingKeysMoveThePage) {
    XdoTool("mousemove " + Middle("first") + " click 1");
    const int max = FltkEnginePaneMaxScroll(*pane);
    ASSERT_GT(max, screen.Height());
    // The steps are a chain, each starting where the one before left the page, and no condition
    // holds yet at its own starting position. Reordering can spoil that: Home tried at the top
    // would pass without the key doing anything.
    struct Step {
        const char* key;
        std::function<bool(int before, int after)> moved;
    } steps[] = {
        {"Next", [](int b, int a) { return a > b + 100; }},          // Page Down
        {"Prior", [](int, int a) { return a == 0; }},                // Page Up
        {"Down", [](int b, int a) { return a > b && a < b + 100; }}, // a line
        {"Up", [](int, int a) { return a == 0; }},                   // back
        {"End", [max](int, int a) { return a == max; }},             // the bottom
        {"shift+space", [](int b, int a) { return a < b - 100; }},   // a page up
        {"Home", [](int, int a) { return a == 0; }},                 // the top
        {"space", [](int b, int a) { return a > b + 100; }},         // a page down
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.key);
        // Taken before the key is sent, as the conditions compare the new position with it: Next
        // from 0 passes only beyond 100, while Down from 0 must end between 1 and 99.
        const int before = FltkEnginePaneScroll(*pane);
        XdoTool(std::string("key ") + s.key);
        EXPECT_TRUE(PumpUntil([&] { return s.moved(before, FltkEnginePaneScroll(*pane)); }))
            << "from " << before << " to " << FltkEnginePaneScroll(*pane);
    }
    Shot("keys");
}

} // namespace
