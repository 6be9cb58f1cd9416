// Text runs: one per text node, its words, break points and widths in compact arrays.
//
// A run never becomes an object per word. Its words are records in one array shared by
// every run of the page: where the word's bytes lie, how wide it is, and how many spaces
// follow it. White space is processed here once, by the run's white-space mode, so line
// breaking only walks the array.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/computed_style.h"
#include "platform/engine/pod_array.h"
#include "platform/engine/text_metrics.h"

namespace engine {

// One word of a run: `length` bytes at `offset` of the run's text, then `spaces` spaces
// (collapsed to one where white space collapses). A forced line break may follow, or,
// with no space, a place where the line may break all the same (between ideographs, at
// a soft hyphen: the hyphen's bytes then lie between this word and the next, and a
// hyphen is drawn only where the line breaks there).
struct Word {
    uint32_t offset = 0;
    uint16_t length = 0;
    uint16_t spaces : 13 = 0;
    uint16_t soft_break : 1 = 0;   // a line may break after it though no space follows
    uint16_t hyphen : 1 = 0;       // that break is at a soft hyphen
    uint16_t forced_break : 1 = 0; // a line break follows
    float width = 0;               // the word alone, letter-spacing included
    bool break_after() const { return forced_break; }
};

struct TextRun {
    uint32_t first_word = 0;
    uint32_t word_count = 0;
    float space_width = 0;      // one space, word- and letter-spacing included
    bool leading_space = false; // collapsible white space before the first word
    bool wraps = true;          // lines may break at this run's spaces
    bool preserves = false;     // spaces are kept as written (pre, pre-wrap)
    bool transformed = false;   // the text lives in TextRuns::own_text(), not the source
    const char* text = nullptr; // the bytes words' offsets count from
};

struct TextStyle {
    WhiteSpace white_space = WhiteSpace::Normal;
    WordBreak word_break = WordBreak::Normal;
    Hyphens hyphens = Hyphens::Manual;
    TextTransform transform = TextTransform::None;
    float letter_spacing = 0;
    float word_spacing = 0;
};

FontDesc FontOf(const ComputedStyle& style);

// All runs of a page.
class TextRuns {
  public:
    // Breaks `text` into words by the style's white-space mode and measures them.
    // `text` must outlive the runs (it is the document's buffer) unless a transform
    // applies, in which case the transformed copy is held here.
    uint32_t Add(std::string_view text, const TextStyle& style, const FontDesc& font,
                 TextMeasurer& measurer);

    const TextRun& run(uint32_t id) const { return runs_[id]; }
    const Word& word(uint32_t index) const { return words_[index]; }
    std::string_view word_text(const TextRun& run, const Word& w) const {
        return {run.text + w.offset, w.length};
    }
    size_t size() const { return runs_.size(); }
    void Clear();
    size_t memory_bytes() const;

  private:
    PodArray<TextRun> runs_;
    PodArray<Word> words_;
    // Transformed texts, each its own block so earlier pointers stay valid.
    std::vector<std::unique_ptr<char[]>> own_text_;
    std::vector<uint32_t> breaks_; // scratch of Add
    struct Cut {
        uint32_t at, skip; // a word ends at `at`; the next starts `skip` bytes on
        bool hyphen;
    };
    std::vector<Cut> cuts_; // scratch of Add
};

// Counts the code points of UTF-8 text (for letter-spacing).
uint32_t CodePoints(std::string_view utf8);

// The byte length of the grapheme starting at `at` of `utf8`: one code point with the
// combining marks, joiners and variation selectors after it (where a word may be cut).
uint32_t ClusterLength(std::string_view utf8, uint32_t at);

} // namespace engine
