// The cascade. Rules are filed by the rightmost compound of each selector (its id, else a
// class, else its tag, else among the universal rules), in arrays indexed by the
// document's interned names, so an element only tries the rules that could match it.
// The matched declarations are applied in cascade order: the default sheet, the
// presentational attributes, author rules, style="", then the !important ones the other
// way round. Elements with the same parent style and the same matched rules (and no
// style="" of their own) get the same style without applying anything again.
#include "platform/engine/cascade.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "platform/engine/computed_style.h"
#include "platform/engine/css_values.h"

namespace engine {

// Unique computed styles, owned in one place and found by hash.
struct DocumentStyles::Store {
    struct Hash {
        size_t operator()(const ComputedStyle* s) const { return s->Hash(); }
    };
    struct Equal {
        bool operator()(const ComputedStyle* a, const ComputedStyle* b) const { return *a == *b; }
    };
    std::vector<std::unique_ptr<ComputedStyle>> owned;
    std::unordered_set<const ComputedStyle*, Hash, Equal> set;

    const ComputedStyle* Intern(const ComputedStyle& s) {
        auto it = set.find(&s);
        if (it != set.end())
            return *it;
        owned.push_back(std::make_unique<ComputedStyle>(s));
        set.insert(owned.back().get());
        return owned.back().get();
    }
};

namespace {

// Cascade levels, lowest first.
enum Level : uint8_t {
    kUserAgent,
    kHints,
    kAuthor,
    kInline,
    kAuthorImportant,
    kInlineImportant,
    kUserAgentImportant,
    kLevels
};

struct IndexedRule {
    ComplexSelector selector; // bound to the document
    const std::vector<Declaration>* block;
    uint32_t specificity;
    uint32_t order;
    bool user_agent;
    // Names (AncestorKey) that some ancestor of a matching element must have: the
    // tags, ids and classes of the compounds beyond the first descendant or child
    // combinator. An element whose ancestors lack one is not matched at all.
    std::vector<uint32_t> ancestor_keys;
};

uint32_t AncestorKey(SimpleSelector::Kind kind, uint32_t name) {
    return (name * 0x9E3779B1u) ^ (uint32_t(kind) * 0x85EBCA6Bu);
}

// The names the element's ancestors have, as a counting Bloom filter: each element
// entered adds its tag, id and classes, and takes them away when left. "Absent" is
// certain; "present" may be wrong, and the selector is then matched in full.
class AncestorFilter {
  public:
    void Add(uint32_t key, int delta) {
        counts_[key & kMask] += delta;
        counts_[(key >> 16 ^ key * 0x2C1B3C6Du >> 19) & kMask] += delta;
    }
    bool MayHave(uint32_t key) const {
        return counts_[key & kMask] && counts_[(key >> 16 ^ key * 0x2C1B3C6Du >> 19) & kMask];
    }

