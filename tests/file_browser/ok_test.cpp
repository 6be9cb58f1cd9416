// OK: the name field, the appended extension, the overwrite question, the must-exist
// refusal, typed paths into folders, and names that would leave the device root.
#include "browser_fixture.h"

// Calls OnOK directly on an opened dialog and looks at whether it ended, which path it chose and
// what the user heard or was asked. A refusal leaves the dialog open and plays the question sound;
// an accepted name ends it with IDOK and a path from the device root. With kOverwritePrompt an
// existing file first brings up a Yes/No box, whose answer has to be queued before OnOK because
// the box is answered inside that call. With kFileMustExist a missing file is refused without a
// box.
TEST_F(FileBrowserTest, EmptyNameIsRefusedWithTheQuestionSound) {
    CFileBrowserDlg& dlg = Open(kAllFilesFilter, CFileBrowserDlg::kOverwritePrompt);
    dlg.OnOK();
    EXPECT_FALSE(dlg.IsEnded());
    EXPECT_EQ(QuestionBeeps(), 1u);
    EXPECT_TRUE(m_headless.MessageBoxes().empty());
}

TEST_F(FileBrowserTest, TypedNameWithoutDotGetsTheTypesExtension) {
    // An extension is added only when the typed name has no dot and the type names one. "Page.HTM"
    // therefore stays as typed under the HTML type, and "index" stays bare under "*".
    struct Case {
        int type; // index in the type list
        const char16_t* typed;
        const char* chosen;
    } cases[] = {
        {0, u"index", "\\index.html"},
        {1, u"index", "\\index"},
        {0, u"archive.tar", "\\archive.tar"},
        {0, u"Page.HTM", "\\Page.HTM"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(WideToAnsi(c.typed));
        CFileBrowserDlg& dlg = Open(kOpenFilter, CFileBrowserDlg::kOverwritePrompt);
        if (c.type)
            dlg.UserSelectListItem(IDC_FB_FILE_TYPE, c.type);
        dlg.UserSetText(IDC_FB_FILE_NAME, c.typed);
        dlg.OnOK();
        ASSERT_TRUE(dlg.IsEnded());
        EXPECT_EQ(dlg.Result(), IDOK);
        EXPECT_EQ(WideToAnsi(dlg.GetPathName()), c.chosen);
    }
    // Checked once after the loop, as the sounds of all the cases add up in one record.
    EXPECT_EQ(QuestionBeeps(), 0u);
}

TEST_F(FileBrowserTest, SavingFormAsksOnlyWhenTheFileExists) {
    // The description says all files but the pattern is "*.html", and it is the pattern that
    // counts.
    const char16_t kSaveFilter[] = u"All Files (*.html)|*.html||";
    // This reference is valid only until the second Open below replaces the dialog.
    CFileBrowserDlg& fresh =
        Open(kSaveFilter, CFileBrowserDlg::kOverwritePrompt, u"new.html", u"Save File");
    EXPECT_EQ(Field(IDC_FB_FILE_NAME), "new.html");
    fresh.OnOK();
    ASSERT_TRUE(fresh.IsEnded());
    EXPECT_EQ(WideToAnsi(fresh.GetPathName()), "\\new.html");
    EXPECT_TRUE(m_headless.MessageBoxes().empty());

    // Made only now, so that the first dialog met no file of that name and the second one does.
    MakeFile("new.html", "old contents");
    CFileBrowserDlg& dlg =
        Open(kSaveFilter, CFileBrowserDlg::kOverwritePrompt, u"new.html", u"Save File");
    m_headless.QueueMessageBoxAnswer(IDNO);
    dlg.OnOK();
    EXPECT_FALSE(dlg.IsEnded());
    ASSERT_EQ(m_headless.MessageBoxes().size(), 1u);
    const MessageBoxRecord& box = m_headless.MessageBoxes()[0];
    EXPECT_EQ(box.stringId, 0u);
    EXPECT_EQ(WideToAnsi(box.text), "File exists. Overwrite?");
    EXPECT_EQ(box.type & 0xF, MB_YESNO);
    // After "No" the name stays in the field, so the user can edit it or press OK again.
    EXPECT_EQ(Field(IDC_FB_FILE_NAME), "new.html");
    // Neither asking nor declining touched the file on disk.
    EXPECT_EQ(m_env.ReadFile(Host("new.html")), "old contents");

    m_headless.QueueMessageBoxAnswer(IDYES);
    dlg.OnOK();
    ASSERT_TRUE(dlg.IsEnded());
    EXPECT_EQ(dlg.Result(), IDOK);
    EXPECT_EQ(WideToAnsi(dlg.GetPathName()), "\\new.html");
    // The earlier "No" is not remembered: the second OK asked again, which makes two boxes in
    // total.
    EXPECT_EQ(m_headless.MessageBoxes().size(), 2u);
}

TEST_F(FileBrowserTest, OpeningFormRefusesMissingFileAndTakesAPickedOne) {
    MakeFile("Windows/a.html");
    CFileBrowserDlg& dlg = Open(kOpenFilter, CFileBrowserDlg::kFileMustExist);
    dlg.UserSetText(IDC_FB_FILE_NAME, u"missing");
    dlg.OnOK();
    EXPECT_FALSE(dlg.IsEnded());
    EXPECT_EQ(QuestionBeeps(), 1u);

    // The directory must be expanded first; until then it holds a placeholder and "a.html" cannot
    // be found in the tree.
    Expand({"Windows"});
    // Picking the file replaces the refused "missing" in the name field, so the next OK works on
    // the picked path.
    Select({"Windows", "a.html"});
    dlg.OnOK();
    ASSERT_TRUE(dlg.IsEnded());
    EXPECT_EQ(WideToAnsi(dlg.GetPathName()), "\\Windows\\a.html");
    EXPECT_TRUE(m_headless.MessageBoxes().empty());
}

TEST_F(FileBrowserTest, NamesLeadingOutOfTheDeviceRootOrNamingNoFileAreRefused) {
    // Makes "Windows" an existing directory, so that typing it names a folder and not a new file.
    MakeFile("Windows/a.html");
    // The names fail for two reasons. "Windows\..\..\x" goes down one level and up two, which ends
    // above the root; "Windows\.." stays inside but ends on the root itself, which is no file.
    for (const char16_t* typed : {u"..\\..\\etc\\passwd", u"../x.html", u"Windows\\..\\..\\x",
                                  u"..", u".", u"Windows", u"Windows\\", u"Windows\\.."}) {
        SCOPED_TRACE(WideToAnsi(typed));
        CFileBrowserDlg& dlg = Open(kAllFilesFilter, CFileBrowserDlg::kOverwritePrompt);
        // The sounds accumulate over the loop, so each case is measured against the count before
        // it.
        size_t before = QuestionBeeps();
        dlg.UserSetText(IDC_FB_FILE_NAME, typed);
        dlg.OnOK();
        EXPECT_FALSE(dlg.IsEnded());
        EXPECT_EQ(QuestionBeeps(), before + 1);
    }
    // The refusal comes before the overwrite question, even for names that exist.
    EXPECT_TRUE(m_headless.MessageBoxes().empty());
}

TEST_F(FileBrowserTest, ATypedPathInsideTheDeviceRootIsTaken) {
    MakeFile("Windows/x.html", "old");
    MakeFile("Windows/sub/y.html");
    // Both separators are accepted and the result is written with backslashes. In
    // ".\Windows\sub\..\x.html" the "." adds nothing and ".." cancels "sub", leaving
    // "\Windows\x.html"; "Windows/sub/y" also gains the type's extension.
    struct Case {
        const char16_t* typed;
        const char* chosen;
        bool exists;
    } cases[] = {
        {u"Windows\\x.html", "\\Windows\\x.html", true},
        {u"Windows/sub/y", "\\Windows\\sub\\y.html", true},
        {u".\\Windows\\sub\\..\\x.html", "\\Windows\\x.html", true},
        {u"\\Windows\\sub\\y.html", "\\Windows\\sub\\y.html", true},
        {u"Windows\\new", "\\Windows\\new.html", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(WideToAnsi(c.typed));
        CFileBrowserDlg& dlg = Open(kOpenFilter, CFileBrowserDlg::kOverwritePrompt);
        // Only an existing target raises the overwrite question, so only those cases queue an
        // answer.
        if (c.exists)
            m_headless.QueueMessageBoxAnswer(IDYES);
        dlg.UserSetText(IDC_FB_FILE_NAME, c.typed);
        dlg.OnOK();
        ASSERT_TRUE(dlg.IsEnded());
        EXPECT_EQ(WideToAnsi(dlg.GetPathName()), c.chosen);
    }
    // From a folder chosen in the tree, ".." steps back up, but not above the root.
    CFileBrowserDlg& dlg = Open(kOpenFilter, CFileBrowserDlg::kFileMustExist);
    Expand({"Windows"});
    Select({"Windows", "sub"});
    // Relative to the selected "\Windows\sub\" this gives "\Windows\x.html", which exists, as
    // kFileMustExist demands.
    dlg.UserSetText(IDC_FB_FILE_NAME, u"..\\x.html");
    dlg.OnOK();
    ASSERT_TRUE(dlg.IsEnded());
    EXPECT_EQ(WideToAnsi(dlg.GetPathName()), "\\Windows\\x.html");
    EXPECT_EQ(QuestionBeeps(), 0u);
}

TEST_F(FileBrowserTest, ProposedNameKeepsOnlyItsLastComponent) {
    // A download's proposed name comes from the address: a path inside it is dropped.
    CFileBrowserDlg& dlg = Open(kAllFilesFilter, CFileBrowserDlg::kOverwritePrompt,
                                u"..\\..\\evil.zip", u"Download File");
    // The path is already stripped when the field is filled, so the user sees the same name that
    // OK will use.
    EXPECT_EQ(Field(IDC_FB_FILE_NAME), "evil.zip");
    dlg.OnOK();
    ASSERT_TRUE(dlg.IsEnded());
    EXPECT_EQ(WideToAnsi(dlg.GetPathName()), "\\evil.zip");
    EXPECT_EQ(WideToAnsi(dlg.Caption()), "Download File");
}

TEST_F(FileBrowserTest, ChosenPathLongerThanTheLimitIsRefused) {
    CFileBrowserDlg& dlg = Open(kAllFilesFilter, CFileBrowserDlg::kOverwritePrompt);
    dlg.UserSetText(IDC_FB_FILE_NAME, std::u16string(259, u'a'));
    dlg.OnOK(); // "\" + 259 characters is one too many
    EXPECT_FALSE(dlg.IsEnded());
    EXPECT_EQ(QuestionBeeps(), 1u);
    // The same dialog goes on after the refusal: "\" plus 258 characters is 259, the longest path
    // accepted.
    dlg.UserSetText(IDC_FB_FILE_NAME, std::u16string(258, u'a'));
    dlg.OnOK();
    ASSERT_TRUE(dlg.IsEnded());
    EXPECT_EQ(dlg.GetPathName().size(), 259u);
}

TEST_F(FileBrowserTest, AFileWhoseNameIsNotUtf8CanBePicked) {
    // A name in an 8-bit code page ("café" in Latin-1) keeps its byte through the tree.
    MakeFile("caf\xE9.html");
    // With kFileMustExist, OK has to find the file on disk, which works only if the byte 0xE9
    // survives the way into the wide tree text and back.
    CFileBrowserDlg& dlg = Open(kOpenFilter, CFileBrowserDlg::kFileMustExist);
    Select({"caf\xE9.html"});
    dlg.OnOK();
    ASSERT_TRUE(dlg.IsEnded());
    EXPECT_EQ(WideToAnsi(dlg.GetPathName()), "\\caf\xE9.html");
    EXPECT_EQ(QuestionBeeps(), 0u);
}
