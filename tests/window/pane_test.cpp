// The recording HTML pane: pieces until end of source, inline image reports with
// cookies, images and failures by cookie, links and forms as hotspots, anchors.
#include <gtest/gtest.h>

#include <functional>

#include "platform/headless/headless.h"
#include "platform/html_pane.h"

namespace {
// Drives an HTML pane with the window messages a program would send and checks what it reports
// back. The fixture's parent window copies each notification into a Notice, because the strings
// behind it are pointers owned by the sender. A page always goes in the same order: WM_SETTEXT
// clears, the add-text messages bring the source, DTM_ENDOFSOURCE finishes it. Tests then look at
// the copied notices, at the return values of the messages, or at the state the headless pane
// keeps.
struct Notice {
    unsigned id, code;
    std::string target;
    bool hasData;
    std::string data;
    uint32_t cookie;
};

class PaneTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(parent.Create(WindowKind::Child, nullptr, Rect{0, 0, 640, 480}, 1));
        // Set before the pane is created, so no notice from it can be missed. Null strings become
        // empty ones in the copy, and hasData keeps the difference between no data and empty data.
        parent.OnNotify([this](const NotifyHeader& h) -> LResult {
            auto& nm = reinterpret_cast<const NmHtmlView&>(h);
            // While end of source runs the pane must already hold the page.
            notices.push_back(Notice{h.idFrom, h.code, nm.target ? nm.target : "",
                                     nm.data != nullptr, nm.data ? nm.data : "", nm.cookie});
            return 0;
        });
        window = CreateHtmlPane(parent, 103, u"HTML1", Rect{0, 0, 640, 480});
        ASSERT_TRUE(window);
        pane = hl.FindPane(103);
        // Both pointers must name one object: the tests send messages through window and read the
        // results through pane.
        ASSERT_EQ(static_cast<Window*>(pane), window.get());
    }
    // Loads a whole page in one piece. The message carries a bare pointer into html,
    // zero-terminated, so the string has to live until the calls return. Earlier notices are not
    // cleared: Of also returns those of pages loaded before.
    void Load(const std::string& html) {
        window->SendMessage(WM_SETTEXT, 0, 0);
        window->SendMessage(DTM_ADDTEXT, 0, reinterpret_cast<LParam>(html.c_str()));
        window->SendMessage(DTM_ENDOFSOURCE, 0, 0);
    }
    std::vector<Notice> Of(unsigned code) const {
        std::vector<Notice> out;
        for (auto& n : notices)
            if (n.code == code)
                out.push_back(n);
        return out;
    }

    // Must stay the first member. Members are built in the order they are declared, and the window
    // system has to be installed before the parent window is made.
    HeadlessWindowSystem& hl = InstallHeadless();
    Window parent;
    std::unique_ptr<Window> window;
    // Points to the object that window owns; it is not to be deleted.
    HeadlessHtmlPane* pane = nullptr;
    std::vector<Notice> notices;
};

TEST_F(PaneTest, TextInPiecesIsOnePageAfterEndOfSource) {
    window->SendMessage(WM_SETTEXT, 0, 0);
    window->SendMessage(DTM_ADDTEXT, 0, reinterpret_cast<LParam>("<html><body><p>Hel"));
    // The piece boundary falls inside a word, and this piece is UTF-16 while the others are bytes.
    // The page must still read as one text, and the record holds this piece as UTF-8.
    window->SendMessage(DTM_ADDTEXTW, 0, reinterpret_cast<LParam>(u"lo W\u00f6rld"));
    EXPECT_FALSE(pane->Ended());
    window->SendMessage(DTM_ADDTEXT, 0, reinterpret_cast<LParam>("</p></body></html>"));
    window->SendMessage(DTM_ENDOFSOURCE, 0, 0);
    EXPECT_TRUE(pane->Ended());
    EXPECT_EQ(pane->PlainText(), "Hello W\xc3\xb6rld");
    // The clearing, three pieces of text and the end of source.
    ASSERT_EQ(pane->Messages().size(), 5u);
    EXPECT_EQ(pane->Messages()[0].message, WM_SETTEXT);
    EXPECT_EQ(pane->Messages()[2].message, DTM_ADDTEXTW);
    EXPECT_EQ(pane->Messages()[2].text, "lo W\xc3\xb6rld");
    EXPECT_EQ(pane->Messages()[4].message, DTM_ENDOFSOURCE);
    // Clearing starts a new page.
    Load("<p>second</p>");
    EXPECT_EQ(pane->PlainText(), "second");
}

