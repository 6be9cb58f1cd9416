// Style sheets matched through an index. litehtml tries every selector of a sheet on
// every element, which on a page with a large sheet is most of its parse. A selector
// can only match an element that has what its rightmost part names (an id, a class, a
// tag); an element made through IndexedStyles is handed a sheet holding only the
// selectors whose rightmost part it has, in the sheet's order, and litehtml's own
// matching does the rest, so what applies and in which order is unchanged.
// Two more shortcuts keep litehtml's results: a selector whose ancestors must have an
// id, class or tag that none of the element's ancestors has is refused before the
// ancestors are walked, and a rule's declarations, which litehtml parses again for
// every element it applies to, are parsed once and their properties combined as they are.
#pragma once
#include <litehtml/litehtml.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

// A set of ids, classes and tags, kept as bits of their hashes: a name it lacks is
// surely not in it.
struct StyleKeys {
    uint64_t bits[4] = {0, 0, 0, 0};
    bool known = false; // false: anything may be in it
    void Add(uint64_t hash);
    bool MayHave(uint64_t hash) const;
    void AddAll(const StyleKeys& other);
};

class StyleIndex {
  public:
    StyleIndex();
    ~StyleIndex();
    StyleIndex(const StyleIndex&) = delete;
    StyleIndex& operator=(const StyleIndex&) = delete;

    // While a Scope lives, IndexedStyles elements of this thread match through the index.
    class Scope {
      public:
        explicit Scope(StyleIndex& index);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

      private:
        StyleIndex* m_previous;
    };
    // The index of the live scope; null outside one.
    static StyleIndex* Current();
    // Whether elements use the index at all (on by default; off only to compare).
    static void SetEnabled(bool enabled);

    // The part of `sheet` (or of the sheet a part was cut from) that may match `el`;
    // `own` receives el's id, classes and tag.
    const litehtml::css& SheetFor(const litehtml::css& sheet, litehtml::element& el,
                                  StyleKeys& own);
    // False when `selector` needs an ancestor with a name that `above` surely lacks.
    bool AncestorsMayMatch(const litehtml::css_selector& selector, const StyleKeys& above);
    // Declarations parsed once, as style::add parses them with this base address (which
    // may be null); null where the text reads variables, whose values depend on the element.
    const litehtml::style* Parsed(const std::string& text, const char* baseUrl);
    // Forgets every sheet; the next document's sheets are indexed afresh.
    void Clear();

  private:
    struct Sheet;
    Sheet& IndexOf(const litehtml::css& sheet);
    struct Needed {
        bool any = false;
        uint64_t hash = 0;
    };
    const Needed& NeededBy(const litehtml::css_element_selector& part);
    std::unordered_map<const litehtml::css*, std::unique_ptr<Sheet>> m_sheets;
    // A part handed out, and the sheet it was cut from.
    std::unordered_map<const litehtml::css*, Sheet*> m_parts;
    std::unordered_map<std::string, std::unique_ptr<litehtml::style>> m_parsed;
    std::unordered_map<const litehtml::css_element_selector*, Needed> m_needed;
};

// What an element of the index knows while its sheets are applied: the names of its
// ancestors and its own, for its descendants' selectors.
class StyleKeysHolder {
  public:
    virtual ~StyleKeysHolder() = default;
    // The names of `el`'s ancestors, from its parent's; unknown when the parent keeps none.
    static StyleKeys AncestorsOf(litehtml::element& el);

  protected:
    StyleKeys m_above, m_own;
    bool m_applying = false;
};

template <class Base> class IndexedStyles : public Base, public StyleKeysHolder {
  public:
    explicit IndexedStyles(const std::shared_ptr<litehtml::document>& doc) : Base(doc) {}
    using Base::select;
    void apply_stylesheet(const litehtml::css& sheet) override {
        StyleIndex* index = StyleIndex::Current();
        if (!index)
            return Base::apply_stylesheet(sheet);
        m_above = AncestorsOf(*this);
        const litehtml::css& part = index->SheetFor(sheet, *this, m_own);
        m_applying = true; // the children are styled inside, under the same ancestors
        Base::apply_stylesheet(part);
        m_applying = false;
    }
    int select(const litehtml::css_selector& selector, bool applyPseudo) override {
        StyleIndex* index = m_applying ? StyleIndex::Current() : nullptr;
        if (index && !index->AncestorsMayMatch(selector, m_above))
            return litehtml::select_no_match;
        return Base::select(selector, applyPseudo);
    }
    void add_style(const litehtml::tstring& text, const litehtml::tstring& baseUrl) override {
        StyleIndex* index = StyleIndex::Current();
        const litehtml::style* parsed = index ? index->Parsed(text, baseUrl.c_str()) : nullptr;
        if (parsed)
            this->m_style.combine(*parsed); // what parsing into the element's own style gives
        else
            Base::add_style(text, baseUrl);
    }
};
