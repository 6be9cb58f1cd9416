// The device file system on the host's, below the device root.
#include "platform/device_fs.h"

#include "platform/clock.h"
#include "platform/linux/replace_file.h"
#include "platform/text.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Maps device paths with backslashes onto host files below one root directory and does the file
// work there. Nearly every call turns its path into a host path through DeviceToHostPath, which
// resolves the text of the path but not symbolic links; DeviceFile::OpenInsideRoot checks those on
// the opened file. Creating, writing, deleting and renaming through the calls here first ask
// DeviceFileStep, where an installed hook can make the step fail. Failures come back as false,
// null, zero or -1, not as exceptions.
std::string DeviceRoot() {
    const char* env = std::getenv("WAVELARK_ROOT");
    std::string root = (env && *env) ? env : "/";
    // Without its trailing slashes the root can be joined to a path that starts with one. The root
    // "/" becomes the empty string, which other code here has to allow for.
    while (!root.empty() && root.back() == '/')
        root.pop_back();
    return root;
}

std::string DeviceToHostPath(std::u16string_view devicePath) {
    // Device paths come from store files, pages and users: "." and ".." are resolved
    // here, never above the device root, so no path leads outside it.
    std::string text = WideToAnsi(devicePath);
    std::vector<std::string> parts;
    std::size_t start = 0;
    // The test is <= so that the piece after a final separator is also visited; it is empty and
    // adds nothing. With the root "/srv/dev", "\a\..\..\b\" pushes a, pops it, ignores the second
    // "..", pushes b and gives "/srv/dev/b/".
    while (start <= text.size()) {
        std::size_t end = text.find_first_of("\\/", start);
        if (end == std::string::npos)
            end = text.size();
        std::string part = text.substr(start, end - start);
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(std::move(part));
        }
        start = end + 1;
    }
    std::string path;
    for (const std::string& part : parts)
        path += "/" + part;
    // A trailing separator is kept, since the host then accepts the name only as a directory. An
    // empty path becomes "/", so the result is never empty.
    bool trailing = !text.empty() && (text.back() == '\\' || text.back() == '/');
    if (path.empty() || trailing)
        path += "/";
    return DeviceRoot() + path;
}

std::u16string HostToDevicePath(const std::string& hostPath) {
    std::string root = DeviceRoot();
    if (hostPath.compare(0, root.size(), root) != 0)
        return {};
    std::string rest = hostPath.substr(root.size());
    // The prefix must end at a separator: with the root "/srv/dev", "/srv/device/x" leaves "ice/x"
    // and is refused. Empty therefore means outside the root, while the root itself gives "\".
    if (!rest.empty() && rest[0] != '/')
        return {};
    if (rest.empty())
        rest.assign(1, '/');
    for (char& c : rest)
        if (c == '/')
            c = '\\';
    return AnsiToWide(rest);
}

bool MatchNamePattern(std::u16string_view pattern, std::u16string_view name) {
    // As on the device's own file system, "*.*" names every entry, with a dot or not.
    if (pattern == u"*.*")
        return true;
    // Iterative wildcard match with backtracking to the last '*'.
    std::size_t p = 0, n = 0, star = std::u16string_view::npos, mark = 0;
    while (n < name.size()) {
        if (p < pattern.size() &&
            (pattern[p] == u'?' || FoldCase(pattern[p]) == FoldCase(name[n]))) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == u'*') {
            // The star first stands for nothing; star and mark remember where to resume if that
            // fails.
            star = p++;
            mark = n;
        } else if (star != std::u16string_view::npos) {
            // Let the last star take one more character and try again. For "a*b" and "acbdb" the
            // star grows past "c", the "b" matches too early, and it grows on to "cbd" before the
            // end fits. Going back to the last star alone is enough.
            p = star + 1;
            n = ++mark;
        } else {
            return false;
        }
    }
    // The name is used up, so only stars, which can stand for nothing, may remain in the pattern.
    while (p < pattern.size() && pattern[p] == u'*')
        ++p;
    return p == pattern.size();
}

namespace {

bool StatDevice(const std::string& host, struct stat& st) {
    return ::stat(host.c_str(), &st) == 0;
}

uint64_t ModificationFileTime(const struct stat& st) {
    // File times count units of 100 nanoseconds, so half a second, 500000000 ns, adds 5000000.
    return UnixSecondsToFileTime(st.st_mtim.tv_sec) +
           static_cast<uint64_t>(st.st_mtim.tv_nsec / 100);
}

// Splits "\dir\pattern" into the directory and the last component.
void SplitLast(std::u16string_view path, std::u16string& dir, std::u16string& last) {
    // The directory keeps its separator: "\pages\*.htm" gives "\pages\" and "*.htm". A path
    // without one is looked up in the root.
    std::size_t cut = path.find_last_of(u"\\/");
    if (cut == std::u16string_view::npos) {
        dir = u"\\";
        last = std::u16string(path);
    } else {
        dir = std::u16string(path.substr(0, cut + 1));
        last = std::u16string(path.substr(cut + 1));
    }
}

} // namespace

