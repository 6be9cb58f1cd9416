// Which engine lays out and draws the HTML panes: litehtml (the default) or the page
// engine of our own (platform/engine). The program sets it from the `PageEngine` setting;
// WAVELARK_PAGE_ENGINE=1 (or 0) in the environment overrides it, for tests and benchmarks.
#pragma once

enum class PageEngineKind { Litehtml = 0, Own = 1 };

// The choice of the settings (any value but 1 keeps litehtml).
void SetPageEngineSetting(unsigned value);
// The engine panes created from now on use: the environment's override, else the setting.
PageEngineKind CurrentPageEngine();
