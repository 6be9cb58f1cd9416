// Times what the crash-safe store writes cost: a lasting cookie renewed (its file, the
// store file written and synced, the old file deleted) against a session cookie renewed
// (no store file), a cached page fetched again (new file, index written and synced, old
// file deleted) against a page added, and a start that tidies a folder of 1000 files that
// no index names. The store folder is a temporary folder on the machine's own disk.
//
//   cmake --build build --target bench_store_writes && build/tests/bench_store_writes
//
// Each figure is the median of its rounds, in microseconds.
#include "app/settings.h"
#include "store/cookies.h"
#include "store/page_cache.h"
#include "support/temp_env.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double MedianMicroseconds(int rounds, const std::function<void(int)>& work) {
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i) {
        auto start = Clock::now();
        work(i);
        times.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

const std::u16string kPage = u"http://127.0.0.1/account/home.html";

} // namespace

int main() {
    TempEnvironment env;
    SetDefaultSettings();
    g_settings.CachePath = u"\\store\\";
    g_settings.AcceptAlways = 1;
    std::filesystem::create_directories(env.HostPath("\\store"));
    CreateCookieStore();
    CreateCacheIndex();
    // A store of 50 lasting cookies and an index of 100 pages of 4 KB.
    for (int i = 0; i < 50; ++i)
        StoreCookie(kPage, "K" + std::to_string(i) + "=v; path=/; Max-Age=3600");
    const std::string body(4096, 'x');
    for (int i = 0; i < 100; ++i)
        AddToCache(u"http://127.0.0.1/p" + std::u16string(1, u'a' + i % 26) +
                       std::u16string(1, u'a' + i / 26),
                   body.data(), static_cast<uint32_t>(body.size()));

    const int rounds = 200;
    double lasting = MedianMicroseconds(rounds, [](int i) {
        StoreCookie(kPage, "K7=" + std::to_string(i) + "; path=/; Max-Age=3600");
    });
    double session = MedianMicroseconds(
        rounds, [](int i) { StoreCookie(kPage, "S=" + std::to_string(i) + "; path=/"); });
    double refetch = MedianMicroseconds(rounds, [&](int) {
        AddToCache(u"http://127.0.0.1/paa", body.data(), static_cast<uint32_t>(body.size()));
    });
    g_settings.CacheSize = 512000000;
    double added = MedianMicroseconds(rounds, [&](int i) {
        AddToCache(u"http://127.0.0.1/new" + std::u16string(1, u'a' + i % 26) +
                       std::u16string(1, u'a' + i / 26 % 26) + std::u16string(1, u'a' + i / 676),
                   body.data(), static_cast<uint32_t>(body.size()));
    });
    SaveCacheIndex();
    SaveCookies();
    ClearCache(false);
    DeleteCacheIndex();
    ClearCookies(false);
    DeleteCookieStore();

    for (int i = 0; i < 1000; ++i)
        env.WriteFile(env.HostPath("\\store\\c1" + std::to_string(100000 + i) + ".cac"), "orphan");
    auto start = Clock::now();
    CreateCacheIndex();
    LoadCacheIndex();
    CreateCookieStore();
    LoadCookies();
    double sweep = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
    DeleteCacheIndex();
    DeleteCookieStore();

    std::printf("lasting cookie renewed (50 in the store): %.0f us\n", lasting);
    std::printf("session cookie renewed:                   %.0f us\n", session);
    std::printf("cached page fetched again (100 indexed):  %.0f us\n", refetch);
    std::printf("page added to the cache:                  %.0f us\n", added);
    std::printf("start tidying 1000 unindexed files:       %.0f us\n", sweep);
    return 0;
}