bool ListDeviceDirectory(std::u16string_view directory, std::u16string_view pattern,
                         std::vector<DeviceFindData>& entries) {
    entries.clear();
    std::string host = DeviceToHostPath(directory);
    DIR* dir = ::opendir(host.c_str());
    if (!dir)
        return false;
    if (host.back() != '/')
        host += '/';
    while (dirent* e = ::readdir(dir)) {
        std::string name = e->d_name;
        if (name == "." || name == "..")
            continue;
        std::u16string wide = AnsiToWide(name);
        if (!MatchNamePattern(pattern, wide))
            continue;
        DeviceFindData data;
        data.name = std::move(wide);
        struct stat st;
        // stat follows links, so a link is listed with its target's data. An entry that cannot be
        // read, such as a dangling link, is still listed, with those fields left as constructed.
        if (StatDevice(host + name, st)) {
            data.isDirectory = S_ISDIR(st.st_mode);
            data.size = static_cast<uint64_t>(st.st_size);
            data.creationTime = ModificationFileTime(st);
        }
        entries.push_back(std::move(data));
    }
    ::closedir(dir);
    // readdir gives no fixed order. Sorting makes the listing, and so the file FindFirstDeviceFile
    // picks, repeatable; the comparison is by code unit, so "B" comes before "a".
    std::sort(entries.begin(), entries.end(),
              [](const DeviceFindData& a, const DeviceFindData& b) { return a.name < b.name; });
    return true;
}

bool FindFirstDeviceFile(std::u16string_view pattern, DeviceFindData& found) {
    std::u16string dir, last;
    SplitLast(pattern, dir, last);
    std::vector<DeviceFindData> entries;
    if (!ListDeviceDirectory(dir, last, entries) || entries.empty())
        return false;
    found = entries.front();
    return true;
}

bool DeviceFileExists(std::u16string_view path) {
    struct stat st;
    return StatDevice(DeviceToHostPath(path), st);
}

bool DeviceNameTaken(std::u16string_view path) {
    struct stat st;
    // lstat looks at the link itself, so a dangling link counts as taken here though
    // DeviceFileExists answers false for it.
    return ::lstat(DeviceToHostPath(path).c_str(), &st) == 0;
}

bool DeviceIsDirectory(std::u16string_view path) {
    struct stat st;
    return StatDevice(DeviceToHostPath(path), st) && S_ISDIR(st.st_mode);
}

bool DeviceDeleteFile(std::u16string_view path) {
    if (!DeviceFileStep(DeviceFileStepKind::Delete))
        return false;
    return ::unlink(DeviceToHostPath(path).c_str()) == 0;
}

bool DeviceCreateDirectory(std::u16string_view path) {
    // Makes one level only: false when the parent is missing or the name already exists.
    return ::mkdir(DeviceToHostPath(path).c_str(), 0755) == 0;
}

bool DeviceRenameFile(std::u16string_view from, std::u16string_view to) {
    if (!DeviceFileStep(DeviceFileStepKind::Rename))
        return false;
    // An existing file at the new name is replaced in one step by the host.
    return ::rename(DeviceToHostPath(from).c_str(), DeviceToHostPath(to).c_str()) == 0;
}

uint64_t DeviceFileCreationTime(std::u16string_view path) {
    struct stat st;
    return StatDevice(DeviceToHostPath(path), st) ? ModificationFileTime(st) : 0;
}

DeviceFile::~DeviceFile() {
    Close();
}

std::unique_ptr<DeviceFile> DeviceFile::Open(std::u16string_view path, DeviceOpenMode mode) {
    int flags = O_CLOEXEC;
    switch (mode) {
    case DeviceOpenMode::Read:
        flags |= O_RDONLY;
        break;
    case DeviceOpenMode::CreateWrite:
        flags |= O_WRONLY | O_CREAT | O_TRUNC;
        break;
    // Unlike CreateWrite, this keeps the contents of an existing file.
    case DeviceOpenMode::ReadWrite:
        flags |= O_RDWR | O_CREAT;
        break;
    }
    if (mode != DeviceOpenMode::Read && !DeviceFileStep(DeviceFileStepKind::Create))
        return nullptr;
    std::string host = DeviceToHostPath(path);
    // Only regular files: a FIFO or a device (a picked /dev/zero) would block the open or
    // never end. Opening without blocking lets the check run before anything is read.
    int fd = ::open(host.c_str(), flags | O_NONBLOCK, 0644);
    if (fd < 0)
        return nullptr;
    struct stat st;
    // Checking the descriptor rather than the path makes sure that the object tested is the one
    // that will be read.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return std::unique_ptr<DeviceFile>(new DeviceFile(fd, std::u16string(path)));
}

