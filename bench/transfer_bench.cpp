// Times a 50 MB transfer through the session and the transfer worker, from
// StartTransfer to the delivered message, against `curl -s -o /dev/null` of the same
// loopback address, for a body with Content-Length and a chunked one. Default settings
// (the page is offered to the cache, which refuses a body that large).
//
//   cmake --build build --target bench_transfer && build/tests/bench_transfer
//
// Each figure is the best of five rounds; with them, the most texts the URL box showed
// in one transfer. BENCH_NO_BOX=1 leaves the URL box out, to see the cost of the
// progress texts. An argument (length, chunked) runs that body only.
#include "app/session.h"
#include "app/settings.h"
#include "nav/status.h"
#include "nav/transfer.h"
#include "platform/headless/headless.h"
#include "platform/memory.h"
#include "platform/text.h"
#include "platform/url_box.h"
#include "support/loopback_server.h"
#include "support/temp_env.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kBodySize = 50u << 20;
constexpr int kRounds = 5;

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

struct Result {
    double transfer = 0; // StartTransfer to the delivered message
    double whole = 0;    // request sent to the delivered message
    std::size_t bytes = 0;
};

class BenchView : public Window {
  public:
    explicit BenchView(CTransferState& state) : m_state(state) {
        OnMessage(WM_TRANSFER_DONE, [this](WParam, LParam l) { return Take(l, true); });
        OnMessage(WM_TRANSFER_FAILED, [this](WParam, LParam l) { return Take(l, false); });
    }
    bool m_done = false, m_ok = false;
    std::size_t m_bytes = 0;

  private:
    LResult Take(LParam lParam, bool ok) {
        auto* record = reinterpret_cast<TransferRecord*>(lParam);
        m_bytes = ok ? record->dwLength : 0;
        FreeBlock(record->pData);
        record->pData = nullptr;
        m_state.m_bBusy = false;
        m_done = true;
        m_ok = ok;
        return 0;
    }
    CTransferState& m_state;
};

Result RunBrowser(HeadlessWindowSystem& hl, CTransferState& state, BenchView& view,
                  const LoopbackServer& server, const std::string& path) {
    Result result;
    std::u16string wide(path.begin(), path.end());
    std::u16string url = server.WideUrl(path);
    std::fill(std::begin(state.m_record.szUrl), std::end(state.m_record.szUrl), 0);
    std::copy(url.begin(), url.end(), state.m_record.szUrl);
    view.m_done = false;

    auto begin = Clock::now();
    auto connection = GetInternetSession()->GetHttpConnection(u"127.0.0.1", server.Port());
    auto request = connection->OpenRequest(u"GET", wide);
    request->AddRequestHeaders("Accept: text/*\r\n");
    request->SendRequest();
    uint32_t length = 0;
    if (!request->QueryContentLength(length))
        length = 0;
    auto start = Clock::now();
    if (!state.StartTransfer(std::move(connection), std::move(request), length, 0, 0))
        return result;
    while (!view.m_done) {
        hl.WaitForMessage(5);
        hl.PumpMessages();
    }
    auto end = Clock::now();
    result.transfer = Seconds(end - start);
    result.whole = Seconds(end - begin);
    result.bytes = view.m_ok ? view.m_bytes : 0;
    return result;
}

double RunCurl(const LoopbackServer& server, const std::string& path) {
    std::string command = "curl -s -o /dev/null '" + server.Url(path) + "'";
    auto start = Clock::now();
    int rc = std::system(command.c_str());
    auto end = Clock::now();
    return rc == 0 ? Seconds(end - start) : -1;
}

// The best of the rounds: the machine is shared, and the slower rounds measure the
// neighbours rather than the transfer.
double Best(std::vector<double> values) {
    return *std::min_element(values.begin(), values.end());
}

} // namespace

int main(int argc, char** argv) {
    for (const char* name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"})
        unsetenv(name);
    TempEnvironment env;
    HeadlessWindowSystem& hl = InstallHeadless();
    SetDefaultSettings();
    if (!CreateInternetSession()) {
        std::fprintf(stderr, "no internet session\n");
        return 1;
    }

    std::string body(kBodySize, '\0');
    for (std::size_t i = 0; i < body.size(); ++i)
        body[i] = static_cast<char>('a' + i % 26);
    LoopbackServer server([&body](LoopbackConnection& c, const LoopbackRequest& r) {
        if (r.target == "/length.htm") {
            c.Send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
                   "\r\n\r\n");
            c.Send(body);
        } else {
            c.Send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n");
            constexpr std::size_t kChunk = 16384;
            char size[32];
            for (std::size_t at = 0; at < body.size(); at += kChunk) {
                std::size_t n = std::min(kChunk, body.size() - at);
                std::snprintf(size, sizeof(size), "%zx\r\n", n);
                if (!c.Send(size) || !c.Send(std::string_view(body).substr(at, n)) ||
                    !c.Send("\r\n"))
                    return;
            }
            c.Send("0\r\n\r\n");
        }
    });

    CTransferState state;
    BenchView view(state);
    view.Create(WindowKind::Child, nullptr, Rect{0, 0, 100, 100});
    state.SetView(&view);
    UrlBox box;
    // The texts the box showed (on the user-interface thread) during a transfer.
    std::size_t shown = 0;
    box.SetTextListener([&shown](const std::u16string&) { ++shown; });
    if (!getenv("BENCH_NO_BOX"))
        SetStatusUrlBox(&box);

    int failures = 0;
    for (const std::string path : {"/length.htm", "/chunked.htm"}) {
        if (argc > 1 && path.find(argv[1]) == std::string::npos)
            continue;
        std::vector<double> ours, whole, curl;
        std::size_t mostShown = 0;
        for (int round = 0; round < kRounds; ++round) {
            shown = 0;
            Result r = RunBrowser(hl, state, view, server, path);
            mostShown = std::max(mostShown, shown);
            if (r.bytes != kBodySize) {
                std::fprintf(stderr, "%s: delivered %zu bytes\n", path.c_str(), r.bytes);
                ++failures;
            }
            ours.push_back(r.transfer);
            whole.push_back(r.whole);
            curl.push_back(RunCurl(server, path));
        }
        double o = Best(ours), w = Best(whole), c = Best(curl);
        std::printf("%-13s StartTransfer..delivered %.3f s, request..delivered %.3f s, curl %.3f s,"
                    " ratio %.2f (with request %.2f)\n",
                    path.c_str(), o, w, c, o / c, w / c);
        std::printf("%-13s URL box texts shown per transfer: at most %zu\n", path.c_str(),
                    mostShown);
    }
    std::printf("last URL box text: %s\n", WideToAnsi(box.GetText()).c_str());
    state.CloseAndWait();
    SetStatusUrlBox(nullptr);
    CloseInternetSession();
    return failures ? 1 : 0;
}
