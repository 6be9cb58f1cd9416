// Tool bar 128: 16 x 16 buttons with their images from bitmap 128, one per position.
#include "platform/ui_resources.h"

namespace {
const ToolBarResource kToolBar128 = {
    16,
    16,
    128,
    {32790, 32791, 32775, 32792, 32793, 32794, 32782, 32786, 32787, 32788, 32785, 32771, 57665,
     32799},
};
} // namespace

const ToolBarResource* FindToolBarResource(unsigned id) {
    return id == 128 ? &kToolBar128 : nullptr;
}
