#include "platform/text/layout_starts.h"

namespace text {
namespace {

// Big-endian reads that fail past the table's end.
class Reader {
  public:
    Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool U16(size_t at, unsigned& out) const {
        if (at + 2 > size_ || at + 2 < at)
            return false;
        out = unsigned(data_[at]) << 8 | data_[at + 1];
        return true;
    }
    bool U32(size_t at, size_t& out) const {
        unsigned hi = 0, lo = 0;
        if (!U16(at, hi) || !U16(at + 2, lo))
            return false;
        out = size_t(hi) << 16 | lo;
        return true;
    }

  private:
    const uint8_t* data_;
    size_t size_;
};

// Calls `each` with every glyph of the coverage table at `at`; false when unreadable.
template <class F> bool Coverage(const Reader& r, size_t at, F&& each) {
    unsigned format = 0, count = 0;
    if (!r.U16(at, format) || !r.U16(at + 2, count))
        return false;
    if (format == 1) {
        for (unsigned i = 0; i < count; ++i) {
            unsigned g = 0;
            if (!r.U16(at + 4 + 2 * size_t(i), g))
                return false;
            each(g);
        }
        return true;
    }
    if (format == 2) {
        for (unsigned i = 0; i < count; ++i) {
            unsigned first = 0, last = 0;
            const size_t range = at + 4 + 6 * size_t(i);
            if (!r.U16(range, first) || !r.U16(range + 2, last) || last < first)
                return false;
            for (unsigned g = first; g <= last; ++g)
                each(g);
        }
        return true;
    }
    return false;
}

class Starts {
  public:
    Starts(const Reader& r, bool positioning, const std::vector<bool>& relevant,
           std::vector<bool>& starts, std::vector<std::pair<unsigned, unsigned>>& pairs)
        : r_(r), positioning_(positioning), relevant_(relevant), starts_(starts), pairs_(pairs) {
        for (bool b : relevant)
            relevant_count_ += b;
    }

    // The glyphs of the coverage at `at` that are relevant become starts.
    bool Mark(size_t at) {
        return Coverage(r_, at, [&](unsigned g) {
            if (g < relevant_.size() && relevant_[g])
                starts_[g] = true;
        });
    }
    // Whether the coverage at `at` names any relevant glyph.
    bool Meets(size_t at, bool& meets) {
        meets = false;
        return Coverage(
            r_, at, [&](unsigned g) { meets = meets || (g < relevant_.size() && relevant_[g]); });
    }

    // A contextual subtable of coverage tables (format 3): the first input glyph's
    // coverage starts it, when each of its coverages can be met at all.
    bool ContextCoverages(size_t sub, bool chained) {
        std::vector<size_t> coverages;
        size_t first_input = 0;
        size_t at = sub + 2;
        for (int part = 0; part < (chained ? 3 : 1); ++part) {
            unsigned count = 0;
            if (!r_.U16(at, count))
                return false;
            if (!chained) // glyph count, then the lookup record count, then the coverages
                at += 2;
            at += 2;
            for (unsigned i = 0; i < count; ++i) {
                unsigned offset = 0;
                if (!r_.U16(at + 2 * size_t(i), offset))
                    return false;
                if ((chained ? part == 1 : true) && i == 0)
                    first_input = sub + offset;
                coverages.push_back(sub + offset);
            }
            at += 2 * size_t(count);
        }
        if (!first_input)
            return true; // no input glyph: acts nowhere
        for (size_t c : coverages) {
            bool meets = false;
            if (!Meets(c, meets))
                return false;
            if (!meets)
                return true; // needs a glyph such text never has
        }
        return Mark(first_input);
    }

    // Calls `give(glyph, class)` for each glyph the class definition at `at` names, in
    // either of its two formats (a first glyph and a list, or ranges).
    template <typename Give> bool EachClass(size_t at, Give give) {
        unsigned format = 0;
        if (!r_.U16(at, format))
            return false;
        if (format == 1) {
            unsigned first = 0, count = 0;
            if (!r_.U16(at + 2, first) || !r_.U16(at + 4, count))
                return false;
            for (unsigned i = 0; i < count; ++i) {
                unsigned k = 0;
                if (!r_.U16(at + 6 + 2 * size_t(i), k))
                    return false;
                give(first + i, k);
            }
            return true;
        }
        if (format == 2) {
            unsigned count = 0;
            if (!r_.U16(at + 2, count))
                return false;
            for (unsigned i = 0; i < count; ++i) {
                unsigned first = 0, last = 0, k = 0;
                const size_t range = at + 4 + 6 * size_t(i);
                if (!r_.U16(range, first) || !r_.U16(range + 2, last) || !r_.U16(range + 4, k) ||
                    last < first)
                    return false;
                for (unsigned g = first; g <= last; ++g)
                    give(g, k);
            }
            return true;
        }
        return false;
    }

