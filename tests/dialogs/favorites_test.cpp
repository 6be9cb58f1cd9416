// The favorites editor through Fav > Add... and Favorites > Edit...: the working list and
// its lines, Add, Replace, Remove, the two messages, OK and Cancel, and what follows OK.
#include "dialogs_fixture.h"
#include "platform/menu.h"
#include "platform/registry.h"
#include "res/strings.h"
#include "store/favorites_menu.h"
#include "ui/dialog_commands.h"
#include "ui/favorites_dlg.h"
#include "ui/main_frame.h"
#include "view/wavelark_view.h"

namespace {

// Drives the favorites dialog with scripts queued in advance and checks what reaches the
// document's list, the menu and the view. Most cases go through ExecuteCommand, which finds the
// handlers by the frame's command route; others hold the dialog object themselves and use Run,
// because its lines and selection must be read after it closes. A case first fills the document's
// list, then queues the script, then opens the dialog. The frame and the real view are added to
// the base fixture's document, so they are made after it and dropped before it.
class FavoritesTest : public DialogsTest {
  protected:
    void SetUp() override {
        // The base fixture comes first: it installs the window system the frame needs and makes
        // the document used below.
        DialogsTest::SetUp();
        framePtr = std::make_unique<CMainFrame>();
        realView = std::make_unique<CWavelarkView>();
        ASSERT_TRUE(frame().CreateMainFrame());
        doc->SetFrame(&frame());
        // The base fixture's recording view stays the document's first view, while commands are
        // routed to the real view and then the document. Notices and commands thus go to different
        // view objects.
        frame().SetCommandRoute(realView.get(), doc.get(), nullptr);
        RegisterDialogCommands(*doc, *realView);
    }
    // The view goes before the frame because one test creates it as a window inside that frame;
    // the document and the window system follow in the base.
    void TearDown() override {
        realView.reset();
        framePtr.reset();
        DialogsTest::TearDown();
    }
    CMainFrame& frame() { return *framePtr; }
    // Writes straight into the document's list, without the dialog's checks for taken texts and
    // the limit and without a notice to the view.
    void Add(const std::u16string& url, const std::u16string& entry) {
        doc->m_favoritesList.push_back(std::make_unique<CUrlEntry>(url, entry));
    }
    // The store as "url=entry" pairs in order.
    std::vector<std::string> Store() const {
        std::vector<std::string> out;
        for (const auto& f : doc->m_favoritesList)
            out.push_back(WideToAnsi(f->m_strUrl) + "=" + WideToAnsi(f->m_strTitle));
        return out;
    }
    // Walks the command ids from the first favorite to kFavoritesEmptyCommand inclusive and skips
    // ids that have no item. The result is in id order, and an item under that last id would be
    // listed too.
    std::vector<std::string> FavMenu() {
        std::vector<std::string> out;
        for (unsigned id = kFirstFavoriteCommand; id <= kFavoritesEmptyCommand; ++id)
            if (const MenuItem* item = frame().GetMenu()->FindItem(id))
                out.push_back(WideToAnsi(item->text));
        return out;
    }
    // Runs the editor on a dialog object the test keeps, to look at its lines after.
    int Run(CFavoritesDlg& dlg, DialogScript script) {
        // The script must be queued before DoModal, which returns only when the dialog has closed
        // and so leaves no later moment for input.
        Script(std::move(script));
        return dlg.DoModal();
    }
    // Reads the list box after the dialog has closed: OK leaves its lines in place, while Cancel
    // leaves none.
    static std::vector<std::string> Lines(const CFavoritesDlg& dlg) {
        std::vector<std::string> out;
        for (const auto& item : dlg.Control(IDC_FAV_LIST)->items)
            out.push_back(WideToAnsi(item));
        return out;
    }

