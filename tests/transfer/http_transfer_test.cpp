// Transfers from loopback servers: lengths and their progress texts, early close, Stop
// during a page and during a download, downloads written, the cache store, and the
// status texts of the session with Verbose on and off.
#include "transfer_fixture.h"

#include "app/session.h"
#include "app/settings.h"
#include "platform/device_fs.h"
#include "platform/message_box.h"
#include "res/strings.h"
#include "store/page_cache.h"

#include <condition_variable>
#include <filesystem>
#include <fstream>

namespace {

using HttpTransferTest = TransferTest;

// The header promises the full length at once while the body trickles out, so a test can act in
// the middle of a transfer. `total` is captured by value because the handler runs after this call
// has returned.
LoopbackServer::Handler SlowBody(std::size_t total) {
    return [total](LoopbackConnection& c, const LoopbackRequest&) {
        c.Send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(total) + "\r\n\r\n");
        c.SendSlowly(std::string(total, 's'), 100, 50);
    };
}

TEST_F(HttpTransferTest, KnownLengthSentAtOnceIsOneRead) {
    LoopbackServer server(LoopbackServer::Answer(200, std::string(5000, 'p')));
    auto session = MakeSession();
    // StartHttp sends the request and queries the Content-Length on the test's thread, then hands
    // both to the worker. A result other than 1 ends the test here, since WaitForView would
    // otherwise just run out its 10 seconds.
    ASSERT_EQ(StartHttp(*session, server), 1);
    ASSERT_TRUE(WaitForView());
    EXPECT_EQ(m_view.m_messages[0].message, WM_TRANSFER_DONE);
    EXPECT_EQ(m_view.m_messages[0].data, std::string(5000, 'p'));
    // The second figure is the header's length as StartHttp passed it on, the first is what was
    // read.
    EXPECT_EQ(m_box.GetText(), u"index.htm: 5000 of 5000 Bytes");
}

TEST_F(HttpTransferTest, ChunkedBodyShowsUnknownLengthProgress) {
    LoopbackServer server([](LoopbackConnection& c, const LoopbackRequest&) {
        c.Send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n");
        c.SendChunked({std::string(4000, 'c'), std::string(3000, 'd')});
    });
    auto session = MakeSession();
    ASSERT_EQ(StartHttp(*session, server, u"/dir/index.htm"), 1);
    ASSERT_TRUE(WaitForView());
    EXPECT_EQ(m_view.m_messages[0].data, std::string(4000, 'c') + std::string(3000, 'd'));
    // Texts may be merged on their way to the box, but come in this order.
    std::vector<std::u16string> expected = {
        u"index.htm: 2000 of ??? Bytes", u"index.htm: 4000 of ??? Bytes",
        u"index.htm: 6000 of ??? Bytes", u"index.htm: 7000 of ??? Bytes"};
    // Holds the index in `expected` of the last text seen. Starting at -1 lets index 0 pass the
    // greater-than check. Skipping is allowed, so 2000 followed by 7000 gives indices 0 and 3 and
    // passes, while a repeated or falling figure fails.
    int last = -1;
    for (const auto& text : m_texts) {
        if (text.find(u"Bytes") == std::u16string::npos)
            continue;
        auto at = std::find(expected.begin(), expected.end(), text);
        ASSERT_NE(at, expected.end()) << "unexpected progress text";
        EXPECT_GT(at - expected.begin(), last);
        last = static_cast<int>(at - expected.begin());
    }
    EXPECT_EQ(m_box.GetText(), expected.back());
}

