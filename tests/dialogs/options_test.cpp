// The option dialogs through their commands: what each shows, what OK applies, the
// further questions and their answers, and the number fields' checks.
#include <functional>

#include "dialogs_fixture.h"
#include "platform/device_fs.h"
#include "platform/registry.h"
#include "store/favorites.h"
#include "store/history.h"
#include "ui/dialog_commands.h"
#include "ui/options_dlgs.h"

namespace {

// One row of the table that drives the number field test: which dialog and control to fill, the
// bounds that are still accepted, how to open the dialog, and how to read the result back. A new
// number field needs only a row in Fields(), provided its command can run from the document alone
// and 12 lies within its range, since two shared cases type 12.
struct NumberField {
    const char* name;
    unsigned templateId;
    unsigned control;
    unsigned minimum, maximum;
    bool asksAfterOk; // a question follows OK (answered Yes here)
    std::function<void(CWavelarkDoc&)> run;
    std::function<unsigned()> stored; // the setting in the dialog's units
};

// The table is built on the first call and shared afterwards. The stored function undoes the
// dialog's scaling, so expectations can be written as typed: 16000 in the cache field is kept as
// 16000000 and read back as 16000, while the other three settings are kept in the unit shown.
const std::vector<NumberField>& Fields() {
    static const std::vector<NumberField> fields = {
        {"cache size", IDD_CACHE, IDC_CACHE_SIZE, 10, 16000, true,
         [](CWavelarkDoc& d) { OnOptionsCache(d); }, [] { return g_settings.CacheSize / 1000; }},
        {"history", IDD_HISTORY, IDC_HIST_MAX, 5, 500, true,
         [](CWavelarkDoc& d) { OnOptionsHistory(d); },
         [] { return unsigned(g_settings.MaxHistory); }},
        {"refresh period", IDD_AUTO_LOAD, IDC_AUTO_PERIOD, 3, 3600, false,
         [](CWavelarkDoc&) { OnOptionsAutoLoad(); }, [] { return g_settings.RefreshPeriod; }},
        {"cookies", IDD_COOKIES, IDC_COOKIES_MAX, 10, 1000, true,
         [](CWavelarkDoc&) { OnOptionsCookies(); }, [] { return unsigned(g_settings.MaxCookies); }},
    };
    return fields;
}

// Crosses the rows of Fields() with the same list of texts and goes through the real command each
// time, so parsing, range check, follow-up question and storing are tested together.
TEST_F(DialogsTest, NumberFieldsTakeOnlyWholeNumbersInTheirRange) {
    for (const NumberField& f : Fields()) {
        std::string lo = std::to_string(f.minimum), hi = std::to_string(f.maximum);
        // This wording is expected when the text is a readable whole number outside the bounds.
        // Text that cannot be read as a number gets the shorter message without a range.
        const std::string range = "Please enter an integer between " + lo + " and " + hi + ".";
        struct Case {
            std::string text;
            bool accepted;
            std::string message; // of a refusal
            unsigned value = 0;  // of an acceptance
        };
        // 4294967296 is 2 to the 32nd and would wrap to 0 in 32 bits, yet it must be reported as
        // out of range. The twenty nines exceed 64 bits as well and count as no integer at all.
        // For the cache row the bounds give 9 and 16001 as refusals, 10 and 16000 as acceptances.
        // Blanks around a number are ignored.
        const std::vector<Case> cases = {
            {"", false, "Please enter an integer."},
            {"abc", false, "Please enter an integer."},
            {"1e3", false, "Please enter an integer."},
            {"-1", false, range},
            {"4294967296", false, range},
            {"99999999999999999999", false, "Please enter an integer."},
            {std::to_string(f.minimum - 1), false, range},
            {std::to_string(f.maximum + 1), false, range},
            {lo, true, "", f.minimum},
            {hi, true, "", f.maximum},
            {"12 ", true, "", 12},
            {" 12", true, "", 12},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(f.name) + " <" + c.text + ">");
            // Each case starts from the defaults, because an accepted value from the previous case
            // would otherwise still be in g_settings. The cache path is set again after the reset,
            // as the reset covers the whole settings record.
            SetDefaultSettings();
            g_settings.CachePath = u"\\store\\";
            unsigned before = f.stored();
            ui->ClearRecords();
            // The answer is queued for accepted texts only, since a refused one must never get as
            // far as the question.
            if (c.accepted && f.asksAfterOk)
                ui->QueueMessageBoxAnswer(IDYES);
            // One script serves both outcomes. An accepted text closes the dialog at Ok, so the
            // result is IDOK and Cancel is not reached; a refused one leaves it open, and Cancel
            // then ends it with IDCANCEL.
            Script(On(f.templateId).Set(f.control, AnsiToWide(c.text)).Ok().Cancel());
            f.run(*doc);
            ASSERT_EQ(ui->Dialogs().size(), 1u);
            EXPECT_EQ(LastDialog().result, c.accepted ? IDOK : IDCANCEL);
            if (c.accepted) {
                EXPECT_EQ(f.stored(), c.value);
            } else {
                // The framework's message, then the dialog stayed open for Cancel.
                EXPECT_EQ(f.stored(), before);
                // This has to be a fatal check, because the next line indexes the first message
                // box.
                ASSERT_GE(ui->MessageBoxes().size(), 1u);
                EXPECT_EQ(WideToAnsi(ui->MessageBoxes()[0].text), c.message);
                EXPECT_EQ(ui->MessageBoxes().size(), 1u) << "no further question";
            }
        }
    }
}

