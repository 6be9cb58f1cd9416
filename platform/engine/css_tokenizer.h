// CSS tokens, as the CSS syntax defines them: the input is split once into tokens with
// escapes decoded and numbers read; the parser and every value parser work on these.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class TokenType : uint8_t {
    Ident,
    Function, // name( ; value is the name
    AtKeyword,
    Hash, // value without '#'; hash_id when it would be a valid id selector
    String,
    BadString,
    Url, // url(unquoted) ; value is the address
    BadUrl,
    Delim, // one code point in value
    Number,
    Percentage,
    Dimension, // number and unit
    Whitespace,
    CDO,
    CDC,
    Colon,
    Semicolon,
    Comma,
    OpenSquare,
    CloseSquare,
    OpenParen,
    CloseParen,
    OpenCurly,
    CloseCurly,
    End,
};

struct Token {
    TokenType type = TokenType::End;
    bool hash_id = false; // Hash: "id" type
    bool integer = false; // Number/Percentage/Dimension written as an integer
    double number = 0;    // Number/Percentage/Dimension
    std::string value;    // Ident/Function/AtKeyword/Hash/String/Url/Delim; unit of Dimension
    bool Is(TokenType t) const { return type == t; }
    bool IsDelim(char c) const {
        return type == TokenType::Delim && value.size() == 1 && value[0] == c;
    }
    // Case-insensitive against an ASCII lower-case keyword.
    bool IsIdent(std::string_view lower) const;
    bool IsFunction(std::string_view lower) const;
};

// Splits a style sheet (or a style="" attribute, or one value) into tokens; never fails.
// The list ends with one End token.
std::vector<Token> TokenizeCss(std::string_view css);

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view lower);
std::string AsciiLower(std::string_view s);

} // namespace engine
