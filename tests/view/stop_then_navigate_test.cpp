// Stop and then at once a navigating command, round after round: while a page waits for
// its server, during its body, while an inline image waits and during an image's body.
// The command either stays disabled until the stop has been reported or its page really
// loads; a late report never writes "Load cancelled!" over it or clears the busy flag
// under it.
#include "view_fixture.h"

#include "nav/doc_commands.h"

#include <atomic>
#include <future>
#include <thread>

namespace {

class StopThenNavigateTest : public ViewFixture {
  protected:
    // Runs `work` on the user-interface thread and waits until it ran (at most 10 s).
    bool OnUi(std::function<void()> work) {
        auto done = std::make_shared<std::promise<void>>();
        std::future<void> ran = done->get_future();
        ui->PostTask([work = std::move(work), done] {
            work();
            done->set_value();
        });
        return ran.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    }
    static std::size_t CountOf(const LoopbackServer& server, const std::string& target) {
        std::size_t n = 0;
        for (const auto& r : server.Requests())
            n += r.target == target;
        return n;
    }
};

struct Phase {
    const char* name;
    const char* page;   // where the round goes
    std::size_t heldAt; // the request that is held, counted from the round's first
};

TEST_F(StopThenNavigateTest, TheNextCommandRunsOnlyOnceTheStopIsReportedAndThenLoads) {
    const std::string home = "<html><body>home</body></html>";
    const std::string images =
        "<html><body>pictures <img src=\"held.gif\"><img src=\"other.gif\"></body></html>";
    const std::string imagesCut =
        "<html><body>pictures <img src=\"heldbody.gif\"><img src=\"other.gif\"></body></html>";
    LoopbackServer server([&](LoopbackConnection& c, const LoopbackRequest& r) {
        if (r.target == "/home.html")
            c.Send(HttpAnswer(home));
        else if (r.target == "/images.html")
            c.Send(HttpAnswer(images));
        else if (r.target == "/imagescut.html")
            c.Send(HttpAnswer(imagesCut));
        else if (r.target == "/other.gif")
            c.Send(HttpAnswer(FixtureImage("pattern.gif"), "image/gif"));
        else if (r.target == "/body.html" || r.target == "/heldbody.gif")
            c.Send("HTTP/1.1 200 OK\r\nContent-Length: 90000\r\n\r\nGIF89a");
        // Everything else (and the rest of those bodies) never comes.
        if (r.target != "/home.html" && r.target != "/images.html" &&
            r.target != "/imagescut.html" && r.target != "/other.gif")
            c.WaitForStop(30000);
    });
    g_settings.Start = server.WideUrl("/home.html");
    // A page first, so that an idle worker is there when the first Stop comes.
    Go(server.Url("/home.html"));

    const Phase phases[] = {
        {"waiting for the page's answer", "/wait.html", 1},
        {"during the page's body", "/body.html", 1},
        {"waiting for an image's answer", "/images.html", 2},
        {"during an image's body", "/imagescut.html", 2},
    };
    for (int round = 0; round < 40; ++round) {
        const Phase& phase = phases[round % 4];
        SCOPED_TRACE(std::string(phase.name) + ", round " + std::to_string(round));
        const std::size_t asked = server.RequestCount();
        const std::size_t homes = CountOf(server, "/home.html");
        std::atomic<bool> homeRan{false}, stopRan{false};
        // Stop, then Home as soon as it can be run, as a user pressing both quickly.
        std::thread presser([&] {
            if (!server.WaitForRequests(asked + phase.heldAt, 10000))
                return;
            if (!OnUi([&] { stopRan = doc->ExecuteCommand(ID_STOP); }))
                return;
            for (int i = 0; i < 5000 && !homeRan; ++i)
                if (!OnUi([&] { homeRan = doc->ExecuteCommand(ID_HOME); }))
                    return;
        });
        view->Navigate(server.WideUrl(phase.page), false, false, nullptr);
        bool settled = PumpUntil([&] {
            return homeRan && !doc->m_bBusy && !ui->HasPendingMessages() &&
                   !doc->Transfer().StoppedWorkersRunning();
        });
        presser.join();
        ASSERT_TRUE(stopRan);
        ASSERT_TRUE(settled);
        ui->PumpMessages();
        // The Home page was fetched once and is what the pane shows, with the load over.
        EXPECT_EQ(CountOf(server, "/home.html"), homes + 1);
        EXPECT_EQ(Texts(DocPane()), (std::vector<std::string>{"<clear>", home, "<end>"}));
        EXPECT_EQ(doc->m_strUrl, server.WideUrl("/home.html"));
        EXPECT_EQ(urlBox.GetText(), server.WideUrl("/home.html"));
        EXPECT_FALSE(doc->m_bBusy);
        EXPECT_FALSE(doc->IsRequestWaiting());
        if (HasFailure())
            break;
    }
    EXPECT_TRUE(ui->MessageBoxes().empty());
}

} // namespace
