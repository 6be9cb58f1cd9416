// The protected folder: a login through the Authentication dialog with the keyboard, kept
// for the next run.
#include "e2e/e2e_journey.h"

TEST_F(Journey, LogInThroughTheDialogAndTheSavedLoginServesTheNextRun) {
    ASSERT_TRUE(StartBrowser({nginx->Url("private/index.html")}));
    unsigned long dialog = WaitForWindow(*display, "Authentication");
    ASSERT_NE(dialog, 0u) << SaveShot(Shot("no_dialog"), "x");
    int x = 0, y = 0;
    display->WindowPosition(dialog, x, y);
    // Into the Username field, then only keys: the name, Tab, the password, Enter for OK.
    // "Save Username / Password" is on by default: the shot shows it.
    display->Click(x + 100, y + 95);
    display->Type(kSiteUser);
    display->Key("Tab");
    display->Type(kSitePassword);
    std::string path;
    Shot("dialog_filled", &path);
    display->Key("Return");
    ASSERT_TRUE(WaitForWindowGone(*display, "Authentication")) << path;
    Bitmap shot;
    ASSERT_TRUE(WaitForColour(kPrivateBar, 2, 250 * 30, shot)) << SaveShot(shot, "auth_failed");
    Shot("inside");

    std::vector<AccessEntry> log = nginx->LogFor("/private/index.html");
    ASSERT_EQ(Statuses(log), "GET 401 GET 200");
    EXPECT_EQ(log[0].authorization, "");
    EXPECT_EQ(log[1].authorization, "Basic bGFyazpuM3N0LUVnZw=="); // lark:n3st-Egg
    EXPECT_EQ(log[1].userAgent, "Wavelark");
    ASSERT_EQ(WEXITSTATUS(QuitBrowser()), 0);
    // The password is kept protected, never as the plain text.
    std::string registry = ReadWholeFile(env->Registry());
    EXPECT_NE(registry.find("Lark Nest"), std::string::npos) << registry;
    EXPECT_EQ(registry.find(kSitePassword), std::string::npos);

    // The next run: the server's 401 brings the prompt again (every 401 does), filled in
    // from the saved login for the realm; Enter alone lets the page come.
    ASSERT_TRUE(StartBrowser({nginx->Url("private/index.html")}));
    dialog = WaitForWindow(*display, "Authentication");
    ASSERT_NE(dialog, 0u);
    display->WindowPosition(dialog, x, y);
    display->Xdo("mousemove " + std::to_string(x + 100) + " " + std::to_string(y + 60));
    Shot("next_run_prefilled", &path);
    display->Key("Return");
    ASSERT_TRUE(WaitForWindowGone(*display, "Authentication")) << path;
    ASSERT_TRUE(WaitForColour(kPrivateBar, 2, 250 * 30, shot)) << SaveShot(shot, "second_failed");
    Shot("next_run");
    log = nginx->LogFor("/private/index.html");
    // The copy of the first run is asked for with its date: nginx answers 304.
    ASSERT_EQ(Statuses(log), "GET 401 GET 200 GET 401 GET 304");
    EXPECT_EQ(log.back().authorization, "Basic bGFyazpuM3N0LUVnZw==");
}

TEST_F(Journey, AnOlderLoginWithoutItsSiteIsOfferedAfterAYesAndThenKeptForTheSite) {
    // As an older version kept it: under the realm alone, the password as plain text.
    AddRegistry(std::string("[HKEY_CURRENT_USER\\Software\\Vorna Development\\Wavelark\\Auth\\") +
                kSiteRealm + "]\n\"User\"=\"" + kSiteUser + "\"\n\"Pass\"=\"" + kSitePassword +
                "\"");
    ASSERT_TRUE(StartBrowser({nginx->Url("private/index.html")}));
    // First the question naming the realm and the site; Return answers Yes.
    unsigned long question = WaitForOtherWindow();
    ASSERT_NE(question, 0u) << SaveShot(Shot("no_question"), "x");
    std::string path;
    Shot("older_login_question", &path);
    display->Key("Return");
    // Then the prompt, filled in with the older login: Return sends it.
    unsigned long dialog = WaitForWindow(*display, "Authentication");
    ASSERT_NE(dialog, 0u) << path;
    Shot("older_login_offered", &path);
    display->Key("Return");
    ASSERT_TRUE(WaitForWindowGone(*display, "Authentication")) << path;
    Bitmap shot;
    ASSERT_TRUE(WaitForColour(kPrivateBar, 2, 250 * 30, shot)) << SaveShot(shot, "not_inside");
    std::vector<AccessEntry> log = nginx->LogFor("/private/index.html");
    ASSERT_EQ(Statuses(log), "GET 401 GET 200");
    EXPECT_EQ(log[1].authorization, "Basic bGFyazpuM3N0LUVnZw=="); // lark:n3st-Egg
    ASSERT_EQ(WEXITSTATUS(QuitBrowser()), 0);
    // Kept for this site now, protected: the plain text has gone from the file.
    std::string registry = ReadWholeFile(env->Registry());
    std::string site = nginx->Url("");
    site = site.substr(0, site.size() - 1); // without the path's '/'
    EXPECT_NE(registry.find(std::string("\\Auth\\") + kSiteRealm + "\\" + site + "]"),
              std::string::npos)
        << registry;
    EXPECT_EQ(registry.find(kSitePassword), std::string::npos) << registry;
}
