// A pane's context menu on the view: the items follow what lies under the pointer (link,
// picture, page), each item's command has the rule of the command it stands for, and each
// does its job: the addresses go to the clipboard, Open Link navigates, Save Link As and
// Save Image As download through the download form, Save Page As writes the page as it came.
#include "nav/doc_commands.h"
#include "platform/menu.h"
#include "res/file_browser_ids.h"
#include "tests/view/view_fixture.h"
#include "ui/dialog_commands.h"

namespace {

class ContextMenuTest : public ViewFixture {
  protected:
    void SetUp() override {
        ViewFixture::SetUp();
        RegisterDialogCommands(*doc, *view); // Source Code... as the program has it
        view->SetCommandChain({view.get(), doc.get()});
    }
    // The menu the view fills for a press over `link` and `image` in pane `pane`.
    std::vector<unsigned> Items(const std::string& link, const std::string& image,
                                unsigned pane = IDC_HTML_DOC) {
        Menu menu;
        NmPaneContext nm;
        nm.hdr.code = NM_CONTEXTMENU;
        nm.link = link.empty() ? nullptr : link.c_str();
        nm.image = image.empty() ? nullptr : image.c_str();
        nm.menu = &menu;
        Window* from = pane == IDC_HTML_DOC ? view->DocPane() : view->ListPane();
        from->NotifyParent(nm.hdr);
        return menu.CommandIds();
    }
    bool Enabled(unsigned id) {
        CommandUI ui;
        ui.id = id;
        return view->UpdateCommand(ui) && ui.enabled;
    }
    std::string Read(const std::string& name) {
        std::ifstream in(env.Root() + "/" + name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    bool Clipboard(const std::string& text) {
        const auto& events = ui->Events();
        return std::find(events.begin(), events.end(), "clipboard " + text) != events.end();
    }
};

TEST_F(ContextMenuTest, TheItemsFollowWhatIsUnderThePointer) {
    const std::vector<unsigned> link{ID_OPEN_LINK, ID_COPY_LINK, ID_SAVE_LINK};
    const std::vector<unsigned> image{ID_COPY_IMAGE, ID_SAVE_IMAGE};
    const std::vector<unsigned> page{ID_MOVE_BACK, ID_MOVE_FORWARD, ID_RELOAD, ID_EDIT_SOURCE,
                                     ID_SAVE_PAGE};
    std::vector<unsigned> both = link;
    both.insert(both.end(), image.begin(), image.end());
    struct Case {
        const char* link;
        const char* image;
        std::vector<unsigned> items;
    } cases[] = {
        {"http://127.0.0.1:9/a.html", "", link},
        {"", "http://127.0.0.1:9/p.png", image},
        {"http://127.0.0.1:9/a.html", "http://127.0.0.1:9/p.png", both}, // a picture link
        {"", "", page},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.link) + " | " + c.image);
        EXPECT_EQ(Items(c.link, c.image), c.items);
        EXPECT_EQ(Items(c.link, c.image, IDC_HTML_LIST), c.items);
    }
}

TEST_F(ContextMenuTest, EachItemHasTheRuleOfItsCommand) {
    // Before any page: nothing to go back or forward to, no page to save or show.
    Items("", "");
    for (unsigned id : {ID_MOVE_BACK, ID_MOVE_FORWARD, ID_RELOAD, ID_EDIT_SOURCE, ID_SAVE_PAGE})
        EXPECT_FALSE(Enabled(id)) << id;
    EXPECT_FALSE(Enabled(ID_OPEN_LINK)) << "no link under the pointer";

    LoopbackServer server(
        LoopbackServer::Routes({{"/a.html", HttpAnswer("<p>a")}, {"/b.html", HttpAnswer("<p>b")}}));
    Go(server.Url("/a.html"));
    Go(server.Url("/b.html"));
    Items("", "");
    EXPECT_TRUE(Enabled(ID_MOVE_BACK));
    EXPECT_FALSE(Enabled(ID_MOVE_FORWARD));
    for (unsigned id : {ID_RELOAD, ID_EDIT_SOURCE, ID_SAVE_PAGE})
        EXPECT_TRUE(Enabled(id)) << id;

    Items(server.Url("/a.html"), server.Url("/p.png"));
    for (unsigned id : {ID_OPEN_LINK, ID_COPY_LINK, ID_SAVE_LINK, ID_COPY_IMAGE, ID_SAVE_IMAGE})
        EXPECT_TRUE(Enabled(id)) << id;
    // While a transfer runs, what would start another is off; copying stays on.
    doc->m_bBusy = true;
    for (unsigned id : {ID_OPEN_LINK, ID_SAVE_LINK, ID_SAVE_IMAGE, ID_MOVE_BACK, ID_RELOAD})
        EXPECT_FALSE(Enabled(id)) << id;
    for (unsigned id : {ID_COPY_LINK, ID_COPY_IMAGE, ID_SAVE_PAGE, ID_EDIT_SOURCE})
        EXPECT_TRUE(Enabled(id)) << id;
    doc->m_bBusy = false;
}

TEST_F(ContextMenuTest, CopyingAndOpeningALink) {
    LoopbackServer server(LoopbackServer::Routes(
        {{"/a.html", HttpAnswer("<p>a")}, {"/next.html", HttpAnswer("<p>next")}}));
    Go(server.Url("/a.html"));
    Items(server.Url("/next.html"), server.Url("/pic.png"));
    ASSERT_TRUE(view->ExecuteCommand(ID_COPY_LINK));
    EXPECT_TRUE(Clipboard(server.Url("/next.html")));
    ASSERT_TRUE(view->ExecuteCommand(ID_COPY_IMAGE));
    EXPECT_TRUE(Clipboard(server.Url("/pic.png")));
    EXPECT_EQ(Paths(server), std::vector<std::string>{"/a.html"}) << "copying fetches nothing";

    ASSERT_TRUE(view->ExecuteCommand(ID_OPEN_LINK));
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(WideToAnsi(doc->m_strUrl), server.Url("/next.html"));
    EXPECT_EQ(Texts(DocPane()), (std::vector<std::string>{"<clear>", "<p>next", "<end>"}));
}

TEST_F(ContextMenuTest, SavingALinkAPictureAndThePageWritesTheirFiles) {
    const std::string page = "<html><body><a href='file.txt'>f</a><img src='pic.png'></body>";
    const std::string picture = FixtureImage("pattern.gif");
    LoopbackServer server(
        LoopbackServer::Routes({{"/page.html", HttpAnswer(page)},
                                {"/file.txt", HttpAnswer("the file's text", "text/plain")},
                                {"/pic.gif", HttpAnswer(picture, "image/gif")}}));
    g_settings.LoadImages = 0;
    Go(server.Url("/page.html"));
    const std::u16string shown = doc->m_strUrl;

    // A text the browser would show is saved instead; the download form asks where.
    Items(server.Url("/file.txt"), "");
    ui->QueueDialogScript(DialogScript{IDD_FILE_BROWSER, {}}.Ok());
    ASSERT_TRUE(view->ExecuteCommand(ID_SAVE_LINK));
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Read("file.txt"), "the file's text");
    ASSERT_EQ(ui->Dialogs().size(), 1u);
    EXPECT_EQ(WideToAnsi(ui->Dialogs()[0].caption), "Download File");
    EXPECT_EQ(doc->m_strUrl, shown) << "a download is no visit";
    EXPECT_EQ(urlBox.GetText(), shown);

