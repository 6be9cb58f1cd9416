// Reading and writing the registry tree as REGEDIT4 text.
#include "platform/linux/registry_model.h"

#include "platform/registry.h"
#include "platform/text.h"

#include <cstdio>
#include <sstream>

// Turns registry text into a tree of keys and values and back again. The parser goes line by line:
// OpenPath walks a bracketed path and creates missing keys through Child, ParseValue decodes the
// right-hand side, and Value supplies the slot that takes the result. The formatter walks the tree
// depth first and picks for a value a form that ParseValue reads back to the same type and bytes.
// Names match through EqualsNoCase, so an entry keeps the spelling it was first created with.
RegNode* RegNode::Child(std::u16string_view childName, bool create) {
    for (auto& c : children)
        if (EqualsNoCase(c->name, childName))
            return c.get();
    if (!create)
        return nullptr;
    children.push_back(std::make_unique<RegNode>());
    children.back()->name = std::u16string(childName);
    return children.back().get();
}

// The pointer leads into the `values` vector, so it is good only until another value is added to
// this node, which may move the elements. A newly created value has type 0 and no data until the
// caller fills it in.
RegValueData* RegNode::Value(std::u16string_view valueName, bool create) {
    for (auto& v : values)
        if (EqualsNoCase(v.name, valueName))
            return &v;
    if (!create)
        return nullptr;
    values.push_back(RegValueData{std::u16string(valueName), 0, {}});
    return &values.back();
}

namespace {

constexpr const char* kCurrentUser = "HKEY_CURRENT_USER";
constexpr const char* kLocalMachine = "HKEY_LOCAL_MACHINE";

// Carriage returns count as blanks, so text with CRLF line ends parses like text with LF alone.
std::string Trim(const std::string& s) {
    std::size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos)
        return {};
    std::size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

// -1 marks a character that is no hex digit; callers must test for it before doing arithmetic with
// the result.
int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Parses a quoted string starting at s[i] == '"'; sets i past the closing quote.
bool ParseQuoted(const std::string& s, std::size_t& i, std::string& out) {
    if (i >= s.size() || s[i] != '"')
        return false;
    out.clear();
    for (++i; i < s.size(); ++i) {
        if (s[i] == '\\') {
            if (++i >= s.size())
                return false;
            out += s[i];
        } else if (s[i] == '"') {
            ++i;
            return true;
        } else {
            out += s[i];
        }
    }
    return false;
}

// Reads two-digit bytes separated by commas, with blanks allowed around them: "01, 2f" gives 0x01
// and 2 * 16 + 15 = 0x2F. An empty list is valid and gives no bytes, and so is a comma after the
// last byte. A single digit such as "1," fails.
bool ParseHexBytes(const std::string& s, std::vector<uint8_t>& out) {
    out.clear();
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t'))
            ++i;
        if (i >= s.size())
            break;
        int hi = HexDigit(s[i]);
        int lo = i + 1 < s.size() ? HexDigit(s[i + 1]) : -1;
        if (hi < 0 || lo < 0)
            return false;
        out.push_back(static_cast<uint8_t>(hi * 16 + lo));
        i += 2;
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t'))
            ++i;
        if (i < s.size()) {
            if (s[i] != ',')
                return false;
            ++i;
        }
    }
    return true;
}

// Stores each unit low byte first and adds a two-byte terminator, the layout AsPlainString
// expects: "A" becomes 41 00 00 00.
std::vector<uint8_t> WideBytes(const std::u16string& text) {
    std::vector<uint8_t> bytes;
    for (char16_t c : text) {
        bytes.push_back(static_cast<uint8_t>(c & 0xFF));
        bytes.push_back(static_cast<uint8_t>(c >> 8));
    }
    bytes.push_back(0);
    bytes.push_back(0);
    return bytes;
}

