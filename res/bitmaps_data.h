// The browser's pictures as XPM text (see tools/draw_bitmaps.py).
#pragma once

extern const char* const kToolBar128Xpm[];
extern const char* const kSplash102Xpm[];
extern const char* const kFolderOpen132Xpm[];
extern const char* const kFolderClosed133Xpm[];
extern const char* const kDocument134Xpm[];
