// The CSS tokenizer: code points in, tokens out, following the syntax's consume steps.
#include "platform/engine/css_tokenizer.h"

#include <cmath>
#include <cstdlib>

namespace engine {

// Turns CSS text into a vector of tokens in one forward pass. TokenizeCss builds a Tokenizer,
// whose Run calls Next until it yields End. Next skips comments, looks at the byte at pos_ and
// hands over to a consume routine, which moves pos_ past what it took. The lookahead tests read
// ahead without moving pos_, so they must run before the matching consume step. Text is handled
// byte by byte; hex escapes and replacement characters are encoded through AppendUtf8.
bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view lower) {
    if (a.size() != lower.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char c = a[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        // Only a is folded, so an upper-case letter in lower can never match.
        if (c != lower[i])
            return false;
    }
    return true;
}

std::string AsciiLower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool Token::IsIdent(std::string_view lower) const {
    return type == TokenType::Ident && EqualsIgnoringAsciiCase(value, lower);
}

bool Token::IsFunction(std::string_view lower) const {
    return type == TokenType::Function && EqualsIgnoringAsciiCase(value, lower);
}

namespace {

bool IsNameStart(unsigned char c) {
    // Bytes from 0x80 up count as name bytes, so multi-byte UTF-8 characters pass through names
    // unchanged. This relies on c being unsigned.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 0x80;
}
bool IsDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}
bool IsName(unsigned char c) {
    return IsNameStart(c) || IsDigit(c) || c == '-';
}
bool IsHex(unsigned char c) {
    return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
uint32_t HexValue(unsigned char c) {
    // Valid only for bytes that pass IsHex. The 0x20 bit folds upper case to lower: 'F' becomes
    // 'f', which gives 5 + 10 = 15.
    return IsDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10;
}
bool IsWhitespace(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}
bool IsNonPrintable(unsigned char c) {
    return c <= 0x08 || c == 0x0b || (c >= 0x0e && c <= 0x1f) || c == 0x7f;
}

void AppendUtf8(std::string& out, uint32_t cp) {
    // Zero, surrogates and values above the Unicode maximum have no usable encoding here, so they
    // become U+FFFD.
    if (cp == 0 || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff))
        cp = 0xfffd;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        // Two bytes: 0xe9 gives 0xc0 | 3 = 0xc3, then 0x80 | 0x29 = 0xa9.
        out += static_cast<char>(0xc0 | cp >> 6);
        out += static_cast<char>(0x80 | (cp & 0x3f));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xe0 | cp >> 12);
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3f));
        out += static_cast<char>(0x80 | (cp & 0x3f));
    } else {
        out += static_cast<char>(0xf0 | cp >> 18);
        out += static_cast<char>(0x80 | (cp >> 12 & 0x3f));
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3f));
        out += static_cast<char>(0x80 | (cp & 0x3f));
    }
}

class Tokenizer {
  public:
    explicit Tokenizer(std::string_view s) : s_(s) {}

    std::vector<Token> Run() {
        std::vector<Token> out;
        // A starting guess of one token per three bytes, so 30 bytes reserve 11 slots; the vector
        // still grows if there are more.
        out.reserve(s_.size() / 3 + 1);
        // The loop ends because each token other than End consumes at least one byte.
        for (;;) {
            Token t = Next();
            bool end = t.type == TokenType::End;
            out.push_back(std::move(t));
            if (end)
                break;
        }
        return out;
    }

  private:
    // Reading past the end gives 0, so lookahead needs no bounds check. A real NUL byte looks the
    // same, which is why callers pair this with AtEnd where the difference matters.
    unsigned char At(size_t k) const { return pos_ + k < s_.size() ? s_[pos_ + k] : 0; }
    bool AtEnd(size_t k = 0) const { return pos_ + k >= s_.size(); }

