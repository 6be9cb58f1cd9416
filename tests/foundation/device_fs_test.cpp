/*
 * Checks file access through backslash paths that are mapped below a host directory. Each test
 * that touches files builds its own TempEnvironment, whose root serves as the device's root, and
 * then compares what the device calls report with what lies on the host. The cases cover name
 * patterns, path mapping in both directions, searching and listing, opening and deleting, and
 * replacing a file in one step.
 */
#include "platform/device_fs.h"
#include "support/temp_env.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

TEST(DeviceFs, PatternsIgnoreCase) {
    // The pattern *.* also matches a name with no dot, such as README, but *.? still demands one.
    struct Case {
        const char16_t* pattern;
        const char16_t* name;
        bool match;
    } cases[] = {
        {u"*emp*int*", u"Temp Internet Files", true},
        {u"*emp", u"TEMP", true},
        {u"*emp", u"Temporary", false},
        {u"a?c", u"ABC", true},
        {u"a?c", u"ac", false},
        {u"*", u"", true},
        {u"*.htm", u"x.HTM", true},
        {u"*.htm", u"x.html", false},
        {u"**a*", u"bab", true},                      {u"*.*", u"README", true},
        {u"*.?", u"README", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MatchNamePattern(c.pattern, c.name), c.match);
}

TEST(DeviceFs, PathsMapBelowTheRoot) {
    TempEnvironment env;
    EXPECT_EQ(DeviceToHostPath(u"\\home\\me\\page.html"), env.Root() + "/home/me/page.html");
    EXPECT_EQ(HostToDevicePath(env.Root() + "/a/b"), u"\\a\\b");
    EXPECT_EQ(HostToDevicePath("/elsewhere"), u"");
    // Nothing leads above the root.
    EXPECT_EQ(DeviceToHostPath(u"\\..\\..\\etc\\passwd"), env.Root() + "/etc/passwd");
    EXPECT_EQ(DeviceToHostPath(u"\\a\\.\\b\\..\\c"), env.Root() + "/a/c");
    EXPECT_EQ(DeviceToHostPath(u"\\Temp\\"), env.Root() + "/Temp/");
    EXPECT_EQ(DeviceToHostPath(u""), env.Root() + "/");
    // The root's text followed by x names a neighbour of the root, not something below it, so
    // comparing prefixes alone would be wrong.
    EXPECT_EQ(HostToDevicePath(env.Root() + "x"), u"");
}

TEST(DeviceFs, FilesAndSearch) {
    TempEnvironment env;
    env.WriteFile(env.HostPath("\\dir\\b.txt"), "bbb");
    env.WriteFile(env.HostPath("\\dir\\A.txt"), "a");
    std::filesystem::create_directories(env.HostPath("\\dir\\Sub"));
    DeviceFindData found;
    ASSERT_TRUE(FindFirstDeviceFile(u"\\dir\\*.TXT", found));
    EXPECT_EQ(found.name, u"A.txt");
    EXPECT_FALSE(found.isDirectory);
    EXPECT_FALSE(FindFirstDeviceFile(u"\\dir\\*.gif", found));
    EXPECT_FALSE(FindFirstDeviceFile(u"\\missing\\*", found));
    std::vector<DeviceFindData> all;
    ASSERT_TRUE(ListDeviceDirectory(u"\\dir", u"*", all));
    ASSERT_EQ(all.size(), 3u);
    // The order is by character code, capitals first: A.txt, Sub, b.txt. Hence index 1 is the
    // directory and index 2 the three-byte b.txt.
    EXPECT_TRUE(all[1].isDirectory);
    EXPECT_EQ(all[2].size, 3u);

    auto file = DeviceFile::Open(u"\\dir\\new.bin", DeviceOpenMode::CreateWrite);
    ASSERT_TRUE(file);
    EXPECT_TRUE(file->Write("hello", 5));
    EXPECT_EQ(file->Length(), 5u);
    EXPECT_EQ(file->FileName(), u"new.bin");
    // The file object is destroyed before the path is read again, so the check sees the finished
    // file.
    file.reset();
    std::string contents;
    ASSERT_TRUE(DeviceReadFile(u"\\dir\\new.bin", contents));
    EXPECT_EQ(contents, "hello");
    EXPECT_NE(DeviceFileCreationTime(u"\\dir\\new.bin"), 0u);
    EXPECT_TRUE(DeviceDeleteFile(u"\\dir\\new.bin"));
    EXPECT_FALSE(DeviceFileExists(u"\\dir\\new.bin"));
    EXPECT_FALSE(DeviceFile::Open(u"\\dir\\new.bin", DeviceOpenMode::Read));
    EXPECT_FALSE(DeviceFile::Open(u"\\dir\\Sub", DeviceOpenMode::Read));
    EXPECT_TRUE(DeviceIsDirectory(u"\\dir\\Sub"));
    // Only regular files open: a FIFO would block the open and a device never ends.
    ASSERT_EQ(mkfifo(env.HostPath("\\dir\\pipe").c_str(), 0644), 0);
    EXPECT_FALSE(DeviceFile::Open(u"\\dir\\pipe", DeviceOpenMode::Read));
}

TEST(DeviceFs, AtomicWriteReplacesWholeOrNothing) {
    TempEnvironment env;
    env.WriteFile(env.HostPath("\\s\\store"), "old contents");
    ASSERT_TRUE(DeviceWriteFileAtomically(u"\\s\\store", "new", 3));
    EXPECT_EQ(env.ReadFile(env.HostPath("\\s\\store")), "new");
    // The temporary name beside the target must not outlive a successful write.
    EXPECT_FALSE(std::filesystem::exists(env.HostPath("\\s\\store.tmp")));
    // A directory that does not exist: the write fails and nothing appears.
    EXPECT_FALSE(DeviceWriteFileAtomically(u"\\none\\store", "x", 1));
}