TEST_F(HttpTransferTest, LongBodyShowsAFewRisingFiguresEndingWithTheWholeCount) {
    // 8 MB: without a length that is at least 4195 reads of at most 2000 bytes. The
    // box shows the first read's figure, then at most one a progress interval, and the
    // whole count last, before the view takes the data; nothing comes after it.
    constexpr std::size_t kSize = 8u << 20;
    // Serves twice: as the limit for the wait and, further down, as the basis for how many texts
    // may appear in that time.
    constexpr int kWaitMs = 10000;
    std::string body(kSize, '\0');
    // The letters repeat every 26 bytes and 2000 is not a multiple of 26 (it leaves 24), so a lost
    // or doubled full read shifts the pattern and shows up in the comparison.
    for (std::size_t i = 0; i < kSize; ++i)
        body[i] = static_cast<char>('a' + i % 26);
    // The body is captured by reference. It is declared before the server and so outlives it.
    LoopbackServer server([&body](LoopbackConnection& c, const LoopbackRequest& r) {
        if (r.target == "/length.htm") {
            c.Send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(kSize) + "\r\n\r\n");
            c.Send(body);
            return;
        }
        c.Send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n");
        std::vector<std::string> chunks;
        // 8388608 bytes in pieces of 16384 make 512 chunks, none of them short.
        for (std::size_t at = 0; at < kSize; at += 16384)
            chunks.push_back(body.substr(at, 16384));
        c.SendChunked(chunks);
    });
    struct Case {
        std::u16string path, name, total;
    } cases[] = {{u"/length.htm", u"length.htm", u"8388608"},
                 {u"/chunked.htm", u"chunked.htm", u"???"}};
    auto session = MakeSession();
    for (const Case& c : cases) {
        SCOPED_TRACE(WideToAnsi(c.path));
        // Both cases share one view and one session, so the records are emptied first: index 0 and
        // the count of 1 below must refer to this case alone.
        m_view.m_messages.clear();
        m_texts.clear();
        ASSERT_EQ(StartHttp(*session, server, c.path), 1);
        ASSERT_TRUE(WaitForView(1, kWaitMs));
        // Pumping on for a moment gives a second message or a late progress text the chance to
        // arrive, which the checks below would then catch.
        Settle(50);
        ASSERT_EQ(m_view.m_messages.size(), 1u);
        const ViewMessage& got = m_view.m_messages[0];
        EXPECT_EQ(got.message, WM_TRANSFER_DONE);
        // Compared inside EXPECT_TRUE so that a mismatch does not print two strings of 8 MB.
        EXPECT_TRUE(got.data == body);
        EXPECT_TRUE(got.zeroAfterData);
        std::u16string whole = c.name + u": 8388608 of " + c.total + u" Bytes";
        // boxText was copied while the view handled the message, so this proves that the whole
        // count was in the box before the data was taken over. The check of the last text then
        // proves that nothing replaced it afterwards.
        EXPECT_EQ(got.boxText, whole);
        ASSERT_FALSE(m_texts.empty());
        EXPECT_EQ(m_texts.back(), whole);
        std::vector<uint64_t> figures = ProgressFigures(c.name, c.total);
        // Strictly rising: the same figure shown twice fails as well.
        for (std::size_t i = 1; i < figures.size(); ++i)
            EXPECT_LT(figures[i - 1], figures[i]);
        // The wait succeeded within kWaitMs, so no more than that many intervals can have passed.
        // The 2 on top are the first read's figure and the closing whole count, which do not wait
        // for an interval.
        EXPECT_LE(m_texts.size(), kWaitMs / kTransferProgressIntervalMs + 2);
    }
}

