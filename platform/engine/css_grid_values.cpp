// Grid property values: track lists with repeat(), minmax() and fit-content(), named
// lines and areas, placement lines and spans, auto flow, and the grid shorthands.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>

#include "platform/engine/css_values.h"

namespace engine {
namespace {

using P = PropertyId;

// Returns e when nothing but whitespace is left, so callers compare the result with e before they
// read through it.
const Token* Skip(const Token* p, const Token* e) {
    while (p != e && p->type == TokenType::Whitespace)
        ++p;
    return p;
}

// Past a function or bracket block at p (to its closing token), or past one token.
const Token* EndOf(const Token* p, const Token* e) {
    // p must point at a token, not at e, because its type is read at once. The result is at least
    // p + 1, which is why callers may look at end[-1].
    if (p->type != TokenType::Function && p->type != TokenType::OpenParen &&
        p->type != TokenType::OpenSquare)
        return p + 1;
    // One depth counter serves round and square brackets alike, and a Function token counts as an
    // opening one. For minmax(calc(1px + 2px), 3px) the depth goes 1, 2, 1, 0, so the inner
    // parenthesis does not end the walk.
    int depth = 1;
    for (++p; p != e; ++p) {
        if (p->type == TokenType::Function || p->type == TokenType::OpenParen ||
            p->type == TokenType::OpenSquare)
            ++depth;
        else if ((p->type == TokenType::CloseParen || p->type == TokenType::CloseSquare) &&
                 --depth == 0)
            return p + 1;
    }
    // An unclosed block runs to e. Callers detect this by testing whether end[-1] is the closing
    // token they expect; for a lone function token end[-1] is that token itself, which fails the
    // test too.
    return e;
}

bool AtEnd(const Token* p, const Token* e) {
    return Skip(p, e) == e;
}

// A custom identifier as grid lines and areas take it: not a keyword of theirs.
bool LineName(const Token& t) {
    // Refusing "auto" and "span" keeps GridLineValue unambiguous: those words can never end up
    // stored as the name of a line.
    return t.type == TokenType::Ident && !t.IsIdent("auto") && !t.IsIdent("span") &&
           !t.IsIdent("inherit") && !t.IsIdent("initial") && !t.IsIdent("unset") &&
           !t.IsIdent("default");
}

// Reads one track breadth and leaves p after it. Only the kind and the field belonging to that
// kind are written, so callers pass a fresh GridBreadth: equality compares every field, and a
// stale fr or length would make equal tracks differ.
bool Breadth(const Token*& p, const Token* e, const ValueContext& c, GridBreadth* out) {
    p = Skip(p, e);
    if (p == e)
        return false;
    if (p->type == TokenType::Ident) {
        if (p->IsIdent("auto"))
            out->kind = GridBreadth::kAuto;
        else if (p->IsIdent("min-content"))
            out->kind = GridBreadth::kMinContent;
        else if (p->IsIdent("max-content"))
            out->kind = GridBreadth::kMaxContent;
        else
            return false;
        ++p;
        return true;
    }
    if (p->type == TokenType::Dimension && EqualsIgnoringAsciiCase(p->value, "fr")) {
        // Written as a negated comparison so that NaN is refused along with negative numbers.
        if (!(p->number >= 0))
            return false;
        out->kind = GridBreadth::kFr;
        // The cap is applied while the value is still a double, so the narrowing to float stays in
        // range. 5e9fr is kept as 1e6.
        out->fr = static_cast<float>(std::min(p->number, 1e6));
        ++p;
        return true;
    }
    Length l;
    if (!ParseLength(p, e, c, &l, true) || l.px < 0 || l.percent < 0)
        return false;
    out->kind = GridBreadth::kLength;
    out->length = l;
    return true;
}

// Reads one track size: minmax(), fit-content() or a single breadth. The result is built in a
// local and copied to *out at the end, so a failure leaves *out as it was, though p may already
// have moved.
bool TrackSize(const Token*& p, const Token* e, const ValueContext& c, GridTrackSize* out) {
    p = Skip(p, e);
    if (p == e)
        return false;
    GridTrackSize t;
    if (p->IsFunction("minmax")) {
        const Token* end = EndOf(p, e);
        if (end[-1].type != TokenType::CloseParen)
            return false;
        // The arguments are parsed against the closing parenthesis rather than e, so neither
        // breadth can read on into the next track of the list.
        const Token* q = p + 1;
        const Token* close = end - 1;
        // A flexible factor is valid only as a maximum: minmax(100px, 1fr) passes, minmax(1fr,
        // 100px) makes the declaration invalid.
        if (!Breadth(q, close, c, &t.min) || t.min.kind == GridBreadth::kFr)
            return false;
        q = Skip(q, close);
        if (q == close || q->type != TokenType::Comma)
            return false;
        ++q;
        // AtEnd refuses anything after the second breadth, such as a third argument.
        if (!Breadth(q, close, c, &t.max) || !AtEnd(q, close))
            return false;
        p = end;
    } else if (p->IsFunction("fit-content")) {
        const Token* end = EndOf(p, e);
        if (end[-1].type != TokenType::CloseParen)
            return false;
        const Token* q = p + 1;
        Length l;
        if (!ParseLength(q, end - 1, c, &l, true) || !AtEnd(q, end - 1) || l.px < 0 ||
            l.percent < 0)
            return false;
        // The cap is held apart from max, which stays max-content. Code that looks only at min and
        // max will miss the limit unless it also tests has_fit_content.
        t.min.kind = GridBreadth::kAuto;
        t.max.kind = GridBreadth::kMaxContent;
        t.has_fit_content = true;
        t.fit_content = l;
        p = end;
    } else {
        if (!Breadth(p, e, c, &t.max))
            return false;
        t.min = t.max;
        // 2fr therefore becomes min auto, max 2fr, while 50px becomes min 50px, max 50px.
        if (t.max.kind == GridBreadth::kFr)
            t.min = GridBreadth{}; // auto
    }
    *out = t;
    return true;
}

// Whether a track has a size that does not depend on content or free space, as the
// tracks of an automatic repetition must.
bool FixedTrack(const GridTrackSize& t) {
    // One fixed side is enough. minmax(100px, 1fr) passes by its minimum and minmax(auto, 200px)
    // by its maximum; a bare 1fr, stored as auto and 1fr, fails. A percentage counts as a length
    // here.
    return !t.has_fit_content &&
           (t.min.kind == GridBreadth::kLength || t.max.kind == GridBreadth::kLength);
}

// [name name ...] at p, appended to `names`.
bool LineNames(const Token*& p, const Token* e, std::vector<std::string>* names) {
    // p must be at the opening square bracket, which callers check first. On failure `names` may
    // already hold some of the names, so callers drop it with the declaration.
    const Token* end = EndOf(p, e);
    if (end[-1].type != TokenType::CloseSquare)
        return false;
    // An empty [] passes and adds nothing. Names need no separator but whitespace, and the first
    // token that is not a valid name fails the whole block.
    for (const Token* q = Skip(p + 1, end - 1); q != end - 1; q = Skip(q + 1, end - 1)) {
        if (!LineName(*q))
            return false;
        names->push_back(q->value);
    }
    p = end;
    return true;
}

// Fills a GridTrackList while keeping line_names exactly one longer than tracks, since n tracks
// have n + 1 lines. Names go to the line currently last, and each track opens the line after it.
// Finish must come last: it may empty line_names, and Names needs a last entry to append to. The
// list is held by reference, so it must outlive the builder, and Repeat reads its track count
// while building goes on.
class TrackListBuilder {
  public:
    explicit TrackListBuilder(GridTrackList& list) : list_(list) {
        list_ = GridTrackList{};
        list_.line_names.resize(1);
    }
    bool full() const { return list_.tracks.size() >= size_t(kGridMaxTracks); }
    void Track(const GridTrackSize& t) {
        if (full())
            return; // the rest of a hostile list is dropped, not the declaration
        list_.tracks.push_back(t);
        list_.line_names.emplace_back();
    }
    void Names(const std::vector<std::string>& names) {
        auto& at = list_.line_names.back();
        at.insert(at.end(), names.begin(), names.end());
    }
    void Finish() {
        bool any = false;
        // When every entry is blank the vector is emptied, the form GridTrackList promises for
        // unnamed lines. Readers must therefore test for empty before indexing by line.
        for (const auto& n : list_.line_names)
            any = any || !n.empty();
        if (!any)
            list_.line_names.clear();
    }

