// Texts of the numbered string table.
#include "res/strings.h"

#include <algorithm>
#include <iterator>

namespace {

// Maps numeric ids to fixed UTF-16 texts: status lines, questions, error messages, request header
// pieces and small built-in pages. Both public functions go through one binary search over a
// constant table, so the entries must stay in ascending id order. One of them hands out a copy of
// the text, the other only tells whether the id exists. The table is built at compile time and
// never changes, so lookups need no lock and no set-up call, and also work while other static
// objects are being constructed.
struct StringEntry {
    // The search key. Gaps between ids are fine, but each id should appear once: with a duplicate,
    // the search stops at the first entry and the second is never returned.
    unsigned id;
    // Points to a null-terminated literal that lives as long as the program. Some texts hold
    // placeholders, such as %ld in 120 and 121 or the two %s in 12210 and 12220. They are handed
    // out unfilled, so a change to their number, type or order has to be matched wherever the text
    // is formatted.
    const char16_t* text;
};

// A macro rather than a constant, because the compiler joins only adjacent literals into one
// string. It keeps the u prefix to match its neighbours, and its trailing slash lets entry 119
// append "support/" directly.
#define WAVELARK_WEB u"https://wavelark.example.org/"

// Sorted by id.
constexpr StringEntry kStrings[] = {
    {1, u"Looking up the IP address"},
    {2, u"Successfully found the IP address"},
    {3, u"Connecting..."},
    {4, u"Successfully connected to the socket address"},
    {5, u"Sending the information request to the server"},
    {6, u"Successfully sent the information request to the server"},
    {7, u"Waiting for the server to respond to a request"},
    {8, u"Successfully received a response from the server"},
    {9, u"Closing the connection to the server"},
    {10, u"Successfully closed the connection to the server"},
    {11, u"Connected to the server"},
    {12, u"Successfully disconnected from the server"},
    {13, u"Successfully completed the request"},
    {14, u"Request is redirected"},
    {15, u"Initializing... "},
    {104, u"Windows sockets initialization failed."},
    {106, u"Fail to allocate enough memory."},
    {107, u"Can't write to cache. Check disk space."},
    {108, u"Can't create file for download. Check disk space."},
    {109, u"Delete history of recent URL's?"},
    {110, u"Delete cache of recent documents?"},
    {111, u"URL or menu entry are already taken!"},
    {112, u"Maximum number of favorites is reached!"},
    {113, u"Delete complete list of favorites?"},
    {114, u"Can't write HTML file. Check disk space."},
    {115, u"Delete all cookies?"},
    {116, u"Press \"Yes\" to accept cookies from this domain: "},
    {117, u"Why would you want to download a file from a local source?"},
    {118, u"A severe error occured during the download process. Trying to recover..."},
    {119, u"The image decoder failed on this image. Please report the problem, with the "
          u"URL of the image, at " WAVELARK_WEB u"support/"},
    {120, u"The page was cut at %ld bytes, the most one page may have (setting MaxPageSize). "
          u"It is shown as far as it came."},
    {121, u"An image was cut at %ld bytes, the most one image may have (setting "
          u"MaxImageSize)."},
    {128, u"Wavelark\n\n\n\n\n\n"},
    {129, u"Software\\Vorna Development\\Wavelark\\Auth"},
    {137, u"Vorna Development"},
    {138, u"Software\\Vorna Development\\Wavelark"},
    {140, u"about:info"},
    {142, u"about:blank"},
    {143, u"Accept: text/*\r\n"},
    {144, u"Accept: image/jpeg, image/gif\r\nUser-Agent: Mozilla\r\n"},
    {145, u"Content-Type: application/x-www-form-urlencoded"},
    {146, u"Cookie: "},
    {147, u"If-Modified-Since: "},
    {2000, u"<html><body><b>...</b></body></html>"},
    {2001, u"<html><head><title>Wavelark</title></head><body>"
           u"<h2>Wavelark " WAVELARK_VERSION_U u"</h2>"
           u"<p>A small, fast web browser.</p>"
           u"<p>Type an address into the URL box and press Enter, open a local file with "
           u"<b>File &gt; Open File...</b>, or pick a page from the <b>Fav</b> menu.</p>"
           u"<p><a href=\"about:vorna\">About the makers</a> &middot; "
           u"<a href=\"about:credits\">Credits</a></p>"
           u"</body></html>"},
    {2002, u"<html><body><p><b>Vorna Development</b></p><p>Visit us on the web:</p>"
           u"<p><a href=\"" WAVELARK_WEB u"\">" WAVELARK_WEB u"</a></p></body></html>"},
    {2003, u"<html><body><b>Unknown \"about:\" string!</b></body></html>"},
    {2004, u"<html><body><b>Load cancelled!</b></body></html>"},
    {2005, u"<html><body><p><b>Credits &amp; Contributions:</b></p>"
           u"<p>Ada Lindqvist</p><p>Bruno Okafor</p><p>Chiara Valdes</p><p>Dmitri Halloran</p>"
           u"<p>Esme Takahara</p><p>Farid Novak</p><p>Greta Ilunga</p></body></html>"},
    {12001, u"Out of handles."},
    {12002, u"Timeout occured while trying to connect."},
    {12003, u"Extended Error."},
    {12004, u"Internal Error."},
    {12005, u"Invalid URL or link not resolved."},
    {12006, u"Unknown scheme."},
    {12007, u"Name unresolved."},
    {12008, u"Unknown protocol."},
    {12009, u"Unknown option."},
    {12010, u"Bad option."},
    {12011, u"Option not set."},
    {12012, u"Shutdown."},
    {12013, u"Incorrect user name."},
    {12014, u"Incorrect password."},
    {12015, u"Login failure."},
    {12016, u"Invalid operation."},
    {12017, u"Operation cancelled."},
    {12018, u"Incorrect handle type."},
    {12019, u"Incorrect handle state."},
    {12020, u"Not proxy request."},
    {12021, u"Value not found."},
    {12022, u"Parameter incorrect."},
    {12023, u"No direct access."},
    {12024, u"No context."},
    {12025, u"No callback."},
    {12026, u"Request pending."},
    {12027, u"Incorrect format."},
    {12028, u"Item not found."},
    {12029, u"Cannot connect."},
    {12030, u"Connection aborted."},
    {12031, u"Connection reset. If you are using a proxy, is it online?"},
    {12032, u"Force retry."},
    {12033, u"Invalid proxy request."},
    {12034, u"Need UI."},
    {12036, u"Security related error."},
    {12110, u"FTP related error."},
    {12150, u"HTTP related error."},
    {12200, u"Secure HTTP protocol is not supported by Windows CE."},
    {12201, u"Can't locate Ferrylink or any other FTP client on your device. See " WAVELARK_WEB
            u" for availability of Ferrylink."},
    {12202, u"Can't locate Postkite or any other mail client on your device. See " WAVELARK_WEB
            u" for availability of Postkite."},
    {12203, u"The server's answer was too large: its header lines run longer than this "
            u"browser reads. Nothing of it is shown."},
    {12210, u"The secure connection to %s was refused: %s. Nothing was fetched from it."},
    {12211, u"its certificate has expired or is not valid yet"},
    {12212, u"its certificate was issued for another host name"},
    {12213, u"its certificate is self-signed, so nobody vouches for it"},
    {12214, u"its certificate was not issued by an authority this browser trusts, or the "
            u"server did not send the whole chain of certificates"},
    {12215, u"its certificate has been revoked"},
    {12216, u"its certificate is not valid"},
    {12217, u"the secure handshake with the server failed"},
    {12220, u"A login for \"%s\" was saved without the site it belongs to. Offer it to %s? "
            u"It is then kept for that site alone."},
};

// Gives the entry with exactly this id, or nullptr. The search yields the first entry whose id is
// not below the one asked for, which may be a different one: asking for 105 lands on 106, so the
// id is compared again before the entry counts as found.
const StringEntry* Find(unsigned id) {
    // The comparison takes an entry on the left and a plain id on the right, the order in which
    // lower_bound passes them, so no dummy entry has to be built for the search. An entry placed
    // out of order can make itself or its neighbours impossible to find.
    auto it = std::lower_bound(std::begin(kStrings), std::end(kStrings), id,
                               [](const StringEntry& e, unsigned v) { return e.id < v; });
    // The end test has to come first: for an id above the last one, 12220, the iterator points
    // past the table and must not be dereferenced.
    return (it != std::end(kStrings) && it->id == id) ? it : nullptr;
}

} // namespace

// An unknown id gives an empty string, not an error. Callers that must tell a missing text from an
// empty one ask HasStringResource.
std::u16string LoadStringResource(unsigned id) {
    const StringEntry* e = Find(id);
    // The text is copied up to its first null character, so an entry cannot carry an embedded
    // null. The caller owns the copy and may change it, for instance to fill in placeholders,
    // without touching the table.
    return e ? std::u16string(e->text) : std::u16string();
}

// Uses the same search as LoadStringResource, so the two agree on which ids exist, but builds no
// string.
bool HasStringResource(unsigned id) { return Find(id) != nullptr; }
