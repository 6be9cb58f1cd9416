// Whole-file replacement through a uniquely named file beside the old one.
#include "platform/linux/replace_file.h"

#include "platform/device_fs.h"

#include <atomic>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <string>

namespace {
// Writes complete new contents under a temporary name and then renames that file over the target,
// so a reader finds either the old file or the new one. ReplaceFileWith gets its file from
// CreateFileBeside and, after the rename, calls SyncFolderOf. RemoveDeadTemporaries clears up
// after processes that died in between, using IsReplaceTempName to recognise the names. The
// counter here is shared by all threads and makes each attempted name differ within the process.
std::atomic<unsigned> g_tempCounter{0};

bool AllDigits(std::string_view text) {
    if (text.empty())
        return false;
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}
} // namespace

int CreateFileBeside(const std::string& target, mode_t mode, std::string& temp) {
    // The process id keeps two programs apart, the counter two threads of one; a name
    // left by a killed run with the same id is passed over.
    const std::string stem =
        target + std::string(kReplaceTempMark) + std::to_string(::getpid()) + "-";
    for (unsigned attempt = 0; attempt < 1000; ++attempt) {
        temp = stem + std::to_string(g_tempCounter.fetch_add(1));
        int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
        // Only a name already taken is worth another attempt; a missing folder or a full disk
        // would fail for the next name too.
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

bool SyncFolderOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    // "a.reg" gives ".", "/a.reg" gives "/" and "/x/a.reg" gives "/x".
    std::string folder = slash == std::string::npos ? std::string(".")
                         : slash == 0               ? std::string("/")
                                                    : path.substr(0, slash);
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

bool ReplaceFileWith(const std::string& target, std::string_view bytes, mode_t mode) {
    std::string temp;
    // DeviceFileStep is asked before each stage, and a false answer is treated as if that stage
    // had failed.
    if (!DeviceFileStep(DeviceFileStepKind::Create))
        return false;
    int fd = CreateFileBeside(target, mode, temp);
    if (fd < 0)
        return false;
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    bool ok = true;
    while (ok && left > 0) {
        if (!DeviceFileStep(DeviceFileStepKind::Write)) {
            errno = ENOSPC;
            ok = false;
            break;
        }
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ok = false;
            break;
        }
        // write may take fewer bytes than asked, so the loop goes on from where it stopped.
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    // The data must be on disk before the rename; otherwise a power cut could leave the target's
    // name on an incomplete file.
    ok = ok && DeviceFileStep(DeviceFileStepKind::Sync) && ::fsync(fd) == 0;
    // close stands first so that the descriptor is released even after an earlier failure, and its
    // own error still counts.
    ok = (::close(fd) == 0) && ok;
    if (ok && DeviceFileStep(DeviceFileStepKind::Rename) &&
        ::rename(temp.c_str(), target.c_str()) == 0) {
        // A folder that cannot be synced still holds the new file; only a power cut
        // could take the rename back.
        if (DeviceFileStep(DeviceFileStepKind::SyncFolder))
            SyncFolderOf(target);
        return true;
    }
    ::unlink(temp.c_str());
    return false;
}

// For base "registry.reg", the name "registry.reg.tmp-123-4" matches and gives pid 123.
bool IsReplaceTempName(std::string_view name, std::string_view base, long* pid) {
    if (name.size() <= base.size() + kReplaceTempMark.size() || name.substr(0, base.size()) != base)
        return false;
    std::string_view rest = name.substr(base.size());
    if (rest.substr(0, kReplaceTempMark.size()) != kReplaceTempMark)
        return false;
    rest.remove_prefix(kReplaceTempMark.size());
    std::size_t dash = rest.find('-');
    // Both numbers must be present and purely digits, so "-4", "123-" and "123-4-5" are refused.
    // At most ten digits of pid keep stol in range where long has 64 bits.
    if (dash == std::string_view::npos || dash > 10 || !AllDigits(rest.substr(0, dash)) ||
        !AllDigits(rest.substr(dash + 1)))
        return false;
    if (pid)
        *pid = std::stol(std::string(rest.substr(0, dash)));
    return true;
}

int RemoveDeadTemporaries(const std::string& target) {
    std::size_t slash = target.rfind('/');
    std::string folder = slash == std::string::npos ? "." : target.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return 0;
    int removed = 0;
    while (dirent* entry = ::readdir(dir)) {
        long pid = 0;
        // A pid of zero or below would make kill address process groups instead of one process.
        if (!IsReplaceTempName(entry->d_name, base, &pid) || pid <= 0)
            continue;
        // No such process: nobody writes this file any more.
        if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH)
            continue;
        removed += ::unlink((folder + entry->d_name).c_str()) == 0;
    }
    ::closedir(dir);
    return removed;
}
