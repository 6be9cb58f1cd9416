// The style sheets a page links: their addresses resolved against the page, and a slot
// for each that holds its text once it is read or has arrived.
#pragma once
#include <cstdint>
#include <string>

// `href` made absolute against `base` ("file://\\dir\\page.html" or "http://host/dir/"):
// dot segments resolved, the query kept; "" when it cannot be resolved.
std::string ResolvePageUrl(const std::string& base, const std::string& href);

// A style sheet the page asked for: local ones are read at once, others wait for the
// parent's answer.
struct PaneSheet {
    uint32_t cookie = 0;
    std::string url; // absolute
    enum class State { Pending, Loaded, Failed } state = State::Pending;
    std::string text;
    bool reported = false; // handed to the parent as a request
};
// A new slot for the sheet at `url` (absolute) under `cookie`. A local file (file:) is
// read at once, so the page is laid out with it the first time: the slot is then Loaded
// with the file's text, or Failed; either way it is never asked of the parent. Other
// addresses stay Pending for the parent to answer.
PaneSheet NewPaneSheet(const std::string& url, uint32_t cookie);
