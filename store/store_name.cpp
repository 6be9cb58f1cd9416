// New store file names from the current time, never repeated.
#include "store/page_cache.h"

#include "app/settings.h"
#include "platform/clock.h"
#include "platform/device_fs.h"
#include "platform/text.h"

#include <cstdio>
#include <mutex>

namespace {
std::mutex g_nameLock;
uint64_t g_lastNameTime = 0; // the time value of the last name handed out
} // namespace

std::u16string FormatStoreFileName(uint64_t fileTime, bool cookie) {
    char name[40];
    std::snprintf(name, sizeof name, "c%x%x.%s", static_cast<unsigned>(fileTime >> 32),
                  static_cast<unsigned>(fileTime & 0xFFFFFFFFu), cookie ? "coo" : "cac");
    return g_settings.CachePath + AnsiToWide(name);
}

std::u16string MakeStoreFileName(bool cookie) {
    return MakeStoreFileNameFrom(SystemTimeToFileTime(GetSystemTimeUtc()), cookie);
}

std::u16string MakeStoreFileNameFrom(uint64_t time, bool cookie) {
    // The cache (worker thread) and the cookies (user-interface thread) both make names.
    std::lock_guard<std::mutex> lock(g_nameLock);
    // Within one clock tick, and when the clock goes back, the value moves on from the
    // last name given; a name already on disk (from an earlier run) is passed over too,
    // and so is a link leading nowhere, which a write would follow out of the folder.
    if (time <= g_lastNameTime)
        time = g_lastNameTime + 1;
    std::u16string path = FormatStoreFileName(time, cookie);
    while (DeviceNameTaken(path))
        path = FormatStoreFileName(++time, cookie);
    g_lastNameTime = time;
    return path;
}
