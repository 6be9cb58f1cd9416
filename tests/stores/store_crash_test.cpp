// What a crash leaves: a child process replaces a lasting cookie or a cached page and is
// killed (SIGKILL) before each step of the file operations in turn; the next start must
// find the old version or the new one, never neither, and no file that no index names.
#include "store_fixture.h"

#include "platform/device_fs.h"
#include "support/child_wait.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

const std::u16string kPage = u"http://a.example.com/account/home.html";

// Runs `work` in a child process that kills itself (SIGKILL) just before the change
// number `killAt` (from 1) that the file operations would make. True when the child was
// killed; false when it got through `work` and ended by itself.
bool RunKilledBeforeStep(int killAt, const std::function<void()>& setUp,
                         const std::function<void()>& work) {
    pid_t pid = ::fork();
    if (pid == 0) {
        setUp();
        int step = 0;
        SetDeviceFileStepHook([&step, killAt](DeviceFileStepKind) {
            if (++step == killAt)
                ::raise(SIGKILL);
            return true;
        });
        work();
        // Ended as a kill after the work would end it: without saving anything.
        ::_exit(0);
    }
    int status = WaitFor(pid, 60);
    EXPECT_NE(status, -1) << "the child did not end";
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

class StoreCrashTest : public StoreTest {
  protected:
    void SetUp() override {
        StoreTest::SetUp();
        g_settings.AcceptAlways = 1;
    }
    // Starts the stores as the document does, then closes them without saving.
    static void Start() {
        CreateCacheIndex();
        LoadCacheIndex();
        CreateCookieStore();
        LoadCookies();
    }
    static void Forget() {
        ClearCache(false);
        DeleteCacheIndex();
        ClearCookies(false);
        DeleteCookieStore();
    }
    static void Close() {
        SaveCacheIndex();
        SaveCookies();
        Forget();
    }
    static std::string Header() {
        std::string value;
        BuildCookieHeader(kPage, value);
        return value;
    }
    // The cookies sent, in any order.
    static std::set<std::string> Sent() {
        std::set<std::string> cookies;
        std::string header = Header();
        for (std::size_t start = 0; start < header.size();) {
            std::size_t end = std::min(header.find("; ", start), header.size());
            cookies.insert(header.substr(start, end - start));
            start = end + 2;
        }
        return cookies;
    }
    static std::string CachedBody(const std::u16string& url) {
        auto file = FindCachedCopy(url);
        if (!file)
            return "(none)";
        std::string body(64, '\0');
        long n = file->Read(body.data(), body.size());
        body.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
        return body;
    }
    // The store-file names in the folder that no loaded index names.
    std::vector<std::string> Unindexed() const {
        std::set<std::u16string> named;
        for (const auto& c : GetCookies())
            named.insert(c->m_strFile);
        for (const auto& e : GetCacheEntries())
            named.insert(e.m_strFile);
        std::vector<std::string> left;
        for (const auto& entry : std::filesystem::directory_iterator(HostFile(""))) {
            std::string name = entry.path().filename().string();
            if (name.rfind("vorna.", 0) == 0 && name.find(".tmp-") == std::string::npos)
                continue;
            std::u16string device = u"\\store\\" + std::u16string(name.begin(), name.end());
            if (!named.count(device))
                left.push_back(name);
        }
        return left;
    }
};

} // namespace

