// Fitting into the maximum size and the 8- and 24-bit requests.
#include "image_test_util.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

namespace {

struct FitCase {
    int32_t w, h;
    uint32_t maxW, maxH;
    int wantW, wantH;
};

class FitTest : public testing::TestWithParam<FitCase> {};

TEST_P(FitTest, KeepsAspectRatioAndNeverEnlarges) {
    const FitCase& c = GetParam();
    Bytes bmp = MakeBmp24(c.w, c.h, [](int, int) { return 0x336699u; });
    Bitmap bitmap;
    DecodeOptions o;
    o.maxWidth = c.maxW;
    o.maxHeight = c.maxH;
    ASSERT_EQ(Decode(bmp, bitmap, o), kImageOk);
    EXPECT_EQ(bitmap.width, c.wantW);
    EXPECT_EQ(bitmap.height, c.wantH);
    ASSERT_EQ(bitmap.pixels.size(), static_cast<std::size_t>(c.wantW) * c.wantH);
    for (uint32_t px : bitmap.pixels)
        ASSERT_EQ(px, 0xFF336699u); // a flat colour stays exact
}

INSTANTIATE_TEST_SUITE_P(Sizes, FitTest,
                         testing::Values(FitCase{16, 12, 1000, 1000, 16, 12}, // fits already
                                         FitCase{16, 12, 8, 8, 8, 6},         // width limits
                                         FitCase{10, 40, 1000, 20, 5, 20},    // height limits
                                         FitCase{40, 10, 20, 1000, 20, 5},
                                         FitCase{300, 1, 100, 100, 100, 1}, // never below 1
                                         FitCase{1, 300, 100, 100, 1, 100},
                                         FitCase{2000, 10, 0, 0, 2000, 10}, // 0: no limit
                                         FitCase{2000, 10, 0, 5, 1000, 5}));

TEST(ImageFit, ShrinkingAveragesThePixelsItJoins) {
    // Black and white columns, shrunk to half the width: every pixel mid grey.
    Bytes bmp = MakeBmp24(8, 2, [](int x, int) { return x % 2 ? 0xFFFFFFu : 0u; });
    Bitmap bitmap;
    DecodeOptions o;
    o.maxWidth = 4;
    ASSERT_EQ(Decode(bmp, bitmap, o), kImageOk);
    ASSERT_EQ(bitmap.width, 4);
    ASSERT_EQ(bitmap.height, 1);
    for (uint32_t px : bitmap.pixels)
        EXPECT_EQ(px, 0xFF808080u);
}

TEST(ImageFit, SparseRunLengthRowsAverageWithTheirSkippedPixels) {
    // 4000 x 2: the bottom row's left half red (eight runs of 250), everything else
    // skipped by line ends and the bitmap end. Fitted to 2 x 1, the left pixel is
    // half covered by red and the right one not at all.
    Bytes runs;
    for (int i = 0; i < 8; ++i)
        runs.insert(runs.end(), {250, 0});
    runs.insert(runs.end(), {0, 0, 0, 1});
    Bytes bmp = MakeRle8(4000, 2, {0xFF0000}, runs);
    Bitmap bitmap;
    DecodeOptions o;
    o.maxWidth = 2;
    ASSERT_EQ(Decode(bmp, bitmap, o), kImageOk);
    ASSERT_EQ(bitmap.width, 2);
    ASSERT_EQ(bitmap.height, 1);
    EXPECT_EQ(PixelAt(bitmap, 0, 0), 0x80FF0000u);
    EXPECT_EQ(PixelAt(bitmap, 1, 0), 0u);
}

TEST(ImageFit, LargeJpegIsDecodedToTheFittedSize) {
    Bytes jpg = ReadFixture("large.jpg"); // 1600 x 1200, the quarter pattern
    Bitmap bitmap;
    ASSERT_EQ(Decode(jpg, bitmap), kImageOk);
    EXPECT_EQ(bitmap.width, 1000);
    EXPECT_EQ(bitmap.height, 750);
    DecodeOptions small;
    small.maxWidth = small.maxHeight = 100;
    ASSERT_EQ(Decode(jpg, bitmap, small), kImageOk);
    ASSERT_EQ(bitmap.width, 100);
    ASSERT_EQ(bitmap.height, 75);
    auto near = [](uint32_t px, uint32_t want) {
        for (int s = 0; s < 24; s += 8)
            if (std::abs(int((px >> s) & 0xFF) - int((want >> s) & 0xFF)) > 16)
                return false;
        return true;
    };
    EXPECT_TRUE(near(PixelAt(bitmap, 10, 10), 0xFF0000u));
    EXPECT_TRUE(near(PixelAt(bitmap, 90, 10), 0x00FF00u));
    EXPECT_TRUE(near(PixelAt(bitmap, 10, 65), 0x0000FFu));
    EXPECT_TRUE(near(PixelAt(bitmap, 90, 65), 0xFFFFFFu));
}

TEST(ImageFit, BottomUpBmpShrinksTheRightWayUp) {
    Bytes bmp = MakeBmp24(30, 30, [](int, int y) { return y < 15 ? 0xFF0000u : 0x0000FFu; });
    Bitmap bitmap;
    DecodeOptions o;
    o.maxWidth = o.maxHeight = 10;
    ASSERT_EQ(Decode(bmp, bitmap, o), kImageOk);
    ASSERT_EQ(bitmap.height, 10);
    EXPECT_EQ(PixelAt(bitmap, 5, 0), 0xFFFF0000u);
    EXPECT_EQ(PixelAt(bitmap, 5, 9), 0xFF0000FFu);
}

// 64 x 64 with 4096 colours: more than a palette holds.
Bytes ManyColours() {
    return MakeBmp24(64, 64, [](int x, int y) {
        return static_cast<uint32_t>(x * 4) << 16 | static_cast<uint32_t>(y * 4) << 8 |
               static_cast<uint32_t>((x ^ y) * 4);
    });
}

std::set<uint32_t> Colours(const Bitmap& b) {
    return {b.pixels.begin(), b.pixels.end()};
}

TEST(ImageDepth, EightBitsReduceToAtMost256ColoursCloseToTheOriginal) {
    Bytes bmp = ManyColours();
    Bitmap full, reduced;
    ASSERT_EQ(Decode(bmp, full), kImageOk);
    EXPECT_GT(Colours(full).size(), 256u);
    DecodeOptions eight;
    eight.bitDepth = 8;
    ASSERT_EQ(Decode(bmp, reduced, eight), kImageOk);
    ASSERT_EQ(reduced.pixels.size(), full.pixels.size());
    EXPECT_LE(Colours(reduced).size(), 256u);
    EXPECT_GT(Colours(reduced).size(), 64u); // the palette is put to use
    double error = 0;
    for (std::size_t i = 0; i < full.pixels.size(); ++i) {
        ASSERT_EQ(reduced.pixels[i] >> 24, 0xFFu);
        for (int s = 0; s < 24; s += 8)
            error +=
                std::abs(int((full.pixels[i] >> s) & 0xFF) - int((reduced.pixels[i] >> s) & 0xFF));
    }
    EXPECT_LT(error / (full.pixels.size() * 3), 12.0);
}

TEST(ImageDepth, EightBitsKeepAFewColoursExactlyAndTransparencyAllOrNothing) {
    Bitmap full, reduced;
    DecodeOptions eight;
    eight.bitDepth = 8;
    ASSERT_EQ(Decode(ReadFixture("palette.png"), full), kImageOk);
    ASSERT_EQ(Decode(ReadFixture("palette.png"), reduced, eight), kImageOk);
    for (uint32_t& px : full.pixels) // any fully transparent pixel is the same
        if (!(px >> 24))
            px = 0;
    EXPECT_EQ(reduced.pixels, full.pixels);
    // Shrunk, the transparent and opaque quarters blend at the seams; at 8 bits each
    // pixel is then either fully transparent or fully opaque.
    eight.maxWidth = 5;
    ASSERT_EQ(Decode(ReadFixture("rgba.png"), reduced, eight), kImageOk);
    for (uint32_t px : reduced.pixels)
        EXPECT_TRUE(px == 0 || (px >> 24) == 0xFF) << px;
}

TEST(ImageDepth, OnlyEightAndTwentyFourBitsAreAccepted) {
    Bytes bmp = ReadFixture("rgb24.bmp");
    for (uint16_t depth : {0, 1, 4, 16, 32}) {
        Bitmap bitmap;
        DecodeOptions o;
        o.bitDepth = depth;
        EXPECT_EQ(Decode(bmp, bitmap, o), kImageErrParam) << depth;
    }
}

} // namespace
