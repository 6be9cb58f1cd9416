// A page's style sheets: <link rel=stylesheet> and @import, each in a slot. Local sheets
// are read at once; the others are asked of the parent and the page is restyled once
// every answer is in. A sheet that fails is skipped.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/device_fs.h"
#include "platform/html/pane_document.h"
#include "platform/html/style_index.h"
#include "platform/text.h"

namespace {
// More than any real page links; each sheet is asked for once.
constexpr size_t kMaxSheets = 64;
constexpr uint64_t kMaxSheetBytes = 4 * 1024 * 1024;

std::string Lower(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string Trim(const char* s) {
    std::string v = s ? s : "";
    size_t b = v.find_first_not_of(" \t\r\n"), e = v.find_last_not_of(" \t\r\n");
    return b == std::string::npos ? std::string() : v.substr(b, e - b + 1);
}

// "scheme:" at the front (letters, digits, + - . after a first letter).
size_t SchemeLength(const std::string& s) {
    if (s.empty() || !std::isalpha(static_cast<unsigned char>(s[0])))
        return 0;
    for (size_t i = 1; i < s.size(); ++i) {
        char c = s[i];
        if (c == ':')
            return i > 1 ? i + 1 : 0; // one letter: a drive, no scheme
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.')
            return 0;
    }
    return 0;
}

// Joins a directory and a relative path with `sep`, resolving "." and "..".
std::string JoinPath(const std::string& dir, const std::string& rel, char sep) {
    std::vector<std::string> parts;
    auto split = [&parts, sep](const std::string& s) {
        size_t start = 0;
        while (start <= s.size()) {
            size_t end = s.find(sep, start);
            if (end == std::string::npos)
                end = s.size();
            std::string part = s.substr(start, end - start);
            if (part == "..") {
                if (!parts.empty())
                    parts.pop_back();
            } else if (!part.empty() && part != ".") {
                parts.push_back(part);
            }
            start = end + 1;
        }
    };
    split(dir);
    split(rel);
    std::string out;
    for (const std::string& p : parts)
        out += sep + p;
    if (!rel.empty() && (rel.back() == sep || rel == "." || rel == "..") && !out.empty())
        out += sep;
    return out.empty() ? std::string(1, sep) : out;
}

// The end of the block that opens at text[open] ('{'), skipping strings and comments;
// text.size() when it never closes.
size_t BlockEnd(const std::string& text, size_t open, bool* nested) {
    int depth = 0;
    for (size_t i = open; i < text.size(); ++i) {
        char c = text[i];
        if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
            size_t end = text.find("*/", i + 2);
            i = end == std::string::npos ? text.size() : end + 1;
        } else if (c == '"' || c == '\'') {
            for (++i; i < text.size() && text[i] != c; ++i)
                if (text[i] == '\\')
                    ++i;
        } else if (c == '{') {
            if (++depth > 1 && nested)
                *nested = true;
        } else if (c == '}' && --depth == 0) {
            return i;
        }
    }
    return text.size();
}
// The next '{' from `pos` outside comments and strings; npos when none.
size_t NextOpen(const std::string& text, size_t pos) {
    for (size_t i = pos; i < text.size(); ++i) {
        char c = text[i];
        if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
            size_t end = text.find("*/", i + 2);
            if (end == std::string::npos)
                return std::string::npos;
            i = end + 1;
        } else if (c == '"' || c == '\'') {
            for (++i; i < text.size() && text[i] != c; ++i)
                if (text[i] == '\\')
                    ++i;
        } else if (c == '{') {
            return i;
        }
    }
    return std::string::npos;
}
} // namespace

// Rules nested inside style rules (the newer CSS nesting) are no CSS 2 and litehtml
// reads them as declarations of the outer selector: `:not(.dark) { pre { padding: 1em } }`
// would pad every element of the page. As a CSS 2 parser must, such a rule is dropped
// whole; at-rules (@media and the like) keep their blocks, their inner rules checked alike.
std::string DropNestedRules(const std::string& text, int depth) {
    std::string out;
    out.reserve(text.size());
    size_t pos = 0;
    while (pos < text.size()) {
        size_t open = NextOpen(text, pos);
        if (open == std::string::npos) {
            out.append(text, pos, std::string::npos);
            break;
        }
        std::string prelude = text.substr(pos, open - pos);
        // Comments and statements before the prelude's own text (such as @import ...;)
        // stay as they are.
        size_t start = prelude.find_first_not_of(" \t\r\n");
        bool atRule = start != std::string::npos && prelude.find('@') != std::string::npos &&
                      prelude.rfind(';') == std::string::npos;
        size_t lastSemicolon = prelude.rfind(';');
        if (lastSemicolon != std::string::npos) {
            out.append(prelude, 0, lastSemicolon + 1);
            prelude.erase(0, lastSemicolon + 1);
            atRule = prelude.find('@') != std::string::npos;
        }
        bool nested = false;
        size_t close = BlockEnd(text, open, &nested);
        if (atRule) {
            out += prelude;
            out += '{';
            if (depth < 8 && close > open)
                out += DropNestedRules(text.substr(open + 1, close - open - 1), depth + 1);
            if (close < text.size())
                out += '}';
        } else if (!nested) {
            out += prelude;
            out.append(text, open, close - open + (close < text.size() ? 1 : 0));
        }
        pos = close < text.size() ? close + 1 : text.size();
    }
    return out;
}

