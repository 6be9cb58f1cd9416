// Grid containers: the explicit grid from the templates (repeat(), auto-fill and
// auto-fit, named lines and areas), line-based and automatic placement (by rows or by
// columns, sparse or dense), the track sizing algorithm (fixed, percentage, fr,
// min-content, max-content, auto, minmax() and fit-content()), gaps, and the alignment
// of the tracks (justify-content, align-content) and of the items in their areas
// (justify-items/-self, align-items/-self, auto margins).
//
// Hostile input stays bounded: a grid holds at most kGridMaxTracks tracks each way
// (repeat counts, line numbers and spans are clipped to it), and the search for free
// cells during automatic placement has a fixed budget of cell tests.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/layout_engine.h"

namespace engine {

namespace {

constexpr float kInf = 1e30f;
constexpr int kMax = kGridMaxTracks;
// Word tests the automatic placement may spend on one grid; past it, the remaining
// items go into fresh tracks after every placed one without a search.
constexpr uint64_t kPlacementBudget = 4u << 20;

// A span of tracks on one axis: lines [start, end), or not yet placed.
struct Placement {
    int start = 0, end = 1;
    bool definite = false;
    int span = 1;
};

struct Item {
    BoxId box;
    Placement pos[2]; // [0] columns, [1] rows
};

// One axis of the explicit grid: its tracks and the names of its lines.
struct Axis {
    std::vector<GridTrackSize> tracks;              // explicit tracks, auto-repeat expanded
    std::vector<std::pair<std::string, int>> names; // (name, line), in line order
    std::vector<uint8_t> repeated;                  // per explicit track: from auto-fit
    bool auto_fit = false;
    int count() const { return int(tracks.size()); }
};

// A track during sizing.
struct Track {
    GridBreadth::Kind min_kind = GridBreadth::kAuto, max_kind = GridBreadth::kAuto;
    float min_length = 0, max_length = 0, fr = 0;
    float fit_cap = kInf; // fit-content() limit
    float base = 0, limit = 0;
    bool collapsed = false;
    float start = 0; // position after alignment, from the content box edge
    bool flexible() const { return max_kind == GridBreadth::kFr; }
};

// What an item asks of the tracks it spans.
struct Contribution {
    int start, end;
    float min, min_content, max_content;
};

// The used size of a track's breadth, with percentages of an indefinite basis as auto.
void ResolveBreadth(const GridBreadth& b, float basis, GridBreadth::Kind* kind, float* length) {
    *kind = b.kind;
    *length = 0;
    if (b.kind == GridBreadth::kLength) {
        if (b.length.has_percent() && IsNan(basis)) {
            *kind = GridBreadth::kAuto;
            return;
        }
        *length = std::max(0.f, b.length.Resolve(IsNan(basis) ? 0 : basis));
    }
}

Track MakeTrack(const GridTrackSize& size, float basis) {
    Track t;
    ResolveBreadth(size.min, basis, &t.min_kind, &t.min_length);
    ResolveBreadth(size.max, basis, &t.max_kind, &t.max_length);
    if (t.min_kind == GridBreadth::kFr)
        t.min_kind = GridBreadth::kAuto;
    t.fr = size.max.kind == GridBreadth::kFr ? size.max.fr : 0;
    if (size.has_fit_content) {
        if (size.fit_content.has_percent() && IsNan(basis))
            t.fit_cap = kInf;
        else
            t.fit_cap = std::max(0.f, size.fit_content.Resolve(IsNan(basis) ? 0 : basis));
    }
    return t;
}

// The size a track counts with when auto-repeat works out how many repetitions fit.
float FixedSize(const GridTrackSize& t, float basis) {
    auto len = [&](const GridBreadth& b) { return b.length.Resolve(IsNan(basis) ? 0 : basis); };
    if (t.max.kind == GridBreadth::kLength) {
        float v = len(t.max);
        if (t.min.kind == GridBreadth::kLength)
            v = std::max(v, len(t.min));
        return std::max(0.f, v);
    }
    if (t.min.kind == GridBreadth::kLength)
        return std::max(0.f, len(t.min));
    return 0;
}

// The explicit grid of one axis: the template with auto-repeat worked out against the
// content size (`avail`, NaN when it is not known), and the areas' extent and names.
Axis ExplicitAxis(const GridTrackList& list, uint32_t area_count,
                  const std::vector<GridArea>& areas, bool columns, float avail, float gap) {
    Axis axis;
    std::vector<std::vector<std::string>> line_names;
    auto names_at = [&](size_t line) -> const std::vector<std::string>* {
        return line < list.line_names.size() ? &list.line_names[line] : nullptr;
    };
    auto add_names = [&](size_t line, const std::vector<std::string>* names) {
        if (!names)
            return;
        if (line_names.size() <= line)
            line_names.resize(line + 1);
        line_names[line].insert(line_names[line].end(), names->begin(), names->end());
    };
    if (list.auto_repeat == GridTrackList::kNoRepeat) {
        axis.tracks = list.tracks;
        axis.repeated.assign(axis.tracks.size(), 0);
        for (size_t i = 0; i < list.line_names.size(); ++i)
            add_names(i, &list.line_names[i]);
    } else {
        const size_t at = list.auto_repeat_at, count = list.auto_repeat_count;
        float other = 0, pattern = 0;
        for (size_t i = 0; i < list.tracks.size(); ++i) {
            float v = FixedSize(list.tracks[i], avail);
            (i >= at && i < at + count ? pattern : other) += v;
        }
        const size_t others = list.tracks.size() - count;
        long reps = 1;
        const float step = pattern + gap * float(count);
        if (!IsNan(avail) && step > 0) {
            float room = avail - other - gap * (float(others) - 1);
            reps = std::max(1L, long(std::floor(room / step + 1e-4f)));
        }
        const long room_tracks = (long(kMax) - long(others)) / long(std::max<size_t>(count, 1));
        reps = std::max(1L, std::min(reps, room_tracks));
        for (size_t i = 0; i < at; ++i) {
            add_names(axis.tracks.size(), names_at(i));
            axis.tracks.push_back(list.tracks[i]);
            axis.repeated.push_back(0);
        }
        for (long r = 0; r < reps; ++r)
            for (size_t i = at; i < at + count; ++i) {
                if (i == at && r > 0)
                    add_names(axis.tracks.size(), names_at(at + count));
                add_names(axis.tracks.size(), names_at(i));
                axis.tracks.push_back(list.tracks[i]);
                axis.repeated.push_back(1);
            }
        for (size_t i = at + count; i <= list.tracks.size(); ++i) {
            add_names(axis.tracks.size(), names_at(i));
            if (i < list.tracks.size()) {
                axis.tracks.push_back(list.tracks[i]);
                axis.repeated.push_back(0);
            }
        }
        axis.auto_fit = list.auto_repeat == GridTrackList::kAutoFit;
    }
    // The areas make the explicit grid at least as large as they are; tracks past the
    // template are sized as implicit ones.
    while (axis.tracks.size() < area_count && axis.tracks.size() < size_t(kMax)) {
        axis.tracks.push_back(GridTrackSize{});
        axis.repeated.push_back(0);
        axis.tracks.back().min.kind = GridBreadth::kAuto;
        axis.tracks.back().max.kind = GridBreadth::kAuto;
    }
    for (size_t line = 0; line < line_names.size(); ++line)
        for (const std::string& n : line_names[line])
            axis.names.push_back({n, int(line)});
    for (const GridArea& a : areas) {
        axis.names.push_back({a.name + "-start", int(columns ? a.column_start : a.row_start)});
        axis.names.push_back({a.name + "-end", int(columns ? a.column_end : a.row_end)});
    }
    std::stable_sort(axis.names.begin(), axis.names.end(),
                     [](const auto& x, const auto& y) { return x.second < y.second; });
    return axis;
}

// The nth line called `name` (from the start for n > 0, from the end for n < 0); where
// the explicit grid has too few, the implicit lines beyond it count as having the name.
int NamedLine(const Axis& axis, const std::string& name, int n) {
    int found = 0;
    if (n > 0) {
        for (const auto& [nm, line] : axis.names)
            if (nm == name && ++found == n)
                return line;
        return axis.count() + (n - found);
    }
    for (auto it = axis.names.rbegin(); it != axis.names.rend(); ++it)
        if (it->first == name && ++found == -n)
            return it->second;
    return 0 - (-n - found);
}

bool HasName(const Axis& axis, const std::string& name) {
    for (const auto& entry : axis.names)
        if (entry.first == name)
            return true;
    return false;
}

int ClampLine(long v) {
    return int(std::clamp(v, long(-kMax), long(kMax)));
}

// A definite line of a start or end property.
int ResolveLine(const Axis& axis, const GridLine& l, bool is_end) {
    if (l.name.empty())
        return ClampLine(l.number > 0 ? long(l.number) - 1 : long(axis.count()) + 1 + l.number);
    if (l.number == 0) {
        const std::string area_line = l.name + (is_end ? "-end" : "-start");
        if (HasName(axis, area_line))
            return ClampLine(NamedLine(axis, area_line, 1));
        return ClampLine(NamedLine(axis, l.name, 1));
    }
    return ClampLine(NamedLine(axis, l.name, l.number));
}

// A named span searched from a definite line: forward for an end, backward for a start.
int NamedSpanLine(const Axis& axis, const GridLine& span, int from, bool forward) {
    int found = 0;
    if (forward) {
        for (const auto& [nm, line] : axis.names)
            if (line > from && nm == span.name && ++found == span.number)
                return line;
        return ClampLine(long(std::max(from, axis.count())) + (span.number - found));
    }
    for (auto it = axis.names.rbegin(); it != axis.names.rend(); ++it)
        if (it->second < from && it->first == span.name && ++found == span.number)
            return it->second;
    return ClampLine(long(std::min(from, 0)) - (span.number - found));
}

Placement ResolvePlacement(const Axis& axis, const GridLine& start, const GridLine& end) {
    Placement p;
    const int span_limit = kMax;
    auto span_of = [&](const GridLine& l) {
        return l.name.empty() ? std::clamp(l.number, 1, span_limit) : 1;
    };
    const bool s_line = start.kind == GridLine::kLine, e_line = end.kind == GridLine::kLine;
    if (s_line && e_line) {
        int a = ResolveLine(axis, start, false), b = ResolveLine(axis, end, true);
        if (a > b)
            std::swap(a, b);
        if (a == b)
            b = a + 1;
        p = {a, b, true, b - a};
    } else if (s_line) {
        int a = ResolveLine(axis, start, false);
        int b = a + 1;
        if (end.kind == GridLine::kSpan)
            b = end.name.empty() ? a + span_of(end) : NamedSpanLine(axis, end, a, true);
        p = {a, b, true, b - a};
    } else if (e_line) {
        int b = ResolveLine(axis, end, true);
        int a = b - 1;
        if (start.kind == GridLine::kSpan)
            a = start.name.empty() ? b - span_of(start) : NamedSpanLine(axis, start, b, false);
        p = {a, b, true, b - a};
    } else {
        p.definite = false;
        p.span = start.kind == GridLine::kSpan ? span_of(start)
                 : end.kind == GridLine::kSpan ? span_of(end)
                                               : 1;
    }
    return p;
}

// Which cells are taken, one bit row per track of the growing axis.
class Occupancy {
  public:
    explicit Occupancy(int across) : across_(across), words_((across + 63) / 64) {}
    bool Free(int a, int sa, int b, int sb) {
        for (int r = b; r < b + sb; ++r) {
            if (size_t(r) >= rows_.size())
                return true; // rows past the last taken one are empty
            const std::vector<uint64_t>& row = rows_[r];
            for (int c = a; c < a + sa;) {
                ++spent_;
                const int w = c / 64, bit = c % 64;
                const int n = std::min(64 - bit, a + sa - c);
                const uint64_t mask = (n == 64 ? ~0ull : ((1ull << n) - 1)) << bit;
                if (row[w] & mask)
                    return false;
                c += n;
            }
        }
        return true;
    }
    void Take(int a, int sa, int b, int sb) {
        if (size_t(b + sb) > rows_.size())
            rows_.resize(b + sb, std::vector<uint64_t>(words_, 0));
        for (int r = b; r < b + sb; ++r)
            for (int c = a; c < a + sa && c < across_; ++c)
                rows_[r][c / 64] |= 1ull << (c % 64);
        last_ = std::max(last_, b + sb);
    }
    int across() const { return across_; }
    int last() const { return last_; } // the first track after every taken cell
    bool spent() const { return spent_ > kPlacementBudget; }

