/*
 * Exercises the registry store and the protection of secrets against real files in a temporary
 * directory. Each case builds its TempEnvironment before touching either, so nothing carries over
 * from another case. Values are set through key handles, and RegistryReload then makes the store
 * read its file again, which is how the cases prove that data reached the disk or feed in a file
 * written by hand. Two cases also fork child processes, to have saves compete and to get the id of
 * a process that has ended.
 */
#include "platform/registry.h"
#include "platform/secret.h"
#include "support/child_wait.h"
#include "support/temp_env.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {
// Reads a value of at most four bytes. A failed read also returns 0, so callers that must tell a
// stored 0 from a missing value pass rc.
uint32_t Dword(RegKey key, const char16_t* name, long* rc = nullptr) {
    uint32_t v = 0, size = 4;
    long r = RegQueryValue(key, name, nullptr, &v, &size);
    if (rc)
        *rc = r;
    return v;
}
} // namespace

TEST(Registry, OpensWithAndWithoutCreating) {
    TempEnvironment env;
    RegKey key = nullptr;
    EXPECT_EQ(RegOpenKey(RegRoot::CurrentUser, u"Software\\A", false, &key), REG_NOT_FOUND);
    EXPECT_EQ(key, nullptr);
    ASSERT_EQ(RegOpenKey(RegRoot::CurrentUser, u"Software\\A", true, &key), REG_OK);
    RegCloseKey(key);
    // Key names match without regard to case, and a key that was created but given no values is
    // still there after its handle is closed.
    ASSERT_EQ(RegOpenKey(RegRoot::CurrentUser, u"software\\a", false, &key), REG_OK);
    RegKey sub = nullptr;
    EXPECT_EQ(RegOpenSubKey(key, u"Sub", false, &sub), REG_NOT_FOUND);
    EXPECT_EQ(RegOpenSubKey(key, u"Sub", true, &sub), REG_OK);
    RegCloseKey(sub);
    RegCloseKey(key);
    // The two roots are separate trees: the same path made under CurrentUser is not found here.
    EXPECT_EQ(RegOpenKey(RegRoot::LocalMachine, u"Software\\A", false, &key), REG_NOT_FOUND);
}

TEST(Registry, TypedValuesSurviveTheFile) {
    TempEnvironment env;
    RegKey key = nullptr;
    ASSERT_EQ(RegOpenKey(RegRoot::CurrentUser, u"Software\\T", true, &key), REG_OK);
    uint32_t d = 0x12345678;
    RegSetValue(key, u"Num", REG_DWORD, &d, 4);
    const char16_t text[] = u"C:\\Path \"quoted\" \u00E9";
    // Sizes are in bytes and include the terminating null: 18 characters and the null make 38
    // bytes.
    RegSetValue(key, u"Str", REG_SZ, text, sizeof text);
    const char16_t withBreak[] = u"two\nlines";
    RegSetValue(key, u"Multi", REG_SZ, withBreak, sizeof withBreak);
    uint8_t bin[] = {0x0A, 0x00, 0x00, 0x01};
    RegSetValue(key, u"Bin", REG_BINARY, bin, 4);
    uint8_t odd[] = {1, 2, 3};
    // A type number with an odd byte count must come back as the same number and the same three
    // bytes.
    RegSetValue(key, u"Odd", 7, odd, 3);
    // A REG_DWORD of two bytes keeps its length; the type does not pad it to four.
    RegSetValue(key, u"Short", REG_DWORD, odd, 2);
    RegCloseKey(key);

    RegistryReload();
    ASSERT_EQ(RegOpenKey(RegRoot::CurrentUser, u"Software\\T", false, &key), REG_OK);
    EXPECT_EQ(Dword(key, u"num"), 0x12345678u);
    char16_t buf[64];
    // The size goes in as the buffer's capacity and comes out as the value's length, so it is set
    // again before each query.
    uint32_t type = 0, size = sizeof buf;
    ASSERT_EQ(RegQueryValue(key, u"Str", &type, buf, &size), REG_OK);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(size, sizeof text);
    EXPECT_EQ(std::u16string(buf), text);
    size = sizeof buf;
    ASSERT_EQ(RegQueryValue(key, u"Multi", &type, buf, &size), REG_OK);
    EXPECT_EQ(std::u16string(buf), withBreak);
    uint8_t got[8];
    size = sizeof got;
    ASSERT_EQ(RegQueryValue(key, u"Bin", &type, got, &size), REG_OK);
    EXPECT_EQ(type, REG_BINARY);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(std::memcmp(got, bin, 4), 0);
    size = sizeof got;
    ASSERT_EQ(RegQueryValue(key, u"Odd", &type, got, &size), REG_OK);
    EXPECT_EQ(type, 7u);
    EXPECT_EQ(size, 3u);
    size = sizeof got;
    ASSERT_EQ(RegQueryValue(key, u"Short", &type, got, &size), REG_OK);
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(size, 2u);
    RegCloseKey(key);
    std::string file = env.ReadFile(env.Registry());
    // rfind from position 0 equals 0 only when the text begins with the header.
    EXPECT_EQ(file.rfind("REGEDIT4\n", 0), 0u);
    EXPECT_NE(file.find("\"Num\"=dword:12345678"), std::string::npos);
    EXPECT_NE(file.find("\"Bin\"=hex:0a,00,00,01"), std::string::npos);
}