namespace {
class SheetLink : public IndexedStyles<litehtml::html_tag> {
  public:
    explicit SheetLink(const std::shared_ptr<litehtml::document>& doc) : IndexedStyles(doc) {}
    void parse_attributes() override {
        auto doc = get_document();
        if (doc)
            if (auto* pane = dynamic_cast<PaneDocument*>(doc->container()))
                pane->LinkedSheet(*doc, get_attr("rel"), get_attr("type"), get_attr("media"),
                                  get_attr("href"));
        html_tag::parse_attributes();
    }
};
} // namespace

litehtml::element::ptr CreateSheetLink(const std::shared_ptr<litehtml::document>& doc) {
    return std::make_shared<SheetLink>(doc);
}

std::string ResolvePageUrl(const std::string& base, const std::string& hrefIn) {
    std::string href = Trim(hrefIn.c_str());
    if (SchemeLength(href))
        return href;
    if (base.empty())
        return {};
    size_t scheme = SchemeLength(base);
    if (!scheme)
        return {};
    if (Lower(base.substr(0, scheme)) == "file:") {
        // file://\dir\page.html: a device path with backslashes (or slashes).
        std::string path = base.substr(scheme);
        while (!path.empty() && path[0] == '/' && path.size() > 1 &&
               (path[1] == '/' || path[1] == '\\'))
            path.erase(0, 1);
        std::replace(path.begin(), path.end(), '/', '\\');
        std::replace(href.begin(), href.end(), '/', '\\');
        size_t cut = path.find_first_of("?#");
        if (cut != std::string::npos)
            path.resize(cut);
        std::string dir =
            path.substr(0, path.rfind('\\') == std::string::npos ? 0 : path.rfind('\\'));
        std::string query;
        size_t q = href.find_first_of("?#");
        if (q != std::string::npos) {
            query = href.substr(q);
            href.resize(q);
        }
        std::string joined =
            !href.empty() && href[0] == '\\' ? JoinPath("", href, '\\') : JoinPath(dir, href, '\\');
        return "file://" + joined + query;
    }
    // scheme://host[:port]/path
    size_t hostStart = scheme;
    if (base.compare(scheme, 2, "//") == 0)
        hostStart += 2;
    size_t pathStart = base.find_first_of("/?#", hostStart);
    std::string origin = base.substr(0, pathStart);
    std::string path = pathStart == std::string::npos ? "/" : base.substr(pathStart);
    size_t cut = path.find_first_of("?#");
    if (cut != std::string::npos)
        path.resize(cut);
    if (path.empty() || path[0] != '/')
        path = "/" + path;
    if (href.compare(0, 2, "//") == 0)
        return base.substr(0, scheme) + href;
    std::string query;
    size_t q = href.find_first_of("?#");
    if (q != std::string::npos) {
        query = href.substr(q);
        href.resize(q);
    }
    if (href.empty())
        return origin + path + query;
    std::string dir = href[0] == '/' ? std::string() : path.substr(0, path.rfind('/'));
    return origin + JoinPath(dir, href, '/') + query;
}

PaneSheet NewPaneSheet(const std::string& url, uint32_t cookie) {
    PaneSheet sheet;
    sheet.cookie = cookie;
    sheet.url = url;
    size_t scheme = SchemeLength(url);
    if (scheme && Lower(url.substr(0, scheme)) == "file:") {
        std::string path = url.substr(scheme);
        while (path.size() > 1 && path[0] == '/' && (path[1] == '/' || path[1] == '\\'))
            path.erase(0, 1);
        size_t cut = path.find_first_of("?#");
        if (cut != std::string::npos)
            path.resize(cut);
        sheet.state = PaneSheet::State::Failed;
        sheet.reported = true;
        auto file = DeviceFile::Open(AnsiToWide(path), DeviceOpenMode::Read);
        if (file && file->Length() <= kMaxSheetBytes) {
            std::string text(static_cast<size_t>(file->Length()), '\0');
            long n = text.empty() ? 0 : file->Read(text.data(), text.size());
            if (n >= 0) {
                text.resize(static_cast<size_t>(n));
                sheet.text = std::move(text);
                sheet.state = PaneSheet::State::Loaded;
            }
        }
    }
    return sheet;
}