  private:
    static constexpr uint32_t kMask = (1u << 13) - 1;
    std::vector<int32_t> counts_ = std::vector<int32_t>(kMask + 1, 0);
};

// Custom properties in effect on an element, sorted by name.
using CustomMap = std::vector<std::pair<std::string, std::vector<Token>>>;

const std::vector<Token>* FindCustom(const CustomMap* map, std::string_view name) {
    if (!map)
        return nullptr;
    auto it = std::lower_bound(map->begin(), map->end(), name,
                               [](const auto& e, std::string_view n) { return e.first < n; });
    return it != map->end() && it->first == name ? &it->second : nullptr;
}

// Replaces var() in tokens; false when a reference has neither a value nor a fallback.
bool Substitute(const Token* b, const Token* e, const CustomMap* map, std::vector<Token>& out,
                int depth) {
    // Bounded in depth and in size: custom properties that each hold two references to
    // the one before would otherwise grow without end.
    constexpr size_t kMaxTokens = 1 << 16;
    if (depth > 16 || out.size() > kMaxTokens)
        return false;
    for (const Token* p = b; p != e; ++p) {
        if (!p->IsFunction("var")) {
            if (out.size() > kMaxTokens)
                return false;
            out.push_back(*p);
            continue;
        }
        // var( ws* --name ws* [, fallback] )
        const Token* q = p + 1;
        int nest = 1;
        const Token* close = q;
        for (; close != e; ++close) {
            if (close->type == TokenType::Function || close->type == TokenType::OpenParen)
                ++nest;
            else if (close->type == TokenType::CloseParen && --nest == 0)
                break;
        }
        while (q != close && q->type == TokenType::Whitespace)
            ++q;
        if (q == close || q->type != TokenType::Ident || q->value.rfind("--", 0) != 0)
            return false;
        const std::vector<Token>* value = FindCustom(map, q->value);
        ++q;
        while (q != close && q->type == TokenType::Whitespace)
            ++q;
        bool has_fallback = q != close && q->type == TokenType::Comma;
        if (value && !value->empty()) {
            if (!Substitute(value->data(), value->data() + value->size(), map, out, depth + 1))
                return false;
        } else if (has_fallback) {
            const Token* f = q + 1;
            while (f != close && f->type == TokenType::Whitespace)
                ++f;
            if (!Substitute(f, close, map, out, depth + 1))
                return false;
        } else {
            return false;
        }
        p = close == e ? e - 1 : close;
    }
    return true;
}

// inherit / initial / unset / revert as a whole value.
enum class WideKeyword { None, Inherit, Initial, Unset };
WideKeyword WideKeywordOf(const std::vector<Token>& v) {
    if (v.size() != 1 || v[0].type != TokenType::Ident)
        return WideKeyword::None;
    const Token& t = v[0];
    if (t.IsIdent("inherit"))
        return WideKeyword::Inherit;
    if (t.IsIdent("initial"))
        return WideKeyword::Initial;
    if (t.IsIdent("unset") || t.IsIdent("revert") || t.IsIdent("revert-layer"))
        return WideKeyword::Unset;
    return WideKeyword::None;
}

bool IsImageProperty(PropertyId id) {
    return id == PropertyId::BackgroundImage || id == PropertyId::Background ||
           id == PropertyId::ListStyleImage || id == PropertyId::ListStyle;
}

bool InheritsByDefault(PropertyId id) {
    if (IsShorthand(id)) {
        return id == PropertyId::Font || id == PropertyId::ListStyle;
    }
    return IsInherited(id);
}

void BlockifyDisplay(Display& d) {
    switch (d) {
    case Display::Inline:
    case Display::InlineBlock:
    case Display::TableRowGroup:
    case Display::TableHeaderGroup:
    case Display::TableFooterGroup:
    case Display::TableRow:
    case Display::TableCell:
    case Display::TableColumn:
    case Display::TableColumnGroup:
    case Display::TableCaption:
        d = Display::Block;
        break;
    case Display::InlineTable:
        d = Display::Table;
        break;
    case Display::InlineFlex:
        d = Display::Flex;
        break;
    case Display::InlineGrid:
        d = Display::Grid;
        break;
    default:
        break;
    }
}

// The initial style with the inherited properties of a parent.
void Inherit(const ComputedStyle& parent, ComputedStyle& s) {
    s.border_collapse = parent.border_collapse;
    s.border_spacing_h = parent.border_spacing_h;
    s.border_spacing_v = parent.border_spacing_v;
    s.caption_side = parent.caption_side;
    s.color = parent.color;
    s.cursor = parent.cursor;
    s.font_family = parent.font_family;
    s.font_size = parent.font_size;
    s.font_style = parent.font_style;
    s.font_variant = parent.font_variant;
    s.font_weight = parent.font_weight;
    s.letter_spacing = parent.letter_spacing;
    s.line_height = parent.line_height;
    s.list_style_image = parent.list_style_image;
    s.list_style_position = parent.list_style_position;
    s.list_style_type = parent.list_style_type;
    s.text_align = parent.text_align;
    s.direction = parent.direction;
    s.text_indent = parent.text_indent;
    s.text_transform = parent.text_transform;
    s.visibility = parent.visibility;
    s.white_space = parent.white_space;
    s.word_spacing = parent.word_spacing;
    s.overflow_wrap = parent.overflow_wrap;
    s.word_break = parent.word_break;
    s.hyphens = parent.hyphens;
}

} // namespace

class Cascade {
  public:
    Cascade(const Document& doc, const std::vector<AuthorSheet>& sheets,
            const StyleOptions& options, DocumentStyles& out)
        : doc_(doc), sheets_(sheets), options_(options), out_(out) {
        env_.width = options.viewport_width;
        env_.height = options.viewport_height;
        env_.dark = options.dark_scheme;
        BindRules();
        initial_.font_family = "sans-serif";
        initial_.font_size = 16 * options.zoom;
        initial_.base_url = options.base_url;
    }

    void Run() {
        out_.store_ = std::make_unique<DocumentStyles::Store>();
        out_.styles_.assign(doc_.size(), nullptr);
        customs_.assign(doc_.size(), nullptr);
        const ComputedStyle* root_parent = out_.store_->Intern(initial_);
        out_.styles_[doc_.root()] = root_parent;
        root_font_size_ = initial_.font_size;
        styled_ = 1;
        Continue();
    }