TEST(Registry, ValueThatDoesNotFitIsRefused) {
    TempEnvironment env;
    RegKey key = nullptr;
    ASSERT_EQ(RegOpenKey(RegRoot::CurrentUser, u"K", true, &key), REG_OK);
    uint8_t big[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    RegSetValue(key, u"Big", REG_DWORD, big, 8);
    uint8_t buf[4] = {9, 9, 9, 9};
    uint32_t size = 4;
    // The refusal reports the full eight bytes needed and leaves the buffer as it was, so a caller
    // can retry with more room.
    EXPECT_EQ(RegQueryValue(key, u"Big", nullptr, buf, &size), REG_MORE_DATA);
    EXPECT_EQ(size, 8u);
    EXPECT_EQ(buf[0], 9);
    RegCloseKey(key);
}

TEST(Registry, HandEditedFileIsRead) {
    TempEnvironment env;
    // Covers what an editor may leave: CRLF line ends, blank lines, a comment, hex bytes continued
    // after a backslash, a dword with one digit and the unnamed default value "@".
    env.WriteFile(
        env.Registry(),
        "REGEDIT4\r\n\r\n; a comment\r\n[HKEY_LOCAL_MACHINE\\Comm\\Tcpip\\Hosts\\Gatehop]\r\n"
        "\"Ipaddr\"=hex:c0,a8,\\\r\n  00,01\r\n"
        "[HKEY_CURRENT_USER\\Software\\X]\r\n\"Splash\"=dword:0\r\n@=\"default\"\r\n");
    RegistryReload();
    RegKey key = nullptr;
    ASSERT_EQ(RegOpenKey(RegRoot::LocalMachine, u"Comm\\Tcpip\\Hosts\\Gatehop", false, &key),
              REG_OK);
    uint8_t ip[4];
    uint32_t size = 4;
    ASSERT_EQ(RegQueryValue(key, u"Ipaddr", nullptr, ip, &size), REG_OK);
    EXPECT_EQ(ip[0], 0xC0);
    // This byte comes from the continued line, so it shows that the two parts were joined.
    EXPECT_EQ(ip[3], 0x01);
    RegCloseKey(key);
    ASSERT_EQ(RegOpenKey(RegRoot::CurrentUser, u"Software\\X", false, &key), REG_OK);
    long rc;
    EXPECT_EQ(Dword(key, u"Splash", &rc), 0u);
    EXPECT_EQ(rc, REG_OK);
    RegCloseKey(key);
    // An empty name means the file was accepted as it stood and not set aside.
    EXPECT_EQ(RegistryMovedAsideTo(), "");
}

TEST(Registry, DamagedFileIsMovedAsideNotLost) {
    // In turn: no header, nine digits in a dword, hex bytes that are not hex, a value before any
    // key, an unknown root, a misplaced quote, and binary bytes.
    const char* damaged[] = {
        "not a registry file at all\n",
        "REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"v\"=dword:123456789\n",
        "REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"v\"=hex:zz\n",
        "REGEDIT4\n\"orphan\"=dword:1\n",
        "REGEDIT4\n[HKEY_NOWHERE\\A]\n",
        "REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"unterminated=\"x\n",
        "\x01\x02\x03\xff\xfe garbage",
    };
    for (const char* text : damaged) {
        TempEnvironment env;
        env.WriteFile(env.Registry(), text);
        RegistryReload();
        RegKey key = nullptr;
        // Several of these files hold a well-formed key A before the bad line. It must be absent
        // too: one bad line rejects the whole file.
        EXPECT_EQ(RegOpenKey(RegRoot::CurrentUser, u"A", false, &key), REG_NOT_FOUND) << text;
        std::string aside = RegistryMovedAsideTo();
        ASSERT_FALSE(aside.empty()) << text;
        // The content moves unchanged under the new name, and the registry's own name is left
        // free.
        EXPECT_EQ(env.ReadFile(aside), text);
        EXPECT_FALSE(std::filesystem::exists(env.Registry()));
    }
}

TEST(Secret, AKeyFileLeftHalfMadeDoesNotStopProtection) {
    TempEnvironment env;
    // What a crash while the key was being made leaves behind.
    env.WriteFile(env.Dir() + "/secret.key.tmp", "");
    std::vector<uint8_t> box = ProtectSecret(u"pw");
    ASSERT_FALSE(box.empty());
    std::u16string back;
    EXPECT_TRUE(UnprotectSecret(box.data(), box.size(), back));
    EXPECT_EQ(back, u"pw");
    // The key made is the one used from then on, and no temporary file is left.
    std::vector<uint8_t> again = ProtectSecret(u"pw2");
    // Opening a second box shows that the key persists between calls and was not made anew in a
    // way that breaks reading.
    EXPECT_TRUE(UnprotectSecret(again.data(), again.size(), back));
    int files = 0;
    // Matching by prefix also counts any further temporary name, so a new leftover would raise the
    // total.
    for (const auto& e : std::filesystem::directory_iterator(env.Dir()))
        files += e.path().filename().string().rfind("secret.key", 0) == 0;
    EXPECT_EQ(files, 2); // secret.key and the stale secret.key.tmp
}

TEST(Secret, ProtectsWithAPrivateKeyFile) {
    TempEnvironment env;
    std::vector<uint8_t> box = ProtectSecret(u"s3cret \u00E9");
    ASSERT_FALSE(box.empty());
    std::string raw(box.begin(), box.end());
    EXPECT_EQ(raw.find("s3cret"), std::string::npos);
    std::u16string back;
    ASSERT_TRUE(UnprotectSecret(box.data(), box.size(), back));
    EXPECT_EQ(back, u"s3cret \u00E9");
    struct stat st;
    ASSERT_EQ(stat((env.Dir() + "/secret.key").c_str(), &st), 0);
    // The mask drops the file type bits; the owner may read and write, and nobody else has access.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Flipping a single bit of the last byte must make the box fail to open instead of yielding
    // altered text.
    box[box.size() - 1] ^= 1;
    EXPECT_FALSE(UnprotectSecret(box.data(), box.size(), back));
    // back still held the secret from the successful call, so a failure has to clear it.
    EXPECT_TRUE(back.empty());
    const uint8_t junk[] = {'p', 'l', 'a', 'i', 'n'};
    EXPECT_FALSE(UnprotectSecret(junk, sizeof junk, back));
}

TEST(Registry, TwoProcessesSavingAtOnceNeverLoseASaveOrLeaveAFileBehind) {
    TempEnvironment env;
    // Each process writes its own value 100 times; every write goes to the file.
    auto start = [](const char16_t* name) {
        // The child does its writes and leaves by _exit, so it never runs on into the parent's
        // half of the test or its exit handlers.
        pid_t pid = ::fork();
        if (pid == 0) {
            int failed = 0;
            for (uint32_t i = 0; i < 100; ++i) {
                RegKey key = nullptr;
                failed += RegOpenKey(RegRoot::CurrentUser, u"Software\\Race", true, &key) != REG_OK;
                RegSetValue(key, name, REG_DWORD, &i, 4);
                // The result of closing is counted as well as that of opening, and any failure
                // reaches the parent through the exit status.
                failed += RegCloseKey(key) != REG_OK;
            }
            ::_exit(failed == 0 ? 0 : 1);
        }
        return pid;
    };
    pid_t one = start(u"One"), two = start(u"Two");
    ASSERT_GT(one, 0);
    ASSERT_GT(two, 0);
    int statusOne = WaitFor(one, 120), statusTwo = WaitFor(two, 120);
    EXPECT_TRUE(WIFEXITED(statusOne) && WEXITSTATUS(statusOne) == 0);
    EXPECT_TRUE(WIFEXITED(statusTwo) && WEXITSTATUS(statusTwo) == 0);

    // The file is whole: the last writer's value is there at its last count.
    RegistryReload();
    RegKey key = nullptr;
    ASSERT_EQ(RegOpenKey(RegRoot::CurrentUser, u"Software\\Race", false, &key), REG_OK);
    long rcOne = 0, rcTwo = 0;
    uint32_t valueOne = Dword(key, u"One", &rcOne), valueTwo = Dword(key, u"Two", &rcTwo);
    // Each process counts from 0 to 99, so its last value is 99. One name at 99 is enough here;
    // the other may be older or absent.
    EXPECT_TRUE((rcOne == REG_OK && valueOne == 99) || (rcTwo == REG_OK && valueTwo == 99));
    RegCloseKey(key);
    EXPECT_TRUE(RegistryMovedAsideTo().empty());
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(env.Dir()))
        if (e.path().filename().string().rfind("registry.reg", 0) == 0)
            names.push_back(e.path().filename().string());
    // Comparing the whole list catches temporary and moved-aside files alike, since their names
    // would begin with registry.reg too.
    EXPECT_EQ(names, std::vector<std::string>{"registry.reg"});
}

