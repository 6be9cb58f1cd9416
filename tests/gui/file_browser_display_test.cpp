// The same browser on the display window system: shown modally with real widgets, driven
// from a task that runs inside its modal loop. Skipped when no display can be opened.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <thread>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/message_box.h"
#include "platform/text.h"
#include "platform/window_system.h"
#include "res/file_browser_ids.h"
#include "support/private_display.h"
#include "support/temp_env.h"
#include "ui/file_browser_dlg.h"

namespace {

// Cancels the dialog from the user-interface thread if the test's own steps never ran,
// so a stuck run ends by itself.
class Watchdog {
  public:
    // The thread starts in the constructor's body, when the mutex, condition variable and flags
    // already exist. It keeps a reference to the dialog, so the dialog must outlive this object.
    explicit Watchdog(Dialog& dialog) {
        m_thread = std::thread([this, &dialog] {
            std::unique_lock<std::mutex> lock(m_mutex);
            // wait_for returns the predicate's value: true once the destructor has set m_stop,
            // false only when 20 seconds pass without it. A stop set before the wait begins is
            // seen too, because the predicate is checked first.
            if (!m_done.wait_for(lock, std::chrono::seconds(20), [this] { return m_stop; })) {
                m_fired = true;
                // This runs on the watchdog's own thread, so the call that ends the dialog is
                // queued for the modal loop instead of being made here.
                CurrentWindowSystem()->PostTask([&dialog] { dialog.EndDialog(IDCANCEL); });
            }
        });
    }
    // The flag changes under the mutex, so the change cannot fall between the thread's check and
    // its sleep and be missed. The inner block frees the mutex before join, because the thread
    // must take it again to leave its wait.
    ~Watchdog() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_done.notify_all();
        m_thread.join();
    }
    bool Fired() const { return m_fired; }

  private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_stop = false;
    // Atomic because Fired() reads it without the mutex while the thread may still be running.
    std::atomic<bool> m_fired{false};
    std::thread m_thread;
};

TEST(FileBrowserOnFltk, ReadsExpandsChangesTypeAndChoosesAFile) {
    TempEnvironment env;
    for (const char* path : {"Windows/a.html", "Windows/b.txt", "Windows/Sub/c.html", "top.txt"}) {
        std::filesystem::path host = std::filesystem::path(env.Root()) / path;
        std::filesystem::create_directories(host.parent_path());
        env.WriteFile(host.string(), "x");
    }
    std::unique_ptr<WindowSystem> system = MakeFltkWindowSystem();
    if (!system)
        GTEST_SKIP() << "no display";
    InstallWindowSystem(std::move(system));

    CFileBrowserDlg dlg(u"HTML Files (*.html)|*.html|All Files (*.*)|*.*||",
                        CFileBrowserDlg::kFileMustExist);
    dlg.SetTitle(u"Open File");
    dlg.SetInitialDir(u"\\");
    std::vector<std::string> seen;
    // Queued before DoModal and run by its loop. The captures by reference hold because the dialog
    // and `seen` outlive that call.
    CurrentWindowSystem()->PostTask([&] {
        TreeModel* tree = dlg.Tree(IDC_FB_TREE);
        auto child = [&](TreeItem parent, const char16_t* name) {
            return tree->FindChildByText(parent, name);
        };
        TreeItem windows = child(dlg.GetRootItem(), u"Windows");
        dlg.ExpandTreeItem(IDC_FB_TREE, windows, true);
        dlg.ExpandTreeItem(IDC_FB_TREE, child(windows, u"Sub"), true);
        dlg.ExpandTreeItem(IDC_FB_TREE, windows, false);
        dlg.ExpandTreeItem(IDC_FB_TREE, windows, true);
        dlg.UserSelectListItem(IDC_FB_FILE_TYPE, 1); // all files: the tree is rebuilt
        // The rebuild replaces the tree's items, so the folder is looked up again rather than
        // reached through the earlier handle.
        windows = child(dlg.GetRootItem(), u"Windows");
        dlg.ExpandTreeItem(IDC_FB_TREE, windows, true);
        // Entry 1 of the filter list is *.*, so b.txt, which *.html would leave out, is expected
        // beside a.html, after the folder Sub.
        for (TreeItem item : tree->Children(windows))
            seen.push_back(WideToAnsi(tree->Get(item)->text));
        dlg.SelectTreeItem(IDC_FB_TREE, child(windows, u"b.txt"));
        dlg.OnOK();
    });
    int result;
    {
        // The inner block stops and joins the watchdog as soon as the modal loop has returned.
        // Fired() has to be read inside it.
        Watchdog watchdog(dlg);
        result = dlg.DoModal();
        EXPECT_FALSE(watchdog.Fired());
    }
    EXPECT_EQ(result, IDOK);
    // The path is the dialog's own, not the host's: the file Windows/b.txt under the temporary
    // root comes back with backslashes and a leading one for the root.
    EXPECT_EQ(WideToAnsi(dlg.GetPathName()), "\\Windows\\b.txt");
    EXPECT_EQ(seen, (std::vector<std::string>{"Sub", "a.html", "b.txt"}));
    InstallWindowSystem(nullptr);
}

TEST(FileBrowserOnFltk, ATypedSubFolderPathIsTakenFromTheKeyboard) {
    TempEnvironment env;
    std::filesystem::create_directories(env.Root() + "/Windows");
    env.WriteFile(env.Root() + "/Windows/x.html", "x");
    if (std::system("command -v xdotool >/dev/null 2>&1 && command -v Xvfb >/dev/null") != 0)
        GTEST_SKIP() << "no xdotool or Xvfb";
    // A server of its own, so that key presses cannot reach another test's window.
    PrivateDisplay display("800x600x24");
    ASSERT_FALSE(display.Name().empty());
    std::unique_ptr<WindowSystem> system = MakeFltkWindowSystem();
    if (!system)
        GTEST_SKIP() << "no display";
    InstallWindowSystem(std::move(system));

    CFileBrowserDlg dlg(u"HTML Files (*.html)|*.html||", CFileBrowserDlg::kFileMustExist);
    dlg.SetTitle(u"Typed Path Test");
    dlg.SetInitialDir(u"\\");
    // Real key presses into the name field, which has the focus, then Enter for OK.
    int typed = -1;
    // The search waits for the window title to appear, so this thread may start before DoModal.
    // `timeout 15` covers the search and focus only; it gives up before the watchdog's 20 seconds,
    // and the && chain then skips the typing and leaves `typed` nonzero.
    std::thread keys([&typed] {
        typed = std::system("timeout 15 xdotool search --sync --name '^Typed Path Test$' "
                            "windowfocus --sync && sleep 0.3 && "
                            "xdotool type --delay 20 'Windows\\x' && xdotool key Return");
    });
    int result;
    {
        Watchdog watchdog(dlg);
        result = dlg.DoModal();
        EXPECT_FALSE(watchdog.Fired());
    }
    // `typed` is a plain int written by the other thread, so it may be read only after this join.
    keys.join();
    EXPECT_EQ(typed, 0);
    EXPECT_EQ(result, IDOK);
    // Only Windows\x was typed; the .html in the result was added by the dialog.
    EXPECT_EQ(WideToAnsi(dlg.GetPathName()), "\\Windows\\x.html");
    InstallWindowSystem(nullptr);
}

} // namespace