  private:
    int across_, words_;
    std::vector<std::vector<uint64_t>> rows_;
    int last_ = 0;
    uint64_t spent_ = 0;
};

// The work of one grid container's layout (or of its intrinsic widths).
class GridPass {
  public:
    GridPass(Layout& layout, BoxId grid) : L(layout), id(grid), s(layout.style(grid)) {}

    // Collects the items, builds the explicit grid and places every item. `width` and
    // `height` are the content box's (NaN when not known: intrinsic sizing, auto height).
    void Place(float width, float height) {
        const float col_gap = IsNan(width) ? s.column_gap.px : s.column_gap.Resolve(width);
        const float row_gap = s.row_gap.has_percent() && IsNan(height)
                                  ? s.row_gap.px
                                  : s.row_gap.Resolve(IsNan(height) ? 0 : height);
        gap[0] = std::max(0.f, col_gap);
        gap[1] = std::max(0.f, row_gap);
        float repeat_height = height;
        if (IsNan(repeat_height) && s.max_height.is_fixed() && !s.max_height.has_percent())
            repeat_height = s.max_height.px;
        axis[0] = ExplicitAxis(s.grid_template_columns, s.grid_area_columns, s.grid_template_areas,
                               true, width, gap[0]);
        axis[1] = ExplicitAxis(s.grid_template_rows, s.grid_area_rows, s.grid_template_areas, false,
                               repeat_height, gap[1]);

        for (BoxId c = L.box(id).first_child; c != kNoBox; c = L.box(c).next_sibling) {
            if (BoxOutOfFlow(L.box(c))) {
                absolutes.push_back(c);
                continue;
            }
            Item it{c, {}};
            const ComputedStyle& is = L.style(c);
            if (L.Anon(c)) {
                it.pos[0] = ResolvePlacement(axis[0], GridLine{}, GridLine{});
                it.pos[1] = it.pos[0];
            } else {
                it.pos[0] = ResolvePlacement(axis[0], is.grid_column_start, is.grid_column_end);
                it.pos[1] = ResolvePlacement(axis[1], is.grid_row_start, is.grid_row_end);
            }
            items.push_back(it);
        }
        std::stable_sort(items.begin(), items.end(),
                         [&](const Item& a, const Item& b) { return order(a) < order(b); });
        AutoPlace();
    }

