// The program's command line: unknown options, addresses without a scheme, and a
// signal while the first page's request waits for an answer that never comes.
#include "support/child_wait.h"
#include "support/loopback_server.h"
#include "support/temp_env.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

// The program as a child with the temporary environment; its standard input is a pipe
// kept open (the end of input would close the browser) and its output goes to `out`.
struct Child {
    pid_t pid = -1;
    int input = -1;
};

Child Start(const TempEnvironment& env, const std::vector<std::string>& args,
            const std::string& out) {
    int fds[2];
    if (pipe(fds) != 0)
        return {};
    pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[0], 0);
        close(fds[1]);
        int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(o, 1);
        dup2(o, 2);
        std::vector<char*> argv{const_cast<char*>(WAVELARK_BINARY)};
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(WAVELARK_BINARY, argv.data());
        _exit(127);
    }
    close(fds[0]);
    return Child{pid, fds[1]};
}

// Runs the program with `args` and `script` on its standard input; answers its exit
// status, a line feed and what it wrote.
std::string Shell(const TempEnvironment& env, const std::string& args,
                  const std::string& script = {}) {
    std::string out = env.Dir() + "/out.txt", in = env.Dir() + "/in.txt";
    env.WriteFile(in, script);
    std::string cmd = "WAVELARK_REGISTRY='" + env.Registry() + "' WAVELARK_ROOT='" + env.Root() +
                      "' timeout 30 '" WAVELARK_BINARY "' " + args + " <'" + in + "' >'" + out +
                      "' 2>&1";
    int status = std::system(cmd.c_str());
    return std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + "\n" + env.ReadFile(out);
}

TEST(CommandLine, AnUnknownOptionPrintsTheUsageAndExitsWithStatus2) {
    TempEnvironment env;
    std::string result = Shell(env, "--frobnicate");
    EXPECT_EQ(result.substr(0, 2), "2\n") << result;
    EXPECT_NE(result.find("unknown option --frobnicate"), std::string::npos) << result;
    EXPECT_NE(result.find("Usage: wavelark"), std::string::npos) << result;
    // Nothing started: no settings were written.
    EXPECT_FALSE(std::filesystem::exists(env.Registry()));
}

TEST(CommandLine, AnAddressWithoutSchemeIsCompletedWithHttp) {
    TempEnvironment env;
    LoopbackServer server(LoopbackServer::Answer(200, "<html><body>Served here</body></html>"));
    std::string address = "127.0.0.1:" + std::to_string(server.Port()) + "/x.html";
    std::string result = Shell(env, "--headless '" + address + "'", "wait 10000\ntext 103\nquit\n");
    EXPECT_EQ(result.substr(0, 2), "0\n") << result;
    EXPECT_NE(result.find("text 103 Served here"), std::string::npos) << result;
    EXPECT_NE(result.find("urlbox http://" + address), std::string::npos) << result;
    auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].target, "/x.html");
}

// The request would wait TimeOut (20 s by default) for an answer; the signal ends the
// program at once instead, well inside the five seconds allowed here.
TEST(CommandLine, SigtermWhileTheFirstRequestWaitsEndsTheProgramWithoutWaitingOutTheTimeOut) {
    TempEnvironment env;
    LoopbackServer silent([](LoopbackConnection& c, const LoopbackRequest&) { c.WaitForStop(); });
    std::string out = env.Dir() + "/events.txt";
    Child child = Start(env, {"--headless", silent.Url("/never.html")}, out);
    ASSERT_GT(child.pid, 0);
    ASSERT_TRUE(silent.WaitForRequests(1, 10000)) << env.ReadFile(out);
    EXPECT_TRUE(WaitUntilCatching(child.pid, SIGTERM, 30)) << "the program does not catch it";
    kill(child.pid, SIGTERM);
    int status = WaitFor(child.pid, 5);
    close(child.input);
    ASSERT_NE(status, -1) << env.ReadFile(out);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << env.ReadFile(out);
    // A normal close: the settings were saved, and no message box came up.
    EXPECT_NE(env.ReadFile(env.Registry()).find("\"MaxCookies\""), std::string::npos);
    EXPECT_EQ(env.ReadFile(out).find("msgbox"), std::string::npos) << env.ReadFile(out);
}

TEST(CommandLine, AStopFromTheScriptEndsAWaitingRequest) {
    TempEnvironment env;
    LoopbackServer silent([](LoopbackConnection& c, const LoopbackRequest&) { c.WaitForStop(); });
    std::string result = Shell(env, "--headless",
                               "wait 10000\nurl " + silent.Url("/never.html") +
                                   "\nenter\nsleep 300\nstate 32791\nstop\nwait 5000\n"
                                   "state 32790\nquit\n");
    EXPECT_EQ(result.substr(0, 2), "0\n") << result;
    EXPECT_NE(result.find("state 32791 enabled"), std::string::npos) << result;
    EXPECT_NE(result.find("state 32790 enabled"), std::string::npos) << result;
    // The stopped load shows the cancelled page; no timeout, no message box.
    EXPECT_NE(result.find("Load cancelled!"), std::string::npos) << result;
    EXPECT_EQ(result.find("timeout"), std::string::npos) << result;
    EXPECT_EQ(result.find("msgbox"), std::string::npos) << result;
}

} // namespace