    // A backslash at k starts a valid escape.
    bool ValidEscape(size_t k) const {
        return At(k) == '\\' && !AtEnd(k + 1) && At(k + 1) != '\n' && At(k + 1) != '\r' &&
               At(k + 1) != '\f';
    }
    bool StartsIdent(size_t k) const {
        unsigned char c = At(k);
        if (AtEnd(k))
            return false;
        // A leading '-' needs a name start, a second '-' or an escape after it: "-a" and "--"
        // pass, while "-" and "-1" do not.
        if (c == '-')
            return (!AtEnd(k + 1) && (IsNameStart(At(k + 1)) || At(k + 1) == '-')) ||
                   ValidEscape(k + 1);
        return IsNameStart(c) || ValidEscape(k);
    }
    // Looks at up to three bytes: "+.5" starts a number, "+." does not.
    bool StartsNumber(size_t k) const {
        unsigned char c = At(k);
        if (c == '+' || c == '-')
            return IsDigit(At(k + 1)) || (At(k + 1) == '.' && IsDigit(At(k + 2)));
        if (c == '.')
            return IsDigit(At(k + 1));
        return !AtEnd(k) && IsDigit(c);
    }

    // After the backslash.
    void ConsumeEscape(std::string& out) {
        if (AtEnd()) {
            AppendUtf8(out, 0xfffd);
            return;
        }
        unsigned char c = At(0);
        if (IsHex(c)) {
            uint32_t cp = 0;
            int n = 0;
            // Six hex digits at most keep cp within 0xffffff, so it cannot overflow; AppendUtf8
            // replaces values that are out of range.
            while (n < 6 && IsHex(At(0)) && !AtEnd()) {
                cp = cp * 16 + HexValue(At(0));
                ++pos_;
                ++n;
            }
            // One whitespace after the digits belongs to the escape, so "\41 B" reads as "AB". CR
            // LF is tested first so that the pair counts as one.
            if (At(0) == '\r' && At(1) == '\n')
                pos_ += 2;
            else if (IsWhitespace(At(0)) && !AtEnd())
                ++pos_;
            AppendUtf8(out, cp);
            return;
        }
        // Any other byte stands for itself. If it begins a multi-byte character, the caller's loop
        // picks up the remaining bytes.
        out += static_cast<char>(c);
        ++pos_;
    }

    // Collects name bytes with escapes decoded, so "a\:b" gives "a:b". It does not check how the
    // name starts; callers do that first.
    std::string ConsumeName() {
        std::string out;
        while (!AtEnd()) {
            unsigned char c = At(0);
            if (IsName(c)) {
                out += static_cast<char>(c);
                ++pos_;
            } else if (ValidEscape(0)) {
                ++pos_;
                ConsumeEscape(out);
            } else if (c == 0) {
                AppendUtf8(out, 0xfffd);
                ++pos_;
            } else {
                break;
            }
        }
        return out;
    }

    void ConsumeNumber(Token& t) {
        size_t start = pos_;
        bool integer = true;
        if (At(0) == '+' || At(0) == '-')
            ++pos_;
        while (IsDigit(At(0)) && !AtEnd())
            ++pos_;
        // The dot is taken only when a digit follows, so "1." reads as 1 and leaves the dot for
        // the next token.
        if (At(0) == '.' && IsDigit(At(1))) {
            integer = false;
            pos_ += 2;
            while (IsDigit(At(0)) && !AtEnd())
                ++pos_;
        }
        // A digit must follow the 'e', directly or after a sign. Thus "1e3" is 1000, while "1em"
        // stops after the 1 and leaves "em" as the unit.
        if ((At(0) == 'e' || At(0) == 'E') &&
            (IsDigit(At(1)) || ((At(1) == '+' || At(1) == '-') && IsDigit(At(2))))) {
            integer = false;
            pos_ += 2;
            while (IsDigit(At(0)) && !AtEnd())
                ++pos_;
        }
        // strtod needs a terminated string, which a view does not provide, hence the copy.
        std::string text(s_.substr(start, pos_ - start));
        double v = std::strtod(text.c_str(), nullptr);
        // An exponent too large for a double gives infinity; clamping keeps number finite, so
        // "1e999" becomes 1e30.
        if (!std::isfinite(v))
            v = v > 0 ? 1e30 : -1e30;
        t.number = v;
        t.integer = integer;
    }

