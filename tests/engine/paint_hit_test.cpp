// The paint list (what is drawn for a region, in stacking order) and the hit test.
#include <gtest/gtest.h>

#include "platform/engine/hit_test.h"
#include "platform/engine/paint_list.h"
#include "tests/engine/layout_fixture.h"

namespace engine::test {
namespace {

// Builds box trees, lays them out and checks the paint list made for a band of the page, along
// with what a hit test finds at a point. Boxes are added to a LayoutFixture, Run lays them out,
// and then Paint or HitTest reads the tree. Background gives boxes a colour, so that they produce
// an item to look for; Texts and Describe reduce items to strings. UnorderedPage adds a
// PaintIndex, whose results must agree with those found without it.
Mod Background(uint8_t r, uint8_t g, uint8_t b, Mod more = nullptr) {
    return [=](ComputedStyle& s) {
        s.background_color = Color::Rgb(r, g, b);
        // Runs after the colour is set, so it may override it. The test for null is needed because
        // calling an empty function would throw.
        if (more)
            more(s);
    };
}

PaintList Paint(const LayoutFixture& f, float y, float h, float scroll_y = 0) {
    PaintOptions o;
    // The region is in page coordinates and is set apart from the scroll: y picks the band to
    // paint, while scroll_y moves boxes fixed to the window.
    o.region = {0, y, 800, h};
    o.scroll_y = scroll_y;
    return BuildPaintList(f.tree, o);
}

std::vector<std::string> Texts(const PaintList& list) {
    std::vector<std::string> out;
    for (const PaintItem& it : list.items)
        if (it.kind == PaintItem::kText)
            out.emplace_back(list.text(it));
    return out;
}

TEST(PaintList, OnlyTheRegionIsPainted) {
    LayoutFixture f;
    for (int i = 0; i < 2000; ++i)
        f.Text(f.Block(f.root), "para " + std::to_string(i));
    f.Run();
    // Each paragraph is one 16px line, so number 1000 starts at y = 16000. The band ends at 16600,
    // and paragraph 1037, at 16592, is the last to start inside it.
    PaintList list = Paint(f, 16000, 600);
    std::vector<std::string> texts = Texts(list);
    // Paragraph 1000 starts the region; a margin of lines either side may come along.
    EXPECT_NE(std::find(texts.begin(), texts.end(), "para 1000"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "para 1037"), texts.end());
    // Allows 256px of margin on both sides: 1112 / 16 gives 69 whole lines, and 4 are added for
    // slack. A list of all 2000 paragraphs would fail here.
    EXPECT_LE(texts.size(), size_t(600 + 2 * 256) / 16 + 4);
    EXPECT_EQ(std::find(texts.begin(), texts.end(), "para 0"), texts.end());
    EXPECT_EQ(std::find(texts.begin(), texts.end(), "para 1999"), texts.end());
}

// A long page whose boxes do not lie in tree order: an absolute box placed at the top
// from late in the tree, a box fixed to the window, a tall float, a relatively moved box, a block
// its negative margin pulls up over the ones before, text taller than its lines, inline boxes with
// thick padding, and a nested run of many blocks.
struct UnorderedPage {
    LayoutFixture f;
    UnorderedPage() {
        for (int i = 0; i < 200; ++i) {
            Mod mod = nullptr;
            if (i == 150)
                mod = [](ComputedStyle& s) {
                    s.position = Position::Absolute;
                    s.offset.top = Px(5);
                    s.width = Px(90);
                };
            else if (i == 170)
                mod = [](ComputedStyle& s) {
                    s.position = Position::Fixed;
                    s.offset.top = Px(0);
                    s.height = Px(30);
                    s.background_color = Color::Rgb(4, 5, 6);
                };
            else if (i == 40)
                mod = [](ComputedStyle& s) {
                    s.float_ = Float::Left;
                    s.width = Px(60);
                    // At 700px the float reaches past more than forty 16px lines, so a band far
                    // below its neighbours in the tree still has to draw it.
                    s.height = Px(700);
                };
            else if (i == 60)
                mod = [](ComputedStyle& s) {
                    s.position = Position::Relative;
                    s.offset.top = Px(-100);
                };
            else if (i == 90)
                mod = [](ComputedStyle& s) { s.margin.top = Px(-400); };
            else if (i == 120)
                mod = [](ComputedStyle& s) {
                    // A 60px font on 4px lines gives text that reaches well outside the height its
                    // block adds to the flow.
                    s.font_size = 60;
                    s.line_height = {LineHeight::kPx, 4};
                };
            BoxId b = f.Block(f.root, mod);
            if (i == 100) {
                BoxId span = f.Span(b, [](ComputedStyle& s) {
                    s.padding = All(Px(30));
                    s.border_top = s.border_bottom = Solid(4);
                    s.background_color = Color::Rgb(1, 2, 3);
                });
                f.Text(span, "padded words");
            } else if (i == 130) {
                // Forty lines put 640px of content under a single child of the root, so a band may
                // cross that child and yet need few of its descendants.
                for (int k = 0; k < 40; ++k)
                    f.Text(f.Block(b), "nested " + std::to_string(k));
            } else {
                f.Text(b, "block " + std::to_string(i) + " with a few words");
            }
        }
        f.Run();
        // The index is made from the laid-out tree, so it has to come after Run. No later code
        // here changes the tree, which keeps the two in step.
        index.Build(f.tree);
    }
    // The band (y, h) of the page with the window's top at `scroll`.
    PaintList Paint(float y, float h, bool indexed, float scroll = 0) const {
        PaintOptions o;
        o.region = {0, y, 800, h};
        o.scroll_y = scroll;
        // A null index makes BuildPaintList work from the tree alone, which gives the reference
        // result.
        o.index = indexed ? &index : nullptr;
        return BuildPaintList(f.tree, o);
    }
    PaintIndex index;
};

// Turns an item into a string so that items of different lists can be compared; the text has to be
// fetched through the list the item came from. Kind, box, position and text count. Width, height
// and colour do not, so a difference there goes unnoticed.
std::string Describe(const PaintList& list, const PaintItem& it) {
    return std::to_string(int(it.kind)) + " box " + std::to_string(it.box) + " at " +
           std::to_string(it.rect.x) + "," + std::to_string(it.rect.y) + " " +
           std::string(list.text(it));
}

TEST(PaintList, ABandPaintsWhatTheWholePageDrawsOverIt) {
    UnorderedPage page;
    ASSERT_FALSE(page.index.empty());
    // The region runs from -1000 to 999000, far past both ends of the page, so this list holds
    // what any band could need.
    const PaintList whole = page.Paint(-1000, 1e6f, false);
    const float bottom = page.f[page.f.root].extent_bottom;
    for (float height : {1.f, 40.f, 600.f}) {
        // Steps of 37 are 5 more than two 16px lines, so successive bands cut the lines at
        // different heights instead of meeting the same edge again and again. Starting at -600
        // also covers bands above the page.
        for (float y = -600; y < bottom + 100; y += 37) {
            SCOPED_TRACE("band " + std::to_string(y) + " +" + std::to_string(height));
            // The index leaves out only children that draw nothing there, the box fixed
            // to the window at the band's top among what it keeps.
            const float scroll = y;
            const PaintList with = page.Paint(y, height, true, scroll);
            const PaintList without = page.Paint(y, height, false, scroll);
            // Stops the test on a mismatch, because the loop below indexes both lists by the same
            // i. Comparing index by index checks the painting order too.
            ASSERT_EQ(with.items.size(), without.items.size());
            for (size_t i = 0; i < with.items.size(); ++i)
                ASSERT_EQ(Describe(with, with.items[i]), Describe(without, without.items[i]));
            EXPECT_NE(std::find_if(with.items.begin(), with.items.end(),
                                   [&](const PaintItem& it) { return it.fixed; }),
                      with.items.end());
            // Whatever the whole page draws across the band is in the band's list.
            const PaintList unscrolled = page.Paint(y, height, true);
            // This list is made with scroll 0, as the whole-page list was. With another scroll the
            // fixed box would have a different y, and its description would not match.
            std::vector<std::string> band;
            for (const PaintItem& it : unscrolled.items)
                band.push_back(Describe(unscrolled, it));
            for (const PaintItem& it : whole.items) {
                // Clip items draw nothing themselves, so they are left out of the search.
                if (it.kind == PaintItem::kPushClip || it.kind == PaintItem::kPopClip ||
                    !PaintRect{0, y, 800, height}.Intersects(it.rect.y, it.rect.y + it.rect.height))
                    continue;
                const std::string d = Describe(whole, it);
                // One direction is checked: the band may hold more than it needs, as items just
                // outside it are harmless, but it may not miss one.
                EXPECT_NE(std::find(band.begin(), band.end(), d), band.end()) << d;
            }
        }
    }
    // The hit test finds the same with the index as without.
    for (float y = -600; y < bottom; y += 23)
        for (float x : {2.f, 40.f, 300.f}) {
            // The two zeros are the scroll offsets. The float is 60px wide, so x = 2 and 40 can
            // fall on it while 300 lies beside it.
            const HitResult a = HitTest(page.f.tree, x, y, 0, 0, &page.index);
            const HitResult b = HitTest(page.f.tree, x, y);
            EXPECT_EQ(a.box, b.box) << x << "," << y;
        }
}

TEST(PaintList, StackingOrder) {
    LayoutFixture f(Background(0, 0, 0)); // the root paints the canvas itself
    auto h = [](Mod more) {
        return [=](ComputedStyle& s) {
            s.height = Px(10);
            more(s);
        };
    };
    // Boxes are created in an order unlike the expected one, so painting in tree order would fail.
    // The text block comes after the float in the tree, yet its background is painted before the
    // float and its text after it.
    BoxId a = f.Block(f.root, Background(1, 0, 0, h([](ComputedStyle&) {})));
    BoxId pos = f.Block(f.root, Background(2, 0, 0, h([](ComputedStyle& s) {
                                               s.position = Position::Relative;
                                               s.z_index_auto = false;
                                               s.z_index = 1;
                                           })));
    BoxId neg = f.Block(f.root, Background(3, 0, 0, h([](ComputedStyle& s) {
                                               s.position = Position::Relative;
                                               s.z_index_auto = false;
                                               s.z_index = -1;
                                           })));
    BoxId autoz = f.Block(
        f.root, Background(4, 0, 0, h([](ComputedStyle& s) { s.position = Position::Relative; })));
    BoxId fl = f.Block(f.root, Background(5, 0, 0, h([](ComputedStyle& s) {
                                              s.float_ = Float::Left;
                                              s.width = Px(10);
                                          })));
    BoxId text_block = f.Block(f.root, Background(6, 0, 0));
    f.Text(text_block, "x");
    f.Run();
    std::vector<BoxId> order;
    // The loop binds to a member of the temporary list, which keeps the whole list alive until the
    // loop ends.
    for (const PaintItem& it : Paint(f, 0, 600).items)
        if (it.kind == PaintItem::kBackground || it.kind == PaintItem::kText)
            order.push_back(it.box);
    const BoxId text = f[text_block].first_child;
    // Negative z first, then blocks in flow, floats, text, z auto and then positive z.
    EXPECT_EQ(order, (std::vector<BoxId>{neg, a, text_block, fl, text, autoz, pos}));
}

TEST(PaintList, TextBordersDecorationsAndCanvas) {
    // No root background is given here, unlike in the tests that pass one to the fixture. That is
    // what lets the body's colour go to the canvas; a root with its own colour would keep it on
    // the body's box.
    LayoutFixture f;
    BoxId body = f.Block(f.root, Background(10, 20, 30));
    BoxId b = f.Block(body, [](ComputedStyle& s) { s.width = Px(60); });
    BoxId span = f.Span(b, [](ComputedStyle& s) {
        s.border_left = s.border_right = s.border_top = s.border_bottom = Solid(1);
        s.text_decorations_in_effect = kUnderline;
    });
    // Nine glyphs need 72px and the block has 60px, so the text wraps at the space. This gives two
    // text items, two border items and two underlines.
    f.Text(span, "aaaa bbbb");
    f.Run();
    PaintList list = Paint(f, 0, 600);
    // The body's background paints the canvas, not a box.
    EXPECT_EQ(list.canvas, Color::Rgb(10, 20, 30));
    std::vector<Sides> borders;
    int underlines = 0;
    for (const PaintItem& it : list.items) {
        EXPECT_FALSE(it.kind == PaintItem::kBackground && it.box == body);
        if (it.kind == PaintItem::kBorder && it.box == span)
            borders.push_back(it.widths);
        if (it.kind == PaintItem::kDecoration) {
            ++underlines;
            EXPECT_GT(it.rect.y, 12); // below the baseline of the line it is on
        }
    }
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"aaaa", "bbbb"}));
    ASSERT_EQ(borders.size(), 2u);
    // A box split over two lines: no right border on the first part, no left on the second.
    EXPECT_EQ(borders[0].left, 1);
    EXPECT_EQ(borders[0].right, 0);
    EXPECT_EQ(borders[1].left, 0);
    EXPECT_EQ(borders[1].right, 1);
    EXPECT_EQ(underlines, 2);
}

