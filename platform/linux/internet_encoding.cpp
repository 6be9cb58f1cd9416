// When an answer's Content-Encoding is left on its body.
#include "platform/linux/internet_encoding.h"

#include <cctype>

namespace {

// Decides from an answer's headers and address whether a gzip body is to stay compressed.
// KeepsContentEncoding first requires a gzip encoding, then looks for a sign that the content is a
// gzip file: its type, then a file name in the disposition, then the address. HeaderValue lowers
// and trims the values it returns, so the later comparisons need no case handling.
std::string Lower(std::string_view text) {
    std::string out;
    for (char c : text)
        out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The result points into the caller's text, which must outlive it.
std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// The lower-case value of the first header `name` (lower case); empty when none.
std::string HeaderValue(const std::vector<std::string>& lines, std::string_view name) {
    // Index 0 holds the status line, not a header.
    for (std::size_t i = 1; i < lines.size(); ++i) {
        std::string_view line = lines[i];
        std::size_t colon = line.find(':');
        if (colon != std::string_view::npos && Lower(Trim(line.substr(0, colon))) == name)
            return Lower(Trim(line.substr(colon + 1)));
    }
    return {};
}

bool EndsWith(std::string_view text, std::string_view tail) {
    // The length test comes first because substr throws when the wrapped offset lies past the end.
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

bool NamesGzipFile(std::string_view name) {
    return EndsWith(name, ".gz") || EndsWith(name, ".tgz");
}

// The file names a Content-Disposition value gives (filename= and filename*=), with
// quotes and a charset prefix removed; lower case already.
bool DispositionNamesGzipFile(std::string_view value) {
    for (std::size_t at = value.find("filename"); at != std::string_view::npos;
         at = value.find("filename", at + 1)) {
        // Searching on for the equals sign also passes the * of filename*=. From
        // filename="a.tar.gz"; size=5 the cut at the semicolon and the unquoting leave a.tar.gz.
        std::size_t equals = value.find('=', at);
        if (equals == std::string_view::npos)
            return false;
        std::string_view rest = value.substr(equals + 1);
        rest = rest.substr(0, rest.find(';'));
        rest = Trim(rest);
        if (!rest.empty() && rest.front() == '"')
            rest =
                rest.substr(1, rest.find('"', 1) == std::string_view::npos ? std::string_view::npos
                                                                           : rest.find('"', 1) - 1);
        if (NamesGzipFile(Trim(rest)))
            return true;
    }
    return false;
}

} // namespace

bool KeepsContentEncoding(const std::vector<std::string>& lines, std::string_view address) {
    const std::string encoding = HeaderValue(lines, "content-encoding");
    // The whole value must match: a list such as "gzip, br" gives false.
    if (encoding != "gzip" && encoding != "x-gzip")
        return false;
    const std::string type = HeaderValue(lines, "content-type");
    std::string_view bare = Trim(std::string_view(type).substr(0, type.find(';')));
    if (bare == "application/gzip" || bare == "application/x-gzip")
        return true;
    const std::string disposition = HeaderValue(lines, "content-disposition");
    // A disposition with a file name settles it alone: with report.txt there, an address ending
    // .gz no longer counts.
    if (!disposition.empty() && disposition.find("filename") != std::string::npos)
        return DispositionNamesGzipFile(disposition);
    // An address ending /files/a.tar.gz?v=2 is reduced to a.tar.gz.
    std::string_view name = address.substr(0, address.find('?'));
    std::size_t slash = name.rfind('/');
    if (slash != std::string_view::npos)
        name.remove_prefix(slash + 1);
    return NamesGzipFile(Lower(name));
}
