// Fuzz target: Set-Cookie values from a server. The input is split at its first zero
// byte into the request's host and path and the value; the cookie is stored in a
// private device root, the Cookie header is built, and the store is cleared with its
// files. The header stays within its bound and free of control characters, and a stored
// cookie follows the rules.
#include "app/settings.h"
#include "platform/text.h"
#include "store/cookies.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

namespace fs = std::filesystem;

namespace {
void Check(bool ok) {
    if (!ok)
        std::abort();
}

void SetUpOnce() {
    static bool done = [] {
        std::string tmpl = (fs::temp_directory_path() / "wavelark-fuzz-XXXXXX").string();
        if (!mkdtemp(tmpl.data()))
            std::abort();
        fs::create_directories(tmpl + "/root/store");
        setenv("WAVELARK_ROOT", (tmpl + "/root").c_str(), 1);
        static std::string folder = tmpl;
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(folder, ec);
        });
        return true;
    }();
    (void)done;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SetUpOnce();
    SetDefaultSettings();
    g_settings.CachePath = u"\\store\\";
    g_settings.AcceptAlways = 1;
    g_settings.MaxCookies = 3;
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::size_t zero = input.find('\0');
    std::string_view where =
        zero == std::string_view::npos ? std::string_view("h.example/") : input.substr(0, zero);
    std::string_view value = zero == std::string_view::npos ? input : input.substr(zero + 1);
    std::u16string url = u"http://" + AnsiToWide(where);

    CreateCookieStore();
    StoreCookie(url, value);
    StoreCookie(url, value); // the same again replaces it
    StoreCookie(u"http://other.example/", value);
    Check(GetCookieCount() <= 3);
    if (value.find(';') == std::string_view::npos || value.size() > kMaxSetCookieBytes ||
        HasControlCharacter(value))
        Check(GetCookieCount() == 0);
    std::string header;
    bool any = BuildCookieHeader(url, header);
    Check(any == !header.empty() && header.size() <= kMaxCookieBytes);
    // Nothing a server sends can split the Cookie line.
    Check(!HasControlCharacter(header));
    ClearCookies(true);
    DeleteCookieStore();
    return 0;
}