    Token ConsumeNumeric() {
        Token t;
        ConsumeNumber(t);
        if (StartsIdent(0)) {
            t.type = TokenType::Dimension;
            // "12px" gives number 12 and value "px". For a percentage the number is kept as
            // written: "50%" stores 50, not 0.5.
            t.value = ConsumeName();
        } else if (At(0) == '%' && !AtEnd()) {
            ++pos_;
            t.type = TokenType::Percentage;
        } else {
            t.type = TokenType::Number;
        }
        return t;
    }

    // The opening quote must already be consumed. Only the same quote character closes the string,
    // so the other kind can appear inside it.
    Token ConsumeString(unsigned char quote) {
        Token t;
        t.type = TokenType::String;
        while (!AtEnd()) {
            unsigned char c = At(0);
            if (c == quote) {
                ++pos_;
                return t;
            }
            if (c == '\n' || c == '\r' || c == '\f') {
                t.type = TokenType::BadString; // the newline is left for the next token
                return t;
            }
            if (c == '\\') {
                if (AtEnd(1)) {
                    ++pos_;
                } else if (At(1) == '\n' || At(1) == '\f') {
                    // A backslash before a newline continues the string on the next line and adds
                    // nothing to the value.
                    pos_ += 2;
                } else if (At(1) == '\r') {
                    pos_ += At(2) == '\n' ? 3 : 2;
                } else {
                    ++pos_;
                    ConsumeEscape(t.value);
                }
                continue;
            }
            if (c == 0)
                AppendUtf8(t.value, 0xfffd);
            else
                t.value += static_cast<char>(c);
            ++pos_;
        }
        return t; // end of input ends the string
    }

    void ConsumeBadUrlRemnants() {
        while (!AtEnd()) {
            if (At(0) == ')') {
                ++pos_;
                return;
            }
            // Escapes are stepped over as a unit so that "\)" does not end the skipping early.
            if (ValidEscape(0)) {
                ++pos_;
                std::string ignored;
                ConsumeEscape(ignored);
            } else {
                ++pos_;
            }
        }
    }

    // Expects pos_ just after "url(". Input that ends before ')' still gives a Url with the text
    // read so far.
    Token ConsumeUrl() {
        Token t;
        t.type = TokenType::Url;
        while (IsWhitespace(At(0)) && !AtEnd())
            ++pos_;
        while (!AtEnd()) {
            unsigned char c = At(0);
            if (c == ')') {
                ++pos_;
                return t;
            }
            if (IsWhitespace(c)) {
                while (IsWhitespace(At(0)) && !AtEnd())
                    ++pos_;
                // Whitespace may only trail the address: "url( a.png )" gives "a.png", but "url(a
                // b)" becomes a BadUrl and is skipped through its ')'.
                if (AtEnd() || At(0) == ')') {
                    if (!AtEnd())
                        ++pos_;
                    return t;
                }
                ConsumeBadUrlRemnants();
                t.type = TokenType::BadUrl;
                t.value.clear();
                return t;
            }
            if (c == '"' || c == '\'' || c == '(' || IsNonPrintable(c)) {
                ConsumeBadUrlRemnants();
                t.type = TokenType::BadUrl;
                t.value.clear();
                return t;
            }
            if (c == '\\') {
                if (ValidEscape(0)) {
                    ++pos_;
                    ConsumeEscape(t.value);
                    continue;
                }
                ConsumeBadUrlRemnants();
                t.type = TokenType::BadUrl;
                t.value.clear();
                return t;
            }
            t.value += static_cast<char>(c);
            ++pos_;
        }
        return t;
    }

    Token ConsumeIdentLike() {
        std::string name = ConsumeName();
        Token t;
        // The name is compared after decoding, so "u\72l(" also counts as url.
        if (EqualsIgnoringAsciiCase(name, "url") && At(0) == '(' && !AtEnd()) {
            ++pos_;
            // url( followed by a quote is a function taking a string.
            size_t k = 0;
            // This only peeks. The whitespace stays unread and comes out as its own token before
            // the string.
            while (IsWhitespace(At(k)) && !AtEnd(k))
                ++k;
            if (At(k) == '"' || At(k) == '\'') {
                t.type = TokenType::Function;
                t.value = std::move(name);
                return t;
            }
            return ConsumeUrl();
        }
        // The parenthesis must follow directly; "foo (" gives an Ident, a Whitespace and an
        // OpenParen.
        if (At(0) == '(' && !AtEnd()) {
            ++pos_;
            t.type = TokenType::Function;
        } else {
            t.type = TokenType::Ident;
        }
        t.value = std::move(name);
        return t;
    }