// Uses the dialog object directly instead of the command, so that its focus and members can still
// be read after DoModal returns. 16001 is one above the limit: m_nSize keeps 512 because a refused
// text is not copied into the member. The refusal is recorded with box id 0, unlike the cache
// question, which has id 110.
TEST_F(DialogsTest, ARefusedFieldKeepsTheDialogOpenWithThatFieldFocused) {
    CCacheDlg dlg;
    dlg.m_nSize = 512;
    dlg.m_bCaching = true;
    // The refusal leaves the dialog open; the script then runs out and cancels it.
    Script(On(IDD_CACHE).Set(IDC_CACHE_SIZE, u"16001").Ok());
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(dlg.FocusedItem(), IDC_CACHE_SIZE);
    EXPECT_EQ(dlg.m_nSize, 512u);
    EXPECT_EQ(BoxIds(), std::vector<unsigned>{0});
}

// The runs build on each other: each one starts from the start page the previous one left in
// g_settings, so their order matters.
TEST_F(DialogsTest, GeneralOptionsShowAndStoreTheStartPageAndTheThreeFlags) {
    // An empty start page shows as about:blank and is stored so by OK untouched.
    g_settings.Start.clear();
    Script(On(IDD_GENERAL_OPTIONS).Ok());
    OnOptionsGeneral(*doc);
    EXPECT_EQ(Value(LastDialog(), IDC_GEN_START), u"about:blank");
    EXPECT_EQ(g_settings.Start, u"about:blank");

    // Current puts the document's address, Blank about:blank; the flags are stored.
    doc->m_strUrl = u"http://example.org/now.html";
    // Steps run in the order written. The typed text comes before the click to show that Current
    // overwrites what is in the field; the other way round, the typed text would be stored.
    Script(On(IDD_GENERAL_OPTIONS)
               .Set(IDC_GEN_START, u"typed")
               .Click(IDC_GEN_CURRENT)
               .Check(IDC_GEN_CONFIRM_DELETE, false)
               .Check(IDC_GEN_VERBOSE, true)
               .Check(IDC_GEN_SPLASH, false)
               .Ok());
    OnOptionsGeneral(*doc);
    EXPECT_EQ(g_settings.Start, u"http://example.org/now.html");
    EXPECT_EQ(g_settings.ConfirmDelete, 0u);
    EXPECT_EQ(g_settings.Verbose, 1u);
    EXPECT_EQ(g_settings.Splash, 0u);

    // The dialog record shows that Blank did change the field, so the unchanged setting below is
    // due to Cancel and not to a click without effect.
    Script(On(IDD_GENERAL_OPTIONS).Click(IDC_GEN_BLANK).Cancel());
    OnOptionsGeneral(*doc);
    EXPECT_EQ(Value(LastDialog(), IDC_GEN_START), u"about:blank");
    EXPECT_EQ(g_settings.Start, u"http://example.org/now.html") << "Cancel applies nothing";

    // The start page may be emptied; it is taken as typed.
    Script(On(IDD_GENERAL_OPTIONS).Set(IDC_GEN_START, u"").Ok());
    OnOptionsGeneral(*doc);
    EXPECT_EQ(g_settings.Start, u"");
}