TEST(PaintList, BackgroundImagesAreDrawn) {
    LayoutFixture f(Background(0, 0, 0));
    BoxId b = f.Block(f.root, [](ComputedStyle& s) {
        s.height = Px(50);
        s.background_image = "stripes.png";
        s.border_left = s.border_top = s.border_right = s.border_bottom = Solid(5);
    });
    f.Run();
    PaintList list = Paint(f, 0, 600);
    auto it = std::find_if(list.items.begin(), list.items.end(), [](const PaintItem& i) {
        return i.kind == PaintItem::kBackgroundImage;
    });
    ASSERT_NE(it, list.items.end());
    EXPECT_EQ(it->box, b);
    EXPECT_EQ(it->style->background_image, "stripes.png");
    // The image is painted over the border box, 50 + 5 + 5 = 60px high, but positioned from the
    // padding box, which starts 5px in and is 50px high.
    EXPECT_EQ(it->rect.height, 60);
    EXPECT_EQ(it->origin.x, 5);
    EXPECT_EQ(it->origin.height, 50);
}

TEST(PaintList, BackgroundClipNarrowsTheColour) {
    // The background colour was painted under the border whatever background-clip said.
    const struct {
        BackgroundClip clip;
        PaintRect rect;
    } cases[] = {{BackgroundClip::BorderBox, {0, 0, 800, 60}},
                 {BackgroundClip::PaddingBox, {5, 5, 790, 50}},
                 {BackgroundClip::ContentBox, {8, 8, 784, 44}}};
    // Working outwards from 44px of content: 3px of padding on both sides gives 50, and 5px
    // borders give 60. Across the 800px page the widths shrink the other way, to 790 inside the
    // borders and 784 inside the padding.
    for (const auto& c : cases) {
        LayoutFixture f(Background(0, 0, 0));
        BoxId b = f.Block(f.root, Background(1, 1, 1, [&](ComputedStyle& s) {
                              s.height = Px(44);
                              s.border_left = s.border_top = s.border_right = s.border_bottom =
                                  Solid(5);
                              s.padding = {Px(3), Px(3), Px(3), Px(3)};
                              s.background_clip = c.clip;
                          }));
        f.Run();
        PaintList list = Paint(f, 0, 600);
        auto it = std::find_if(list.items.begin(), list.items.end(), [&](const PaintItem& i) {
            return i.kind == PaintItem::kBackground && i.box == b;
        });
        ASSERT_NE(it, list.items.end());
        EXPECT_EQ(it->rect.x, c.rect.x) << int(c.clip);
        EXPECT_EQ(it->rect.y, c.rect.y) << int(c.clip);
        EXPECT_EQ(it->rect.width, c.rect.width) << int(c.clip);
        EXPECT_EQ(it->rect.height, c.rect.height) << int(c.clip);
    }
}