    // A picture, which its address alone would show on the picture page.
    Items("", server.Url("/pic.gif"));
    ui->QueueDialogScript(DialogScript{IDD_FILE_BROWSER, {}}.Ok());
    ASSERT_TRUE(view->ExecuteCommand(ID_SAVE_IMAGE));
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Read("pic.gif"), picture);
    EXPECT_EQ(doc->m_strUrl, shown);

    // The page as it came, under the name its address proposes; cancelled, nothing.
    Items("", "");
    ui->QueueDialogScript(DialogScript{IDD_FILE_BROWSER, {}}.Cancel());
    ASSERT_TRUE(view->ExecuteCommand(ID_SAVE_PAGE));
    EXPECT_FALSE(std::filesystem::exists(env.Root() + "/page.html"));
    ui->QueueDialogScript(DialogScript{IDD_FILE_BROWSER, {}}.Ok());
    ASSERT_TRUE(view->ExecuteCommand(ID_SAVE_PAGE));
    EXPECT_EQ(Read("page.html"), page);
    ASSERT_EQ(ui->Dialogs().size(), 4u);
    EXPECT_EQ(WideToAnsi(ui->Dialogs()[3].caption), "Save Page");
    EXPECT_EQ(Paths(server), (std::vector<std::string>{"/page.html", "/file.txt", "/pic.gif"}));
}

TEST_F(ContextMenuTest, SavingALocalFilesLinkIsRefusedAsItsDownloadIs) {
    env.WriteFile(env.Root() + "/local.html", "<a href='other.zip'>z</a>");
    Go("file://\\local.html");
    Items("file://\\other.zip", "");
    ASSERT_TRUE(view->ExecuteCommand(ID_SAVE_LINK));
    ASSERT_EQ(ui->MessageBoxes().size(), 1u);
    EXPECT_EQ(ui->MessageBoxes()[0].stringId, unsigned(IDS_LOCAL_DOWNLOAD));
    EXPECT_TRUE(ui->Dialogs().empty());
}

} // namespace
