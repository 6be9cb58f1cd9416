// Replacing a whole file by renaming a finished new one over it: the new file gets a
// name of its own beside the old one, and the folder is synced after the rename, so
// that neither a second process saving the same file nor a crash leaves a mixed or a
// vanished file.
#pragma once
#include <string>
#include <string_view>
#include <sys/types.h>

// The ending of the temporary names, "<file>.tmp-<pid>-<n>": whoever sweeps a folder can
// tell them from everything else.
inline constexpr std::string_view kReplaceTempMark = ".tmp-";

// Creates, with O_EXCL, a new file beside `target` named "<target>.tmp-<pid>-<n>" and
// answers its descriptor (-1 on failure); `temp` receives its name. `mode` is given to
// open (the umask applies).
int CreateFileBeside(const std::string& target, mode_t mode, std::string& temp);
// Makes a rename or deletion in the folder holding `path` durable (fsync of the folder).
bool SyncFolderOf(const std::string& path);
// Writes `bytes` to a new file beside `target`, syncs it, renames it over `target` and
// syncs the folder. False when `target` was not replaced; no temporary file is then left.
bool ReplaceFileWith(const std::string& target, std::string_view bytes, mode_t mode);
// True when `name` (without folder) is a temporary name that CreateFileBeside gave for
// the file named `base`; `pid` (when given) receives the id of the process that made it.
bool IsReplaceTempName(std::string_view name, std::string_view base, long* pid = nullptr);
// Deletes the temporary files beside `target` that processes which no longer run left
// (a save cut short by a kill). Files of running processes stay. Answers how many went.
int RemoveDeadTemporaries(const std::string& target);
