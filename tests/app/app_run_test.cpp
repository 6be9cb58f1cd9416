// Runs the program itself against a private registry file.
#include "support/temp_env.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>

namespace {
// Runs the program with `args`; its standard output goes to `output` when given.
int RunProgram(const TempEnvironment& env, const std::string& args,
               const std::string& output = "/dev/null") {
    // The variables are set for this one command only, leaving the test process unchanged.
    // Standard input is empty, and its end closes the program, so a run starts, saves its settings
    // and exits without a script.
    std::string cmd = "WAVELARK_REGISTRY='" + env.Registry() + "' WAVELARK_ROOT='" + env.Root() +
                      "' XDG_CACHE_HOME='" + env.Dir() +
                      "/cache' timeout 20 '" WAVELARK_BINARY "' " + args + " </dev/null >'" +
                      output + "' 2>/dev/null";
    // The answer is the raw wait status, not the exit code; 0 still means a normal exit with
    // status 0. A run cut off after 20 seconds gives a nonzero value.
    return std::system(cmd.c_str());
}
} // namespace

// Starts from an empty registry file, lets one run fill it, changes two values by hand and runs
// again.
TEST(AppRun, FirstRunStoresDefaultsAndSecondKeepsHandEdits) {
    TempEnvironment env;
    env.WriteFile(env.Registry(), "");
    ASSERT_EQ(RunProgram(env, "--headless"), 0);
    std::string first = env.ReadFile(env.Registry());
    // The number is hexadecimal: 0x32 is a default of 50 entries.
    EXPECT_NE(first.find("\"MaxHistory\"=dword:00000032"), std::string::npos) << first;
    EXPECT_NE(first.find("\"Start\"=\"about:info\""), std::string::npos);
    // For these names only the presence and the dword type are checked, so a changed default does
    // not fail here.
    for (const char* name :
         {"Splash", "ToolBar", "MenuBar", "Verbose", "LoadImages", "MaintainHistory",
          "MaintainLocal", "MaintainRemote", "ConfirmDelete", "EnableCache", "UseProxy",
          "ProxyPort", "Cache Size", "AcceptAlways", "ConfirmAccept", "MaxCookies", "MaxHistory",
          "MaxFavorites", "TimeOut"})
        EXPECT_NE(first.find("\"" + std::string(name) + "\"=dword:"), std::string::npos) << name;
    EXPECT_NE(first.find("\"CachePath\"=\""), std::string::npos);

    // Both new values differ from the defaults, so a second run that wrote the defaults again
    // would be noticed. A pattern that matches nothing would leave the text as it was; the checks
    // on the first run rule that out.
    std::string edited = std::regex_replace(first, std::regex("\"MaxHistory\"=dword:00000032"),
                                            "\"MaxHistory\"=dword:00000007");
    edited = std::regex_replace(edited, std::regex("\"Start\"=\"about:info\""),
                                "\"Start\"=\"http://127.0.0.1/\"");
    env.WriteFile(env.Registry(), edited);
    ASSERT_EQ(RunProgram(env, "--headless"), 0);
    std::string second = env.ReadFile(env.Registry());
    EXPECT_NE(second.find("\"MaxHistory\"=dword:00000007"), std::string::npos);
    EXPECT_NE(second.find("\"Start\"=\"http://127.0.0.1/\""), std::string::npos);
}

TEST(AppRun, HelpAndVersion) {
    TempEnvironment env;
    const std::string out = env.Dir() + "/out.txt";
    ASSERT_EQ(RunProgram(env, "--version", out), 0);
    EXPECT_NE(env.ReadFile(out).find(WAVELARK_VERSION), std::string::npos) << env.ReadFile(out);
    ASSERT_EQ(RunProgram(env, "--help", out), 0);
    // The help names every option and the environment variables the program reads.
    std::string help = env.ReadFile(out);
    // An option or variable added to the program needs its word added here as well, since the list
    // is written by hand.
    for (const char* word :
         {"--headless", "--help", "--version", "WAVELARK_REGISTRY", "WAVELARK_ROOT"})
        EXPECT_NE(help.find(word), std::string::npos) << word << " in:\n" << help;
}

TEST(AppRun, ShowsTheNamedFileAndSavesTheStores) {
    TempEnvironment env;
    // The directory is made before the start because the stores are expected in it at the end.
    std::filesystem::create_directories(env.Root() + "/Temp");
    env.WriteFile(env.Root() + "/pages/a.htm", "<html><body><p>Hello there</p></body></html>");
    std::string out = env.Dir() + "/out.txt";
    // RunProgram gives no input and drops the error output, so this command is built separately.
    // The doubled backslashes reach the shell as \n, which printf turns into line feeds. A
    // pipeline's status is that of its last command, here the program under timeout.
    std::string cmd = "printf 'wait 10000\\ntext 103\\nquit\\n' | WAVELARK_REGISTRY='" +
                      env.Registry() + "' WAVELARK_ROOT='" + env.Root() +
                      "' timeout 30 '" WAVELARK_BINARY "' --headless '" + env.Root() +
                      "/pages/a.htm' >'" + out + "' 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::string events = env.ReadFile(out);
    EXPECT_NE(events.find("text 103 Hello there"), std::string::npos) << events;
    // The stores were saved at close into the cache directory found at start.
    for (const char* name : {"vorna.cac", "vorna.his", "vorna.fav", "vorna.coo"})
        EXPECT_TRUE(std::filesystem::exists(env.Root() + "/Temp/" + name)) << name;
}