    // Styles the nodes added to the document since the last call. Nodes are only ever
    // appended, each after its parent, so every parent is styled before its children.
    void Continue() {
        // Rules are filed by the names the page uses: names new in this part need them
        // filed again (a rule naming a class the page lacked was left out).
        if (doc_.name_count() != bound_names_)
            BindRules();
        const size_t first_pseudo = out_.pseudos_.size();
        out_.styles_.resize(doc_.size(), nullptr);
        customs_.resize(doc_.size(), nullptr);
        for (NodeId n = styled_; n < doc_.size(); ++n) {
            NodeId parent = doc_.node(n).parent;
            if (!doc_.is_element(n)) {
                out_.styles_[n] = out_.styles_[parent];
                continue;
            }
            EnterChildOf(parent);
            StyleElement(n, parent);
            FilterAdd(n, +1); // for its children, which come next if it has any
            entered_.push_back(n);
        }
        styled_ = static_cast<NodeId>(doc_.size());
        // New elements come after every earlier one: only the new part needs sorting.
        std::sort(out_.pseudos_.begin() + static_cast<std::ptrdiff_t>(first_pseudo),
                  out_.pseudos_.end(),
                  [](const auto& a, const auto& b) { return a.element < b.element; });
    }

  private:
    struct Matched {
        const IndexedRule* rule;
    };

  public:
    // Whether a rule's match depends on what comes after an element: its later
    // siblings (:last-child and the like) or its children (:empty).
    bool LooksAhead() const {
        for (const auto& r : rules_)
            if (LooksAhead(r->selector))
                return true;
        return false;
    }

  private:
    static bool LooksAhead(const ComplexSelector& sel) {
        for (const CompoundSelector& c : sel.compounds)
            for (const SimpleSelector& s : c.simples) {
                if (s.kind != SimpleSelector::Pseudo)
                    continue;
                switch (s.pseudo) {
                case PseudoClass::Empty:
                case PseudoClass::LastChild:
                case PseudoClass::OnlyChild:
                case PseudoClass::LastOfType:
                case PseudoClass::OnlyOfType:
                case PseudoClass::NthLastChild:
                case PseudoClass::NthLastOfType:
                    return true;
                default:
                    break;
                }
                for (const ComplexSelector& a : s.args)
                    if (LooksAhead(a))
                        return true;
            }
        return false;
    }

    void BindRules() {
        rules_.clear();
        id_rules_.clear();
        class_rules_.clear();
        tag_rules_.clear();
        universal_rules_.clear();
        share_.clear(); // its entries name the rules
        image_bases_.clear();
        next_order_ = 0;
        tag_rules_.resize(Tag::kCount + 1024);
        AddSheet(UserAgentSheet(), true, MediaQueryList());
        auto holds = [this](const MediaQueryList* m) { return !m || m->Matches(env_); };
        for (const auto& s : sheets_)
            if (s.sheet && holds(s.import_media) &&
                std::all_of(s.outer_import_media.begin(), s.outer_import_media.end(), holds))
                AddSheet(*s.sheet, false, ParseMediaQueryList(s.media), &s.base_url);
        bound_names_ = doc_.name_count();
    }

    void AddSheet(const StyleSheet& sheet, bool user_agent, const MediaQueryList& media,
                  const std::string* base_url = nullptr) {
        if (!media.Matches(env_))
            return;
        // The images a sheet from elsewhere names are relative to that sheet's address.
        if (base_url && !base_url->empty())
            for (const auto& block : sheet.blocks)
                for (const auto& d : block)
                    if (IsImageProperty(d.property))
                        image_bases_[&d] = base_url;
        std::vector<bool> media_ok(sheet.media.size());
        for (size_t i = 0; i < sheet.media.size(); ++i)
            media_ok[i] = sheet.media[i].Matches(env_);
        for (const auto& rule : sheet.rules) {
            if (rule.media < media_ok.size() && !media_ok[rule.media])
                continue;
            for (const auto& sel : rule.selectors)
                AddRule(sel, &sheet.blocks[rule.block], user_agent);
        }
    }