namespace {

TEST(HeadlessSession, AScriptTypesFollowsLinksMovesReloadsStopsGoesHomeAndClears) {
    TempEnvironment env;
    std::filesystem::create_directories(env.Root() + "/Temp");
    LoopbackServer server([](LoopbackConnection& c, const LoopbackRequest& r) {
        std::string body = r.target == "/a.html"   ? "<p>Page A</p><a href='b.html'>to B</a>"
                           : r.target == "/b.html" ? "<p>Page B</p><a href='a.html'>to A</a>"
                                                   : "<p>Home page</p>";
        if (r.target == "/slow.html") {
            c.Send("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\nConnection: close\r\n\r\n");
            c.SendSlowly(std::string(100000, 'x'), 50, 20);
            return;
        }
        c.Send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
               "\r\nConnection: close\r\n\r\n" + body);
    });
    std::string host = "127.0.0.1:" + std::to_string(server.Port());
    env.WriteFile(env.Registry(),
                  "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Vorna Development\\Wavelark]\n"
                  "\"Start\"=\"http://" +
                      host + "/home.html\"\n\"ConfirmDelete\"=dword:00000000\n");
    std::string script = "state 1000\nwait 10000\n"
                         "state 57600\nstate 57601\nstate 57603\nstate 57634\n"
                         "url " +
                         host +
                         "/a.html\nenter\nwait\ntext 103\nstate 1000\n"
                         "link 103 b.html\nwait\ntext 103\n"
                         "back\nwait\ntext 103\nforward\nwait\ntext 103\n"
                         "reload\nwait\n"
                         "url " +
                         host +
                         "/slow.html\nenter\nsleep 200\nstop\nwait\n"
                         "home\nwait\ntext 103\n"
                         "state 32793\nclear history\nstate 32793\nstate 32809\n"
                         "clear cache\nquit\n";
    std::string result = Shell(env, "--headless", script);
    EXPECT_EQ(result.substr(0, 2), "0\n") << result;
    // The pages in the order the session showed them.
    std::vector<std::string> texts;
    for (std::size_t at = result.find("text 103 "); at != std::string::npos;
         at = result.find("text 103 ", at + 1))
        texts.push_back(result.substr(at + 9, result.find('\n', at) - at - 9));
    auto page = [](const std::string& t) { return t.substr(0, 6); };
    std::vector<std::string> shown;
    for (const std::string& t : texts)
        shown.push_back(page(t));
    EXPECT_EQ(shown, (std::vector<std::string>{"Page A", "Page B", "Page A", "Page B", "Home p"}))
        << result;
    EXPECT_NE(result.find("Load cancelled!"), std::string::npos) << result;
    // Fav "Add..." waits for the first committed page; of the accelerators' commands
    // only New and Open are handled.
    EXPECT_NE(result.find("state 1000 disabled"), std::string::npos) << result;
    EXPECT_LT(result.find("state 1000 disabled"), result.find("state 1000 enabled")) << result;
    for (const char* state : {"state 57600 enabled", "state 57601 enabled", "state 57603 disabled",
                              "state 57634 disabled"})
        EXPECT_NE(result.find(state), std::string::npos) << state;
    // Fav "Add..." waits for the first committed page; of the accelerators' commands
    // only New and Open are handled.
    EXPECT_NE(result.find("state 1000 disabled"), std::string::npos) << result;
    EXPECT_LT(result.find("state 1000 disabled"), result.find("state 1000 enabled")) << result;
    for (const char* state : {"state 57600 enabled", "state 57601 enabled", "state 57603 disabled",
                              "state 57634 disabled"})
        EXPECT_NE(result.find(state), std::string::npos) << state;
    EXPECT_NE(result.find("state 32793 enabled"), std::string::npos) << result;
    EXPECT_NE(result.find("state 32793 disabled"), std::string::npos) << result;
    EXPECT_NE(result.find("state 32809 disabled"), std::string::npos) << result;
    EXPECT_EQ(result.find("timeout"), std::string::npos) << result;
    EXPECT_EQ(result.find("error"), std::string::npos) << result;
    std::vector<std::string> targets;
    for (const auto& r : server.Requests())
        targets.push_back(r.target);
    EXPECT_EQ(targets,
              (std::vector<std::string>{"/home.html", "/a.html", "/b.html", "/a.html", "/b.html",
                                        "/b.html", "/slow.html", "/home.html"}));
}

} // namespace

namespace {

TEST(CommandLine, NoSplashWithAFileOrAddressNamedOrWithSplashOff) {
    struct Case {
        const char* name;
        std::string registry, args;
        bool splash;
    };
    const std::string key =
        "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Vorna Development\\Wavelark]\n";
    TempEnvironment env;
    env.WriteFile(env.Root() + "/page.html", "<html><body>named</body></html>");
    const Case cases[] = {
        {"nothing named", key, "", true},
        {"a file named", key, "'" + env.Root() + "/page.html'", false},
        {"an address named", key, "about:blank", false},
        {"Splash off", key + "\"Splash\"=dword:00000000\n", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first line comes at once. A run with the splash that took two seconds or
        // more without a consumed tap may have met a machine too busy to read it while the
        // splash was up, and is run again; a run of under two seconds must show it.
        std::string result;
        for (int attempt = 0; attempt < 5; ++attempt) {
            env.WriteFile(env.Registry(), c.registry);
            auto begin = std::chrono::steady_clock::now();
            result = Shell(env, "--headless " + c.args, "tap\nquit\n");
            if (!c.splash || result.find("consumed tap") != std::string::npos ||
                std::chrono::steady_clock::now() - begin < std::chrono::seconds(2))
                break;
        }
        EXPECT_EQ(result.substr(0, 2), "0\n") << result;
        EXPECT_EQ(result.find("consumed tap") != std::string::npos, c.splash) << result;
    }
}

} // namespace
