// Fuzz target: address cracking and the address operations. The input is read as
// UTF-8 text; every operation must stay inside its buffers and terminate them.
#include "nav/url.h"
#include "platform/text.h"
#include "platform/url_crack.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void Check(bool ok) {
    if (!ok)
        std::abort();
}

// A buffer with guard units after `capacity`, checked to be untouched.
struct Guarded {
    explicit Guarded(std::size_t capacity) : units(capacity + 8, u'\x7777'), cap(capacity) {}
    char16_t* data() { return units.data(); }
    void Verify() const {
        for (std::size_t i = cap; i < units.size(); ++i)
            Check(units[i] == u'\x7777');
        if (cap) {
            bool terminated = false;
            for (std::size_t i = 0; i < cap && !terminated; ++i)
                terminated = units[i] == 0;
            Check(terminated);
        }
    }
    std::vector<char16_t> units;
    std::size_t cap;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size > 4000)
        return 0;
    std::u16string url = AnsiToWide(std::string(reinterpret_cast<const char*>(data), size));
    for (char16_t& c : url)
        if (c == 0)
            c = u' ';

    for (UrlPart part : {UrlPart::Scheme, UrlPart::Host, UrlPart::Path}) {
        for (std::size_t capacity : {std::size_t(1), std::size_t(8), kHostChars, kUrlChars}) {
            Guarded buffer(capacity);
            int scheme = 0;
            if (CrackUrl(url, part, buffer.data(), capacity, &scheme))
                buffer.Verify();
            else
                for (std::size_t i = capacity; i < buffer.units.size(); ++i)
                    Check(buffer.units[i] == u'\x7777');
        }
    }
    CrackedUrl parts;
    CrackUrl(url, parts);

    GetUrlScheme(url);
    GetUrlScheme(url.c_str());
    for (std::size_t capacity : {std::size_t(1), std::size_t(5), kHostChars}) {
        Guarded host(capacity), path(capacity);
        GetUrlHost(url.c_str(), host.data(), capacity);
        GetUrlPath(url.c_str(), path.data(), capacity);
        host.Verify();
        path.Verify();
    }
    GetUrlHost(url);
    GetUrlPath(url);

    // Resolution against a committed base; the input's first line is the base and
    // the rest the address to resolve.
    std::size_t cut = url.find(u'\n');
    std::u16string base = url.substr(0, cut);
    std::u16string rel = cut == std::u16string::npos ? url : url.substr(cut + 1);
    CUrlBase b;
    b.CommitUrl(base);
    b.ResolveUrl(rel);
    Guarded buffer(kUrlChars);
    std::u16string fit = rel.substr(0, kUrlChars - 1);
    std::copy(fit.begin(), fit.end(), buffer.data());
    buffer.data()[fit.size()] = 0;
    b.ResolveUrl(buffer.data(), kUrlChars);
    buffer.Verify();
    return 0;
}
