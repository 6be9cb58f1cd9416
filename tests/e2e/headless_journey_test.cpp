// The same journeys on `wavelark --headless`: each a script a user could type, against the
// same nginx site, checked on the events the program prints and in nginx's access log.
#include <filesystem>
#include <sstream>

#include "e2e/e2e_journey.h"

namespace {
bool Has(const std::string& out, const std::string& line) {
    return out.find(line) != std::string::npos;
}
} // namespace

TEST_F(Journey, HeadlessPagesPicturesLinksAndTheCachedCopy) {
    std::string out = Headless("wait 20000\nwait 20000\n"
                               "link 103 two.html\nwait\ntext 103\n"
                               "link 103 index.html\nwait\ntext 103\nquit\n",
                               ShellQuote(nginx->Url("index.html")));
    for (const char* line :
         {"pane 103 setimage 1 120x60", "pane 103 setimage 2 16x12", "pane 103 setimage 3 16x12",
          "text 103 Second page", "quit 0"})
        EXPECT_TRUE(Has(out, line)) << line << "\n" << out;
    // The copy from the cache is shown after the 304 (the URL box's "Cached: ..." figure
    // may be overtaken by the next text before it is shown: the page's text is not).
    EXPECT_TRUE(Has(out.substr(out.find("text 103 Second page")), "text 103 Lark site")) << out;
    // The visited page is asked for again with the date nginx gave: 304, the copy is shown.
    std::vector<AccessEntry> index = nginx->LogFor("/index.html");
    ASSERT_EQ(Statuses(index), "GET 200 GET 304");
    EXPECT_FALSE(index[1].ifModifiedSince.empty());
    // The pictures shown before come back with the page from memory, without a request.
    EXPECT_EQ(Statuses(nginx->LogFor("/img/halves.png")), "GET 200");
    std::size_t shown = 0;
    for (std::size_t at = 0; (at = out.find("pane 103 setimage ", at)) != std::string::npos; ++at)
        ++shown;
    EXPECT_EQ(shown, 6u) << out;
    // The next run keeps none in memory: the copies on disk are asked for with their date.
    out = Headless("wait 20000\nwait 20000\nquit\n", ShellQuote(nginx->Url("index.html")));
    EXPECT_TRUE(Has(out, "pane 103 setimage 1 120x60")) << out;
    EXPECT_EQ(Statuses(nginx->LogFor("/img/halves.png")), "GET 200 GET 304");
}

TEST_F(Journey, HeadlessLoginSavedForTheNextRun) {
    // The start page comes two seconds after the start: the dialog's answers are queued by
    // then (a page named on the command line could ask before the script is read).
    SetStartPage(nginx->Url("private/index.html"));
    std::string out = Headless("dialog 143 set 1030=lark set 1031=n3st-Egg check 1033=1 ok\n"
                               "wait 20000\nwait 20000\ntext 103\nquit\n");
    EXPECT_TRUE(Has(out, "dialog 143 open Authentication")) << out;
    EXPECT_TRUE(Has(out, "text 103 Inside the nest")) << out;
    // The next run: the prompt comes filled in from the saved login; OK is all it takes.
    out = Headless("dialog 143 ok\nwait 20000\nwait 20000\ntext 103\nquit\n");
    // The saved password is there, and never in what the program prints.
    EXPECT_TRUE(Has(out, "dialog 143 ok 1032=Lark Nest 1030=lark 1031=(hidden) 1033=1")) << out;
    EXPECT_EQ(out.find(kSitePassword), std::string::npos) << out;
    EXPECT_TRUE(Has(out, "text 103 Inside the nest")) << out;
    std::vector<AccessEntry> log = nginx->LogFor("/private/index.html");
    // The copy from the first run is asked for with its date: 304, with the login.
    ASSERT_EQ(Statuses(log), "GET 401 GET 200 GET 401 GET 304");
    EXPECT_EQ(log[3].authorization, "Basic bGFyazpuM3N0LUVnZw==");
}

