// A page's style sheets: their addresses resolved against the page, and a slot for each.
// A local sheet is read at once; the others are asked of the parent.
#include "platform/html/page_sheets.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "platform/device_fs.h"
#include "platform/text.h"

namespace {
// A sheet larger than this is no sheet a page means: it fails.
constexpr uint64_t kMaxSheetBytes = 4 * 1024 * 1024;

// Turns the address a page gives for a style sheet into an absolute one, and makes the slot that
// holds that sheet. Addresses are split at their scheme: file: ones are worked on as device paths
// with backslashes, the rest as origin, path and query. NewPaneSheet does not resolve anything
// itself, so it needs an absolute address such as ResolvePageUrl returns; an empty one gives a
// slot that stays Pending. Nothing is kept between calls.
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
    // Both splits work on this one list, so ".." in `rel` takes away directories of `dir`: "/a/b"
    // with "../c.css" gives "/a/c.css". A ".." with nothing left to remove is dropped, so the
    // result cannot climb above the root.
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
    // Splitting drops empty parts and with them a closing separator, so it is put back where `rel`
    // names a directory.
    if (!rel.empty() && (rel.back() == sep || rel == "." || rel == "..") && !out.empty())
        out += sep;
    return out.empty() ? std::string(1, sep) : out;
}
} // namespace

std::string ResolvePageUrl(const std::string& base, const std::string& hrefIn) {
    std::string href = Trim(hrefIn.c_str());
    // An address with its own scheme needs no base and goes back trimmed but otherwise unchanged.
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
        // Leading slashes go as long as another separator follows, so "//\dir\page.html" becomes
        // "\dir\page.html" and one separator stays in front.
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
    // The two slashes must be passed first, or the search for the path would stop at them instead
    // of after the host.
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
    // Such an address names its own host and takes only the scheme from the base.
    if (href.compare(0, 2, "//") == 0)
        return base.substr(0, scheme) + href;
    std::string query;
    // The query is set aside so that slashes and dots in it are not resolved as path segments.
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
        // Failed is set first, so a file that does not open, is too large or cannot be read needs
        // no handling of its own. `reported` keeps the slot from being requested of the parent.
        sheet.state = PaneSheet::State::Failed;
        sheet.reported = true;
        auto file = DeviceFile::Open(AnsiToWide(path), DeviceOpenMode::Read);
        if (file && file->Length() <= kMaxSheetBytes) {
            std::string text(static_cast<size_t>(file->Length()), '\0');
            // An empty file is not read at all and still counts as Loaded.
            long n = text.empty() ? 0 : file->Read(text.data(), text.size());
            if (n >= 0) {
                // A read may return fewer bytes than the length promised; the rest would otherwise
                // stay as zero bytes in the sheet.
                text.resize(static_cast<size_t>(n));
                sheet.text = std::move(text);
                sheet.state = PaneSheet::State::Loaded;
            }
        }
    }
    return sheet;
}
