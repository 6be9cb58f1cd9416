// `wavelark --headless`: commands on standard input, events on standard output.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "support/temp_env.h"
#include "ui/command_line_words.h"

namespace {
// Launches the real program as a child process, feeds it a whole script through one pipe, gathers
// its standard output through another, and checks the text that came back. RunHeadless does the
// launching and fills a ProgramRun, and Has then looks for single events in it. A status still at
// -1 means the child had to be killed, so it is checked before an exit code is taken from it. The
// browser tests create a TempEnvironment before the first run, read the saved settings from its
// registry file afterwards, and let several runs in one test share it.
struct ProgramRun {
    std::string out;
    // This is the raw value from waitpid, not an exit code, so it has to go through WIFEXITED and
    // WEXITSTATUS.
    int status = -1;
};

// Runs the program with `input` on standard input; everything is bounded by `seconds`.
// With `signal` set, it is sent once `waitFor` appears in the output.
ProgramRun RunHeadless(const std::string& input, double seconds = 20, int signal = 0,
                       const std::string& waitFor = {}) {
    // `in` carries commands to the child and `out` carries events back; in each pair index 0 is
    // the read end and index 1 the write end.
    int in[2], out[2];
    EXPECT_EQ(pipe(in), 0);
    EXPECT_EQ(pipe(out), 0);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        // If the child kept its copy of this write end, it would hold its own input open and never
        // see the end of it.
        close(in[1]);
        close(out[0]);
        execl(WAVELARK_BINARY, WAVELARK_BINARY, "--headless", static_cast<char*>(nullptr));
        // Reached only when execl fails. _exit skips the exit handlers and buffered output copied
        // from the test process, and the code 127 then fails the tests that expect 0.
        _exit(127);
    }
    close(in[0]);
    // The parent must drop its copy of the write end too: otherwise read would not report the end
    // of the output after the child exits, and the loop below would run until the deadline.
    close(out[1]);
    // The script goes in with one write before any output is read, so it has to stay small enough
    // for the pipe to take at once.
    ssize_t written = write(in[1], input.data(), input.size());
    EXPECT_EQ(written, static_cast<ssize_t>(input.size()));
    // When a signal is to be sent the input stays open, so that the end of the input cannot close
    // the program first.
    if (!signal)
        close(in[1]); // the end of the input ends the run
    ProgramRun run;
    // One deadline covers both reading the output and waiting for the exit; the second loop gets
    // only the time the first one left.
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    bool signalled = false;
    char buffer[4096];
    while (std::chrono::steady_clock::now() < end) {
        // Waiting at most 50 ms at a time lets the deadline be checked even while the child prints
        // nothing.
        pollfd p{out[0], POLLIN, 0};
        if (poll(&p, 1, 50) > 0) {
            ssize_t n = read(out[0], buffer, sizeof buffer);
            if (n <= 0)
                break;
            run.out.append(buffer, n);
        }
        // The search covers all the output so far, so a text split between two reads is still
        // found. An empty `waitFor` matches at once.
        if (signal && !signalled && run.out.find(waitFor) != std::string::npos) {
            kill(pid, signal);
            signalled = true;
        }
    }
    if (signal)
        close(in[1]);
    close(out[0]);
    int status = 0;
    while (std::chrono::steady_clock::now() < end) {
        // With WNOHANG the call returns 0 while the child is still running, so this loop can give
        // up at the deadline.
        if (waitpid(pid, &status, WNOHANG) == pid) {
            run.status = status;
            return run;
        }
        // Without descriptors poll is just a 20 ms sleep between two checks.
        poll(nullptr, 0, 20);
    }
    kill(pid, SIGKILL); // status stays -1: it did not end in time
    // Collects the killed child so that it does not stay behind as a zombie; its status is not
    // passed on.
    waitpid(pid, &status, 0);
    return run;
}

// The newline pins the end of the line but nothing pins its start: "bars menu=0" alone would not
// match "bars menu=0 tool=1", while text in front of `line` is ignored. A last line cut off before
// its newline does not count.
bool Has(const ProgramRun& run, const std::string& line) {
    return run.out.find(line + "\n") != std::string::npos;
}

