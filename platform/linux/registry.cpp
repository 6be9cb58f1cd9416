// The registry API over one REGEDIT4 file, loaded on first use and written by rename.
#include "platform/registry.h"

#include "platform/clock.h"
#include "platform/linux/registry_model.h"
#include "platform/linux/replace_file.h"
#include "platform/text.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

// Serves keys and values from a tree in memory, with g_mutex guarding the tree and its flags.
// RegOpenKey has LoadLocked read the file if that has not happened yet, then Walk finds the node
// that the new handle points to. Queries, sets and deletes work directly on that node, and g_dirty
// records that memory is ahead of the file. Changes reach the disk only when RegCloseKey calls
// SaveLocked, which writes the whole tree, whichever handle made the change.
struct RegKeyHandle {
    RegNode* node;
};

namespace {

// Must already be held when LoadLocked, SaveLocked or Walk is called. It is not recursive, so none
// of them may lock it again.
std::mutex g_mutex;
bool g_loaded = false;
bool g_dirty = false;
std::unique_ptr<RegTree> g_tree;
std::string g_movedAside;

void MakeParentDirectories(const std::string& path) {
    for (std::size_t i = 1; i < path.size(); ++i) {
        if (path[i] != '/')
            continue;
        // For /home/u/app/x.reg this makes /home, /home/u and /home/u/app, but not the last part.
        // Results are ignored because mkdir also fails for a folder that exists; one that is
        // really missing shows when the new file cannot be created.
        std::string dir = path.substr(0, i);
        ::mkdir(dir.c_str(), 0700);
    }
}

void LoadLocked() {
    if (g_loaded)
        return;
    // Set before reading, so a missing or damaged file is not tried again on every call;
    // RegistryReload clears it.
    g_loaded = true;
    g_dirty = false;
    g_tree = std::make_unique<RegTree>();
    std::string path = RegistryFilePath();
    // New files of saves that a kill cut short are of no use to anyone.
    RemoveDeadTemporaries(path);
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return;
    std::ostringstream text;
    text << in.rdbuf();
    int errorLine = 0;
    if (ParseRegistryText(text.str(), *g_tree, errorLine))
        return;
    // Keep the unreadable file for the user and start on defaults.
    g_tree = std::make_unique<RegTree>();
    // Large enough: ".bad-" takes 5 characters, a 64-bit number at most 20 and the terminator 1.
    char suffix[48];
    std::snprintf(suffix, sizeof suffix, ".bad-%lld",
                  static_cast<long long>(FileTimeToUnixSeconds(GetFileTimeNow())));
    std::string aside = path + suffix;
    if (::rename(path.c_str(), aside.c_str()) == 0)
        g_movedAside = aside;
    std::fprintf(stderr, "wavelark: registry file %s is damaged (line %d); moved to %s\n",
                 path.c_str(), errorLine, aside.c_str());
}

bool SaveLocked() {
    if (!g_dirty)
        return true;
    std::string path = RegistryFilePath();
    MakeParentDirectories(path);
    // A name of its own for the new file: two programs saving at once never write into
    // one file, and the folder is synced after the rename.
    if (!ReplaceFileWith(path, FormatRegistryText(*g_tree), 0666))
        return false;
    // Cleared only after a successful replacement, so a failed save stays pending and the next
    // RegCloseKey tries again.
    g_dirty = false;
    return true;
}

RegNode* Walk(RegNode* node, std::u16string_view path, bool create) {
    // Marks the file for writing only when a key is really added.
    std::size_t start = 0;
    // The bound includes path.size() because a trailing backslash leaves start exactly there; the
    // last part is then empty and the loop ends.
    while (node && start <= path.size()) {
        std::size_t cut = path.find(u'\\', start);
        std::u16string_view part = path.substr(
            start, cut == std::u16string_view::npos ? std::u16string_view::npos : cut - start);
        // Empty parts are skipped, so "\A\\B\" reaches the same key as "A\B", and an empty path
        // gives the starting node itself.
        if (!part.empty()) {
            RegNode* next = node->Child(part, false);
            if (!next && create) {
                next = node->Child(part, true);
                g_dirty = true;
            }
            node = next;
        }
        if (cut == std::u16string_view::npos)
            break;
        start = cut + 1;
    }
    return node;
}

} // namespace

