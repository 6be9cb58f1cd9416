// Media queries answered for a light screen of a given size.
#include "platform/engine/media_query.h"

#include <gtest/gtest.h>

using namespace engine;

// Parses query strings and checks whether they match a described screen. A MediaEnvironment
// carries width, height, a dark-scheme flag and the font size that em lengths are measured in. The
// table covers types, ranges, negation, comma lists and malformed input; the second test changes
// the screen under an already parsed list.
TEST(EngineMediaQuery, AnswersForTheScreen) {
    MediaEnvironment screen{800, 600, false, 16};
    struct Case {
        const char* query;
        bool matches;
    } cases[] = {
        {"", true},
        {"all", true},
        {"screen", true},
        {"print", false},
        {"not print", true},
        {"only screen", true},
        {"tv, screen", true},
        {"speech", false},
        {"screen and (min-width: 600px)", true},
        {"screen and (min-width: 801px)", false},
        {"(max-width: 800px)", true},
        {"(max-width: 40em)", false}, // 640px
        {"(width >= 800px)", true},
        {"(width > 800px)", false},
        {"(400px < width < 900px)", true},
        {"(400px < width <= 700px)", false},
        {"(orientation: landscape)", true},
        {"(orientation: portrait)", false},
        // A light browser: the dark rules of a theme stay off.
        {"(prefers-color-scheme: dark)", false},
        {"(prefers-color-scheme: light)", true},
        {"not all and (prefers-color-scheme: dark)", true},
        {"(color)", true},
        {"(monochrome)", false},
        {"(min-resolution: 2dppx)", false},
        {"(hover: hover)", true},
        {"(unknown-feature: 3)", false},
        {"screen and (min-width", false},
        {"screen and garbage", false},
        {"print, (max-width: 1000px)", true},
        {"(min-aspect-ratio: 16/9)", false},
        {"(min-aspect-ratio: 4/3)", true},
        {"not (max-width: 500px)", true},
    };
    // A comma list matches if one of its queries does, as in "tv, screen". The screen's ratio is
    // 800/600 = 4/3, which meets a 4/3 minimum but not 16/9.
    for (const auto& c : cases)
        EXPECT_EQ(ParseMediaQueryList(c.query).Matches(screen), c.matches) << c.query;
}

TEST(EngineMediaQuery, FollowsTheViewportAndScheme) {
    MediaQueryList narrow = ParseMediaQueryList("(max-width: 600px)");
    // The parsed list holds no screen of its own, so one parse can answer for several: 500 fits
    // the 600px limit, 601 does not.
    EXPECT_TRUE(narrow.Matches({500, 600, false, 16}));
    EXPECT_FALSE(narrow.Matches({601, 600, false, 16}));
    MediaQueryList dark = ParseMediaQueryList("(prefers-color-scheme: dark)");
    EXPECT_TRUE(dark.Matches({800, 600, true, 16}));
}