TEST_F(HttpTransferTest, PageCutShortIsShownAsFarAsItCameButNeverStored) {
    SetDefaultSettings();
    DeviceCreateDirectory(u"\\cache");
    g_settings.CachePath = u"\\cache\\";
    CreateCacheIndex();
    // The header promises 5000 bytes but only 3000 follow.
    LoopbackServer server(LoopbackServer::Raw("HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n\r\n" +
                                              std::string(3000, 'e')));
    auto session = MakeSession();
    std::u16string url = server.WideUrl("/cut.htm");
    // StartHttp does not fill in the record's URL. The test sets it before the start, to the same
    // absolute URL that it later looks up in the cache.
    std::copy(url.begin(), url.end(), m_state.m_record.szUrl);
    // The last argument is noCacheStore. With 0 storing is allowed, so a missing cache entry can
    // be put down to the short body.
    ASSERT_EQ(StartHttp(*session, server, u"/cut.htm", 0), 1);
    ASSERT_TRUE(WaitForView());
    EXPECT_EQ(m_view.m_messages[0].message, WM_TRANSFER_DONE);
    EXPECT_EQ(m_view.m_messages[0].data, std::string(3000, 'e'));
    EXPECT_TRUE(m_view.m_messages[0].zeroAfterData);
    EXPECT_EQ(m_box.GetText(), u"cut.htm: 3000 of 5000 Bytes");
    EXPECT_TRUE(FindCachedCopy(url) == nullptr);
    Settle(50);
    EXPECT_TRUE(m_headless.MessageBoxes().empty());

    // The worker goes on with the next transfer, and a whole page is stored.
    LoopbackServer whole(LoopbackServer::Answer(200, "whole"));
    std::u16string next = whole.WideUrl("/whole.htm");
    // std::copy writes no terminator, so the field is zeroed first to keep no tail of the earlier
    // URL.
    std::fill(std::begin(m_state.m_record.szUrl), std::end(m_state.m_record.szUrl), 0);
    std::copy(next.begin(), next.end(), m_state.m_record.szUrl);
    ASSERT_EQ(StartHttp(*session, whole, u"/whole.htm", 0), 1);
    // The messages were not cleared, so the wait is for a total of two and the new page is at
    // index 1.
    ASSERT_TRUE(WaitForView(2));
    EXPECT_EQ(m_view.m_messages[1].data, "whole");
    EXPECT_TRUE(FindCachedCopy(next) != nullptr);
    DeleteCacheIndex();
}

TEST_F(HttpTransferTest, DownloadCutShortIsRemovedWithTheReadErrorMessage) {
    LoopbackServer server(LoopbackServer::Raw("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n" +
                                              std::string(30000, 'd')));
    auto session = MakeSession();
    DeviceCreateDirectory(u"\\dl");
    // A file in the record is what makes this transfer a download, so it must be there before
    // StartHttp. A page that ends early still arrives as WM_TRANSFER_DONE with what came; a
    // download that ends early counts as failed and its file is removed.
    m_state.m_record.pDownloadFile =
        DeviceFile::Open(u"\\dl\\cut.zip", DeviceOpenMode::CreateWrite);
    ASSERT_TRUE(m_state.m_record.pDownloadFile);
    ASSERT_EQ(StartHttp(*session, server, u"/cut.zip"), 1);
    ASSERT_TRUE(WaitForView());
    EXPECT_EQ(m_view.m_messages[0].message, WM_TRANSFER_FAILED);
    EXPECT_FALSE(DeviceFileExists(u"\\dl\\cut.zip"));
    Settle(50);
    EXPECT_EQ(BoxIds(), std::vector<unsigned>{IDS_DOWNLOAD_SEVERE});
    // A beep belongs to a completed download.
    EXPECT_TRUE(m_headless.Beeps().empty());
}

TEST_F(HttpTransferTest, StopDuringAPageEndsQuicklyAndTheNextGetsANewWorker) {
    LoopbackServer server(SlowBody(100000));
    // The receive timeout of 20 s is far above the 2 s allowed below, so a quick end cannot come
    // from the timeout.
    auto session = MakeSession(20000);
    ASSERT_EQ(StartHttp(*session, server), 1);
    // The first text in the box shows that the worker is under way, so Stop meets a running
    // transfer and not one that has yet to begin.
    ASSERT_TRUE(PumpUntil([&] { return !m_texts.empty(); }));
    auto start = std::chrono::steady_clock::now();
    m_state.Stop();
    ASSERT_TRUE(WaitForView());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(m_view.m_messages[0].message, WM_TRANSFER_FAILED);
    EXPECT_FALSE(m_state.HasWorker());
    Settle(50);
    EXPECT_TRUE(m_headless.MessageBoxes().empty()); // Stop is no failure

    LoopbackServer quick(LoopbackServer::Answer(200, "next page"));
    ASSERT_EQ(StartHttp(*session, quick), 1);
    EXPECT_TRUE(m_state.HasWorker());
    // The failure message of the stopped transfer is still at index 0, so the new page is the
    // second message.
    ASSERT_TRUE(WaitForView(2));
    EXPECT_EQ(m_view.m_messages[1].message, WM_TRANSFER_DONE);
    EXPECT_EQ(m_view.m_messages[1].data, "next page");
}

