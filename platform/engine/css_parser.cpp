// The CSS parser: rules and declarations from tokens, following the syntax's consume
// steps (blocks are balanced, bad rules and declarations are skipped to their end).
#include "platform/engine/css_parser.h"

#include <algorithm>

namespace engine {
namespace {

// One row of the table both lookups scan: FindProperty compares names and PropertyName compares
// ids. The views point at string literals, so a name handed out from here stays valid for the life
// of the program.
struct PropertyEntry {
    std::string_view name;
    PropertyId id;
};

// Built from the same two lists as the PropertyId enum, so a property added to a list gets its id
// and its name together. A row's position is not its id throughout: kFirstShorthand takes an enum
// value but has no row, so the row for Background sits at index kLonghandCount while its id is
// kLonghandCount + 1. Look rows up by comparing, not by indexing. kCustom and kUnknown have no row
// either.
constexpr PropertyEntry kProperties[] = {
#define ENGINE_PROPERTY_ENTRY(id, name) {name, PropertyId::id},
    ENGINE_LONGHANDS(ENGINE_PROPERTY_ENTRY) ENGINE_SHORTHANDS(ENGINE_PROPERTY_ENTRY)
#undef ENGINE_PROPERTY_ENTRY
};

// The first argument is the opening token on top of SkipBlock's stack. A closing token of another
// kind gives false, and SkipBlock then steps over it as ordinary content.
bool IsClose(TokenType open, TokenType t) {
    return (open == TokenType::OpenCurly && t == TokenType::CloseCurly) ||
           (open == TokenType::OpenSquare && t == TokenType::CloseSquare) ||
           ((open == TokenType::OpenParen || open == TokenType::Function) &&
            t == TokenType::CloseParen);
}

// A Function token stands for a name with its opening parenthesis, so it starts a nested run just
// as a bare parenthesis does and is closed by CloseParen. Leaving it out would let the parenthesis
// that ends a call close some outer block.
bool IsOpen(TokenType t) {
    return t == TokenType::OpenCurly || t == TokenType::OpenSquare || t == TokenType::OpenParen ||
           t == TokenType::Function;
}

// Past the block or function opened at p (which is an open token); e if it never closes.
const Token* SkipBlock(const Token* p, const Token* e, bool* closed = nullptr) {
    // Cleared first, so running off the end reports false. The returned pointer cannot tell the
    // two cases apart: a block whose closing token is the last one before e also returns e.
    if (closed)
        *closed = false;
    // The stack of tokens still waiting for their partner. In "( [ ) ] )" the first ")" does not
    // match the "[" on top and is passed over, "]" removes the "[", and the last ")" empties the
    // stack and ends the block.
    std::vector<TokenType> open;
    open.push_back(p->type);
    for (++p; p != e; ++p) {
        if (IsOpen(p->type)) {
            open.push_back(p->type);
        } else if (IsClose(open.back(), p->type)) {
            open.pop_back();
            // The stack is empty once the token that p started on has been matched; inner pairs
            // leave it non-empty and the scan goes on.
            if (open.empty()) {
                if (closed)
                    *closed = true;
                return p + 1;
            }
        }
    }
    // Callers see an unclosed block as reaching to the end of their range, which is why those that
    // need its inner range ask for the closed flag before dropping a last token.
    return e;
}

// Gives e when the range is empty or all whitespace, so callers compare the result with e before
// reading a token from it.
const Token* TrimFront(const Token* b, const Token* e) {
    while (b != e && b->type == TokenType::Whitespace)
        ++b;
    return b;
}

const Token* TrimBack(const Token* b, const Token* e) {
    // The comparison with b comes first because e[-1] may be read only when the range is not
    // empty.
    while (e != b && e[-1].type == TokenType::Whitespace)
        --e;
    return e;
}

// Tokens are a flat sequence, so a var() nested in another function is found without tracking
// depth: in "calc(1px + var(--a))" the loop reaches it as a later token.
bool HasVar(const Token* b, const Token* e) {
    for (const Token* t = b; t != e; ++t)
        if (t->IsFunction("var"))
            return true;
    return false;
}

// One declaration from [b, e): name ws* ':' value [! important].
bool ParseDeclaration(const Token* b, const Token* e, Declaration& out) {
    // The result in out counts only when true is returned. A rejected declaration may already have
    // set important or property, so the caller passes a fresh object and drops it on false.
    b = TrimFront(b, e);
    if (b == e || b->type != TokenType::Ident)
        return false;
    // Kept apart because b moves on to the value, while the name is still needed after the
    // "!important" check.
    const Token* name = b;
    b = TrimFront(b + 1, e);
    if (b == e || b->type != TokenType::Colon)
        return false;
    b = TrimFront(b + 1, e);
    e = TrimBack(b, e);
    // !important at the end.
    const Token* last = e;
    // Works backwards from the end, since the flag counts only as the last thing in the value. For
    // "red ! important", last[-1] is the ident, trimming the space before it leaves "!" at
    // bang[-1], and a second trim ends the value right after "red". Without the "!", the word
    // "important" stays in the value.
    if (last != b && last[-1].IsIdent("important")) {
        const Token* bang = TrimBack(b, last - 1);
        if (bang != b && bang[-1].IsDelim('!')) {
            out.important = true;
            e = TrimBack(b, bang - 1);
        }
    }
    // The size test keeps a bare "--" from being a custom property; it falls to the table lookup,
    // finds no row and is rejected. Custom names are stored as written because they are
    // case-sensitive in CSS: "--Main" and "--main" differ, while "COLOR" and "color" reach the
    // same id through AsciiLower.
    if (name->value.size() > 2 && name->value[0] == '-' && name->value[1] == '-') {
        out.property = PropertyId::kCustom;
        out.custom_name = name->value;
    } else {
        out.property = FindProperty(AsciiLower(name->value));
        if (out.property == PropertyId::kUnknown)
            return false;
        // This runs after "!important" has been cut off, so "color: !important" counts as empty
        // and is dropped, while "--x:;" is kept with no value tokens.
        if (b == e)
            return false; // an empty value is valid only for custom properties
    }
    // The tokens are copied because b and e point into a token vector that StyleSheet::Parse and
    // the string overload of ParseDeclarations discard when they return.
    out.value.assign(b, e);
    out.has_var = HasVar(b, e);
    return true;
}

// Walks one token range and appends what it keeps to the sheet it was given, which must outlive
// it. One instance serves one sheet: the import cut-off and the group parents build up over the
// whole walk, including the recursion into @media blocks. Each consuming method returns the
// position where parsing resumes, even when it stored nothing.
class Parser {
  public:
    explicit Parser(StyleSheet& sheet) : sheet_(sheet) {}