// The prefix decides the type, and prefixes are case-sensitive. On failure `value` may already be
// partly filled, so the caller passes a local one and copies it into the tree only after success.
bool ParseValue(const std::string& rhs, RegValueData& value) {
    if (!rhs.empty() && rhs[0] == '"') {
        std::size_t i = 0;
        std::string text;
        if (!ParseQuoted(rhs, i, text) || !Trim(rhs.substr(i)).empty())
            return false;
        value.type = REG_SZ;
        value.data = WideBytes(AnsiToWide(text));
        return true;
    }
    if (rhs.compare(0, 6, "dword:") == 0) {
        std::string digits = Trim(rhs.substr(6));
        // Eight hex digits fill 32 bits exactly, so the limit keeps the sum below from
        // overflowing. Fewer digits are fine: "1f" gives 1 * 16 + 15 = 31, stored as 1F 00 00 00.
        if (digits.empty() || digits.size() > 8)
            return false;
        uint32_t v = 0;
        for (char c : digits) {
            int d = HexDigit(c);
            if (d < 0)
                return false;
            v = v * 16 + static_cast<uint32_t>(d);
        }
        value.type = REG_DWORD;
        value.data = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                      static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)};
        return true;
    }
    if (rhs.compare(0, 4, "hex:") == 0) {
        value.type = REG_BINARY;
        return ParseHexBytes(rhs.substr(4), value.data);
    }
    // The type number in the brackets is hexadecimal, one to eight digits, and is kept as it is
    // even when it has no form of its own here. "hex(7):41,00" gives type 7 and the bytes 41 00.
    if (rhs.compare(0, 4, "hex(") == 0) {
        std::size_t close = rhs.find("):");
        if (close == std::string::npos || close == 4)
            return false;
        uint32_t type = 0;
        for (std::size_t k = 4; k < close; ++k) {
            int d = HexDigit(rhs[k]);
            if (d < 0 || k - 4 >= 8)
                return false;
            type = type * 16 + static_cast<uint32_t>(d);
        }
        value.type = type;
        return ParseHexBytes(rhs.substr(close + 2), value.data);
    }
    return false;
}

// Matches the root without regard to case, then creates each missing key on the way down. Null
// means an unknown root or an empty part, as from a doubled or trailing backslash; keys created
// before the empty part stay in the tree.
RegNode* OpenPath(RegTree& tree, const std::string& path) {
    std::size_t cut = path.find('\\');
    std::string root = path.substr(0, cut);
    RegNode* node;
    if (EqualsNoCase(AnsiToWide(root), AnsiToWide(kCurrentUser)))
        node = &tree.currentUser;
    else if (EqualsNoCase(AnsiToWide(root), AnsiToWide(kLocalMachine)))
        node = &tree.localMachine;
    else
        return nullptr;
    // `cut` is the backslash before the next part, and npos once the last part is done. A path
    // that is only a root name skips the loop and gives the root node itself.
    while (cut != std::string::npos) {
        std::size_t next = path.find('\\', cut + 1);
        std::string part = path.substr(cut + 1, next == std::string::npos ? next : next - cut - 1);
        if (part.empty())
            return nullptr;
        node = node->Child(AnsiToWide(part), true);
        cut = next;
    }
    return node;
}

} // namespace

// Entries are stored as they are read, so after a failure the tree still holds those from before
// the bad line. Existing content is merged with, not cleared, and `errorLine` is written only on
// failure.
bool ParseRegistryText(const std::string& text, RegTree& tree, int& errorLine) {
    std::istringstream in(text);
    std::string raw;
    int lineNo = 0;
    bool headerSeen = false;
    // Stays valid while further keys are added, because nodes are held by unique_ptr and do not
    // move when a `children` vector grows.
    RegNode* key = nullptr;
    while (std::getline(in, raw)) {
        ++lineNo;
        std::string line = Trim(raw);
        // A UTF-8 byte order mark is no blank to Trim, and would make the header comparison fail.
        if (lineNo == 1 && line.compare(0, 3, "\xEF\xBB\xBF") == 0)
            line = line.substr(3);
        // Hex values may continue on following lines after a trailing backslash.
        while (!line.empty() && line.back() == '\\' && line.find('=') != std::string::npos &&
               line.find("hex") != std::string::npos && std::getline(in, raw)) {
            // Continuation lines count too, so an error in a joined value is reported at its last
            // physical line.
            ++lineNo;
            line.pop_back();
            line += Trim(raw);
        }
        if (line.empty() || line[0] == ';')
            continue;
        if (!headerSeen) {
            if (line != "REGEDIT4" && line != "Windows Registry Editor Version 5.00") {
                errorLine = lineNo;
                return false;
            }
            headerSeen = true;
            continue;
        }
        if (line[0] == '[') {
            // Besides malformed brackets, this refuses "[-...]", the form that asks for a key to
            // be deleted.
            if (line.back() != ']' || line.size() < 3 || line[1] == '-') {
                errorLine = lineNo;
                return false;
            }
            key = OpenPath(tree, line.substr(1, line.size() - 2));
            if (!key) {
                errorLine = lineNo;
                return false;
            }
            continue;
        }
        std::string name;
        std::size_t i = 0;
        // "@" names the default value, held under the empty name; a quoted empty name reaches the
        // same slot.
        if (line[0] == '@') {
            i = 1;
        } else if (!ParseQuoted(line, i, name)) {
            errorLine = lineNo;
            return false;
        }
        while (i < line.size() && line[i] == ' ')
            ++i;
        RegValueData value;
        if (!key || i >= line.size() || line[i] != '=' ||
            !ParseValue(Trim(line.substr(i + 1)), value)) {
            errorLine = lineNo;
            return false;
        }
        // A repeated name overwrites the earlier value, so the last one in the text wins.
        RegValueData* slot = key->Value(AnsiToWide(name), true);
        slot->type = value.type;
        slot->data = std::move(value.data);
    }
    // Empty text is accepted as an empty registry, but text holding only comments lacks the header
    // and fails.
    if (!headerSeen && !Trim(text).empty()) {
        errorLine = 1;
        return false;
    }
    return true;
}

