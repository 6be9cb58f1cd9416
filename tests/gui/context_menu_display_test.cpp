// The page pane's context menu in the whole browser on the display, on the page engine,
// driven by the real pointer (xdotool): a right click on a picture, on a
// link and on the page shows their items (screenshots context_* in $WAVELARK_SHOTS, else
// /tmp/wavelark-shots, for a person to look at), and the picked items do their jobs:
// the addresses are read back from the X CLIPBOARD (xclip), Open Link and Back navigate,
// Save Image As opens the download form and writes the picture, Source Code... opens
// the source editor; Edit > Copy copies the page's selection, or the URL box's while it
// has the focus, and so does the Copy that heads the page's menu while text is selected.
// A text field's own menu cuts, copies, pastes and selects its text, and no form widget
// opens the page's menu; with the page holding the keyboard the menu key opens the page's
// menu at its corner, wherever the pointer is, but a link's menu over a link. Save Page As, Save
// Link As and Save Image As write into the folder clicked in the file browser's tree, under the
// name typed there.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "browser_in_window.h"
#include "gui_support.h"
#include "menu_pointer.h"
#include "nav/wavelark_doc.h"
#include "platform/fltk/fltk_screen_testing.h"
#include "platform/fltk/fltk_testing.h"
#include "platform/text.h"
#include "png_writer.h"
#include "support/loopback_server.h"
#include "support/temp_env.h"
#include "support/x_input.h"
#include "ui/main_frame.h"
#include "ui/run_browser.h"
#include "view/wavelark_view.h"

namespace {

// X selection CLIPBOARD as xclip reads it (bounded; the browser's loop answers it).
std::string Clipboard() {
    FILE* p = popen("timeout 10 xclip -o -selection clipboard 2>/dev/null", "r");
    if (!p)
        return {};
    std::string out;
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;)
        out.append(buf, n);
    pclose(p);
    return out;
}

