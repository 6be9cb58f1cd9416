// The source editor: the delivered bytes decoded for reading, Enter, saving through the
// file browser's saving form, byte-exact saves of unedited text, edited text in the
// page's charset, and saves that fail without costing the file that was there.
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "dialogs_fixture.h"
#include "platform/save_file.h"
#include "res/file_browser_ids.h"
#include "res/strings.h"
#include "ui/dialog_commands.h"
#include "ui/source_dlg.h"
#include "ui/source_text.h"
#include "view/wavelark_view.h"

namespace {

class SourceTest : public DialogsTest {
  protected:
    void SetUp() override {
        DialogsTest::SetUp();
        page = std::make_unique<CWavelarkView>();
    }
    void TearDown() override {
        InjectSaveWriteFailure(SIZE_MAX);
        page.reset();
        DialogsTest::TearDown();
    }
    // Opens the editor on `source` with the editor's and the browser's scripts.
    void Edit(const std::string& source, DialogScript editor, DialogScript browser = {}) {
        SetSource(source);
        Script(std::move(editor));
        if (browser.templateId)
            Script(std::move(browser));
        OnEditSource(*page);
    }
    // What the view keeps of a delivered page.
    void SetSource(const std::string& bytes) {
        page->m_pSource = DataBlockCopy(bytes);
        page->m_nSourceLength = static_cast<uint32_t>(bytes.size());
    }
    std::string Root(const std::string& name) const { return env.Root() + "/" + name; }
    bool Exists(const std::string& name) const { return std::filesystem::exists(Root(name)); }
    std::string Read(const std::string& name) const { return env.ReadFile(Root(name)); }
    // Files in the device root besides those named.
    size_t FileCount() const {
        size_t n = 0;
        for (auto& e : std::filesystem::directory_iterator(env.Root()))
            n += e.is_regular_file();
        return n;
    }
    static DialogScript SaveAs(const std::u16string& name) {
        return On(IDD_FILE_BROWSER).Set(IDC_FB_FILE_NAME, name).Ok();
    }