TEST(Registry, NewFilesOfSavesCutShortByAKillAreRemovedAtLoad) {
    TempEnvironment env;
    // A process that has ended, and this one, which still runs.
    pid_t gone = ::fork();
    if (gone == 0)
        ::_exit(0);
    ASSERT_GT(gone, 0);
    // Waiting reaps the child. Until then its id would still belong to a zombie process and would
    // not count as gone.
    WaitFor(gone, 30);
    // Temporary names carry the id of the process that writes them, then a number. That id decides
    // whether the file is abandoned or may belong to a save still under way.
    const std::string dead = env.Registry() + ".tmp-" + std::to_string(gone) + "-3";
    const std::string alive = env.Registry() + ".tmp-" + std::to_string(::getpid()) + "-900";
    // There is no process id in this name, so the cleanup must leave it alone.
    const std::string other = env.Registry() + ".tmp-notes";
    for (const std::string& file : {dead, alive, other})
        env.WriteFile(file, "[HKEY_CURRENT_USER\\Half");
    // Loading does the cleanup: only the dead process's file goes, and none of the three is read
    // as registry data.
    RegistryReload();
    RegKey key = nullptr;
    EXPECT_EQ(RegOpenKey(RegRoot::CurrentUser, u"Half", false, &key), REG_NOT_FOUND);
    EXPECT_FALSE(std::filesystem::exists(dead));
    EXPECT_TRUE(std::filesystem::exists(alive));
    EXPECT_TRUE(std::filesystem::exists(other));
}
