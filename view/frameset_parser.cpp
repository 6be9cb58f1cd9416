// The frameset scanner: frameset and frame tags in document order, one node per cell.
#include "view/frameset_parser.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "view/tag_text.h"

namespace {
// The next tag whose name is "frame"/"Frame" + `rest` (e.g. "rame " or "rameset ") at or
// after `from`: the position of its '<', or npos. A match must be preceded by the '<'
// and the 'f' or 'F', so that an iframe or a word in the text is not taken for a tag.
std::size_t FindTag(std::string_view text, std::string_view rest, std::size_t from) {
    for (std::size_t p = text.find(rest, from); p != std::string_view::npos;
         p = text.find(rest, p + 1)) {
        if (p >= 2 && (text[p - 1] == 'f' || text[p - 1] == 'F') && text[p - 2] == '<' &&
            p - 2 >= from)
            return p - 2;
    }
    return std::string_view::npos;
}

// The next closing frameset tag ("</frameset>" or "</Frameset>") at or after `from`.
std::size_t FindClose(std::string_view text, std::size_t from) {
    for (std::size_t p = text.find("rameset>", from); p != std::string_view::npos;
         p = text.find("rameset>", p + 1)) {
        if (p >= 3 && (text[p - 1] == 'f' || text[p - 1] == 'F') && text[p - 2] == '/' &&
            text[p - 3] == '<' && p - 3 >= from)
            return p - 3;
    }
    return std::string_view::npos;
}

class FramesetScanner {
  public:
    FramesetScanner(std::string_view text, FrameNodeList& nodes) : m_text(text), m_nodes(nodes) {}

    void Scan() {
        std::size_t start = FindTag(m_text, "rameset ", 0);
        if (start != std::string_view::npos)
            ScanFrameset(start, 1);
    }

  private:
    // Scans the frameset whose tag starts at `start`: its cells take, in order, the
    // frame and frameset tags that follow, until its cells are full, its closing tag
    // comes, or the text ends. The cursor ends past what it took.
    void ScanFrameset(std::size_t start, int depth) {
        std::size_t end = m_text.find('>', start);
        if (end == std::string_view::npos) {
            m_stopped = true; // a tag that never closes ends the scan
            return;
        }
        std::size_t index = m_nodes.size();
        FrameNode node;
        node.text = Lowercased(m_text.substr(start, end - start + 1));
        node.isFrameset = true;
        uint32_t cells = std::min(CountCells(node.text), kMaxFramesetCells);
        m_nodes.push_back(std::move(node));
        m_cursor = end + 1;

        uint32_t taken = 0;
        while (taken < cells && !m_stopped) {
            std::size_t frame = FindTag(m_text, "rame ", m_cursor);
            std::size_t frameset = FindTag(m_text, "rameset ", m_cursor);
            std::size_t next = std::min(frame, frameset);
            if (next == std::string_view::npos || FindClose(m_text, m_cursor) < next)
                break;
            if (next == frameset) {
                if (depth >= kMaxFramesetDepth) {
                    m_stopped = true;
                    break;
                }
                std::size_t before = m_nodes.size();
                ScanFrameset(frameset, depth + 1);
                if (m_nodes.size() > before)
                    ++taken;
                continue;
            }
            std::size_t frameEnd = m_text.find('>', frame);
            if (frameEnd == std::string_view::npos) {
                m_stopped = true;
                break;
            }
            FrameNode f;
            f.text = GetFrameSource(std::string(m_text.substr(frame, frameEnd - frame + 1)));
            m_nodes.push_back(std::move(f));
            m_cursor = frameEnd + 1;
            ++taken;
        }
        // Its own closing tag, when that is what comes next, belongs to it.
        std::size_t close = FindClose(m_text, m_cursor);
        if (close != std::string_view::npos &&
            close <
                std::min(FindTag(m_text, "rame ", m_cursor), FindTag(m_text, "rameset ", m_cursor)))
            m_cursor = m_text.find('>', close) + 1;
        m_nodes[index].cellCount = taken;
        m_nodes[index].nodesInside = static_cast<uint32_t>(m_nodes.size() - index - 1);
    }

    std::string_view m_text;
    FrameNodeList& m_nodes;
    std::size_t m_cursor = 0;
    bool m_stopped = false;
};
} // namespace

bool ContainsFrameset(const char* text, std::size_t length) {
    // One pass over the tags: at each '<' the three spellings looked for.
    std::string_view t(text ? text : "", text ? length : 0);
    for (size_t lt = t.find('<'); lt != std::string_view::npos; lt = t.find('<', lt + 1)) {
        const std::string_view name = t.substr(lt + 1, 8);
        if (name == "frameset" || name == "Frameset" || name == "FRAMESET")
            return true;
    }
    return false;
}

uint32_t CountCells(const std::string& tag) {
    auto count = [&](const char* name) {
        std::string value;
        if (!FindAttributeValue(tag, tag, name, value))
            return 1u;
        return 1u + static_cast<uint32_t>(std::count(value.begin(), value.end(), ','));
    };
    return count("rows") * count("cols");
}

std::string GetFrameSource(const std::string& tag) {
    // The attribute is found in a lowercased copy; its value is taken as written.
    std::string lower = Lowercased(tag);
    std::string value;
    bool quoted = false;
    if (!FindAttributeValue(lower, tag, "src", value, &quoted) || !quoted || value.empty())
        return "about:blank";
    return value;
}

bool ParseFrameset(const char* text, std::size_t length, FrameNodeList& nodes) {
    nodes.clear();
    if (!text)
        return false;
    // A private copy up to the first zero byte, as the page text is a C string.
    std::string copy(text, strnlen(text, length));
    FramesetScanner(copy, nodes).Scan();
    if (nodes.empty())
        return false;
    for (std::size_t i = 0; i < nodes.size(); ++i)
        if (nodes[i].isFrameset)
            LayoutFrameset(nodes, i);
    return true;
}