    std::unique_ptr<CMainFrame> framePtr;
    std::unique_ptr<CWavelarkView> realView;
};

TEST_F(FavoritesTest, EditOnAnEmptyStoreOpensEmptyAndAddWorks) {
    Script(On(IDD_FAVORITES)
               .Set(IDC_FAV_URL, u"http://a.example/")
               .Set(IDC_FAV_ENTRY, u"A")
               .Click(IDC_FAV_ADD)
               .Ok());
    ASSERT_TRUE(frame().ExecuteCommand(ID_OPTIONS_FAVORITES));
    EXPECT_EQ(Store(), std::vector<std::string>{"http://a.example/=A"});
    // After OK the favorites page is sent its list and the Fav menu follows.
    ASSERT_EQ(view->messages.size(), 1u);
    EXPECT_EQ(view->messages[0].first, WM_FAVORITES_CHANGED);
    EXPECT_EQ(FavMenu(), std::vector<std::string>{"A"});
}

TEST_F(FavoritesTest, FavAddOffersTheCurrentAddressAndIsDisabledBeforeAPage) {
    // No page has been loaded, so the document's address is still empty. UpdateCommand returns
    // true because a handler answered; the state it filled in says disabled.
    CommandUI state;
    state.id = ID_FAV_ADD;
    EXPECT_TRUE(frame().UpdateCommand(state));
    EXPECT_FALSE(state.enabled);

    Add(u"http://b.example/", u"B");
    // Setting the address is enough to make the command usable, since the dialog's offer is taken
    // from it.
    doc->m_strUrl = u"http://now.example/page.html";
    // No field is set by the script: Add takes the offered address and the placeholder entry text
    // just as the dialog put them there.
    Script(On(IDD_FAVORITES).Click(IDC_FAV_ADD).Ok());
    ASSERT_TRUE(frame().ExecuteCommand(ID_FAV_ADD));
    const DialogRecord& first = ui->Dialogs()[0];
    EXPECT_EQ(first.result, IDOK);
    EXPECT_EQ(Store(), (std::vector<std::string>{"http://b.example/=B",
                                                 "http://now.example/page.html=- Enter entry -"}));

    // The same again: the entry text and the address are taken.
    Script(On(IDD_FAVORITES).Click(IDC_FAV_ADD).Ok());
    ASSERT_TRUE(frame().ExecuteCommand(ID_FAV_ADD));
    EXPECT_EQ(BoxIds(), std::vector<unsigned>{IDS_FAVORITE_TAKEN});
    // The refused Add leaves the two entries from before, although the dialog was closed with OK.
    EXPECT_EQ(Store().size(), 2u);
}

// An empty address as second argument means nothing is offered, so the first line is selected and
// its texts fill the fields. An offered address fills the URL field instead and leaves no line
// selected.
TEST_F(FavoritesTest, OpeningSelectsTheFirstLineUnlessAnAddressIsOffered) {
    Add(u"http://b.example/", u"B");
    Add(u"http://c.example/", u"C");
    CFavoritesDlg dlg(doc->m_favoritesList, {});
    Run(dlg, On(IDD_FAVORITES).Cancel());
    const DialogRecord& r = LastDialog();
    EXPECT_EQ(Value(r, IDC_FAV_URL), u"http://b.example/");
    EXPECT_EQ(Value(r, IDC_FAV_ENTRY), u"B");
    EXPECT_EQ(Lines(dlg), (std::vector<std::string>{})) << "Cancel empties the list";

    CFavoritesDlg offered(doc->m_favoritesList, u"http://new.example/");
    // A script without Ok or Cancel runs out, and the dialog is then cancelled.
    Script(On(IDD_FAVORITES));
    offered.DoModal();
    EXPECT_EQ(Value(LastDialog(), IDC_FAV_URL), u"http://new.example/");
    EXPECT_EQ(Value(LastDialog(), IDC_FAV_ENTRY), kEnterEntryText);
    EXPECT_EQ(offered.Selected(), nullptr);
}

TEST_F(FavoritesTest, AddRefusesTakenTextsAndTheLimitButNotAnotherLetterCase) {
    Add(u"http://b.example/", u"B");
    // The limit counts the entry already stored. From 1, the pair differing in case makes 2, the
    // taken entry text and the empty field add nothing, Y makes 3, and Z meets the full list.
    g_settings.MaxFavorites = 3;
    Script(On(IDD_FAVORITES)
               .Set(IDC_FAV_URL, u"http://B.example/") // differs only in case: accepted
               .Set(IDC_FAV_ENTRY, u"b")
               .Click(IDC_FAV_ADD)
               .Set(IDC_FAV_URL, u"http://x.example/")
               .Set(IDC_FAV_ENTRY, u"B") // taken entry text
               .Click(IDC_FAV_ADD)
               .Set(IDC_FAV_URL, u"") // an empty field: nothing, no message
               .Click(IDC_FAV_ADD)
               .Set(IDC_FAV_URL, u"http://y.example/")
               .Set(IDC_FAV_ENTRY, u"Y")
               .Click(IDC_FAV_ADD)
               .Set(IDC_FAV_URL, u"http://z.example/")
               .Set(IDC_FAV_ENTRY, u"Z") // unique, but the limit is reached
               .Click(IDC_FAV_ADD)
               .Ok());
    ASSERT_TRUE(frame().ExecuteCommand(ID_OPTIONS_FAVORITES));
    // Two messages for three Adds without effect: the one with an empty URL is silent.
    EXPECT_EQ(BoxIds(), (std::vector<unsigned>{IDS_FAVORITE_TAKEN, IDS_FAVORITES_FULL}));
    EXPECT_EQ(Store(), (std::vector<std::string>{"http://b.example/=B", "http://B.example/=b",
                                                 "http://y.example/=Y"}));
}

TEST_F(FavoritesTest, ReplaceMovesOnlyTheLineToTheEnd) {
    Add(u"http://a/", u"A");
    Add(u"http://b/", u"B");
    Add(u"http://c/", u"C");
    CFavoritesDlg dlg(doc->m_favoritesList, {});
    // The list box keeps its lines after OK: they show where each line went.
    Run(dlg, On(IDD_FAVORITES)
                 .Click(IDC_FAV_REPLACE)         // a unchanged: not compared with itself
                 .Select(IDC_FAV_LIST, 0)        // now b
                 .Set(IDC_FAV_URL, u"http://c/") // c's target URL: taken
                 .Click(IDC_FAV_REPLACE)
                 .Set(IDC_FAV_URL, u"http://b2/")
                 .Set(IDC_FAV_ENTRY, u"") // an empty entry text is accepted
                 .Click(IDC_FAV_REPLACE)
                 .Ok());
    // One message, from the URL of c. The unchanged Replace of a gave none, so an entry is not
    // compared with itself.
    EXPECT_EQ(BoxIds(), std::vector<unsigned>{IDS_FAVORITE_TAKEN});
    EXPECT_EQ(Lines(dlg), (std::vector<std::string>{"http://c/", "http://a/", "http://b2/"}));
    // The selection follows the replaced line to its new index, 2.
    EXPECT_EQ(dlg.GetListSelection(IDC_FAV_LIST), 2);
    // The favourites keep their places: the store is in the working list's order.
    EXPECT_EQ(Store(), (std::vector<std::string>{"http://a/=A", "http://b2/=", "http://c/=C"}));
}

TEST_F(FavoritesTest, RemoveSelectsTheFirstLineAndEmptiesTheFieldsAtTheEnd) {
    Add(u"http://a/", u"A");
    Add(u"http://b/", u"B");
    CFavoritesDlg dlg(doc->m_favoritesList, {});
    Run(dlg, On(IDD_FAVORITES).Select(IDC_FAV_LIST, 1).Click(IDC_FAV_REMOVE).Ok());
    EXPECT_EQ(Value(LastDialog(), IDC_FAV_URL), u"http://a/");
    EXPECT_EQ(Store(), std::vector<std::string>{"http://a/=A"});

    // Opens on the one entry the first dialog left, which is selected at once, so the first Remove
    // empties the list.
    CFavoritesDlg last(doc->m_favoritesList, {});
    Run(last, On(IDD_FAVORITES)
                  .Click(IDC_FAV_REMOVE)
                  .Click(IDC_FAV_REMOVE) // nothing selected: nothing happens
                  .Click(IDC_FAV_REPLACE)
                  .Ok());
    EXPECT_EQ(Value(LastDialog(), IDC_FAV_URL), u"");
    EXPECT_EQ(Value(LastDialog(), IDC_FAV_ENTRY), u"");
    EXPECT_TRUE(Store().empty());
    // Remove and Replace without a selection are silent as well as without effect.
    EXPECT_TRUE(ui->MessageBoxes().empty());
}

// Add, Replace and Remove work on the dialog's own list, which reaches the document at OK. The
// script uses all three, so a change written through early would show in the store.
TEST_F(FavoritesTest, CancelAfterManyChangesLeavesTheStoreAndTheMenu) {
    Add(u"http://a/", u"A");
    Add(u"http://b/", u"B");
    Script(On(IDD_FAVORITES)
               .Set(IDC_FAV_URL, u"http://n/")
               .Set(IDC_FAV_ENTRY, u"N")
               .Click(IDC_FAV_ADD)
               .Select(IDC_FAV_LIST, 0)
               .Set(IDC_FAV_ENTRY, u"A2")
               .Click(IDC_FAV_REPLACE)
               .Select(IDC_FAV_LIST, 1)
               .Click(IDC_FAV_REMOVE)
               .Cancel());
    // True means the command was handled, not that the dialog ended with OK.
    ASSERT_TRUE(frame().ExecuteCommand(ID_OPTIONS_FAVORITES));
    EXPECT_EQ(Store(), (std::vector<std::string>{"http://a/=A", "http://b/=B"}));
    EXPECT_TRUE(view->messages.empty()) << "nothing is rebuilt after Cancel";
    // A text typed but not added is dropped by OK.
    Script(On(IDD_FAVORITES).Set(IDC_FAV_URL, u"http://t/").Set(IDC_FAV_ENTRY, u"T").Ok());
    ASSERT_TRUE(frame().ExecuteCommand(ID_OPTIONS_FAVORITES));
    EXPECT_EQ(Store().size(), 2u);
}

TEST_F(FavoritesTest, AThousandAddsWithTheLimitRaisedInTheRegistry) {
    RegKey key = nullptr;
    ASSERT_EQ(RegOpenKey(RegRoot::CurrentUser, LoadStringResource(IDS_PROGRAM_KEY), true, &key),
              REG_OK);
    // A REG_DWORD holds four bytes, so the variable has exactly 32 bits and its own size is
    // passed.
    uint32_t limit = 1000;
    RegSetValue(key, u"MaxFavorites", REG_DWORD, &limit, sizeof limit);
    RegCloseKey(key);
    LoadSettings();
    // Checked before the long script: with a lower limit the later counts would fail for another
    // reason.
    ASSERT_EQ(g_settings.MaxFavorites, 1000u);

    DialogScript script = On(IDD_FAVORITES);
    // The bound is inclusive, giving 1001 Adds numbered 0 to 1000. Number 1000 is refused, so 999
    // is the last one stored.
    for (int i = 0; i <= 1000; ++i) {
        std::u16string n = AnsiToWide(std::to_string(i));
        script.Set(IDC_FAV_URL, u"http://h/" + n)
            .Set(IDC_FAV_ENTRY, u"entry " + n)
            .Click(IDC_FAV_ADD);
    }
    Script(script.Ok());
    ASSERT_TRUE(frame().ExecuteCommand(ID_OPTIONS_FAVORITES));
    EXPECT_EQ(BoxIds(), std::vector<unsigned>{IDS_FAVORITES_FULL}) << "only the 1001st";
    ASSERT_EQ(Store().size(), 1000u);
    EXPECT_EQ(Store().back(), "http://h/999=entry 999");
    // The menu takes the first 21; the others are on the favorites page.
    std::vector<std::string> menu = FavMenu();
    // The size is asserted first because front() needs a menu that is not empty.
    ASSERT_EQ(menu.size(), 21u);
    EXPECT_EQ(menu.front(), "entry 0");
}

TEST_F(FavoritesTest, AMenuTextWithMarkupOrAQuotedAddressStaysTextOnTheFavoritesPage) {
    ASSERT_TRUE(realView->CreateView(&frame(), frame().GetViewRect()));
    realView->AttachDocument(doc.get());
    // From here the document reports to the real view instead of the recording one, so the change
    // after OK is drawn as a page whose links and text can be read.
    doc->SetFirstView(realView.get());
    realView->ShowListPane(false); // the favorites page is in the list pane
    // Put unescaped into a quoted attribute, the first quote would end the address and the rest
    // would become an attribute of its own.
    const std::u16string url = u"http://e.example/a\"onmouseover=\"x";
    Script(On(IDD_FAVORITES)
               .Set(IDC_FAV_URL, url)
               .Set(IDC_FAV_ENTRY, u"<b>bold</b> & <script>x</script>")
               .Click(IDC_FAV_ADD)
               .Ok());
    ASSERT_TRUE(frame().ExecuteCommand(ID_OPTIONS_FAVORITES));
    HeadlessHtmlPane* pane = ui->FindPane(IDC_HTML_LIST);
    ASSERT_NE(pane, nullptr);
    // One link with the whole address, quotes included, shows that the text was escaped on writing
    // and restored on reading.
    EXPECT_EQ(pane->Links(), std::vector<std::string>{WideToAnsi(url)});
    // Read as markup, the tags would be missing from the plain text; here they must stand in it
    // letter for letter.
    EXPECT_NE(pane->PlainText().find("<b>bold</b> & <script>x</script>"), std::string::npos)
        << pane->PlainText();
}

} // namespace
