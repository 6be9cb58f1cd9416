// The page cache index, its file and the cache files.
#include "store/page_cache.h"

#include "app/settings.h"
#include "platform/device_fs.h"
#include "platform/message_box.h"
#include "res/strings.h"
#include "store/cookies.h"
#include "store/store_file.h"
#include "store/store_sweep.h"

#include <algorithm>
#include <mutex>
#include <set>
#include <utility>

namespace {

// Follows the records of an index that has entries other than pages; a reader of the
// records alone stops before it.
constexpr char kPlainTextMarker[] = "Ktxt";
using CacheIndex = std::vector<std::unique_ptr<CCacheEntry>>;

// The lock keeps the worker's store apart from lookups, clearing and saving.
std::mutex g_cacheLock;
std::unique_ptr<CacheIndex> g_cacheIndex;
// The sum of the entries' sizes. Kept wide so that a hostile index file or a lowered
// limit cannot make the sums wrap.
uint64_t g_cacheTotal = 0;
// Files of entries gone from the index that the index file on disk may still name:
// they are deleted only once an index file without them is in place, so that a crash
// at any moment leaves an index whose files are all there.
std::vector<std::u16string> g_filesToDelete;
// The bytes of those files, and whether an index write is owed for them while writes
// are held (HoldCacheIndexWrites).
uint64_t g_droppedBytes = 0;
bool g_indexWriteOwed = false;
bool g_holdIndexWrites = false;
// Keeps whole index writes in order: the last index taken is the last one written.
std::mutex g_indexWriteLock;

void DeleteIfPresent(const std::u16string& path) {
    // A file that cannot be deleted stays behind; its entry is dropped all the same.
    if (DeviceFileExists(path))
        DeviceDeleteFile(path);
}

// Removes the entry at `at` from the index; its file, when asked, goes once the index
// file no longer names it.
void RemoveEntryLocked(std::size_t at, bool deleteFile) {
    CacheIndex& index = *g_cacheIndex;
    std::unique_ptr<CCacheEntry> entry = std::move(index[at]);
    index.erase(index.begin() + static_cast<std::ptrdiff_t>(at));
    g_cacheTotal -= std::min<uint64_t>(g_cacheTotal, entry->m_dwSize);
    if (deleteFile) {
        g_filesToDelete.push_back(std::move(entry->m_strFile));
        g_droppedBytes += entry->m_dwSize;
    }
}

// Writes a body to a new cache file; false, leaving no file, when it cannot.
bool WriteCacheFile(const void* bytes, uint32_t size, std::u16string& path) {
    path = MakeStoreFileName(false);
    auto file = DeviceFile::Open(path, DeviceOpenMode::CreateWrite);
    if (!file)
        return false;
    bool written = file->Write(bytes, size);
    written = file->Close() && written;
    // A partly written file (a full disk) would only take space.
    if (!written)
        DeviceDeleteFile(path);
    return written;
}

// Writes the index file as the index stands, then deletes the files of the entries it
// no longer has. Called without g_cacheLock held. A failed write keeps those files for
// the next write: the old index file still names them.
void WriteIndexAndDeleteDropped() {
    std::lock_guard<std::mutex> writing(g_indexWriteLock);
    std::string bytes;
    std::vector<std::u16string> dropped;
    uint64_t droppedBytes = 0;
    {
        std::lock_guard<std::mutex> lock(g_cacheLock);
        if (!g_cacheIndex)
            return;
        bytes = SerializeCacheIndex(*g_cacheIndex);
        dropped.swap(g_filesToDelete);
        droppedBytes = std::exchange(g_droppedBytes, 0);
        g_indexWriteOwed = false;
    }
    if (!g_settings.EnableCache || WriteStoreFile(StorePath(kCacheIndexFileName), bytes)) {
        for (const std::u16string& file : dropped)
            DeleteIfPresent(file);
        return;
    }
    std::lock_guard<std::mutex> lock(g_cacheLock);
    g_filesToDelete.insert(g_filesToDelete.begin(), dropped.begin(), dropped.end());
    g_droppedBytes += droppedBytes;
    g_indexWriteOwed = g_holdIndexWrites;
}

// Forgets the dropped files: the index file on disk still names them.
void KeepDroppedFilesLocked() {
    g_filesToDelete.clear();
    g_droppedBytes = 0;
    g_indexWriteOwed = false;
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

bool ParseCacheIndex(std::string_view bytes, CacheIndex& index) {
    CStoreReader reader(bytes);
    uint16_t count = 0;
    if (!reader.ReadU16(count))
        return false;
    for (uint16_t i = 0; i < count; ++i) {
        std::u16string url, file;
        uint32_t size = 0;
        if (!reader.ReadString(url, kMaxStoredChars) || !reader.ReadString(file, kMaxStoredChars) ||
            !reader.ReadU32(size))
            return false;
        index.push_back(std::make_unique<CCacheEntry>(std::move(url), std::move(file), size));
    }
    std::string marker, kinds;
    if (reader.Remaining() == sizeof kPlainTextMarker - 1 + count &&
        reader.ReadBytes(sizeof kPlainTextMarker - 1, marker) && marker == kPlainTextMarker &&
        reader.ReadBytes(count, kinds)) {
        for (uint16_t i = 0; i < count; ++i) {
            const auto body = static_cast<CachedBody>(static_cast<unsigned char>(kinds[i]));
            if (body == CachedBody::PlainText || body == CachedBody::Picture)
                index[index.size() - count + i]->m_body = body;
        }
    }
    return true;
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
    std::string kinds;
    for (const auto& entry : index) {
        if (kinds.size() == count)
            break;
        if (!fits(entry))
            continue;
        writer.WriteString(entry->m_strUrl);
        writer.WriteString(entry->m_strFile);
        writer.WriteU32(entry->m_dwSize);
        kinds += static_cast<char>(entry->m_body);
    }
    if (kinds.find_first_not_of('\0') != std::string::npos) {
        writer.WriteBytes(kPlainTextMarker, sizeof kPlainTextMarker - 1);
        writer.WriteBytes(kinds.data(), kinds.size());
    }
    return writer.Bytes();
}

void CreateCacheIndex() {
    std::lock_guard<std::mutex> lock(g_cacheLock);
    g_cacheIndex = std::make_unique<CacheIndex>();
    g_cacheTotal = 0;
    KeepDroppedFilesLocked();
}

void DeleteCacheIndex() {
    {
        std::lock_guard<std::mutex> lock(g_cacheLock);
        g_cacheIndex.reset();
        g_cacheTotal = 0;
        // What was not deleted is still named by the index file on disk.
        KeepDroppedFilesLocked();
    }
    if (!CookieStoreExists())
        DeviceReleaseFolders();
}

void LoadCacheIndex() {
    if (!g_settings.EnableCache)
        return;
    const std::u16string indexPath = StorePath(kCacheIndexFileName);
    std::string bytes;
    bool read = ReadStoreFile(indexPath, bytes);
    // Cache files only this index could name are known when it was read whole, or when
    // there is none at all; a damaged or unreadable one leaves every file alone.
    bool whole = !read && !DeviceNameTaken(indexPath);
    std::set<std::u16string> kept;
    {
        std::lock_guard<std::mutex> lock(g_cacheLock);
        if (!g_cacheIndex)
            return;
        if (read)
            whole = ParseCacheIndex(bytes, *g_cacheIndex);
        // An entry naming a file anywhere but directly in the cache directory would be
        // served as a page and deleted on eviction: it is dropped, its file left alone.
        std::erase_if(*g_cacheIndex,
                      [](const auto& entry) { return !IsInCacheDirectory(entry->m_strFile); });
        g_cacheTotal = 0;
        for (const auto& entry : *g_cacheIndex) {
            g_cacheTotal += entry->m_dwSize;
            kept.insert(entry->m_strFile);
        }
    }
    // Cache files of runs killed before they saved their index, and the index files
    // such runs were writing, take space and belong to nothing.
    SweepStoreFolder(whole ? StoreFileKind::Cache : StoreFileKind::None, kept, kCacheIndexFileName);
}

void SaveCacheIndex() {
    if (!g_settings.EnableCache)
        return;
    WriteIndexAndDeleteDropped();
}

std::unique_ptr<DeviceFile> FindCachedCopy(const std::u16string& url, CachedBody* body) {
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
        if (DeviceFileExists(index[i]->m_strFile)) {
            if (body)
                *body = index[i]->m_body;
            return DeviceFile::OpenInsideRoot(index[i]->m_strFile);
        }
        RemoveEntryLocked(i, false);
        return nullptr;
    }
    return nullptr;
}

void AddToCache(const std::u16string& url, const void* bytes, uint32_t size, CachedBody body) {
    if (!g_settings.EnableCache || size == 0)
        return;
    {
        std::lock_guard<std::mutex> lock(g_cacheLock);
        if (!g_cacheIndex)
            return;
        if (size > g_settings.CacheSize) {
            // Never cached; the copy of an older version goes.
            RemoveFromCacheLocked(url);
        }
    }
    if (size > g_settings.CacheSize) {
        WriteIndexAndDeleteDropped();
        return;
    }
    // The new file is written first, beside the entry it replaces: until the index file
    // names it, the index file on disk still has the old copy, whose file stays until
    // then. A crash at any moment leaves the old copy or the new one.
    std::u16string path;
    bool written = WriteCacheFile(bytes, size, path);
    if (!written) {
        // The disk may be full: the entries that make way for this one go first (index
        // file, then their files), and the file is tried once more.
        bool evicted = false;
        {
            std::lock_guard<std::mutex> lock(g_cacheLock);
            if (!g_cacheIndex)
                return;
            const std::size_t before = g_filesToDelete.size();
            MakeRoomInCacheLocked(size);
            evicted = g_filesToDelete.size() != before;
        }
        if (evicted) {
            WriteIndexAndDeleteDropped();
            written = WriteCacheFile(bytes, size, path);
        }
    }
    if (!written) {
        // The copy already cached stays, unless it made way. Shown outside the lock; from the
        // worker thread the box never waits.
        MessageBoxString(IDS_CACHE_WRITE_FAILED, MB_OK);
        return;
    }
    bool replaced = false;
    {
        std::lock_guard<std::mutex> lock(g_cacheLock);
        if (!g_cacheIndex) {
            DeviceDeleteFile(path);
            return;
        }
        const std::size_t before = g_filesToDelete.size();
        RemoveFromCacheLocked(url);
        MakeRoomInCacheLocked(size);
        // The index file counts entries in 16 bits: the oldest makes way at the bound.
        while (g_cacheIndex->size() >= kMaxCacheEntries)
            RemoveEntryLocked(0, true);
        g_cacheIndex->push_back(std::make_unique<CCacheEntry>(url, path, size, body));
        g_cacheTotal += size;
        replaced = g_filesToDelete.size() != before;
        // Held for the run of a page's pictures while the files kept stay small beside
        // the cache.
        if (replaced && g_holdIndexWrites && g_droppedBytes <= g_settings.CacheSize / 2) {
            g_indexWriteOwed = true;
            replaced = false;
        }
    }
    // Files of replaced or evicted entries go once the index file no longer names them.
    // An entry that only adds waits for the next index write (a crash before it leaves
    // its file to the next start's tidying).
    if (replaced)
        WriteIndexAndDeleteDropped();
}

void HoldCacheIndexWrites(bool hold) {
    std::lock_guard<std::mutex> lock(g_cacheLock);
    g_holdIndexWrites = hold;
}

void WriteHeldCacheIndex() {
    {
        std::lock_guard<std::mutex> lock(g_cacheLock);
        if (!g_indexWriteOwed || !g_cacheIndex)
            return;
    }
    WriteIndexAndDeleteDropped();
}

void RemoveFromCache(const std::u16string& url) {
    {
        std::lock_guard<std::mutex> lock(g_cacheLock);
        if (!g_cacheIndex)
            return;
        RemoveFromCacheLocked(url);
    }
    WriteIndexAndDeleteDropped();
}

bool MakeRoomInCache(uint32_t size) {
    bool room;
    {
        std::lock_guard<std::mutex> lock(g_cacheLock);
        if (!g_cacheIndex)
            return size <= g_settings.CacheSize;
        room = MakeRoomInCacheLocked(size);
    }
    WriteIndexAndDeleteDropped();
    return room;
}

void ClearCache(bool deleteFiles) {
    {
        std::lock_guard<std::mutex> lock(g_cacheLock);
        if (!g_cacheIndex)
            return;
        if (!deleteFiles) {
            // Closing: the files stay, named by the index file just saved.
            g_cacheIndex->clear();
            g_cacheTotal = 0;
            KeepDroppedFilesLocked();
            return;
        }
        for (auto& entry : *g_cacheIndex)
            g_filesToDelete.push_back(std::move(entry->m_strFile));
        g_cacheIndex->clear();
        g_cacheTotal = 0;
    }
    // The empty index goes to disk before the files are deleted.
    WriteIndexAndDeleteDropped();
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
