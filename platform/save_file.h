// Saving a file the user chose, so that a failed save never costs the file that was
// there: the bytes go into a new file beside it, which is renamed over the old one only
// once everything is written and flushed.
#pragma once
#include <cstddef>
#include <string_view>

// Writes `bytes` to the device path `path`. Refuses a directory or anything that is not
// a regular file, and an existing file without write permission. A new file gets the
// usual permissions (0666 less the umask), a replaced one keeps its own; a symbolic link
// is followed and the file it names is replaced. False when nothing was saved; the old
// file (if any) is then untouched and no partial file is left.
bool SaveUserFile(std::u16string_view path, std::string_view bytes);

// Tests: writes fail (as on a full disk) once `bytes` bytes have been written; the
// default, SIZE_MAX, never fails.
void InjectSaveWriteFailure(std::size_t bytes);
