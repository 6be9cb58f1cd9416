// The headless pane's fixed metrics measure text by its characters' columns: a float
// shrinks to its text, which is half an em a column at 20px.
#include "layout/layout_fixture.h"

namespace {

TEST_F(LayoutTest, FixedMetricsGiveWideCharactersAnEmAndMarksNothing) {
    struct Case {
        const char* text;
        float width;
    } cases[] = {
        {"abcd", 40},
        {"\xE4\xB8\xAD\xE6\x96\x87", 40}, // two ideographs
        {"\xE3\x81\x82\xE3\x80\x82", 40}, // hiragana a and an ideographic stop
        {"e\xCC\x81"
         "e\xCC\x81",
         20}, // e and a combining acute, twice
        {"\xEA\xB0\x80"
         "a",
         30}, // a Hangul syllable and a letter
    };
    for (const auto& k : cases) {
        LoadText(EngineWindow(), std::string("<body style='margin:0;font:20px serif'>"
                                             "<span id=f style='float:left'>") +
                                     k.text + "</span>");
        EXPECT_FLOAT_EQ(EngineBox("f").width, k.width) << k.text;
    }
}

} // namespace
