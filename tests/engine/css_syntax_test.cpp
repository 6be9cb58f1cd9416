// The CSS tokenizer and the rule and declaration parser.
#include "platform/engine/css_parser.h"
#include "platform/engine/css_tokenizer.h"

#include <gtest/gtest.h>

#include <string>

using namespace engine;

namespace {

// Tokens in a short form: kind letter and value.
std::string Dump(std::string_view css) {
    // Tokens are joined by single spaces, and a whitespace token prints as "_", so the separator
    // cannot be mistaken for a token: "#main #1a" gives "#id:main _ #:1a $".
    std::string out;
    for (const Token& t : TokenizeCss(css)) {
        if (!out.empty())
            out += ' ';
        switch (t.type) {
        case TokenType::Ident:
            out += "I:" + t.value;
            break;
        case TokenType::Function:
            out += "F:" + t.value;
            break;
        case TokenType::AtKeyword:
            out += "@" + t.value;
            break;
        case TokenType::Hash:
            // The flag tells whether the name after the sign could stand as an identifier. "#main"
            // can and prints "#id:main"; "#1a" starts with a digit and prints "#:1a".
            out += std::string(t.hash_id ? "#id:" : "#:") + t.value;
            break;
        case TokenType::String:
            out += "S:" + t.value;
            break;
        case TokenType::BadString:
            out += "BADS";
            break;
        case TokenType::Url:
            out += "U:" + t.value;
            break;
        case TokenType::BadUrl:
            out += "BADU";
            break;
        case TokenType::Delim:
            out += "D:" + t.value;
            break;
        case TokenType::Number:
            // std::to_string writes six decimals and the cut keeps five characters, sign and point
            // included, without rounding: 12 becomes "12.00", -0.5 becomes "-0.50", 100 becomes
            // "100.0". The trailing "i" separates +3 ("3.000i") from 1e2, which is a number but
            // not an integer.
            out += "N:" + std::to_string(t.number).substr(0, 5) + (t.integer ? "i" : "");
            break;
        case TokenType::Percentage:
            out += "P:" + std::to_string(t.number).substr(0, 5);
            break;
        case TokenType::Dimension:
            // The unit follows the number directly. "10e" prints "DIM:10.00e", because an e with
            // no digits after it is a unit and not an exponent.
            out += "DIM:" + std::to_string(t.number).substr(0, 5) + t.value;
            break;
        case TokenType::Whitespace:
            out += "_";
            break;
        case TokenType::CDO:
            out += "<!--";
            break;
        case TokenType::CDC:
            out += "-->";
            break;
        case TokenType::Colon:
            out += ":";
            break;
        case TokenType::Semicolon:
            out += ";";
            break;
        case TokenType::Comma:
            out += ",";
            break;
        case TokenType::OpenSquare:
            out += "[";
            break;
        case TokenType::CloseSquare:
            out += "]";
            break;
        case TokenType::OpenParen:
            out += "(";
            break;
        case TokenType::CloseParen:
            out += ")";
            break;
        case TokenType::OpenCurly:
            out += "{";
            break;
        case TokenType::CloseCurly:
            out += "}";
            break;
        case TokenType::End:
            // The end token is printed too, so every expected string closes with "$" and a missing
            // or doubled end token fails the comparison.
            out += "$";
            break;
        }
    }
    return out;
}

} // namespace

