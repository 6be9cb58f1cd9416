// Answers too large for the browser: a page and images that never end stop at their
// limits (MaxPageSize, MaxImageSize) with a message naming the limit, and a head of
// endless header lines is refused with the "too large" message. A page reaches the pane as
// it arrives.
#include "view_fixture.h"

#include "platform/message_box.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace {

// Every test starts on the default settings (the fixture sets them).
class AnswerSizeTest : public ViewFixture {};

// A chunked body that goes on until the browser hangs up (bounded at 1 GB).
void SendEndlessChunks(LoopbackConnection& c, const std::string& type, const std::string& start) {
    if (!c.Send("HTTP/1.1 200 OK\r\nContent-Type: " + type +
                "\r\nTransfer-Encoding: chunked\r\n\r\n"))
        return;
    auto chunk = [](const std::string& bytes) {
        char size[16];
        std::snprintf(size, sizeof size, "%zx\r\n", bytes.size());
        return size + bytes + "\r\n";
    };
    if (!c.Send(chunk(start)))
        return;
    const std::string more = chunk(std::string(64 * 1024, 'x'));
    for (int i = 0; i < 16384 && !c.Stopping(); ++i)
        if (!c.Send(more))
            return;
}

TEST_F(AnswerSizeTest, AnEndlessPageStopsAtItsLimitAndSaysWhichLimit) {
    g_settings.MaxPageSize = 200000;
    LoopbackServer server([](LoopbackConnection& c, const LoopbackRequest&) {
        SendEndlessChunks(c, "text/html", "<html><body><p>");
    });
    Go(server.Url("/endless.html"));
    // The pane had the page as it arrived, in pieces: 200000 bytes in all.
    std::vector<std::string> texts = Texts(DocPane());
    ASSERT_GE(texts.size(), 3u);
    EXPECT_EQ(texts.front(), "<clear>");
    EXPECT_EQ(texts.back(), "<end>");
    std::string page;
    for (size_t i = 1; i + 1 < texts.size(); ++i)
        page += texts[i];
    EXPECT_EQ(page.size(), 200000u);
    EXPECT_EQ(page.substr(0, 15), "<html><body><p>");
    ASSERT_EQ(ui->MessageBoxes().size(), 1u);
    const MessageBoxRecord& box = ui->MessageBoxes()[0];
    EXPECT_EQ(box.stringId, IDS_PAGE_CUT_AT_LIMIT);
    EXPECT_NE(box.text.find(u"200000 bytes"), std::u16string::npos);
    EXPECT_NE(box.text.find(u"MaxPageSize"), std::u16string::npos);
    EXPECT_EQ(doc->m_strUrl, server.WideUrl("/endless.html"));
    EXPECT_EQ(urlBox.GetText(), server.WideUrl("/endless.html"));
}

TEST_F(AnswerSizeTest, EndlessImagesStopAtTheirLimitWithOneMessageForThePage) {
    g_settings.MaxImageSize = 100000;
    const std::string page =
        "<html><body>two <img src=\"a.gif\"><img src=\"b.gif\"> pictures</body></html>";
    LoopbackServer server([&](LoopbackConnection& c, const LoopbackRequest& r) {
        if (r.target == "/page.html")
            c.Send(HttpAnswer(page));
        else
            SendEndlessChunks(c, "image/gif", "GIF89a");
    });
    Go(server.Url("/page.html"));
    EXPECT_EQ(Paths(server), (std::vector<std::string>{"/page.html", "/a.gif", "/b.gif"}));
    // Cut images are no pictures: both placeholders end as failures, and the page stays.
    EXPECT_EQ(States(DocPane()), (std::vector<ImageState>{ImageState::Failed, ImageState::Failed}));
    ASSERT_EQ(ui->MessageBoxes().size(), 1u);
    const MessageBoxRecord& box = ui->MessageBoxes()[0];
    EXPECT_EQ(box.stringId, IDS_IMAGE_CUT_AT_LIMIT);
    EXPECT_NE(box.text.find(u"100000 bytes"), std::u16string::npos);
    EXPECT_NE(box.text.find(u"MaxImageSize"), std::u16string::npos);
    EXPECT_EQ(Texts(DocPane())[1], page);
}

