// Replacing a store file while another process replaces it too: every save succeeds,
// a reader only ever sees one whole version, and no temporary file stays behind.
#include "store_fixture.h"

#include "store/store_file.h"
#include "support/child_wait.h"

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

class StoreReplaceTest : public StoreTest {};

// Saves `bytes` as the favorites file `rounds` times; exits 0 when every save succeeded.
pid_t StartSaver(const std::string& bytes, int rounds) {
    pid_t pid = ::fork();
    if (pid == 0) {
        int failed = 0;
        for (int i = 0; i < rounds; ++i)
            failed += !WriteStoreFile(StorePath(u"vorna.fav"), bytes);
        ::_exit(failed == 0 ? 0 : 1);
    }
    return pid;
}

} // namespace

TEST_F(StoreReplaceTest, TwoProcessesSavingOneFileAtOnceNeverMixOrLoseASave) {
    const std::string first(200000, 'a'), second(200000, 'b');
    ASSERT_TRUE(WriteStoreFile(StorePath(u"vorna.fav"), first));
    constexpr int kRounds = 150;
    pid_t one = StartSaver(first, kRounds);
    pid_t two = StartSaver(second, kRounds);
    ASSERT_GT(one, 0);
    ASSERT_GT(two, 0);
    // Reads while both save: each read is one whole version. Bounded by the savers'
    // end (or 20000 rounds).
    int mixed = 0, reads = 0, statusOne = -1, statusTwo = -1;
    bool oneEnded = false, twoEnded = false;
    for (int round = 0; round < 20000 && !(oneEnded && twoEnded); ++round) {
        std::string seen;
        if (ReadStoreFile(StorePath(u"vorna.fav"), seen)) {
            ++reads;
            mixed += seen != first && seen != second;
        }
        int status = 0;
        if (!oneEnded && ::waitpid(one, &status, WNOHANG) == one)
            oneEnded = true, statusOne = status;
        if (!twoEnded && ::waitpid(two, &status, WNOHANG) == two)
            twoEnded = true, statusTwo = status;
    }
    if (!oneEnded)
        statusOne = WaitFor(one, 120);
    if (!twoEnded)
        statusTwo = WaitFor(two, 120);
    EXPECT_TRUE(WIFEXITED(statusOne) && WEXITSTATUS(statusOne) == 0)
        << "a save of the first failed";
    EXPECT_TRUE(WIFEXITED(statusTwo) && WEXITSTATUS(statusTwo) == 0)
        << "a save of the second failed";
    EXPECT_EQ(mixed, 0) << "of " << reads << " reads";
    std::string last = ReadStore("vorna.fav");
    EXPECT_TRUE(last == first || last == second);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(HostFile("")))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"vorna.fav"});
}

TEST_F(StoreReplaceTest, ANameLeftByAnEarlierCrashDoesNotStopASave) {
    // Both what older runs named their new file and what a killed run of this one left.
    std::filesystem::create_directories(HostFile("vorna.his.tmp"));
    WriteStore("vorna.his.tmp-" + std::to_string(::getpid()) + "-0", "half");
    ASSERT_TRUE(WriteStoreFile(StorePath(u"vorna.his"), "whole"));
    EXPECT_EQ(ReadStore("vorna.his"), "whole");
    EXPECT_EQ(ReadStore("vorna.his.tmp-" + std::to_string(::getpid()) + "-0"), "half");
}
