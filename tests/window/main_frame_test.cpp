// The main frame on the headless backend: bar toggles and their rules, the URL box,
// the soft input panel, the splash screen and the About box.
#include <gtest/gtest.h>

#include "app/app_values.h"
#include "app/settings.h"
#include "platform/headless/headless.h"
#include "platform/sip.h"
#include "support/temp_env.h"
#include "ui/main_frame.h"
#include "ui/splash_screen.h"
#include "view/wavelark_view.h"

namespace {
// Drives the main frame and its view inside the test process on the headless window system. Start
// applies the bar settings, creates both windows and connects them; the tests then run commands,
// send messages or move the clock, and look at the frame, the settings and the backend's records.
// The settings, the startup flag and the splash are global state, so TearDown resets them for the
// next test.
class MainFrameTest : public ::testing::Test {
  protected:
    // The settings go in before the frame is created, because creation builds the bars from them,
    // and the view needs the rectangle the bars leave. The command route lets the frame reach
    // handlers that belong to the view. A failed ASSERT here leaves only Start, not the calling
    // test.
    void Start(uint32_t menuBar, uint32_t toolBar) {
        g_settings.MenuBar = menuBar;
        g_settings.ToolBar = toolBar;
        ASSERT_TRUE(frame.CreateMainFrame());
        ASSERT_TRUE(view.CreateView(&frame, frame.GetViewRect()));
        frame.SetClient(&view);
        frame.SetCommandRoute(&view, nullptr, nullptr);
    }
    // Both parts are needed: UpdateCommand is false when no handler exists, and `enabled` is false
    // when a handler's own rule forbids the command.
    bool Enabled(unsigned id) {
        CommandUI ui;
        ui.id = id;
        return frame.UpdateCommand(ui) && ui.enabled;
    }
    // Runs while the frame and view still exist, so a splash left open goes before its parent
    // window does.
    void TearDown() override {
        g_settings.MenuBar = g_settings.ToolBar = 1;
        g_bStartupComplete = false;
        EnableSplash(false);
        HideSplash();
    }