// Tests both sides of the limit: 130 characters are refused and the old page stays, 129 are stored
// in full.
TEST_F(DialogsTest, AStartPageLongerThanTheStoredFormIsRefusedAtEntry) {
    std::u16string fits(129, u'a'), tooLong(130, u'a');
    g_settings.Start = u"about:info";
    Script(On(IDD_GENERAL_OPTIONS).Set(IDC_GEN_START, tooLong).Ok().Cancel());
    OnOptionsGeneral(*doc);
    EXPECT_EQ(g_settings.Start, u"about:info");
    ASSERT_EQ(ui->MessageBoxes().size(), 1u);
    EXPECT_EQ(WideToAnsi(ui->MessageBoxes()[0].text), "Enter no more than 129 characters.");

    Script(On(IDD_GENERAL_OPTIONS).Set(IDC_GEN_START, fits).Ok());
    OnOptionsGeneral(*doc);
    EXPECT_EQ(g_settings.Start, fits);
}

TEST_F(DialogsTest, TheStartPageAndConfirmDeleteSurviveARestart) {
    RegKey key = nullptr;
    ASSERT_EQ(
        RegOpenKey(RegRoot::CurrentUser, u"Software\\Vorna Development\\Wavelark", true, &key),
        REG_OK);
    RegCloseKey(key);
    LoadSettings();
    Script(On(IDD_GENERAL_OPTIONS)
               .Set(IDC_GEN_START, u"http://example.org/start.html")
               .Check(IDC_GEN_CONFIRM_DELETE, false)
               .Ok());
    OnOptionsGeneral(*doc);
    SaveSettings();
    // Wipes the values in memory, so that what LoadSettings brings back can only come from the
    // registry.
    SetDefaultSettings();
    LoadSettings();
    EXPECT_EQ(g_settings.Start, u"http://example.org/start.html");
    EXPECT_EQ(g_settings.ConfirmDelete, 0u);
}

// Three runs share one state: the first must leave everything alone, the second relies on the
// untouched 512999, and the third on caching still being enabled.
TEST_F(DialogsTest, CacheShowsThousandsAsksAlwaysAndAppliesOnlyAfterYes) {
    const char body[] = "cached";
    AddToCache(u"http://h/a.html", body, sizeof body);
    ASSERT_EQ(GetCacheEntries().size(), 1u);
    // Deliberately not a multiple of 1000. The dialog shows 512999 / 1000 = 512, so a confirmed OK
    // stores 512000, while an answer of No must keep the odd 999.
    g_settings.CacheSize = 512999;

    // No: nothing applied, even the changed values, and the cache stays.
    Script(On(IDD_CACHE)
               .Set(IDC_CACHE_SIZE, u"100")
               .Check(IDC_CACHE_ENABLE, false)
               .Set(IDC_CACHE_LOCATION, u"\\elsewhere\\")
               .Ok());
    ui->QueueMessageBoxAnswer(IDNO);
    OnOptionsCache(*doc);
    // The record holds the edited 100, which proves the edit took place and was dropped by the No.
    EXPECT_EQ(Value(ui->Dialogs()[0], IDC_CACHE_SIZE), u"100");
    EXPECT_EQ(BoxIds(), std::vector<unsigned>{110});
    EXPECT_EQ(g_settings.CacheSize, 512999u);
    EXPECT_EQ(g_settings.EnableCache, 1u);
    EXPECT_EQ(g_settings.CachePath, u"\\store\\");
    EXPECT_EQ(GetCacheEntries().size(), 1u);

    // OK without a change still asks; Yes empties the cache and stores 512 * 1000.
    ui->ClearRecords();
    ui->QueueMessageBoxAnswer(IDYES);
    Script(On(IDD_CACHE).Ok());
    OnOptionsCache(*doc);
    EXPECT_EQ(Value(LastDialog(), IDC_CACHE_SIZE), u"512") << "the remainder is dropped";
    EXPECT_EQ(BoxIds(), std::vector<unsigned>{110});
    EXPECT_EQ(g_settings.CacheSize, 512000u);
    EXPECT_TRUE(GetCacheEntries().empty());

    // Even with ConfirmDelete off the question comes; values in disabled fields count.
    g_settings.ConfirmDelete = 0;
    ui->ClearRecords();
    ui->QueueMessageBoxAnswer(IDYES);
    // The click turns caching off, which disables both fields. The size is set before the click
    // and the location after it, and both are still stored: 16000 * 1000 = 16000000.
    Script(On(IDD_CACHE)
               .Set(IDC_CACHE_SIZE, u"16000")
               .Click(IDC_CACHE_ENABLE)
               .Set(IDC_CACHE_LOCATION, u"\\other\\")
               .Ok());
    OnOptionsCache(*doc);
    EXPECT_EQ(BoxIds(), std::vector<unsigned>{110});
    EXPECT_EQ(g_settings.EnableCache, 0u);
    EXPECT_EQ(g_settings.CacheSize, 16000000u);
    EXPECT_EQ(g_settings.CachePath, u"\\other\\");
}