    void AddRule(const ComplexSelector& sel, const std::vector<Declaration>* block,
                 bool user_agent) {
        if (sel.compounds.empty())
            return;
        auto rule = std::make_unique<IndexedRule>();
        rule->selector = sel;
        rule->selector.Bind(doc_);
        rule->block = block;
        rule->specificity = sel.specificity;
        rule->order = next_order_++;
        rule->user_agent = user_agent;
        // The names of the compounds an ancestor must match: those left of a child or
        // descendant combinator (left of a sibling combinator stands a sibling).
        const std::vector<CompoundSelector>& compounds = rule->selector.compounds;
        for (size_t c = 1; c < compounds.size(); ++c) {
            if (compounds[c].combinator != Combinator::Descendant &&
                compounds[c].combinator != Combinator::Child)
                continue;
            for (const SimpleSelector& simple : compounds[c - 1].simples)
                if ((simple.kind == SimpleSelector::Type || simple.kind == SimpleSelector::Id ||
                     simple.kind == SimpleSelector::Class) &&
                    simple.bound != SimpleSelector::kUnbound)
                    rule->ancestor_keys.push_back(AncestorKey(simple.kind, simple.bound));
        }
        // File under the rightmost compound's most telling name.
        const CompoundSelector& last = rule->selector.compounds.back();
        const SimpleSelector* id = nullptr;
        const SimpleSelector* cls = nullptr;
        const SimpleSelector* type = nullptr;
        for (const auto& s : last.simples) {
            if (s.kind == SimpleSelector::Id && !id)
                id = &s;
            else if (s.kind == SimpleSelector::Class && !cls)
                cls = &s;
            else if (s.kind == SimpleSelector::Type && !type)
                type = &s;
        }
        const SimpleSelector* key = id ? id : cls ? cls : type;
        if (key && key->bound == SimpleSelector::kUnbound)
            return; // names something the page never has
        const IndexedRule* r = rule.get();
        rules_.push_back(std::move(rule));
        if (id) {
            Bucket(id_rules_, id->bound).push_back(r);
        } else if (cls) {
            Bucket(class_rules_, cls->bound).push_back(r);
        } else if (type) {
            Bucket(tag_rules_, type->bound).push_back(r);
        } else {
            universal_rules_.push_back(r);
        }
    }

    static std::vector<const IndexedRule*>& Bucket(std::vector<std::vector<const IndexedRule*>>& v,
                                                   uint32_t index) {
        if (index >= v.size())
            v.resize(index + 1);
        return v[index];
    }

    void Collect(const std::vector<std::vector<const IndexedRule*>>& buckets, uint32_t index,
                 NodeId n) {
        if (index >= buckets.size())
            return;
        for (const IndexedRule* r : buckets[index])
            if (AncestorsMayMatch(*r, n) && r->selector.Matches(doc_, n))
                matched_.push_back(r);
    }

    bool AncestorsMayMatch(const IndexedRule& r, NodeId n) const {
        if (filtered_parent_ != doc_.node(n).parent)
            return true; // the filter holds another element's ancestors
        for (uint32_t key : r.ancestor_keys)
            if (!filter_.MayHave(key))
                return false;
        return true;
    }

    void FilterAdd(NodeId element, int delta) {
        const Node& node = doc_.node(element);
        filter_.Add(AncestorKey(SimpleSelector::Type, node.tag), delta);
        if (node.id_atom != kNoAtom)
            filter_.Add(AncestorKey(SimpleSelector::Id, node.id_atom), delta);
        for (const AtomId* a = doc_.classes_begin(element); a != doc_.classes_end(element); ++a)
            filter_.Add(AncestorKey(SimpleSelector::Class, *a), delta);
    }

    // Makes the filter hold the ancestors of a child of `parent`: the elements entered
    // that are not its ancestors are left, and if the chain was lost (styling went on
    // in a later part) it is entered again from the top.
    void EnterChildOf(NodeId parent) {
        while (!entered_.empty() && entered_.back() != parent) {
            FilterAdd(entered_.back(), -1);
            entered_.pop_back();
        }
        if (entered_.empty() && parent != kNoNode && doc_.is_element(parent)) {
            std::vector<NodeId> chain;
            for (NodeId p = parent; p != kNoNode && doc_.is_element(p); p = doc_.node(p).parent)
                chain.push_back(p);
            for (size_t i = chain.size(); i-- > 0;) {
                FilterAdd(chain[i], +1);
                entered_.push_back(chain[i]);
            }
        }
        filtered_parent_ = parent;
    }

