// Tidying the cache folder when a store is loaded: files that carry the names the stores
// give their files but that no index names (left by a run that was killed before it
// saved its index), and the temporary files of saves that were cut short.
#pragma once
#include <cstddef>
#include <set>
#include <string>
#include <string_view>

// Which store files a sweep looks at besides the index file's temporaries.
enum class StoreFileKind { None, Cache, Cookie };

// True when `name` (a file name after the CachePath prefix) has the form the store gives
// files of `kind`: "c", hexadecimal digits (lower case), then ".cac" for the cache, or
// ".coo" or "s.coo" for cookies.
bool IsStoreFileName(std::u16string_view name, StoreFileKind kind);

// When no other program has the cache folder open, deletes every file there that has a
// store-file name of `kind` and whose device path is not in `kept`, and every temporary
// file left by a save of the store file `indexName`; with `kind` None only the latter.
// No other file is touched. Answers the number of files deleted.
std::size_t SweepStoreFolder(StoreFileKind kind, const std::set<std::u16string>& kept,
                             std::u16string_view indexName);
