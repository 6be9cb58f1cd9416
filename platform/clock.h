// System time, file times (100 ns since 1601-01-01 UTC) and RFC 1123 dates.
#pragma once
#include <cstdint>
#include <string>

struct SystemTime {
    uint16_t year = 1601, month = 1, dayOfWeek = 1, day = 1;
    uint16_t hour = 0, minute = 0, second = 0, milliseconds = 0;
};

SystemTime GetSystemTimeUtc();
uint64_t SystemTimeToFileTime(const SystemTime& time);
SystemTime FileTimeToSystemTime(uint64_t fileTime);
uint64_t GetFileTimeNow();
uint64_t UnixSecondsToFileTime(int64_t seconds);
int64_t FileTimeToUnixSeconds(uint64_t fileTime);
// "Sun, 06 Nov 1994 08:49:37 GMT"
std::u16string InternetTimeFromSystemTime(const SystemTime& time);
// Milliseconds of a steady clock, for timeouts.
uint64_t SteadyMilliseconds();
