// The words that stand for tables wherever a table is read, in place of a
// file's name (tablemath, tablepreview, tableconvert): identity and the
// blocks of a kaleidoscope. A flip turns the picture over every frame: the
// columns (x), the rows (y) or both (a half turn). A fold keeps one half of
// the picture and shows its mirror image in the other: x keeps the left
// half (columns 0 to 159), y the lower half on the display (rows 0 to 101),
// xy the lower left quarter. Headers only, so that the input layer, which
// links no source of the core, reads them with the tables it reads from
// files (io/table_files.hpp).
#pragma once

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "table.hpp"

enum class mirror_axis { x, y, xy };

inline bool flips_columns(mirror_axis axis) { return axis != mirror_axis::y; }
inline bool flips_rows(mirror_axis axis) { return axis != mirror_axis::x; }

// The table whose cell (x, y) names source(x, y).
template <class Source>
table_entries table_of_sources(Source source) {
    table_entries table(static_cast<size_t>(TABLE_CELLS));
    for (int16_t y = 0; y < TABLE_HEIGHT; ++y) {
        for (int16_t x = 0; x < TABLE_WIDTH; ++x) table[static_cast<size_t>(cell_index(x, y))] = source(x, y);
    }
    return table;
}

inline table_entries flip_entries(mirror_axis axis) {
    return table_of_sources([axis](int16_t x, int16_t y) {
        return cell_index(flips_columns(axis) ? static_cast<int16_t>(TABLE_WIDTH - 1 - x) : x,
                          flips_rows(axis) ? static_cast<int16_t>(TABLE_HEIGHT - 1 - y) : y);
    });
}

inline table_entries fold_entries(mirror_axis axis) {
    const auto folded = [](int16_t value, int16_t size, bool folds) {
        return folds && value >= size / 2 ? static_cast<int16_t>(size - 1 - value) : value;
    };
    return table_of_sources([&](int16_t x, int16_t y) {
        return cell_index(folded(x, TABLE_WIDTH, flips_columns(axis)), folded(y, TABLE_HEIGHT, flips_rows(axis)));
    });
}

// Every word that stands for a table, one row each: the word, what it
// does and along which axis. The tables, the texts that list the words and
// the shells' completions are all made from these rows.
enum class table_word_kind { identity, flip, fold };
struct table_word {
    const char* word;
    table_word_kind kind;
    mirror_axis axis;  // x for identity, which has none
};
inline constexpr table_word TABLE_WORD_ROWS[] = {
    {"identity", table_word_kind::identity, mirror_axis::x},
    {"flip-x", table_word_kind::flip, mirror_axis::x},
    {"flip-y", table_word_kind::flip, mirror_axis::y},
    {"flip-xy", table_word_kind::flip, mirror_axis::xy},
    {"fold-x", table_word_kind::fold, mirror_axis::x},
    {"fold-y", table_word_kind::fold, mirror_axis::y},
    {"fold-xy", table_word_kind::fold, mirror_axis::xy},
};

inline table_entries table_of_row(const table_word& row) {
    switch (row.kind) {
        case table_word_kind::flip: return flip_entries(row.axis);
        case table_word_kind::fold: return fold_entries(row.axis);
        case table_word_kind::identity: break;
    }
    return table_of_sources([](int16_t x, int16_t y) { return cell_index(x, y); });
}

// The table a word stands for; false for any other word (a file's name).
inline bool table_of_word(const char* word, table_entries& table) {
    for (const table_word& row : TABLE_WORD_ROWS) {
        if (std::strcmp(word, row.word) != 0) continue;
        table = table_of_row(row);
        return true;
    }
    return false;
}

// The words of every row, or of the rows of one kind, joined by `between`
// and the last two by `last` (", " and " and ": "identity, flip-x, ... and
// fold-xy"), for messages, usage texts and completions.
inline std::string table_words_joined(const char* between, const char* last,
                                      std::optional<table_word_kind> only = std::nullopt) {
    std::vector<const char*> words;
    for (const table_word& row : TABLE_WORD_ROWS) {
        if (!only || row.kind == *only) words.push_back(row.word);
    }
    std::string text;
    for (size_t i = 0; i < words.size(); ++i) {
        if (i > 0) text += i + 1 == words.size() ? last : between;
        text += words[i];
    }
    return text;
}

// "identity, flip-x, flip-y, flip-xy, fold-x, fold-y and fold-xy".
inline std::string table_words_text() { return table_words_joined(", ", " and "); }
