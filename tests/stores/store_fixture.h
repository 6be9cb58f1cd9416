// A private device root with the store folder \store\ and default settings per test.
#pragma once
#include "app/settings.h"
#include "platform/device_fs.h"
#include "store/cookies.h"
#include "store/page_cache.h"
#include "support/temp_env.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

// Bytes from hexadecimal text; spaces and line breaks are ignored.
inline std::string Hex(std::string_view text) {
    std::string bytes;
    // Holds the first digit of a pair, or -1 between pairs. "0100" gives the bytes 1 and 0, and a
    // lone digit at the end is dropped.
    int high = -1;
    for (char c : text) {
        int v = (c >= '0' && c <= '9')   ? c - '0'
                : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                         : -1;
        // Skipped characters leave a half-read pair as it is, so "0 1" still gives the single byte
        // 1.
        if (v < 0)
            continue;
        if (high < 0) {
            high = v;
        } else {
            bytes.push_back(static_cast<char>(high * 16 + v));
            high = -1;
        }
    }
    return bytes;
}

// While it lives, every write into a file fails, as on a full disk (files are still
// created, renamed and deleted).
class FullDisk {
  public:
    FullDisk() {
        SetDeviceFileStepHook(
            [](DeviceFileStepKind kind) { return kind != DeviceFileStepKind::Write; });
    }
    ~FullDisk() { SetDeviceFileStepHook({}); }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;
};

class StoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        SetDefaultSettings();
        g_settings.CachePath = u"\\store\\";
        std::filesystem::create_directories(m_env.HostPath("\\store"));
    }
    void TearDown() override {
        SetDeviceFileStepHook({});
        DeleteCacheIndex();
        DeleteCookieStore();
        SetDefaultSettings();
    }

    std::string HostFile(const std::string& name) const {
        return m_env.HostPath("\\store\\" + name);
    }
    void WriteStore(const std::string& name, const std::string& bytes) const {
        m_env.WriteFile(HostFile(name), bytes);
    }
    std::string ReadStore(const std::string& name) const { return m_env.ReadFile(HostFile(name)); }
    bool StoreExists(const std::string& name) const {
        return std::filesystem::exists(HostFile(name));
    }
    // The host path of a device path the stores made.
    std::string Host(const std::u16string& devicePath) const;

    TempEnvironment m_env;
};

// Keeps just the low byte of each UTF-16 unit, so it gives the right name only for characters up
// to U+00FF; the store names used in these tests are ASCII.
inline std::string StoreTest::Host(const std::u16string& devicePath) const {
    std::string narrow;
    for (char16_t c : devicePath)
        narrow.push_back(static_cast<char>(c));
    return m_env.HostPath(narrow);
}
