// The tree: root and machine name, lazy reading with placeholders, order, type filter,
// images and item data, type changes, unreadable directories and the length bound.
#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

#include "browser_fixture.h"

using S = std::vector<std::string>;

// Checks what the tree holds after the dialog opens, after the user expands or selects items, and
// after the type changes. Opening reads one level; a directory with content then carries a "Dummy"
// child until it is expanded, when its real children take that place and it is marked as read.
// Expanding also selects the directory, and a selection drives the path field and, for files, the
// name field. A type change throws the tree away and builds it anew, so items looked up before it
// must not be used afterwards.
TEST_F(FileBrowserTest, RootIsMachineNameFromRegistryOrMyMachine) {
    Open(kOpenFilter, CFileBrowserDlg::kFileMustExist);
    EXPECT_EQ(WideToAnsi(Node(m_dlg->GetRootItem()).text), "My Machine");

    SetMachineName(u"Pocket 7");
    // The dialog is opened again after each change of the registry value, because the name is
    // checked on a fresh root.
    Open(kOpenFilter, CFileBrowserDlg::kFileMustExist);
    EXPECT_EQ(WideToAnsi(Node(m_dlg->GetRootItem()).text), "Pocket 7");

    // An empty name counts as missing; a very long one is cut to 259 characters.
    SetMachineName(u"");
    Open(kOpenFilter, CFileBrowserDlg::kFileMustExist);
    EXPECT_EQ(WideToAnsi(Node(m_dlg->GetRootItem()).text), "My Machine");
    SetMachineName(std::u16string(400, u'n'));
    Open(kOpenFilter, CFileBrowserDlg::kFileMustExist);
    EXPECT_EQ(Node(m_dlg->GetRootItem()).text, std::u16string(259, u'n'));
}

TEST_F(FileBrowserTest, OpeningShowsFirstLevelWithoutSelectingAnything) {
    MakeFile("Windows/Fonts/tahoma.ttf");
    MakeFile("index.html");
    CFileBrowserDlg& dlg = Open(kOpenFilter, CFileBrowserDlg::kFileMustExist);

    TreeItem root = dlg.GetRootItem();
    EXPECT_EQ(Tree().Children(TVI_ROOT), std::vector<TreeItem>{root});
    EXPECT_TRUE(Node(root).expanded);
    // The root is expanded but still shows the closed folder: the open picture comes only when the
    // user opens it.
    EXPECT_EQ(Node(root).image, CFileBrowserDlg::kImageClosedFolder);
    EXPECT_EQ(Node(root).data, 0u);
    EXPECT_EQ(Tree().Selection(), 0u);
    EXPECT_EQ(Names(root), (S{"Windows", "index.html"}));
    // The path field is filled by a selection, and there is none yet, while the directory path
    // already stands at the root.
    EXPECT_EQ(Field(IDC_FB_PATH), "");
    EXPECT_EQ(WideToAnsi(dlg.GetDirectoryPath()), "\\");
    EXPECT_EQ(dlg.FocusedItem(), IDC_FB_FILE_NAME);
    EXPECT_EQ(WideToAnsi(dlg.Caption()), "Open File");
    EXPECT_EQ(dlg.Control(IDC_FB_TREE)->imageBitmaps,
              (std::vector<unsigned>{IDB_FOLDER_OPEN, IDB_FOLDER_CLOSED, IDB_DOCUMENT}));

    // An unread directory holds only the placeholder, which gives it its button.
    TreeItem windows = Item({"Windows"});
    EXPECT_EQ(Node(windows).data, CFileBrowserDlg::kItemDirectory);
    EXPECT_EQ(Node(windows).image, CFileBrowserDlg::kImageClosedFolder);
    EXPECT_EQ(Names(windows), S{"Dummy"});
    const auto& dummy = Node(Tree().Children(windows)[0]);
    EXPECT_EQ(dummy.image, CFileBrowserDlg::kImageDocument);
    // Item data 0 marks neither a directory nor something read; the placeholder shares it with
    // files and the root.
    EXPECT_EQ(dummy.data, 0u);
    // Nothing below the first level has been read yet.
    EXPECT_EQ(Item({"Windows", "Fonts"}), 0u);

    const auto& file = Node(Item({"index.html"}));
    EXPECT_EQ(file.image, CFileBrowserDlg::kImageDocument);
    EXPECT_EQ(file.data, 0u);
}