TEST_F(PaneTest, InlineImagesAreReportedWithCookiesBeforeEndOfSourceReturns) {
    bool insideEnd = false;
    size_t reportedInside = 0;
    // Takes the place of the fixture's handler; if both ran, each image would be noted twice and
    // the count of three below would fail.
    parent.OnNotify([&](const NotifyHeader& h) -> LResult {
        auto& nm = reinterpret_cast<const NmHtmlView&>(h);
        if (h.code == NM_INLINE_IMAGE && insideEnd)
            ++reportedInside;
        notices.push_back(Notice{h.idFrom, h.code, nm.target, false, {}, nm.cookie});
        return 0;
    });
    window->SendMessage(WM_SETTEXT, 0, 0);
    window->SendMessage(DTM_ADDTEXT, 0,
                        reinterpret_cast<LParam>("<p>a<img src='one.gif' width=40 height=30>"
                                                 "<IMG SRC=\"two.png\" alt='Two'><img>"
                                                 "<img src=three.jpg></p>"));
    // Up only while the end-of-source message runs, so the count shows that the reports come
    // before SendMessage returns and not from a queue later.
    insideEnd = true;
    window->SendMessage(DTM_ENDOFSOURCE, 0, 0);
    insideEnd = false;
    auto images = Of(NM_INLINE_IMAGE);
    ASSERT_EQ(images.size(), 3u); // the <img> without src is no image to fetch
    EXPECT_EQ(reportedInside, 3u);
    EXPECT_EQ(images[0].target, "one.gif");
    EXPECT_EQ(images[1].target, "two.png");
    EXPECT_EQ(images[2].target, "three.jpg");
    EXPECT_EQ(images[0].id, 103u);
    EXPECT_NE(images[0].cookie, images[1].cookie);
    EXPECT_NE(images[1].cookie, images[2].cookie);
    ASSERT_EQ(pane->Images().size(), 3u);
    EXPECT_EQ(pane->Images()[0].width, 40);
    EXPECT_EQ(pane->Images()[0].height, 30);
    EXPECT_EQ(pane->Images()[1].alt, "Two");
}

TEST_F(PaneTest, ImagesAndFailuresArriveByCookie) {
    Load("<img src=a.gif><img src=b.gif alt='B picture'>");
    auto images = Of(NM_INLINE_IMAGE);
    ASSERT_EQ(images.size(), 2u);
    // Allocated here and not deleted here: the info below is sent with its own flag true, which
    // hands the bitmap to the pane.
    auto* bitmap = new Bitmap{3, 2, std::vector<uint32_t>(6, 0xFF00FF00u), nullptr};
    InlineImageInfo info{images[0].cookie, 2, 3, bitmap, true, nullptr};
    EXPECT_EQ(window->SendMessage(DTM_SETIMAGE, 0, reinterpret_cast<LParam>(&info)), 1);
    EXPECT_EQ(window->SendMessage(DTM_IMAGEFAIL, 0, images[1].cookie), 1);
    auto state = pane->Images();
    EXPECT_EQ(state[0].state, HeadlessHtmlPane::Image::State::Shown);
    EXPECT_EQ(state[0].shownWidth, 3);
    EXPECT_EQ(state[1].state, HeadlessHtmlPane::Image::State::Failed);
    // A cookie of an earlier page or none at all changes nothing.
    EXPECT_EQ(window->SendMessage(DTM_IMAGEFAIL, 0, 9999), 0);
    // A local object, so it has to go with the own flag false; the pane must not free it.
    Bitmap kept{1, 1, {0xFFFFFFFFu}, nullptr};
    InlineImageInfo stale{images[0].cookie, 1, 1, &kept, false, nullptr};
    // The new page makes the cookies of the first one stale, so an image that arrives late cannot
    // land in the wrong page.
    Load("<img src=c.gif>");
    EXPECT_EQ(window->SendMessage(DTM_SETIMAGE, 0, reinterpret_cast<LParam>(&stale)), 0);
    EXPECT_EQ(kept.width, 1); // not taken over without the own flag
}

TEST_F(PaneTest, LinksRaiseHotspotsWithTheirTargets) {
    // The middle anchor has only a name, so it is a place to scroll to and not counted as a link.
    Load("<a href='page2.html'>next</a> <a name=top>x</a> <a href='#top'>up</a>");
    EXPECT_EQ(pane->Links(), (std::vector<std::string>{"page2.html", "#top"}));
    EXPECT_TRUE(pane->ActivateLink("#top"));
    EXPECT_TRUE(pane->ActivateLinkIndex(0));
    // Nothing is raised for a link that is not there: the two notices below come from the two
    // calls before.
    EXPECT_FALSE(pane->ActivateLink("missing.html"));
    auto hot = Of(NM_HOTSPOT);
    ASSERT_EQ(hot.size(), 2u);
    EXPECT_EQ(hot[0].target, "#top");
    EXPECT_FALSE(hot[0].hasData);
    EXPECT_EQ(hot[1].target, "page2.html");
}