TEST_F(HttpTransferTest, StopThenANewTransferAtOnceSharesNothingWithTheEndingWorker) {
    // The stopped worker is still closing its request when the next transfer is
    // handed over: the new transfer has its own record, events and worker, and the
    // stopped one's failure message never touches the new data block.
    LoopbackServer server(SlowBody(200000));
    auto session = MakeSession(20000);
    // The outcome depends on how far the old worker has got when the new transfer starts, so the
    // race is run many times.
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        m_view.m_messages.clear();
        m_texts.clear();
        ASSERT_EQ(StartHttp(*session, server), 1);
        ASSERT_TRUE(PumpUntil([&] { return !m_texts.empty(); }));
        // The round number makes each body different, so data left over from an earlier round
        // would not match.
        std::string body = "next page " + std::to_string(round);
        // One step without an error: the source hands out the body and then returns 0 for the end.
        // It is built before Stop so that nothing but the handover lies between Stop and
        // StartTransfer.
        auto next = std::make_unique<ScriptedSource>(std::vector<ScriptedSource::Step>{{body}});
        m_state.Stop();
        ASSERT_EQ(m_state.StartTransfer(nullptr, std::move(next),
                                        static_cast<uint32_t>(body.size()), 0, 1),
                  1);
        ASSERT_TRUE(WaitForView(2));
        // The two messages come from different workers and their order is not fixed, so they are
        // counted by kind instead of looked up by index.
        int failed = 0, done = 0;
        for (const ViewMessage& m : m_view.m_messages) {
            if (m.message == WM_TRANSFER_FAILED)
                ++failed;
            if (m.message == WM_TRANSFER_DONE) {
                ++done;
                EXPECT_EQ(m.data, body);
                EXPECT_TRUE(m.zeroAfterData);
            }
        }
        EXPECT_EQ(failed, 1);
        EXPECT_EQ(done, 1);
    }
    Settle(50);
    EXPECT_TRUE(m_headless.MessageBoxes().empty());
}

TEST_F(HttpTransferTest, AbortEventAloneIsSeenDuringAPage) {
    // Without Stop's flag, the worker still finds the abort event between reads.
    LoopbackServer server(SlowBody(100000));
    auto session = MakeSession(20000);
    ASSERT_EQ(StartHttp(*session, server), 1);
    ASSERT_TRUE(PumpUntil([&] { return !m_texts.empty(); }));
    ASSERT_NE(m_state.AbortEvent(), nullptr);
    // The abort event is set before the wake event, so a worker roused by the second finds the
    // first already set.
    m_state.AbortEvent()->Set();
    m_state.WakeEvent()->Set();
    ASSERT_TRUE(WaitForView(1, 3000));
    EXPECT_EQ(m_view.m_messages[0].message, WM_TRANSFER_FAILED);
    // The failure message may reach the view before the worker's thread has finished, so its end
    // is polled for.
    EXPECT_TRUE(PumpUntil([&] { return m_state.WorkerEnded(); }, 3000));
}

TEST_F(HttpTransferTest, StopDuringADownloadLeavesNoFile) {
    LoopbackServer server(SlowBody(100000));
    auto session = MakeSession(20000);
    DeviceCreateDirectory(u"\\dl");
    m_state.m_record.pDownloadFile =
        DeviceFile::Open(u"\\dl\\file.zip", DeviceOpenMode::CreateWrite);
    ASSERT_TRUE(m_state.m_record.pDownloadFile);
    ASSERT_EQ(StartHttp(*session, server, u"/file.zip"), 1);
    ASSERT_TRUE(PumpUntil([&] { return !m_texts.empty(); }));
    m_state.Stop();
    ASSERT_TRUE(WaitForView());
    EXPECT_EQ(m_view.m_messages[0].message, WM_TRANSFER_FAILED);
    EXPECT_FALSE(DeviceFileExists(u"\\dl\\file.zip"));
    // The record must let go of the file too, or the next transfer would start out with a download
    // file it was not given.
    EXPECT_EQ(m_state.m_record.pDownloadFile, nullptr);
}