// The lists are read back from the files below the new path and not from the document, and
// SaveSettings is not called, so the command itself must have written them.
TEST_F(DialogsTest, ANewCacheLocationGetsTheHistoryAndFavoritesAtOnce) {
    // The next start reads the stores from the new place, crash or not.
    std::filesystem::create_directories(env.HostPath("\\moved"));
    doc->m_historyList.push_back(std::make_unique<CUrlEntry>(u"http://h/a", u"http://h/a"));
    doc->m_favoritesList.push_back(std::make_unique<CUrlEntry>(u"http://h/f", u"F"));
    ui->QueueMessageBoxAnswer(IDYES);
    Script(On(IDD_CACHE).Set(IDC_CACHE_LOCATION, u"\\moved\\").Ok());
    OnOptionsCache(*doc);
    ASSERT_EQ(g_settings.CachePath, u"\\moved\\");
    CUrlList history, favorites;
    ParseHistory(env.ReadFile(env.HostPath("\\moved\\vorna.his")), history);
    ParseFavorites(env.ReadFile(env.HostPath("\\moved\\vorna.fav")), favorites);
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history.front()->m_strUrl, u"http://h/a");
    ASSERT_EQ(favorites.size(), 1u);
    EXPECT_EQ(favorites.front()->m_strTitle, u"F");
}

TEST_F(DialogsTest, EnableCachingAndEnableCookiesSwitchTheirFieldsAtOnce) {
    CCacheDlg cache;
    cache.m_bCaching = false;
    cache.m_nSize = 512;
    ui->QueueDialogScript(On(IDD_CACHE));
    cache.DoModal();
    EXPECT_FALSE(cache.IsItemEnabled(IDC_CACHE_SIZE));
    EXPECT_FALSE(cache.IsItemEnabled(IDC_CACHE_LOCATION));
    // The first run ended without OK, so m_bCaching is still false and a single click switches
    // caching on.
    ui->QueueDialogScript(On(IDD_CACHE).Click(IDC_CACHE_ENABLE));
    cache.DoModal();
    EXPECT_TRUE(cache.IsItemEnabled(IDC_CACHE_SIZE));
    EXPECT_TRUE(cache.IsItemEnabled(IDC_CACHE_LOCATION));

    CCookiesDlg cookies;
    cookies.m_bEnabled = true;
    cookies.m_nMaxCookies = 100;
    ui->QueueDialogScript(On(IDD_COOKIES).Click(IDC_COOKIES_ENABLE));
    cookies.DoModal();
    EXPECT_FALSE(cookies.IsItemEnabled(IDC_COOKIES_MAX));
    EXPECT_FALSE(cookies.IsItemEnabled(IDC_COOKIES_CONFIRM));
    // Starting from off, two clicks go on and off again, so the limit must end up disabled. The
    // member is changed after the script is queued, which is fine as long as it happens before
    // DoModal.
    ui->QueueDialogScript(On(IDD_COOKIES).Click(IDC_COOKIES_ENABLE).Click(IDC_COOKIES_ENABLE));
    cookies.m_bEnabled = false;
    cookies.DoModal();
    EXPECT_FALSE(cookies.IsItemEnabled(IDC_COOKIES_MAX));
}