    // Which classes of the class definition at `at` hold a relevant glyph (class 0 holds
    // the glyphs it gives no class).
    bool Classes(size_t at, std::vector<bool>& met) {
        met.assign(1, false);
        size_t classed = 0; // relevant glyphs given a class other than 0
        auto give = [&](unsigned g, unsigned k) {
            if (!(g < relevant_.size() && relevant_[g]))
                return;
            if (k >= met.size())
                met.resize(k + 1, false);
            met[k] = true;
            classed += k != 0;
        };
        if (!EachClass(at, give))
            return false;
        met[0] = classed < relevant_count_;
        return true;
    }

    // Whether a rule at `rule` can be met: each of its sequences (backtrack, input after
    // the first, lookahead when chained) names only glyphs, or classes, that occur.
    bool RuleMet(size_t rule, bool chained, const std::vector<bool>* classes[3], bool& met) {
        met = true;
        size_t at = rule;
        for (int part = 0; part < (chained ? 3 : 1); ++part) {
            unsigned count = 0;
            if (!r_.U16(at, count))
                return false;
            const bool input = !chained || part == 1;
            const unsigned items = input ? (count ? count - 1 : 0) : count;
            at += chained ? 2 : 4; // a context rule has its lookup count next
            for (unsigned i = 0; i < items; ++i) {
                unsigned v = 0;
                if (!r_.U16(at + 2 * size_t(i), v))
                    return false;
                const std::vector<bool>* c = classes[chained ? part : 1];
                met = met && (c ? v < c->size() && (*c)[v] : v < relevant_.size() && relevant_[v]);
            }
            at += 2 * size_t(items);
        }
        return true;
    }

    // A contextual subtable of rules per glyph (format 1) or per class (format 2): a
    // glyph of its coverage starts it when one of the rules for it can be met.
    bool ContextRules(size_t sub, unsigned format, bool chained) {
        std::vector<bool> kinds[3];
        const std::vector<bool>* classes[3] = {nullptr, nullptr, nullptr};
        size_t sets = sub + (chained ? 6 : 4);
        if (format == 2) {
            for (int part = 0; part < 3; ++part) {
                if (!chained && part != 1)
                    continue;
                unsigned offset = 0;
                if (!r_.U16(sub + (chained ? 4 + 2 * size_t(part) : 4), offset) ||
                    !Classes(sub + offset, kinds[part]))
                    return false;
                classes[part] = &kinds[part];
            }
            sets = sub + (chained ? 10 : 6);
        }
        unsigned set_count = 0, coverage = 0;
        if (!r_.U16(sets, set_count) || !r_.U16(sub + 2, coverage))
            return false;
        // The input class definition, for the class of each covered glyph.
        std::vector<unsigned> class_of;
        if (format == 2) {
            unsigned offset = 0;
            if (!r_.U16(sub + (chained ? 6 : 4), offset) || !ClassOf(sub + offset, class_of))
                return false;
        }
        bool ok = true;
        unsigned index = 0;
        const bool read = Coverage(r_, sub + coverage, [&](unsigned g) {
            const unsigned which = format == 2 ? (g < class_of.size() ? class_of[g] : 0) : index;
            ++index;
            if (!ok || !(g < relevant_.size() && relevant_[g]) || starts_[g] || which >= set_count)
                return;
            unsigned offset = 0, rules = 0;
            if (!r_.U16(sets + 2 + 2 * size_t(which), offset)) {
                ok = false;
                return;
            }
            if (!offset)
                return;
            const size_t set = sub + offset;
            if (!r_.U16(set, rules)) {
                ok = false;
                return;
            }
            for (unsigned i = 0; i < rules && ok; ++i) {
                unsigned rule = 0;
                bool met = false;
                if (!r_.U16(set + 2 + 2 * size_t(i), rule) ||
                    !RuleMet(set + rule, chained, classes, met)) {
                    ok = false;
                    return;
                }
                if (met) {
                    starts_[g] = true;
                    return;
                }
            }
        });
        return read && ok;
    }

