// Folder locks: one open descriptor per folder, locked with flock (shared while the
// program uses the folder, exclusive while it tidies it alone).
#include "platform/device_fs.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <string>

namespace {
std::mutex g_folderLock;
std::map<std::string, int> g_folders; // host path -> descriptor holding the lock

int FolderDescriptorLocked(const std::string& host) {
    auto it = g_folders.find(host);
    if (it != g_folders.end())
        return it->second;
    int fd = ::open(host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0)
        g_folders[host] = fd;
    return fd;
}

int Flock(int fd, int operation) {
    int rc;
    do
        rc = ::flock(fd, operation);
    while (rc != 0 && errno == EINTR);
    return rc;
}
} // namespace

bool DeviceHoldFolderAlone(std::u16string_view folder) {
    std::lock_guard<std::mutex> lock(g_folderLock);
    int fd = FolderDescriptorLocked(DeviceToHostPath(folder));
    if (fd < 0)
        return false;
    // Turning a shared lock into an exclusive one gives the shared one up first; when the
    // exclusive one is refused, the shared one is taken again.
    if (Flock(fd, LOCK_EX | LOCK_NB) == 0)
        return true;
    Flock(fd, LOCK_SH);
    return false;
}

void DeviceShareFolder(std::u16string_view folder) {
    std::lock_guard<std::mutex> lock(g_folderLock);
    int fd = FolderDescriptorLocked(DeviceToHostPath(folder));
    if (fd >= 0)
        Flock(fd, LOCK_SH);
}

void DeviceReleaseFolders() {
    std::lock_guard<std::mutex> lock(g_folderLock);
    for (const auto& [path, fd] : g_folders)
        ::close(fd);
    g_folders.clear();
}