    void Match(NodeId n) {
        matched_.clear();
        const Node& node = doc_.node(n);
        if (node.id_atom != kNoAtom)
            Collect(id_rules_, node.id_atom, n);
        for (const AtomId* a = doc_.classes_begin(n); a != doc_.classes_end(n); ++a) {
            // A class named twice is looked up once.
            if (std::find(doc_.classes_begin(n), a, *a) != a)
                continue;
            Collect(class_rules_, *a, n);
        }
        Collect(tag_rules_, node.tag, n);
        for (const IndexedRule* r : universal_rules_)
            if (AncestorsMayMatch(*r, n) && r->selector.Matches(doc_, n))
                matched_.push_back(r);
        std::sort(matched_.begin(), matched_.end(), [](const IndexedRule* a, const IndexedRule* b) {
            if (a->specificity != b->specificity)
                return a->specificity < b->specificity;
            return a->order < b->order;
        });
    }

    // The declarations of one element (or pseudo-element) in cascade order.
    struct Applied {
        const Declaration* decl;
    };

    void Order(Pseudo pseudo, const std::vector<Declaration>* hints,
               const std::vector<Declaration>* inline_decls, std::vector<const Declaration*>& out) {
        out.clear();
        for (int level = 0; level < kLevels; ++level) {
            bool important = level >= kAuthorImportant;
            if (level == kHints) {
                if (hints && pseudo == Pseudo::None)
                    for (const auto& d : *hints)
                        out.push_back(&d);
                continue;
            }
            if (level == kInline || level == kInlineImportant) {
                if (inline_decls && pseudo == Pseudo::None)
                    for (const auto& d : *inline_decls)
                        if (d.important == important)
                            out.push_back(&d);
                continue;
            }
            bool ua = level == kUserAgent || level == kUserAgentImportant;
            for (const IndexedRule* r : matched_) {
                if (r->user_agent != ua || r->selector.pseudo_element != pseudo)
                    continue;
                for (const auto& d : *r->block)
                    if (d.important == important)
                        out.push_back(&d);
            }
        }
    }

    const CustomMap* Customs(const std::vector<const Declaration*>& decls,
                             const CustomMap* parent) {
        bool any = false;
        for (const Declaration* d : decls)
            any = any || d->property == PropertyId::kCustom;
        if (!any)
            return parent;
        auto map = std::make_unique<CustomMap>(parent ? *parent : CustomMap());
        for (const Declaration* d : decls) {
            if (d->property != PropertyId::kCustom)
                continue;
            std::vector<Token> value;
            WideKeyword wide = WideKeywordOf(d->value);
            if (wide == WideKeyword::Inherit || wide == WideKeyword::Unset) {
                const std::vector<Token>* v = FindCustom(parent, d->custom_name);
                if (v)
                    value = *v;
            } else if (wide == WideKeyword::None) {
                if (d->has_var) {
                    if (!Substitute(d->value.data(), d->value.data() + d->value.size(), map.get(),
                                    value, 0))
                        value.clear(); // invalid: the property is unset, as if not given
                } else {
                    value = d->value;
                }
            }
            auto it =
                std::lower_bound(map->begin(), map->end(), d->custom_name,
                                 [](const auto& e, const std::string& n) { return e.first < n; });
            if (it != map->end() && it->first == d->custom_name)
                it->second = std::move(value);
            else
                map->insert(it, {d->custom_name, std::move(value)});
        }
        custom_maps_.push_back(std::move(map));
        return custom_maps_.back().get();
    }

    void ApplyOne(const Declaration& d, StyleBuilder& b, const CustomMap* customs) {
        const std::vector<Token>* value = &d.value;
        std::vector<Token> substituted;
        if (d.has_var) {
            if (!Substitute(d.value.data(), d.value.data() + d.value.size(), customs, substituted,
                            0)) {
                // Invalid once substituted: the property takes its inherited or initial
                // value, as if unset.
                ApplyKeyword(d.property, InheritsByDefault(d.property), b);
                return;
            }
            while (!substituted.empty() && substituted.back().type == TokenType::Whitespace)
                substituted.pop_back();
            size_t lead = 0;
            while (lead < substituted.size() && substituted[lead].type == TokenType::Whitespace)
                ++lead;
            substituted.erase(substituted.begin(), substituted.begin() + lead);
            value = &substituted;
        }
        switch (WideKeywordOf(*value)) {
        case WideKeyword::Inherit:
            ApplyKeyword(d.property, true, b);
            return;
        case WideKeyword::Initial:
            ApplyKeyword(d.property, false, b);
            return;
        case WideKeyword::Unset:
            ApplyKeyword(d.property, InheritsByDefault(d.property), b);
            return;
        case WideKeyword::None:
            break;
        }
        const Token* begin = value->data();
        if (!ApplyValue(d.property, begin, begin + value->size(), b) && d.has_var)
            ApplyKeyword(d.property, InheritsByDefault(d.property), b);
    }