TEST_F(HttpTransferTest, ADownloadIsOnDiskAsItArrives) {
    // The first part comes, then the server holds the rest until the test has seen that
    // part in the file: the download is written while it is read, not once it is all
    // in memory.
    const std::string first(300000, 'f'), rest(700000, 'r');
    // The mutex guards `release`. These variables are declared before the server, whose handler
    // holds references to them.
    std::mutex mutex;
    std::condition_variable wake;
    bool release = false;
    LoopbackServer server([&](LoopbackConnection& c, const LoopbackRequest&) {
        c.Send("HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\n\r\n" + first);
        std::unique_lock<std::mutex> lock(mutex);
        // The predicate covers a release that comes before the wait begins, as well as spurious
        // wakeups. If 20 s pass without it, the rest is not sent and the download stays
        // incomplete.
        if (wake.wait_for(lock, std::chrono::seconds(20), [&] { return release; }))
            c.Send(rest);
    });
    auto session = MakeSession(20000);
    DeviceCreateDirectory(u"\\dl");
    m_state.m_record.pDownloadFile =
        DeviceFile::Open(u"\\dl\\big.zip", DeviceOpenMode::CreateWrite);
    ASSERT_TRUE(m_state.m_record.pDownloadFile);
    ASSERT_EQ(StartHttp(*session, server, u"/big.zip"), 1);
    const std::string host = DeviceToHostPath(u"\\dl\\big.zip");
    // The error_code overload keeps a missing file from throwing; it then returns the largest
    // value, which is not 300000. Equality is exact because the server holds back the rest, so the
    // size can stop nowhere else than at the end of the first part.
    bool onDisk = PumpUntil([&] {
        std::error_code error;
        return std::filesystem::file_size(host, error) == first.size();
    });
    {
        // Released whether or not the part was seen, and `onDisk` is checked only afterwards, so a
        // failure does not leave the handler waiting out its time.
        std::lock_guard<std::mutex> lock(mutex);
        release = true;
    }
    wake.notify_all();
    EXPECT_TRUE(onDisk);
    ASSERT_TRUE(WaitForView());
    EXPECT_EQ(m_view.m_messages[0].message, WM_DOWNLOAD_DONE);
    std::ifstream in(host, std::ios::binary);
    std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(saved == first + rest);
    Settle(50);
    EXPECT_EQ(m_headless.Beeps().size(), 1u);
}

TEST_F(HttpTransferTest, ReadFailureDuringADownloadLeavesNoFile) {
    LoopbackServer server([](LoopbackConnection& c, const LoopbackRequest&) {
        c.Send("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n" + std::string(5000, 'r'));
        // The pause leaves time for the first 5000 bytes to be read, so that the reset strikes
        // during the download.
        c.Pause(100);
        c.Reset();
    });
    auto session = MakeSession();
    DeviceCreateDirectory(u"\\dl");
    m_state.m_record.pDownloadFile =
        DeviceFile::Open(u"\\dl\\broken.zip", DeviceOpenMode::CreateWrite);
    ASSERT_EQ(StartHttp(*session, server, u"/broken.zip"), 1);
    ASSERT_TRUE(WaitForView());
    EXPECT_EQ(m_view.m_messages[0].message, WM_TRANSFER_FAILED);
    EXPECT_FALSE(DeviceFileExists(u"\\dl\\broken.zip"));
    Settle();
    // The same message as for a download whose connection closes early.
    EXPECT_EQ(BoxIds(), std::vector<unsigned>{IDS_DOWNLOAD_SEVERE});
}

