// The size limits of our own under the program key: `MaxPageSize` (DWORD, bytes, default
// 64 MB) bounds what one page may grow to in memory, `MaxImageSize` (DWORD, bytes,
// default 16 MB) what one inline image may. A longer answer is read up to the limit and
// ends as cut, with a message that names the limit. A stored 0 keeps the default.
#pragma once
#include "platform/registry.h"

// Reads the values that are stored; a missing one keeps its default and nothing is
// written for it.
void LoadSizeLimits(RegKey programKey);
// Writes each value that differs from its default or is stored already.
void SaveSizeLimits(RegKey programKey);