TEST_F(StoreCrashTest, AReplacedLastingCookieSurvivesAKillAtEveryStep) {
    Start();
    StoreCookie(kPage, "LOGIN=old; path=/; expires=Fri, 31-Dec-2100 00:00:00 GMT");
    StoreCookie(kPage, "THEME=dark; path=/; Max-Age=600");
    Close();

    bool sawOld = false, sawNew = false;
    std::set<std::string> lastSent;
    int killAt = 1;
    for (; killAt <= 100; ++killAt) {
        bool killed = RunKilledBeforeStep(
            killAt, Start, [] { StoreCookie(kPage, "LOGIN=new; path=/; Max-Age=3600"); });
        Start();
        const std::set<std::string> sent = Sent();
        const std::set<std::string> before{"LOGIN=old", "THEME=dark"},
            after{"LOGIN=new", "THEME=dark"};
        SCOPED_TRACE("killed before step " + std::to_string(killAt) + ": " + Header());
        EXPECT_TRUE(sent == before || sent == after);
        sawOld |= sent == before;
        sawNew |= sent == after;
        lastSent = sent;
        EXPECT_EQ(Unindexed(), std::vector<std::string>{});
        // Back to the old value for the next round, saved as at a clean close.
        if (sent != before)
            StoreCookie(kPage, "LOGIN=old; path=/; expires=Fri, 31-Dec-2100 00:00:00 GMT");
        Close();
        if (!killed)
            break;
    }
    ASSERT_LE(killAt, 100) << "the replacement never ended";
    // New file, its text, the store file's temporary, text, sync, rename, folder sync
    // and the old file's deletion: each was a place to die.
    EXPECT_GE(killAt, 9);
    // Early kills keep the old value; the last round ran the whole replacement and was
    // then ended without a close: the new value is what the next start sends.
    EXPECT_TRUE(sawOld);
    EXPECT_TRUE(sawNew);
    EXPECT_EQ(lastSent, (std::set<std::string>{"LOGIN=new", "THEME=dark"}));
}

TEST_F(StoreCrashTest, AReFetchedPageKeepsAnOfflineCopyThroughAKillAtEveryStep) {
    Start();
    AddToCache(u"http://h/page", "old body", 8);
    AddToCache(u"http://h/other", "other", 5);
    Close();

    int killAt = 1;
    std::string last;
    for (; killAt <= 100; ++killAt) {
        bool killed = RunKilledBeforeStep(killAt, Start,
                                          [] { AddToCache(u"http://h/page", "new body!", 9); });
        Start();
        last = CachedBody(u"http://h/page");
        SCOPED_TRACE("killed before step " + std::to_string(killAt) + ": " + last);
        EXPECT_TRUE(last == "old body" || last == "new body!");
        EXPECT_EQ(CachedBody(u"http://h/other"), "other");
        EXPECT_EQ(Unindexed(), std::vector<std::string>{});
        if (last != "old body")
            AddToCache(u"http://h/page", "old body", 8);
        Close();
        if (!killed)
            break;
    }
    ASSERT_LE(killAt, 100) << "the store never ended";
    EXPECT_GE(killAt, 9);
    EXPECT_EQ(last, "new body!");
}

TEST_F(StoreCrashTest, AFullDiskKeepsTheReplacedCookieAndPage) {
    Start();
    StoreCookie(kPage, "LOGIN=old; path=/; Max-Age=3600");
    AddToCache(u"http://h/page", "old body", 8);
    Close(); // both from an earlier run
    Start();
    {
        FullDisk full;
        StoreCookie(kPage, "LOGIN=new; path=/; Max-Age=3600");
        AddToCache(u"http://h/page", "new body!", 9);
    }
    EXPECT_EQ(Header(), "LOGIN=old");
    EXPECT_EQ(CachedBody(u"http://h/page"), "old body");
    // And so after a kill right then.
    Forget();
    Start();
    EXPECT_EQ(Header(), "LOGIN=old");
    EXPECT_EQ(CachedBody(u"http://h/page"), "old body");
}

TEST_F(StoreCrashTest, AKillLoopLeavesNoFileThatNoIndexNames) {
    // Runs that store session and lasting cookies and pages are killed at steps spread
    // over their work; each start tidies what the last one left.
    for (int round = 0; round < 30; ++round) {
        RunKilledBeforeStep(3 + (round * 7) % 40, Start, [round] {
            for (int i = 0; i < 4; ++i) {
                std::string n = std::to_string(round % 3) + std::to_string(i);
                StoreCookie(kPage, "S" + n + "=1; path=/");
                StoreCookie(kPage, "L" + n + "=" + std::to_string(round) + "; path=/; Max-Age=9");
                std::string body = "body " + std::to_string(round);
                AddToCache(u"http://h/" + std::u16string(n.begin(), n.end()), body.data(),
                           static_cast<uint32_t>(body.size()));
            }
        });
    }
    Start();
    EXPECT_EQ(Unindexed(), std::vector<std::string>{});
    EXPECT_FALSE(GetCookies().empty());
}
