// The document with its worker, a recording view on the headless window system, the
// status URL box, a private registry and device root, and the program's session.
#pragma once
#include "app/session.h"
#include "app/settings.h"
#include "nav/document_view.h"
#include "nav/status.h"
#include "nav/transfer.h"
#include "nav/wavelark_doc.h"
#include "platform/device_fs.h"
#include "platform/headless/headless.h"
#include "platform/memory.h"
#include "platform/message_box.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "platform/url_box.h"
#include "store/page_cache.h"
#include "support/loopback_server.h"
#include "support/temp_env.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// Runs a real document against a view that records what it receives instead of displaying it. The
// document's messages reach RecordingView while the headless window system is pumped; there Take
// copies page bytes, releases the block and appends a Delivery. DocTest builds the pieces in
// dependency order, and its Open helper starts a navigation and pumps until the delivery list
// grows. A test therefore sees results only after pumping, and one that calls OpenUrl directly
// must pump for itself.
struct Delivery {
    unsigned message = 0;
    WParam wParam = 0;
    std::string data;
};

// Takes the data over as the real view does, clears the busy flag, and records every
// message and navigation it gets.
class RecordingView : public CDocumentView {
  public:
    explicit RecordingView(CWavelarkDoc& doc) : m_doc(doc) {
        // Each handler captures its message number by value, because the loop variable is gone
        // when the handler runs.
        for (unsigned m : {WM_TRANSFER_DONE, WM_TRANSFER_FAILED, WM_DOWNLOAD_DONE})
            OnMessage(m, [this, m](WParam w, LParam l) { return Take(m, w, l); });
        for (unsigned m : {WM_HISTORY_CHANGED, WM_FAVORITES_CHANGED})
            OnMessage(m, [this, m](WParam, LParam) {
                m_listMessages.push_back(m);
                return 0;
            });
        OnMessage(WM_TIMER, [this](WParam id, LParam) {
            m_timers.push_back(static_cast<unsigned>(id));
            // A window timer repeats until it is killed, so stopping it here leaves one record per
            // start.
            KillTimer(static_cast<unsigned>(id));
            return 0;
        });
    }
    void Navigate(const std::u16string& url, bool noCache, bool fromHistory,
                  const char* postData) override {
        m_navigations.push_back(url);
        // Searching from position 0 makes this a prefix test: "about:blank" is only recorded,
        // while an address with "about:" further on is still opened.
        if (url.rfind(u"about:", 0) == 0)
            return; // the view answers about: itself
        m_doc.OpenUrl(url, false, nullptr, noCache, fromHistory, postData);
    }

    std::vector<Delivery> m_deliveries;
    std::vector<unsigned> m_listMessages;
    std::vector<unsigned> m_timers;
    std::vector<std::u16string> m_navigations;

  private:
    LResult Take(unsigned message, WParam wParam, LParam lParam) {
        auto* record = reinterpret_cast<TransferRecord*>(lParam);
        Delivery d{message, wParam, {}};
        // A record may come without a block; the delivery is then kept with empty data.
        if (record->pData) {
            // Failed transfers and downloads leave the data empty as well, though their block is
            // still released.
            if (message == WM_TRANSFER_DONE)
                d.data.assign(reinterpret_cast<char*>(record->pData), record->dwLength);
            FreeBlock(record->pData);
            // Leaves no dangling address in the record, which is not freed here.
            record->pData = nullptr;
        }
        m_doc.m_bBusy = false;
        m_deliveries.push_back(std::move(d));
        return 0;
    }
    CWavelarkDoc& m_doc;
};

class DocTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ui = &InstallHeadless();
        SetDefaultSettings();
        g_settings.CachePath = u"\\cache\\";
        std::filesystem::create_directories(env.Root() + "/cache");
        g_settings.Start = u"about:info";
        LoadSettings();
        ASSERT_TRUE(CreateInternetSession());
        SetStatusUrlBox(&urlBox);
        doc = std::make_unique<CWavelarkDoc>();
        view = std::make_unique<RecordingView>(*doc);
        view->Create(WindowKind::Frame, nullptr, Rect{0, 0, 200, 200});
        // The view must be attached before OnNewDocument, which posts the list messages and starts
        // the timer the lifecycle test expects on it.
        doc->SetFirstView(view.get());
        ASSERT_TRUE(doc->OnNewDocument());
        ui->PumpMessages();
        doc->m_bBusy = false; // as the start page timer does
    }
    void TearDown() override {
        // Some tests have already closed the document, so closing must tolerate a second call. The
        // view goes before the document because it holds a reference to it.
        doc->OnCloseDocument();
        ui->PumpMessages();
        view.reset();
        doc.reset();
        SetStatusUrlBox(nullptr);
        CloseInternetSession();
    }

    // Pumps until `done` holds or five seconds pass.
    bool PumpUntil(const std::function<bool()>& done) {
        // The condition is tested before the first wait, so one that already holds returns without
        // pumping.
        for (int i = 0; i < 500 && !done(); ++i) {
            ui->WaitForMessage(10);
            ui->PumpMessages();
        }
        return done();
    }
    // Navigates and waits for the transfer's end; answers OpenUrl's result.
    int Open(const std::u16string& url, bool noCache = false, const char* post = nullptr) {
        // Counting first keeps deliveries of earlier navigations from ending the wait.
        std::size_t before = view->m_deliveries.size();
        int started = doc->OpenUrl(url, false, nullptr, noCache, false, post);
        if (started)
            PumpUntil([&] { return view->m_deliveries.size() > before; });
        ui->PumpMessages();
        return started;
    }
    // Needs at least one delivery, since back() on an empty vector is undefined.
    const Delivery& Last() { return view->m_deliveries.back(); }
    std::vector<unsigned> BoxIds() const {
        std::vector<unsigned> ids;
        for (const auto& b : ui->MessageBoxes())
            ids.push_back(b.stringId);
        return ids;
    }
    // Makes `name` reach 127.0.0.1 through the device host table.
    static void MapHost(const std::u16string& name) {
        RegKey key = nullptr;
        RegOpenKey(RegRoot::LocalMachine, u"Comm\\Tcpip\\Hosts\\" + name, true, &key);
        uint8_t ip[4] = {127, 0, 0, 1};
        RegSetValue(key, u"Ipaddr", REG_BINARY, ip, 4);
        RegCloseKey(key);
    }

    TempEnvironment env;
    HeadlessWindowSystem* ui = nullptr;
    UrlBox urlBox;
    std::unique_ptr<CWavelarkDoc> doc;
    std::unique_ptr<RecordingView> view;
};
