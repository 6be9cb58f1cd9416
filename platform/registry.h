// The registry: keys and typed values kept in one REGEDIT4 text file.
// $WAVELARK_REGISTRY names the file, else $XDG_CONFIG_HOME/wavelark/registry.reg
// (~/.config/...). Changes are written to a temporary file renamed over the old one
// when the changed key is closed, so the file is never half-written.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

enum class RegRoot { CurrentUser, LocalMachine };

constexpr uint32_t REG_SZ = 1;
constexpr uint32_t REG_BINARY = 3;
constexpr uint32_t REG_DWORD = 4;

// Result codes (system error numbers).
constexpr long REG_OK = 0;
constexpr long REG_NOT_FOUND = 2;
constexpr long REG_MORE_DATA = 234;
constexpr long REG_INVALID = 87;

struct RegKeyHandle;
using RegKey = RegKeyHandle*;

// Opens `path` (backslash-separated) below the root; with `create`, missing keys are made.
long RegOpenKey(RegRoot root, std::u16string_view path, bool create, RegKey* key);
// Opens a sub-key of an open key.
long RegOpenSubKey(RegKey parent, std::u16string_view name, bool create, RegKey* key);
// Queries a value. `*size` holds the buffer size and receives the value's size; a
// value larger than the buffer answers REG_MORE_DATA and copies nothing. `type` and
// `data` may be null.
long RegQueryValue(RegKey key, std::u16string_view name, uint32_t* type, void* data,
                   uint32_t* size);
long RegSetValue(RegKey key, std::u16string_view name, uint32_t type, const void* data,
                 uint32_t size);
long RegDeleteValue(RegKey key, std::u16string_view name);
// Closes the handle; writes the file when anything changed.
long RegCloseKey(RegKey key);

// The file behind the registry, and a way to forget what is loaded (tests point
// $WAVELARK_REGISTRY elsewhere and call this).
std::string RegistryFilePath();
void RegistryReload();
// The file the last unreadable registry file was moved to, or empty.
std::string RegistryMovedAsideTo();