TEST_F(DialogsTest, CacheLocationIsStoredAsTypedButNeverLeadsOutOfTheDeviceRoot) {
    // 300 characters do not fit the stored form: refused with the framework's message.
    ui->QueueMessageBoxAnswer(IDYES);
    Script(On(IDD_CACHE).Set(IDC_CACHE_LOCATION, u"\\" + std::u16string(299, u'x')).Ok().Cancel());
    OnOptionsCache(*doc);
    EXPECT_EQ(LastDialog().result, IDCANCEL);
    EXPECT_EQ(g_settings.CachePath, u"\\store\\");

    ui->ClearRecords();
    ui->QueueMessageBoxAnswer(IDYES);
    Script(On(IDD_CACHE).Set(IDC_CACHE_LOCATION, u"..\\..\\..\\..\\").Ok());
    OnOptionsCache(*doc);
    EXPECT_EQ(g_settings.CachePath, u"..\\..\\..\\..\\");
    // The stores' files land below the device root whatever the prefix says.
    const char body[] = "x";
    AddToCache(u"http://h/b.html", body, sizeof body);
    ASSERT_EQ(GetCacheEntries().size(), 1u);
    // Maps the device path of the cached file to the host. The rfind call with position 0 is a
    // prefix test: the result is 0 only if the path begins with the device root.
    std::string host = DeviceToHostPath(GetCacheEntries()[0].m_strFile);
    EXPECT_EQ(host.rfind(env.Root(), 0), 0u) << host;
    EXPECT_TRUE(std::filesystem::exists(host));
}

// Both flags select All, a single flag its own button, and neither flag no button at all. That
// last state has no button to represent it, so OK must not turn it into one of the three choices.
TEST_F(DialogsTest, HistoryRadioGroupFollowsTheTwoCollectFlags) {
    struct Case {
        bool local, remote;
        const char16_t *all, *remoteOnly, *localOnly;
    };
    for (const Case& c :
         {Case{true, true, u"1", u"0", u"0"}, Case{false, true, u"0", u"1", u"0"},
          Case{true, false, u"0", u"0", u"1"}, Case{false, false, u"0", u"0", u"0"}}) {
        g_settings.MaintainLocal = c.local;
        g_settings.MaintainRemote = c.remote;
        ui->ClearRecords();
        ui->QueueMessageBoxAnswer(IDYES);
        Script(On(IDD_HISTORY).Ok());
        OnOptionsHistory(*doc);
        const DialogRecord& r = LastDialog();
        EXPECT_EQ(Value(r, IDC_HIST_ALL), c.all);
        EXPECT_EQ(Value(r, IDC_HIST_REMOTE), c.remoteOnly);
        EXPECT_EQ(Value(r, IDC_HIST_LOCAL), c.localOnly);
        // OK without a choice keeps the flags as they were, both off included.
        EXPECT_EQ(g_settings.MaintainLocal, c.local ? 1u : 0u);
        EXPECT_EQ(g_settings.MaintainRemote, c.remote ? 1u : 0u);
    }
    // The loop ends with both flags off, so the click has to switch the local flag on by itself.
    ui->QueueMessageBoxAnswer(IDYES);
    Script(On(IDD_HISTORY).Click(IDC_HIST_LOCAL).Ok());
    OnOptionsHistory(*doc);
    EXPECT_EQ(g_settings.MaintainLocal, 1u);
    EXPECT_EQ(g_settings.MaintainRemote, 0u);
}

