// The real view and document on the headless window system, with the status URL box,
// a private registry and device root, the program's session and loopback servers.
#pragma once
#include "app/session.h"
#include "app/settings.h"
#include "nav/status.h"
#include "nav/transfer.h"
#include "nav/wavelark_doc.h"
#include "platform/device_fs.h"
#include "platform/headless/headless.h"
#include "platform/html_pane.h"
#include "platform/internet.h"
#include "platform/text.h"
#include "platform/url_box.h"
#include "res/strings.h"
#include "store/picture_cache.h"
#include "support/loopback_server.h"
#include "support/temp_env.h"
#include "view/wavelark_view.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

// The bytes of a file of tests/fixtures/images.
inline std::string FixtureImage(const std::string& name) {
    std::ifstream in(std::string(WAVELARK_SOURCE_DIR) + "/tests/fixtures/images/" + name,
                     std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A complete HTTP answer with a Content-Length.
inline std::string HttpAnswer(const std::string& body, const std::string& type = "text/html",
                              int status = 200) {
    return "HTTP/1.1 " + std::to_string(status) + " " + LoopbackReason(status) +
           "\r\nContent-Type: " + type + "\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\n\r\n" + body;
}

class ViewFixture : public ::testing::Test {
  protected:
    std::u16string firstPage; // as named on the command line; empty for the start page

    void SetUp() override {
        ui = &InstallHeadless();
        SetDefaultSettings();
        g_settings.CachePath = u"\\cache\\";
        std::filesystem::create_directories(env.Root() + "/cache");
        g_settings.Start = u"about:info";
        LoadSettings();
        g_settings.EnableCache = 0; // every request reaches the server
        PictureCache().Clear();     // no picture kept from an earlier test
        ASSERT_TRUE(CreateInternetSession());
        SetStatusUrlBox(&urlBox);
        doc = std::make_unique<CWavelarkDoc>();
        view = std::make_unique<CWavelarkView>();
        ASSERT_TRUE(view->CreateView(nullptr, Rect{0, 0, 600, 400}));
        doc->SetFirstView(view.get());
        view->AttachDocument(doc.get(), firstPage);
        ASSERT_TRUE(doc->OnNewDocument());
        ui->PumpMessages();
        // The start page (about:info) waits for its timer; a page named at launch
        // is loaded as soon as the loop runs.
        ui->AdvanceClock(firstPage.empty() ? kStartPageDelay : 1);
        ui->PumpMessages();
    }
    void TearDown() override {
        doc->OnCloseDocument();
        ui->PumpMessages();
        view.reset();
        doc.reset();
        SetStatusUrlBox(nullptr);
        CloseInternetSession();
    }

    // Pumps until `done` holds or ten seconds pass (real time; timers stay put).
    bool PumpUntil(const std::function<bool()>& done) {
        for (int i = 0; i < 1000 && !done(); ++i) {
            ui->WaitForMessage(10);
            ui->PumpMessages();
        }
        return done();
    }
    // Navigates as a link or command would and waits until the load has ended.
    void Go(const std::string& url, bool noCache = false) {
        view->Navigate(AnsiToWide(url), noCache, false, nullptr);
        EXPECT_TRUE(WaitIdle()) << url;
    }
    bool WaitIdle() {
        return PumpUntil([&] { return !doc->m_bBusy && !ui->HasPendingMessages(); });
    }

    HeadlessHtmlPane* DocPane() const { return ui->FindPane(IDC_HTML_DOC); }
    HeadlessHtmlPane* ListPane() const { return ui->FindPane(IDC_HTML_LIST); }
    HeadlessHtmlPane* FramePane() const { return ui->FindPane(IDC_HTML_FRAMES); }
    // The texts sent to a pane since its last clear, in order (clear and end included).
    static std::vector<std::string> Texts(const HeadlessHtmlPane* pane) {
        std::vector<std::string> out;
        for (const auto& r : pane->Messages()) {
            if (r.message == DTM_ADDTEXT || r.message == DTM_ADDTEXTW)
                out.push_back(r.text);
            else if (r.message == WM_SETTEXT)
                out.push_back("<clear>");
            else if (r.message == DTM_ENDOFSOURCE)
                out.push_back("<end>");
        }
        return out;
    }
    static std::vector<HeadlessHtmlPane::Image::State> States(const HeadlessHtmlPane* pane) {
        std::vector<HeadlessHtmlPane::Image::State> out;
        for (const auto& image : pane->Images())
            out.push_back(image.state);
        return out;
    }
    // The request paths a server received, in order.
    static std::vector<std::string> Paths(const LoopbackServer& server) {
        std::vector<std::string> out;
        for (const auto& r : server.Requests())
            out.push_back(r.target);
        return out;
    }

    TempEnvironment env;
    HeadlessWindowSystem* ui = nullptr;
    UrlBox urlBox;
    std::unique_ptr<CWavelarkDoc> doc;
    std::unique_ptr<CWavelarkView> view;
};

using ImageState = HeadlessHtmlPane::Image::State;
