// The form sent with GET and with POST from the window; the page's source saved through
// the source editor.
#include "e2e/e2e_journey.h"

namespace {
// Where the form page's fields and buttons are drawn, from the view's top-left corner.
constexpr int kQueryField[] = {85, 21}, kFindButton[] = {207, 20}, kNoteField[] = {85, 51},
              kSendButton[] = {207, 50};
} // namespace

TEST_F(Journey, FormsSentWithGetAndPostAndTheSourceSaved) {
    ASSERT_TRUE(StartBrowser({nginx->Url("form.html")}));
    Bitmap shot;
    ASSERT_TRUE(WaitUntil([&] { return Statuses(nginx->LogFor("/form.html")) == "GET 200"; }, 15));
    WaitUntil([] { return false; }, 0.5);
    display->Click(ViewLeft() + kQueryField[0], ViewTop() + kQueryField[1]);
    display->Type("lark");
    std::string path;
    Shot("get_filled", &path);
    display->Click(ViewLeft() + kFindButton[0], ViewTop() + kFindButton[1]);
    ASSERT_TRUE(WaitForColour(kResultBar, 0, 250 * 30, shot)) << path;
    Shot("get_result");
    std::vector<AccessEntry> get = nginx->LogFor("/result.html");
    ASSERT_EQ(Statuses(get), "GET 200");
    EXPECT_EQ(get[0].uri, "/result.html?q=lark&go=Find");

    ASSERT_TRUE(ClickFirstLink()); // "Ask again"
    ASSERT_TRUE(WaitUntil([&] { return nginx->LogFor("/form.html").size() == 2; }, 15));
    WaitUntil([] { return false; }, 0.5);
    display->Click(ViewLeft() + kNoteField[0], ViewTop() + kNoteField[1]);
    display->Type("hello lark");
    Shot("post_filled", &path);
    display->Click(ViewLeft() + kSendButton[0], ViewTop() + kSendButton[1]);
    ASSERT_TRUE(WaitForColour(kPostedBar, 0, 250 * 30, shot)) << path;
    Shot("post_result");
    std::vector<AccessEntry> post = nginx->LogFor("/posted.html");
    ASSERT_EQ(Statuses(post), "POST 200");
    EXPECT_EQ(post[0].contentType, "application/x-www-form-urlencoded");
    EXPECT_EQ(post[0].requestBody, "note=hello+lark");

    // Edit > Source Code...: the editor with the page; OK leads to the file browser.
    PickMenu(kEditMenu, {0});
    unsigned long editor = WaitForWindow(*display, "Edit HTML Source Code");
    ASSERT_NE(editor, 0u) << SaveShot(Shot("no_editor"), "x");
    WaitUntil([] { return false; }, 0.5);
    Shot("source_editor");
    ClickOk(editor);
    unsigned long saving = 0;
    ASSERT_TRUE(WaitUntil(
        [&] {
            saving = WaitForOtherWindow(0.2);
            return saving != 0 && saving != editor;
        },
        15))
        << SaveShot(Shot("no_save_dialog"), "x");
    WaitUntil([] { return false; }, 0.5);
    ClickControl(saving, 46, 3, 100, 12); // the file name
    display->Key("ctrl+a");
    display->Type("posted.html");
    Shot("save_as", &path);
    display->Key("Return");
    ASSERT_TRUE(WaitUntil(
        [&] {
            return ReadWholeFile(env->Root() + "/posted.html").find("note=hello+lark") !=
                   std::string::npos;
        },
        15))
        << path;
}