    // A list of rules (top level, or inside @media under `media`).
    void ParseRules(const Token* p, const Token* e, uint32_t media, bool top) {
        // Every branch that stays in the loop moves p forward by at least one token, which is what
        // makes it end on malformed input as well.
        while (p != e) {
            switch (p->type) {
            case TokenType::Whitespace:
                ++p;
                break;
            // The HTML comment marks "<!--" and "-->" are skipped between top-level rules. Inside
            // a group they are treated as the start of a rule's prelude, so they become part of
            // its selector text.
            case TokenType::CDO:
            case TokenType::CDC:
                if (top) {
                    ++p;
                    break;
                }
                p = QualifiedRule(p, e, media);
                break;
            case TokenType::AtKeyword:
                p = AtRule(p, e, media, top);
                break;
            case TokenType::End:
                return;
            // Anything else starts a style rule, stray closing brackets and semicolons included.
            // They join the prelude and are judged with it by the selector parser.
            default:
                p = QualifiedRule(p, e, media);
            }
        }
    }

  private:
    const Token* QualifiedRule(const Token* p, const Token* e, uint32_t media) {
        const Token* prelude = p;
        // Bracketed runs are stepped over whole, so a "{" inside parentheses or square brackets
        // does not start the rule's block.
        while (p != e && p->type != TokenType::OpenCurly) {
            p = IsOpen(p->type) ? SkipBlock(p, e) : p + 1;
        }
        if (p == e)
            return e; // a prelude with no block is dropped
        bool closed;
        const Token* block_end = SkipBlock(p, e, &closed);
        // The closing brace must not reach ParseDeclarations, where it would become part of the
        // last declaration if that had no semicolon. With no closing brace there is nothing to
        // cut, and taking one token off would lose real content.
        const Token* inner_end = closed ? block_end - 1 : block_end; // unclosed: to the end
        saw_style_rule_ = true;
        StyleRule rule;
        // At this point p is the "{", so [prelude, p) holds exactly the selector text.
        rule.selectors = ParseSelectorList(TrimFront(prelude, p), TrimBack(prelude, p));
        // The declarations are parsed only if the selectors were accepted, and a rule with no
        // usable declaration leaves nothing in the sheet. The return below is the same either way,
        // so a bad rule costs no more than its own block.
        if (!rule.selectors.empty()) {
            std::vector<Declaration> decls = ParseDeclarations(p + 1, inner_end);
            if (!decls.empty()) {
                // The index is read before the block is appended: with three blocks stored the new
                // one becomes number 3. Rule and block are pushed as a pair, so reordering these
                // steps would make the rule point at the wrong block.
                rule.block = static_cast<uint32_t>(sheet_.blocks.size());
                rule.media = media;
                sheet_.blocks.push_back(std::move(decls));
                sheet_.rules.push_back(std::move(rule));
            }
        }
        return block_end;
    }