TEST_F(PaneTest, GetFormsPutTheQueryIntoTheTarget) {
    // The controls cover what a form may send: a hidden field, a checkbox with a value and one
    // without, a radio pair, an option with a value, an empty password, a disabled field and two
    // buttons.
    Load("<form action='/search?old=1' method=get>"
         "<input name=q value='default'>"
         "<input type=hidden name=lang value=en>"
         "<input type=checkbox name=safe value=yes checked>"
         "<input type=checkbox name=img>"
         "<input type=radio name=size value=s checked><input type=radio name=size value=l>"
         "<select name=sort><option>date<option value=rel selected>relevance</select>"
         "<textarea name=note>\nline1\nline2</textarea>"
         "<input type=password name=pw>"
         "<input name=off value=x disabled>"
         "<input type=submit name=go value=Search><input type=submit name=lucky value=Lucky>"
         "</form>");
    ASSERT_EQ(pane->FormCount(), 1u);
    // The pairs stand for what the user typed or chose and replace the page's own values; controls
    // not named keep theirs. The last argument is the button pressed.
    ASSERT_TRUE(
        pane->SubmitForm(0, {{"q", "caf\xc3\xa9 & more"}, {"img", "on"}, {"size", "l"}}, "lucky"));
    auto hot = Of(NM_HOTSPOT);
    ASSERT_EQ(hot.size(), 1u);
    EXPECT_FALSE(hot[0].hasData);
    // The form's query replaces the old=1 of the action. Fields follow page order: the checkbox
    // without a value sends "on", the radio choice moves to l, and the empty password is sent as
    // "pw=". The first line feed of the textarea is dropped and the inner one goes out as CR LF.
    // The disabled field and the button not pressed are missing.
    EXPECT_EQ(hot[0].target, "/search?q=caf%C3%A9+%26+more&lang=en&safe=yes&img=on&size=l&sort=rel"
                             "&note=line1%0D%0Aline2&pw=&lucky=Lucky");
}

TEST_F(PaneTest, PostFormsSendUrlencodedData) {
    Load("<form method=POST action='login.cgi'><input name=user><input type=password name=pw>"
         "<input type=checkbox name=keep><input type=submit value=Go></form>");
    // No button is named. The checkbox "keep" is neither checked in the page nor set here, so it
    // does not appear in the data.
    ASSERT_TRUE(pane->SubmitForm(0, {{"user", "me"}, {"pw", "a b/c"}}));
    auto hot = Of(NM_HOTSPOT);
    ASSERT_EQ(hot.size(), 1u);
    EXPECT_EQ(hot[0].target, "login.cgi");
    ASSERT_TRUE(hot[0].hasData);
    EXPECT_EQ(hot[0].data, "user=me&pw=a+b%2Fc"); // an unnamed submit button sends nothing
    EXPECT_FALSE(pane->SubmitForm(0, {}, "nosuchbutton"));
    // The page has one form, so index 3 is refused.
    EXPECT_FALSE(pane->SubmitForm(3, {}));
}

TEST_F(PaneTest, Windows1252PagesSendTheirFormValuesInThatCharset) {
    // The byte E9 is é in windows-1252. It must go back as %E9; in UTF-8 it would be %C3%A9.
    Load("<meta charset=windows-1252><form action=x><input name=q value='\xe9'></form>");
    ASSERT_TRUE(pane->SubmitForm(0, {}));
    EXPECT_EQ(Of(NM_HOTSPOT)[0].target, "x?q=%E9");
}

TEST_F(PaneTest, CharsetFromMetaOrFallbackToWindows1252) {
    // In the second case E9 is followed by a blank, which UTF-8 does not allow, so the page is
    // read as windows-1252, where 80 is the euro sign. Expected texts are UTF-8 whatever the page
    // used.
    struct Case {
        const char* page;
        const char* text;
    } cases[] = {
        {"<p>caf\xc3\xa9</p>", "caf\xc3\xa9"},                    // UTF-8
        {"<p>caf\xe9 \x80</p>", "caf\xc3\xa9 \xe2\x82\xac"},      // invalid UTF-8
        {"<meta charset=\"iso-8859-1\"><p>\xe9</p>", "\xc3\xa9"}, // declared
        {"<meta http-equiv=Content-Type content='text/html; charset=windows-1252'><p>\x93q\x94</p>",
         "\xe2\x80\x9cq\xe2\x80\x9d"},
        {"<meta charset=utf-8><p>\xe2\x82\xac</p>", "\xe2\x82\xac"},
    };
    for (const Case& c : cases) {
        Load(c.page);
        EXPECT_EQ(pane->PlainText(), c.text) << c.page;
    }
}

