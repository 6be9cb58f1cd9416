// The default cache directory: the first "*emp*int*" or "*emp" directory of the device
// root, else the user's cache folder, else the device root itself.
#include "app/settings.h"
#include "app/wavelark_app.h"
#include "platform/device_fs.h"
#include "platform/text.h"

#include <cstdlib>
#include <sys/stat.h>

namespace {

// Writes name only on success, so a failed first pattern leaves it untouched for the second.
bool FirstDirectoryMatching(const char16_t* pattern, std::u16string& name) {
    DeviceFindData found;
    if (!FindFirstDeviceFile(pattern, found) || !found.isDirectory)
        return false;
    name = found.name;
    return true;
}

std::string UserCacheFolder() {
    std::string base;
    // An environment variable that is set but empty counts as unset.
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg)
        base = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home)
        base = std::string(home) + "/.cache";
    else
        return {};
    std::string dir = base + "/wavelark";
    // mkdir makes one level at a time, so each parent is tried in turn: for "/a/b" first "/a",
    // then "/a/b". Results are ignored because existing levels fail too; FindCacheDirectory checks
    // the final folder.
    for (std::size_t i = 1; i <= dir.size(); ++i)
        if (i == dir.size() || dir[i] == '/')
            ::mkdir(dir.substr(0, i).c_str(), 0700);
    return dir;
}

} // namespace

void FindCacheDirectory() {
    std::u16string name;
    if (FirstDirectoryMatching(u"\\*emp*int*", name) || FirstDirectoryMatching(u"\\*emp", name)) {
        g_settings.CachePath = u"\\" + name + u"\\";
        return;
    }
    std::u16string device = HostToDevicePath(UserCacheFolder());
    if (!device.empty() && DeviceIsDirectory(device)) {
        if (device.back() != u'\\')
            device += u'\\';
        g_settings.CachePath = device;
    } else {
        g_settings.CachePath.assign(1, u'\\');
    }
}