namespace {

std::string Quote(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '\\' || c == '"')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

std::string HexList(const std::vector<uint8_t>& data) {
    std::string out;
    // Two digits and the terminator need three characters.
    char buf[4];
    for (std::size_t i = 0; i < data.size(); ++i) {
        std::snprintf(buf, sizeof buf, "%02x", data[i]);
        if (i)
            out += ',';
        out += buf;
    }
    return out;
}

// A REG_SZ whose bytes are terminated UTF-16 text without control characters can be
// written as a quoted string; anything else keeps its exact bytes as hex(1).
bool AsPlainString(const std::vector<uint8_t>& data, std::u16string& text) {
    if (data.size() < 2 || data.size() % 2 || data[data.size() - 1] || data[data.size() - 2])
        return false;
    text.clear();
    // Stops before the terminator. A zero inside the text is below 0x20 and is refused, as are
    // surrogates, paired or not, since WideToAnsi would not keep every lone one.
    for (std::size_t i = 0; i + 2 < data.size(); i += 2) {
        char16_t c = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
        if (c < 0x20 || (c >= 0xD800 && c <= 0xDFFF))
            return false;
        text += c;
    }
    return true;
}

// Values must come before the child keys, because the parser assigns a value to the last bracketed
// key above it. The key line is written even without values, so empty keys survive.
void FormatNode(const RegNode& node, const std::string& path, std::string& out) {
    out += "[" + path + "]\n";
    for (const auto& v : node.values) {
        out += v.name.empty() ? std::string("@") : Quote(WideToAnsi(v.name));
        out += '=';
        std::u16string text;
        if (v.type == REG_SZ && AsPlainString(v.data, text)) {
            out += Quote(WideToAnsi(text));
        } else if (v.type == REG_DWORD && v.data.size() == 4) {
            char buf[16];
            // The top byte is widened before the shift, as 0x80 or more shifted by 24 would reach
            // the sign bit of an int.
            uint32_t d = v.data[0] | (v.data[1] << 8) | (v.data[2] << 16) |
                         (static_cast<uint32_t>(v.data[3]) << 24);
            std::snprintf(buf, sizeof buf, "dword:%08x", d);
            out += buf;
        } else if (v.type == REG_BINARY) {
            out += "hex:" + HexList(v.data);
        } else {
            // Also takes a REG_SZ that is not plain text and a REG_DWORD that is not four bytes
            // long, so their exact bytes are kept.
            char buf[24];
            std::snprintf(buf, sizeof buf, "hex(%x):", v.type);
            out += buf + HexList(v.data);
        }
        out += '\n';
    }
    out += '\n';
    for (const auto& c : node.children)
        FormatNode(*c, path + "\\" + WideToAnsi(c->name), out);
}

} // namespace

// Keys come out in the order they were created, under the header line that ParseRegistryText
// requires first.
std::string FormatRegistryText(const RegTree& tree) {
    std::string out = "REGEDIT4\n\n";
    for (const auto& c : tree.currentUser.children)
        FormatNode(*c, std::string(kCurrentUser) + "\\" + WideToAnsi(c->name), out);
    for (const auto& c : tree.localMachine.children)
        FormatNode(*c, std::string(kLocalMachine) + "\\" + WideToAnsi(c->name), out);
    return out;
}
