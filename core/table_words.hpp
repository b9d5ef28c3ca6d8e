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

// The table a word stands for; false for any other word (a file's name).
inline bool table_of_word(const char* word, table_entries& table) {
    static const struct {
        const char* word;
        int kind;  // 0 identity, 1 a flip, 2 a fold
        mirror_axis axis;
    } words[] = {
        {"identity", 0, mirror_axis::x}, {"flip-x", 1, mirror_axis::x}, {"flip-y", 1, mirror_axis::y},
        {"flip-xy", 1, mirror_axis::xy}, {"fold-x", 2, mirror_axis::x}, {"fold-y", 2, mirror_axis::y},
        {"fold-xy", 2, mirror_axis::xy},
    };
    for (const auto& known : words) {
        if (std::strcmp(word, known.word) != 0) continue;
        if (known.kind == 0) table = table_of_sources([](int16_t x, int16_t y) { return cell_index(x, y); });
        if (known.kind == 1) table = flip_entries(known.axis);
        if (known.kind == 2) table = fold_entries(known.axis);
        return true;
    }
    return false;
}

// The words, for messages and usage texts.
inline constexpr const char* TABLE_WORDS = "identity, flip-x, flip-y, flip-xy, fold-x, fold-y and fold-xy";
