// The browser shown modally on the headless window system, answered by dialog scripts as
// its callers meet it: open a picked file, save under a typed name, change the type, cancel.
#include <filesystem>

#include <gtest/gtest.h>

#include "platform/headless/headless.h"
#include "platform/message_box.h"
#include "platform/text.h"
#include "res/file_browser_ids.h"
#include "support/temp_env.h"
#include "ui/file_browser_dlg.h"

namespace {

class FileBrowserModalTest : public ::testing::Test {
  protected:
    // Installs the headless window system for the length of one test and keeps a reference to it
    // for queuing answers and reading records. m_env is declared first, so the temporary
    // environment exists before the install runs. The destructor uninstalls with nullptr while
    // both members are still alive.
    FileBrowserModalTest() : m_headless(InstallHeadless()) {}
    ~FileBrowserModalTest() override { InstallWindowSystem(nullptr); }

    // Takes a path relative to the environment's root, written with forward slashes, and makes the
    // folders above it first so that the write has somewhere to go.
    void MakeFile(const std::string& path) {
        std::filesystem::path host = std::filesystem::path(m_env.Root()) / path;
        std::filesystem::create_directories(host.parent_path());
        m_env.WriteFile(host.string(), "x");
    }
    // Appends a step aimed at the browser's tree and returns the same script, so further steps
    // such as Ok() chain after it in the order they will run.
    static DialogScript& Tree(DialogScript& script, DialogScript::Op op, const char16_t* path) {
        script.steps.push_back(DialogScript::Step{op, IDC_FB_TREE, path});
        return script;
    }
    std::u16string Value(const DialogRecord& record, unsigned id) {
        for (const auto& [control, value] : record.values)
            if (control == id)
                return value;
        return u"<none>";
    }

    TempEnvironment m_env;
    HeadlessWindowSystem& m_headless;
};

TEST_F(FileBrowserModalTest, OpeningFormReturnsThePickedFile) {
    MakeFile("Windows/a.html");
    MakeFile("Windows/b.txt");
    CFileBrowserDlg dlg(u"HTML Files (*.html)|*.html|All Files (*.*)|*.*||",
                        CFileBrowserDlg::kFileMustExist);
    dlg.SetTitle(u"Open File");
    dlg.SetInitialDir(u"\\");
    DialogScript script{IDD_FILE_BROWSER, {}};
    // The tree path begins at the root item "My Machine", which is not part of the path the dialog
    // returns: this pick comes back as \Windows\a.html.
    Tree(script, DialogScript::Op::SelectTree, u"My Machine/Windows/a.html").Ok();
    // DoModal runs until the dialog is answered, so the script must be queued before it is called.
    m_headless.QueueDialogScript(script);

    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(WideToAnsi(dlg.GetPathName()), "\\Windows\\a.html");
    ASSERT_EQ(m_headless.Dialogs().size(), 1u);
    const DialogRecord& record = m_headless.Dialogs()[0];
    EXPECT_EQ(WideToAnsi(record.caption), "Open File");
    EXPECT_EQ(WideToAnsi(Value(record, IDC_FB_FILE_NAME)), "a.html");
    EXPECT_EQ(WideToAnsi(Value(record, IDC_FB_PATH)), "\\Windows\\");
    EXPECT_TRUE(m_headless.Beeps().empty());
    // Closing removed the tree and its images.
    EXPECT_TRUE(dlg.Tree(IDC_FB_TREE)->Children(TVI_ROOT).empty());
    EXPECT_TRUE(dlg.Control(IDC_FB_TREE)->imageBitmaps.empty());
}

TEST_F(FileBrowserModalTest, SavingFormAsksBeforeOverwritingAndTakesANewName) {
    MakeFile("new.html");
    CFileBrowserDlg dlg(u"All Files (*.html)|*.html||", CFileBrowserDlg::kOverwritePrompt);
    dlg.SetTitle(u"Save File");
    dlg.SetInitialDir(u"\\");
    dlg.SetInitialFile(u"new.html");
    // The first Ok meets the existing new.html and asks; this No keeps the dialog open, so the
    // script goes on to type "other". No file has that name, so the second Ok ends the dialog
    // without another question.
    m_headless.QueueMessageBoxAnswer(IDNO);
    m_headless.QueueDialogScript(
        DialogScript{IDD_FILE_BROWSER, {}}.Ok().Set(IDC_FB_FILE_NAME, u"other").Ok());

    ASSERT_EQ(dlg.DoModal(), IDOK);
    // The typed name had no extension; .html comes from the selected type's pattern.
    EXPECT_EQ(WideToAnsi(dlg.GetPathName()), "\\other.html");
    ASSERT_EQ(m_headless.MessageBoxes().size(), 1u);
    EXPECT_EQ(m_headless.MessageBoxes()[0].stringId, 0u);
    EXPECT_EQ(WideToAnsi(m_headless.MessageBoxes()[0].text), "File exists. Overwrite?");
    // The low four bits of a message box type hold its button set; the mask drops icon and other
    // flags.
    EXPECT_EQ(m_headless.MessageBoxes()[0].type & 0xF, MB_YESNO);
    EXPECT_EQ(m_headless.MessageBoxes()[0].answer, IDNO);
}

TEST_F(FileBrowserModalTest, TypeChangeThenTypedNameKeepsItWithoutExtension) {
    MakeFile("readme");
    CFileBrowserDlg dlg(u"HTML Files (*.html)|*.html|All Files (*.*)|*.*||",
                        CFileBrowserDlg::kFileMustExist);
    dlg.SetInitialDir(u"\\");
    // With the HTML type the name is refused (no readme.html); with all files it is taken.
    m_headless.QueueDialogScript(DialogScript{IDD_FILE_BROWSER, {}}
                                     .Set(IDC_FB_FILE_NAME, u"readme")
                                     .Ok()
                                     .Select(IDC_FB_FILE_TYPE, 1)
                                     .Ok());
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(WideToAnsi(dlg.GetPathName()), "\\readme");
    // Exactly one beep: the first Ok was refused, and the second, after the switch to type index
    // 1, was accepted.
    EXPECT_EQ(m_headless.Beeps(), std::vector<unsigned>{MB_ICONQUESTION});
    // No SetTitle was called here, so this is the caption an untitled dialog shows.
    EXPECT_EQ(WideToAnsi(m_headless.Dialogs()[0].caption), "Title");
}

TEST_F(FileBrowserModalTest, CancelOrNoScriptAnswersCancel) {
    CFileBrowserDlg dlg(u"All Files (*.*)|*.*||", CFileBrowserDlg::kOverwritePrompt);
    dlg.SetTitle(u"Download File");
    dlg.SetInitialDir(u"\\");
    dlg.SetInitialFile(u"file.zip");
    m_headless.QueueDialogScript(DialogScript{IDD_FILE_BROWSER, {}}.Cancel());
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    CFileBrowserDlg again(u"All Files (*.*)|*.*||", CFileBrowserDlg::kOverwritePrompt);
    // Nothing is queued for this second dialog, and it must still return instead of waiting for an
    // answer.
    EXPECT_EQ(again.DoModal(), IDCANCEL);
    EXPECT_TRUE(m_headless.MessageBoxes().empty());
}

} // namespace