    // The class of each glyph of the class definition at `at`.
    bool ClassOf(size_t at, std::vector<unsigned>& out) {
        return EachClass(at, [&](unsigned g, unsigned k) {
            if (g >= out.size())
                out.resize(g + 1, 0);
            out[g] = k;
        });
    }

    // Ligatures: those of two are left to the caller's pairs (shaping the pair shows the
    // ligature); a longer one gives its first two glyphs as a pair.
    bool Ligatures(size_t sub) {
        unsigned coverage = 0, set_count = 0;
        if (!r_.U16(sub + 2, coverage) || !r_.U16(sub + 4, set_count))
            return false;
        bool ok = true;
        unsigned index = 0;
        const bool read = Coverage(r_, sub + coverage, [&](unsigned g) {
            const unsigned which = index++;
            if (!ok || !(g < relevant_.size() && relevant_[g]) || which >= set_count)
                return;
            unsigned offset = 0, count = 0;
            if (!r_.U16(sub + 6 + 2 * size_t(which), offset) || !r_.U16(sub + offset, count)) {
                ok = false;
                return;
            }
            const size_t set = sub + offset;
            for (unsigned i = 0; i < count; ++i) {
                unsigned lig = 0, components = 0, second = 0;
                if (!r_.U16(set + 2 + 2 * size_t(i), lig) || !r_.U16(set + lig + 2, components) ||
                    (components > 1 && !r_.U16(set + lig + 4, second))) {
                    ok = false;
                    return;
                }
                if (components < 2)
                    starts_[g] = true;
                else if (components > 2 && second < relevant_.size() && relevant_[second])
                    pairs_.emplace_back(g, second);
            }
        });
        return read && ok;
    }

    bool Subtable(unsigned type, size_t sub) {
        const unsigned extension = positioning_ ? 9 : 7;
        if (type == extension) {
            unsigned real = 0;
            size_t offset = 0;
            if (!r_.U16(sub + 2, real) || !r_.U32(sub + 4, offset) || real == extension)
                return false;
            return Subtable(real, sub + offset);
        }
        unsigned format = 0, coverage = 0;
        if (!r_.U16(sub, format))
            return false;
        const unsigned context = positioning_ ? 7 : 5, chain = positioning_ ? 8 : 6;
        if ((type == context || type == chain) && format == 3)
            return ContextCoverages(sub, type == chain);
        if ((type == context || type == chain) && (format == 1 || format == 2))
            return ContextRules(sub, format, type == chain);
        if (!positioning_ && type == 4 && format == 1)
            return Ligatures(sub);
        if (positioning_ && type == 2) {
            unsigned second = 0;
            if (!r_.U16(sub + 6, second))
                return false;
            if (second == 0)
                return true; // first glyph only: measured pair by pair
        }
        if (!r_.U16(sub + 2, coverage))
            return false;
        return Mark(sub + coverage);
    }

    bool Lookup(unsigned index) {
        unsigned list = 0, count = 0, offset = 0;
        if (!r_.U16(8, list) || !r_.U16(list, count) || index >= count ||
            !r_.U16(list + 2 + 2 * size_t(index), offset))
            return false;
        const size_t lookup = size_t(list) + offset;
        unsigned type = 0, subtables = 0;
        if (!r_.U16(lookup, type) || !r_.U16(lookup + 4, subtables))
            return false;
        for (unsigned i = 0; i < subtables; ++i) {
            unsigned sub = 0;
            if (!r_.U16(lookup + 6 + 2 * size_t(i), sub) || !Subtable(type, lookup + sub))
                return false;
        }
        return true;
    }

  private:
    const Reader& r_;
    bool positioning_;
    const std::vector<bool>& relevant_;
    std::vector<bool>& starts_;
    std::vector<std::pair<unsigned, unsigned>>& pairs_;
    size_t relevant_count_ = 0;
};

} // namespace

bool LayoutStarts(const uint8_t* table, size_t size, bool positioning,
                  const std::vector<unsigned>& lookups, const std::vector<bool>& relevant,
                  std::vector<bool>& starts, std::vector<std::pair<unsigned, unsigned>>& pairs) {
    if (starts.size() < relevant.size())
        starts.resize(relevant.size(), false);
    Reader r(table, size);
    Starts s(r, positioning, relevant, starts, pairs);
    for (unsigned l : lookups)
        if (!s.Lookup(l))
            return false;
    return true;
}

} // namespace text
