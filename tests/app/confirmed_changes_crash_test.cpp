// What a dialog's OK or a Clear... command changed is on disk at once: the program is
// killed (SIGKILL) right after the changes, and the files hold them.
#include "store/cookie_archive.h"
#include "store/cookies.h"
#include "store/favorites.h"
#include "store/history.h"
#include "store/page_cache.h"
#include "support/child_wait.h"
#include "support/temp_env.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// The headless program reading `script` on a pipe that stays open: it goes on running
// after the script until it is killed.
class HeadlessRun {
  public:
    HeadlessRun(const TempEnvironment& env, const std::string& args)
        : m_out(env.Dir() + "/out.txt") {
        int pipeFds[2];
        if (::pipe(pipeFds) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(pipeFds[0], 0);
            int out = ::open(m_out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(out, 1);
            ::dup2(out, 2);
            ::close(pipeFds[1]);
            ::execl(WAVELARK_BINARY, WAVELARK_BINARY, "--headless", args.c_str(), nullptr);
            ::_exit(127);
        }
        ::close(pipeFds[0]);
        m_input = pipeFds[1];
    }
    ~HeadlessRun() {
        if (m_pid > 0)
            Kill();
        if (m_input >= 0)
            ::close(m_input);
    }
    bool Send(const std::string& lines) const {
        return m_input >= 0 &&
               ::write(m_input, lines.data(), lines.size()) == static_cast<ssize_t>(lines.size());
    }
    // Waits (up to 60 s) until the program has printed `line`.
    bool WaitForLine(const std::string& line) const {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < end) {
            if (Output().find(line) != std::string::npos)
                return true;
            int status = 0;
            if (::waitpid(m_pid, &status, WNOHANG) == m_pid)
                return Output().find(line) != std::string::npos;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    // kill -9: nothing the program would do at a clean end happens.
    int Kill() {
        ::kill(m_pid, SIGKILL);
        int status = WaitFor(m_pid, 30);
        m_pid = -1;
        return status;
    }
    std::string Output() const {
        std::string text;
        if (FILE* f = std::fopen(m_out.c_str(), "rb")) {
            char buffer[4096];
            std::size_t n;
            while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
                text.append(buffer, n);
            std::fclose(f);
        }
        return text;
    }

  private:
    std::string m_out;
    pid_t m_pid = -1;
    int m_input = -1;
};

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

} // namespace

TEST(ConfirmedChanges, SurviveAKillRightAfterTheDialogsAndClears) {
    TempEnvironment env;
    std::filesystem::create_directories(env.Root() + "/Temp");
    const std::string store = env.Root() + "/Temp/";
    env.WriteFile(env.Root() + "/page.html", "<html><body><p>page</p></body></html>");
    // An earlier run's stores: history, a lasting cookie and a cached page.
    CUrlList history;
    history.push_back(
        std::make_unique<CUrlEntry>(u"http://127.0.0.1:1/a", u"http://127.0.0.1:1/a"));
    env.WriteFile(store + "vorna.his", SerializeHistory(history));
    std::vector<std::unique_ptr<CCookie>> cookies;
    cookies.push_back(std::make_unique<CCookie>(u"\\Temp\\c1a2b.coo", u"/", u"127.0.0.1", u"A", 1));
    env.WriteFile(store + "vorna.coo", SerializeCookieArchive(cookies));
    env.WriteFile(store + "c1a2b.coo", "A=1");
    std::vector<std::unique_ptr<CCacheEntry>> index;
    index.push_back(
        std::make_unique<CCacheEntry>(u"http://127.0.0.1:1/a", u"\\Temp\\c1a2c.cac", 4));
    env.WriteFile(store + "vorna.cac", SerializeCacheIndex(index));
    env.WriteFile(store + "c1a2c.cac", "body");

    HeadlessRun run(env, env.Root() + "/page.html");
    ASSERT_TRUE(run.Send("wait 20000\n"
                         // Clear... history (its question answered Yes)
                         "msgbox yes\nclear history\n"
                         // General: start page, no delete questions
                         "dialog 140 set 1001=about:credits check 1011=0 ok\ncommand 32812\n"
                         // Favorites editor: one favorite added
                         "dialog 139 set 1014=http://127.0.0.1:1/fav.html set 1018=Lark "
                         "click 1015 ok\ncommand 32811\n"
                         // Cookies: on, at most 20, the store cleared
                         "msgbox yes\ndialog 145 check 1039=1 set 1040=20 ok\ncommand 32819\n"
                         // Cache: 300 KB, the cache cleared
                         "msgbox yes\ndialog 137 set 1004=300 ok\ncommand 32805\n"
                         // Connection: a time-out of 33 s
                         "dialog 141 set 1025=33 ok\ncommand 32814\n"
                         "wait 20000\nstate 32805\n"));
    ASSERT_TRUE(run.WaitForLine("state 32805 ")) << run.Output();
    std::string out = run.Output();
    run.Kill();
    for (const char* line :
         {"dialog 140 ok", "dialog 139 ok", "dialog 145 ok", "dialog 137 ok", "dialog 141 ok"})
        EXPECT_TRUE(Has(out, line)) << line << "\n" << out;

    std::string registry = env.ReadFile(env.Registry());
    for (const char* value : {"\"Start\"=\"about:credits\"", "\"ConfirmDelete\"=dword:00000000",
                              "\"AcceptAlways\"=dword:00000001", "\"MaxCookies\"=dword:00000014",
                              "\"Cache Size\"=dword:000493e0", "\"TimeOut\"=dword:00000021"})
        EXPECT_TRUE(Has(registry, value)) << value << "\n" << registry;

    CUrlList favorites, historyLeft;
    ParseFavorites(env.ReadFile(store + "vorna.fav"), favorites);
    ASSERT_EQ(favorites.size(), 1u);
    EXPECT_EQ(favorites.front()->m_strTitle, u"Lark");
    EXPECT_EQ(favorites.front()->m_strUrl, u"http://127.0.0.1:1/fav.html");
    ParseHistory(env.ReadFile(store + "vorna.his"), historyLeft);
    EXPECT_TRUE(historyLeft.empty());
    std::vector<std::unique_ptr<CCookie>> cookiesLeft;
    ParseCookieArchive(env.ReadFile(store + "vorna.coo"), cookiesLeft, 100);
    EXPECT_TRUE(cookiesLeft.empty());
    EXPECT_FALSE(std::filesystem::exists(store + "c1a2b.coo"));
    std::vector<std::unique_ptr<CCacheEntry>> indexLeft;
    ParseCacheIndex(env.ReadFile(store + "vorna.cac"), indexLeft);
    EXPECT_TRUE(indexLeft.empty());
    EXPECT_FALSE(std::filesystem::exists(store + "c1a2c.cac"));
}

TEST(ConfirmedChanges, ClearingTheFavoritesSurvivesAKill) {
    TempEnvironment env;
    std::filesystem::create_directories(env.Root() + "/Temp");
    const std::string store = env.Root() + "/Temp/";
    env.WriteFile(env.Root() + "/page.html", "<html><body><p>page</p></body></html>");
    CUrlList favorites;
    favorites.push_back(std::make_unique<CUrlEntry>(u"http://127.0.0.1:1/f", u"F"));
    env.WriteFile(store + "vorna.fav", SerializeFavorites(favorites));

    HeadlessRun run(env, env.Root() + "/page.html");
    ASSERT_TRUE(run.Send("wait 20000\nmsgbox yes\nclear favorites\nstate 32808\n"));
    ASSERT_TRUE(run.WaitForLine("state 32808 ")) << run.Output();
    run.Kill();
    CUrlList left;
    ParseFavorites(env.ReadFile(store + "vorna.fav"), left);
    EXPECT_TRUE(left.empty());
    EXPECT_EQ(env.ReadFile(store + "vorna.fav").size(), 2u); // the count, 0
}