TEST(PaintList, FloatsAndPositionedBoxesInsideALinkArePainted) {
    // A logo floated inside its link took its room but was never drawn.
    LayoutFixture f(Background(0, 0, 0));
    BoxId p = f.Block(f.root);
    BoxId link = f.Span(p);
    BoxId logo = f.Image(link, 100, 40, [](ComputedStyle& s) { s.float_ = Float::Left; });
    BoxId badge =
        f.Add(link, BoxKind::Block, Display::Block,
              Background(3, 3, 3, [](ComputedStyle& s) { s.position = Position::Absolute; }));
    f.Text(badge, "new");
    f.Text(link, "home");
    f.Run();
    PaintList list = Paint(f, 0, 600);
    auto painted = [&](BoxId b, PaintItem::Kind kind) {
        return std::any_of(list.items.begin(), list.items.end(),
                           [&](const PaintItem& i) { return i.box == b && i.kind == kind; });
    };
    EXPECT_TRUE(painted(logo, PaintItem::kReplaced));
    EXPECT_TRUE(painted(badge, PaintItem::kBackground));
    // The floated image is 100 by 40, so the point lies inside it, and the hit must be the image
    // and not the link around it.
    EXPECT_EQ(HitTest(f.tree, 10, 10).box, logo);
}

TEST(PaintList, JustifiedWordsArePlacedOneByOne) {
    LayoutFixture f;
    BoxId b = f.Block(f.root, [](ComputedStyle& s) {
        s.width = Px(80);
        s.text_align = TextAlign::Justify;
    });
    f.Text(b, "aa bb cc dd");
    f.Run();
    std::vector<float> xs;
    PaintList list = Paint(f, 0, 600);
    for (const PaintItem& it : list.items)
        if (it.kind == PaintItem::kText)
            xs.push_back(it.rect.x);
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"aa", "bb", "cc", "dd"}));
    ASSERT_EQ(xs.size(), 4u);
    // "aa bb cc" is 64px of the 80px line, and "dd" would make it 88px, so it wraps. The spare
    // 16px is shared by two gaps, making each 8 + 8 = 16px: "bb" starts at 16 + 16 = 32 and "cc"
    // at 48 + 16 = 64.
    EXPECT_NEAR(xs[1], 32, 0.5);
    EXPECT_NEAR(xs[2], 64, 0.5);
}