TEST_F(Journey, HeadlessCookiesAcceptedAndTheLastingOneKept) {
    std::string out = Headless("wait 20000\nwait 20000\n"
                               "dialog 145 check 1039=1 ok\ncommand 32819\nwait\n"
                               "link 103 cookies.html\nwait\nlink 103 two.html\nwait\nquit\n",
                               ShellQuote(nginx->Url("index.html")));
    EXPECT_TRUE(Has(out, "dialog 145 ok 1039=1")) << out;
    std::vector<AccessEntry> two = nginx->LogFor("/two.html");
    ASSERT_EQ(two.size(), 1u) << out;
    EXPECT_EQ(two[0].cookie, "lark_session=s1; lark_keep=p1") << out;
    // A new run: the session cookie has gone, the one with an expiry date stays.
    Headless("wait 20000\nwait 20000\nquit\n", ShellQuote(nginx->Url("two.html")));
    two = nginx->LogFor("/two.html");
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[1].cookie, "lark_keep=p1");
}

TEST_F(Journey, HeadlessFavoriteAddedAndFollowedFromTheFavoritesPage) {
    std::string two = nginx->Url("two.html");
    std::string out =
        Headless("wait 20000\nwait 20000\ndialog 139 set \"1018=Lark two\" click 1015 ok\n"
                 "command 1000\nquit\n",
                 ShellQuote(two));
    EXPECT_TRUE(Has(out, "menu insert 1001 Lark two")) << out;
    // The next run: the Favorites page (View > Favorites) and its link, then the Fav
    // menu's entry (its command id is the one the menu event printed).
    out = Headless("wait 20000\nwait 20000\ncommand 32786\nwait\nlinks 104\nlink 104 " + two +
                       "\nwait\ntext 103\nlink 103 index.html\nwait\n"
                       "command 1001\nwait\ntext 103\nquit\n",
                   ShellQuote(nginx->Url("index.html")));
    EXPECT_TRUE(Has(out, "links 104 " + two)) << out;
    EXPECT_TRUE(Has(out, "text 103 Second page")) << out;
    EXPECT_EQ(Statuses(nginx->LogFor("/two.html")), "GET 200 GET 304 GET 304");
}

TEST_F(Journey, HeadlessProxyOnAndOff) {
    Tinyproxy proxy(env->Dir() + "/tinyproxy");
    ASSERT_TRUE(proxy.Start());
    std::string out = Headless(
        "wait 20000\nwait 20000\n"
        "dialog 141 check 1026=1 set 1027=127.0.0.1 set 1042=" +
            std::to_string(proxy.Port()) +
            " ok\ncommand 32814\nwait\nlink 103 two.html\nwait\n"
            "dialog 141 check 1026=0 ok\ncommand 32814\nwait\nlink 103 index.html\nwait\nquit\n",
        ShellQuote(nginx->Url("index.html")));
    std::vector<AccessEntry> two = nginx->LogFor("/two.html");
    ASSERT_EQ(Statuses(two), "GET 200") << out;
    EXPECT_NE(two[0].via.find("tinyproxy"), std::string::npos);
    EXPECT_TRUE(Has(proxy.Log(), "/two.html")) << proxy.Log();
    std::vector<AccessEntry> index = nginx->LogFor("/index.html");
    ASSERT_EQ(index.size(), 2u) << out;
    EXPECT_EQ(index[1].via, "");
}

TEST_F(Journey, HeadlessDownloadIntoAChosenFolder) {
    std::filesystem::create_directories(env->Root() + "/Downloads");
    AddRegistry("[HKEY_LOCAL_MACHINE\\Ident]\n\"Name\"=\"Lark\"\n");
    std::string out = Headless("wait 20000\nwait 20000\n"
                               "dialog 130 set 1002=lark.zip tree 1000=Lark/Downloads ok\n"
                               "link 103 files/lark.zip\nwait\nquit\n",
                               ShellQuote(nginx->Url("index.html")));
    EXPECT_TRUE(Has(out, "dialog 130 open")) << out;
    EXPECT_EQ(ReadWholeFile(env->Root() + "/Downloads/lark.zip"), SiteArchive()) << out;
    EXPECT_EQ(Statuses(nginx->LogFor("/files/lark.zip")), "GET 200");
}