    // Sizes the tracks of one axis against `avail` (NaN: indefinite), `basis` for the
    // percentages. `min_content`: the grid is sized under a min-content constraint.
    void SizeAxis(int ax, float avail, float basis, bool min_content) {
        std::vector<Track>& t = tracks[ax];
        t.clear();
        for (int i = 0; i < count[ax]; ++i)
            t.push_back(MakeTrack(TrackAt(ax, i), basis));
        if (t.empty())
            return; // no tracks: nothing placed on this axis
        // auto-fit: repeated tracks that hold no item collapse.
        if (axis[ax].auto_fit) {
            std::vector<uint8_t> used(count[ax], 0);
            for (const Item& it : items)
                for (int k = it.pos[ax].start; k < it.pos[ax].end && k < count[ax]; ++k)
                    used[k] = 1;
            for (int i = 0; i < axis[ax].count(); ++i)
                if (axis[ax].repeated[i] && !used[i + offset[ax]])
                    t[i + offset[ax]].collapsed = true;
        }
        for (Track& k : t) {
            k.base = k.min_kind == GridBreadth::kLength ? k.min_length : 0;
            k.limit = k.max_kind == GridBreadth::kLength ? k.max_length : kInf;
            if (k.limit < k.base)
                k.limit = k.base;
            if (k.collapsed)
                k.base = k.limit = 0;
        }
        std::vector<Contribution> contributions;
        for (const Item& it : items)
            contributions.push_back(Contribute(ax, it, min_content));
        const float g = gap[ax];
        auto gaps_in = [&](int a, int b) {
            int n = 0;
            for (int i = a; i < b; ++i)
                n += !t[i].collapsed;
            return g * float(std::max(0, n - 1));
        };
        auto crosses_flex = [&](const Contribution& c) {
            for (int i = c.start; i < c.end; ++i)
                if (t[i].flexible())
                    return true;
            return false;
        };

        // Items in one track that is not flexible.
        std::vector<float> grown(t.size(), -1);
        for (const Contribution& c : contributions) {
            if (c.end - c.start != 1 || t[c.start].flexible() || t[c.start].collapsed)
                continue;
            Track& k = t[c.start];
            if (k.min_kind == GridBreadth::kMinContent)
                k.base = std::max(k.base, c.min_content);
            else if (k.min_kind == GridBreadth::kMaxContent)
                k.base = std::max(k.base, c.max_content);
            else if (k.min_kind == GridBreadth::kAuto)
                k.base = std::max(k.base, c.min);
            if (k.max_kind == GridBreadth::kMinContent)
                grown[c.start] = std::max(grown[c.start], c.min_content);
            else if (k.max_kind == GridBreadth::kMaxContent || k.max_kind == GridBreadth::kAuto)
                grown[c.start] = std::max(grown[c.start], c.max_content);
        }
        auto settle_limits = [&] {
            for (size_t i = 0; i < t.size(); ++i) {
                Track& k = t[i];
                if (k.collapsed)
                    continue;
                if (k.max_kind != GridBreadth::kLength && !k.flexible() && grown[i] >= 0)
                    k.limit = grown[i];
                if (k.fit_cap < kInf && k.limit < kInf)
                    k.limit = std::min(k.limit, std::max(k.base, k.fit_cap));
            }
        };
        settle_limits();
        // Items spanning several tracks, fewest tracks first, none of them flexible.
        std::vector<size_t> spanning;
        for (size_t i = 0; i < contributions.size(); ++i)
            if (contributions[i].end - contributions[i].start > 1 &&
                !crosses_flex(contributions[i]))
                spanning.push_back(i);
        std::stable_sort(spanning.begin(), spanning.end(), [&](size_t a, size_t b) {
            return contributions[a].end - contributions[a].start <
                   contributions[b].end - contributions[b].start;
        });
        for (size_t ci : spanning) {
            const Contribution& c = contributions[ci];
            float base_sum = gaps_in(c.start, c.end), limit_sum = base_sum;
            std::vector<int> min_tracks, max_tracks;
            for (int i = c.start; i < c.end; ++i) {
                if (t[i].collapsed)
                    continue;
                base_sum += t[i].base;
                limit_sum += t[i].limit >= kInf ? t[i].base : t[i].limit;
                if (t[i].min_kind != GridBreadth::kLength)
                    min_tracks.push_back(i);
                if (t[i].max_kind != GridBreadth::kLength)
                    max_tracks.push_back(i);
            }
            const float want_min = c.min;
            if (want_min > base_sum && !min_tracks.empty()) {
                float share = (want_min - base_sum) / float(min_tracks.size());
                for (int i : min_tracks)
                    t[i].base += share;
            }
            if (c.max_content > limit_sum && !max_tracks.empty()) {
                float share = (c.max_content - limit_sum) / float(max_tracks.size());
                for (int i : max_tracks) {
                    float from = t[i].limit >= kInf ? t[i].base : t[i].limit;
                    grown[i] = std::max(grown[i], from + share);
                }
                settle_limits();
            }
        }
        // Items that cross flexible tracks: their minimum goes to the flexible tracks.
        for (const Contribution& c : contributions) {
            if (!crosses_flex(c))
                continue;
            float sum = gaps_in(c.start, c.end), fr = 0;
            int flex_tracks = 0;
            for (int i = c.start; i < c.end; ++i) {
                sum += t[i].base;
                if (t[i].flexible() && t[i].min_kind != GridBreadth::kLength) {
                    fr += t[i].fr;
                    ++flex_tracks;
                }
            }
            if (c.min <= sum || flex_tracks == 0)
                continue;
            const float extra = c.min - sum;
            for (int i = c.start; i < c.end; ++i)
                if (t[i].flexible() && t[i].min_kind != GridBreadth::kLength)
                    t[i].base += fr > 0 ? extra * t[i].fr / fr : extra / float(flex_tracks);
        }
        for (Track& k : t) {
            if (k.limit >= kInf && !k.flexible())
                k.limit = k.base;
            k.limit = std::max(k.limit, k.base);
        }

        // Grow the tracks that are not flexible towards their limits.
        float used = gaps_in(0, int(t.size()));
        for (const Track& k : t)
            used += k.base;
        if (IsNan(avail)) {
            for (Track& k : t)
                if (!k.flexible())
                    k.base = k.limit;
        } else {
            float free = avail - used;
            for (int round = 0; round < 64 && free > 0.01f; ++round) {
                int open = 0;
                for (const Track& k : t)
                    open += !k.flexible() && !k.collapsed && k.base < k.limit;
                if (open == 0)
                    break;
                float share = free / float(open);
                for (Track& k : t) {
                    if (k.flexible() || k.collapsed || k.base >= k.limit)
                        continue;
                    float add = std::min(share, k.limit - k.base);
                    k.base += add;
                    free -= add;
                }
            }
        }

        // Flexible tracks.
        bool any_flex = false;
        for (const Track& k : t)
            any_flex = any_flex || (k.flexible() && !k.collapsed);
        if (any_flex) {
            float fr_size = 0;
            if (!IsNan(avail)) {
                fr_size = FrSize(t, 0, int(t.size()), avail - gaps_in(0, int(t.size())));
            } else {
                for (const Track& k : t)
                    if (k.flexible() && !k.collapsed)
                        fr_size = std::max(fr_size, k.fr > 1 ? k.base / k.fr : k.base);
                for (const Contribution& c : contributions)
                    if (crosses_flex(c))
                        fr_size =
                            std::max(fr_size, FrSize(t, c.start, c.end,
                                                     (min_content ? c.min_content : c.max_content) -
                                                         gaps_in(c.start, c.end)));
            }
            for (Track& k : t)
                if (k.flexible() && !k.collapsed)
                    k.base = std::max(k.base, fr_size * k.fr);
        }

        // Auto tracks take what is left when the content is stretched.
        const FlexAlign distribution = ax == 0 ? s.justify_content : s.align_content;
        if (!IsNan(avail) &&
            (distribution == FlexAlign::Normal || distribution == FlexAlign::Stretch)) {
            float total = gaps_in(0, int(t.size()));
            int autos = 0;
            for (const Track& k : t) {
                total += k.base;
                autos += !k.collapsed && k.max_kind == GridBreadth::kAuto && k.fit_cap >= kInf;
            }
            if (avail > total && autos > 0) {
                float share = (avail - total) / float(autos);
                for (Track& k : t)
                    if (!k.collapsed && k.max_kind == GridBreadth::kAuto && k.fit_cap >= kInf)
                        k.base += share;
            }
        }
    }

