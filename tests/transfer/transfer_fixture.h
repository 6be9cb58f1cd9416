// The transfer worker on the headless window system: a view that takes the data over
// as the real one does, the URL box of the status display, sources scripted in memory
// and a direct session for loopback servers.
#pragma once
#include "nav/status.h"
#include "nav/transfer.h"
#include "platform/headless/headless.h"
#include "platform/internet.h"
#include "platform/memory.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "platform/url_box.h"
#include "support/loopback_server.h"
#include "support/temp_env.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// What the view received: the message, wParam, a copy of the data it took over and
// the URL box's text at that moment.
struct ViewMessage {
    unsigned message = 0;
    WParam wParam = 0;
    std::string data;
    bool zeroAfterData = false;
    std::u16string boxText;
    bool cutAtLimit = false;
};

class RecordingView : public Window {
  public:
    explicit RecordingView(CTransferState& state) : m_state(state) {
        for (unsigned message : {WM_TRANSFER_DONE, WM_TRANSFER_FAILED, WM_DOWNLOAD_DONE})
            OnMessage(message, [this, message](WParam w, LParam l) { return Take(message, w, l); });
    }
    std::vector<ViewMessage> m_messages;
    const UrlBox* m_box = nullptr;

  private:
    LResult Take(unsigned message, WParam wParam, LParam lParam) {
        auto* record = reinterpret_cast<TransferRecord*>(lParam);
        ViewMessage got{
            message, wParam, {}, false, m_box ? m_box->GetText() : u"", record->bCutAtLimit};
        if (record->pData) {
            if (message == WM_TRANSFER_DONE) {
                got.data.assign(reinterpret_cast<char*>(record->pData), record->dwLength);
                got.zeroAfterData = record->pData[record->dwLength] == 0;
            }
            FreeBlock(record->pData);
            record->pData = nullptr;
        }
        m_state.m_bBusy = false;
        m_messages.push_back(std::move(got));
        return 0;
    }
    CTransferState& m_state;
};

// A source that hands out scripted pieces and records what it was asked for.
class ScriptedSource : public InternetFile {
  public:
    struct Step {
        std::string bytes;  // handed out, in reads of at most the size asked
        uint32_t error = 0; // then raised when not 0
    };
    ScriptedSource(std::vector<Step> steps, std::u16string name = u"index.htm")
        : m_steps(std::move(steps)), m_name(std::move(name)) {}
    std::size_t Read(void* buffer, std::size_t size) override {
        std::lock_guard<std::mutex> lock(*m_mutex);
        m_asked->push_back(size);
        while (m_step < m_steps.size()) {
            Step& step = m_steps[m_step];
            if (m_offset < step.bytes.size()) {
                std::size_t n = std::min(size, step.bytes.size() - m_offset);
                std::memcpy(buffer, step.bytes.data() + m_offset, n);
                m_offset += n;
                return n;
            }
            m_step++;
            m_offset = 0;
            if (step.error)
                throw InternetException(step.error);
        }
        return 0;
    }
    uint64_t GetLength() const override { return 0; }
    std::u16string GetFileName() const override { return m_name; }
    void Close() override { *m_closed = true; }
    // Shared with the test, which outlives the source.
    std::shared_ptr<std::vector<std::size_t>> m_asked =
        std::make_shared<std::vector<std::size_t>>();
    std::shared_ptr<bool> m_closed = std::make_shared<bool>(false);
    std::shared_ptr<std::mutex> m_mutex = std::make_shared<std::mutex>();

  private:
    std::vector<Step> m_steps;
    std::u16string m_name;
    std::size_t m_step = 0, m_offset = 0;
};

class TransferTest : public ::testing::Test {
  protected:
    TransferTest() : m_headless(InstallHeadless()), m_view(m_state) {}

    void SetUp() override {
        for (const char* name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"})
            unsetenv(name);
        RegistryReload();
        m_view.Create(WindowKind::Child, nullptr, Rect{0, 0, 200, 200});
        m_state.SetView(&m_view);
        m_view.m_box = &m_box;
        m_box.SetTextListener([this](const std::u16string& text) { m_texts.push_back(text); });
        SetStatusUrlBox(&m_box);
    }
    void TearDown() override {
        m_state.CloseAndWait();
        SetStatusUrlBox(nullptr);
        RegistryReload();
    }

    // Pumps the queue until the view has `count` messages or 10 s passed.
    bool WaitForView(std::size_t count = 1, int maxMs = 10000) {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(maxMs);
        while (m_view.m_messages.size() < count) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            m_headless.WaitForMessage(20);
            m_headless.PumpMessages();
        }
        return true;
    }
    // Pumps until `pred` holds or `maxMs` passed.
    bool PumpUntil(const std::function<bool()>& pred, int maxMs = 10000) {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(maxMs);
        while (!pred()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            m_headless.WaitForMessage(10);
            m_headless.PumpMessages();
        }
        return true;
    }
    void Settle(int ms = 100) {
        PumpUntil([] { return false; }, ms);
    }

    std::unique_ptr<InternetSession> MakeSession(uint32_t timeoutMs = 5000) {
        auto session = std::make_unique<InternetSession>(u"Wavelark", 1, INTERNET_OPEN_TYPE_DIRECT);
        session->SetOption(INTERNET_OPTION_RECEIVE_TIMEOUT, timeoutMs);
        return session;
    }
    // Opens and sends a GET, then hands it to the worker with its Content-Length.
    int StartHttp(InternetSession& session, const LoopbackServer& server,
                  const std::u16string& path = u"/index.htm", uint32_t noCacheStore = 1) {
        auto connection = session.GetHttpConnection(u"127.0.0.1", server.Port());
        auto request = connection->OpenRequest(u"GET", path);
        request->SendRequest();
        uint32_t length = 0;
        if (!request->QueryContentLength(length))
            length = 0;
        return m_state.StartTransfer(std::move(connection), std::move(request), length, 0,
                                     noCacheStore);
    }
    bool SawText(const std::u16string& text) const {
        return std::find(m_texts.begin(), m_texts.end(), text) != m_texts.end();
    }
    // The figures of the texts the URL box showed, each of them a progress text
    // "<name>: <figure> of <total> Bytes" (total "???" for an answer without a length);
    // any other text fails the test.
    std::vector<uint64_t> ProgressFigures(const std::u16string& name,
                                          const std::u16string& total) const {
        const std::u16string prefix = name + u": ", suffix = u" of " + total + u" Bytes";
        std::vector<uint64_t> figures;
        for (const std::u16string& text : m_texts) {
            bool framed = text.size() > prefix.size() + suffix.size() && text.starts_with(prefix) &&
                          text.ends_with(suffix);
            std::u16string digits =
                framed ? text.substr(prefix.size(), text.size() - prefix.size() - suffix.size())
                       : u"";
            if (digits.empty() || digits.size() > 10 ||
                digits.find_first_not_of(u"0123456789") != std::u16string::npos) {
                ADD_FAILURE() << "not a progress text: " << WideToAnsi(text);
                continue;
            }
            uint64_t figure = 0;
            for (char16_t d : digits)
                figure = figure * 10 + (d - u'0');
            figures.push_back(figure);
        }
        return figures;
    }
    std::vector<unsigned> BoxIds() const {
        std::vector<unsigned> ids;
        for (const auto& box : m_headless.MessageBoxes())
            ids.push_back(box.stringId);
        return ids;
    }

    TempEnvironment m_env;
    HeadlessWindowSystem& m_headless;
    CTransferState m_state;
    RecordingView m_view;
    UrlBox m_box;
    std::vector<std::u16string> m_texts;
};