TEST(EngineCssTokenizer, SplitsInputAsTheSyntaxDefines) {
    // Some rows differ in one detail only. A comment separates x and y but leaves no whitespace
    // token. An unquoted url is one token with its inner spaces trimmed, while a quoted one is a
    // function, a string and a parenthesis. A line break inside a string ends it as bad and is
    // then read again as whitespace, but the end of input closes a string normally.
    struct Case {
        const char* css;
        const char* tokens;
    } cases[] = {
        {"a{color:red}", "I:a { I:color : I:red } $"},
        {"/* c */x/**/y", "I:x I:y $"},
        {"#main #1a", "#id:main _ #:1a $"},
        {"12px -0.5em +3 4% 1e2", "DIM:12.00px _ DIM:-0.50em _ N:3.000i _ P:4.000 _ N:100.0 $"},
        {"url( a.png ) url(\"b.png\")", "U:a.png _ F:url S:b.png ) $"},
        {"url(a b)", "BADU $"},
        {"'a\\'b' \"x\ny", "S:a'b _ BADS _ I:y $"},
        {"\\66 oo \\\"", "I:foo _ I:\" $"}, // a hex escape takes one space after it
        {"a \\", "I:a _ D:\\ $"},           // a backslash at the end escapes nothing
        {"<!-- --> -x --y", "<!-- _ --> _ I:-x _ I:--y $"},
        {"@media(x)", "@media ( I:x ) $"},
        {"rgb(1,2)", "F:rgb N:1.000i , N:2.000i ) $"},
        {"a>b~c+d", "I:a D:> I:b D:~ I:c D:+ I:d $"},
        {"10e", "DIM:10.00e $"},
        {"'unterminated", "S:unterminated $"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Dump(c.css), c.tokens) << c.css;
}

TEST(EngineCssParser, ReadsRulesMediaGroupsAndImports) {
    StyleSheet sheet = StyleSheet::Parse(R"css(
        @charset "utf-8";
        @import url("base.css");
        @import 'print.css' print;
        p, div > span { color: red; margin: 0 !important }
        @media screen and (min-width: 600px) { .wide { width: 50% } }
        @font-face { font-family: x; src: url(x.woff) }
        bad selector ! { color: blue }
        h1 { }
        em { color: green; nonsense-property: 1; width: ; }
        @import "late.css";
        li { color: olive
    )css");
    // An assertion, not an expectation, because the next lines index the list and must not run on
    // a shorter one.
    ASSERT_EQ(sheet.imports.size(), 2u) << "an @import after a rule is ignored";
    EXPECT_EQ(sheet.imports[0].url, "base.css");
    EXPECT_EQ(sheet.imports[1].url, "print.css");
    // The import stays in the list with its condition. Whether it applies is asked later against
    // an environment, and the default one is not print.
    EXPECT_FALSE(sheet.imports[1].media.Matches(MediaEnvironment()));
    // p,div>span ; .wide ; em ; li (unclosed at the end still counts). The bad selector and
    // the empty h1 rule give nothing.
    ASSERT_EQ(sheet.rules.size(), 4u);
    // A comma list stays one rule with two selectors, which is why four rules are expected and not
    // five.
    EXPECT_EQ(sheet.rules[0].selectors.size(), 2u);
    // A rule holds indexes into the sheet's blocks and media lists, so both are looked up through
    // the sheet.
    const auto& first = sheet.blocks[sheet.rules[0].block];
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0].property, PropertyId::Color);
    EXPECT_FALSE(first[0].important);
    EXPECT_EQ(first[1].property, PropertyId::Margin);
    EXPECT_TRUE(first[1].important);
    EXPECT_EQ(first[1].value.size(), 1u) << "!important is not part of the value";

    const StyleRule& wide = sheet.rules[1];
    // The two environments differ only in their first field, the width. Against min-width 600px,
    // 400 fails and 1000 passes.
    MediaEnvironment narrow{400, 600, false, 16}, broad{1000, 600, false, 16};
    EXPECT_FALSE(sheet.media[wide.media].Matches(narrow));
    EXPECT_TRUE(sheet.media[wide.media].Matches(broad));

    const auto& em = sheet.blocks[sheet.rules[2].block];
    ASSERT_EQ(em.size(), 1u) << "unknown properties and empty values are dropped";
    EXPECT_EQ(em[0].property, PropertyId::Color);
}

TEST(EngineCssParser, NestedMediaGroupsNeedBoth) {
    StyleSheet sheet =
        StyleSheet::Parse("@media screen { @media (max-width: 500px) { p { color: red } } }"
                          "@media print { @media (max-width: 500px) { p { color: blue } } }");
    ASSERT_EQ(sheet.rules.size(), 2u);
    MediaEnvironment narrow{400, 600, false, 16}, broad{1000, 600, false, 16};
    // Each check catches a different loss. If only the outer condition were kept, the broad
    // environment would match the first rule; if only the inner one were kept, the narrow
    // environment would match the print rule.
    EXPECT_TRUE(sheet.media[sheet.rules[0].media].Matches(narrow));
    EXPECT_FALSE(sheet.media[sheet.rules[0].media].Matches(broad));
    EXPECT_FALSE(sheet.media[sheet.rules[1].media].Matches(narrow));
}

TEST(EngineCssParser, DeclarationListsOfStyleAttributes) {
    // The semicolons cut this into seven pieces. The empty one, the one with no name before its
    // colon and the bare "height" yield nothing, which leaves color, --brand-x, width and
    // margin-left, in that order.
    auto decls = ParseDeclarations("color: red;;  --brand-x : #fff ; width: var(--w, 3px) ;"
                                   "margin-left:5px!IMPORTANT; : x; height");
    ASSERT_EQ(decls.size(), 4u);
    // Custom properties share one id and are told apart by custom_name, which keeps the dashes but
    // not the space before the colon.
    EXPECT_EQ(decls[1].property, PropertyId::kCustom);
    EXPECT_EQ(decls[1].custom_name, "--brand-x");
    EXPECT_TRUE(decls[2].has_var);
    EXPECT_EQ(decls[3].property, PropertyId::MarginLeft);
    // The mark is found with no space before it and in any letter case.
    EXPECT_TRUE(decls[3].important);
    EXPECT_EQ(FindProperty("border-top-color"), PropertyId::BorderTopColor);
    EXPECT_EQ(FindProperty("colour"), PropertyId::kUnknown);
}