    // The sum of the tracks and gaps of an axis.
    float Total(int ax) const {
        float total = 0;
        int n = 0;
        for (const Track& k : tracks[ax]) {
            if (k.collapsed)
                continue;
            total += k.base;
            ++n;
        }
        return total + gap[ax] * float(std::max(0, n - 1));
    }

    // Places the tracks of an axis along a content box of size `avail` (NaN: their own).
    void Align(int ax, float avail) {
        std::vector<Track>& t = tracks[ax];
        const FlexAlign a = ax == 0 ? s.justify_content : s.align_content;
        const float free = IsNan(avail) ? 0 : avail - Total(ax);
        int n = 0;
        for (const Track& k : t)
            n += !k.collapsed;
        float lead = 0, between = gap[ax];
        if (free > 0 && n > 0) {
            switch (a) {
            case FlexAlign::FlexEnd:
                lead = free;
                break;
            case FlexAlign::Center:
                lead = free / 2;
                break;
            case FlexAlign::SpaceBetween:
                if (n > 1)
                    between += free / float(n - 1);
                break;
            case FlexAlign::SpaceAround:
                lead = free / float(n) / 2;
                between += free / float(n);
                break;
            case FlexAlign::SpaceEvenly:
                lead = free / float(n + 1);
                between += free / float(n + 1);
                break;
            default:
                break;
            }
        }
        float pos = lead;
        bool first = true;
        for (Track& k : t) {
            if (k.collapsed) {
                k.start = pos;
                continue;
            }
            if (!first)
                pos += between;
            first = false;
            k.start = pos;
            pos += k.base;
        }
    }