    ValueContext ContextFor(const ComputedStyle& s) const {
        ValueContext c;
        c.font_size = s.font_size;
        c.root_font_size = root_font_size_;
        c.viewport_width = options_.viewport_width;
        c.viewport_height = options_.viewport_height;
        c.zoom = options_.zoom;
        if (options_.metrics) {
            c.metrics = options_.metrics;
            c.metrics_of = &s;
        } else {
            c.x_height = s.font_size * 0.5f;
            c.zero_width = s.font_size * 0.5f;
        }
        return c;
    }

    // Computes a style from the parent's and the ordered declarations.
    ComputedStyle Compute(const ComputedStyle& parent, const std::vector<const Declaration*>& decls,
                          const CustomMap* customs, bool is_root, bool parent_is_flex) {
        ComputedStyle s = initial_;
        Inherit(parent, s);
        StyleBuilder b{s, parent, initial_, ContextFor(parent)};
        b.ctx.font_size = parent.font_size;
        // Fonts and colour first: em, ex and currentColor in the rest depend on them; and
        // the direction, which the inline-start and -end sides follow.
        auto first = [](PropertyId id) {
            return IsFontProperty(id) || id == PropertyId::Color || id == PropertyId::Direction;
        };
        for (const Declaration* d : decls)
            if (first(d->property))
                ApplyOne(*d, b, customs);
        if (is_root)
            root_font_size_ = s.font_size;
        b.ctx = ContextFor(s);
        for (const Declaration* d : decls)
            if (!first(d->property) && d->property != PropertyId::kCustom)
                ApplyOne(*d, b, customs);
        // currentColor takes the element's colour.
        BorderSide* sides[] = {&s.border_top, &s.border_right, &s.border_bottom, &s.border_left};
        for (int i = 0; i < 4; ++i) {
            if (b.border_color_current[i])
                sides[i]->color = s.color;
            if (sides[i]->style == BorderStyle::None || sides[i]->style == BorderStyle::Hidden)
                sides[i]->width = 0;
        }
        if (b.decoration_color_current)
            s.text_decoration_color = s.color;
        // The sheet the background image (else the list image) came from: the last
        // declaration of each in cascade order is the one that applied.
        if (!image_bases_.empty()) {
            const std::string* background_base = nullptr;
            const std::string* list_base = nullptr;
            for (const Declaration* d : decls) {
                if (!IsImageProperty(d->property))
                    continue;
                auto it = image_bases_.find(d);
                const std::string* base = it != image_bases_.end() ? it->second : nullptr;
                if (d->property == PropertyId::BackgroundImage ||
                    d->property == PropertyId::Background)
                    background_base = base;
                else
                    list_base = base;
            }
            if (!s.background_image.empty() && background_base)
                s.base_url = *background_base;
            else if (s.background_image.empty() && !s.list_style_image.empty() && list_base)
                s.base_url = *list_base;
        }
        // Floats, absolute boxes, the root and flex items are block-level.
        if (s.position == Position::Absolute || s.position == Position::Fixed)
            s.float_ = Float::None;
        if (s.float_ != Float::None || s.is_out_of_flow() || is_root || parent_is_flex)
            BlockifyDisplay(s.display);
        if (s.overflow_x != Overflow::Visible && s.overflow_y == Overflow::Visible)
            s.overflow_y = Overflow::Auto;
        else if (s.overflow_y != Overflow::Visible && s.overflow_x == Overflow::Visible)
            s.overflow_x = Overflow::Auto;
        bool propagates = !s.is_floating() && !s.is_out_of_flow() &&
                          s.display != Display::InlineBlock && s.display != Display::InlineTable &&
                          s.display != Display::InlineFlex && s.display != Display::InlineGrid;
        s.text_decorations_in_effect =
            s.text_decoration_line | (propagates ? parent.text_decorations_in_effect : 0);
        return s;
    }

    // Whether any matched rule is for this pseudo-element.
    bool HasPseudoRules(Pseudo p) const {
        for (const IndexedRule* r : matched_)
            if (r->selector.pseudo_element == p)
                return true;
        return false;
    }

    using ParsedBlocks = std::unordered_map<std::string, std::unique_ptr<std::vector<Declaration>>>;