std::unique_ptr<DeviceFile> DeviceFile::OpenInsideRoot(std::u16string_view path) {
    std::unique_ptr<DeviceFile> file = Open(path, DeviceOpenMode::Read);
    if (!file)
        return nullptr;
    // The open file's real name, read back from the descriptor, is what was reached:
    // no link can be swapped in between the check and the read.
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", file->m_fd);
    char* real = ::realpath(link, nullptr);
    if (!real) // no /proc: the name's own resolution has to do
        real = ::realpath(DeviceToHostPath(path).c_str(), nullptr);
    std::string root = DeviceRoot();
    char* realRoot = ::realpath(root.empty() ? "/" : root.c_str(), nullptr);
    bool inside = false;
    if (real && realRoot) {
        std::string r = realRoot, f = real;
        // The added slash keeps "/srv/device/x" from passing as inside "/srv/dev". A root of "/"
        // already ends in one.
        if (r.back() != '/')
            r += '/';
        inside = f.compare(0, r.size(), r) == 0;
    }
    std::free(real);
    std::free(realRoot);
    // When either name could not be resolved, inside is still false and the file is closed on
    // return.
    return inside ? std::move(file) : nullptr;
}

long DeviceFile::Read(void* buffer, std::size_t size) {
    if (m_fd < 0)
        return -1;
    for (;;) {
        // May deliver fewer bytes than asked; 0 means the end of the file. Only a read interrupted
        // by a signal is repeated.
        ssize_t n = ::read(m_fd, buffer, size);
        if (n >= 0)
            return static_cast<long>(n);
        if (errno != EINTR)
            return -1;
    }
}

bool DeviceFile::Write(const void* data, std::size_t size) {
    if (m_fd < 0)
        return false;
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        // The hook is asked before each write call, not once per Write, so a failure can fall in
        // the middle of the data. What was written before it stays in the file.
        if (!DeviceFileStep(DeviceFileStepKind::Write))
            return false;
        ssize_t n = ::write(m_fd, p, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // The host may take only part: if 4096 of 10000 bytes went out, the next round starts 4096
        // further on with 5904 left.
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

uint64_t DeviceFile::Length() const {
    struct stat st;
    // Zero stands for an empty file as well as for a closed one.
    return (m_fd >= 0 && ::fstat(m_fd, &st) == 0) ? static_cast<uint64_t>(st.st_size) : 0;
}

bool DeviceFile::Close() {
    if (m_fd < 0)
        return true;
    int rc = ::close(m_fd);
    // Forgotten even when close fails, because Linux has released the number by then and another
    // file may soon get it. The destructor drops the result, so a writer that must know of a late
    // error calls Close itself.
    m_fd = -1;
    return rc == 0;
}

std::u16string DeviceFile::FileName() const {
    std::size_t cut = m_path.find_last_of(u"\\/");
    return cut == std::u16string::npos ? m_path : m_path.substr(cut + 1);
}

bool DeviceWriteFileAtomically(std::u16string_view path, const void* data, std::size_t size) {
    // The explicit size lets the data contain zero bytes.
    return ReplaceFileWith(DeviceToHostPath(path),
                           std::string_view(static_cast<const char*>(data), size), 0644);
}

bool IsDeviceTempNameOf(std::u16string_view name, std::u16string_view base) {
    return IsReplaceTempName(WideToAnsi(name), WideToAnsi(base));
}

namespace {
// Read without a lock, so it must be set while no other thread is doing file work. Empty lets
// every step go ahead.
std::function<bool(DeviceFileStepKind)> g_stepHook;
}

void SetDeviceFileStepHook(std::function<bool(DeviceFileStepKind)> hook) {
    g_stepHook = std::move(hook);
}

bool DeviceFileStep(DeviceFileStepKind kind) {
    return !g_stepHook || g_stepHook(kind);
}

bool DeviceReadFile(std::u16string_view path, std::string& contents) {
    contents.clear();
    auto file = DeviceFile::Open(path, DeviceOpenMode::Read);
    if (!file)
        return false;
    char buf[65536];
    for (;;) {
        // Reading until 0 rather than trusting Length also copes with a file that changes size
        // meanwhile. After a failed read, contents holds the part that came before it, so the
        // result must be checked.
        long n = file->Read(buf, sizeof buf);
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        contents.append(buf, static_cast<std::size_t>(n));
    }
}
