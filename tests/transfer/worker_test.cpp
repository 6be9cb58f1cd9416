// The worker's read loop on scripted sources: read sizes, progress texts, the block
// that grows, the zero byte after the data, failures and the messages to the view.
#include "transfer_fixture.h"

#include "platform/message_box.h"
#include "res/strings.h"

#include "app/settings.h"

#include <atomic>
#include <thread>

namespace {

using WorkerTest = TransferTest;

// The tests copy the handles m_asked and m_closed out of the source before moving it into
// StartTransfer, because the source itself is out of reach from then on.
std::unique_ptr<ScriptedSource> Source(std::vector<ScriptedSource::Step> steps,
                                       std::u16string name = u"index.htm") {
    return std::make_unique<ScriptedSource>(std::move(steps), std::move(name));
}

TEST_F(WorkerTest, UnknownLengthIsReadInStepsOf2000WithProgress) {
    auto source = Source({{std::string(7000, 'u')}});
    auto asked = source->m_asked;
    auto closed = source->m_closed;
    ASSERT_EQ(m_state.StartTransfer(nullptr, std::move(source), 0, 0, 1), 1);
    // StartTransfer sets the flag itself, so it can be checked here before any message has been
    // handled.
    EXPECT_TRUE(m_state.m_bBusy);
    ASSERT_TRUE(WaitForView());
    ASSERT_EQ(m_view.m_messages[0].message, WM_TRANSFER_DONE);
    EXPECT_EQ(m_view.m_messages[0].wParam, 0u);
    EXPECT_EQ(m_view.m_messages[0].data, std::string(7000, 'u'));
    EXPECT_TRUE(m_view.m_messages[0].zeroAfterData);
    for (std::size_t n : *asked)
        EXPECT_EQ(n, 2000u);
    EXPECT_EQ(asked->size(), 5u); // 2000, 2000, 2000, 1000, then the end
    EXPECT_TRUE(*closed);
    EXPECT_EQ(m_box.GetText(), u"index.htm: 7000 of ??? Bytes");
}

// With a length the worker asks for the whole remainder at each read. A read hands out one piece
// at most: 5000 asked and 3000 had, then 2000 asked and 2000 had. The count of two reads also
// shows that no further read looks for the end once the announced length is reached.
TEST_F(WorkerTest, KnownLengthAsksForAllThatRemains) {
    auto source = Source({{std::string(3000, 'k')}, {std::string(2000, 'l')}});
    auto asked = source->m_asked;
    ASSERT_EQ(m_state.StartTransfer(nullptr, std::move(source), 5000, 1, 1), 1);
    ASSERT_TRUE(WaitForView());
    EXPECT_EQ(m_view.m_messages[0].message, WM_TRANSFER_DONE);
    EXPECT_EQ(m_view.m_messages[0].wParam, 1u); // an image
    EXPECT_EQ(m_view.m_messages[0].data.size(), 5000u);
    ASSERT_EQ(asked->size(), 2u);
    EXPECT_EQ((*asked)[0], 5000u);
    EXPECT_EQ((*asked)[1], 2000u);
    EXPECT_EQ(m_box.GetText(), u"index.htm: 5000 of 5000 Bytes");
}

TEST_F(WorkerTest, NamesInTheProgressText) {
    // An empty name is shown as the root path, a .cac name as a cached copy without its number,
    // and other names as they are.
    struct Case {
        std::u16string name, shown;
    } cases[] = {{u"", u"/"}, {u"12345.cac", u"Cached"}, {u"pic.gif", u"pic.gif"}};
    for (const auto& c : cases) {
        // Messages pile up in the view, so the list is emptied for m_messages[0] to be this
        // round's and for the wait not to be satisfied by the round before.
        m_view.m_messages.clear();
        ASSERT_EQ(m_state.StartTransfer(nullptr, Source({{"abc"}}, c.name), 3, 0, 1), 1);
        ASSERT_TRUE(WaitForView());
        EXPECT_EQ(m_box.GetText(), c.shown + u": 3 of 3 Bytes");
    }
}

TEST_F(WorkerTest, LongBodyWithoutLengthArrivesWhole) {
    std::string body;
    // The running alphabet makes the order of the pieces visible: 2000 is not a multiple of 26, so
    // two neighbouring reads that changed places, or one stored twice, would break the comparison
    // below.
    for (int i = 0; i < 3000000; ++i)
        body += static_cast<char>('a' + i % 26);
    auto source = Source({{body}});
    auto asked = source->m_asked;
    ASSERT_EQ(m_state.StartTransfer(nullptr, std::move(source), 0, 0, 1), 1);
    ASSERT_TRUE(WaitForView());
    EXPECT_EQ(m_view.m_messages[0].data, body);
    EXPECT_TRUE(m_view.m_messages[0].zeroAfterData);
    for (std::size_t n : *asked)
        EXPECT_LE(n, 2000u);
}

TEST_F(WorkerTest, ThousandsOfReadsShowAFewFiguresAndTheLastBeforeTheOutcome) {
    // 3000 reads of 1000 bytes (the source hands out one piece a read): the box shows
    // a few rising figures, the last one before the view's message and before the
    // message box of a failure.
    constexpr int kWaitMs = 10000;
    struct Case {
        const char* what;
        uint32_t length, error;
        std::u16string total;
        unsigned message, box; // box: the message box shown, 0 for none
    } cases[] = {
        {"length", 3000000, 0, u"3000000", WM_TRANSFER_DONE, 0},
        {"no length", 0, 0, u"???", WM_TRANSFER_DONE, 0},
        {"failure", 0, ERROR_INTERNET_CONNECTION_RESET, u"???", WM_TRANSFER_FAILED,
         IDS_DOWNLOAD_SEVERE},
    };
    std::vector<std::size_t> boxesAtText; // message boxes shown before each text
    // Each text is stored together with the number of message boxes shown by then, which lets the
    // end of the loop check the order of the two.
    m_box.SetTextListener([&](const std::u16string& text) {
        m_texts.push_back(text);
        boxesAtText.push_back(m_headless.MessageBoxes().size());
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_view.m_messages.clear();
        m_texts.clear();
        boxesAtText.clear();
        m_headless.ClearRecords();
        std::vector<ScriptedSource::Step> pieces(3000, {std::string(1000, 'r')});
        // The error sits on the last piece only, so the failing case also gets through all 3000000
        // bytes and has the same last figure as the others.
        pieces.back().error = c.error;
        auto source = Source(std::move(pieces));
        auto asked = source->m_asked;
        ASSERT_EQ(m_state.StartTransfer(nullptr, std::move(source), c.length, 0, 1), 1);
        ASSERT_TRUE(WaitForView(1, kWaitMs));
        // Gives a surplus message time to arrive; without it the count of one below would prove
        // little.
        Settle(50);
        ASSERT_EQ(m_view.m_messages.size(), 1u);
        EXPECT_EQ(m_view.m_messages[0].message, c.message);
        if (c.message == WM_TRANSFER_DONE) {
            // The comparison is made inside EXPECT_TRUE, so a mismatch does not print two strings
            // of 3 MB.
            EXPECT_TRUE(m_view.m_messages[0].data == std::string(3000000, 'r'));
        }
        // A lower bound, since a transfer without a length needs one more read to learn that the
        // data has ended.
        EXPECT_GE(asked->size(), 3000u);
        std::u16string last = u"index.htm: 3000000 of " + c.total + u" Bytes";
        EXPECT_EQ(m_view.m_messages[0].boxText, last);
        ASSERT_FALSE(m_texts.empty());
        EXPECT_EQ(m_texts.back(), last);
        std::vector<uint64_t> figures = ProgressFigures(u"index.htm", c.total);
        // Strictly rising: a figure shown twice fails as well as one that goes back.
        for (std::size_t i = 1; i < figures.size(); ++i)
            EXPECT_LT(figures[i - 1], figures[i]);
        // The ceiling follows from the longest wait allowed, not from the time measured, so a slow
        // machine does not fail it. It depends on the progress interval and not on the 3000 reads.
        EXPECT_LE(m_texts.size(), kWaitMs / kTransferProgressIntervalMs + 2);
        EXPECT_EQ(BoxIds(), c.box ? std::vector<unsigned>{c.box} : std::vector<unsigned>{});
        for (std::size_t boxes : boxesAtText)
            EXPECT_EQ(boxes, 0u);
    }
}

TEST_F(WorkerTest, BlockGrowsGeometrically) {
    // 3 MB without a length: a block that doubles from 10000 bytes needs 10 growths;
    // one that grows by a read step each time would need about 1500.
    std::string body(3000000, 'm');
    {
        // The second number is how many allocations go through before the failures start. The
        // scope has to last until the message has come, because the worker grows the block on its
        // own thread while it reads.
        ScopedAllocFailure failure(10000, 11);
        ASSERT_EQ(m_state.StartTransfer(nullptr, Source({{body}}), 0, 0, 1), 1);
        ASSERT_TRUE(WaitForView());
    }
    ASSERT_EQ(m_view.m_messages[0].message, WM_TRANSFER_DONE);
    EXPECT_EQ(m_view.m_messages[0].data.size(), body.size());
    EXPECT_TRUE(m_view.m_messages[0].zeroAfterData);
}

// The announced length is not enforced: 5000 were promised, 3000 came, and the view is still told
// of a finished transfer, with the size of what really arrived.
TEST_F(WorkerTest, EarlyEndIsACompleteTransferOfWhatCame) {
    ASSERT_EQ(m_state.StartTransfer(nullptr, Source({{std::string(3000, 'e')}}), 5000, 0, 1), 1);
    ASSERT_TRUE(WaitForView());
    EXPECT_EQ(m_view.m_messages[0].message, WM_TRANSFER_DONE);
    EXPECT_EQ(m_view.m_messages[0].data.size(), 3000u);
    EXPECT_TRUE(m_view.m_messages[0].zeroAfterData);
}

TEST_F(WorkerTest, ReadFailureShowsTheMessageAndEndsTheWorker) {
    // One step can carry data and an error: the 1000 bytes count as read before the connection
    // breaks.
    auto source = Source({{std::string(1000, 'f'), ERROR_INTERNET_CONNECTION_RESET}});
    auto closed = source->m_closed;
    ASSERT_EQ(m_state.StartTransfer(nullptr, std::move(source), 0, 0, 1), 1);
    ASSERT_TRUE(WaitForView());
    EXPECT_EQ(m_view.m_messages[0].message, WM_TRANSFER_FAILED);
    EXPECT_TRUE(*closed);
    Settle();
    EXPECT_EQ(BoxIds(), std::vector<unsigned>{IDS_DOWNLOAD_SEVERE});
    // After a read error the worker thread ends by itself, without a call to Stop.
    ASSERT_TRUE(PumpUntil([&] { return m_state.WorkerEnded(); }));

    // The next transfer gets a new worker.
    ASSERT_EQ(m_state.StartTransfer(nullptr, Source({{"again"}}), 5, 0, 1), 1);
    // The failure message is still in the list, so the wait is for two messages and the new one is
    // at index 1.
    ASSERT_TRUE(WaitForView(2));
    EXPECT_EQ(m_view.m_messages[1].message, WM_TRANSFER_DONE);
    EXPECT_EQ(m_view.m_messages[1].data, "again");
}

TEST_F(WorkerTest, WorkerWaitsBetweenTransfers) {
    ASSERT_EQ(m_state.StartTransfer(nullptr, Source({{"one"}}), 3, 0, 1), 1);
    ASSERT_TRUE(WaitForView());
    Settle(50);
    // Unlike after a read error, a worker that finished its transfer stays alive, and the second
    // StartTransfer finds it waiting.
    EXPECT_FALSE(m_state.WorkerEnded());
    ASSERT_EQ(m_state.StartTransfer(nullptr, Source({{"two"}}), 0, 0, 1), 1);
    ASSERT_TRUE(WaitForView(2));
    EXPECT_EQ(m_view.m_messages[1].data, "two");
}

TEST_F(WorkerTest, NoBlockForTheDataRefusesTheTransfer) {
    auto source = Source({{"x"}});
    auto closed = source->m_closed;
    {
        // With no count given, the very first block is refused. That happens inside StartTransfer,
        // so the result is 0 at once and no wait for the view is needed.
        ScopedAllocFailure failure(10000);
        EXPECT_EQ(m_state.StartTransfer(nullptr, std::move(source), 0, 0, 1), 0);
    }
    // StartTransfer owns the source even when it refuses: it has to close it and leave the busy
    // flag clear, or the next transfer could not begin cleanly.
    EXPECT_TRUE(*closed);
    EXPECT_FALSE(m_state.m_bBusy);
    EXPECT_EQ(BoxIds(), std::vector<unsigned>{IDS_NO_MEMORY});
}

TEST_F(WorkerTest, NoBlockToGrowIntoIsAnIncompleteTransfer) {
    // 50000 bytes without a length do not fit the first block, so the worker must try to grow it.
    auto source = Source({{std::string(50000, 'g')}});
    {
        // The first block (10000 bytes) is had; growing it is not.
        ScopedAllocFailure failure(10000, 1);
        ASSERT_EQ(m_state.StartTransfer(nullptr, std::move(source), 0, 0, 1), 1);
        ASSERT_TRUE(WaitForView());
    }
    EXPECT_EQ(m_view.m_messages[0].message, WM_TRANSFER_FAILED);
    Settle(50);
    // The view learns of the failure, but no box appears, in contrast to a connection error, which
    // shows IDS_DOWNLOAD_SEVERE.
    EXPECT_TRUE(m_headless.MessageBoxes().empty());
}

TEST_F(WorkerTest, BeepsAndBoxesOfTheWorkerThreadComeOnTheUserInterfaceThread) {
    // The window system is never called from the worker: what it asks for is posted.
    std::thread worker([] {
        MessageBeep(0);
        MessageBoxString(IDS_DOWNLOAD_SEVERE, MB_OK);
    });
    // This thread handles no messages while it joins, so a MessageBoxString that waited for the
    // user's answer would hang here. After the join both calls are over and still nothing has been
    // shown; pumping brings them out.
    worker.join();
    EXPECT_TRUE(m_headless.Beeps().empty());
    EXPECT_TRUE(m_headless.MessageBoxes().empty());
    m_headless.PumpMessages();
    EXPECT_EQ(m_headless.Beeps(), std::vector<unsigned>{0});
    EXPECT_EQ(BoxIds(), std::vector<unsigned>{IDS_DOWNLOAD_SEVERE});
}

TEST_F(WorkerTest, CloseWhileReadingEndsQuietly) {
    LoopbackServer server([](LoopbackConnection& c, const LoopbackRequest&) {
        // Three bytes of the announced 100000 are sent and the connection is then held open, which
        // leaves the worker stuck in a read.
        c.Send("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\nabc");
        c.WaitForStop();
    });
    auto session = MakeSession(20000);
    ASSERT_EQ(StartHttp(*session, server), 1);
    // Seeing the figure 3 proves that the worker has taken the first bytes, so the close below
    // meets a transfer that is under way.
    ASSERT_TRUE(PumpUntil([&] { return SawText(u"index.htm: 3 of 100000 Bytes"); }));
    auto start = std::chrono::steady_clock::now();
    m_state.CloseAndWait();
    // The server sends nothing more by itself, so a quick return means the close broke off the
    // pending read instead of waiting for data.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    EXPECT_TRUE(m_state.WorkerEnded());
    Settle(50);
    // Closing differs from Stop, which still leaves one message per transfer: here the view is
    // told nothing at all.
    EXPECT_TRUE(m_view.m_messages.empty());
    EXPECT_TRUE(m_headless.MessageBoxes().empty());
}

TEST_F(WorkerTest, EveryTransferEndsInOneMessageWhenEverStopComes) {
    // Stop before the worker takes the transfer, while it reads, right after its message
    // was posted (the worker is idle then), after the view handled it, or never: each
    // transfer is told to the view once, and never again by a stopped idle worker.
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        m_view.m_messages.clear();
        // Sizes run from 1 byte in round 0, whose first half is then empty, to 19304 in round 199,
        // which is more than the first block holds. Even rounds announce the length and odd ones
        // do not; as 2 and 5 share no factor, each of the five moments to stop meets both kinds.
        std::string body(1 + round * 97 % 30000, 'b');
        ASSERT_EQ(m_state.StartTransfer(
                      nullptr,
                      Source({{body.substr(0, body.size() / 2)}, {body.substr(body.size() / 2)}}),
                      round % 2 ? 0 : static_cast<uint32_t>(body.size()), 0, 1),
                  1);
        switch (round % 5) {
        case 0:
            m_state.Stop();
            break;
        case 1:
            m_headless.PumpMessages();
            m_state.Stop();
            break;
        case 2: // the message has been posted: the worker waits for the next transfer
            ASSERT_TRUE(PumpUntil([&] { return !m_state.m_bBusy; }));
            m_state.Stop();
            break;
        case 3: // as soon as something is posted, perhaps the message, not yet handled
            // The loop is bounded, so a message that never comes ends in a failed check further
            // down and not in a hang.
            for (int i = 0; i < 1000 && !m_headless.HasPendingMessages(); ++i)
                m_headless.WaitForMessage(10);
            m_state.Stop();
            break;
        default:
            break;
        }
        ASSERT_TRUE(PumpUntil([&] { return !m_state.StoppedWorkersRunning(); }));
        ASSERT_TRUE(PumpUntil([&] { return !m_view.m_messages.empty(); }));
        // One more pump after the worker has ended delivers a second message if there is one, so
        // the count of exactly one means something.
        m_headless.PumpMessages();
        ASSERT_EQ(m_view.m_messages.size(), 1u);
        const ViewMessage& m = m_view.m_messages[0];
        // Which of the two outcomes comes depends on the race with Stop, so both are accepted, but
        // a transfer reported as done must carry the whole body.
        if (m.message == WM_TRANSFER_DONE)
            EXPECT_EQ(m.data, body);
        else
            EXPECT_EQ(m.message, WM_TRANSFER_FAILED);
        EXPECT_FALSE(m_state.m_bBusy);
    }
    EXPECT_TRUE(m_headless.MessageBoxes().empty());
}

TEST_F(WorkerTest, ATransferWithNothingToReadFailsAtOnceAndTheWorkerGoesOn) {
    // A missing source is not refused by StartTransfer: it returns 1, and the failure reaches the
    // view as a message like other failures.
    ASSERT_EQ(m_state.StartTransfer(nullptr, nullptr, 0, 0, 1), 1);
    ASSERT_TRUE(WaitForView());
    EXPECT_EQ(m_view.m_messages[0].message, WM_TRANSFER_FAILED);
    EXPECT_FALSE(m_state.m_bBusy);
    ASSERT_EQ(m_state.StartTransfer(nullptr, Source({{"next"}}), 4, 0, 1), 1);
    ASSERT_TRUE(WaitForView(2));
    EXPECT_EQ(m_view.m_messages[1].message, WM_TRANSFER_DONE);
    EXPECT_EQ(m_view.m_messages[1].data, "next");
    EXPECT_EQ(m_view.m_messages.size(), 2u);
}

struct LimitCase {
    const char* name;
    uint32_t announced; // Content-Length; 0 for none
    std::size_t sent;   // bytes the source has
    uint32_t limit;     // MaxPageSize or MaxImageSize
    uint32_t bImage;    // which of the two applies
    std::size_t shown;  // bytes delivered
    bool cut;           // delivered as cut at the limit
};

TEST_F(WorkerTest, PagesAndImagesStopGrowingAtTheirLimit) {
    const LimitCase cases[] = {
        {"page without a length, past the limit", 0, 200000, 50000, 0, 50000, true},
        {"page with a length past the limit", 200000, 200000, 50000, 0, 50000, true},
        {"page ending at the limit", 0, 50000, 50000, 0, 50000, false},
        {"page under the limit", 0, 49999, 50000, 0, 49999, false},
        {"image past its limit", 0, 90000, 30000, 1, 30000, true},
        {"image length past its limit", 90000, 90000, 30000, 1, 30000, true},
        {"limit below the first block", 0, 12000, 4000, 0, 4000, true},
    };
    const CSettings saved = g_settings;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_view.m_messages.clear();
        // The limit that does not apply is set to 1 GB, so a worker that looked at the wrong one
        // would deliver the whole body and fail the size check.
        g_settings.MaxPageSize = c.bImage ? 1u << 30 : c.limit;
        g_settings.MaxImageSize = c.bImage ? c.limit : 1u << 30;
        auto source = Source({{std::string(c.sent, 'x')}});
        auto asked = source->m_asked;
        ASSERT_EQ(m_state.StartTransfer(nullptr, std::move(source), c.announced, c.bImage, 1), 1);
        ASSERT_TRUE(WaitForView());
        ASSERT_EQ(m_view.m_messages[0].message, WM_TRANSFER_DONE);
        EXPECT_EQ(m_view.m_messages[0].data.size(), c.shown);
        EXPECT_TRUE(m_view.m_messages[0].zeroAfterData);
        // A body that ends exactly at its limit is not cut: 50000 bytes under a limit of 50000
        // arrive whole, while 200000 are cut to the same size. Only trying to read one byte more
        // tells the two apart when no length is known.
        EXPECT_EQ(m_view.m_messages[0].cutAtLimit, c.cut);
        // The sizes asked for are added up, not the bytes received, so a request reaching too far
        // is noticed even if the source had less to give. With a limit of 4000 the sum may be
        // 4001, although the first block has room for 10000.
        std::size_t total = 0;
        for (std::size_t n : *asked)
            total += n;
        EXPECT_LE(total, c.limit + 1u); // nothing is asked for past the limit and a probe
    }
    g_settings = saved;
}

