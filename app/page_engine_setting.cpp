// The PageEngine setting: its registry form, handed on to the panes.
#include "app/page_engine_setting.h"

#include "app/settings.h"
#include "platform/page_engine.h"

namespace {
const char16_t kPageEngine[] = u"PageEngine";

bool IsStored(RegKey key) {
    uint32_t size = 0;
    long rc = RegQueryValue(key, kPageEngine, nullptr, nullptr, &size);
    return rc == REG_OK || rc == REG_MORE_DATA;
}
} // namespace

void LoadPageEngineSetting(RegKey key) {
    uint8_t bytes[4] = {};
    uint32_t size = sizeof bytes, type = 0;
    if (RegQueryValue(key, kPageEngine, &type, bytes, &size) == REG_OK && type == REG_DWORD &&
        size == 4)
        g_settings.PageEngine =
            bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(bytes[3]) << 24;
    SetPageEngineSetting(g_settings.PageEngine);
}

void SavePageEngineSetting(RegKey key) {
    uint32_t v = g_settings.PageEngine;
    if (v == 1 && !IsStored(key))
        return;
    uint8_t bytes[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    RegSetValue(key, kPageEngine, REG_DWORD, bytes, 4);
}
