// The stores' questions and messages through the message box layer: the cookie
// confirmation (string 116) and the failed cache write (string 107).
#include "store_fixture.h"

#include "app/app_values.h"
#include "nav/url.h"
#include "platform/headless/headless.h"
#include "platform/message_box.h"
#include "res/strings.h"

#include <string>
#include <thread>
#include <vector>

namespace {

// Runs the stores on the headless window system, which records each message box and answers it
// from a queue. A test queues its answers first, makes the call, then compares the recorded boxes
// with what was stored.
class StoreMessagesTest : public StoreTest {
  protected:
    void SetUp() override {
        StoreTest::SetUp();
        m_ui = &InstallHeadless();
        g_settings.AcceptAlways = 1;
        g_settings.ConfirmAccept = 1;
        // This global is not reset by StoreTest, so a host confirmed in an earlier test would
        // otherwise suppress the question here.
        g_strCookieConfirmedHost.clear();
        CreateCookieStore();
        CreateCacheIndex();
    }
    // Gives the string ids in the order of the records, so one comparison checks both which boxes
    // were shown and how many.
    std::vector<unsigned> Boxes() const {
        std::vector<unsigned> ids;
        for (const auto& b : m_ui->MessageBoxes())
            ids.push_back(b.stringId);
        return ids;
    }
    static std::vector<std::u16string> Names() {
        std::vector<std::u16string> names;
        for (const auto& c : GetCookies())
            names.push_back(c->m_strName);
        return names;
    }
    HeadlessWindowSystem* m_ui = nullptr;
};

const std::u16string kPage = u"http://a.example.com/index.html";

TEST_F(StoreMessagesTest, YesConfirmsTheHostUntilAnotherHostIsCommitted) {
    m_ui->QueueMessageBoxAnswer(IDYES);
    // One answer is enough for two cookies: A asks and the Yes confirms the host, so B is stored
    // without a question.
    AcceptCookies(kPage, {"A=1; path=/", "B=1; path=/"});
    ASSERT_EQ(Boxes(), std::vector<unsigned>{IDS_CONFIRM_COOKIE});
    const MessageBoxRecord& box = m_ui->MessageBoxes()[0];
    EXPECT_EQ(box.text, u"Press \"Yes\" to accept cookies from this domain: a.example.com");
    // The low four bits of a message box type hold the button set; the mask drops the icon and
    // other flags.
    EXPECT_EQ(box.type & 0xF, MB_YESNO);
    EXPECT_EQ(Names(), (std::vector<std::u16string>{u"A", u"B"}));
    EXPECT_EQ(g_strCookieConfirmedHost, u"a.example.com");

    AcceptCookies(u"http://a.example.com/other", {"C=1; path=/"});
    EXPECT_EQ(Boxes().size(), 1u); // no second question for the confirmed host

    // Committing a page of another host forgets the confirmation.
    CUrlBase base;
    // Two commits are needed: the first makes a.example.com the current host, the second changes
    // it to b.example.com, and that change clears the confirmation.
    base.CommitUrl(kPage);
    base.CommitUrl(u"http://b.example.com/");
    EXPECT_TRUE(g_strCookieConfirmedHost.empty());
    m_ui->QueueMessageBoxAnswer(IDYES);
    AcceptCookies(kPage, {"D=1; path=/"});
    EXPECT_EQ(Boxes().size(), 2u);
    EXPECT_EQ(Names().back(), u"D");
}

TEST_F(StoreMessagesTest, NoRefusesOnlyThatCookieAndTheNextHeaderAsksAgain) {
    m_ui->QueueMessageBoxAnswer(IDNO);
    m_ui->QueueMessageBoxAnswer(IDYES);
    // A takes the No and is dropped. B asks again, takes the Yes and confirms the host, so C is
    // stored unasked: two boxes for three cookies.
    AcceptCookies(kPage, {"A=1; path=/", "B=1; path=/", "C=1; path=/"});
    EXPECT_EQ(Boxes(), (std::vector<unsigned>{IDS_CONFIRM_COOKIE, IDS_CONFIRM_COOKIE}));
    EXPECT_EQ(Names(), (std::vector<std::u16string>{u"B", u"C"}));

    ClearCookies(true);
    g_strCookieConfirmedHost.clear();
    // Without this the two boxes from the first half would be counted again below.
    m_ui->ClearRecords();
    m_ui->QueueMessageBoxAnswer(IDNO);
    m_ui->QueueMessageBoxAnswer(IDNO);
    AcceptCookies(kPage, {"A=1; path=/", "B=1; path=/"});
    EXPECT_EQ(Boxes().size(), 2u);
    EXPECT_EQ(GetCookieCount(), 0);
    EXPECT_TRUE(g_strCookieConfirmedHost.empty());
}

TEST_F(StoreMessagesTest, WithoutConfirmationNothingIsAsked) {
    g_settings.ConfirmAccept = 0;
    AcceptCookies(kPage, {"A=1; path=/"});
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(GetCookieCount(), 1);
}

TEST_F(StoreMessagesTest, AFailedCacheWriteShowsString107AndRecordsNothing) {
    // The two bodies of 60 bytes make 120, over the limit of 100, so the old entry has to go
    // before the new one can be written.
    g_settings.CacheSize = 100;
    std::string body(60, 'x');
    AddToCache(u"http://h/old", body.data(), 60);
    ASSERT_EQ(GetCacheEntries().size(), 1u);
    // Changed only after the first page is stored, so that the first write succeeds and the second
    // one fails.
    g_settings.CachePath = u"\\no-such-folder\\";
    AddToCache(u"http://h/new", body.data(), 60);
    EXPECT_EQ(Boxes(), std::vector<unsigned>{IDS_CACHE_WRITE_FAILED});
    EXPECT_EQ(m_ui->MessageBoxes()[0].type & 0xF, MB_OK);
    // The entry evicted to make room stays evicted.
    EXPECT_TRUE(GetCacheEntries().empty());
    EXPECT_EQ(GetCacheTotalSize(), 0u);
}

TEST_F(StoreMessagesTest, AFailedCacheWriteOnTheWorkerNeverWaitsForTheUser) {
    g_settings.CachePath = u"\\no-such-folder\\";
    // The box has to wait for the test's own thread: nothing is recorded while the worker runs,
    // and the record appears once PumpMessages runs here.
    std::thread worker([] {
        std::string body(10, 'x');
        AddToCache(u"http://h/a", body.data(), 10);
    });
    worker.join(); // returns although nobody answers
    EXPECT_TRUE(Boxes().empty());
    m_ui->PumpMessages();
    EXPECT_EQ(Boxes(), std::vector<unsigned>{IDS_CACHE_WRITE_FAILED});
}

} // namespace
