// The pane cuts text into words and spaces exactly as litehtml's own cutting does.
#include <gtest/gtest.h>

#include "platform/html/pane_document.h"

namespace {
class Cuts : public PaneDocument {
  public:
    std::vector<std::string> Pane(const char* text) { return Run(text, false); }
    std::vector<std::string> Litehtml(const char* text) { return Run(text, true); }

  private:
    std::vector<std::string> Run(const char* text, bool theirs) {
        std::vector<std::string> out;
        // The w: and s: marks record which callback a piece came through, so a space handed over
        // as a word fails the comparison even when the text is equal.
        auto word = [&out](const char* w) { out.push_back("w:" + std::string(w)); };
        auto space = [&out](const char* s) { out.push_back("s:" + std::string(s)); };
        // The qualified call bypasses virtual dispatch and runs litehtml's base version on the
        // same object; the unqualified call takes the pane's own. Both get the same callbacks, so
        // the lists differ only where the cutting does.
        if (theirs)
            litehtml::document_container::split_text(text, word, space);
        else
            split_text(text, word, space);
        return out;
    }
};

TEST(SplitWordsTest, CutsAsLitehtmlDoes) {
    Cuts cuts;
    for (const char* text :
         {"", "one", "  two  words ", "tab\there\nnew\r\nline\fform", "\xC2\xA0nbsp\xC2\xA0kept",
          "caf\xC3\xA9 na\xC3\xAFve", "\xE4\xB8\x80\xE4\xBA\x8C\xE4\xB8\x89 mixed\xE4\xB8\x80word",
          "\xE4\xB8\x80", "edge\xE9\xBE\x8C\xE9\xBE\x8D", "emoji \xF0\x9F\x98\x80!",
          "\xE3\x81\x82\xE3\x81\x84 kana stays whole"}) {
        EXPECT_EQ(cuts.Pane(text), cuts.Litehtml(text)) << text;
    }
}
} // namespace