    const Token* AtRule(const Token* p, const Token* e, uint32_t media, bool top) {
        // At-rule names are matched without regard to case, so "@MEDIA" and "@media" take the same
        // path below.
        std::string name = AsciiLower(p->value);
        const Token* prelude = p + 1;
        ++p;
        // The prelude ends at the first "{" or ";" outside any brackets. "@import 'a.css' screen;"
        // stops at the semicolon and has no block; "@media print {" stops at the brace.
        while (p != e && p->type != TokenType::OpenCurly && p->type != TokenType::Semicolon)
            p = IsOpen(p->type) ? SkipBlock(p, e) : p + 1;
        const Token* prelude_end = p;
        const Token* block = nullptr;
        // This default covers a rule cut off by the end of the range: p equals e there, so the
        // caller's loop stops.
        const Token* next = p;
        bool closed = false;
        if (p != e && p->type == TokenType::OpenCurly) {
            block = p;
            next = SkipBlock(p, e, &closed);
        } else if (p != e) {
            next = p + 1;
        }
        // An @import counts only at the top level, before the first style rule or other block that
        // sets saw_style_rule_, and only in its statement form. One that fails these tests is
        // still consumed, since next was worked out beforehand.
        if (name == "import" && top && !saw_style_rule_ && !block) {
            const Token* q = TrimFront(prelude, prelude_end);
            ImportRule import;
            if (q != prelude_end && (q->type == TokenType::String || q->type == TokenType::Url)) {
                import.url = q->value;
                ++q;
            } else if (q != prelude_end && q->IsFunction("url")) {
                // The quoted form arrives as a Function token followed by a String, unlike the
                // single String or Url token handled above. SkipBlock then moves q past the
                // closing parenthesis, so what is left of the prelude is the media list.
                const Token* s = TrimFront(q + 1, prelude_end);
                if (s != prelude_end && s->type == TokenType::String)
                    import.url = s->value;
                q = SkipBlock(q, prelude_end);
            }
            // An import without an address is dropped, as there would be nothing for the caller to
            // fetch.
            if (!import.url.empty()) {
                import.media = ParseMediaQueryList(q, TrimBack(q, prelude_end));
                sheet_.imports.push_back(std::move(import));
            }
        } else if (name == "media" && block) {
            // Set before the group's content is read, so even an empty @media block ends the run
            // of imports.
            saw_style_rule_ = true;
            MediaQueryList list = ParseMediaQueryList(prelude, TrimBack(prelude, prelude_end));
            // A group inside another is folded into it once the sheet is read.
            uint32_t id = static_cast<uint32_t>(sheet_.media.size());
            // The group is stored before its content is parsed, so nested groups get higher
            // numbers than the one around them. StyleSheet::Parse relies on that order when it
            // folds groups together.
            sheet_.media.push_back(std::move(list));
            // Keeps parents_ as long as sheet_.media. The first @media gets id 1, since group 0
            // already exists, so this makes two entries, with 0 as the parent of group 0.
            parents_.resize(sheet_.media.size(), 0);
            parents_[id] = media;
            // Rules inside are tagged with this group's id, and a nested @media records it as its
            // parent. Passing false for top turns off imports and the skipping of comment marks.
            // As in QualifiedRule, the closing brace is left out only if there was one.
            ParseRules(block + 1, closed ? next - 1 : next, id, false);
        } else if (block && name != "charset" && name != "import" && name != "namespace") {
            // The content of these blocks is skipped whole because next already lies past it, so
            // style rules inside @supports do not reach the sheet. All that remains is the effect
            // on later imports.
            saw_style_rule_ = true; // @font-face, @keyframes, @supports, @page: not applied
        }
        return next;
    }

  public:
    // Public because StyleSheet::Parse reads it after the walk. It is indexed by media group id, a
    // value of 0 means the group is not nested, and it stays empty for a sheet without @media.
    std::vector<uint32_t> parents_; // the enclosing media group of each group