TEST_F(WorkerTest, AnEndlessAnswerEndsAtTheDefaultLimit) {
    // A source that never ends (a chunked body that goes on for ever): the page stops at
    // 64 MB, the image at 16 MB, instead of growing towards 2 GB.
    class Endless : public InternetFile {
      public:
        // Fills the whole buffer each time and never returns 0, so only the worker's limit can end
        // the transfer.
        std::size_t Read(void* buffer, std::size_t size) override {
            std::memset(buffer, 'e', size);
            m_read += size;
            return size;
        }
        uint64_t GetLength() const override { return 0; }
        std::u16string GetFileName() const override { return u"endless"; }
        void Close() override {}
        // The counter is shared so that the test can read it after the source is gone, and atomic
        // because the worker's thread adds to it. It must stay declared before m_read, which is
        // bound to it when the members are initialised in order.
        std::shared_ptr<std::atomic<uint64_t>> read = std::make_shared<std::atomic<uint64_t>>(0);
        std::atomic<uint64_t>& m_read = *read;
    };
    const CSettings saved = g_settings;
    // Takes the limits from a fresh CSettings, so the built-in defaults are tested whatever
    // g_settings held before.
    g_settings.MaxPageSize = CSettings{}.MaxPageSize;
    g_settings.MaxImageSize = CSettings{}.MaxImageSize;
    for (uint32_t image : {0u, 1u}) {
        SCOPED_TRACE(image);
        m_view.m_messages.clear();
        auto source = std::make_unique<Endless>();
        auto read = source->read;
        ASSERT_EQ(m_state.StartTransfer(nullptr, std::move(source), 0, image, 1), 1);
        // The wait is long because 64 MB in steps of 2000 bytes take more than 33000 reads.
        ASSERT_TRUE(WaitForView(1, 60000));
        const uint64_t limit = image ? 16u << 20 : 64u << 20;
        EXPECT_EQ(m_view.m_messages[0].message, WM_TRANSFER_DONE);
        EXPECT_EQ(m_view.m_messages[0].data.size(), limit);
        EXPECT_TRUE(m_view.m_messages[0].cutAtLimit);
        // The one byte above the limit is the probe that shows there was more to come.
        EXPECT_LE(read->load(), limit + 1);
    }
    g_settings = saved;
}

} // namespace
