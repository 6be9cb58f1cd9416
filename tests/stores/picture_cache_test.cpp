// The picture cache's bound: bytes, not entries; the least recently used go first.
#include "store/picture_cache.h"

#include <gtest/gtest.h>

namespace {

std::shared_ptr<const Bitmap> Picture(int side, uint32_t colour = 0xFF102030) {
    auto b = std::make_shared<Bitmap>();
    b->width = b->height = side;
    b->pixels.assign(static_cast<std::size_t>(side) * side, colour);
    return b;
}

TEST(PictureCacheStore, KeepsWithinItsBytesDroppingTheLeastRecentlyUsed) {
    const std::size_t one = CPictureCache::EntryBytes(u"http://h/a.png", *Picture(20));
    CPictureCache cache(one * 4 + one / 2); // room for four such pictures
    for (char16_t c : std::u16string(u"abcd"))
        cache.Store(std::u16string(u"http://h/") + c + u".png", Picture(20));
    EXPECT_EQ(cache.Count(), 4u);
    ASSERT_NE(cache.Find(u"http://h/a.png"), nullptr); // a is now the most recent
    cache.Store(u"http://h/e.png", Picture(20));
    EXPECT_EQ(cache.Count(), 4u);
    EXPECT_LE(cache.Bytes(), cache.MaxBytes());
    EXPECT_EQ(cache.Find(u"http://h/b.png"), nullptr); // the least recently used went
    for (const char16_t* kept : {u"http://h/a.png", u"http://h/c.png", u"http://h/e.png"})
        EXPECT_NE(cache.Find(kept), nullptr);

    // A lower bound drops until it fits; a cleared cache holds nothing.
    cache.SetMaxBytes(one * 2);
    EXPECT_LE(cache.Bytes(), one * 2);
    EXPECT_EQ(cache.Count(), 2u);
    cache.Clear();
    EXPECT_EQ(cache.Count(), 0u);
    EXPECT_EQ(cache.Bytes(), 0u);
}

TEST(PictureCacheStore, StoringAgainReplacesAndOversizedOrEmptyPicturesAreNotKept) {
    CPictureCache cache(1u << 20);
    cache.Store(u"http://h/a.png", Picture(10, 1));
    const std::size_t bytes = cache.Bytes();
    cache.Store(u"http://h/a.png", Picture(10, 2));
    EXPECT_EQ(cache.Count(), 1u);
    EXPECT_EQ(cache.Bytes(), bytes);
    EXPECT_EQ(cache.Find(u"http://h/a.png")->pixels[0], 2u);

    // More than a quarter of the bound would push out the many small ones.
    cache.Store(u"http://h/big.png", Picture(300));
    EXPECT_EQ(cache.Find(u"http://h/big.png"), nullptr);
    cache.Store(u"http://h/none.png", std::make_shared<Bitmap>());
    cache.Store(u"http://h/null.png", nullptr);
    EXPECT_EQ(cache.Count(), 1u);
    // Storing a picture that is not kept forgets the one kept before under its address.
    cache.Store(u"http://h/a.png", Picture(300));
    EXPECT_EQ(cache.Count(), 0u);
    EXPECT_EQ(cache.Bytes(), 0u);
}

} // namespace