    // Members are built in this order and destroyed in reverse: the backend is installed before
    // the windows are constructed, and the temporary environment outlasts them.
    TempEnvironment env;
    HeadlessWindowSystem& hl = InstallHeadless();
    CMainFrame frame;
    CWavelarkView view;
};

TEST_F(MainFrameTest, BarsFollowTheSettingsAndTheTogglesKeepAWayBack) {
    Start(1, 1);
    Rect full = frame.GetViewRect();
    EXPECT_TRUE(frame.IsMenuBarShown());
    EXPECT_TRUE(Enabled(ID_VIEW_MENUBAR));
    EXPECT_TRUE(frame.ExecuteCommand(ID_VIEW_MENUBAR));
    EXPECT_EQ(g_settings.MenuBar, 0u);
    EXPECT_FALSE(frame.IsMenuBarShown());
    // Without the menu bar the view area starts higher up, which is a smaller `top`.
    EXPECT_LT(frame.GetViewRect().top, full.top);
    EXPECT_EQ(view.GetWindowRect().top, frame.GetViewRect().top); // the view follows
    // With the tool bar hidden too, "Menu Bar" is disabled: only the menu (hidden) could
    // bring the tool bar back.
    EXPECT_TRUE(frame.ExecuteCommand(ID_VIEW_TOOLBAR));
    EXPECT_EQ(g_settings.ToolBar, 0u);
    EXPECT_FALSE(Enabled(ID_VIEW_MENUBAR));
    // Executing obeys the same rule as the display: a disabled command does not run even when
    // called directly.
    EXPECT_FALSE(frame.ExecuteCommand(ID_VIEW_MENUBAR));
    EXPECT_TRUE(Enabled(ID_VIEW_TOOLBAR));
}

TEST_F(MainFrameTest, WithoutTheMenuTheToolBarButtonBringsItBack) {
    Start(0, 1);
    EXPECT_FALSE(frame.IsMenuBarShown());
    const auto& buttons = frame.ToolButtons();
    // The 14 positions include the three gaps, and index 11 counts from zero.
    ASSERT_EQ(buttons.size(), 14u);
    EXPECT_EQ(buttons[11].id, ID_VIEW_MENUBAR);
    EXPECT_TRUE(frame.PressToolButton(11));
    EXPECT_TRUE(frame.IsMenuBarShown());
    EXPECT_EQ(g_settings.MenuBar, 1u);
}

TEST_F(MainFrameTest, WithBothBarsOffNeitherCommandCanBeReached) {
    // The toggles refuse to reach this state by hiding the menu last, but saved settings can start
    // in it.
    Start(0, 0);
    EXPECT_FALSE(frame.IsMenuBarShown());
    EXPECT_FALSE(frame.IsToolBarShown());
    EXPECT_FALSE(frame.PressToolButton(11)); // no tool bar to press
    EXPECT_FALSE(Enabled(ID_VIEW_MENUBAR));
}

TEST_F(MainFrameTest, ToolBarGapsAndUnhandledCommandsAreDisabled) {
    Start(1, 1);
    // Button states are a snapshot; this brings them up to date from the command handlers before
    // they are read.
    frame.RefreshToolBar();
    const auto& buttons = frame.ToolButtons();
    for (size_t gap : {2u, 6u, 10u})
        EXPECT_FALSE(buttons[gap].enabled) << gap;
    EXPECT_TRUE(buttons[11].enabled); // Menu Bar
    EXPECT_TRUE(buttons[11].checked);
    EXPECT_TRUE(buttons[8].enabled); // Document, the view's
    EXPECT_TRUE(buttons[8].checked);
    EXPECT_FALSE(buttons[0].enabled); // Goto URL has no handler yet
    Menu* menu = frame.GetMenu();
    ASSERT_TRUE(menu);
    // Only the popup passed in is updated, so it is looked up through one of the commands it
    // holds.
    frame.UpdateMenuState(*menu->FindPopupContaining(ID_VIEW_MENUBAR));
    EXPECT_TRUE(menu->IsChecked(ID_VIEW_MENUBAR));
    EXPECT_FALSE(menu->IsGrayed(ID_VIEW_MENUBAR));
    frame.UpdateMenuState(*menu->FindPopupContaining(32792));
    EXPECT_TRUE(menu->IsGrayed(32792)); // Reload: no handler here
}

TEST_F(MainFrameTest, EnterInTheUrlBoxRunsGotoUrlWhenEnabled) {
    Start(1, 1);
    int runs = 0;
    bool busy = true;
    // The rule reads `busy` by reference, so changing the variable later changes the answer
    // without registering the handler again.
    frame.OnCommand(
        ID_GOTO_URL, [&] { ++runs; }, [&](CommandUI& ui) { ui.Enable(!busy); });
    frame.GetUrlBox().TextFromUser(u"example.org");
    // While the command is disabled Enter does nothing, so the count checked at the end is 1 and
    // not 2.
    EXPECT_FALSE(frame.UrlBoxEnter());
    busy = false;
    EXPECT_TRUE(frame.UrlBoxEnter());
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(frame.GetUrlBoxText(), u"example.org");
}

// An address counts as known when some entry begins with it. The rule works one way only: a
// shorter address is skipped, while a longer one that begins with an entry is new.
TEST_F(MainFrameTest, AddUrlToListSkipsPrefixesOfKnownAddresses) {
    Start(1, 1);
    frame.AddUrlToList(u"http://www.example.org/page.html");
    frame.AddUrlToList(u"http://www.example.org/"); // the beginning of the first: nothing added
    EXPECT_EQ(frame.GetUrlBox().GetCount(), 1u);
    frame.AddUrlToList(u"HTTP://WWW.EXAMPLE.ORG/page.html"); // ignoring case, the same
    EXPECT_EQ(frame.GetUrlBox().GetCount(), 1u);
    frame.AddUrlToList(u"http://www.example.org/page.html?x=1"); // longer: added
    EXPECT_EQ(frame.GetUrlBox().GetCount(), 2u);
}

TEST_F(MainFrameTest, UrlBoxFocusRaisesTheInputPanelOnlyAfterStartup) {
    Start(1, 1);
    SipShowIM(false);
    g_bStartupComplete = false;
    // A control reports focus through WM_COMMAND, with its id and the notification code packed
    // into one parameter.
    frame.SendMessage(WM_COMMAND, MakeWParam(IDC_URL_BOX, CBN_SETFOCUS), 0);
    EXPECT_FALSE(SipIsShown());
    g_bStartupComplete = true;
    frame.SendMessage(WM_COMMAND, MakeWParam(IDC_URL_BOX, CBN_SETFOCUS), 0);
    EXPECT_TRUE(SipIsShown());
    frame.SendMessage(WM_COMMAND, MakeWParam(IDC_URL_BOX, CBN_KILLFOCUS), 0);
    EXPECT_FALSE(SipIsShown());
}

TEST_F(MainFrameTest, UrlBoxChangesAndMenuEditsAreEvents) {
    Start(1, 1);
    // Drops the events recorded during creation, so that indexes 0 and 1 below are the two changes
    // made here.
    hl.ClearRecords();
    frame.GetUrlBox().SetText(u"Connecting...");
    frame.GetMenu()->InsertBefore(1000, u"- Empty -", 1022, true);
    ASSERT_GE(hl.Events().size(), 2u);
    EXPECT_EQ(hl.Events()[0], "urlbox Connecting...");
    EXPECT_EQ(hl.Events()[1], "menu insert 1022 - Empty -");
}

TEST_F(MainFrameTest, SplashGoesAfterTwoSecondsOrAtTheFirstTap) {
    // Has to come before Start, since the splash is shown while the frame is being created.
    EnableSplash(true);
    Start(1, 1); // creation shows the splash
    EXPECT_TRUE(IsSplashShown());
    // 1999 ms and then 1 more pin the limit at exactly 2000 ms.
    hl.AdvanceClock(1999);
    EXPECT_TRUE(IsSplashShown());
    hl.AdvanceClock(1);
    EXPECT_FALSE(IsSplashShown());
    EXPECT_FALSE(FilterSplashInput(WM_LBUTTONDOWN)); // no splash: taps go through

    ShowSplash(&frame);
    EXPECT_TRUE(IsSplashShown());
    EXPECT_FALSE(FilterSplashInput(WM_TIMER + 1));  // other messages pass
    EXPECT_TRUE(FilterSplashInput(WM_LBUTTONDOWN)); // the tap closes it and is consumed
    EXPECT_FALSE(IsSplashShown());
    // A timer left running would come due within these 5000 ms and act on a splash that is already
    // closed.
    hl.AdvanceClock(5000); // its timer is gone with it
}

TEST_F(MainFrameTest, NoSplashUnlessEnabled) {
    EnableSplash(false);
    Start(1, 1);
    EXPECT_FALSE(IsSplashShown());
}

TEST_F(MainFrameTest, AboutBoxIsDialog100WithTheSplashPicture) {
    Start(1, 1);
    ShowAboutBox();
    ASSERT_EQ(hl.Dialogs().size(), 1u);
    EXPECT_EQ(hl.Dialogs()[0].templateId, 100u);
    EXPECT_EQ(hl.Dialogs()[0].caption, u"About Wavelark");
    const DialogTemplate* about = FindDialogTemplate(100);
    ASSERT_TRUE(about);
    // The single control holds bitmap 102.
    ASSERT_EQ(about->controls.size(), 1u);
    EXPECT_EQ(about->controls[0].bitmapId, 102u);
}
} // namespace
