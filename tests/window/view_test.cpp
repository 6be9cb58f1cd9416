// The minimal view: panes created and placed, pane selection, and the frame diagram.
#include <gtest/gtest.h>

#include "platform/headless/headless.h"
#include "platform/painter.h"
#include "support/temp_env.h"
#include "view/wavelark_view.h"

namespace {
// One recorded painter call. Fields that a kind of call does not use keep neutral values, so a
// "fill" has a default pen and a "line" a default fill.
struct Op {
    std::string kind;
    Rect rect;
    Color pen, fill;
    int width = 0;
    std::u16string text;
};

class RecordingPainter : public Painter {
  public:
    explicit RecordingPainter(Rect client) : m_client(client) {}
    Rect ClientRect() const override { return m_client; }
    void FillRect(const Rect& r, Color c) override { ops.push_back({"fill", r, {}, c, 0, {}}); }
    void Line(int x1, int y1, int x2, int y2, Color pen, int w) override {
        // The end points travel in the rectangle: left/top is the start and right/bottom the end,
        // so a test reads a horizontal line's y from rect.top.
        ops.push_back({"line", Rect{x1, y1, x2, y2}, pen, {}, w, {}});
    }
    void Rectangle(const Rect& r, Color pen, int w, Color fill) override {
        ops.push_back({"rect", r, pen, fill, w, {}});
    }
    void Text(int x, int y, const std::u16string& t, const Font&, Color, const Rect&) override {
        ops.push_back({"text", Rect{x, y, x, y}, {}, {}, 0, t});
    }
    // Bitmaps leave no entry, so they never count towards ops.size().
    void DrawBitmap(int, int, const Bitmap&) override {}
    std::vector<Op> ops;

