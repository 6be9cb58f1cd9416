// The secure-page settings: registry form, and their hand-over to the session.
#include "app/secure_settings.h"

#include "app/settings.h"
#include "platform/internet.h"

#include <algorithm>
#include <cstdio>

namespace {

const char16_t kSecureHttp[] = u"SecureHttp";
const char16_t kSecureCaFile[] = u"SecureCaFile";
// A path may be longer than the program's other texts.
constexpr std::size_t kMaxPathChars = 1023;

// Asks for the size only, without a data buffer; REG_MORE_DATA therefore also proves that the
// value exists.
bool IsStored(RegKey key, const char16_t* name) {
    uint32_t size = 0;
    long rc = RegQueryValue(key, name, nullptr, nullptr, &size);
    return rc == REG_OK || rc == REG_MORE_DATA;
}

} // namespace

void LoadSecureSettings(RegKey key) {
    uint8_t bytes[4] = {};
    uint32_t size = sizeof bytes, type = 0;
    // Type and length must both fit, otherwise the setting keeps its value. The bytes are joined
    // lowest first, and the top one is widened before its shift so that it cannot run into the
    // sign bit of an int.
    if (RegQueryValue(key, kSecureHttp, &type, bytes, &size) == REG_OK && type == REG_DWORD &&
        size == 4)
        g_settings.SecureHttp =
            bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(bytes[3]) << 24;

    char16_t text[kMaxPathChars + 1] = {};
    size = sizeof text;
    if (RegQueryValue(key, kSecureCaFile, &type, text, &size) == REG_OK && type == REG_SZ) {
        // The size comes back in bytes, so half of it is the number of characters. The loop below
        // stops at the first zero, which keeps the terminator out of the string and also copes
        // with a value stored without one.
        std::size_t units = std::min<std::size_t>(size / 2, kMaxPathChars);
        std::size_t len = 0;
        while (len < units && text[len])
            ++len;
        g_settings.SecureCaFile.assign(text, len);
    }
}

void SaveSecureSettings(RegKey key) {
    // Zero must be written over a stored 1, or the next start would switch secure pages on again.
    if (g_settings.SecureHttp != 0 || IsStored(key, kSecureHttp)) {
        uint32_t v = g_settings.SecureHttp;
        uint8_t bytes[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
        RegSetValue(key, kSecureHttp, REG_DWORD, bytes, 4);
    }
    if (!g_settings.SecureCaFile.empty() || IsStored(key, kSecureCaFile)) {
        // Cut so that text and terminator fit the buffer LoadSecureSettings reads into.
        std::u16string stored = g_settings.SecureCaFile.substr(0, kMaxPathChars);
        RegSetValue(key, kSecureCaFile, REG_SZ, stored.c_str(),
                    static_cast<uint32_t>((stored.size() + 1) * sizeof(char16_t)));
    }
}

void ApplySecureSettings(InternetSession& session) {
    bool on = g_settings.SecureHttp != 0;
    // With secure pages off an empty path is handed over instead of the stored one. A failure is
    // only reported; the session stays in use.
    if (!session.SetSecureOptions(on, on ? g_settings.SecureCaFile : std::u16string()))
        std::fprintf(stderr, "wavelark: the certificate file named by SecureCaFile cannot be "
                             "read; only the system's authorities are trusted\n");
}
