// System time and file times (100 ns intervals since 1601-01-01 UTC).
#include "platform/clock.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace {
// Converts between Unix seconds, tick counts from 1601 and broken-down SystemTime records, and
// writes a record as a GMT date line. The tick count is the middle form: the current time and the
// two record conversions go through it. Calendar fields become days through DaysFromCivil, while
// the way back uses gmtime_r. The functions share no mutable state.
constexpr uint64_t kTicksPerSecond = 10000000ULL;
// Seconds between 1601-01-01 and 1970-01-01.
constexpr int64_t kEpochDifference = 11644473600LL;

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    // January and February count as the end of the previous year, which puts the leap day last in
    // the shifted year.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Day of a year that starts on 1 March: 1 March gives 0 and 1 January gives (153 * 10 + 2) / 5
    // = 306.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // The constant moves day 0 from 0000-03-01 to 1970-01-01. That date has era 4 and doe 135080,
    // so 584388 + 135080 - 719468 = 0.
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}
} // namespace

uint64_t UnixSecondsToFileTime(int64_t seconds) {
    return static_cast<uint64_t>(seconds + kEpochDifference) * kTicksPerSecond;
}

int64_t FileTimeToUnixSeconds(uint64_t fileTime) {
    // The division drops the part below a second; FileTimeToSystemTime recovers the milliseconds
    // from the remainder.
    return static_cast<int64_t>(fileTime / kTicksPerSecond) - kEpochDifference;
}

uint64_t GetFileTimeNow() {
    auto now = std::chrono::system_clock::now().time_since_epoch();
    auto ticks = std::chrono::duration_cast<std::chrono::nanoseconds>(now).count() / 100;
    return static_cast<uint64_t>(ticks) + static_cast<uint64_t>(kEpochDifference) * kTicksPerSecond;
}

uint64_t SystemTimeToFileTime(const SystemTime& t) {
    int64_t days = DaysFromCivil(t.year, t.month, t.day);
    int64_t secs = days * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
    return UnixSecondsToFileTime(secs) + static_cast<uint64_t>(t.milliseconds) * 10000;
}

SystemTime FileTimeToSystemTime(uint64_t fileTime) {
    SystemTime t;
    int64_t secs = FileTimeToUnixSeconds(fileTime);
    time_t tt = static_cast<time_t>(secs);
    struct tm tm {};
    gmtime_r(&tt, &tm);
    t.year = static_cast<uint16_t>(tm.tm_year + 1900);
    t.month = static_cast<uint16_t>(tm.tm_mon + 1);
    t.day = static_cast<uint16_t>(tm.tm_mday);
    t.dayOfWeek = static_cast<uint16_t>(tm.tm_wday);
    t.hour = static_cast<uint16_t>(tm.tm_hour);
    t.minute = static_cast<uint16_t>(tm.tm_min);
    t.second = static_cast<uint16_t>(tm.tm_sec);
    t.milliseconds = static_cast<uint16_t>((fileTime % kTicksPerSecond) / 10000);
    return t;
}

SystemTime GetSystemTimeUtc() {
    return FileTimeToSystemTime(GetFileTimeNow());
}

std::u16string InternetTimeFromSystemTime(const SystemTime& t) {
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // The weekday is derived from the date, so a record with a stale weekday still
    // gives a valid date line.
    int64_t days = DaysFromCivil(t.year, t.month, t.day);
    // The remainder lies in -6..6 for dates on both sides of 1970, and adding 11 makes it
    // positive: day 0 gives 4 (Thu), day -1 gives 3 (Wed).
    int wday = static_cast<int>(((days % 7) + 11) % 7); // 1970-01-01 was a Thursday
    // A month outside 1..12 prints as Jan, which keeps the table index in range.
    unsigned month = (t.month >= 1 && t.month <= 12) ? t.month - 1 : 0;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s, %02u %s %04u %02u:%02u:%02u GMT", kDays[wday], t.day,
                  kMonths[month], t.year, t.hour, t.minute, t.second);
    std::u16string out;
    for (const char* p = buf; *p; ++p)
        out += static_cast<char16_t>(*p);
    return out;
}

uint64_t SteadyMilliseconds() {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}
