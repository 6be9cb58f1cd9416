// Saving a user's file through a temporary file beside it and a rename.
#include "platform/save_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/device_fs.h"
#include "platform/linux/replace_file.h"

namespace {
std::atomic<std::size_t> g_failAfter{SIZE_MAX};

bool WriteAll(int fd, std::string_view bytes) {
    std::size_t written = 0;
    const std::size_t failAfter = g_failAfter.load();
    while (written < bytes.size()) {
        std::size_t chunk = std::min<std::size_t>(bytes.size() - written, 1 << 20);
        if (written + chunk > failAfter) {
            chunk = failAfter - written;
            if (chunk == 0) {
                errno = ENOSPC;
                return false;
            }
        }
        ssize_t n = ::write(fd, bytes.data() + written, chunk);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        written += static_cast<std::size_t>(n);
    }
    return true;
}

// A fresh name beside `target` that no file has: ".<name>.save<n>".
int CreateTemporary(const std::string& target, std::string& temp) {
    std::size_t slash = target.rfind('/');
    std::string dir = slash == std::string::npos ? std::string(".") : target.substr(0, slash);
    std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        temp = dir + "/." + name + ".save" + std::to_string(::getpid()) + "-" +
               std::to_string(attempt);
        int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}
} // namespace

void InjectSaveWriteFailure(std::size_t bytes) {
    g_failAfter = bytes;
}

bool SaveUserFile(std::u16string_view path, std::string_view bytes) {
    std::string host = DeviceToHostPath(path);
    if (host.empty() || host.back() == '/')
        return false;
    struct stat st {};
    bool exists = ::lstat(host.c_str(), &st) == 0;
    if (exists && S_ISLNK(st.st_mode)) {
        char real[PATH_MAX];
        if (!::realpath(host.c_str(), real) || ::stat(real, &st) != 0)
            return false; // a link to nothing: which file would be meant is unclear
        host = real;
    }
    if (exists) {
        if (!S_ISREG(st.st_mode))
            return false;
        // Write protection is the user's word, even for a user whom the system would let
        // write anyway.
        if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(host.c_str(), W_OK) != 0)
            return false;
    }
    std::string temp;
    int fd = CreateTemporary(host, temp);
    if (fd < 0)
        return false;
    bool ok = true;
    if (exists) {
        ok = ::fchmod(fd, st.st_mode & 07777) == 0;
        if (::fchown(fd, st.st_uid, st.st_gid) != 0) {
            // Another owner cannot be given away; the file stays the user's.
        }
    }
    ok = ok && WriteAll(fd, bytes) && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (ok && ::rename(temp.c_str(), host.c_str()) == 0) {
        SyncFolderOf(host);
        return true;
    }
    ::unlink(temp.c_str());
    return false;
}
