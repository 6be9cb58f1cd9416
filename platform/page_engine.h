// Which engine lays out and draws the HTML panes: the page engine of our own
// (platform/engine, the default) or litehtml. The program sets it from the `PageEngine`
// setting; WAVELARK_PAGE_ENGINE=1 (or 0) in the environment overrides it.
#pragma once

enum class PageEngineKind { Litehtml = 0, Own = 1 };

// The choice of the settings (0 litehtml, any other value our own).
void SetPageEngineSetting(unsigned value);
// The engine panes created from now on use: the environment's override, else the setting.
PageEngineKind CurrentPageEngine();