    std::unique_ptr<CWavelarkView> page;
};

// Bytes a page may hold that a text field cannot, or that a charset reads differently.
const std::vector<std::pair<const char*, std::string>>& HardPages() {
    static const std::vector<std::pair<const char*, std::string>> pages = {
        {"utf-8", "<p>caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80</p>\r\n"},
        {"windows-1252 by meta",
         "<meta charset=\"windows-1252\"><p>caf\xE9 \x80 \x81\x8D\x8F\x90\x9D \xFF</p>"},
        {"not valid utf-8", "<p>\xE9t\xE9 \xC3 \xFE\xFF</p>"},
        {"nul bytes", std::string("<p>a\0b\0\0c</p>", 13)},
        {"byte-order mark", "\xEF\xBB\xBF<p>x</p>"},
        {"empty", ""},
    };
    return pages;
}

TEST_F(SourceTest, TheEditorShowsTheDecodedPageAndAnUneditedSaveIsByteExact) {
    for (const auto& [name, bytes] : HardPages()) {
        SCOPED_TRACE(name);
        std::filesystem::remove(Root("new.html"));
        ui->ClearRecords();
        Edit(bytes, On(IDD_SOURCE).Ok(), On(IDD_FILE_BROWSER).Ok());
        ASSERT_TRUE(Exists("new.html"));
        EXPECT_EQ(Read("new.html"), bytes);
        EXPECT_EQ(ui->Dialogs()[1].result, IDOK);
        EXPECT_EQ(ui->Dialogs()[1].caption, u"Edit HTML Source Code");
        EXPECT_EQ(ui->Dialogs()[0].caption, u"Save File");
    }
    // What the editor shows: each text as the page reads it.
    EXPECT_EQ(DecodeSource(HardPages()[0].second).text, u"<p>caf\u00e9 \u20ac \U0001F600</p>\r\n");
    EXPECT_EQ(DecodeSource(HardPages()[1].second).text.substr(29),
              u"<p>caf\u00e9 \u20ac \u0081\u008d\u008f\u0090\u009d \u00ff</p>");
    EXPECT_EQ(DecodeSource(HardPages()[2].second).text,
              u"<p>\u00e9t\u00e9 \u00c3 \u00fe\u00ff</p>");
    EXPECT_EQ(DecodeSource(HardPages()[3].second).text, u"<p>a\u2400b\u2400\u2400c</p>");
}

TEST_F(SourceTest, EditedTextIsWrittenInThePagesCharsetWithNothingCut) {
    struct Case {
        const char* name;
        std::string page;
        std::u16string edited;
        std::string saved;
    };
    const std::vector<Case> cases = {
        {"utf-8 keeps multi-byte characters", "<p>caf\xC3\xA9</p>",
         u"<p>\u00e9t\u00e9 \u20ac \U0001F600</p>",
         "<p>\xC3\xA9t\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80</p>"},
        {"windows-1252 stays single-byte", "<p>caf\xE9 \x81</p>", u"<p>th\u00e9 \u20ac \u0081</p>",
         "<p>th\xE9 \x80 \x81</p>"},
        {"a character windows-1252 lacks becomes a reference", "<p>\xE9</p>",
         u"<p>\u00e9 \u03a9 \U0001F600</p>", "<p>\xE9 &#937; &#128512;</p>"},
        {"nul symbols go back to nul bytes", std::string("a\0b", 3), u"x\u2400y",
         std::string("x\0y", 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(Root("new.html"));
        Edit(c.page, On(IDD_SOURCE).Set(IDC_SOURCE_TEXT, c.edited).Ok(), On(IDD_FILE_BROWSER).Ok());
        EXPECT_EQ(Read("new.html"), c.saved);
    }
    // A page with a NUL symbol of its own keeps it: its NUL bytes show as U+FFFD.
    SourceText own = DecodeSource(std::string("\xE2\x90\x80\0", 4));
    EXPECT_FALSE(own.nulAsSymbol);
    EXPECT_EQ(own.text, u"\u2400\ufffd");
    EXPECT_EQ(EncodeSource(own.text, own), "\xE2\x90\x80\xEF\xBF\xBD");
}

TEST_F(SourceTest, EnterDoesNothingAndACancelledBrowserLosesTheEdits) {
    // Enter reaches the hidden default button: the editor stays open, its text as it was.
    Edit("<p>one</p>", On(IDD_SOURCE)
                           .Set(IDC_SOURCE_TEXT, u"<p>two</p>")
                           .Click(IDC_SOURCE_DEFAULT)
                           .Click(IDC_SOURCE_DEFAULT)
                           .Cancel());
    ASSERT_EQ(ui->Dialogs().size(), 1u);
    EXPECT_EQ(LastDialog().result, IDCANCEL);
    EXPECT_EQ(Value(LastDialog(), IDC_SOURCE_TEXT), u"<p>two</p>");

    // OK, then Cancel in the browser: the editor closes with OK and nothing is written.
    size_t files = FileCount();
    ui->ClearRecords();
    Edit("<p>one</p>", On(IDD_SOURCE).Set(IDC_SOURCE_TEXT, u"edited").Ok(),
         On(IDD_FILE_BROWSER).Cancel());
    ASSERT_EQ(ui->Dialogs().size(), 2u);
    EXPECT_EQ(ui->Dialogs()[1].result, IDOK);
    EXPECT_EQ(FileCount(), files);
    EXPECT_EQ(std::string(page->m_pSource.get(), page->m_nSourceLength), "<p>one</p>")
        << "the page's source is not changed";

    // Before the first page the editor is empty; a save writes an empty file.
    page->m_pSource.reset();
    page->m_nSourceLength = 0;
    Script(On(IDD_SOURCE).Ok());
    Script(SaveAs(u"empty"));
    OnEditSource(*page);
    EXPECT_EQ(Value(ui->Dialogs()[3], IDC_SOURCE_TEXT), u"");
    EXPECT_TRUE(Exists("empty.html"));
}

TEST_F(SourceTest, APageDeliveredWhileTheEditorIsOpenDoesNotChangeWhatItSaves) {
    std::string delivered = "<p>first page</p>";
    CSourceDlg dlg(delivered.data(), delivered.size());
    // The view's copy is replaced (and its memory reused) after the editor was made.
    delivered.assign("<p>second</p>");
    Script(On(IDD_SOURCE).Ok());
    Script(On(IDD_FILE_BROWSER).Ok());
    dlg.DoModal();
    EXPECT_EQ(Read("new.html"), "<p>first page</p>");
}

TEST_F(SourceTest, TheCommandIsDisabledBeforeTheFirstCommit) {
    RegisterDialogCommands(*doc, *page);
    CommandUI state;
    state.id = ID_EDIT_SOURCE;
    EXPECT_TRUE(page->UpdateCommand(state));
    EXPECT_FALSE(state.enabled);
    doc->m_strUrl = u"http://example.org/";
    state = CommandUI{};
    state.id = ID_EDIT_SOURCE;
    page->UpdateCommand(state);
    EXPECT_TRUE(state.enabled);
}

TEST_F(SourceTest, ATypedNameGetsTheTypeAndAnExistingFileIsAskedFor) {
    env.WriteFile(Root("mine.html"), "keep me");
    // "mine" becomes mine.html, which exists: No returns to the browser, where a new
    // name is typed.
    ui->QueueMessageBoxAnswer(IDNO);
    Edit("<p>src</p>", On(IDD_SOURCE).Ok(),
         On(IDD_FILE_BROWSER)
             .Set(IDC_FB_FILE_NAME, u"mine")
             .Ok()
             .Set(IDC_FB_FILE_NAME, u"other")
             .Ok());
    EXPECT_EQ(WideToAnsi(ui->MessageBoxes().at(0).text), "File exists. Overwrite?");
    EXPECT_EQ(Read("mine.html"), "keep me");
    EXPECT_EQ(Read("other.html"), "<p>src</p>");

    // Yes replaces it, keeping the file's permissions.
    ::chmod(Root("mine.html").c_str(), 0640);
    ui->QueueMessageBoxAnswer(IDYES);
    Edit("<p>new</p>", On(IDD_SOURCE).Ok(), SaveAs(u"mine.html"));
    EXPECT_EQ(Read("mine.html"), "<p>new</p>");
    struct stat st {};
    ::stat(Root("mine.html").c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(SourceTest, SavingOntoADirectoryOrAReadOnlyFileFailsAndChangesNothing) {
    std::filesystem::create_directories(Root("folder.html"));
    // The browser refuses the directory's name with the question sound.
    Edit("<p>x</p>", On(IDD_SOURCE).Ok(), SaveAs(u"folder.html"));
    EXPECT_EQ(ui->Beeps(), std::vector<unsigned>{MB_ICONQUESTION});
    EXPECT_TRUE(std::filesystem::is_directory(Root("folder.html")));
    EXPECT_FALSE(SaveUserFile(u"\\folder.html", "x")) << "nor is it written over";

    // A read-only file: the overwrite question, then string 114; the file is as it was.
    env.WriteFile(Root("locked.html"), "locked");
    ::chmod(Root("locked.html").c_str(), 0444);
    size_t files = FileCount();
    ui->ClearRecords();
    ui->QueueMessageBoxAnswer(IDYES);
    Edit("<p>x</p>", On(IDD_SOURCE).Ok(), SaveAs(u"locked.html"));
    EXPECT_EQ(BoxIds(), (std::vector<unsigned>{0, IDS_HTML_WRITE_FAILED}));
    EXPECT_EQ(Read("locked.html"), "locked");
    EXPECT_EQ(FileCount(), files) << "no temporary file is left";
}

TEST_F(SourceTest, AWriteThatFailsHalfwayLeavesTheOldFileWhole) {
    std::string old(100000, 'o');
    env.WriteFile(Root("page.html"), old);
    size_t files = FileCount();
    InjectSaveWriteFailure(4096);
    ui->QueueMessageBoxAnswer(IDYES);
    Edit(std::string(200000, 'n'), On(IDD_SOURCE).Ok(), SaveAs(u"page.html"));
    EXPECT_EQ(BoxIds(), (std::vector<unsigned>{0, IDS_HTML_WRITE_FAILED}));
    EXPECT_EQ(Read("page.html"), old);
    EXPECT_EQ(FileCount(), files);
    EXPECT_EQ(ui->Dialogs().back().result, IDOK) << "the editor closes after the message";
}

TEST_F(SourceTest, AFullDiskLeavesTheOldFileWhole) {
    // A 64 KB file system of its own, in a child with a mount namespace of its own.
    std::string dir = Root("small");
    std::filesystem::create_directories(dir);
    pid_t pid = fork();
    if (pid == 0) {
        if (unshare(CLONE_NEWNS) != 0 ||
            mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) ||
            mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=64k") != 0)
            _exit(77);
        std::string old(20000, 'o');
        env.WriteFile(dir + "/page.html", old);
        ui->ClearRecords();
        ui->QueueMessageBoxAnswer(IDYES);
        DialogScript browser = On(IDD_FILE_BROWSER);
        browser.steps.push_back({DialogScript::Op::SelectTree, IDC_FB_TREE, u"My Machine/small"});
        browser.Set(IDC_FB_FILE_NAME, u"page.html").Ok();
        Edit(std::string(100000, 'n'), On(IDD_SOURCE).Ok(), browser);
        bool failed = BoxIds() == std::vector<unsigned>{0, IDS_HTML_WRITE_FAILED};
        bool kept = env.ReadFile(dir + "/page.html") == old;
        size_t entries = 0;
        for (auto& e : std::filesystem::directory_iterator(dir))
            entries += e.exists();
        // What fits is saved.
        bool fits = SaveUserFile(u"\\small\\page.html", std::string(30000, 'f')) &&
                    env.ReadFile(dir + "/page.html") == std::string(30000, 'f');
        _exit(failed && kept && entries == 1 && fits ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77)
        GTEST_SKIP() << "no tmpfs here: the injected write failure above stands in";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the full disk cost the old file or left a partial one";
}

TEST_F(SourceTest, AFiveMegabyteSourceSavesExactlyEditedOrNot) {
    std::string big;
    big.reserve(5 << 20);
    while (big.size() < (5u << 20))
        big += "<p>Stra\xC3\x9F"
               "e \xE2\x82\xAC</p>\n";
    Edit(big, On(IDD_SOURCE).Ok(), SaveAs(u"big"));
    EXPECT_TRUE(Read("big.html") == big);

    std::u16string edited = DecodeSource(big).text;
    edited.replace(0, 3, u"<P>");
    Edit(big, On(IDD_SOURCE).Set(IDC_SOURCE_TEXT, edited).Ok(), SaveAs(u"edited"));
    std::string saved = Read("edited.html");
    EXPECT_EQ(saved.size(), big.size());
    EXPECT_TRUE(saved.substr(3) == big.substr(3));
    EXPECT_EQ(saved.substr(0, 3), "<P>");
}

TEST_F(SourceTest, ALinkIsFollowedAndTheFileItNamesReplaced) {
    env.WriteFile(Root("real.html"), "old");
    std::filesystem::create_symlink("real.html", Root("link.html"));
    EXPECT_TRUE(SaveUserFile(u"\\link.html", "new"));
    EXPECT_TRUE(std::filesystem::is_symlink(Root("link.html")));
    EXPECT_EQ(Read("real.html"), "new");
}

} // namespace