// The literals are escaped twice: `\\\"` reaches the splitter as a backslash and a quote and comes
// out as a plain quote, and `\\n` comes out as a real newline. An empty pair of quotes still makes
// a word.
TEST(CommandWordsTest, BlanksSeparateAndQuotesKeepThem) {
    struct Case {
        const char* line;
        std::vector<std::string> words;
    } cases[] = {
        {"", {}},
        {"   quit  ", {"quit"}},
        {"url http://a.example/x?y=1", {"url", "http://a.example/x?y=1"}},
        {"dialog 140 set \"1001=about: blank\" ok",
         {"dialog", "140", "set", "1001=about: blank", "ok"}},
        {"submit 103 0 \"q=a \\\"b\\\"\\n\"", {"submit", "103", "0", "q=a \"b\"\n"}},
        {"x \"\"", {"x", ""}},
        {"tab\tseparated", {"tab", "separated"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SplitCommandWords(c.line), c.words) << c.line;
}

// Command 32771 toggles the menu bar, so its state is asked before and after: checked, then "bars
// menu=0 tool=1", then unchecked.
TEST(HeadlessDriverTest, CommandsRunInOrderAndReportTheirEvents) {
    TempEnvironment env;
    // The start page arrives when the start timer fires: wait for it first.
    ProgramRun run = RunHeadless("wait 10000\n"
                                 "state 32771\n"
                                 "command 32771\n"
                                 "state 32771\n"
                                 "command 32775\n"
                                 "links 103\n"
                                 "linkindex 103 0\n"
                                 "link 103 nowhere.html\n"
                                 "url \"http://x.example/a b\"\n"
                                 "msgbox yes\n"
                                 "dialog 140 set 1001=about:blank check 1017=0 ok\n"
                                 "command 57664\n"
                                 "bogus\n"
                                 "wait 2000\n"
                                 "quit\n");
    ASSERT_NE(run.status, -1) << run.out;
    EXPECT_TRUE(WIFEXITED(run.status));
    EXPECT_EQ(WEXITSTATUS(run.status), 0);
    EXPECT_TRUE(Has(run, "title Wavelark")) << run.out;
    EXPECT_TRUE(Has(run, "pane 103 end images=0 links=2 forms=0")) << run.out;
    EXPECT_TRUE(Has(run, "state 32771 enabled checked"));
    EXPECT_TRUE(Has(run, "bars menu=0 tool=1"));
    EXPECT_TRUE(Has(run, "state 32771 enabled unchecked"));
    EXPECT_TRUE(Has(run, "disabled 32775"));
    EXPECT_TRUE(Has(run, "links 103 about:vorna about:credits"));
    EXPECT_TRUE(Has(run, "pane 103 hotspot about:vorna"));
    EXPECT_TRUE(Has(run, "nolink 103 nowhere.html"));
    EXPECT_TRUE(Has(run, "urlbox http://x.example/a b"));
    // The About box takes no script; it is recorded and cancelled.
    EXPECT_TRUE(Has(run, "dialog 100 open About Wavelark")) << run.out;
    // An unknown word is reported as an event and does not spoil the run, which still ends with
    // "quit 0".
    EXPECT_TRUE(Has(run, "error unknown command: bogus"));
    EXPECT_TRUE(Has(run, "idle"));
    EXPECT_TRUE(Has(run, "quit 0"));
    // Events come in the order the commands ran.
    EXPECT_LT(run.out.find("bars menu=0"), run.out.find("links 103"));
    // The menu toggle was saved.
    EXPECT_NE(env.ReadFile(env.Registry()).find("\"MenuBar\"=dword:00000000"), std::string::npos);
}

// The script has no "quit", so closing the pipe alone must end the program, and the tool bar
// setting changed by command 59392 must still be saved.
TEST(HeadlessDriverTest, EndOfInputClosesTheBrowserTheNormalWay) {
    TempEnvironment env;
    ProgramRun run = RunHeadless("command 59392\n");
    ASSERT_NE(run.status, -1) << run.out;
    EXPECT_EQ(WEXITSTATUS(run.status), 0);
    EXPECT_TRUE(Has(run, "quit 0"));
    EXPECT_NE(env.ReadFile(env.Registry()).find("\"ToolBar\"=dword:00000000"), std::string::npos);
}

TEST(HeadlessDriverTest, SigtermClosesTheHeadlessBrowserToo) {
    TempEnvironment env;
    // The reported state serves as the cue: once it appears the program is reading commands, and
    // SIGTERM is then the only thing that asks it to stop.
    ProgramRun run = RunHeadless("state 32771\n", 20, SIGTERM, "state 32771");
    ASSERT_NE(run.status, -1) << run.out;
    // Tells a regular exit from a death by the signal itself, which would skip the saving checked
    // below.
    EXPECT_TRUE(WIFEXITED(run.status));
    EXPECT_EQ(WEXITSTATUS(run.status), 0);
    EXPECT_TRUE(Has(run, "quit 0"));
    EXPECT_NE(env.ReadFile(env.Registry()).find("\"MaxCookies\""), std::string::npos);
}

TEST(HeadlessDriverTest, TheSplashTakesTheFirstTapOrGoesAfterTwoSeconds) {
    TempEnvironment env;
    // Splash is on by default and nothing is named on the command line. The first line
    // comes at once; a run that took two seconds or more without a consumed tap may have
    // met a machine too busy to read it while the splash was up, and is run again (a run
    // of under two seconds must show it).
    ProgramRun early;
    for (int attempt = 0; attempt < 5; ++attempt) {
        auto begin = std::chrono::steady_clock::now();
        early = RunHeadless("tap\ntap\n");
        if (Has(early, "consumed tap") ||
            std::chrono::steady_clock::now() - begin < std::chrono::seconds(2))
            break;
    }
    ASSERT_NE(early.status, -1) << early.out;
    EXPECT_EQ(early.out.find("consumed tap"), early.out.rfind("consumed tap")) << early.out;
    EXPECT_NE(early.out.find("consumed tap"), std::string::npos) << early.out;
    ProgramRun late = RunHeadless("sleep 2300\ntap\n");
    ASSERT_NE(late.status, -1) << late.out;
    EXPECT_FALSE(Has(late, "consumed tap")) << late.out;
}
TEST(HeadlessDriverTest, FindOnBothPanesAndAZoomKeptAcrossRuns) {
    TempEnvironment env;
    // At the defaults no zoom reaches the pane and none is stored.
    ProgramRun plain = RunHeadless("wait 10000\nquit\n");
    EXPECT_EQ(plain.out.find(" zoom "), std::string::npos) << plain.out;
    EXPECT_EQ(env.ReadFile(env.Registry()).find("\"Zoom\""), std::string::npos);

    ProgramRun run = RunHeadless("wait 10000\n"
                                 "find 103 browser\n" // the bar is not open yet
                                 "key ctrl+f\n"
                                 "find 103 Fast  WEB\n"
                                 "key f3\n"
                                 "key shift+f3\n"
                                 "find 103 (fast|web)+\n"
                                 "command 32788\n" // History: the list pane shows
                                 "key ctrl+f\n"
                                 "find 104 recent documents\n"
                                 "key ctrl+plus\nkey ctrl+plus\nkey ctrl+minus\nkey ctrl+plus\n"
                                 "quit\n");
    EXPECT_TRUE(Has(run, "nofindbar 103")) << run.out;
    EXPECT_TRUE(Has(run, "key ctrl+f command 33200"));
    EXPECT_TRUE(Has(run, "pane 103 findbar open"));
    // The match is on the start page's first paragraph, the line under its heading (the
    // panes' default sheets give the heading margins a few px apart), in view at the top.
    const std::string found = "pane 103 find Fast  WEB 1 of 1 at ";
    size_t at = run.out.find(found);
    ASSERT_NE(at, std::string::npos) << run.out;
    std::string line =
        run.out.substr(at + found.size(), run.out.find('\n', at) - at - found.size());
    int y = std::atoi(line.c_str());
    EXPECT_GT(y, 45) << line;
    EXPECT_LT(y, 75) << line;
    EXPECT_EQ(line, std::to_string(y) + " scroll 0");
    EXPECT_TRUE(Has(run, "key f3 command 33201"));
    EXPECT_TRUE(Has(run, "key shift+f3 command 33202"));
    EXPECT_TRUE(Has(run, "pane 103 find (fast|web)+ not found"));
    EXPECT_TRUE(Has(run, "pane 104 findbar open"));
    EXPECT_TRUE(Has(run, "pane 104 find recent documents 1 of 1 at 7 scroll 0"));
    EXPECT_TRUE(Has(run, "pane 103 zoom 125 scroll 0"));
    EXPECT_EQ(run.out.find("msgbox"), std::string::npos) << "no message box for not found";
    EXPECT_NE(env.ReadFile(env.Registry()).find("\"Zoom\"=dword:0000007d"), std::string::npos);
    // The next run starts at the zoom the last one left.
    ProgramRun again = RunHeadless("wait 10000\nkey ctrl+0\nquit\n");
    EXPECT_TRUE(Has(again, "pane 103 zoom 125 scroll 0")) << again.out;
    EXPECT_TRUE(Has(again, "pane 103 zoom 100 scroll 0"));
    EXPECT_NE(env.ReadFile(env.Registry()).find("\"Zoom\"=dword:00000064"), std::string::npos);
}
} // namespace
