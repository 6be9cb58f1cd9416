// The text zoom's steps and its registry value.
#include "app/text_zoom.h"

#include <algorithm>
#include <cstdint>

#include "platform/registry.h"
#include "res/strings.h"

namespace {
const char16_t* const kZoomValue = u"Zoom";
// Must stay in ascending order and run from kZoomMin to kZoomMax, since NextZoom takes the first
// step that fits.
constexpr int kSteps[] = {30, 50, 67, 80, 90, 100, 110, 125, 150, 175, 200, 250, 300};
} // namespace

int StoredZoom() {
    RegKey key = nullptr;
    if (RegOpenKey(RegRoot::CurrentUser, LoadStringResource(IDS_PROGRAM_KEY), false, &key) !=
        REG_OK)
        return kDefaultZoom;
    uint8_t b[4] = {};
    uint32_t size = sizeof b, type = 0;
    long rc = RegQueryValue(key, kZoomValue, &type, b, &size);
    // Closed before the result is judged, so that each return below leaves no key open.
    RegCloseKey(key);
    if (rc != REG_OK || size != 4 || type != REG_DWORD)
        return kDefaultZoom;
    uint32_t v = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    // Clamped while still unsigned: 0xFFFFFFFF becomes 300, whereas as an int it would be -1 and
    // become 30.
    return static_cast<int>(std::clamp<uint32_t>(v, kZoomMin, kZoomMax));
}

void StoreZoom(int percent) {
    RegKey key = nullptr;
    if (RegOpenKey(RegRoot::CurrentUser, LoadStringResource(IDS_PROGRAM_KEY), false, &key) !=
        REG_OK)
        return;
    // Clamped before the cast, so a negative percent is stored as 30 and not as a huge number.
    auto v = static_cast<uint32_t>(std::clamp(percent, kZoomMin, kZoomMax));
    uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    RegSetValue(key, kZoomValue, REG_DWORD, b, 4);
    RegCloseKey(key);
}

// percent need not be one of the steps: from 95, zooming in gives 100 and out gives 90. A
// direction of 0 counts as out.
int NextZoom(int percent, int direction) {
    percent = std::clamp(percent, kZoomMin, kZoomMax);
    if (direction > 0) {
        for (int step : kSteps)
            if (step > percent)
                return step;
        // Reached only from 300, where no larger step is left.
        return kZoomMax;
    }
    // Walks backwards, so the first smaller step found is the nearest one.
    for (auto it = std::rbegin(kSteps); it != std::rend(kSteps); ++it)
        if (*it < percent)
            return *it;
    return kZoomMin;
}
