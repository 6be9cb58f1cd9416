/*
 * Gives a test its own folder and points three environment variables into it, reloading the
 * registry after the switch and again after the old values return. The environment belongs to the
 * whole process, so two of these objects must be nested, not interleaved. The folder goes last,
 * once nothing in the environment names it.
 */
#include "support/temp_env.h"

#include "platform/registry.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {
// `had` keeps an unset variable apart from one set to an empty string, so Restore can bring back
// either state.
void Remember(const char* name, std::string& value, bool& had) {
    const char* v = std::getenv(name);
    had = v != nullptr;
    if (had)
        value = v;
}
void Restore(const char* name, const std::string& value, bool had) {
    if (had)
        setenv(name, value.c_str(), 1);
    else
        unsetenv(name);
}
} // namespace

TempEnvironment::TempEnvironment() {
    // mkdtemp overwrites the X's in place, so it needs this writable string, which afterwards
    // holds the real folder name.
    std::string tmpl = (fs::temp_directory_path() / "wavelark-test-XXXXXX").string();
    if (!mkdtemp(tmpl.data()))
        throw std::runtime_error("mkdtemp failed");
    m_dir = tmpl;
    m_root = m_dir + "/root";
    m_registry = m_dir + "/registry.reg";
    fs::create_directories(m_root);
    Remember("WAVELARK_REGISTRY", m_oldRegistry, m_hadRegistry);
    Remember("WAVELARK_ROOT", m_oldRoot, m_hadRoot);
    Remember("XDG_CACHE_HOME", m_oldCache, m_hadCache);
    setenv("WAVELARK_REGISTRY", m_registry.c_str(), 1);
    setenv("WAVELARK_ROOT", m_root.c_str(), 1);
    setenv("XDG_CACHE_HOME", (m_dir + "/cache").c_str(), 1);
    RegistryReload();
}

TempEnvironment::~TempEnvironment() {
    Restore("WAVELARK_REGISTRY", m_oldRegistry, m_hadRegistry);
    Restore("WAVELARK_ROOT", m_oldRoot, m_hadRoot);
    Restore("XDG_CACHE_HOME", m_oldCache, m_hadCache);
    RegistryReload();
    std::error_code ec;
    // The error_code form reports a failed removal without throwing, which would end the process
    // in a destructor.
    fs::remove_all(m_dir, ec);
}

std::string TempEnvironment::HostPath(const std::string& devicePath) const {
    std::string p = devicePath;
    for (char& c : p)
        if (c == '\\')
            c = '/';
    // Both "\Temp\x" and "Temp\x" become the root plus "/Temp/x"; an empty path gives the root
    // plus "/".
    if (p.empty() || p[0] != '/')
        p = "/" + p;
    return m_root + p;
}

void TempEnvironment::WriteFile(const std::string& hostPath, const std::string& contents) const {
    fs::create_directories(fs::path(hostPath).parent_path());
    std::ofstream out(hostPath, std::ios::binary | std::ios::trunc);
    out << contents;
}

// A file that cannot be opened reads as an empty string.
std::string TempEnvironment::ReadFile(const std::string& hostPath) const {
    std::ifstream in(hostPath, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}
