// The page cache index, its file and the cache files.
#include "store/page_cache.h"

#include "app/settings.h"
#include "platform/device_fs.h"
#include "platform/message_box.h"
#include "res/strings.h"
#include "store/store_file.h"

#include <algorithm>
#include <mutex>

namespace {
using CacheIndex = std::vector<std::unique_ptr<CCacheEntry>>;

// The lock keeps the worker's store apart from lookups, clearing and saving.
std::mutex g_cacheLock;
std::unique_ptr<CacheIndex> g_cacheIndex;
// The sum of the entries' sizes. Kept wide so that a hostile index file or a lowered
// limit cannot make the sums wrap.
uint64_t g_cacheTotal = 0;

void DeleteIfPresent(const std::u16string& path) {
    // A file that cannot be deleted stays behind; its entry is dropped all the same.
    if (DeviceFileExists(path))
        DeviceDeleteFile(path);
}

// Removes the entry at `at` from the index; deletes its file when asked.
void RemoveEntryLocked(std::size_t at, bool deleteFile) {
    CacheIndex& index = *g_cacheIndex;
    std::unique_ptr<CCacheEntry> entry = std::move(index[at]);
    index.erase(index.begin() + static_cast<std::ptrdiff_t>(at));
    g_cacheTotal -= std::min<uint64_t>(g_cacheTotal, entry->m_dwSize);
    if (deleteFile)
        DeleteIfPresent(entry->m_strFile);
}

void RemoveFromCacheLocked(const std::u16string& url) {
    CacheIndex& index = *g_cacheIndex;
    for (std::size_t i = 0; i < index.size(); ++i) {
        if (index[i]->m_strUrl == url) {
            RemoveEntryLocked(i, true);
            return;
        }
    }
}

bool MakeRoomInCacheLocked(uint32_t size) {
    const uint64_t limit = g_settings.CacheSize;
    if (size > limit)
        return false;
    while (g_cacheTotal + size > limit && !g_cacheIndex->empty())
        RemoveEntryLocked(0, true);
    return true;
}
} // namespace

void ParseCacheIndex(std::string_view bytes, CacheIndex& index) {
    CStoreReader reader(bytes);
    uint16_t count = 0;
    if (!reader.ReadU16(count))
        return;
    for (uint16_t i = 0; i < count; ++i) {
        std::u16string url, file;
        uint32_t size = 0;
        if (!reader.ReadString(url, kMaxStoredChars) || !reader.ReadString(file, kMaxStoredChars) ||
            !reader.ReadU32(size))
            return;
        index.push_back(std::make_unique<CCacheEntry>(std::move(url), std::move(file), size));
    }
}

std::string SerializeCacheIndex(const CacheIndex& index) {
    // An entry whose strings the loader would refuse is left out, so that it cannot end
    // the next load early and lose the entries behind it.
    auto fits = [](const auto& e) {
        return e->m_strUrl.size() <= kMaxStoredChars && e->m_strFile.size() <= kMaxStoredChars;
    };
    std::size_t count = std::count_if(index.begin(), index.end(), fits);
    count = std::min(count, kMaxCacheEntries);
    CStoreWriter writer;
    writer.WriteU16(static_cast<uint16_t>(count));
    for (const auto& entry : index) {
        if (count == 0)
            break;
        if (!fits(entry))
            continue;
        writer.WriteString(entry->m_strUrl);
        writer.WriteString(entry->m_strFile);
        writer.WriteU32(entry->m_dwSize);
        --count;
    }
    return writer.Bytes();
}

void CreateCacheIndex() {
    std::lock_guard<std::mutex> lock(g_cacheLock);
    g_cacheIndex = std::make_unique<CacheIndex>();
    g_cacheTotal = 0;
}

void DeleteCacheIndex() {
    std::lock_guard<std::mutex> lock(g_cacheLock);
    g_cacheIndex.reset();
    g_cacheTotal = 0;
}