// Waits (up to ten seconds) until the CLIPBOARD holds `want`; answers what it held last.
std::string ClipboardBecomes(const std::string& want) {
    std::string got;
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while ((got = Clipboard()) != want && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return got;
}

// Saves the whole browser window as screenshot context_`name`.
void SaveWindow(CMainFrame& frame, const std::string& name) {
    Bitmap whole;
    Rect all = OnUi([&] { return FltkScreenRect(frame); });
    OnUi([&] { return FltkReadScreen(all, whole); });
    SaveScreenshot(whole, "context_" + name);
}

// A right click at the left middle of screen rectangle `r`, then the menu of `count`
// items drawn and saved; answers the rectangle of its first item (empty when no menu of
// that many items opened).
Rect MenuAt(CMainFrame& frame, const Rect& r, size_t count, const std::string& name) {
    Rect item;
    if (r.Width() <= 0 || !MovePointer(r.left + 10, (r.top + r.bottom) / 2) || !Xdo("click 3"))
        return item;
    WaitUntil([&] { return FltkOpenMenuItemScreenRect(0, count).Width() > 0; });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    SaveWindow(frame, name);
    return OnUi([&] { return FltkOpenMenuItemScreenRect(0, count); });
}

// Picks item `index` of the open menu of `count` items once it shows highlighted.
bool Pick(size_t index, size_t count) {
    Rect item = OnUi([&] { return FltkOpenMenuItemScreenRect(index, count); });
    if (item.Width() <= 0)
        return false;
    MovePointer(item.left + 30, (item.top + item.bottom) / 2);
    WaitUntil(
        [&] {
            Bitmap row;
            return FltkReadScreen(item, row) && ShareOf(row, kMenuSelection) > 0.2;
        },
        4000);
    return ClickIn(item);
}

Bitmap Picture() {
    Bitmap b{120, 60, std::vector<uint32_t>(120 * 60, 0xFF3060C0u), nullptr};
    return b;
}

TEST(ContextMenuDisplayTest, TheItemsOverAPictureALinkAndThePageDoTheirJobs) {
    REQUIRE_DISPLAY();
    ASSERT_EQ(std::system("command -v xdotool >/dev/null"), 0) << "xdotool is missing";
    ASSERT_EQ(std::system("command -v xclip >/dev/null"), 0) << "xclip is missing";
    ASSERT_TRUE(UseOwnDisplay()) << "Xvfb did not start";
    TempEnvironment env;
    std::filesystem::create_directories(env.Root() + "/Temp");
    env.WriteFile(env.Registry(),
                  "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Vorna Development\\Wavelark]\n"
                  "\"Splash\"=dword:00000000\n");
    const std::string picture = EncodePng(Picture());
    LoopbackServer server(LoopbackServer::Routes({
        {"/a.html", HtmlAnswer("<html><body style='margin:0; font-size:24px'>"
                               "<p><img id=pic src='pic.png'></p>"
                               "<p><a id=go href='b.html'>On to page B</a></p>"
                               "<p id=plain>Plain words of the page.</p>"
                               "<div style='height:400px'></div></body></html>")},
        {"/b.html", HtmlAnswer("<html><body><p id=b>Page B</p></body></html>")},
        {"/pic.png", "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: " +
                         std::to_string(picture.size()) + "\r\n\r\n" + picture},
    }));

    std::string failure;
    std::thread driver;
    BrowserRun run;
    run.args = {server.Url("/a.html")};
    run.started = [&](CMainFrame& frame, CWavelarkView& view, CWavelarkDoc& doc) {
        driver = std::thread([&] {
            struct Close {
                CMainFrame& frame;
                ~Close() { frame.PostMessage(WM_CLOSE); }
            } close{frame};
            auto fail = [&](const std::string& why) {
                if (failure.empty())
                    failure = why;
            };
            auto idle = [&] { return !doc.m_bBusy && frame.IsVisible(); };
            auto at = [&](const std::string& path) {
                return WaitUntil([&] { return idle() && doc.m_strUrl == server.WideUrl(path); });
            };
            auto save = [&](const std::string& name) { SaveWindow(frame, name); };
            // The screen rectangle of element `id` of the document pane (on the
            // user-interface thread, as WaitUntil asks; `element` from the driver).
            auto onScreen = [&](const std::string& id) {
                Rect pane = FltkScreenRect(*view.DocPane());
                Rect r = FltkPaneElementRect(*view.DocPane(), id);
                return Rect{pane.left + r.left, pane.top + r.top, pane.left + r.right,
                            pane.top + r.bottom};
            };
            auto element = [&](const std::string& id) {
                return OnUi([&] { return onScreen(id); });
            };
            // A right click at the middle of `r`, then the menu of `count` items drawn;
            // answers the rectangle of item `index` (empty when no menu opened).
            auto menuAt = [&](const Rect& r, size_t count, const std::string& name) {
                return MenuAt(frame, r, count, name);
            };
            auto pick = Pick;

            if (!at("/a.html") || !WaitUntil([&] { return onScreen("pic").Width() == 120; }, 10000))
                return fail("page A with its picture never came");

            // On the picture: Copy Image Address, Save Image As...
            if (menuAt(element("pic"), 2, "1_image").Width() <= 0 || !pick(0, 2))
                return fail("no menu over the picture");
            if (std::string got = ClipboardBecomes(server.Url("/pic.png"));
                got != server.Url("/pic.png"))
                fail("Copy Image Address gave \"" + got + "\"");

            // On the link: Open Link, Copy Link Address, Save Link As...
            if (menuAt(element("go"), 3, "2_link").Width() <= 0 || !pick(1, 3))
                return fail("no menu over the link");
            if (std::string got = ClipboardBecomes(server.Url("/b.html"));
                got != server.Url("/b.html"))
                fail("Copy Link Address gave \"" + got + "\"");
            if (menuAt(element("go"), 3, "3_link_open").Width() <= 0 || !pick(0, 3))
                return fail("no menu over the link");
            if (!at("/b.html"))
                return fail("Open Link did not load page B");

            // On the page: Back, Forward, Reload, Source Code..., Save Page As...
            if (menuAt(element("b"), 5, "4_page").Width() <= 0 || !pick(0, 5))
                return fail("no menu over the page");
            if (!at("/a.html") || !WaitUntil([&] { return onScreen("pic").Width() == 120; }, 10000))
                return fail("Back did not return to page A");

            // Save Image As... through the download form, OK on the name it proposes.
            if (menuAt(element("pic"), 2, "5_image_save").Width() <= 0 || !pick(1, 2))
                return fail("no menu over the picture");
            auto dialog = WindowNamed("Download File");
            if (!dialog)
                return fail("Save Image As did not open the download form");
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            save("6_download_form");
            Xdo("windowfocus --sync " + dialog->id + " key Return");
            const std::string saved = env.Root() + "/pic.png";
            if (!WaitUntil(
                    [&] {
                        std::ifstream in(saved, std::ios::binary);
                        std::stringstream s;
                        s << in.rdbuf();
                        return idle() && s.str() == picture;
                    },
                    10000))
                fail("the picture was not saved");

            // Source Code... opens the source editor.
            if (menuAt(element("plain"), 5, "7_page_again").Width() <= 0 || !pick(3, 5))
                return fail("no menu over the page");
            auto editor = WindowNamed("Edit HTML Source Code");
            if (!editor)
                return fail("Source Code... did not open the editor");
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            save("8_source");
            Xdo("windowfocus --sync " + editor->id + " key Escape");
            if (!WaitUntil([&] { return idle() && !WindowNamed("Edit HTML Source Code", 0); }))
                return fail("the source editor did not close");

            // Edit > Copy: the word a double click selected on the page, then the URL
            // box's text while the box has the focus.
            auto editCopy = [&](const std::string& name) {
                if (!ClickIn(OnUi([&] { return FltkMenuTitleScreenRect(frame, "Edit"); })))
                    return false;
                WaitUntil([&] { return FltkOpenMenuItemScreenRect(7, 8).Width() > 0; });
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                save(name);
                return pick(7, 8); // Copy, the last of eight
            };
            Rect plain = element("plain");
            if (!MovePointer(plain.left + 20, (plain.top + plain.bottom) / 2) ||
                !Xdo("click --repeat 2 --delay 80 1"))
                return fail("no double click");
            if (!editCopy("9_edit_copy_page"))
                return fail("no Edit menu");
            if (std::string got = ClipboardBecomes("Plain"); got != "Plain")
                fail("Edit > Copy on the page gave \"" + got + "\"");
            Rect box = OnUi([&] { return FltkUrlBoxScreenRect(frame); });
            if (!ClickIn(box) || !Xdo("key ctrl+a") || !editCopy("10_edit_copy_url_box"))
                return fail("no Edit menu over the URL box");
            if (std::string got = ClipboardBecomes(server.Url("/a.html"));
                got != server.Url("/a.html"))
                fail("Edit > Copy in the URL box gave \"" + got + "\"");

            // With text selected on the page its menu begins with Copy.
            if (menuAt(element("plain"), 6, "11_page_with_selection").Width() <= 0 || !pick(0, 6))
                return fail("no menu over the selection");
            if (std::string got = ClipboardBecomes("Plain"); got != "Plain")
                fail("Copy from the page's menu gave \"" + got + "\"");
        });
    };
    int code = RunBrowser(run);
    if (driver.joinable())
        driver.join();
    EXPECT_EQ(code, 0);
    EXPECT_EQ(failure, "");
}

TEST(ContextMenuDisplayTest, ATextFieldHasItsOwnMenuAndNoFormWidgetThePagesMenu) {
    REQUIRE_DISPLAY();
    ASSERT_EQ(std::system("command -v xdotool >/dev/null"), 0) << "xdotool is missing";
    ASSERT_EQ(std::system("command -v xclip >/dev/null"), 0) << "xclip is missing";
    ASSERT_TRUE(UseOwnDisplay()) << "Xvfb did not start";
    TempEnvironment env;
    std::filesystem::create_directories(env.Root() + "/Temp");
    env.WriteFile(env.Registry(),
                  "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Vorna Development\\Wavelark]\n"
                  "\"Splash\"=dword:00000000\n");
    LoopbackServer server(LoopbackServer::Routes({
        {"/form.html",
         HtmlAnswer("<html><body style='margin:20px; font-size:20px'>"
                    "<form action='sent.html'><p><input name=q "
                    "value='field words' style='width:300px; font-size:20px'></p>"
                    "<p><input type=password name=p value='secret'></p>"
                    "<p><input type=submit value='Send it'></p></form>"
                    "<p style='margin-left:360px'><a id=go href='sent.html'>A link</a></p>"
                    "</body></html>")},
        {"/sent.html", HtmlAnswer("<p>sent</p>")},
    }));

    std::string failure;
    std::thread driver;
    BrowserRun run;
    run.args = {server.Url("/form.html")};
    run.started = [&](CMainFrame& frame, CWavelarkView& view, CWavelarkDoc& doc) {
        driver = std::thread([&] {
            struct Close {
                CMainFrame& frame;
                ~Close() { frame.PostMessage(WM_CLOSE); }
            } close{frame};
            auto fail = [&](const std::string& why) {
                if (failure.empty())
                    failure = why;
            };
            Window& pane = *view.DocPane();
            // Form widget `i` on the screen, and what the text field shows (on the
            // user-interface thread, as WaitUntil asks; `widget` from the driver).
            auto onScreen = [&](size_t i) {
                Rect p = FltkScreenRect(pane), r = FltkPaneFormWidgetRect(pane, i);
                return Rect{p.left + r.left, p.top + r.top, p.left + r.right, p.top + r.bottom};
            };
            auto widget = [&](size_t i) { return OnUi([&] { return onScreen(i); }); };
            auto shown = [&] { return FltkPaneFormWidgetValue(pane, 0); };
            auto password = [&] { return FltkPaneFormWidgetValue(pane, 1); };
            auto value = [&] { return OnUi(shown); };
            // The field's menu: Cut, Copy, Paste, Select All.
            auto fieldMenu = [&](size_t index, const std::string& name) {
                return MenuAt(frame, widget(0), 4, name).Width() > 0 && Pick(index, 4);
            };
            if (!WaitUntil([&] {
                    return !doc.m_bBusy && frame.IsVisible() &&
                           FltkPaneFormWidgetCount(pane) == 3 && onScreen(0).Width() > 0;
                }))
                return fail("the form never came");

            // Select All, then Cut: the field is empty and its words are on the CLIPBOARD.
            if (!fieldMenu(3, "field_1_select_all"))
                return fail("no menu over the text field");
            if (!fieldMenu(0, "field_2_cut"))
                return fail("no menu over the text field");
            if (!WaitUntil([&] { return shown().empty(); }))
                fail("Cut left \"" + value() + "\" in the field");
            if (std::string got = ClipboardBecomes("field words"); got != "field words")
                fail("Cut put \"" + got + "\" on the clipboard");
            // Paste puts them back.
            if (!fieldMenu(2, "field_3_paste"))
                return fail("no menu over the text field");
            if (!WaitUntil([&] { return shown() == "field words"; }))
                fail("Paste gave \"" + value() + "\"");
            // Select All and Copy: the words, again, on the CLIPBOARD.
            Xdo("key Escape"); // nothing open: the key goes to the field and does nothing
            ClickIn(widget(0));
            if (!Xdo("key End shift+Home ctrl+x") || !WaitUntil([&] { return shown().empty(); }))
                return fail("the field's own keys did not cut");
            if (!Xdo("type --delay 20 other") || !WaitUntil([&] { return shown() == "other"; }))
                return fail("typing into the field failed");
            if (!fieldMenu(3, "field_4_select_all") || !fieldMenu(1, "field_5_copy"))
                return fail("no menu over the text field");
            if (std::string got = ClipboardBecomes("other"); got != "other")
                fail("Copy put \"" + got + "\" on the clipboard");

            // The menu key in the field opens the field's menu below it.
            if (!Xdo("key Menu") ||
                !WaitUntil([&] { return FltkOpenMenuItemScreenRect(0, 4).Width() > 0; }))
                return fail("the menu key opened no menu in the field");
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            SaveWindow(frame, "field_6_menu_key");
            if (!Pick(0, 4) || !WaitUntil([&] { return shown().empty(); }))
                fail("Cut from the menu key's menu left \"" + value() + "\"");

            // A password's words never leave its field: Cut does nothing there.
            if (MenuAt(frame, widget(1), 4, "field_7_password").Width() <= 0 || !Pick(3, 4))
                return fail("no menu over the password field");
            if (MenuAt(frame, widget(1), 4, "field_8_password_cut").Width() <= 0 || !Pick(0, 4))
                return fail("no menu over the password field");
            Xdo("key Escape"); // the menu stays open when its item is off
            if (!WaitUntil([&] { return FltkOpenMenuItemScreenRect(0, 4).Width() == 0; }))
                return fail("the password field's menu did not close");
            if (std::string left = OnUi(password); left != "secret")
                fail("Cut in the password field left \"" + left + "\"");
            if (Clipboard() == "secret")
                fail("the password went to the clipboard");

            // A right click on the button opens no menu and sends no form.
            Rect button = widget(2);
            if (!MovePointer(button.left + 10, (button.top + button.bottom) / 2) || !Xdo("click 3"))
                return fail("no click on the button");
            if (WaitUntil([&] { return FltkOpenMenuItemScreenRect(0, 1).Width() > 0; }, 1500)) {
                SaveWindow(frame, "field_7_button");
                Xdo("key Escape");
                fail("a menu opened over the button");
            }
            if (doc.m_strUrl != server.WideUrl("/form.html"))
                fail("the right click sent the form");

            // With the page holding the keyboard, the menu key and Shift+F10 open the
            // page's menu at the page's top-left corner, wherever the pointer is over a
            // form widget; over a link, the link's menu opens at the pointer.
            const Rect page = OnUi([&] { return FltkScreenRect(pane); });
            const Rect link = OnUi([&] {
                Rect r = FltkPaneElementRect(pane, "go");
                return Rect{page.left + r.left, page.top + r.top, page.left + r.right,
                            page.top + r.bottom};
            });
            if (!ClickIn(Rect{link.left - 100, link.top, link.left - 60, link.bottom}))
                return fail("no click on the page");
            const Rect field = widget(0);
            struct Case {
                const char* what;
                const char* key;
                int x, y;     // the pointer
                size_t count; // the items of the menu that opens
                bool atPointer;
            } cases[] = {
                {"menu_key_over_field", "Menu", field.right - 20, (field.top + field.bottom) / 2, 5,
                 false},
                {"shift_f10_over_button", "shift+F10", button.right - 10,
                 (button.top + button.bottom) / 2, 5, false},
                {"menu_key_over_link", "Menu", link.left + 10, (link.top + link.bottom) / 2, 3,
                 true},
            };
            for (const Case& c : cases) {
                if (!MovePointer(c.x, c.y) || !Xdo(std::string("key ") + c.key) ||
                    !WaitUntil([&] { return FltkOpenMenuItemScreenRect(0, c.count).Width() > 0; }))
                    return fail(std::string(c.what) + ": no menu of the expected items opened");
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                SaveWindow(frame, std::string("field_9_") + c.what);
                const Rect item = OnUi([&] { return FltkOpenMenuItemScreenRect(0, c.count); });
                const bool nearPointer =
                    std::abs(item.left - c.x) < 40 && std::abs(item.top - c.y) < 40;
                const bool nearCorner =
                    std::abs(item.left - page.left) < 40 && std::abs(item.top - page.top) < 40;
                if (c.atPointer ? !nearPointer : !nearCorner)
                    fail(std::string(c.what) + ": the menu opened at " + std::to_string(item.left) +
                         "," + std::to_string(item.top));
                Xdo("key Escape");
                if (!WaitUntil([&] { return FltkOpenMenuItemScreenRect(0, c.count).Width() == 0; }))
                    return fail(std::string(c.what) + ": the menu did not close");
                if (!value().empty())
                    fail(std::string(c.what) + ": the field changed");
            }
        });
    };
    int code = RunBrowser(run);
    if (driver.joinable())
        driver.join();
    EXPECT_EQ(code, 0);
    EXPECT_EQ(failure, "");
}

TEST(ContextMenuDisplayTest, TheSaveItemsTakeTheFolderAndTheNameChosenInTheFileBrowser) {
    REQUIRE_DISPLAY();
    ASSERT_EQ(std::system("command -v xdotool >/dev/null"), 0) << "xdotool is missing";
    ASSERT_TRUE(UseOwnDisplay()) << "Xvfb did not start";
    TempEnvironment env;
    std::filesystem::create_directories(env.Root() + "/Temp");
    for (const char* folder : {"/Kept", "/Other"})
        std::filesystem::create_directories(env.Root() + folder);
    env.WriteFile(env.Registry(),
                  "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Vorna Development\\Wavelark]\n"
                  "\"Splash\"=dword:00000000\n");
    const std::string page = "<html><body style='margin:0; font-size:24px'>"
                             "<p><a id=go href='notes.txt'>The notes</a></p>"
                             "<p id=plain>Plain words of the page.</p>"
                             "<p><img id=pic src='pic.png'></p></body></html>";
    const std::string notes = "The notes, as the server has them.\n";
    const std::string picture = EncodePng(Picture());
    LoopbackServer server(LoopbackServer::Routes({
        {"/a.html", HtmlAnswer(page)},
        {"/notes.txt", "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " +
                           std::to_string(notes.size()) + "\r\n\r\n" + notes},
        {"/pic.png", "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: " +
                         std::to_string(picture.size()) + "\r\n\r\n" + picture},
    }));

    std::string failure;
    std::thread driver;
    BrowserRun run;
    run.args = {server.Url("/a.html")};
    run.started = [&](CMainFrame& frame, CWavelarkView& view, CWavelarkDoc& doc) {
        driver = std::thread([&] {
            struct Close {
                CMainFrame& frame;
                ~Close() { frame.PostMessage(WM_CLOSE); }
            } close{frame};
            auto fail = [&](const std::string& why) {
                if (failure.empty())
                    failure = why;
            };
            auto element = [&](const std::string& id) {
                return OnUi([&] {
                    Rect pane = FltkScreenRect(*view.DocPane());
                    Rect r = FltkPaneElementRect(*view.DocPane(), id);
                    return Rect{pane.left + r.left, pane.top + r.top, pane.left + r.right,
                                pane.top + r.bottom};
                });
            };
            auto holds = [&](const std::string& path, const std::string& bytes) {
                return WaitUntil(
                    [&] {
                        std::ifstream in(env.Root() + path, std::ios::binary);
                        std::stringstream s;
                        s << in.rdbuf();
                        return s.str() == bytes;
                    },
                    10000);
            };
            // In the file browser titled `title`: a click on the folder "Kept" in its
            // tree, the name typed into its name field, the screenshot, Enter for OK.
            auto choose = [&](const std::string& title, const std::string& name,
                              const std::string& shot) {
                auto dialog = WindowNamed(title);
                if (!dialog)
                    return title + " did not open";
                Rect folder;
                if (!WaitUntil([&] {
                        folder = FltkDialogTreeItemScreenRect(title, "Kept");
                        return folder.Width() > 0;
                    }) ||
                    !ClickIn(folder))
                    return "no folder Kept in the tree of " + title;
                Rect field = OnUi([&] { return FltkDialogFieldScreenRect(title, 0); });
                if (!ClickIn(field) || !Xdo("key ctrl+a") || !Xdo("type --delay 20 '" + name + "'"))
                    return "no name field in " + title;
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                SaveWindow(frame, shot);
                Bitmap whole;
                Rect at{dialog->x, dialog->y, dialog->x + dialog->width,
                        dialog->y + dialog->height};
                if (OnUi([&] { return FltkReadScreen(at, whole); }))
                    SaveScreenshot(whole, "context_" + shot + "_dialog");
                if (!Xdo("key Return") || !WaitUntil([&] { return !WindowNamed(title, 0); }))
                    return title + " did not close with Enter";
                return std::string();
            };
            if (!WaitUntil([&] {
                    return !doc.m_bBusy && frame.IsVisible() &&
                           doc.m_strUrl == server.WideUrl("/a.html") &&
                           FltkPaneElementRect(*view.DocPane(), "pic").Width() == 120;
                }))
                return fail("the page with its picture never came");

            // Save Page As..., the last item of the page's menu: the page as it came.
            if (MenuAt(frame, element("plain"), 5, "save_1_page_menu").Width() <= 0 || !Pick(4, 5))
                return fail("no menu over the page");
            if (std::string why = choose("Save Page", "kept page.html", "save_2_page");
                !why.empty())
                return fail(why);
            if (!holds("/Kept/kept page.html", page))
                fail("the page was not saved in the folder chosen");

            // Save Link As..., the last item of the link's menu: what the link leads to.
            if (MenuAt(frame, element("go"), 3, "save_3_link_menu").Width() <= 0 || !Pick(2, 3))
                return fail("no menu over the link");
            if (std::string why = choose("Download File", "read later.txt", "save_4_link");
                !why.empty())
                return fail(why);
            if (!holds("/Kept/read later.txt", notes))
                fail("the link's target was not saved in the folder chosen");

            // Save Image As..., the last item of the picture's menu: the picture's bytes.
            if (MenuAt(frame, element("pic"), 2, "save_5_image_menu").Width() <= 0 || !Pick(1, 2))
                return fail("no menu over the picture");
            if (std::string why = choose("Download File", "the picture.png", "save_6_image");
                !why.empty())
                return fail(why);
            if (!holds("/Kept/the picture.png", picture))
                fail("the picture was not saved in the folder chosen");
            if (std::filesystem::exists(env.Root() + "/kept page.html") ||
                std::filesystem::exists(env.Root() + "/read later.txt") ||
                std::filesystem::exists(env.Root() + "/the picture.png"))
                fail("a file went to the top folder");
        });
    };
    int code = RunBrowser(run);
    if (driver.joinable())
        driver.join();
    EXPECT_EQ(code, 0);
    EXPECT_EQ(failure, "");
}

} // namespace