TEST_F(PaneTest, AnchorsScrollToNameOrId) {
    // The tall block puts both targets far below the 480 pixels of the pane. One target is an id,
    // the other a name.
    Load("<p>top</p><div style='height:3000px'></div><h2 id=sec>Section</h2><a name=end>e</a>");
    std::string sec = "sec";
    EXPECT_EQ(window->SendMessage(DTM_ANCHOR, 0, reinterpret_cast<LParam>(sec.c_str())), 1);
    EXPECT_EQ(pane->ScrolledTo(), "sec");
    EXPECT_TRUE(pane->ScrollFound());
    EXPECT_EQ(window->SendMessage(DTM_ANCHORW, 0, reinterpret_cast<LParam>(u"end")), 1);
    // An unknown anchor answers 0 and also resets the found flag that the earlier jumps had set.
    EXPECT_EQ(window->SendMessage(DTM_ANCHORW, 0, reinterpret_cast<LParam>(u"nowhere")), 0);
    EXPECT_FALSE(pane->ScrollFound());
}

TEST_F(PaneTest, ShrinkSwitchIsRecorded) {
    window->SendMessage(DTM_ENABLESHRINK, 0, 0);
    EXPECT_FALSE(pane->ShrinkEnabled());
}

TEST_F(PaneTest, HostilePagesNeitherCrashNorHang) {
    std::string deep;
    // 200,000 elements open inside one another and none is closed, which would exhaust the stack
    // of a parser or layout that recurses once per level.
    for (int i = 0; i < 100000; ++i)
        deep += "<div><span>";
    deep += "bottom";
    std::string tables, lists, quotes;
    for (int i = 0; i < 20000; ++i) {
        tables += "<table><tr><td>";
        lists += "<ul><li>";
        quotes += "<blockquote><p><font size=7><b><i>";
    }
    std::string wideAttr = "<p title='" + std::string(2000000, 'x') + "'>attr</p>";
    std::string unclosed = "<table><tr><td><b><i><a href='x'>open<p><ul><li>";
    for (int i = 0; i < 2000; ++i)
        unclosed += "<b><i><u><font>";
    // References that are incomplete or name no character: one far beyond the Unicode range, one a
    // lone surrogate, one with an unknown name and one without its semicolon.
    std::string entities = "<p>&amp &; &#; &#x; &#99999999999; &#xD800; &nosuch; &lt</p>";
    std::string nohtml = "just text, no tags at all";
    std::string binary(4096, '\0');
    for (size_t i = 0; i < binary.size(); ++i)
        binary[i] = static_cast<char>((i * 7919) & 0xFF);
    binary[binary.size() - 1] = 1; // sent as a zero-terminated text it would stop early
    const std::string* pages[] = {&deep,     &tables,   &lists,  &quotes, &wideAttr,
                                  &unclosed, &entities, &nohtml, &binary};
    // Each is laid out to the end (bench/layout_bench.cpp measures how long that takes).
    for (const std::string* page : pages) {
        Load(*page);
        EXPECT_TRUE(pane->Ended());
    }
    // Finishing is not enough: text behind the deep nesting, after the huge attribute and without
    // any tags must still be shown.
    Load(deep);
    EXPECT_NE(pane->PlainText().find("bottom"), std::string::npos);
    Load(wideAttr);
    EXPECT_NE(pane->PlainText().find("attr"), std::string::npos);
    Load(nohtml);
    EXPECT_EQ(pane->PlainText(), nohtml);
}

TEST_F(PaneTest, TenMegabytePageIsShownWhole) {
    // bench/layout_bench.cpp measures how long this page takes.
    std::string big = "<html><body>";
    // Room for the whole page at once: the loop passes ten megabytes by less than one paragraph,
    // and the closing lines follow.
    big.reserve(10 * 1024 * 1024 + 100);
    size_t paragraphs = 0;
    while (big.size() < 10 * 1024 * 1024) {
        big += "<p>Lorem ipsum dolor sit amet, <b>consectetur</b> adipiscing elit.</p>\n";
        ++paragraphs;
    }
    big += "<p>The last paragraph.</p></body></html>";
    Load(big);
    EXPECT_TRUE(pane->Ended());
    EXPECT_EQ(pane->Source().size(), big.size()); // the whole text is kept
    // Every paragraph shows, the last one too.
    std::string text = pane->PlainText();
    // This is the wording of a notice shown in place of text; finding it would mean that the page
    // was cut.
    EXPECT_EQ(text.find("is too long to be shown."), std::string::npos);
    EXPECT_NE(text.find("The last paragraph."), std::string::npos);
    // Each paragraph from the loop holds this word once and the closing one does not, so the hits
    // must equal the count, 147,687 for paragraphs of 71 bytes.
    size_t shown = 0;
    for (size_t at = text.find("consectetur"); at != std::string::npos;
         at = text.find("consectetur", at + 1))
        ++shown;
    EXPECT_EQ(shown, paragraphs);
}
} // namespace