void LoadCacheIndex() {
    if (!g_settings.EnableCache)
        return;
    std::string bytes;
    bool read = ReadStoreFile(StorePath(kCacheIndexFileName), bytes);
    std::lock_guard<std::mutex> lock(g_cacheLock);
    if (!g_cacheIndex)
        return;
    if (read)
        ParseCacheIndex(bytes, *g_cacheIndex);
    // An entry naming a file anywhere but directly in the cache directory would be
    // served as a page and deleted on eviction: it is dropped, its file left alone.
    std::erase_if(*g_cacheIndex,
                  [](const auto& entry) { return !IsInCacheDirectory(entry->m_strFile); });
    g_cacheTotal = 0;
    for (const auto& entry : *g_cacheIndex)
        g_cacheTotal += entry->m_dwSize;
}

void SaveCacheIndex() {
    if (!g_settings.EnableCache)
        return;
    std::string bytes;
    {
        std::lock_guard<std::mutex> lock(g_cacheLock);
        if (!g_cacheIndex)
            return;
        bytes = SerializeCacheIndex(*g_cacheIndex);
    }
    WriteStoreFile(StorePath(kCacheIndexFileName), bytes);
}

std::unique_ptr<DeviceFile> FindCachedCopy(const std::u16string& url) {
    if (!g_settings.EnableCache || g_settings.CacheSize == 0)
        return nullptr;
    std::lock_guard<std::mutex> lock(g_cacheLock);
    if (!g_cacheIndex)
        return nullptr;
    CacheIndex& index = *g_cacheIndex;
    for (std::size_t i = 0; i < index.size(); ++i) {
        if (index[i]->m_strUrl != url)
            continue;
        // A symbolic link that leads outside the device root is never opened.
        if (DeviceFileExists(index[i]->m_strFile))
            return DeviceFile::OpenInsideRoot(index[i]->m_strFile);
        RemoveEntryLocked(i, false);
        return nullptr;
    }
    return nullptr;
}

void AddToCache(const std::u16string& url, const void* bytes, uint32_t size) {
    if (!g_settings.EnableCache || size == 0)
        return;
    {
        std::lock_guard<std::mutex> lock(g_cacheLock);
        if (!g_cacheIndex)
            return;
        RemoveFromCacheLocked(url);
        if (!MakeRoomInCacheLocked(size))
            return;
        // The index file counts entries in 16 bits: the oldest makes way at the bound.
        while (g_cacheIndex->size() >= kMaxCacheEntries)
            RemoveEntryLocked(0, true);
        std::u16string path = MakeStoreFileName(false);
        auto file = DeviceFile::Open(path, DeviceOpenMode::CreateWrite);
        bool written = file && file->Write(bytes, size);
        if (file)
            written = file->Close() && written;
        if (written) {
            g_cacheIndex->push_back(std::make_unique<CCacheEntry>(url, path, size));
            g_cacheTotal += size;
            return;
        }
        // A partly written file (a full disk) would only take space: remove it.
        if (file)
            DeviceDeleteFile(path);
    }
    // Shown outside the lock; from the worker thread the box never waits.
    MessageBoxString(IDS_CACHE_WRITE_FAILED, MB_OK);
}

void RemoveFromCache(const std::u16string& url) {
    std::lock_guard<std::mutex> lock(g_cacheLock);
    if (g_cacheIndex)
        RemoveFromCacheLocked(url);
}

bool MakeRoomInCache(uint32_t size) {
    std::lock_guard<std::mutex> lock(g_cacheLock);
    if (!g_cacheIndex)
        return size <= g_settings.CacheSize;
    return MakeRoomInCacheLocked(size);
}

void ClearCache(bool deleteFiles) {
    std::lock_guard<std::mutex> lock(g_cacheLock);
    if (!g_cacheIndex)
        return;
    if (deleteFiles)
        for (const auto& entry : *g_cacheIndex)
            DeleteIfPresent(entry->m_strFile);
    g_cacheIndex->clear();
    g_cacheTotal = 0;
}

std::vector<CCacheEntry> GetCacheEntries() {
    std::lock_guard<std::mutex> lock(g_cacheLock);
    std::vector<CCacheEntry> copy;
    if (g_cacheIndex)
        for (const auto& entry : *g_cacheIndex)
            copy.push_back(*entry);
    return copy;
}

uint32_t GetCacheTotalSize() {
    std::lock_guard<std::mutex> lock(g_cacheLock);
    return static_cast<uint32_t>(std::min<uint64_t>(g_cacheTotal, 0xFFFFFFFFu));
}

bool CacheIndexExists() {
    std::lock_guard<std::mutex> lock(g_cacheLock);
    return g_cacheIndex != nullptr;
}
