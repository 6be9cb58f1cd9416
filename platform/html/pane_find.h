// Find in page and the reading place, over a laid-out page of the pane document. The find
// text is plain text: no character has a special meaning. Letters match without regard
// to case (ASCII, Latin-1, Latin Extended-A, Greek and Cyrillic), and a run of white space
// matches any run of white space between words.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/box_tree.h"

class EnginePaneDocument;

// The text of `text` for comparing: letters folded to lower case, byte for byte as long.
std::string FoldCase(std::string_view text);

class PaneFind {
  public:
    struct Box {
        int x = 0, y = 0, width = 0, height = 0;
    };
    // Part of a match in one Text box: bytes [from, from + length) of its text.
    struct Piece {
        engine::BoxId box = engine::kNoBox;
        size_t from = 0, length = 0;
    };
    // At most this many matches are kept; the status then says "N+".
    static constexpr size_t kMaxMatches = 10000;

    // Looks for `text` on the page; the current match is none until a step.
    size_t Search(EnginePaneDocument& doc, std::string_view text);
    // Goes to the next or previous match, wrapping round the page. From no current match
    // it goes to the first match that starts at or below `top` (previous: the last above
    // it). False when there is no match.
    bool Step(bool previous, int top);
    void Clear();
    // Searches the same text again on the page as it is now (after a rebuild), keeping
    // the current match's number.
    void Refresh(EnginePaneDocument& doc);

    const std::string& Text() const { return m_text; }
    size_t Count() const { return m_matches.size(); }
    int Current() const { return m_current; }
    bool Searched() const { return m_searched; }
    // "3 of 7", "not found", or "" before any search.
    std::string Result() const;
    // True when the page changed since the search (the matches are gone).
    bool Stale(const EnginePaneDocument& doc) const;

    // The boxes of match `index` in page coordinates (measured again after a layout).
    const std::vector<Box>& Boxes(size_t index);
    const std::vector<Piece>& Pieces(size_t index) const { return m_matches[index].pieces; }
    // The scroll position that shows the current match in a view `height` high scrolled
    // to `scroll`: unchanged when the match is in view, else the match a third down.
    int ScrollFor(int scroll, int height);
    // The same across: the horizontal scroll position that shows the current match in a
    // view `width` wide scrolled to `scroll`.
    int ScrollForX(int scroll, int width);

  private:
    // A piece of the searched text: hay bytes [start, start + length) come from bytes
    // [from, from + sourceLength) of a box's text (a run of blanks
    // collapsed to one space has a longer source).
    struct Segment {
        engine::BoxId box = engine::kNoBox;
        size_t start = 0, length = 0, from = 0, sourceLength = 0;
    };
    void Begin(std::string_view text);
    // Finds the folded `needle` in the shown text `hay` and keeps the matches' pieces.
    size_t Collect(const std::string& needle, const std::string& hay,
                   const std::vector<Segment>& segments);
    unsigned LayoutCount() const;
    struct Match {
        std::vector<Piece> pieces;
        std::vector<Box> boxes;
        unsigned measuredAt = 0; // the layout count the boxes are of
        bool measured = false;
    };
    EnginePaneDocument* m_engine = nullptr;
    unsigned m_tree = 0; // the engine page's box tree searched (its TreeCount)
    std::string m_text;
    std::vector<Match> m_matches;
    bool m_capped = false;
    bool m_searched = false;
    int m_current = -1;
};

// Where the reader is: the first leaf that shows at the top of the view, and how far into
// it the view's top edge lies. Survives a new layout and a rebuild of the same page.
// A leaf is a node (a text node, of which `word` is the word, or a replaced element), and
// the place lies within the line that shows it.
struct ReadingPlace {
    size_t leaf = 0;
    size_t word = 0;
    double within = 0; // 0..1 of the leaf's height; below every leaf: px above the end
    bool top = true;   // the view is at the page's top
};
ReadingPlace ReadingPlaceAt(const EnginePaneDocument& doc, int scroll);
int ScrollForPlace(const EnginePaneDocument& doc, const ReadingPlace& place);

constexpr int kMinZoom = 30, kMaxZoom = 300;
// Sets the text zoom of an ended page (bounded to kMinZoom..kMaxZoom), lays it out anew at
// `width` and answers the scroll position that keeps the reader's place.
int ZoomPage(EnginePaneDocument& doc, int percent, int width, int scroll);
