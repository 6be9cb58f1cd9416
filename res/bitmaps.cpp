// The bitmap resources by number.
#include "platform/ui_resources.h"
#include "res/bitmaps_data.h"

// Maps a resource number to its XPM lines; an unknown number gives null, which LoadBitmapResource
// turns into an empty result.
const char* const* FindBitmapXpm(unsigned id) {
    switch (id) {
    case 102:
        return kSplash102Xpm;
    case 128:
        return kToolBar128Xpm;
    case 132:
        return kFolderOpen132Xpm;
    case 133:
        return kFolderClosed133Xpm;
    case 134:
        return kDocument134Xpm;
    default:
        return nullptr;
    }
}
