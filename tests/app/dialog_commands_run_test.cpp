// The dialog commands in the headless program: a script opens them by command id and
// answers them through their controls; what OK applied is in the settings it saves.
#include "support/temp_env.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {
std::string RunScript(const TempEnvironment& env, const std::string& script) {
    std::string in = env.Dir() + "/in.txt", out = env.Dir() + "/out.txt";
    env.WriteFile(in, script);
    std::string cmd = "WAVELARK_REGISTRY='" + env.Registry() + "' WAVELARK_ROOT='" + env.Root() +
                      "' XDG_CACHE_HOME='" + env.Dir() +
                      "/cache' timeout 30 '" WAVELARK_BINARY "' --headless '" + env.Root() +
                      "/page.html' <'" + in + "' >'" + out + "' 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    return env.ReadFile(out);
}
} // namespace

TEST(DialogCommandsRun, OptionsFavoritesAndSourceThroughTheirCommands) {
    TempEnvironment env;
    env.WriteFile(env.Root() + "/page.html", "<html><body><p>caf\xC3\xA9</p></body></html>");
    std::string out = RunScript(env, "wait 10000\n"
                                     "dialog 140 set 1001=about:credits check 1011=0 ok\n"
                                     "command 32812\n"
                                     "msgbox ok yes\n"
                                     "dialog 138 set 1012=4 ok set 1012=77 ok\n"
                                     "command 32810\n"
                                     "dialog 139 set 1018=Mine click 1015 ok\n"
                                     "command 1000\n"
                                     "dialog 142 ok\n"
                                     "dialog 130 set 1002=saved ok\n"
                                     "command 32800\n"
                                     "quit\n");
    // The refused 4 names its range (its box takes the first answer); the history
    // question is answered Yes.
    EXPECT_NE(out.find("Please enter an integer between 5 and 500."), std::string::npos) << out;
    EXPECT_NE(out.find("msgbox 109 yesno -> 6"), std::string::npos) << out;
    EXPECT_NE(out.find("menu insert"), std::string::npos) << "the Fav menu follows: " << out;
    std::string settings = env.ReadFile(env.Registry());
    EXPECT_NE(settings.find("\"Start\"=\"about:credits\""), std::string::npos) << settings;
    EXPECT_NE(settings.find("\"ConfirmDelete\"=dword:00000000"), std::string::npos);
    EXPECT_NE(settings.find("\"MaxHistory\"=dword:0000004d"), std::string::npos);
    // The saved source is the delivered page, byte for byte.
    EXPECT_EQ(env.ReadFile(env.Root() + "/saved.html"),
              "<html><body><p>caf\xC3\xA9</p></body></html>");
}