TEST_F(Journey, HeadlessServerGoneCachedCopyAndError) {
    Headless("wait 20000\nwait 20000\nlink 103 two.html\nwait\nquit\n",
             ShellQuote(nginx->Url("index.html")));
    nginx->Stop();
    std::string out =
        Headless("wait 20000\nwait 20000\ntext 103\nlink 103 three.html\nwait\nquit\n",
                 ShellQuote(nginx->Url("index.html")));
    EXPECT_TRUE(Has(out, "text 103 Lark site")) << out;
    EXPECT_TRUE(Has(out, "msgbox 12029")) << out;
}

TEST_F(Journey, HeadlessFormsAndTheSavedSource) {
    std::string out = Headless("wait 20000\nwait 20000\n"
                               "submit 103 0 q=lark\nwait\ntext 103\n"
                               "link 103 form.html\nwait\n"
                               "submit 103 1 \"note=hello lark\"\nwait\ntext 103\n"
                               "dialog 142 ok\ndialog 130 set 1002=posted ok\ncommand 32800\n"
                               "quit\n",
                               ShellQuote(nginx->Url("form.html")));
    EXPECT_TRUE(Has(out, "text 103 Search result")) << out;
    EXPECT_TRUE(Has(out, "text 103 Posted")) << out;
    std::vector<AccessEntry> get = nginx->LogFor("/result.html");
    ASSERT_EQ(Statuses(get), "GET 200");
    EXPECT_EQ(get[0].uri, "/result.html?q=lark&go=Find");
    std::vector<AccessEntry> post = nginx->LogFor("/posted.html");
    ASSERT_EQ(Statuses(post), "POST 200");
    EXPECT_EQ(post[0].contentType, "application/x-www-form-urlencoded");
    EXPECT_EQ(post[0].requestBody, "note=hello+lark");
    std::string saved = ReadWholeFile(env->Root() + "/posted.html");
    EXPECT_NE(saved.find("note=hello+lark"), std::string::npos)
        << out << RunShell("ls -R " + env->Root());
}

TEST_F(Journey, HeadlessTourWithVerboseStatusTexts) {
    std::string out = Headless(
        "wait 20000\nwait 20000\n"
        "dialog 140 check 1012=1 ok\ncommand 32812\n"
        "link 103 frames.html\nwait\nlinks 105\nlink 105 two.html\nwait\n"
        "link 103 index.html\nwait\nlink 103 refresh.html\nwait\nsleep 2500\nwait\ntext 103\n"
        "link 103 index.html\nwait\nlink 103 moved.html\nwait\ntext 103\n"
        "link 103 index.html\nwait\nlink 103 found.html\nwait\ntext 103\n"
        "link 103 index.html\nwait\n"
        "link 103 parts/chunked.shtml\nwait\ntext 103\n"
        "quit\n",
        ShellQuote(nginx->Url("index.html")));
    EXPECT_TRUE(Has(out, "dialog 140 ok 1017=")) << out;
    // Verbose: the status texts of the connection show in the URL box.
    EXPECT_TRUE(Has(out, "urlbox Connected to the server")) << out;
    EXPECT_TRUE(Has(out, "links 105 two.html index.html")) << out;
    for (const char* line : {"text 103 Second page", "text 103 Third page",
                             "text 103 Put togetherThis part came by include."})
        EXPECT_TRUE(Has(out, line)) << line << "\n" << out;
    EXPECT_EQ(Statuses(nginx->LogFor("/moved.html")), "GET 301");
    EXPECT_EQ(Statuses(nginx->LogFor("/found.html")), "GET 302");
    EXPECT_EQ(nginx->LogFor("/parts/chunked.shtml")[0].transferEncoding, "chunked");
}