    // The declarations of an attribute's text, parsed the first time the text is met.
    static const std::vector<Declaration>* Parsed(ParsedBlocks& blocks, std::string_view text) {
        auto [it, added] = blocks.try_emplace(std::string(text));
        if (added)
            it->second = std::make_unique<std::vector<Declaration>>(ParseDeclarations(text));
        return it->second->empty() ? nullptr : it->second.get();
    }

    void StyleElement(NodeId n, NodeId parent) {
        const ComputedStyle* parent_style = out_.styles_[parent];
        const CustomMap* parent_customs = customs_[parent];
        Match(n);
        std::optional<std::string_view> style_attr = doc_.attr(n, Attr::style);
        std::string hints_css = PresentationalHints(doc_, n);
        bool is_root = n == doc_.html();
        bool parent_is_flex =
            doc_.is_element(parent) && (parent_style->display == Display::Flex ||
                                        parent_style->display == Display::InlineFlex ||
                                        parent_style->display == Display::Grid ||
                                        parent_style->display == Display::InlineGrid);
        bool has_pseudo_rules = false;
        for (const IndexedRule* r : matched_)
            has_pseudo_rules = has_pseudo_rules || r->selector.pseudo_element != Pseudo::None;

        // Attribute declarations, parsed once per distinct text: the cells of a table
        // all carry the same hints, and pages repeat the same style="" on many elements.
        const std::vector<Declaration>* hints =
            hints_css.empty() ? nullptr : Parsed(hint_blocks_, hints_css);
        const std::vector<Declaration>* inline_decls =
            style_attr ? Parsed(inline_blocks_, *style_attr) : nullptr;

        // The sharing cache: same parent style and custom properties, same rules, same
        // attribute declarations.
        bool shareable = !is_root && !has_pseudo_rules;
        uint64_t key = 0;
        if (shareable) {
            key = reinterpret_cast<uintptr_t>(parent_style) * 0x9E3779B97F4A7C15ull ^
                  reinterpret_cast<uintptr_t>(parent_customs) * 0xC2B2AE3D27D4EB4Full ^
                  reinterpret_cast<uintptr_t>(hints) * 0x165667B19E3779F9ull ^
                  reinterpret_cast<uintptr_t>(inline_decls) * 0x27D4EB2F165667C5ull ^
                  (parent_is_flex ? 0x5bd1e995u : 0);
            for (const IndexedRule* r : matched_)
                key = (key ^ r->order) * 0x100000001B3ull;
            auto it = share_.find(key);
            if (it != share_.end()) {
                for (const auto& entry : it->second) {
                    if (entry.parent == parent_style && entry.customs == parent_customs &&
                        entry.parent_is_flex == parent_is_flex && entry.hints == hints &&
                        entry.inline_decls == inline_decls &&
                        entry.rules.size() == matched_.size() &&
                        std::equal(entry.rules.begin(), entry.rules.end(), matched_.begin())) {
                        out_.styles_[n] = entry.style;
                        customs_[n] = entry.element_customs;
                        if (entry.marker)
                            out_.pseudos_.push_back(
                                {n, nullptr, nullptr, entry.marker, nullptr, nullptr});
                        return;
                    }
                }
            }
        }

        Order(Pseudo::None, hints, inline_decls, ordered_);
        const CustomMap* customs = Customs(ordered_, parent_customs);
        customs_[n] = customs;
        ComputedStyle s = Compute(*parent_style, ordered_, customs, is_root, parent_is_flex);
        const ComputedStyle* interned = out_.store_->Intern(s);
        out_.styles_[n] = interned;

        const ComputedStyle* marker = nullptr;
        if (has_pseudo_rules || s.display == Display::ListItem)
            marker = StylePseudos(n, *interned, customs);
        if (shareable) {
            share_[key].push_back({parent_style, parent_customs, parent_is_flex, hints,
                                   inline_decls, matched_, interned, customs, marker});
        }
    }

    const ComputedStyle* PseudoStyle(Pseudo p, const ComputedStyle& element,
                                     const CustomMap* customs, bool needs_content) {
        if (!HasPseudoRules(p))
            return nullptr;
        Order(p, nullptr, nullptr, ordered_);
        const CustomMap* c = Customs(ordered_, customs);
        ComputedStyle s = Compute(element, ordered_, c, false, false);
        if (needs_content && (s.content_none || s.display == Display::None))
            return nullptr;
        return out_.store_->Intern(s);
    }