    // The start and size of an item's area on an axis, from the content box edge.
    void Area(int ax, const Item& it, float* start, float* size) const {
        const std::vector<Track>& t = tracks[ax];
        const Placement& p = it.pos[ax];
        if (t.empty() || p.start >= int(t.size())) {
            *start = 0;
            *size = 0;
            return;
        }
        const int last = std::min(p.end, int(t.size())) - 1;
        *start = t[p.start].start;
        *size = std::max(0.f, t[last].start + t[last].base - *start);
    }

    // Where line `line` of an axis lies, from the content box edge.
    float LineAt(int ax, int line) const {
        const std::vector<Track>& t = tracks[ax];
        if (t.empty() || line <= 0)
            return t.empty() ? 0 : t[0].start;
        const Track& k = t[std::min<size_t>(size_t(line), t.size()) - 1];
        return k.start + k.base;
    }

    // The containing block of an absolute child placed by grid lines, from the padding
    // box corner; false when all its lines are auto (it is then positioned as usual).
    bool AbsoluteArea(BoxId child, float pad_w, float pad_h, float pad_left, float pad_top,
                      Layout::GridAreaBlock* out) const {
        const ComputedStyle& cs = L.style(child);
        const GridLine* lines[2][2] = {{&cs.grid_column_start, &cs.grid_column_end},
                                       {&cs.grid_row_start, &cs.grid_row_end}};
        bool any = false;
        float from[2] = {0, 0}, to[2] = {pad_w, pad_h};
        const float pad[2] = {pad_left, pad_top};
        for (int ax = 0; ax < 2; ++ax) {
            const GridLine& s0 = *lines[ax][0];
            const GridLine& e0 = *lines[ax][1];
            if (s0.kind == GridLine::kAuto && e0.kind == GridLine::kAuto)
                continue;
            const Placement p = ResolvePlacement(axis[ax], s0, e0);
            if (!p.definite)
                continue;
            any = true;
            const int a = std::clamp(p.start + offset[ax], 0, count[ax]);
            const int b = std::clamp(p.end + offset[ax], 0, count[ax]);
            // An auto side is the padding edge.
            if (s0.kind != GridLine::kAuto)
                from[ax] = pad[ax] + LineAt(ax, a);
            if (e0.kind != GridLine::kAuto)
                to[ax] = pad[ax] + LineAt(ax, b);
        }
        if (!any)
            return false;
        *out = {child, from[0], from[1], std::max(0.f, to[0] - from[0]),
                std::max(0.f, to[1] - from[1])};
        return true;
    }

