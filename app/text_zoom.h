// The document pane's text zoom across runs: "Zoom", a DWORD of our own under the program
// key, in percent; 100 (the page's own size) when absent. Written when the user changes
// the zoom, only when the program key exists, as the other settings.
#pragma once

constexpr int kDefaultZoom = 100;
constexpr int kZoomMin = 30, kZoomMax = 300;

// The stored zoom, bounded to kZoomMin..kZoomMax; 100 when absent or not a DWORD.
int StoredZoom();
void StoreZoom(int percent);
// The zoom one step in (`direction` 1) or out (-1) from `percent`, within the bounds.
int NextZoom(int percent, int direction);
