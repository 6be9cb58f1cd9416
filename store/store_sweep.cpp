// Removing store files that belong to no index.
#include "store/store_sweep.h"

#include "app/settings.h"
#include "platform/device_fs.h"

#include <vector>

namespace {
bool IsLowerHex(char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f');
}

// The folder that holds the store files, and the part of their names CachePath puts
// before "c..." (empty when CachePath ends in a backslash).
void SplitCachePath(std::u16string& folder, std::u16string& prefix) {
    const std::u16string& path = g_settings.CachePath;
    std::size_t cut = path.find_last_of(u"\\/");
    if (cut == std::u16string::npos) {
        folder = u"\\";
        prefix = path;
        return;
    }
    folder = path.substr(0, cut + 1);
    prefix = path.substr(cut + 1);
}
} // namespace

bool IsStoreFileName(std::u16string_view name, StoreFileKind kind) {
    std::u16string_view ending = kind == StoreFileKind::Cache ? u".cac" : u".coo";
    if (kind == StoreFileKind::None || name.size() < 1 + 2 + ending.size() || name[0] != u'c' ||
        name.substr(name.size() - ending.size()) != ending)
        return false;
    std::u16string_view digits = name.substr(1, name.size() - 1 - ending.size());
    // A cookie set with Secure carries an "s" after its digits.
    if (kind == StoreFileKind::Cookie && !digits.empty() && digits.back() == u's')
        digits.remove_suffix(1);
    // Two 32-bit halves without leading zeros: 2 to 16 digits.
    if (digits.size() < 2 || digits.size() > 16)
        return false;
    for (char16_t c : digits)
        if (!IsLowerHex(c))
            return false;
    return true;
}

std::size_t SweepStoreFolder(StoreFileKind kind, const std::set<std::u16string>& kept,
                             std::u16string_view indexName) {
    std::u16string folder, prefix;
    SplitCachePath(folder, prefix);
    // Another program using the folder may have files that only its memory names yet.
    if (!DeviceHoldFolderAlone(folder))
        return 0;
    std::size_t deleted = 0;
    std::vector<DeviceFindData> entries;
    if (ListDeviceDirectory(folder, u"*", entries)) {
        for (const DeviceFindData& entry : entries) {
            if (entry.isDirectory || entry.name.compare(0, prefix.size(), prefix) != 0)
                continue;
            std::u16string_view name = std::u16string_view(entry.name).substr(prefix.size());
            std::u16string path = g_settings.CachePath + std::u16string(name);
            bool orphan = IsStoreFileName(name, kind) && !kept.count(path);
            if ((orphan || IsDeviceTempNameOf(name, indexName)) && DeviceDeleteFile(path))
                ++deleted;
        }
    }
    DeviceShareFolder(folder);
    return deleted;
}