TEST_F(FileBrowserTest, ExpandingReadsOneLevelAndSwapsFolderImages) {
    MakeFile("Windows/Fonts/tahoma.ttf");
    MakeFile("Windows/start.html");
    MakeDir("Windows/Empty");
    MakeFile("Windows/Other/notes.txt"); // only files of another type
    CFileBrowserDlg& dlg = Open(kOpenFilter, CFileBrowserDlg::kFileMustExist);

    Expand({"Windows"});
    TreeItem windows = Item({"Windows"});
    EXPECT_EQ(Names(windows), (S{"Empty", "Fonts", "Other", "start.html"}));
    // The two flags are independent bits: the directory bit stays and the read bit is added once
    // its children have been listed.
    EXPECT_EQ(Node(windows).data, CFileBrowserDlg::kItemDirectory | CFileBrowserDlg::kItemRead);
    EXPECT_EQ(Node(windows).image, CFileBrowserDlg::kImageOpenFolder);
    EXPECT_TRUE(Node(windows).expanded);
    // Expanding selects the directory and shows its path.
    EXPECT_EQ(Tree().Selection(), windows);
    EXPECT_EQ(Field(IDC_FB_PATH), "\\Windows\\");

    // An empty directory gets no placeholder; one holding other types does, and shows
    // nothing once read.
    EXPECT_EQ(Names(Item({"Windows", "Empty"})), S{});
    EXPECT_EQ(Names(Item({"Windows", "Other"})), S{"Dummy"});
    Expand({"Windows", "Other"});
    EXPECT_EQ(Names(Item({"Windows", "Other"})), S{});
    EXPECT_EQ(Field(IDC_FB_PATH), "\\Windows\\Other\\");

    // Collapsing shows the closed folder again; opening again reads nothing twice.
    ASSERT_TRUE(dlg.ExpandTreeItem(IDC_FB_TREE, windows, false));
    EXPECT_EQ(Node(windows).image, CFileBrowserDlg::kImageClosedFolder);
    // Created after the directory was read. Its absence from the names below proves that opening
    // again reuses the items already there.
    MakeFile("Windows/later.html");
    Expand({"Windows"});
    EXPECT_EQ(Node(windows).image, CFileBrowserDlg::kImageOpenFolder);
    EXPECT_EQ(Names(windows), (S{"Empty", "Fonts", "Other", "start.html"}));

    // The root changes its picture when the user opens and closes it; it is never re-read.
    TreeItem root = dlg.GetRootItem();
    ASSERT_TRUE(dlg.ExpandTreeItem(IDC_FB_TREE, root, false));
    EXPECT_EQ(Node(root).image, CFileBrowserDlg::kImageClosedFolder);
    ASSERT_TRUE(dlg.ExpandTreeItem(IDC_FB_TREE, root, true));
    // Unlike at the dialog's opening, the root now shows the open folder, since the user expanded
    // it.
    EXPECT_EQ(Node(root).image, CFileBrowserDlg::kImageOpenFolder);
    EXPECT_EQ(Names(root), S{"Windows"});
    // Expanding the root selects it like any other directory, so the path field moves from
    // "\Windows\Other\" to "\".
    EXPECT_EQ(Field(IDC_FB_PATH), "\\");
}

TEST_F(FileBrowserTest, DirectoriesComeFirstThenMatchingFilesEachAlphabetically) {
    // Under the HTML type three of these remain. "c.HTML" matches whatever its case, while
    // "page.htm", "README" and "x.html.bak" have another last extension or none.
    for (const char* name : {"b.html", "A.html", "c.HTML", "page.htm", "README", "x.html.bak"})
        MakeFile(std::string("d/") + name);
    MakeDir("d/zeta/sub");
    MakeDir("d/Alpha/sub");
    MakeDir("d/beta/sub");
    Open(kOpenFilter, CFileBrowserDlg::kFileMustExist);
    Expand({"d"});
    EXPECT_EQ(Names(Item({"d"})), (S{"Alpha", "beta", "zeta", "A.html", "b.html", "c.HTML"}));

    // All files: every file, still after the directories.
    Open(kAllFilesFilter, CFileBrowserDlg::kOverwritePrompt);
    Expand({"d"});
    // "page.htm" before "README" shows that the order ignores case; by character code the capital
    // R would come first.
    EXPECT_EQ(Names(Item({"d"})), (S{"Alpha", "beta", "zeta", "A.html", "b.html", "c.HTML",
                                     "page.htm", "README", "x.html.bak"}));
}

