// Follows a page's text as it arrives, the way the HTML parser will take it (open
// elements, raw text, comments, tags with their quoted attributes), to find where the
// page can be parsed in parts and which start tags open elements deeper than the
// nesting cap (those are shown as text, as LimitNesting does).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class PageParts {
  public:
    explicit PageParts(int maxDepth) : m_maxDepth(maxDepth) {}

    // Scans the text that arrived since the last call. `all` is the page so far (it only
    // grows); with `final` nothing more comes, and what is left open is taken as it is.
    void Scan(std::string_view all, bool final);
    // How far the text has been scanned.
    size_t Scanned() const { return m_pos; }
    // The first cut at or after `at`: the start of a block's start tag with only plain
    // block containers open (body, div, section, lists ...), none of them a table, a
    // form control or an inline element. npos when none has been found yet.
    size_t CutAtOrAfter(size_t at) const;
    // The text [begin, end) as the parser is to see it: the '<' of each start tag that
    // would open an element deeper than the cap written as "&lt;". Answers false (and
    // leaves `out` alone) when nothing in the range needs it, so the text can be
    // parsed as it stands.
    bool Limited(std::string_view all, size_t begin, size_t end, std::string& out) const;

  private:
    bool ScanTag(std::string_view all, bool final);
    // The kinds and name bits are those of page_parts.cpp's tag table.
    void CloseImplied(uint8_t kinds, uint32_t name);
    void CloseNearest(uint32_t targets, uint32_t barriers);
    bool PlainContainersOpen() const;

    struct Open {
        std::string tag;
        uint8_t kinds;
        uint32_t name;
    };

    int m_maxDepth;
    size_t m_pos = 0;
    bool m_plaintext = false; // <plaintext>: the rest of the page is text
    std::vector<Open> m_open;
    std::vector<size_t> m_cuts; // in order
    std::vector<size_t> m_deep; // '<' positions of start tags opening too deep
};
