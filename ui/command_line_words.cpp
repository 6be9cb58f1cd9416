// Words of a headless driver command.
#include "ui/command_line_words.h"

// Splits a line in one pass, with `quoted` deciding whether blanks end a word; an unclosed quote
// runs to the end of the line.
std::vector<std::string> SplitCommandWords(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false, quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (quoted) {
            // A backslash that ends the line has nothing to escape and is kept as it is.
            if (c == '\\' && i + 1 < line.size()) {
                char n = line[++i];
                word += n == 'n' ? '\n' : n == 't' ? '\t' : n == 'r' ? '\r' : n;
            } else if (c == '"') {
                quoted = false;
            } else {
                word += c;
            }
        } else if (c == '"') {
            quoted = true;
            // Set here so that "" yields an empty word.
            inWord = true;
        } else if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            if (inWord)
                words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord)
        words.push_back(word);
    return words;
}
