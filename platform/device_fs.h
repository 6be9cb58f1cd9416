// The device file system: backslash paths rooted at "\" below the device root
// ($WAVELARK_ROOT, default "/"). Name patterns with * and ? match without regard to case.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The host path of the device root, without a trailing slash ("" for "/").
std::string DeviceRoot();
// "\a\b" -> "<root>/a/b". Forward slashes are accepted as separators too.
std::string DeviceToHostPath(std::u16string_view devicePath);
// The device path of a host path under the device root, or empty when it lies outside.
std::u16string HostToDevicePath(const std::string& hostPath);

struct DeviceFindData {
    std::u16string name; // the entry's name, without directory
    bool isDirectory = false;
    uint64_t size = 0;
    uint64_t creationTime = 0; // file time: 100 ns since 1601-01-01 UTC
};

// True when `name` matches `pattern` (* and ?, case-insensitive).
bool MatchNamePattern(std::u16string_view pattern, std::u16string_view name);
// The first entry matching the last component of `pattern` ("\dir\*emp*"), in the
// directory's own order (sorted by name for repeatability). False when none.
bool FindFirstDeviceFile(std::u16string_view pattern, DeviceFindData& found);
// Every entry of a directory matching `pattern` ("*" for all), sorted by name; "."
// and ".." are left out. False when the directory cannot be read.
bool ListDeviceDirectory(std::u16string_view directory, std::u16string_view pattern,
                         std::vector<DeviceFindData>& entries);

bool DeviceFileExists(std::u16string_view path);
// True when any entry has the name, a symbolic link that leads nowhere too.
bool DeviceNameTaken(std::u16string_view path);
bool DeviceIsDirectory(std::u16string_view path);
bool DeviceDeleteFile(std::u16string_view path);
bool DeviceCreateDirectory(std::u16string_view path);
bool DeviceRenameFile(std::u16string_view from, std::u16string_view to);
// Creation time of a file as a file time; 0 when it cannot be read. (Linux keeps no
// portable birth time; a file's creation is its last content write, which for files
// this program writes once is the same.)
uint64_t DeviceFileCreationTime(std::u16string_view path);

enum class DeviceOpenMode { Read, CreateWrite, ReadWrite };

// An open device file. Every operation answers false (or a short count) on failure.
class DeviceFile {
  public:
    ~DeviceFile();
    DeviceFile(const DeviceFile&) = delete;
    DeviceFile& operator=(const DeviceFile&) = delete;

    static std::unique_ptr<DeviceFile> Open(std::u16string_view path, DeviceOpenMode mode);
    // Opens for reading only a file that really lies below the device root: none when a
    // symbolic link on the way leads outside it.
    static std::unique_ptr<DeviceFile> OpenInsideRoot(std::u16string_view path);

    // Reads up to `size` bytes; answers the count (0 at the end), or -1 on failure.
    long Read(void* buffer, std::size_t size);
    bool Write(const void* data, std::size_t size);
    uint64_t Length() const;
    bool Close();
    const std::u16string& Path() const { return m_path; }
    // The file's name without its directory.
    std::u16string FileName() const;

  private:
    DeviceFile(int fd, std::u16string path) : m_fd(fd), m_path(std::move(path)) {}
    int m_fd;
    std::u16string m_path;
};

// Writes a whole file through a temporary file beside it ("<name>.tmp-<pid>-<n>", a name
// of its own for every write) renamed over the target, then syncs the folder: an
// interrupted write never leaves a truncated file, and two processes saving the same
// file at once never write into one temporary file.
bool DeviceWriteFileAtomically(std::u16string_view path, const void* data, std::size_t size);
// True when `name` (without folder) is a temporary name DeviceWriteFileAtomically gives
// while it writes the file named `base`; one a killed process left behind stays so named.
bool IsDeviceTempNameOf(std::u16string_view name, std::u16string_view base);
// Reads a whole file; false when it cannot be opened or read.
bool DeviceReadFile(std::u16string_view path, std::string& contents);

// Folders that several programs may use at once (the cache folder) are held with a
// lock shared by all of them while they have it open. A program that is alone with a
// folder may tidy it: DeviceHoldFolderAlone answers true when no other program holds
// `folder`, which this one then holds alone until DeviceShareFolder; false (the folder
// is then held shared) when another program holds it too, or it cannot be locked. The
// locks end with the program, a killed one's too.
bool DeviceHoldFolderAlone(std::u16string_view folder);
void DeviceShareFolder(std::u16string_view folder);
// Lets go of every folder held.
void DeviceReleaseFolders();

// The changes a device file operation makes, in the order a replacement makes them.
enum class DeviceFileStepKind { Create, Write, Sync, Rename, SyncFolder, Delete };
// Tests: `hook` runs before each change the device file operations make; answering false
// fails that step as a full disk would. A test may end the process in it to see what a
// crash at that point leaves on disk. An empty function removes the hook.
void SetDeviceFileStepHook(std::function<bool(DeviceFileStepKind)> hook);
// Runs the hook; true when there is none.
bool DeviceFileStep(DeviceFileStepKind kind);