TEST(PaintList, OverflowHiddenClipsTheContent) {
    LayoutFixture f(Background(0, 0, 0));
    BoxId clip = f.Block(f.root, [](ComputedStyle& s) {
        s.height = Px(20);
        s.overflow_x = s.overflow_y = Overflow::Hidden;
        s.background_color = Color::Rgb(1, 1, 1);
    });
    BoxId inner = f.Block(clip, Background(2, 2, 2, [](ComputedStyle& s) { s.height = Px(100); }));
    f.Run();
    PaintList list = Paint(f, 0, 600);
    std::vector<PaintItem::Kind> kinds;
    for (const PaintItem& it : list.items)
        kinds.push_back(it.kind);
    // The box's own background comes before the clip is pushed, so the clip applies to the content
    // and not to the box itself. The pop closes it after the child.
    EXPECT_EQ(kinds, (std::vector<PaintItem::Kind>{PaintItem::kBackground, PaintItem::kPushClip,
                                                   PaintItem::kBackground, PaintItem::kPopClip}));
    EXPECT_EQ(list.items[1].rect.height, 20);
    EXPECT_EQ(HitTest(f.tree, 5, 10).box, inner);
    // Below the clip the inner box is not there to hit.
    EXPECT_EQ(HitTest(f.tree, 5, 50).box, f.root);
}

