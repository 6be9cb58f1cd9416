// Fuzz target: the registry file parser. The input becomes the registry file in a
// private folder; the keys and values it names are opened and queried, a value is
// written back and must read the same after the file is reloaded.
#include "platform/registry.h"
#include "platform/text.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

void Check(bool ok) {
    if (!ok)
        std::abort();
}

// The private folder, made once; left allocated so the exit handler can still use it.
const std::string& Folder() {
    static const std::string* folder = [] {
        std::string tmpl = (fs::temp_directory_path() / "wavelark-fuzz-XXXXXX").string();
        if (!mkdtemp(tmpl.data()))
            std::abort();
        setenv("WAVELARK_REGISTRY", (tmpl + "/registry.reg").c_str(), 1);
        setenv("XDG_CONFIG_HOME", tmpl.c_str(), 1);
        auto* kept = new std::string(tmpl);
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(Folder(), ec);
        });
        return kept;
    }();
    return *folder;
}

void Query(RegKey key, std::u16string_view name) {
    uint32_t type = 0, size = 0;
    if (RegQueryValue(key, name, &type, nullptr, &size) != REG_OK)
        return;
    std::vector<uint8_t> data(size + 1);
    uint32_t capacity = size;
    Check(RegQueryValue(key, name, &type, data.data(), &capacity) == REG_OK);
    Check(capacity == size);
    if (size > 0) {
        uint32_t small = size - 1;
        Check(RegQueryValue(key, name, &type, data.data(), &small) == REG_MORE_DATA);
    }
}

// Opens the keys and queries the values the text names, in the order it names them.
void Explore(const std::string& text) {
    RegKey key = nullptr;
    std::size_t start = 0;
    int lines = 0;
    while (start < text.size() && ++lines < 200) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        if (line.size() > 2 && line[0] == '[') {
            std::size_t close = line.find(']');
            std::string path =
                line.substr(1, close == std::string::npos ? std::string::npos : close - 1);
            std::size_t cut = path.find('\\');
            std::string rootName = path.substr(0, cut);
            RegRoot root =
                rootName == "HKEY_LOCAL_MACHINE" ? RegRoot::LocalMachine : RegRoot::CurrentUser;
            if (key)
                RegCloseKey(key);
            key = nullptr;
            if (cut != std::string::npos)
                RegOpenKey(root, AnsiToWide(path.substr(cut + 1)), false, &key);
        } else if (key && line.size() > 1 && (line[0] == '"' || line[0] == '@')) {
            std::size_t close = line.find('"', 1);
            std::string name = line[0] == '@' ? std::string() : line.substr(1, close - 1);
            Query(key, AnsiToWide(name));
        }
    }
    if (key)
        RegCloseKey(key);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string& folder = Folder();
    std::string file = folder + "/registry.reg";
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    RegistryReload();
    std::string text(reinterpret_cast<const char*>(data), size);
    Explore(text);

    // The keys the program itself reads.
    RegKey key = nullptr;
    if (RegOpenKey(RegRoot::CurrentUser, u"Software\\Vorna Development\\Wavelark", false, &key) ==
        REG_OK) {
        for (const char16_t* name : {u"Start", u"Cache Size", u"CachePath", u"TimeOut"})
            Query(key, name);
        RegKey auth = nullptr;
        if (RegOpenSubKey(key, u"Auth", false, &auth) == REG_OK)
            RegCloseKey(auth);
        RegCloseKey(key);
    }

    // A value written now survives a reload byte for byte, whatever the file held.
    Check(RegOpenKey(RegRoot::CurrentUser, u"Software\\Fuzz", true, &key) == REG_OK);
    uint32_t n = static_cast<uint32_t>(size < 64 ? size : 64);
    Check(RegSetValue(key, u"Probe", REG_BINARY, n ? data : nullptr, n) == REG_OK);
    RegCloseKey(key);
    RegistryReload();
    Check(RegistryMovedAsideTo().empty());
    Check(RegOpenKey(RegRoot::CurrentUser, u"Software\\Fuzz", false, &key) == REG_OK);
    uint8_t back[64];
    uint32_t got = sizeof back, type = 0;
    Check(RegQueryValue(key, u"Probe", &type, back, &got) == REG_OK);
    Check(type == REG_BINARY && got == n && std::memcmp(back, data, n) == 0);
    RegCloseKey(key);

    // Files moved aside pile up otherwise.
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        fs::remove_all(entry.path(), ec);
    return 0;
}