    // The border-box width an item takes in an area `area_w` wide.
    float ItemWidth(const Item& it, float area_w) {
        const Box& b = L.box(it.box);
        const ComputedStyle& is = *b.style;
        if (L.Anon(it.box))
            return std::max(0.f, area_w);
        if (!is.width.is_auto())
            return L.UsedWidth(it.box, area_w, area_w);
        const FlexAlign j = JustifyOf(it);
        const bool auto_margin = is.margin.left.is_auto() || is.margin.right.is_auto();
        const bool stretch =
            !auto_margin &&
            (j == FlexAlign::Stretch || (j == FlexAlign::Normal && b.kind != BoxKind::Replaced));
        if (stretch)
            return L.UsedWidth(it.box, area_w, area_w);
        if (b.kind == BoxKind::Replaced)
            return L.IntrinsicWidths(it.box).max - b.margin.left - b.margin.right;
        return L.ShrinkToFit(it.box, area_w);
    }

    FlexAlign JustifyOf(const Item& it) const {
        const ComputedStyle& is = L.style(it.box);
        if (L.Anon(it.box) || is.justify_self == FlexAlign::Auto)
            return s.justify_items;
        return is.justify_self;
    }
    FlexAlign AlignOf(const Item& it) const {
        const ComputedStyle& is = L.style(it.box);
        if (L.Anon(it.box) || is.align_self == FlexAlign::Auto)
            return s.align_items;
        return is.align_self;
    }

    Layout& L;
    BoxId id;
    const ComputedStyle& s;
    Axis axis[2];
    int offset[2] = {0, 0}; // implicit tracks before the explicit grid
    int count[2] = {0, 0};  // tracks in the whole grid
    float gap[2] = {0, 0};
    std::vector<Item> items;
    std::vector<BoxId> absolutes;
    std::vector<Track> tracks[2];
    // Each item's width as laid out for the row sizes (border box), by item index.
    std::vector<float> widths;

  private:
    int order(const Item& it) const { return L.Anon(it.box) ? 0 : L.style(it.box).order; }

    // The size of track i of an axis in the whole grid: explicit from the template,
    // implicit from grid-auto-*, repeated forwards after the grid, backwards before it.
    GridTrackSize TrackAt(int ax, int i) const {
        const int e = i - offset[ax];
        if (e >= 0 && e < axis[ax].count())
            return axis[ax].tracks[e];
        const std::vector<GridTrackSize>& autos = ax == 0 ? s.grid_auto_columns : s.grid_auto_rows;
        if (autos.empty())
            return GridTrackSize{};
        const int n = int(autos.size());
        if (e >= 0)
            return autos[(e - axis[ax].count()) % n];
        return autos[((e % n) + n) % n];
    }

    // An item's contributions on an axis: margin-box sizes.
    Contribution Contribute(int ax, const Item& it, bool min_content) {
        // Placement keeps every item inside the grid; the tracks are indexed by these.
        const int last = std::max(0, count[ax] - 1);
        Contribution c{std::min(it.pos[ax].start, last), std::min(it.pos[ax].end, count[ax]), 0, 0,
                       0};
        if (c.end <= c.start)
            c.end = c.start + 1;
        if (ax == 0) {
            Intrinsic in = L.IntrinsicWidths(it.box);
            const Box& b = L.box(it.box);
            const ComputedStyle& is = *b.style;
            c.min_content = in.min;
            c.max_content = min_content ? in.min : in.max;
            // Content that may scroll asks for no room of its own as a minimum.
            c.min = !L.Anon(it.box) && is.overflow_x != Overflow::Visible && is.width.is_auto()
                        ? b.margin.left + b.margin.right + b.border.left + b.border.right +
                              b.padding.left + b.padding.right
                        : in.min;
            return c;
        }
        const size_t index = size_t(&it - items.data());
        const float w = index < widths.size() ? widths[index] : 0;
        const Box& b = L.box(it.box);
        const float h = L.FlexItemHeight(it.box, w) + b.margin.top + b.margin.bottom;
        c.min = c.min_content = c.max_content = h;
        return c;
    }