  private:
    GridTrackList& list_;
};

// repeat(count | auto-fill | auto-fit, tracks) at p.
bool Repeat(const Token*& p, const Token* e, const ValueContext& c, TrackListBuilder& out,
            GridTrackList& list) {
    // p must be at the repeat function token, and `list` must be the very list that `out` fills,
    // because positions are taken from its track count.
    const Token* end = EndOf(p, e);
    if (end[-1].type != TokenType::CloseParen)
        return false;
    const Token* close = end - 1;
    const Token* q = Skip(p + 1, close);
    if (q == close)
        return false;
    GridTrackList::AutoRepeat automatic = GridTrackList::kNoRepeat;
    long count = 0;
    if (q->IsIdent("auto-fill"))
        automatic = GridTrackList::kAutoFill;
    else if (q->IsIdent("auto-fit"))
        automatic = GridTrackList::kAutoFit;
    else if (q->type == TokenType::Number && q->integer && q->number >= 1)
        count = static_cast<long>(std::min(q->number, double(kGridMaxTracks)));
    else
        return false;
    q = Skip(q + 1, close);
    if (q == close || q->type != TokenType::Comma)
        return false;
    ++q;
    // One copy: names before each track, and after the last.
    struct Item {
        std::vector<std::string> names;
        GridTrackSize track;
    };
    // The last item is always an open one: it collects names until a track completes it and a new
    // one is added. After the loop it holds only the names behind the final track, and its own
    // track field is never used.
    std::vector<Item> items(1);
    for (q = Skip(q, close); q != close; q = Skip(q, close)) {
        if (q->type == TokenType::OpenSquare) {
            if (!LineNames(q, close, &items.back().names))
                return false;
            continue;
        }
        GridTrackSize t;
        if (!TrackSize(q, close, c, &t))
            return false;
        // Layout has to work out how many copies fit, which needs sizes known without measuring
        // content; a fixed count has no such limit.
        if (automatic != GridTrackList::kNoRepeat && !FixedTrack(t))
            return false;
        items.back().track = t;
        items.emplace_back();
    }
    // The open last item is not a track. repeat(2, [a]) yields 0 here and is refused, as names
    // alone do not make a repetition.
    const size_t tracks = items.size() - 1;
    if (tracks == 0)
        return false;
    if (automatic != GridTrackList::kNoRepeat) {
        if (list.auto_repeat != GridTrackList::kNoRepeat)
            return false; // one automatic repetition at most
        list.auto_repeat = automatic;
        // Taken before the copy is added, so it is the index of the copy's first track. For 100px
        // repeat(auto-fill, 50px 60px) 20px it is 1, and auto_repeat_count becomes 2.
        list.auto_repeat_at = uint32_t(list.tracks.size());
        count = 1;
    }
    // Testing full() on each round ends the work once the bound is reached: with ten tracks per
    // copy in an empty list, repeat(1000, ...) stops after 100 rounds.
    for (long k = 0; k < count && !out.full(); ++k)
        for (size_t i = 0; i < tracks; ++i) {
            out.Names(items[i].names);
            out.Track(items[i].track);
        }
    out.Names(items.back().names);
    // Counted from the list rather than from `tracks`, because Track drops what exceeds the bound.
    // The count can thus be smaller than the copy written, even 0, which TrackListValue handles.
    if (automatic != GridTrackList::kNoRepeat)
        list.auto_repeat_count = uint32_t(list.tracks.size() - list.auto_repeat_at);
    p = end;
    return true;
}

// Parses a whole track list. ApplyGridValue passes fields of the style directly, so *out is
// assigned only once everything has parsed; an invalid declaration keeps the earlier value.
bool TrackListValue(const Token* b, const Token* e, const ValueContext& c, GridTrackList* out) {
    const Token* p = Skip(b, e);
    if (p != e && p->IsIdent("none") && AtEnd(p + 1, e)) {
        *out = GridTrackList{};
        return true;
    }
    GridTrackList list;
    TrackListBuilder build(list);
    bool any = false;
    // Each branch moves p past what it consumed, so the loop step only has to skip whitespace. A
    // "none" beside other tokens reaches TrackSize and fails there.
    for (; p != e; p = Skip(p, e)) {
        if (p->type == TokenType::OpenSquare) {
            std::vector<std::string> names;
            if (!LineNames(p, e, &names))
                return false;
            build.Names(names);
        } else if (p->IsFunction("repeat")) {
            if (!Repeat(p, e, c, build, list))
                return false;
            any = true;
        } else {
            GridTrackSize t;
            if (!TrackSize(p, e, c, &t))
                return false;
            build.Track(t);
            any = true;
        }
    }
    // An empty value or one with line names only, such as [a], is not a track list.
    if (!any)
        return false;
    if (list.auto_repeat != GridTrackList::kNoRepeat && list.auto_repeat_count == 0)
        list.auto_repeat = GridTrackList::kNoRepeat; // clipped away by the track bound
    build.Finish();
    *out = std::move(list);
    return true;
}

// Parses the sizes of implicit tracks. There is no branch for line names or repeat() here, unlike
// in TrackListValue.
bool AutoTracksValue(const Token* b, const Token* e, const ValueContext& c,
                     std::vector<GridTrackSize>* out) {
    std::vector<GridTrackSize> tracks;
    for (const Token* p = Skip(b, e); p != e; p = Skip(p, e)) {
        GridTrackSize t;
        if (!TrackSize(p, e, c, &t))
            return false;
        // Tracks beyond the bound are still parsed but not stored, so a bad token late in a long
        // list invalidates the declaration all the same.
        if (tracks.size() < size_t(kGridMaxTracks))
            tracks.push_back(t);
    }
    if (tracks.empty())
        return false;
    // A single auto track is the initial value: keep it as the empty list.
    if (tracks.size() == 1 && tracks[0] == GridTrackSize{})
        tracks.clear();
    *out = std::move(tracks);
    return true;
}

// The cells of one string of grid-template-areas: names, and "" for a null cell (a run
// of dots). False on any other character.
bool AreaRow(std::string_view s, std::vector<std::string>* cells) {
    // "a .. b" gives the cells a, "" and b; a run of dots is one null cell, and a..b without
    // spaces gives the same three. A blank string gives no cells and still returns true, leaving
    // AreasFrom to refuse it.
    size_t i = 0;
    auto name_char = [](unsigned char ch) {
        // Bytes from 0x80 up are accepted so that UTF-8 names pass whole. The parameter is
        // unsigned because std::isalnum is undefined for negative values.
        return ch >= 0x80 || std::isalnum(ch) || ch == '-' || ch == '_';
    };
    while (i < s.size()) {
        unsigned char ch = static_cast<unsigned char>(s[i]);
        if (ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == '\f') {
            ++i;
        } else if (ch == '.') {
            while (i < s.size() && s[i] == '.')
                ++i;
            cells->emplace_back();
        } else if (name_char(ch)) {
            size_t start = i;
            while (i < s.size() && name_char(static_cast<unsigned char>(s[i])))
                ++i;
            cells->emplace_back(s.substr(start, i - start));
        } else {
            return false;
        }
        // Checked inside the loop, so an overlong string is given up early instead of being split
        // to its end.
        if (cells->size() > size_t(kGridMaxTracks))
            return false;
    }
    return true;
}

// Named areas from the rows of grid-template-areas; false unless every row has the same
// number of cells and every name covers one rectangle.
bool AreasFrom(const std::vector<std::vector<std::string>>& rows, std::vector<GridArea>* out,
               uint32_t* columns) {
    if (rows.empty() || rows.size() > size_t(kGridMaxTracks))
        return false;
    const size_t cols = rows[0].size();
    if (cols == 0)
        return false;
    // Two figures are gathered per name: the bounding box of its cells and the number of cells.
    // They agree only if the name fills its box, which is the rectangle test below.
    std::map<std::string, GridArea> areas;
    std::map<std::string, size_t> cells;
    // The maps sort by name, so the order of first appearance is kept here and decides the order
    // of the result.
    std::vector<std::string> order;
    for (size_t r = 0; r < rows.size(); ++r) {
        if (rows[r].size() != cols)
            return false;
        for (size_t k = 0; k < cols; ++k) {
            const std::string& n = rows[r][k];
            if (n.empty())
                continue;
            auto [it, added] = areas.try_emplace(n);
            GridArea& a = it->second;
            if (added) {
                a = {n, uint32_t(k), uint32_t(k + 1), uint32_t(r), uint32_t(r + 1)};
                order.push_back(n);
            } else {
                a.column_start = std::min(a.column_start, uint32_t(k));
                a.column_end = std::max(a.column_end, uint32_t(k + 1));
                a.row_start = std::min(a.row_start, uint32_t(r));
                a.row_end = std::max(a.row_end, uint32_t(r + 1));
            }
            ++cells[n];
        }
    }
    out->clear();
    for (const std::string& n : order) {
        const GridArea& a = areas[n];
        const size_t w = a.column_end - a.column_start, h = a.row_end - a.row_start;
        // For the rows "a a" and "a b", a spans columns 0 to 2 and rows 0 to 2: a box of 4 with
        // only 3 cells, so the value is refused. By then `out` may hold earlier areas, so callers
        // pass a local vector.
        if (w * h != cells[n])
            return false; // a hole, or an L shape: not a rectangle
        out->push_back(a);
    }
    *columns = uint32_t(cols);
    return true;
}

// Parses one placement value: auto alone, or up to three parts made of a number, a name and the
// word span, each at most once.
bool GridLineValue(const Token* b, const Token* e, GridLine* out) {
    GridLine line;
    bool span = false, has_number = false;
    int count = 0;
    for (const Token* p = Skip(b, e); p != e; p = Skip(p + 1, e)) {
        if (++count > 3)
            return false;
        if (p->IsIdent("auto")) {
            if (count != 1 || !AtEnd(p + 1, e))
                return false;
            *out = GridLine{};
            return true;
        }
        if (p->IsIdent("span")) {
            if (span)
                return false;
            span = true;
        } else if (p->type == TokenType::Number && p->integer) {
            if (has_number || p->number == 0)
                return false;
            has_number = true;
            // Clamped far past the track bound; layout clamps to what it holds.
            line.number = int(std::clamp(p->number, -1e5, 1e5));
        } else if (LineName(*p)) {
            if (!line.name.empty())
                return false;
            line.name = p->value;
        } else {
            return false;
        }
    }
    if (count == 0)
        return false;
    if (span) {
        if (!has_number && line.name.empty())
            return false;
        if (has_number && line.number < 0)
            return false;
        // "span a" is stored as number 1 with the name a, keeping the promise that a span's number
        // is at least 1. "span" alone and "span -2" have already been refused.
        if (!has_number)
            line.number = 1;
        line.kind = GridLine::kSpan;
    } else {
        if (!has_number && line.name.empty())
            return false;
        line.kind = GridLine::kLine;
    }
    *out = line;
    return true;
}

// The parts of a value between top-level slashes; at most `max` of them.
bool Slashes(const Token* b, const Token* e, size_t max,
             std::vector<std::pair<const Token*, const Token*>>* out) {
    // `out` must come in empty, since its size is what is checked against max. There is always at
    // least one part, so callers may read the first without a test; a part can be empty, and the
    // value parsers refuse it.
    const Token* start = b;
    for (const Token* p = b; p != e;) {
        if (p->IsDelim('/')) {
            out->push_back({start, p});
            start = p + 1;
            ++p;
            continue;
        }
        // Stepping over whole blocks keeps a slash inside calc() or another function from
        // splitting the value.
        p = EndOf(p, e);
    }
    out->push_back({start, e});
    return out->size() <= max;
}

// A line taken as the default of a shorthand's missing part: the same name when the
// given one is a bare name, else auto.
GridLine Mirror(const GridLine& l) {
    // "main" is repeated for the other side, whereas "2", "main 2" and "span 2" leave it auto.
    if (l.kind == GridLine::kLine && l.number == 0 && !l.name.empty())
        return l;
    return GridLine{};
}

bool LinePairValue(const Token* b, const Token* e, GridLine* start, GridLine* end) {
    std::vector<std::pair<const Token*, const Token*>> parts;
    if (!Slashes(b, e, 2, &parts))
        return false;
    // Both sides go into locals first, so a bad second part does not leave the style with only its
    // start line changed.
    GridLine s, en;
    if (!GridLineValue(parts[0].first, parts[0].second, &s))
        return false;
    if (parts.size() == 2) {
        if (!GridLineValue(parts[1].first, parts[1].second, &en))
            return false;
    } else {
        en = Mirror(s);
    }
    *start = s;
    *end = en;
    return true;
}

bool GridAreaValue(const Token* b, const Token* e, ComputedStyle& s) {
    std::vector<std::pair<const Token*, const Token*>> parts;
    if (!Slashes(b, e, 4, &parts))
        return false;
    // The parts are row start, column start, row end, column end. Entries not given stay auto
    // until the defaults below are applied.
    GridLine l[4];
    for (size_t i = 0; i < parts.size(); ++i)
        if (!GridLineValue(parts[i].first, parts[i].second, &l[i]))
            return false;
    // The order of these steps matters, as the column end is derived from the column start, which
    // may itself be derived. "a" fills all four lines with a; "a / b" gives rows a to a and
    // columns b to b.
    if (parts.size() < 2)
        l[1] = Mirror(l[0]);
    if (parts.size() < 3)
        l[2] = Mirror(l[0]);
    if (parts.size() < 4)
        l[3] = Mirror(l[1]);
    s.grid_row_start = l[0];
    s.grid_column_start = l[1];
    s.grid_row_end = l[2];
    s.grid_column_end = l[3];
    return true;
}

// grid-template: none, or rows / columns, or the areas form: strings, each with an
// optional row size and line names, then / columns.
bool GridTemplateValue(const Token* b, const Token* e, const ValueContext& c, ComputedStyle& s) {
    const Token* p = Skip(b, e);
    if (p != e && p->IsIdent("none") && AtEnd(p + 1, e)) {
        s.grid_template_rows = GridTrackList{};
        s.grid_template_columns = GridTrackList{};
        s.grid_template_areas.clear();
        s.grid_area_columns = s.grid_area_rows = 0;
        return true;
    }
    std::vector<std::pair<const Token*, const Token*>> parts;
    if (!Slashes(b, e, 2, &parts))
        return false;
    bool has_strings = false;
    // A string before the slash selects the areas form, where each string is one row.
    for (const Token* q = parts[0].first; q != parts[0].second; ++q)
        has_strings = has_strings || q->type == TokenType::String;
    GridTrackList rows, columns;
    std::vector<GridArea> areas;
    uint32_t area_columns = 0, area_rows = 0;
    if (!has_strings) {
        // Without strings both sides are required. The areas and their size stay empty in the
        // locals and are assigned below, so this form clears any areas set earlier.
        if (parts.size() != 2 || !TrackListValue(parts[0].first, parts[0].second, c, &rows) ||
            !TrackListValue(parts[1].first, parts[1].second, c, &columns))
            return false;
    } else {
        std::vector<std::vector<std::string>> cells;
        TrackListBuilder build(rows);
        const Token* q = Skip(parts[0].first, parts[0].second);
        const Token* end = parts[0].second;
        // Each string adds one row of cells and one track, which keeps the two in step. For "a a"
        // 40px "b c" the row tracks are 40px and auto, and there are 2 area rows and 2 area
        // columns.
        while (q != end) {
            if (q->type == TokenType::OpenSquare) {
                std::vector<std::string> names;
                if (!LineNames(q, end, &names))
                    return false;
                build.Names(names);
            } else if (q->type == TokenType::String) {
                cells.emplace_back();
                if (!AreaRow(q->value, &cells.back()))
                    return false;
                ++q;
                const Token* next = Skip(q, end);
                // Left at its default, min and max auto, when no size follows the string.
                GridTrackSize t;
                if (next != end && next->type != TokenType::String &&
                    next->type != TokenType::OpenSquare) {
                    if (!TrackSize(next, end, c, &t))
                        return false;
                    // q moves only when a size was read; otherwise the next string or bracket is
                    // left for the next round.
                    q = next;
                }
                build.Track(t);
            } else {
                return false;
            }
            q = Skip(q, end);
        }
        build.Finish();
        if (!AreasFrom(cells, &areas, &area_columns))
            return false;
        area_rows = uint32_t(cells.size());
        if (parts.size() == 2) {
            // The strings fix the number of columns, while an automatic repetition has no final
            // count until layout, so the two are not combined. With no slash part at all the
            // column list is reset to empty.
            if (!TrackListValue(parts[1].first, parts[1].second, c, &columns) ||
                columns.auto_repeat != GridTrackList::kNoRepeat)
                return false;
        }
    }
    // Reached only when every part has parsed, so the style takes all five fields or none.
    s.grid_template_rows = std::move(rows);
    s.grid_template_columns = std::move(columns);
    s.grid_template_areas = std::move(areas);
    s.grid_area_columns = area_columns;
    s.grid_area_rows = area_rows;
    return true;
}

// One side of the grid shorthand that names auto-flow: the keyword with an optional
// dense, then the sizes of the implicit tracks (none: auto).
bool AutoFlowSide(const Token* b, const Token* e, const ValueContext& c, bool* dense,
                  std::vector<GridTrackSize>* tracks) {
    // *dense and *tracks are written before the outcome is known, so the caller must pass fields
    // it can discard. The two keywords may come in either order, but "dense" without "auto-flow"
    // fails.
    const Token* p = Skip(b, e);
    bool flow = false;
    *dense = false;
    while (p != e && (p->IsIdent("auto-flow") || p->IsIdent("dense"))) {
        if (p->IsIdent("auto-flow")) {
            if (flow)
                return false;
            flow = true;
        } else {
            if (*dense)
                return false;
            *dense = true;
        }
        p = Skip(p + 1, e);
    }
    if (!flow)
        return false;
    tracks->clear();
    return p == e || AutoTracksValue(p, e, c, tracks);
}

// grid: a grid-template, or rows / auto-flow [dense] [auto columns], or
// auto-flow [dense] [auto rows] / columns; what it does not name is reset.
bool GridShorthand(const Token* b, const Token* e, const ValueContext& c, ComputedStyle& s) {
    std::vector<std::pair<const Token*, const Token*>> parts;
    if (!Slashes(b, e, 2, &parts))
        return false;
    auto names_flow = [](const Token* p, const Token* end) {
        for (; p != end; ++p)
            if (p->IsIdent("auto-flow"))
                return true;
        return false;
    };
    // Work happens on a copy because AutoFlowSide can fail after writing. The style is replaced at
    // the end only, so an invalid shorthand resets nothing.
    ComputedStyle out = s;
    out.grid_auto_rows.clear();
    out.grid_auto_columns.clear();
    out.grid_auto_flow_column = false;
    out.grid_auto_flow_dense = false;
    out.grid_template_areas.clear();
    out.grid_area_columns = out.grid_area_rows = 0;
    const bool left_flow = names_flow(parts[0].first, parts[0].second);
    const bool right_flow = parts.size() == 2 && names_flow(parts[1].first, parts[1].second);
    if (left_flow && right_flow)
        return false;
    if (left_flow) {
        // auto-flow before the slash means rows are the implicit ones. For auto-flow dense 40px /
        // 1fr 1fr the result is auto rows of 40px, dense packing, two flexible columns and no
        // explicit rows; the flow stays by row, as reset above.
        if (parts.size() != 2 ||
            !AutoFlowSide(parts[0].first, parts[0].second, c, &out.grid_auto_flow_dense,
                          &out.grid_auto_rows) ||
            !TrackListValue(parts[1].first, parts[1].second, c, &out.grid_template_columns))
            return false;
        out.grid_template_rows = GridTrackList{};
    } else if (right_flow) {
        if (!TrackListValue(parts[0].first, parts[0].second, c, &out.grid_template_rows) ||
            !AutoFlowSide(parts[1].first, parts[1].second, c, &out.grid_auto_flow_dense,
                          &out.grid_auto_columns))
            return false;
        out.grid_template_columns = GridTrackList{};
        // auto-flow after the slash is the mirrored case: the columns are implicit, so items flow
        // by column.
        out.grid_auto_flow_column = true;
    } else if (!GridTemplateValue(b, e, c, out)) {
        return false;
    }
    s = std::move(out);
    return true;
}

// Takes row or column and dense, each at most once and in either order. "dense" alone means row
// flow, since column stays false unless named.
bool AutoFlowValue(const Token* b, const Token* e, ComputedStyle& s) {
    bool column = false, dense = false, has_dir = false, has_dense = false;
    int count = 0;
    for (const Token* p = Skip(b, e); p != e; p = Skip(p + 1, e)) {
        if (++count > 2)
            return false;
        if (p->IsIdent("row") || p->IsIdent("column")) {
            if (has_dir)
                return false;
            has_dir = true;
            column = p->IsIdent("column");
        } else if (p->IsIdent("dense")) {
            if (has_dense)
                return false;
            has_dense = dense = true;
        } else {
            return false;
        }
    }
    if (count == 0)
        return false;
    s.grid_auto_flow_column = column;
    s.grid_auto_flow_dense = dense;
    return true;
}

} // namespace

// Entry point for the grid properties; the value is the token range from b up to but not including
// e. False means the value is invalid or the property is not handled here, and the style is then
// unchanged: each parser called assigns to it only after a full parse.
bool ApplyGridValue(PropertyId id, const Token* b, const Token* e, StyleBuilder& bd) {
    ComputedStyle& s = bd.style;
    const ValueContext& c = bd.ctx;
    switch (id) {
    case P::GridTemplateColumns:
        return TrackListValue(b, e, c, &s.grid_template_columns);
    case P::GridTemplateRows:
        return TrackListValue(b, e, c, &s.grid_template_rows);
    case P::GridAutoColumns:
        return AutoTracksValue(b, e, c, &s.grid_auto_columns);
    case P::GridAutoRows:
        return AutoTracksValue(b, e, c, &s.grid_auto_rows);
    case P::GridAutoFlow:
        return AutoFlowValue(b, e, s);
    case P::GridTemplateAreas: {
        const Token* p = Skip(b, e);
        if (p != e && p->IsIdent("none") && AtEnd(p + 1, e)) {
            s.grid_template_areas.clear();
            s.grid_area_columns = s.grid_area_rows = 0;
            return true;
        }
        std::vector<std::vector<std::string>> rows;
        // Each string is one row, and nothing but strings may appear; unlike grid-template, this
        // property leaves the track lists alone. An empty value gives no rows, which AreasFrom
        // refuses.
        for (; p != e; p = Skip(p + 1, e)) {
            if (p->type != TokenType::String)
                return false;
            rows.emplace_back();
            if (!AreaRow(p->value, &rows.back()))
                return false;
        }
        std::vector<GridArea> areas;
        uint32_t columns = 0;
        if (!AreasFrom(rows, &areas, &columns))
            return false;
        s.grid_template_areas = std::move(areas);
        s.grid_area_columns = columns;
        s.grid_area_rows = uint32_t(rows.size());
        return true;
    }
    case P::GridTemplate:
        return GridTemplateValue(b, e, c, s);
    case P::Grid:
        return GridShorthand(b, e, c, s);
    case P::GridRowStart:
        return GridLineValue(b, e, &s.grid_row_start);
    case P::GridRowEnd:
        return GridLineValue(b, e, &s.grid_row_end);
    case P::GridColumnStart:
        return GridLineValue(b, e, &s.grid_column_start);
    case P::GridColumnEnd:
        return GridLineValue(b, e, &s.grid_column_end);
    case P::GridRow:
        return LinePairValue(b, e, &s.grid_row_start, &s.grid_row_end);
    case P::GridColumn:
        return LinePairValue(b, e, &s.grid_column_start, &s.grid_column_end);
    case P::GridArea:
        return GridAreaValue(b, e, s);
    default:
        return false;
    }
}

} // namespace engine