TEST_F(HttpTransferTest, DownloadIsWrittenAndBeeps) {
    std::string body(30000, 'z');
    LoopbackServer server(LoopbackServer::Answer(200, body));
    auto session = MakeSession();
    DeviceCreateDirectory(u"\\dl");
    m_state.m_record.pDownloadFile =
        DeviceFile::Open(u"\\dl\\good.zip", DeviceOpenMode::CreateWrite);
    ASSERT_EQ(StartHttp(*session, server, u"/good.zip"), 1);
    ASSERT_TRUE(WaitForView());
    EXPECT_EQ(m_view.m_messages[0].message, WM_DOWNLOAD_DONE);
    EXPECT_EQ(m_view.m_messages[0].wParam, 0u);
    EXPECT_EQ(m_env.ReadFile(m_env.HostPath("\\dl\\good.zip")), body);
    EXPECT_EQ(m_state.m_record.pDownloadFile, nullptr);
    Settle(50);
    EXPECT_EQ(m_headless.Beeps(), std::vector<unsigned>{0});
}

TEST_F(HttpTransferTest, DownloadThatCannotBeWrittenIsDeleted) {
    LoopbackServer server(LoopbackServer::Answer(200, "data"));
    auto session = MakeSession();
    DeviceCreateDirectory(u"\\dl");
    // The file has to exist before it can be opened for reading.
    m_env.WriteFile(m_env.HostPath("\\dl\\ro.zip"), "");
    // Opened for reading only: every write fails, as on a full disk.
    m_state.m_record.pDownloadFile = DeviceFile::Open(u"\\dl\\ro.zip", DeviceOpenMode::Read);
    ASSERT_EQ(StartHttp(*session, server, u"/ro.zip"), 1);
    ASSERT_TRUE(WaitForView());
    // The view is told WM_DOWNLOAD_DONE although nothing could be saved, unlike a failed read,
    // which gives WM_TRANSFER_FAILED. The user learns of the write error from the message box, and
    // the missing beep goes with it.
    EXPECT_EQ(m_view.m_messages[0].message, WM_DOWNLOAD_DONE);
    EXPECT_FALSE(DeviceFileExists(u"\\dl\\ro.zip"));
    Settle(50);
    EXPECT_EQ(BoxIds(), std::vector<unsigned>{IDS_DOWNLOAD_CREATE_FAILED});
    EXPECT_TRUE(m_headless.Beeps().empty());
}

TEST_F(HttpTransferTest, CompletePagesAreStoredUnlessTold) {
    SetDefaultSettings();
    DeviceCreateDirectory(u"\\cache");
    g_settings.CachePath = u"\\cache\\";
    CreateCacheIndex();
    LoopbackServer server(LoopbackServer::Answer(200, "cache me"));
    auto session = MakeSession();
    std::u16string url = server.WideUrl("/stored.htm");
    std::copy(url.begin(), url.end(), m_state.m_record.szUrl);
    ASSERT_EQ(StartHttp(*session, server, u"/stored.htm", 0), 1);
    ASSERT_TRUE(WaitForView());
    EXPECT_TRUE(FindCachedCopy(url) != nullptr);

    std::u16string other = server.WideUrl("/not.htm");
    // This URL is three characters shorter than the last one on the same server. Without the
    // zeroing the field would read "/not.htmhtm" at its end.
    std::fill(std::begin(m_state.m_record.szUrl), std::end(m_state.m_record.szUrl), 0);
    std::copy(other.begin(), other.end(), m_state.m_record.szUrl);
    // With noCacheStore at 1 the page is complete and shown but must leave no cache entry.
    ASSERT_EQ(StartHttp(*session, server, u"/not.htm", 1), 1);
    ASSERT_TRUE(WaitForView(2));
    EXPECT_TRUE(FindCachedCopy(other) == nullptr);
    DeleteCacheIndex();
}

// Adds a bool parameter to the fixture; each TEST_P body runs once for every value given at the
// instantiation.
class VerboseTest : public HttpTransferTest, public ::testing::WithParamInterface<bool> {};

