// Fuzz target: the Base64 coder. Decoding any bytes or text must not fail
// unsafely; encoding the input and decoding the result gives the input back.
#include "nav/base64.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {
void Check(bool ok) {
    if (!ok)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    uint32_t n = static_cast<uint32_t>(size);
    {
        CBase64 coder;
        if (coder.Decode(data, n))
            Check(coder.GetPlain() != nullptr || coder.PlainLength() == 0);
        // The same bytes as UTF-16 text (each byte one code unit), terminated.
        std::vector<char16_t> text(data, data + size);
        for (char16_t& c : text)
            if (c == 0)
                c = u'A';
        text.push_back(0);
        coder.DecodeText(text.data());
    }
    {
        CBase64 coder, back;
        Check(coder.Encode(data, n));
        const char* encoded = coder.GetText();
        Check(std::strlen(encoded) == coder.TextLength());
        Check(coder.TextLength() == (n + 2) / 3 * 4);
        Check(back.Decode(reinterpret_cast<const uint8_t*>(encoded), coder.TextLength()));
        Check(back.PlainLength() == n);
        Check(n == 0 || std::memcmp(back.GetPlain(), data, n) == 0);
    }
    return 0;
}
