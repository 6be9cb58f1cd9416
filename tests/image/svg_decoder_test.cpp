// SVG pictures through the image decoder: the size they take (their own, from the
// viewBox, the default), fitting into the maximum, the pixel bound, broken and foreign
// documents as failures, a drawing again at another size, no fetch of anything a
// document refers to, and a missing SVG library as a failure.
#include <gtest/gtest.h>

#include <string>

#include "image_test_util.h"
#include "platform/linux/image_internal.h"
#include "support/loopback_server.h"

namespace {

Bytes Svg(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// A 100 x 50 picture: a blue square on the left, red on the right, and a black line a
// quarter of a pixel high across the square at y = 40.
const char* kShapes =
    "<svg xmlns='http://www.w3.org/2000/svg' width='100' height='50' viewBox='0 0 100 50'>"
    "<rect width='50' height='50' fill='#2060c0'/><rect x='50' width='50' height='50' "
    "fill='#e03020'/><rect x='10' y='40' width='30' height='0.25' fill='#000'/></svg>";

TEST(SvgDecoder, SizesAndFailures) {
    struct Case {
        const char* what;
        std::string svg;
        DecodeOptions options;
        int result;
        int width, height;
    } cases[] = {
        {"its own width and height", kShapes, {}, kImageOk, 100, 50},
        {"units other than px",
         "<svg xmlns='http://www.w3.org/2000/svg' width='1in' height='0.5in'/>",
         {},
         kImageOk,
         96,
         48},
        {"a viewBox alone: its proportions in the default 300 x 150",
         "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 20 20'/>",
         {},
         kImageOk,
         150,
         150},
        {"no size at all: the default",
         "<?xml version='1.0'?>\n<svg xmlns='http://www.w3.org/2000/svg'/>",
         {},
         kImageOk,
         300,
         150},
        {"fitted into the maximum, proportions kept", kShapes, {24, 40, 40}, kImageOk, 40, 20},
        {"a picture past the pixel bound",
         "<svg xmlns='http://www.w3.org/2000/svg' width='100000' height='100000'/>",
         {},
         kImageErrTooLarge,
         0,
         0},
        {"a document cut short", std::string(kShapes).substr(0, 120), {}, kImageErrCorrupt, 0, 0},
        {"not XML", "<svg <<>> &&", {}, kImageErrCorrupt, 0, 0},
        {"XML that is no drawing",
         "<?xml version='1.0'?><html><body>hi</body></html>",
         {},
         kImageErrFormat,
         0,
         0},
        {"a zero size",
         "<svg xmlns='http://www.w3.org/2000/svg' width='0' height='10'/>",
         {},
         kImageErrCorrupt,
         0,
         0},
    };
    for (const Case& c : cases) {
        Bitmap bitmap;
        EXPECT_EQ(Decode(Svg(c.svg), bitmap, c.options), c.result) << c.what;
        EXPECT_EQ(bitmap.width, c.width) << c.what;
        EXPECT_EQ(bitmap.height, c.height) << c.what;
        EXPECT_EQ(bitmap.vector != nullptr, c.result == kImageOk) << c.what;
        if (c.result == kImageOk) {
            EXPECT_TRUE(bitmap.IsValid()) << c.what;
        }
    }
}

TEST(SvgDecoder, DrawsAgainSharpAtAnotherSize) {
    Bitmap own;
    ASSERT_EQ(Decode(Svg(kShapes), own), kImageOk);
    EXPECT_EQ(PixelAt(own, 25, 10), 0xFF2060C0u);
    EXPECT_EQ(PixelAt(own, 75, 10), 0xFFE03020u);
    // At its own size the line covers a quarter of a row: blended, never black.
    for (int x = 10; x < 40; ++x)
        EXPECT_NE(PixelAt(own, x, 40), 0xFF000000u);

    Bitmap big;
    ASSERT_TRUE(own.vector->Render(400, 200, big));
    ASSERT_EQ(big.width, 400);
    ASSERT_EQ(big.height, 200);
    EXPECT_EQ(PixelAt(big, 100, 20), 0xFF2060C0u);
    EXPECT_EQ(PixelAt(big, 300, 20), 0xFFE03020u);
    // Four times as large the line is one whole row: drawn, not scaled up.
    int black = 0;
    for (int x = 40; x < 160; ++x)
        black += PixelAt(big, x, 160) == 0xFF000000u;
    EXPECT_EQ(black, 120);

    Bitmap refused;
    EXPECT_FALSE(own.vector->Render(100000, 100000, refused)) << "past the pixel bound";
    EXPECT_FALSE(own.vector->Render(0, 10, refused));
    EXPECT_FALSE(refused.IsValid());
}

TEST(SvgDecoder, TransparencyIsKeptApartFromColour) {
    Bitmap b;
    ASSERT_EQ(Decode(Svg("<svg xmlns='http://www.w3.org/2000/svg' width='4' height='4'>"
                         "<rect width='2' height='4' fill='#ff0000' fill-opacity='0.5'/></svg>"),
                     b),
              kImageOk);
    const uint32_t half = PixelAt(b, 0, 0);
    EXPECT_NEAR(int(half >> 24), 128, 2);
    EXPECT_EQ(half & 0xFFFFFF, 0xFF0000u) << "colour not multiplied by alpha";
    EXPECT_EQ(PixelAt(b, 3, 0), 0u) << "where nothing is drawn";
}

// Pictures, sheets and other documents a drawing names are never fetched: the picture
// shows without them.
TEST(SvgDecoder, FetchesNothingItRefersTo) {
    LoopbackServer server(LoopbackServer::Routes({{"/x.png", "HTTP/1.1 404 No\r\n\r\n"}}));
    const std::string url = server.Url("/x.png");
    const std::string svg =
        "<?xml version='1.0'?><?xml-stylesheet href='" + server.Url("/s.css") +
        "'?><svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' "
        "xmlns:xi='http://www.w3.org/2001/XInclude' width='20' height='20'>"
        "<rect width='20' height='20' fill='#00ff00'/>"
        "<image href='" +
        url +
        "' width='20' height='20'/>"
        "<image xlink:href='file:///etc/hostname' width='20' height='20'/>"
        "<use href='" +
        server.Url("/u.svg#a") +
        "'/>"
        "<xi:include href='" +
        server.Url("/inc.xml") + "' parse='text'/></svg>";
    Bitmap b;
    ASSERT_EQ(Decode(Svg(svg), b), kImageOk);
    EXPECT_EQ(PixelAt(b, 10, 10), 0xFF00FF00u);
    EXPECT_TRUE(server.Requests().empty()) << server.Requests().front().target;
}

// The SVG library is opened with the first picture; when it cannot be, every SVG
// picture fails as such, pictures decoded before keep drawing, and the other formats
// decode as ever.
TEST(SvgDecoder, AMissingLibraryIsAnImageFailure) {
    Bitmap before;
    ASSERT_EQ(Decode(Svg(kShapes), before), kImageOk);

    image::SetSvgLibraryName("libwavelark-no-such-svg-library.so.0");
    Bitmap missing;
    missing.width = 9; // must be cleared
    const int result = Decode(Svg(kShapes), missing);
    Bitmap again, png;
    const bool drawn = before.vector->Render(40, 20, again);
    const int pngResult = Decode(ReadFixture("rgb.png"), png);
    image::SetSvgLibraryName(nullptr);

    EXPECT_EQ(result, kImageErrNoLibrary);
    EXPECT_EQ(missing.width, 0);
    EXPECT_EQ(missing.vector, nullptr);
    ASSERT_TRUE(drawn);
    EXPECT_EQ(PixelAt(again, 10, 5), 0xFF2060C0u);
    EXPECT_EQ(pngResult, kImageOk);

    Bitmap restored;
    ASSERT_EQ(Decode(Svg(kShapes), restored), kImageOk);
    EXPECT_EQ(PixelAt(restored, 75, 10), 0xFFE03020u);
}

} // namespace