TEST_P(VerboseTest, StatusTextsOnlyWhileVerbose) {
    SetDefaultSettings();
    g_settings.Verbose = GetParam() ? 1 : 0;
    g_settings.TimeOut = 5;
    LoopbackServer server(LoopbackServer::Answer(200, "ok"));
    auto session = MakeWavelarkSession();
    ASSERT_TRUE(session);
    // The test itself puts this text in the box, so it is seen in both runs. That is why the
    // collection below leaves IDS_CONNECTING out: it says nothing about Verbose.
    SetUrlBoxText(LoadStringResource(IDS_CONNECTING));
    ASSERT_EQ(StartHttp(*session, server), 1);
    ASSERT_TRUE(WaitForView());
    Settle(50);
    // Gathers the shown texts that match an entry of the status string range. With Verbose off
    // there must be none, whichever entry it might be.
    std::vector<std::u16string> statusTexts;
    for (const auto& text : m_texts)
        for (unsigned id = IDS_STATUS_FIRST; id <= IDS_STATUS_LAST; ++id)
            if (id != IDS_CONNECTING && text == LoadStringResource(id))
                statusTexts.push_back(text);
    EXPECT_TRUE(SawText(u"Connecting..."));
    if (GetParam()) {
        // The worker's texts from its thread are merged on their way to the box: the
        // closing handles' texts may come in place of the progress.
        EXPECT_TRUE(SawText(u"Successfully received a response from the server"));
        EXPECT_TRUE(SawText(u"Successfully completed the request"));
    } else {
        EXPECT_TRUE(SawText(u"index.htm: 2 of 2 Bytes"));
        EXPECT_TRUE(statusTexts.empty());
    }
    EXPECT_TRUE(m_headless.MessageBoxes().empty());
    // The session is closed before the defaults return, so anything its closing reports still
    // falls under this run's Verbose setting.
    session.reset();
    SetDefaultSettings();
}

INSTANTIATE_TEST_SUITE_P(OnAndOff, VerboseTest, ::testing::Bool());

TEST_F(HttpTransferTest, ErrorNumbersBecomeMessageBoxesWhateverVerbose) {
    SetDefaultSettings();
    // Each pair is the reported number and the string expected in the box. Most numbers have a
    // string of their own, while 12040, 12111 and 12152 share the strings 12036, 12110 and 12150.
    const std::pair<uint32_t, unsigned> cases[] = {
        {12002, 12002}, {12007, 12007}, {12029, 12029}, {12031, 12031}, {12040, 12036},
        {12111, 12110}, {12152, 12150}, {12200, 12200}, {12201, 12201}, {12202, 12202},
    };
    for (const auto& [code, id] : cases) {
        // Emptied for each number, so that exactly one box per report can be demanded.
        m_headless.ClearRecords();
        ReportStatus(code);
        // Checked without pumping the queue: the box must have been recorded by the time
        // ReportStatus returns.
        ASSERT_EQ(m_headless.MessageBoxes().size(), 1u) << code;
        EXPECT_EQ(m_headless.MessageBoxes()[0].stringId, id) << code;
        EXPECT_EQ(m_headless.MessageBoxes()[0].type, MB_OK) << code;
    }
    m_headless.ClearRecords();
    ReportStatus(41); // Verbose is off
    Settle(20);
    EXPECT_TRUE(m_texts.empty());
    g_settings.Verbose = 1;
    ReportStatus(41);
    ReportStatus(42); // not in the table
    Settle(20);
    // A single entry settles two points: 41 was shown once, after Verbose was turned on, and 42
    // added nothing.
    EXPECT_EQ(m_texts,
              std::vector<std::u16string>{u"Successfully received a response from the server"});
    // Without a main window nothing is shown.
    SetStatusUrlBox(nullptr);
    ReportStatus(12002);
    ReportStatus(41);
    // The box records were last cleared before the Verbose checks, so this also covers those:
    // status numbers such as 41 and 42 open no message box.
    EXPECT_TRUE(m_headless.MessageBoxes().empty());
    SetDefaultSettings();
}

} // namespace
