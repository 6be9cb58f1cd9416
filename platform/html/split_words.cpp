// The words and spaces litehtml makes its text elements of, cut straight from UTF-8.
#include "platform/html/pane_document.h"

namespace {
// Unified CJK ideographs, each of which litehtml lays out as a word of its own.
bool IsIdeograph(const unsigned char* p) {
    if (p[0] < 0xE4 || p[0] > 0xE9 || (p[1] & 0xC0) != 0x80 || (p[2] & 0xC0) != 0x80)
        return false;
    unsigned code = ((p[0] & 0x0Fu) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu);
    return code >= 0x4E00 && code <= 0x9FCC;
}
} // namespace

// The same cuts as litehtml's own (each white-space character a space of its own, each
// ideograph a word, the rest runs of word characters) without its round trip of every
// word through wide strings, which cost a third of the page's parse.
void PaneDocument::split_text(const char* text,
                              const std::function<void(const litehtml::tchar_t*)>& on_word,
                              const std::function<void(const litehtml::tchar_t*)>& on_space) {
    if (!text)
        return;
    std::string word;
    char space[2] = {0, 0};
    auto endWord = [&]() {
        if (!word.empty()) {
            on_word(word.c_str());
            word.clear();
        }
    };
    for (const char* p = text; *p;) {
        char c = *p;
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') {
            endWord();
            space[0] = c;
            on_space(space);
            ++p;
        } else if (IsIdeograph(reinterpret_cast<const unsigned char*>(p))) {
            endWord();
            word.assign(p, 3);
            endWord();
            p += 3;
        } else {
            word += c;
            ++p;
        }
    }
    endWord();
}