    // The size of one fr over tracks [a, b) that fill `space`: flexible tracks whose
    // base is larger than their share are taken as fixed, again until none is.
    static float FrSize(const std::vector<Track>& t, int a, int b, float space) {
        std::vector<uint8_t> inflexible(t.size(), 0);
        for (int round = 0; round < 64; ++round) {
            float left = space, fr = 0;
            for (int i = a; i < b; ++i) {
                if (t[i].collapsed)
                    continue;
                if (t[i].flexible() && !inflexible[i])
                    fr += t[i].fr;
                else
                    left -= t[i].base;
            }
            if (left <= 0)
                return 0;
            const float size = left / std::max(fr, 1.f);
            bool changed = false;
            for (int i = a; i < b; ++i)
                if (t[i].flexible() && !inflexible[i] && !t[i].collapsed &&
                    t[i].base > size * t[i].fr) {
                    inflexible[i] = 1;
                    changed = true;
                }
            if (!changed)
                return size;
        }
        return 0;
    }

    // Shifts the grid so that no line is before the first, fixes its size on each
    // axis, and places the items that are not yet placed.
    void AutoPlace() {
        const int A = s.grid_auto_flow_column ? 1 : 0; // the axis the cursor walks along
        const int B = 1 - A;
        for (int ax = 0; ax < 2; ++ax) {
            int lowest = 0, highest = axis[ax].count();
            for (const Item& it : items) {
                const Placement& p = it.pos[ax];
                if (p.definite) {
                    lowest = std::min(lowest, p.start);
                    highest = std::max(highest, p.end);
                } else if (ax == A) {
                    highest = std::max(highest, p.span);
                }
            }
            offset[ax] = std::min(-lowest, kMax - 1);
            count[ax] = std::min(highest + offset[ax], kMax);
            for (Item& it : items) {
                Placement& p = it.pos[ax];
                p.span = std::clamp(p.span, 1, kMax);
                if (!p.definite)
                    continue;
                p.start = std::clamp(p.start + offset[ax], 0, kMax - 1);
                p.end = std::clamp(p.end + offset[ax], p.start + 1, kMax);
                p.span = p.end - p.start;
            }
        }
        count[A] = std::max(count[A], 1);
        for (Item& it : items)
            if (!it.pos[A].definite)
                it.pos[A].span = std::min(it.pos[A].span, count[A]);

        Occupancy occupied(count[A]);
        auto take = [&](Item& it) {
            occupied.Take(it.pos[A].start, it.pos[A].span, it.pos[B].start, it.pos[B].span);
        };
        auto set = [&](Placement& p, int start) {
            p.start = std::clamp(start, 0, kMax - 1);
            p.end = std::min(p.start + p.span, kMax);
            p.span = p.end - p.start;
            p.definite = true;
        };
        auto fits = [&](const Item& it, int a, int b) {
            return occupied.Free(a, it.pos[A].span, b, it.pos[B].span);
        };
        // Where the search gave up: the item goes after everything placed.
        auto fallback = [&](Item& it, int a) {
            set(it.pos[A], a);
            set(it.pos[B], occupied.last());
            take(it);
        };
        for (Item& it : items)
            if (it.pos[A].definite && it.pos[B].definite)
                take(it);
        // Items locked to a track of the growing axis.
        const bool dense = s.grid_auto_flow_dense;
        std::vector<int> cursor_in(kMax + 1, 0);
        for (Item& it : items) {
            if (!(it.pos[B].definite && !it.pos[A].definite))
                continue;
            const int b = it.pos[B].start;
            int a = dense ? 0 : cursor_in[b];
            while (a + it.pos[A].span <= count[A] && !fits(it, a, b) && !occupied.spent())
                ++a;
            if (a + it.pos[A].span > count[A] || occupied.spent()) {
                // No room in the track: it goes past the last taken cell of it.
                a = std::max(0, count[A] - it.pos[A].span);
            }
            set(it.pos[A], a);
            take(it);
            cursor_in[b] = a + it.pos[A].span;
        }
        // The rest, with the cursor.
        int cur_a = 0, cur_b = 0;
        for (Item& it : items) {
            if (it.pos[B].definite)
                continue;
            if (occupied.spent()) {
                fallback(it, it.pos[A].definite ? it.pos[A].start : 0);
                continue;
            }
            if (dense)
                cur_a = cur_b = 0;
            if (it.pos[A].definite) {
                const int a = it.pos[A].start;
                if (!dense && a < cur_a)
                    ++cur_b;
                cur_a = a;
                while (!fits(it, a, cur_b) && !occupied.spent() && cur_b < kMax)
                    ++cur_b;
                if (occupied.spent() || cur_b >= kMax) {
                    fallback(it, a);
                    continue;
                }
                set(it.pos[B], cur_b);
                take(it);
                continue;
            }
            const int span = it.pos[A].span;
            bool placed = false;
            while (!placed && !occupied.spent() && cur_b < kMax) {
                for (; cur_a + span <= count[A]; ++cur_a)
                    if (fits(it, cur_a, cur_b)) {
                        placed = true;
                        break;
                    }
                if (!placed) {
                    ++cur_b;
                    cur_a = 0;
                }
            }
            if (!placed) {
                fallback(it, 0);
                continue;
            }
            set(it.pos[A], cur_a);
            set(it.pos[B], cur_b);
            take(it);
            if (!dense)
                cur_a += span;
        }
        int end_b = count[B];
        for (const Item& it : items)
            end_b = std::max(end_b, it.pos[B].end);
        count[B] = std::min(end_b, kMax);
    }
};

} // namespace

Intrinsic Layout::GridIntrinsic(BoxId grid) {
    GridPass pass(*this, grid);
    pass.Place(kIndefinite, kIndefinite);
    Intrinsic in;
    pass.SizeAxis(0, kIndefinite, kIndefinite, true);
    in.min = pass.Total(0);
    pass.SizeAxis(0, kIndefinite, kIndefinite, false);
    in.max = std::max(in.min, pass.Total(0));
    return in;
}

void Layout::GridBox(BoxId grid, float content_height) {
    GridPass pass(*this, grid);
    const float cx = box(grid).content_x(), cy = box(grid).content_y();
    const float cw = box(grid).content_width();
    for (BoxId c = box(grid).first_child; c != kNoBox; c = box(c).next_sibling)
        if (!BoxOutOfFlow(box(c)))
            ResolveEdges(c, cw);
    pass.Place(cw, content_height);
    for (BoxId a : pass.absolutes) {
        Box& b = box(a);
        tree.static_position(a) = {cx, cy};
        b.flags |= Box::kStaticSet;
        absolutes_.push_back(a);
    }

    pass.SizeAxis(0, cw, cw, false);
    pass.Align(0, cw);
    pass.widths.resize(pass.items.size());
    for (size_t i = 0; i < pass.items.size(); ++i) {
        float x, w;
        pass.Area(0, pass.items[i], &x, &w);
        pass.widths[i] = pass.ItemWidth(pass.items[i], w);
    }
    pass.SizeAxis(1, content_height, content_height, false);
    float content_h = content_height;
    if (IsNan(content_h)) {
        content_h = ClampHeight(grid, pass.Total(1), kIndefinite);
        // A min- or max-height makes the height definite: the rows are sized again
        // against it, so that stretched rows fill it.
        if (std::abs(content_h - pass.Total(1)) > 0.01f)
            pass.SizeAxis(1, content_h, content_h, false);
    }
    pass.Align(1, content_h);

    for (size_t i = 0; i < pass.items.size(); ++i) {
        const Item& it = pass.items[i];
        float ax, aw, ay, ah;
        pass.Area(0, it, &ax, &aw);
        pass.Area(1, it, &ay, &ah);
        const float w = pass.widths[i];
        Box& b = box(it.box);
        const ComputedStyle& is = *b.style;
        const bool anon = Anon(it.box);
        const Sides m = b.margin;
        // A percentage height is of the area, which is known now (the rows were sized
        // with it as auto).
        const bool percent_height = !anon && is.height.has_percent();
        FlexItemLayout(it.box, w, percent_height ? ClampHeight(it.box, 0, ah) : kIndefinite);
        float h = box(it.box).height;
        const FlexAlign al = pass.AlignOf(it);
        const bool auto_top = !anon && is.margin.top.is_auto(),
                   auto_bottom = !anon && is.margin.bottom.is_auto();
        const bool stretch = (anon || is.height.is_auto()) && !auto_top && !auto_bottom &&
                             (al == FlexAlign::Stretch ||
                              (al == FlexAlign::Normal && box(it.box).kind != BoxKind::Replaced));
        if (stretch) {
            // The box takes the area's height; its content keeps its place (as in flex
            // lines), so nested grids cost one layout per level.
            Box& sb = box(it.box);
            const float vedges =
                sb.border.top + sb.border.bottom + sb.padding.top + sb.padding.bottom;
            const float want = ah - m.top - m.bottom - vedges;
            if (want + vedges > h)
                sb.height = ClampHeight(it.box, std::max(0.f, want), kIndefinite) + vedges;
            h = sb.height;
        }
        // Inline axis: auto margins first, then justify-self.
        float dx = 0;
        const float free_x = aw - w - m.left - m.right;
        const bool auto_left = !anon && is.margin.left.is_auto(),
                   auto_right = !anon && is.margin.right.is_auto();
        if (auto_left || auto_right) {
            if (free_x > 0)
                dx = auto_left && auto_right ? free_x / 2 : auto_left ? free_x : 0;
        } else {
            const FlexAlign j = pass.JustifyOf(it);
            if (j == FlexAlign::FlexEnd)
                dx = free_x;
            else if (j == FlexAlign::Center)
                dx = free_x / 2;
        }
        float dy = 0;
        const float free_y = ah - h - m.top - m.bottom;
        if (auto_top || auto_bottom) {
            if (free_y > 0)
                dy = auto_top && auto_bottom ? free_y / 2 : auto_top ? free_y : 0;
        } else if (al == FlexAlign::FlexEnd) {
            dy = free_y;
        } else if (al == FlexAlign::Center) {
            dy = free_y / 2;
        }
        Box& pb = box(it.box);
        ShiftSubtree(it.box, cx + ax + m.left + dx - pb.x, cy + ay + m.top + dy - pb.y);
    }
    Box& out = box(grid);
    out.height =
        out.border.top + out.padding.top + content_h + out.padding.bottom + out.border.bottom;
    if (out.style->position != Position::Static) {
        const float pad_w = out.width - out.border.left - out.border.right;
        const float pad_h = out.height - out.border.top - out.border.bottom;
        for (BoxId a : pass.absolutes) {
            GridAreaBlock area;
            if (style(a).position == Position::Absolute &&
                pass.AbsoluteArea(a, pad_w, pad_h, out.padding.left, out.padding.top, &area))
                grid_area_blocks_.push_back(area);
        }
    }
}

} // namespace engine