TEST_F(FileBrowserTest, SelectionSetsPathAndName) {
    MakeFile("Windows/a.html");
    MakeFile("top.html");
    CFileBrowserDlg& dlg = Open(kOpenFilter, CFileBrowserDlg::kFileMustExist);
    Expand({"Windows"});

    Select({"Windows", "a.html"});
    EXPECT_EQ(Field(IDC_FB_PATH), "\\Windows\\");
    EXPECT_EQ(Field(IDC_FB_FILE_NAME), "a.html");

    // Typed text must survive the selection of a directory or the root, so that a user can type a
    // name first and then choose where it goes.
    dlg.UserSetText(IDC_FB_FILE_NAME, u"typed");
    Select({"Windows"});
    EXPECT_EQ(Field(IDC_FB_PATH), "\\Windows\\");
    EXPECT_EQ(Field(IDC_FB_FILE_NAME), "typed");

    ASSERT_TRUE(dlg.SelectTreeItem(IDC_FB_TREE, dlg.GetRootItem()));
    EXPECT_EQ(Field(IDC_FB_PATH), "\\");
    EXPECT_EQ(Field(IDC_FB_FILE_NAME), "typed");

    // Selecting a file replaces the typed name and shows the path of the directory that holds it.
    Select({"top.html"});
    EXPECT_EQ(Field(IDC_FB_PATH), "\\");
    EXPECT_EQ(Field(IDC_FB_FILE_NAME), "top.html");
}

TEST_F(FileBrowserTest, FolderNamedLikeTheMachineIsAnOrdinaryDirectory) {
    MakeFile("My Machine/inner.html");
    Open(kOpenFilter, CFileBrowserDlg::kFileMustExist);
    // The lookup starts among the root's children, so this is the folder and not the root of the
    // same text. Its path must keep the name, "\My Machine\", where the root's is just "\".
    Expand({"My Machine"});
    EXPECT_EQ(Names(Item({"My Machine"})), S{"inner.html"});
    Select({"My Machine", "inner.html"});
    EXPECT_EQ(Field(IDC_FB_PATH), "\\My Machine\\");
}

TEST_F(FileBrowserTest, TypeChangeRebuildsTreeAtFirstLevel) {
    MakeFile("page.html");
    MakeFile("notes.txt");
    MakeFile("sub/deep.txt");
    CFileBrowserDlg& dlg = Open(kOpenFilter, CFileBrowserDlg::kFileMustExist);
    ASSERT_EQ(dlg.GetListCount(IDC_FB_FILE_TYPE), 2);
    EXPECT_EQ(WideToAnsi(dlg.GetListItem(IDC_FB_FILE_TYPE, 0)), "HTML Files (*.html)");
    EXPECT_EQ(WideToAnsi(dlg.GetListItem(IDC_FB_FILE_TYPE, 1)), "All Files (*.*)");
    EXPECT_EQ(dlg.GetListSelection(IDC_FB_FILE_TYPE), 0);
    EXPECT_EQ(WideToAnsi(dlg.GetCurrentExtension()), "html");
    EXPECT_EQ(Names(dlg.GetRootItem()), (S{"sub", "page.html"}));

    // Leaves the two fields showing different things: the file sets the name to "page.html", then
    // the directory changes only the path to "\sub\". Both must outlast the type change.
    Expand({"sub"});
    Select({"page.html"});
    Select({"sub"});
    EXPECT_EQ(Field(IDC_FB_FILE_NAME), "page.html");
    EXPECT_EQ(Field(IDC_FB_PATH), "\\sub\\");

    // Drops the events recorded while opening and expanding, so a "cursor wait" found later stems
    // from the type change.
    m_headless.ClearRecords();
    std::vector<unsigned> changed; // what the display is told to redraw
    dlg.SetChangeListener([&changed](unsigned id) { changed.push_back(id); });
    dlg.UserSelectListItem(IDC_FB_FILE_TYPE, 1);
    EXPECT_NE(std::find(changed.begin(), changed.end(), IDC_FB_TREE), changed.end());
    EXPECT_EQ(WideToAnsi(dlg.GetCurrentExtension()), "*");
    // Fetched again because the type change made a new root.
    TreeItem root = dlg.GetRootItem();
    EXPECT_TRUE(Node(root).expanded);
    EXPECT_EQ(Names(root), (S{"sub", "notes.txt", "page.html"}));
    // Directories are unread again; the selection went with the old tree, and the
    // fields keep what they showed.
    EXPECT_EQ(Names(Item({"sub"})), S{"Dummy"});
    EXPECT_EQ(Tree().Selection(), 0u);
    EXPECT_EQ(Field(IDC_FB_FILE_NAME), "page.html");
    EXPECT_EQ(Field(IDC_FB_PATH), "\\sub\\");
    // The directory is remembered apart from the selection, so it still holds although nothing is
    // selected in the new tree.
    EXPECT_EQ(WideToAnsi(dlg.GetDirectoryPath()), "\\sub\\");
    const auto& events = m_headless.Events();
    EXPECT_NE(std::find(events.begin(), events.end(), "cursor wait"), events.end());
    // The wait cursor was shown during the rebuild and taken away again by its end.
    EXPECT_FALSE(m_headless.WaitCursorShown());
    // The old tree is gone: one root only.
    EXPECT_EQ(Tree().Children(TVI_ROOT).size(), 1u);

    dlg.UserSelectListItem(IDC_FB_FILE_TYPE, 0);
    EXPECT_EQ(Names(dlg.GetRootItem()), (S{"sub", "page.html"}));
}

