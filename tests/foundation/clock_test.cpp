/*
 * Converts calendar times to 100-nanosecond counts and back and formats HTTP dates, checked at
 * known instants and at the current time.
 */
#include "platform/clock.h"

#include <gtest/gtest.h>

TEST(Clock, FileTimesCountFrom1601) {
    SystemTime t;
    t.year = 1970;
    t.month = 1;
    t.day = 1;
    EXPECT_EQ(SystemTimeToFileTime(t), 116444736000000000ULL);
    // 10000000 counts make a second; 365 days after 1 January 1970 is 1 January 1971, as 1970 is
    // no leap year.
    SystemTime back = FileTimeToSystemTime(116444736000000000ULL + 10000000ULL * 86400 * 365);
    EXPECT_EQ(back.year, 1971);
    EXPECT_EQ(back.month, 1);
    EXPECT_EQ(back.day, 1);
}

TEST(Clock, Rfc1123Dates) {
    SystemTime t;
    t.year = 1994;
    t.month = 11;
    t.day = 6;
    t.hour = 8;
    t.minute = 49;
    t.second = 37;
    EXPECT_EQ(InternetTimeFromSystemTime(t), u"Sun, 06 Nov 1994 08:49:37 GMT");
    SystemTime now = GetSystemTimeUtc();
    EXPECT_GE(now.year, 2024);
    uint64_t ft = SystemTimeToFileTime(now);
    EXPECT_EQ(FileTimeToSystemTime(ft).second, now.second);
}