TEST_F(Journey, HeadlessLongPageShowsItsProgress) {
    std::string out =
        Headless("wait 30000\nwait 30000\nquit\n", ShellQuote(nginx->Url("big.html")));
    size_t steps = 0;
    for (size_t at = 0; (at = out.find("urlbox big.html: ", at)) != std::string::npos; ++at)
        ++steps;
    EXPECT_GT(steps, 3u) << out.substr(0, 3000);
    EXPECT_TRUE(Has(out, "pane 103 end")) << out.substr(0, 3000);
}

// The README's example journey, as it stands there, against the lark site.
TEST_F(Journey, HeadlessTheReadmeJourney) {
    std::string readme = ReadWholeFile(WAVELARK_SOURCE_DIR "/README.md");
    size_t start = readme.find("cat > journey.txt <<'EOF'\n");
    ASSERT_NE(start, std::string::npos);
    start = readme.find('\n', start) + 1;
    size_t end = readme.find("    EOF\n", start);
    ASSERT_NE(end, std::string::npos);
    std::string script;
    std::istringstream lines(readme.substr(start, end - start));
    for (std::string line; std::getline(lines, line);)
        script += (line.rfind("    ", 0) == 0 ? line.substr(4) : line) + "\n";
    std::string out = Headless(script, ShellQuote(nginx->Url("index.html")));
    EXPECT_TRUE(Has(out, "text 103 Posted")) << out;
    EXPECT_TRUE(Has(out, "menu insert 1001 Lark two")) << out;
    EXPECT_FALSE(Has(out, "\nerror ")) << out;
    std::vector<AccessEntry> two = nginx->LogFor("/two.html");
    ASSERT_EQ(two.size(), 1u) << out;
    EXPECT_EQ(two[0].cookie, "lark_session=s1; lark_keep=p1");
    std::vector<AccessEntry> post = nginx->LogFor("/posted.html");
    ASSERT_EQ(Statuses(post), "POST 200");
    EXPECT_EQ(post[0].requestBody, "note=hello+lark");
    EXPECT_NE(ReadWholeFile(env->Root() + "/posted.html").find("note=hello+lark"),
              std::string::npos);
}

TEST_F(Journey, HeadlessFormActionCompressedPagePlainTextAndADownloadByType) {
    std::string out = Headless("wait 20000\nwait 20000\n"
                               "submit 103 0 note=lark\nwait\ntext 103\n"
                               "link 103 daily.html\nwait\nlink 103 packed/long.html\nwait\n"
                               "text 103\nlink 103 ../daily.html\nwait\n"
                               "dialog 130 ok\nlink 103 files/tool.tar.gz\nwait\n"
                               "link 103 notes.txt\nwait\ntext 103\nquit\n",
                               ShellQuote(nginx->Url("daily.html")));
    // The form went to "/post" itself, not "/post/".
    std::vector<AccessEntry> post = nginx->LogFor("/post");
    ASSERT_EQ(Statuses(post), "POST 200") << out;
    EXPECT_EQ(post[0].requestBody, "note=lark");
    EXPECT_TRUE(Has(out, "text 103 Sent note=lark")) << out;
    // nginx sent the page compressed (fewer bytes than the file holds); it shows whole.
    std::vector<AccessEntry> packed = nginx->LogFor("/packed/long.html");
    ASSERT_EQ(Statuses(packed), "GET 200") << out;
    EXPECT_LT(std::stoul(packed[0].bytesSent),
              std::filesystem::file_size(nginx->Root() + "/packed/long.html") / 4);
    EXPECT_TRUE(Has(out, "The last line of the packed page.")) << out;
    // Plain text stays text; the archive is offered for saving and saved as it is.
    EXPECT_TRUE(Has(out, "text 103 <b>Notes</b> & more notes")) << out;
    EXPECT_TRUE(Has(out, "dialog 130 open")) << out;
    EXPECT_EQ(ReadWholeFile(env->Root() + "/tool.tar.gz"), SiteArchive()) << out;
}