TEST(PaintList, AbsoluteBoxesClipOnlyInsideTheirContainingBlock) {
    // An absolute box whose containing block lies outside the clipping box was clipped.
    for (bool clip_positioned : {false, true}) {
        SCOPED_TRACE(clip_positioned ? "positioned clip" : "static clip");
        LayoutFixture f(Background(0, 0, 0));
        // The outer box is positioned, so it is the containing block of the absolute box while the
        // clipping box is static. Once the clipping box is positioned too, it is the nearer one
        // and its clip applies.
        BoxId outer = f.Block(f.root, [](ComputedStyle& s) { s.position = Position::Relative; });
        BoxId clip = f.Block(outer, Background(1, 1, 1, [&](ComputedStyle& s) {
                                 s.height = Px(20);
                                 s.overflow_x = s.overflow_y = Overflow::Hidden;
                                 if (clip_positioned)
                                     s.position = Position::Relative;
                             }));
        BoxId abs = f.Block(clip, Background(2, 2, 2, [](ComputedStyle& s) {
                                s.position = Position::Absolute;
                                s.height = Px(100);
                                s.width = Px(10);
                            }));
        f.Run();
        PaintList list = Paint(f, 0, 600);
        // Stays -1 if the box's background is not in the list, which matches neither expected
        // depth.
        int depth = -1;
        for (size_t i = 0, open = 0; i < list.items.size(); ++i) {
            open += list.items[i].kind == PaintItem::kPushClip;
            open -= list.items[i].kind == PaintItem::kPopClip;
            if (list.items[i].box == abs && list.items[i].kind == PaintItem::kBackground)
                depth = int(open);
        }
        EXPECT_EQ(depth, clip_positioned ? 1 : 0);
        // y = 50 is below the 20px clipping box but within the 100px absolute box, so the hit
        // depends on whether the clip applies.
        EXPECT_EQ(HitTest(f.tree, 5, 50).box, clip_positioned ? f.root : abs);
    }
}

