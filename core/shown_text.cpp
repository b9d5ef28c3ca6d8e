// Text as a terminal and the page show it, character by character through
// show_piece, and a problem's lines: the caret under the place counts the
// columns a terminal gives each character.
#include "shown_text.hpp"

#include <vector>

#include "shown_piece.hpp"

namespace {

// A statement longer than this is shown as a window around the place.
constexpr size_t LONGEST_SHOWN = 100;

// One shown character of a text: the escape or the UTF-8 sequence, and the
// columns it takes.
struct shown_character {
    std::string text;
    size_t columns;
};

// One piece per byte of the text: a character's piece stands at its first
// byte, its other bytes have empty pieces.
std::vector<shown_character> shown_pieces(const std::string& text) {
    std::vector<shown_character> pieces;
    pieces.reserve(text.size());
    size_t at = 0;
    while (at < text.size()) {
        const shown_piece piece = show_piece(text.data(), text.size(), at);
        pieces.push_back({std::string(piece.text, piece.size), piece.columns});
        for (size_t i = 1; i < piece.consumed; ++i) pieces.push_back({"", 0});
        at += piece.consumed;
    }
    return pieces;
}

size_t shown_columns(const std::string& text) {
    size_t columns = 0;
    for (const shown_character& piece : shown_pieces(text)) columns += piece.columns;
    return columns;
}

}  // namespace

std::string shown_text(const std::string& text) {
    std::string shown;
    for (const shown_character& piece : shown_pieces(text)) shown += piece.text;
    return shown;
}

std::string statement_problem_lines(const std::string& text, const std::string& origin, const std::string& statement,
                                    int position) {
    const bool placed = position >= 0;
    const std::string head = "*** " + text +
                             (placed ? " at position " + std::to_string(position + 1) + " of " : " in ") +
                             shown_text(origin) + ": ";
    const std::vector<shown_character> pieces = shown_pieces(statement);
    const size_t place = placed ? std::min(static_cast<size_t>(position), pieces.size()) : 0;
    size_t total = 0;
    for (const shown_character& piece : pieces) total += piece.columns;
    // A long statement shows a window, a third of it before the place.
    size_t first = 0, last = pieces.size();
    if (total > LONGEST_SHOWN) {
        size_t columns = 0;
        first = place;
        while (first > 0 && columns + pieces[first - 1].columns <= LONGEST_SHOWN / 3) columns += pieces[--first].columns;
        while (first > 0 && first < pieces.size() && pieces[first].columns == 0) --first;  // not inside a character
        last = first;
        columns = 0;
        while (last < pieces.size() && columns + pieces[last].columns <= LONGEST_SHOWN) columns += pieces[last++].columns;
    }
    std::string shown = first > 0 ? "..." : "";
    size_t caret = shown_columns(head) + shown.size();
    for (size_t i = first; i < last; ++i) {
        if (i < place) caret += pieces[i].columns;
        shown += pieces[i].text;
    }
    if (last < pieces.size()) shown += "...";
    std::string lines = head + shown + "\n";
    if (placed && static_cast<size_t>(position) <= statement.size()) lines += std::string(caret, ' ') + "^\n";
    return lines;
}
