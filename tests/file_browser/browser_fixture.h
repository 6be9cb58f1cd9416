// A file browser over a private device root on the headless window system, driven the
// way a user drives it: expand, select, type,
// change the type, OK.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "platform/dialog.h"
#include "platform/headless/headless.h"
#include "platform/message_box.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "res/file_browser_ids.h"
#include "support/temp_env.h"
#include "ui/file_browser_dlg.h"

// Lets a test work a CFileBrowserDlg without a modal loop: files are made under a temporary root,
// Open builds and initialises the dialog, and the tree helpers find items by name and pass
// expansions and selections on to it. Tests then read back the fields, the tree and the sounds the
// headless window system recorded. Files meant for the first level must exist before Open, which
// reads that level; a deeper level is read when its directory is expanded.
inline const char16_t kOpenFilter[] = u"HTML Files (*.html)|*.html|All Files (*.*)|*.*||";
inline const char16_t kAllFilesFilter[] = u"All Files (*.*)|*.*||";

class FileBrowserTest : public ::testing::Test {
  protected:
    FileBrowserTest() : m_headless(InstallHeadless()) {}
    ~FileBrowserTest() override {
        // The dialog goes first, while the window system it was opened under is still installed.
        m_dlg.reset();
        InstallWindowSystem(nullptr);
    }

    // Creates a file (and its folders) below the device root; `path` uses '/'.
    void MakeFile(const std::string& path, const std::string& contents = "x") {
        std::filesystem::path host = std::filesystem::path(m_env.Root()) / path;
        std::filesystem::create_directories(host.parent_path());
        m_env.WriteFile(host.string(), contents);
    }
    void MakeDir(const std::string& path) {
        std::filesystem::create_directories(std::filesystem::path(m_env.Root()) / path);
    }
    std::string Host(const std::string& path) const {
        return (std::filesystem::path(m_env.Root()) / path).string();
    }

    void SetMachineName(const std::u16string& name) {
        RegKey key = nullptr;
        ASSERT_EQ(RegOpenKey(RegRoot::LocalMachine, u"Ident", true, &key), REG_OK);
        // The size is in bytes and counts the terminating zero: "Pocket 7" gives (8 + 1) * 2 = 18.
        RegSetValue(key, u"Name", REG_SZ, name.c_str(),
                    static_cast<uint32_t>((name.size() + 1) * sizeof(char16_t)));
        RegCloseKey(key);
    }

    // Constructs the dialog as its callers do and runs its opening.
    CFileBrowserDlg& Open(const std::u16string& filter, unsigned options,
                          const std::u16string& initialName = {},
                          const std::u16string& caption = u"Open File") {
        // The new dialog replaces the previous one, so a reference returned by an earlier Open
        // dangles from here on.
        m_dlg = std::make_unique<CFileBrowserDlg>(filter, options);
        m_dlg->SetTitle(caption);
        m_dlg->SetInitialDir(u"\\");
        if (!initialName.empty())
            m_dlg->SetInitialFile(initialName);
        m_dlg->OnInitDialog();
        return *m_dlg;
    }

    TreeModel& Tree() { return *m_dlg->Tree(IDC_FB_TREE); }
    const TreeModel::Node& Node(TreeItem item) { return *Tree().Get(item); }

    // The item reached from the root by the names in `path`; 0 when one is missing.
    TreeItem Item(std::initializer_list<const char*> path) {
        // The search begins below the root, so the root's own text is not part of `path`; an empty
        // `path` gives the root itself.
        TreeItem item = m_dlg->GetRootItem();
        for (const char* name : path) {
            item = Tree().FindChildByText(item, AnsiToWide(name));
            if (!item)
                return 0;
        }
        return item;
    }

    // The children's texts, in tree order.
    std::vector<std::string> Names(TreeItem item) {
        std::vector<std::string> names;
        for (TreeItem child : Tree().Children(item))
            names.push_back(WideToAnsi(Tree().Get(child)->text));
        return names;
    }

    void Expand(std::initializer_list<const char*> path) {
        TreeItem item = Item(path);
        // A failed assertion here leaves this helper only; the calling test carries on with its
        // next statement.
        ASSERT_NE(item, 0u);
        ASSERT_TRUE(m_dlg->ExpandTreeItem(IDC_FB_TREE, item, true));
    }
    void Select(std::initializer_list<const char*> path) {
        TreeItem item = Item(path);
        ASSERT_NE(item, 0u);
        ASSERT_TRUE(m_dlg->SelectTreeItem(IDC_FB_TREE, item));
    }

    std::string Field(unsigned id) { return WideToAnsi(m_dlg->GetItemText(id)); }
    size_t QuestionBeeps() const {
        // The records span the whole test, so sounds from dialogs opened earlier are counted too.
        size_t n = 0;
        for (unsigned type : m_headless.Beeps())
            n += type == MB_ICONQUESTION;
        return n;
    }

    // Declared before the other members, so the temporary environment is set up before the
    // headless system is installed and outlives the dialog.
    TempEnvironment m_env;
    HeadlessWindowSystem& m_headless;
    std::unique_ptr<CFileBrowserDlg> m_dlg;
};
