// The page cache: every completely fetched body in a file of its own in the cache
// directory, and an application-wide index from URL to file and size, saved as
// "vorna.cac". The index is guarded by a lock, so the worker's AddToCache never meets
// a half-cleared index.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class DeviceFile;

// What a cached body was shown as when it came, so that a copy served after a 304 or
// offline, in this run or a later one, is shown the same way: laid out as a page, as
// plain text (the answer said text/plain), or as a picture (the answer said it was one,
// at an address that does not).
enum class CachedBody : uint8_t { Page = 0, PlainText = 1, Picture = 2 };

class CCacheEntry {
  public:
    CCacheEntry() = default;
    CCacheEntry(std::u16string url, std::u16string file, uint32_t size,
                CachedBody body = CachedBody::Page)
        : m_strUrl(std::move(url)), m_strFile(std::move(file)), m_dwSize(size), m_body(body) {}
    virtual ~CCacheEntry() = default;

    std::u16string m_strUrl;  // the address exactly as the caller gave it
    std::u16string m_strFile; // CachePath followed by the generated file name
    uint32_t m_dwSize = 0;    // bytes in the cache file
    CachedBody m_body = CachedBody::Page;
};

// The index file name, appended to CachePath.
inline constexpr char16_t kCacheIndexFileName[] = u"vorna.cac";
// The most entries the index file's 16-bit count can describe.
inline constexpr std::size_t kMaxCacheEntries = 65535;

void CreateCacheIndex();
void LoadCacheIndex();
void SaveCacheIndex();
// An open read-only file of the cached copy of `url`, or none. The caller owns it.
// `body`, when given, learns what the copy was shown as.
std::unique_ptr<DeviceFile> FindCachedCopy(const std::u16string& url, CachedBody* body = nullptr);
// Stores a completed body, shown as `body`; runs on the transfer worker thread.
void AddToCache(const std::u16string& url, const void* bytes, uint32_t size,
                CachedBody body = CachedBody::Page);
// The operations that drop entries with their files write the index file first and
// delete the files after it, so that the index file on disk never names a file that
// has gone: after a crash at any moment the next start finds the old copy or the new.
// AddToCache writes the new file before anything else, and keeps the old copy when that
// fails.
void RemoveFromCache(const std::u16string& url);
// While a page's pictures come one after another, AddToCache does not write the index
// file each time an entry makes way: the entries dropped meanwhile keep their files
// (the index file on disk may still name them) until one write for the run, or until
// they come to half the cache size. Without the hold every drop is written at once.
void HoldCacheIndexWrites(bool hold);
// Writes the index file and deletes the dropped entries' files when a held write is
// owed; nothing otherwise. Any thread.
void WriteHeldCacheIndex();
// Evicts the oldest entries until `size` more bytes fit; false when it never can.
bool MakeRoomInCache(uint32_t size);
// With `deleteFiles` (Clear...), the emptied index is written at once; without (the
// close, after SaveCacheIndex) the files stay.
void ClearCache(bool deleteFiles);
void DeleteCacheIndex();

// A new, unused store file name: CachePath + "c" + high and low 32 bits of the current
// file time in hexadecimal + ".cac" (or ".coo" with `cookie`). Names made within one
// clock tick still differ: the time value is advanced past every name already issued
// or present on disk.
std::u16string MakeStoreFileName(bool cookie);
// The same, starting from the file time `fileTime` instead of the clock.
std::u16string MakeStoreFileNameFrom(uint64_t fileTime, bool cookie);
// The name of one file time, as it stands: CachePath + "c%lx%lx" + extension.
std::u16string FormatStoreFileName(uint64_t fileTime, bool cookie);

// The index file's records: appends every complete record, stopping at the first bad
// one (answers true when all the count announces were read); and the file image of an
// index. When an entry is not a page, the records are followed by the marker "Ktxt"
// and one byte per record, its CachedBody (0 page, 1 plain text, 2 picture); an index
// without it, or whose marker or length does not fit, has pages only, and a byte of
// another value is a page. A reader of the records alone stops before the marker, and
// one that knows only 0 and 1 shows a picture's copy as a page, as before.
bool ParseCacheIndex(std::string_view bytes, std::vector<std::unique_ptr<CCacheEntry>>& index);
std::string SerializeCacheIndex(const std::vector<std::unique_ptr<CCacheEntry>>& index);

// A copy of the index in order, and the running total, for display and tests.
std::vector<CCacheEntry> GetCacheEntries();
uint32_t GetCacheTotalSize();
bool CacheIndexExists();
