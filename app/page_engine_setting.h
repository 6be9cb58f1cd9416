// The pane engine setting of our own under the program key: `PageEngine` (DWORD, default
// 1). 1 (or any value but 0) lays pages out with the page engine of our own, 0 with
// litehtml. WAVELARK_PAGE_ENGINE in the environment overrides it (platform/page_engine.h).
#pragma once
#include "platform/registry.h"

// Reads the stored value (a missing one keeps the default, and nothing is written for it)
// and hands the choice to the panes.
void LoadPageEngineSetting(RegKey programKey);
// Writes the value when it differs from the default or is stored already.
void SavePageEngineSetting(RegKey programKey);