TEST(PaintList, OpacityMakesOneGroupPaintedAsPositioned) {
    // opacity was ignored: the box and its content painted opaque, in the flow's order.
    LayoutFixture f(Background(0, 0, 0));
    BoxId faint = f.Block(f.root, Background(1, 1, 1, [](ComputedStyle& s) {
                              s.opacity = 0.2f;
                              s.height = Px(10);
                          }));
    BoxId inner = f.Block(faint, Background(2, 2, 2, [](ComputedStyle& s) { s.height = Px(5); }));
    BoxId after = f.Block(f.root, Background(3, 3, 3, [](ComputedStyle& s) { s.height = Px(10); }));
    f.Run();
    PaintList list = Paint(f, 0, 600);
    std::vector<std::pair<PaintItem::Kind, BoxId>> items;
    for (const PaintItem& it : list.items)
        items.push_back({it.kind, it.box});
    // The faint box comes first in the tree but is painted after its sibling, as a positioned box
    // would be. Its background and its child lie between one push and one pop, so the opacity
    // applies to them as a group.
    EXPECT_EQ(items,
              (std::vector<std::pair<PaintItem::Kind, BoxId>>{{PaintItem::kBackground, after},
                                                              {PaintItem::kPushOpacity, faint},
                                                              {PaintItem::kBackground, faint},
                                                              {PaintItem::kBackground, inner},
                                                              {PaintItem::kPopOpacity, faint}}));
    auto push = std::find_if(list.items.begin(), list.items.end(),
                             [](const PaintItem& i) { return i.kind == PaintItem::kPushOpacity; });
    ASSERT_NE(push, list.items.end());
    // The push item carries the opacity as an alpha of 0.2 * 255 = 51.
    EXPECT_EQ(push->color.a, 51);
}

TEST(PaintList, FixedBoxesFollowTheScroll) {
    LayoutFixture f;
    f.Block(f.root, [](ComputedStyle& s) { s.height = Px(5000); });
    BoxId fixed = f.Block(f.root, Background(9, 9, 9, [](ComputedStyle& s) {
                              s.position = Position::Fixed;
                              s.offset.top = Px(0);
                              s.height = Px(30);
                              s.width = Px(100);
                          }));
    f.Run();
    PaintList list = Paint(f, 3000, 600, 3000);
    auto it = std::find_if(list.items.begin(), list.items.end(),
                           [&](const PaintItem& i) { return i.box == fixed; });
    ASSERT_NE(it, list.items.end());
    EXPECT_TRUE(it->fixed);
    // The rectangle is in page coordinates: top 0 in the window plus a scroll of 3000.
    EXPECT_EQ(it->rect.y, 3000);
    // Hit points are page coordinates as well. At this scroll, y = 3010 is 10px below the window's
    // top and inside the 30px box, while y = 10 has scrolled out of the window.
    EXPECT_EQ(HitTest(f.tree, 10, 3010, 0, 3000).box, fixed);
    EXPECT_NE(HitTest(f.tree, 10, 10, 0, 3000).box, fixed);
}