PaneSheet* PaneDocument::SheetFor(const std::string& url) {
    for (PaneSheet& sheet : m_sheets)
        if (sheet.url == url)
            return &sheet;
    if (m_sheets.size() >= kMaxSheets)
        return nullptr;
    PaneSheet sheet = NewPaneSheet(url, m_nextSheetCookie++);
    // litehtml drops a sheet whole at rules nested in style rules: they are taken out.
    if (sheet.state == PaneSheet::State::Loaded)
        sheet.text = DropNestedRules(sheet.text, 0);
    m_sheets.push_back(std::move(sheet));
    return &m_sheets.back();
}

void PaneDocument::LinkedSheet(litehtml::document& doc, const char* rel, const char* type,
                               const char* media, const char* href) {
    // rel names stylesheet and is no alternate; the type is CSS; the media reach a screen.
    std::string rels = " " + Lower(Trim(rel)) + " ";
    for (char& c : rels)
        if (c == '\t' || c == '\n' || c == '\r')
            c = ' ';
    if (rels.find(" stylesheet ") == std::string::npos ||
        rels.find(" alternate ") != std::string::npos)
        return;
    std::string t = Lower(Trim(type));
    if (!t.empty() && t.compare(0, 8, "text/css") != 0)
        return;
    std::string m = Lower(Trim(media));
    if (!m.empty() && m.find("screen") == std::string::npos && m.find("all") == std::string::npos)
        return;
    std::string h = Trim(href);
    if (h.empty())
        return;
    litehtml::tstring text, baseurl;
    import_css(text, h, baseurl);
    if (!text.empty())
        doc.add_stylesheet(text.c_str(), baseurl.c_str(), m.empty() ? nullptr : m.c_str());
}

void PaneDocument::import_css(litehtml::tstring& text, const litehtml::tstring& url,
                              litehtml::tstring& baseurl) {
    // An @import inside a sheet is relative to that sheet; elsewhere to the page.
    std::string base = !baseurl.empty() ? baseurl : !m_baseHref.empty() ? m_baseHref : m_baseUrl;
    // litehtml hands over the string form of @import with its quotes.
    std::string href = Trim(url.c_str());
    if (href.size() >= 2 && (href.front() == '"' || href.front() == '\'') &&
        href.back() == href.front())
        href = Trim(href.substr(1, href.size() - 2).c_str());
    std::string absolute = ResolvePageUrl(base, href);
    text.clear();
    if (absolute.empty())
        return;
    PaneSheet* sheet = SheetFor(absolute);
    if (!sheet)
        return;
    baseurl = absolute;
    if (sheet->state == PaneSheet::State::Loaded)
        text = sheet->text;
}

void PaneDocument::set_base_url(const litehtml::tchar_t* base_url) {
    std::string href = base_url ? Trim(base_url) : std::string();
    m_baseHref = href.empty() ? std::string() : ResolvePageUrl(m_baseUrl, href);
}

std::vector<PaneSheet> PaneDocument::TakeSheetRequests() {
    std::vector<PaneSheet> out;
    for (PaneSheet& sheet : m_sheets)
        if (!sheet.reported && sheet.state == PaneSheet::State::Pending) {
            sheet.reported = true;
            out.push_back(sheet);
        }
    return out;
}

bool PaneDocument::SheetArrived(uint32_t cookie, std::string_view text) {
    for (PaneSheet& sheet : m_sheets)
        if (sheet.cookie == cookie && sheet.state == PaneSheet::State::Pending) {
            sheet.text = DropNestedRules(
                std::string(text.data(), std::min<size_t>(text.size(), kMaxSheetBytes)), 0);
            sheet.state = PaneSheet::State::Loaded;
            m_restylePending = true;
            return true;
        }
    return false;
}

bool PaneDocument::SheetFailed(uint32_t cookie) {
    for (PaneSheet& sheet : m_sheets)
        if (sheet.cookie == cookie && sheet.state == PaneSheet::State::Pending) {
            sheet.state = PaneSheet::State::Failed;
            return true;
        }
    return false;
}

int PaneDocument::ActiveSheetFetches() const {
    return static_cast<int>(std::count_if(m_sheets.begin(), m_sheets.end(), [](const auto& s) {
        return s.state == PaneSheet::State::Pending;
    }));
}