    static Token Simple(TokenType type) {
        Token t;
        t.type = type;
        return t;
    }

    Token Next() {
        // Comments are skipped between tokens.
        while (At(0) == '/' && At(1) == '*' && !AtEnd(1)) {
            size_t end = s_.find("*/", pos_ + 2);
            pos_ = end == std::string_view::npos ? s_.size() : end + 2;
        }
        if (AtEnd())
            return Simple(TokenType::End);
        unsigned char c = At(0);
        if (IsWhitespace(c)) {
            while (IsWhitespace(At(0)) && !AtEnd())
                ++pos_;
            return Simple(TokenType::Whitespace);
        }
        switch (c) {
        case '"':
        case '\'':
            ++pos_;
            return ConsumeString(c);
        case '#':
            // Any name byte will do here, so "#123" is a Hash too, but with hash_id false; "#fff"
            // sets it.
            if (IsName(At(1)) || ValidEscape(1)) {
                ++pos_;
                Token t;
                t.type = TokenType::Hash;
                // Must be worked out before ConsumeName moves pos_ past the name.
                t.hash_id = StartsIdent(0);
                t.value = ConsumeName();
                return t;
            }
            break;
        case '(':
            ++pos_;
            return Simple(TokenType::OpenParen);
        case ')':
            ++pos_;
            return Simple(TokenType::CloseParen);
        case '[':
            ++pos_;
            return Simple(TokenType::OpenSquare);
        case ']':
            ++pos_;
            return Simple(TokenType::CloseSquare);
        case '{':
            ++pos_;
            return Simple(TokenType::OpenCurly);
        case '}':
            ++pos_;
            return Simple(TokenType::CloseCurly);
        case ',':
            ++pos_;
            return Simple(TokenType::Comma);
        case ':':
            ++pos_;
            return Simple(TokenType::Colon);
        case ';':
            ++pos_;
            return Simple(TokenType::Semicolon);
        case '+':
        case '.':
            if (StartsNumber(0))
                return ConsumeNumeric();
            break;
        case '-':
            if (StartsNumber(0))
                return ConsumeNumeric();
            // Tested before StartsIdent, because "--" also starts an identifier and "-->" would
            // otherwise split into an Ident and a '>' Delim.
            if (At(1) == '-' && At(2) == '>') {
                pos_ += 3;
                return Simple(TokenType::CDC);
            }
            if (StartsIdent(0))
                return ConsumeIdentLike();
            break;
        case '<':
            // substr shortens the result near the end of input, so no length check is needed.
            if (s_.substr(pos_, 4) == "<!--") {
                pos_ += 4;
                return Simple(TokenType::CDO);
            }
            break;
        case '@':
            if (StartsIdent(1)) {
                ++pos_;
                Token t;
                t.type = TokenType::AtKeyword;
                t.value = ConsumeName();
                return t;
            }
            break;
        case '\\':
            if (ValidEscape(0))
                return ConsumeIdentLike();
            break;
        default:
            if (IsDigit(c))
                return ConsumeNumeric();
            // A NUL byte goes this way because ConsumeName turns it into U+FFFD.
            if (IsNameStart(c) || c == 0)
                return ConsumeIdentLike();
        }
        // Reached when no case returned, as with a lone '#', '@' or '+'. The byte is ASCII here,
        // since higher bytes were taken as names.
        Token t;
        t.type = TokenType::Delim;
        t.value = std::string(1, static_cast<char>(c));
        ++pos_;
        return t;
    }

    // Not a copy: the text must stay alive while the Tokenizer runs.
    std::string_view s_;
    size_t pos_ = 0;
};

} // namespace

std::vector<Token> TokenizeCss(std::string_view css) {
    // The tokens own their strings, so the result does not depend on css after the call returns.
    return Tokenizer(css).Run();
}

} // namespace engine