  private:
    StyleSheet& sheet_;
    // Once true it stays true for the rest of the sheet, and AtRule then ignores each further
    // @import.
    bool saw_style_rule_ = false;
};

} // namespace

// An exact, case-sensitive comparison against lower-case names, so callers lower the name first,
// as ParseDeclaration does. If two rows shared a name, the earlier one would win.
PropertyId FindProperty(std::string_view lower_name) {
    for (const auto& p : kProperties)
        if (p.name == lower_name)
            return p.id;
    return PropertyId::kUnknown;
}

// Ids without a row, such as kCustom, kUnknown and kFirstShorthand, give an empty view. The name
// of a custom property is in Declaration::custom_name instead.
std::string_view PropertyName(PropertyId id) {
    for (const auto& p : kProperties)
        if (p.id == id)
            return p.name;
    return {};
}

// The list is kept by hand, apart from the property macros, so a newly added property counts as
// not inherited until it is named here.
bool IsInherited(PropertyId id) {
    switch (id) {
    case PropertyId::BorderCollapse:
    case PropertyId::BorderSpacing:
    case PropertyId::CaptionSide:
    case PropertyId::Color:
    case PropertyId::Cursor:
    case PropertyId::Direction:
    case PropertyId::FontFamily:
    case PropertyId::FontSize:
    case PropertyId::FontStyle:
    case PropertyId::FontVariant:
    case PropertyId::FontWeight:
    case PropertyId::LetterSpacing:
    case PropertyId::LineHeight:
    case PropertyId::ListStyleImage:
    case PropertyId::ListStylePosition:
    case PropertyId::ListStyleType:
    case PropertyId::TextAlign:
    case PropertyId::TextIndent:
    case PropertyId::TextTransform:
    case PropertyId::Visibility:
    case PropertyId::WhiteSpace:
    case PropertyId::WordSpacing:
    case PropertyId::OverflowWrap:
    case PropertyId::WordWrap:
    case PropertyId::WordBreak:
    case PropertyId::Hyphens:
    // All custom properties share this one id, so they inherit as a group whatever their names
    // are.
    case PropertyId::kCustom:
        return true;
    // Shorthand ids such as Font and ListStyle land here too, although longhands they stand for do
    // inherit. Ask about the longhand when the answer matters.
    default:
        return false;
    }
}

std::vector<Declaration> ParseDeclarations(const Token* p, const Token* e) {
    std::vector<Declaration> out;
    while (p != e) {
        // Stray semicolons and blanks are passed over here, so ";;color: red" yields one
        // declaration. It also means the scan below starts on a token it will consume, so each
        // round makes progress.
        if (p->type == TokenType::Whitespace || p->type == TokenType::Semicolon) {
            ++p;
            continue;
        }
        if (p->type == TokenType::End)
            break;
        const Token* start = p;
        // Brackets are skipped whole, so a semicolon inside them does not split the declaration:
        // in "--x: {a;b}; color: red" the first value is "{a;b}" and "color" is read as the second
        // declaration.
        while (p != e && p->type != TokenType::Semicolon && p->type != TokenType::End)
            p = IsOpen(p->type) ? SkipBlock(p, e) : p + 1;
        Declaration d;
        // A rejected declaration is lost alone, since p already stands at its semicolon or at the
        // end. In "color red; width: 1px" the first part lacks its colon and is dropped, and the
        // width is kept. Duplicates are all kept, in source order.
        if (ParseDeclaration(start, p, d))
            out.push_back(std::move(d));
    }
    return out;
}

std::vector<Declaration> ParseDeclarations(std::string_view css) {
    std::vector<Token> tokens = TokenizeCss(css);
    // The last token is left out of the range because the tokenizer's output ends with an End
    // token. The size is at least one for that reason, so the subtraction holds for empty input as
    // well.
    return ParseDeclarations(tokens.data(), tokens.data() + tokens.size() - 1);
}

StyleSheet StyleSheet::Parse(std::string_view css) {
    StyleSheet sheet;
    // Must come before parsing: rules outside any @media refer to index 0, and the first @media
    // block is then numbered 1.
    sheet.media.emplace_back(); // group 0: everything
    std::vector<Token> tokens = TokenizeCss(css);
    Parser parser(sheet);
    parser.ParseRules(tokens.data(), tokens.data() + tokens.size() - 1, 0, true);
    // A rule of a nested group holds only when every enclosing group does: fold each
    // chain into the queries of one list when the outer group is a single query.
    for (size_t id = 1; id < sheet.media.size() && id < parser.parents_.size(); ++id) {
        uint32_t outer = parser.parents_[id];
        if (outer == 0)
            continue;
        // Both references point into the same vector, which is not resized during the loop, and
        // outer is below id, so they refer to different lists.
        const MediaQueryList& o = sheet.media[outer];
        MediaQueryList& inner = sheet.media[id];
        // A list without queries sets no condition, so an outer one adds nothing to the inner
        // group.
        if (o.queries.empty())
            continue;
        // The mirror case: an inner group without conditions of its own holds exactly when the
        // outer one does, so it takes over the outer list whole.
        if (inner.queries.empty()) {
            inner = o;
            continue;
        }
        // Each inner query also needs one of the outer ones; with one outer query (the
        // usual case) its type and features are added to every inner query.
        if (o.queries.size() == 1 && !o.queries[0].negated) {
            for (auto& q : inner.queries) {
                q.never = q.never || o.queries[0].never;
                q.features.insert(q.features.end(), o.queries[0].features.begin(),
                                  o.queries[0].features.end());
            }
        }
    }
    return sheet;
}

} // namespace engine