TEST_F(AnswerSizeTest, AHeadOfEndlessHeaderLinesIsTooLarge) {
    LoopbackServer server([](LoopbackConnection& c, const LoopbackRequest& r) {
        if (r.target == "/first.html") {
            c.Send(HttpAnswer("<html><body>first</body></html>"));
            return;
        }
        if (!c.Send("HTTP/1.1 200 OK\r\n"))
            return;
        std::string lines;
        for (int i = 0; i < 1000; ++i)
            lines += "X-Line: " + std::to_string(i) + "\r\n";
        for (int i = 0; i < 100 && !c.Stopping(); ++i)
            if (!c.Send(lines))
                return;
        c.Send("Content-Length: 2\r\n\r\nok");
    });
    Go(server.Url("/first.html"));
    Go(server.Url("/huge.html"));
    ASSERT_EQ(ui->MessageBoxes().size(), 1u);
    EXPECT_EQ(ui->MessageBoxes()[0].stringId, IDS_ANSWER_TOO_LARGE);
    EXPECT_EQ(ui->MessageBoxes()[0].text, LoadStringResource(IDS_ANSWER_TOO_LARGE));
    // Nothing of it is shown: the page before stays, and stays the current one.
    EXPECT_EQ(Texts(DocPane())[1], "<html><body>first</body></html>");
    EXPECT_EQ(doc->m_strUrl, server.WideUrl("/first.html"));
    EXPECT_FALSE(doc->m_bBusy);
}

TEST_F(AnswerSizeTest, APageReachesThePaneAsItArrives) {
    // The server sends the beginning of a page, holds the rest until the pane has had
    // it (or ten seconds passed), then sends the rest.
    std::string head = "<html><body>", rest;
    for (int i = 0; i < 2000; ++i)
        (i < 1000 ? head : rest) += "<p>paragraph " + std::to_string(i) + " of the page</p>\n";
    rest += "</body></html>";
    std::atomic<bool> seen{false};
    LoopbackServer server([&](LoopbackConnection& c, const LoopbackRequest&) {
        if (!c.Send("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
                    std::to_string(head.size() + rest.size()) + "\r\n\r\n") ||
            !c.Send(head))
            return;
        for (int i = 0; i < 1000 && !seen && !c.Stopping(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        c.Send(rest);
    });
    view->Navigate(server.WideUrl("/long.html"), false, false, nullptr);
    // While the page is still read, the pane has its beginning.
    auto hasBeginning = [&] {
        std::vector<std::string> t = Texts(DocPane());
        return t.size() >= 2 && t[1].compare(0, 16, "<html><body><p>p") == 0;
    };
    EXPECT_TRUE(PumpUntil(hasBeginning));
    EXPECT_TRUE(doc->m_bBusy);
    std::vector<std::string> early = Texts(DocPane());
    seen = true;
    EXPECT_TRUE(WaitIdle());
    ASSERT_GE(early.size(), 2u);
    EXPECT_EQ(early[0], "<clear>");
    EXPECT_EQ(early[1].substr(0, 12), "<html><body>");
    EXPECT_LE(early[1].size(), head.size());
    // The whole page, once, in order: one clear, the pieces, one end.
    std::vector<std::string> texts = Texts(DocPane());
    ASSERT_GE(texts.size(), 3u);
    EXPECT_EQ(texts.back(), "<end>");
    std::string page;
    for (size_t i = 1; i + 1 < texts.size(); ++i)
        page += texts[i];
    EXPECT_EQ(page, head + rest);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "<clear>"), 1);
    EXPECT_EQ(std::string(view->m_pSource.get(), view->m_nSourceLength), head + rest);
}

} // namespace