TEST(HitTest, TopmostBoxAndTextUnderThePoint) {
    LayoutFixture f;
    BoxId b = f.Block(f.root);
    BoxId t = f.Text(b, "word word");
    BoxId over = f.Block(f.root, Background(1, 2, 3, [](ComputedStyle& s) {
                             s.position = Position::Absolute;
                             s.offset.left = Px(40);
                             s.offset.top = Px(0);
                             s.width = Px(20);
                             s.height = Px(20);
                         }));
    f.Run();
    HitResult on_text = HitTest(f.tree, 4, 8);
    EXPECT_EQ(on_text.box, t);
    // A hit on text gives the text's own node, and as element the node of the block around it.
    EXPECT_EQ(on_text.node, f[t].node);
    EXPECT_EQ(on_text.element, f[b].node);
    // The text is 72px wide, so x = 45 lies over it too, but the absolute box spans 40 to 60 and
    // is on top. At x = 700 there is no text, and the block itself is hit.
    EXPECT_EQ(HitTest(f.tree, 45, 8).box, over);
    EXPECT_EQ(HitTest(f.tree, 700, 8).box, b);
}

TEST(HitTest, WhereNodesAndTextRangesAre) {
    LayoutFixture f;
    BoxId b = f.Block(f.root, [](ComputedStyle& s) {
        s.width = Px(40);
        s.margin.top = Px(10);
    });
    BoxId t = f.Text(b, "aa bb cc dd");
    BoxId span_block = f.Block(f.root, [](ComputedStyle& s) { s.width = Px(40); });
    f.Text(span_block, "x ");
    BoxId span = f.Span(span_block);
    f.Text(span, "yyy zzz");
    f.Run();
    NodeRect block = RectOfNode(f.tree, f[b].node);
    EXPECT_TRUE(block.found);
    EXPECT_EQ(block.y, 10);
    // An inline element split over two lines: the union of its parts.
    NodeRect inl = RectOfNode(f.tree, f[span].node);
    EXPECT_TRUE(inl.found);
    EXPECT_EQ(inl.x, 0);
    // The first block starts at 10 and has two lines, so this one starts at 42. "x yyy" fills the
    // first line, with the span from 16 to 40, and "zzz" takes 0 to 24 on the second. The union is
    // therefore 40 wide from x = 0 and two lines high.
    EXPECT_EQ(inl.y, 42);
    EXPECT_EQ(inl.width, 40);
    EXPECT_EQ(inl.height, 32);
    EXPECT_FALSE(RectOfNode(f.tree, 99999).found);

    struct Case {
        // Character offsets into the text, with end excluded. The range 3 to 8 covers "bb", the
        // space and "cc". The first rectangle starts at 3 * 8 = 24, and the space where the line
        // wraps adds no width to it.
        uint32_t begin, end;
        std::vector<Rect> rects;
    } cases[] = {
        {3, 8, {{24, 10, 16, 16}, {0, 26, 16, 16}}}, // "bb cc" over the line break
        {4, 5, {{32, 10, 8, 16}}},                   // the second b alone
        {0, 11, {{0, 10, 40, 16}, {0, 26, 40, 16}}}, // everything
        {5, 6, {}},                                  // only the space
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.begin) + ".." + std::to_string(c.end));
        // A range can start or end inside a fragment, as 4 to 5 does, so the measurer is passed in
        // to find where its letters lie.
        auto rects = TextRangeRects(f.tree, t, c.begin, c.end, f.measurer);
        ASSERT_EQ(rects.size(), c.rects.size());
        for (size_t i = 0; i < rects.size(); ++i) {
            EXPECT_NEAR(rects[i].x, c.rects[i].x, 0.5);
            EXPECT_NEAR(rects[i].y, c.rects[i].y, 0.5);
            EXPECT_NEAR(rects[i].width, c.rects[i].w, 0.5);
            EXPECT_NEAR(rects[i].height, c.rects[i].h, 0.5);
        }
    }
}

} // namespace
} // namespace engine::test
