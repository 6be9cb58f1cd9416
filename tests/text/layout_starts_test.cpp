// Where a layout table's lookups can start on text of "relevant" glyphs (here 1 to 10;
// glyph 50 stands for a mark such text never holds), read from small tables of one
// lookup each, written out word by word.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/text/layout_starts.h"

namespace {

// A table of one lookup of `type` with one subtable of the 16-bit `words`: the header
// names its lookup list at 10, whose one lookup sits at 14 and its subtable at 22.
std::vector<uint8_t> Table(unsigned type, const std::vector<unsigned>& words) {
    std::vector<unsigned> all = {1, 0, 0, 0, 10, /*lookup list*/ 1, 4, /*lookup*/ type, 0, 1, 8};
    all.insert(all.end(), words.begin(), words.end());
    std::vector<uint8_t> bytes;
    for (unsigned w : all) {
        bytes.push_back(uint8_t(w >> 8));
        bytes.push_back(uint8_t(w));
    }
    return bytes;
}

struct Result {
    bool read;
    std::string starts; // the glyphs marked, as "3,4,"
    std::vector<std::pair<unsigned, unsigned>> pairs;
};

Result Read(const std::vector<uint8_t>& table, bool positioning) {
    std::vector<bool> relevant(100, false), starts;
    for (unsigned g = 1; g <= 10; ++g)
        relevant[g] = true;
    Result r;
    r.read =
        text::LayoutStarts(table.data(), table.size(), positioning, {0}, relevant, starts, r.pairs);
    for (unsigned g = 0; g < starts.size(); ++g)
        if (starts[g])
            r.starts += std::to_string(g) + ",";
    return r;
}

TEST(LayoutStartsTest, EachKindOfLookupStartsWhereItCanAct) {
    struct Case {
        const char* name;
        bool positioning;
        unsigned type;
        std::vector<unsigned> words;
        const char* starts;
    };
    const Case cases[] = {
        // Single substitution of glyph 3 (coverage at 6).
        {"single", false, 1, {1, 6, 1, /*coverage*/ 1, 1, 3}, "3,"},
        // Glyph 4 followed by the mark: such text never has it.
        {"context needing a mark", false, 6, {3, 0, 1, 14, 1, 20, 0, 1, 1, 4, 1, 1, 50}, ""},
        // Glyph 4 followed by glyph 5.
        {"context of letters", false, 6, {3, 0, 1, 14, 1, 20, 0, 1, 1, 4, 1, 1, 5}, "4,"},
        // By classes: class 1 (glyph 4) followed by class 2, which holds only the mark.
        {"class rules needing a mark",
         false,
         6,
         {2,
          18,
          24,
          24,
          34,
          3,
          0,
          44,
          0,
          /*coverage*/ 1,
          1,
          4,
          /*input classes*/ 2,
          1,
          4,
          4,
          1,
          /*lookahead classes*/ 2,
          1,
          50,
          50,
          2,
          /*set of class 1*/ 1,
          4,
          /*rule*/ 0,
          1,
          1,
          2,
          0},
         ""},
        // The same rule followed by class 0: any glyph the class definition leaves out.
        {"class rules of letters",
         false,
         6,
         {2,
          18,
          24,
          24,
          34,
          3,
          0,
          44,
          0,
          /*coverage*/ 1,
          1,
          4,
          /*input classes*/ 2,
          1,
          4,
          4,
          1,
          /*lookahead classes*/ 2,
          1,
          50,
          50,
          2,
          /*set of class 1*/ 1,
          4,
          /*rule*/ 0,
          1,
          1,
          0,
          0},
         "4,"},
        // Ligatures from glyph 6: one of two (left to the pairs), one of three.
        {"ligatures", false, 4, {1, 8, 1, 14, 1, 1, 6, 2, 6, 12, 90, 2, 7, 91, 3, 6, 7}, ""},
        // Pair kerning of the first glyph only, then moving the second too.
        {"pair, first only", true, 2, {1, 10, 4, 0, 0, 1, 1, 8}, ""},
        {"pair, both", true, 2, {1, 10, 4, 4, 0, 1, 1, 8}, "8,"},
        // Mark to base: starts at the mark, which such text never has.
        {"mark to base", true, 4, {1, 12, 18, 1, 0, 0, 1, 1, 50, 1, 1, 5}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Result r = Read(Table(c.type, c.words), c.positioning);
        EXPECT_TRUE(r.read);
        EXPECT_EQ(r.starts, c.starts);
        if (std::string(c.name) == "ligatures")
            EXPECT_EQ(r.pairs, (std::vector<std::pair<unsigned, unsigned>>{{6, 6}}));
        else
            EXPECT_TRUE(r.pairs.empty());
    }
}

TEST(LayoutStartsTest, ATableCutShortIsNotRead) {
    std::vector<uint8_t> table = Table(1, {1, 6, 1, 1, 1, 3});
    for (size_t size : {size_t(0), size_t(9), size_t(20), table.size() - 1}) {
        SCOPED_TRACE(size);
        std::vector<uint8_t> cut(table.begin(), table.begin() + long(size));
        EXPECT_FALSE(Read(cut, false).read);
    }
    // An extension lookup that names itself again.
    EXPECT_FALSE(Read(Table(7, {1, 7, 0, 8}), false).read);
}

} // namespace