// WAVELARK_REGISTRY names the whole file, while the other variables only give a base folder. A
// variable set to nothing counts as unset. The password key file is placed in the folder of this
// path, so changing the path moves that too.
std::string RegistryFilePath() {
    if (const char* env = std::getenv("WAVELARK_REGISTRY"); env && *env)
        return env;
    std::string base;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
        base = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home)
        base = std::string(home) + "/.config";
    else
        base = ".";
    return base + "/wavelark/registry.reg";
}

// Drops the tree with any unsaved change; the next RegOpenKey reads the file again. Handles opened
// earlier point into the old tree and must not be used afterwards.
void RegistryReload() {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_loaded = false;
    g_dirty = false;
    g_tree.reset();
    g_movedAside.clear();
}

std::string RegistryMovedAsideTo() {
    std::lock_guard<std::mutex> lock(g_mutex);
    LoadLocked();
    return g_movedAside;
}

long RegOpenKey(RegRoot root, std::u16string_view path, bool create, RegKey* key) {
    if (!key)
        return REG_INVALID;
    *key = nullptr;
    std::lock_guard<std::mutex> lock(g_mutex);
    LoadLocked();
    RegNode* base = root == RegRoot::CurrentUser ? &g_tree->currentUser : &g_tree->localMachine;
    RegNode* node = Walk(base, path, create);
    if (!node)
        return REG_NOT_FOUND;
    *key = new RegKeyHandle{node};
    return REG_OK;
}

long RegOpenSubKey(RegKey parent, std::u16string_view name, bool create, RegKey* key) {
    if (!parent || !key)
        return REG_INVALID;
    *key = nullptr;
    // No load is needed here: the parent handle came from a tree already in memory.
    std::lock_guard<std::mutex> lock(g_mutex);
    RegNode* node = Walk(parent->node, name, create);
    if (!node)
        return REG_NOT_FOUND;
    *key = new RegKeyHandle{node};
    return REG_OK;
}

long RegQueryValue(RegKey key, std::u16string_view name, uint32_t* type, void* data,
                   uint32_t* size) {
    if (!key)
        return REG_INVALID;
    std::lock_guard<std::mutex> lock(g_mutex);
    RegValueData* value = key->node->Value(name, false);
    if (!value)
        return REG_NOT_FOUND;
    if (type)
        *type = value->type;
    uint32_t needed = static_cast<uint32_t>(value->data.size());
    // With 6 bytes stored and room for 4, *size becomes 6, data stays untouched and the answer is
    // REG_MORE_DATA. A null data with a size asks for the length alone; data without a size is
    // refused.
    if (size) {
        uint32_t capacity = *size;
        *size = needed;
        if (data) {
            if (needed > capacity)
                return REG_MORE_DATA;
            if (needed)
                std::memcpy(data, value->data.data(), needed);
        }
    } else if (data) {
        return REG_INVALID;
    }
    return REG_OK;
}

long RegSetValue(RegKey key, std::u16string_view name, uint32_t type, const void* data,
                 uint32_t size) {
    if (!key || (size && !data))
        return REG_INVALID;
    std::lock_guard<std::mutex> lock(g_mutex);
    RegValueData* value = key->node->Value(name, true);
    value->type = type;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    value->data.assign(bytes, bytes + size);
    g_dirty = true;
    return REG_OK;
}

long RegDeleteValue(RegKey key, std::u16string_view name) {
    if (!key)
        return REG_INVALID;
    std::lock_guard<std::mutex> lock(g_mutex);
    auto& values = key->node->values;
    for (auto it = values.begin(); it != values.end(); ++it) {
        if (EqualsNoCase(it->name, name)) {
            values.erase(it);
            // Returning at once matters, since erase has made the loop's iterator invalid.
            g_dirty = true;
            return REG_OK;
        }
    }
    return REG_NOT_FOUND;
}

long RegCloseKey(RegKey key) {
    if (!key)
        return REG_INVALID;
    std::lock_guard<std::mutex> lock(g_mutex);
    // The handle is gone even when the save below fails, so the caller must not close it a second
    // time.
    delete key;
    return SaveLocked() ? REG_OK : REG_INVALID;
}
