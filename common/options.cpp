/*
 * Breaks text at spaces, filling each indented line with as many words as fit.
 */
#include "program_frame.hpp"

#include <algorithm>

std::string wrapped_lines(const std::string& text, size_t indent, size_t width) {
    std::string lines, line;
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = std::min(text.find(' ', at), text.size());
        const std::string word = text.substr(at, end - at);
        at = end + 1;
        // The 1 counts the joining space; a word wider than the line is not split but stands
        // alone, past the width.
        if (!line.empty() && indent + line.size() + 1 + word.size() > width) {
            lines += std::string(indent, ' ') + line + "\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
    }
    if (!line.empty()) lines += std::string(indent, ' ') + line + "\n";
    return lines;
}