TEST_F(DialogsTest, HistoryAsksAndOnYesEmptiesTheHistoryAndTheNavigationList) {
    doc->m_historyList.push_back(std::make_unique<CUrlEntry>(u"http://a/", u"http://a/"));
    doc->m_navList.push_back(std::make_unique<CUrlEntry>(u"http://a/", u"http://a/"));
    // The iterator and the raw pointer both refer into m_navList, which owns the entry. Emptying
    // the list destroys that entry, so the command must also reset them to end() and null, as
    // checked below.
    doc->m_posCurrent = doc->m_navList.begin();
    doc->m_pCurrentEntry = doc->m_navList.front().get();

    ui->QueueMessageBoxAnswer(IDNO);
    Script(On(IDD_HISTORY).Set(IDC_HIST_MAX, u"7").Check(IDC_HIST_MAINTAIN, false).Ok());
    OnOptionsHistory(*doc);
    EXPECT_EQ(BoxIds(), std::vector<unsigned>{109});
    EXPECT_EQ(g_settings.MaxHistory, 50u);
    EXPECT_EQ(g_settings.MaintainHistory, 1u);
    EXPECT_EQ(doc->m_historyList.size(), 1u);

    ui->QueueMessageBoxAnswer(IDYES);
    Script(On(IDD_HISTORY).Set(IDC_HIST_MAX, u"7").Check(IDC_HIST_MAINTAIN, false).Ok());
    OnOptionsHistory(*doc);
    EXPECT_EQ(g_settings.MaxHistory, 7u);
    EXPECT_EQ(g_settings.MaintainHistory, 0u);
    EXPECT_TRUE(doc->m_historyList.empty());
    EXPECT_TRUE(doc->m_navList.empty());
    EXPECT_EQ(doc->m_pCurrentEntry, nullptr);
    EXPECT_TRUE(doc->m_posCurrent == doc->m_navList.end());
    // The history page is rebuilt when the posted message is handled.
    EXPECT_TRUE(view->messages.empty());
    ui->PumpMessages();
    ASSERT_EQ(view->messages.size(), 1u);
    EXPECT_EQ(view->messages[0].first, WM_HISTORY_CHANGED);
    // The message carries the address of the document's own list, not a copy, so the list must
    // outlive the handling of the message.
    EXPECT_EQ(view->messages[0].second, reinterpret_cast<LParam>(&doc->m_historyList));
}

TEST_F(DialogsTest, AutoLoadSetsTheThreeSessionOptionsWithoutAQuestion) {
    EXPECT_EQ(g_settings.RefreshPeriod, 10u);
    Script(On(IDD_AUTO_LOAD)
               .Set(IDC_AUTO_PERIOD, u"60")
               .Check(IDC_AUTO_META, false)
               .Check(IDC_AUTO_NOTIFY, false)
               .Ok());
    OnOptionsAutoLoad();
    EXPECT_EQ(Value(ui->Dialogs()[0], IDC_AUTO_META), u"0");
    EXPECT_EQ(g_settings.RefreshPeriod, 60u);
    EXPECT_EQ(g_settings.UseMetaRefresh, 0u);
    EXPECT_EQ(g_settings.NotifyAcoustically, 0u);
    EXPECT_TRUE(ui->MessageBoxes().empty());
}

// Unlike the cache and history dialogs, where No discards the changes, the answer here decides
// only whether the stored cookies are deleted.
TEST_F(DialogsTest, CookiesAskOnlyWhenTheLimitChangesAndStoreTheSettingsAnyway) {
    // Set before the cookie is stored, so there is one to lose, and so the later click on the
    // enable box turns the setting from 1 to 0.
    g_settings.AcceptAlways = 1;
    StoreCookie(u"http://shop.example/", "SID=1; path=/");
    ASSERT_EQ(GetCookieCount(), 1);

    // Only the check boxes: no question.
    Script(On(IDD_COOKIES).Check(IDC_COOKIES_CONFIRM, true).Ok());
    OnOptionsCookies();
    EXPECT_TRUE(ui->MessageBoxes().empty());
    EXPECT_EQ(g_settings.ConfirmAccept, 1u);

    // A new limit asks; No keeps the cookies and still stores the settings.
    ui->QueueMessageBoxAnswer(IDNO);
    Script(On(IDD_COOKIES).Set(IDC_COOKIES_MAX, u"20").Ok());
    OnOptionsCookies();
    EXPECT_EQ(BoxIds(), std::vector<unsigned>{115});
    EXPECT_EQ(g_settings.MaxCookies, 20u);
    EXPECT_EQ(GetCookieCount(), 1);

    // Yes empties the store.
    ui->ClearRecords();
    ui->QueueMessageBoxAnswer(IDYES);
    // The previous run left the limit at 20, so 30 is a change again and brings the question back.
    Script(On(IDD_COOKIES).Set(IDC_COOKIES_MAX, u"30").Click(IDC_COOKIES_ENABLE).Ok());
    OnOptionsCookies();
    EXPECT_EQ(BoxIds(), std::vector<unsigned>{115});
    EXPECT_EQ(GetCookieCount(), 0);
    EXPECT_EQ(g_settings.MaxCookies, 30u);
    EXPECT_EQ(g_settings.AcceptAlways, 0u);
}

} // namespace