TEST_F(FileBrowserTest, DirectoryThatVanishedBeforeExpandingGetsNoChildren) {
    MakeFile("card/a.html");
    Open(kOpenFilter, CFileBrowserDlg::kFileMustExist);
    // Removed after opening has listed it, so the item with its placeholder is still in the tree
    // when it is expanded.
    std::filesystem::remove_all(Host("card"));
    Expand({"card"});
    TreeItem card = Item({"card"});
    EXPECT_EQ(Names(card), S{});
    // It counts as read although nothing could be listed; the placeholder is gone and the path
    // field still follows the selection.
    EXPECT_EQ(Node(card).data, CFileBrowserDlg::kItemDirectory | CFileBrowserDlg::kItemRead);
    EXPECT_EQ(Field(IDC_FB_PATH), "\\card\\");
}

TEST_F(FileBrowserTest, UnsearchableDirectoryGetsNoChildren) {
    if (geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind the superuser";
    MakeFile("locked/a.html");
    // Taking all permissions before the dialog opens means it cannot look inside, so the directory
    // gets not even a placeholder.
    ASSERT_EQ(chmod(Host("locked").c_str(), 0), 0);
    Open(kOpenFilter, CFileBrowserDlg::kFileMustExist);
    EXPECT_EQ(Names(Item({"locked"})), S{});
    // Gives the permissions back, as the file inside could not be deleted without them.
    chmod(Host("locked").c_str(), 0755);
}

TEST_F(FileBrowserTest, MissingInitialDirectoryShowsAnEmptyRoot) {
    // Built by hand because Open sets the initial directory to "\".
    m_dlg = std::make_unique<CFileBrowserDlg>(kOpenFilter, CFileBrowserDlg::kFileMustExist);
    m_dlg->SetInitialDir(u"\\no\\such\\dir\\");
    m_dlg->OnInitDialog();
    EXPECT_EQ(Names(m_dlg->GetRootItem()), S{});
}

TEST_F(FileBrowserTest, DeepPathsStopAtTheLengthLimit) {
    // A link back to its own directory nests without end; the tree stops offering
    // directories whose path would pass 259 characters.
    std::string name(40, 'd');
    MakeFile(name + "/f.html");
    // The target "." is resolved from the link's own directory, so each step into the link lands
    // in the same place with a path 41 characters longer.
    std::filesystem::create_directory_symlink(".", Host(name + "/" + name));
    CFileBrowserDlg& dlg = Open(kOpenFilter, CFileBrowserDlg::kFileMustExist);

    TreeItem item = Item({name.c_str()});
    int depth = 0;
    // The bound of 100 ends the loop should the tree go on offering the link.
    while (item && depth < 100) {
        ASSERT_TRUE(dlg.ExpandTreeItem(IDC_FB_TREE, item, true));
        EXPECT_LE(dlg.GetDirectoryPath().size(), CFileBrowserDlg::kMaxPath);
        // Yields 0 once the link is no longer offered. Six levels make 1 + 6 * 41 = 247
        // characters; a seventh would make 288.
        item = Tree().FindChildByText(item, AnsiToWide(name));
        ++depth;
    }
    // "\" + 6 levels of 41 characters fit in 259; a seventh does not.
    EXPECT_EQ(depth, 6);
}

TEST_F(FileBrowserTest, NamesTheDevicePathsCannotAddressAreLeftOut) {
    MakeFile("ok.html");
    // A backslash is an ordinary character in a host file name but the separator in device paths.
    // The extension matches the HTML type, so only the backslash can keep this file out of the
    // tree.
    MakeFile("back\\slash.html");
    Open(kOpenFilter, CFileBrowserDlg::kFileMustExist);
    EXPECT_EQ(Names(m_dlg->GetRootItem()), S{"ok.html"});
}