    // Records the element's pseudo-element styles; gives its marker's.
    const ComputedStyle* StylePseudos(NodeId n, const ComputedStyle& element,
                                      const CustomMap* customs) {
        DocumentStyles::Pseudos p{n, nullptr, nullptr, nullptr, nullptr, nullptr};
        if (element.display != Display::None) {
            p.before = PseudoStyle(Pseudo::Before, element, customs, true);
            p.after = PseudoStyle(Pseudo::After, element, customs, true);
            p.first_line = PseudoStyle(Pseudo::FirstLine, element, customs, false);
            p.first_letter = PseudoStyle(Pseudo::FirstLetter, element, customs, false);
            if (element.display == Display::ListItem) {
                // The marker: the item's font and colour, and what ::marker rules add.
                p.marker = HasPseudoRules(Pseudo::Marker)
                               ? PseudoStyle(Pseudo::Marker, element, customs, false)
                               : nullptr;
                if (!p.marker) {
                    ComputedStyle m = initial_;
                    Inherit(element, m);
                    m.display = Display::Inline;
                    p.marker = out_.store_->Intern(m);
                }
            }
        }
        if (p.before || p.after || p.marker || p.first_line || p.first_letter)
            out_.pseudos_.push_back(p);
        return p.marker;
    }

    struct ShareEntry {
        const ComputedStyle* parent;
        const CustomMap* customs;
        bool parent_is_flex;
        const std::vector<Declaration>* hints;
        const std::vector<Declaration>* inline_decls;
        std::vector<const IndexedRule*> rules;
        const ComputedStyle* style;
        const CustomMap* element_customs;
        const ComputedStyle* marker;
    };

    const Document& doc_;
    const std::vector<AuthorSheet>& sheets_;
    const StyleOptions& options_;
    DocumentStyles& out_;
    size_t bound_names_ = 0;
    MediaEnvironment env_;
    ComputedStyle initial_;
    float root_font_size_ = 16;
    uint32_t next_order_ = 0;
    std::vector<std::unique_ptr<IndexedRule>> rules_;
    std::vector<std::vector<const IndexedRule*>> id_rules_, class_rules_, tag_rules_;
    std::vector<const IndexedRule*> universal_rules_;
    std::vector<const IndexedRule*> matched_;
    std::vector<const Declaration*> ordered_;
    std::unordered_map<const Declaration*, const std::string*> image_bases_;
    ParsedBlocks hint_blocks_, inline_blocks_;
    std::vector<const CustomMap*> customs_;
    std::vector<std::unique_ptr<CustomMap>> custom_maps_;
    std::unordered_map<uint64_t, std::vector<ShareEntry>> share_;
    NodeId styled_ = 1; // nodes below this one have their styles
    AncestorFilter filter_;
    std::vector<NodeId> entered_;      // the elements the filter holds, outermost first
    NodeId filtered_parent_ = kNoNode; // whose children the filter is right for
};

DocumentStyles StyleDocument(const Document& document, const std::vector<AuthorSheet>& sheets,
                             const StyleOptions& options) {
    DocumentStyles out;
    Cascade cascade(document, sheets, options, out);
    cascade.Run();
    return out;
}

DocumentStyler::DocumentStyler(const Document& document, const std::vector<AuthorSheet>& sheets,
                               const StyleOptions& options)
    : options_(options), sheets_(sheets),
      cascade_(std::make_unique<Cascade>(document, sheets_, options_, styles_)) {
    cascade_->Run();
}

bool DocumentStyler::LooksAhead() const {
    return cascade_->LooksAhead();
}

DocumentStyler::~DocumentStyler() = default;

void DocumentStyler::Continue() {
    cascade_->Continue();
}

} // namespace engine

namespace engine {

DocumentStyles::DocumentStyles() = default;
DocumentStyles::~DocumentStyles() = default;
DocumentStyles::DocumentStyles(DocumentStyles&&) noexcept = default;
DocumentStyles& DocumentStyles::operator=(DocumentStyles&&) noexcept = default;

size_t DocumentStyles::distinct_styles() const {
    return store_ ? store_->owned.size() : 0;
}

size_t DocumentStyles::memory_bytes() const {
    size_t bytes = sizeof(*this) + styles_.capacity() * sizeof(const ComputedStyle*) +
                   pseudos_.capacity() * sizeof(Pseudos);
    if (store_) {
        bytes += store_->owned.capacity() * sizeof(void*) +
                 store_->set.bucket_count() * sizeof(void*) + store_->set.size() * 24;
        for (const auto& s : store_->owned)
            bytes += sizeof(ComputedStyle) + s->font_family.capacity() +
                     s->background_image.capacity() + s->content.capacity() * sizeof(ContentItem);
    }
    return bytes;
}

} // namespace engine
