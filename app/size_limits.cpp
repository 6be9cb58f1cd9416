// The size limits of pages and images: their registry form.
#include "app/size_limits.h"

#include "app/settings.h"

namespace {

struct Limit {
    const char16_t* name;
    uint32_t CSettings::*value;
};

const Limit kLimits[] = {
    {u"MaxPageSize", &CSettings::MaxPageSize},
    {u"MaxImageSize", &CSettings::MaxImageSize},
};

uint32_t Default(const Limit& limit) {
    return CSettings{}.*limit.value;
}

bool IsStored(RegKey key, const char16_t* name) {
    uint32_t size = 0;
    long rc = RegQueryValue(key, name, nullptr, nullptr, &size);
    return rc == REG_OK || rc == REG_MORE_DATA;
}

} // namespace

void LoadSizeLimits(RegKey key) {
    for (const Limit& limit : kLimits) {
        uint8_t bytes[4] = {};
        uint32_t size = sizeof bytes, type = 0;
        if (RegQueryValue(key, limit.name, &type, bytes, &size) != REG_OK || type != REG_DWORD ||
            size != 4)
            continue;
        uint32_t value =
            bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(bytes[3]) << 24;
        g_settings.*limit.value = value ? value : Default(limit);
    }
}

void SaveSizeLimits(RegKey key) {
    for (const Limit& limit : kLimits) {
        uint32_t v = g_settings.*limit.value;
        if (v == Default(limit) && !IsStored(key, limit.name))
            continue;
        uint8_t bytes[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
        RegSetValue(key, limit.name, REG_DWORD, bytes, 4);
    }
}