  private:
    Rect m_client;
};

class ViewTest : public ::testing::Test {
  protected:
    // A fatal failure here makes gtest skip the test body, so no test runs on a view that was not
    // created.
    void SetUp() override { ASSERT_TRUE(view.CreateView(nullptr, Rect{0, 0, 600, 400})); }
    // Members are built in this order and destroyed in reverse: the environment and the headless
    // window system are in place before the view exists, and the view goes before the environment
    // does.
    TempEnvironment env;
    HeadlessWindowSystem& hl = InstallHeadless();
    CWavelarkView view;
};

TEST_F(ViewTest, PanesAreCreatedWithTheirIdsAndPlaced) {
    ASSERT_TRUE(hl.FindPane(IDC_HTML_DOC));
    ASSERT_TRUE(hl.FindPane(IDC_HTML_LIST));
    ASSERT_TRUE(hl.FindPane(IDC_HTML_FRAMES));
    EXPECT_FALSE(hl.FindPane(IDC_HTML_DOC)->ShrinkEnabled());
    EXPECT_TRUE(view.DocPane()->IsVisible());
    EXPECT_FALSE(view.ListPane()->IsVisible());
    EXPECT_FALSE(view.FramePane()->IsVisible());
    // Odd sizes expose the rounding. The document pane is one pixel larger than the area each way,
    // 302 by 202. The frame pane starts at 201 / 2 + 1 = 101 and is 101 high, so it ends at 202 as
    // well.
    view.Move(Rect{0, 0, 301, 201});
    Rect doc = view.DocPane()->GetWindowRect();
    EXPECT_EQ(doc.Width(), 302);
    EXPECT_EQ(doc.Height(), 202);
    Rect frames = view.FramePane()->GetWindowRect();
    EXPECT_EQ(frames.top, 201 / 2 + 1);
    EXPECT_EQ(frames.Height(), 201 / 2 + 1);
}

TEST_F(ViewTest, ListPaneIsRewrittenOnlyWhenItsKindChanges) {
    int history = 0, favorites = 0;
    CWavelarkView::DocumentLink link;
    link.writeHistoryPage = [&] { ++history; };
    link.writeFavoritesPage = [&] { ++favorites; };
    view.SetDocumentLink(link);
    view.ExecuteCommand(ID_VIEW_HISTORY);
    view.ExecuteCommand(ID_VIEW_HISTORY);
    EXPECT_EQ(history, 0); // the list pane already holds the history page
    view.ExecuteCommand(ID_VIEW_FAVORITES);
    EXPECT_EQ(favorites, 1);
    // Going back counts as a change of kind, because the favorites page replaced the history page
    // in between.
    view.ExecuteCommand(ID_VIEW_HISTORY);
    EXPECT_EQ(history, 1);
    EXPECT_TRUE(view.ListPane()->IsVisible());
    EXPECT_FALSE(view.DocPane()->IsVisible());
    EXPECT_EQ(view.m_bHistoryShown, 1);
}

TEST_F(ViewTest, PaneCommandsAreDisabledWhileBusy) {
    bool busy = true;
    CWavelarkView::DocumentLink link;
    // Captured by reference, so clearing `busy` further down takes effect without setting the link
    // again.
    link.isBusy = [&] { return busy; };
    view.SetDocumentLink(link);
    for (unsigned id : {ID_VIEW_FAVORITES, ID_VIEW_DOCUMENT, ID_VIEW_HISTORY})
        EXPECT_FALSE(view.ExecuteCommand(id)) << id;
    EXPECT_TRUE(view.ExecuteCommand(ID_VIEW_LOADIMAGES)); // stays enabled
    busy = false;
    EXPECT_TRUE(view.ExecuteCommand(ID_VIEW_HISTORY));
}

TEST_F(ViewTest, DiagramIsOnlyTheMiddleLinesBeforeAnyFrameset) {
    RecordingPainter p(Rect{0, 0, 600, 400});
    view.Paint(p);
    // Fatal, because the checks below index entries 0 to 2. With a height of 400 the middle is
    // 200: the white line lies at 199, the black one at 200.
    ASSERT_EQ(p.ops.size(), 3u);
    EXPECT_EQ(p.ops[0].kind, "fill");
    EXPECT_EQ(p.ops[0].fill, (Color{128, 128, 255}));
    EXPECT_EQ(p.ops[1].rect.top, 199);
    EXPECT_EQ(p.ops[1].pen, (Color{255, 255, 255}));
    EXPECT_EQ(p.ops[2].rect.top, 200);
    EXPECT_EQ(p.ops[2].pen, (Color{0, 0, 0}));
}

TEST_F(ViewTest, DiagramScalesFramesAndNumbersOnlyLargeOnes) {
    view.m_nFrames = 2;
    // The last two values are width and height, not edges: the second frame starts at y 384 and is
    // 384 high.
    view.m_frameRects[0] = FrameRect{0, 0, 1024, 384};
    view.m_frameRects[1] = FrameRect{0, 384, 110, 384};
    RecordingPainter p(Rect{0, 0, 600, 400});
    view.Paint(p);
    // The diagram is 170 by 128, which is 1024 by 768 divided by 6. It is centred across the width
    // and in the upper half of the height, giving offsets 215 and 36.
    int xOff = (600 - 170) / 2, yOff = (200 - 128) / 2;
    std::vector<Op> rects, texts;
    for (auto& op : p.ops) {
        if (op.kind == "rect")
            rects.push_back(op);
        if (op.kind == "text")
            texts.push_back(op);
    }
    // Two rectangles per frame: first one with a pen of width 3, shifted right by 2, then the
    // outline. Index 3 is therefore the second frame's outline, with its top at 36 + 64 = 100.
    ASSERT_EQ(rects.size(), 4u);
    EXPECT_EQ(rects[0].rect.left, xOff + 2);
    EXPECT_EQ(rects[0].width, 3);
    EXPECT_EQ(rects[1].rect.left, xOff);
    EXPECT_EQ(rects[1].rect.right, xOff + 1024 / 6 - 6);
    EXPECT_EQ(rects[1].pen, (Color{255, 0, 0}));
    EXPECT_EQ(rects[3].rect.top, yOff + 384 / 6);
    ASSERT_EQ(texts.size(), 1u); // the narrow second frame gets no number
    EXPECT_EQ(texts[0].text, u"1");
}

TEST_F(ViewTest, SmallWindowsGiveNegativeOffsetsNearTheWindow) {
    view.m_nFrames = 1;
    view.m_frameRects[0] = FrameRect{0, 0, 1024, 768};
    RecordingPainter p(Rect{0, 0, 100, 100});
    view.Paint(p);
    for (auto& op : p.ops)
        if (op.kind == "rect") {
            // (100 - 170) / 2 is -35, and -33 for the rectangles with the wide pen, so the offset
            // must be computed with signed numbers.
            EXPECT_EQ(op.rect.left, (100 - 170) / 2 + (op.width == 3 ? 2 : 0));
            EXPECT_GT(op.rect.top, -100);
        }
}
} // namespace
