// The one table of formats: a new format is a row here and a file of its
// own (see formats.hpp); every text and choice about formats comes from
// these rows.
#include <cmath>
#include <cstdio>
#include <utility>

#include "file_names.hpp"
#include "numbers.hpp"
#include "format_parts.hpp"
#include "picture_problems.hpp"

namespace {

std::string npy_description(const format_choices& choices) {
    return choices.npy == npy_kind::entries ? "numpy entries, uint16 (204, 320)"
                                            : "numpy field of sources, float32 (204, 320, 2)";
}

// %g drops trailing zeros, so a scale of 20 reads "scale 20"; its six significant digits fit the
// buffer for any double.
std::string displacement_description(const format_choices& choices) {
    char scale[40];
    std::snprintf(scale, sizeof scale, "%g", choices.displacement_scale);
    return std::string("16-bit displacement map, scale ") + scale;
}

bool never(const format_choices&) { return false; }
bool always(const format_choices&) { return true; }

// Each extension once, in the table's order, with the rows that have it.
std::vector<std::vector<const file_format*>> rows_by_extension(bool with_table) {
    // Extensions keep the order of their first row, and each group is never empty, which is what
    // lets the callers use rows.front(). The two .png rows end up in one group.
    std::vector<std::vector<const file_format*>> extensions;
    for (const file_format& format : file_formats()) {
        // The table's row is recognised by its address, which works because file_formats() returns
        // the same vector on every call.
        if (!with_table && &format == &table_file_format()) continue;
        bool seen = false;
        for (auto& rows : extensions) {
            // Made a std::string so that the characters are compared, not the pointers.
            if (std::string(rows.front()->extension) != format.extension) continue;
            rows.push_back(&format);
            seen = true;
        }
        if (!seen) extensions.push_back({&format});
    }
    return extensions;
}

// "a, b or c", or with `last` ", " for "a, b, c".
std::string joined(const std::vector<std::string>& items, const char* last = " or ") {
    std::string text;
    for (size_t i = 0; i < items.size(); ++i) {
        // The last separator goes before the final item only: three items give "a, b or c", one
        // item stands alone and no items give an empty text.
        if (i > 0) text += i + 1 == items.size() ? last : ", ";
        text += items[i];
    }
    return text;
}

// Falls back to the table's row when no row matches, so the reference is always valid.
const file_format& first_row_where(bool (*wanted)(const file_format&)) {
    for (const file_format& format : file_formats()) {
        if (wanted(format)) return format;
    }
    return table_file_format();
}

}  // namespace

const std::vector<file_format>& file_formats() {
    // Built once, on the first call, and constant afterwards, so references and pointers to its
    // rows can be kept. The order carries meaning: the table must stay first, lookups take the
    // first row that fits, and the texts list extensions in this order.
    static const std::vector<file_format> formats = {  // the table first: table_file_format()
        {".tab", false, "table", "a table", "a table", true, false, false,
         [](const format_choices&) { return std::string("table"); }, read_table_file, write_table_file, nullptr, never},
        {".npy", false, "numpy array", "a numpy array", "numpy", true, true, true, npy_description, read_npy,
         write_npy, write_npy_field, [](const format_choices& choices) { return choices.npy == npy_kind::field; }},
        {".flo", false, "optical-flow file", "an optical-flow file", "optical flow, the offset to each cell's source",
         true, true, false, [](const format_choices&) { return std::string("optical-flow file, offsets to the sources"); },
         read_flo, write_flo, write_flo_field, always},
        {".png", false, "ST map", "an ST map", "16-bit ST map", false, true, false,
         [](const format_choices&) { return std::string("16-bit ST map"); }, read_st_map, write_st_map,
         write_st_map_field, always},
        {".png", true, "displacement map", "a displacement map", "with -d a displacement map", false, true, false,
         displacement_description, read_displacement_map, write_displacement_map, write_displacement_map_field,
         always},
    };
    return formats;
}

const file_format& table_file_format() { return file_formats().front(); }

const file_format& kind_format() {
    return first_row_where([](const file_format& format) { return format.chooses_kind; });
}

const file_format& displacement_format() {
    return first_row_where([](const file_format& format) { return format.displacement; });
}

// A row that matches both extension and `displacement` wins at once. Otherwise the first ordinary
// row of that extension serves, so a .npy name is still found when `displacement` is true, while a
// displacement row is never returned when it is false. Null means no row has the extension.
const file_format* format_of_name(const char* name, bool displacement) {
    const file_format* found = nullptr;
    for (const file_format& format : file_formats()) {
        if (!has_extension(name, format.extension)) continue;
        if (format.displacement == displacement) return &format;
        if (found == nullptr && !format.displacement) found = &format;
    }
    return found;
}

// On failure `format` is left null and the problem's detail lists the known extensions.
problem format_or_problem(const char* name, bool displacement, const file_format*& format) {
    format = format_of_name(name, displacement);
    if (format != nullptr) return no_problem();
    problem found;
    found.file = name;
    found.kind = problem_kind::format_unknown_extension;
    found.detail = extension_list();
    for (const file_format& known : file_formats()) {
        // A name that is_only_extension() accepts gets the more particular kind in place of the
        // unknown extension; file and detail stay as set.
        if (is_only_extension(name, known.extension)) found.kind = problem_kind::format_name_without_extension;
    }
    return found;
}

std::string extension_list() {
    std::vector<std::string> extensions;
    for (const auto& rows : rows_by_extension(true)) extensions.emplace_back(rows.front()->extension);
    return joined(extensions);
}

std::string extension_words() {
    std::string words;
    // The + 1 skips the dot, giving "tab npy flo png".
    for (const auto& rows : rows_by_extension(true)) words += (words.empty() ? "" : " ") + std::string(rows.front()->extension + 1);
    return words;
}

// Chooses between rows as format_of_name() does, but the word comes without its dot and must match
// exactly, case included.
const file_format* format_of_extension_word(const char* word, bool displacement) {
    const file_format* found = nullptr;
    for (const file_format& format : file_formats()) {
        if (std::string(format.extension + 1) != word) continue;
        if (format.displacement == displacement) return &format;
        if (found == nullptr && !format.displacement) found = &format;
    }
    return found;
}

std::string kinds_of_file() {
    // One entry per extension, its rows' words joined in the table's order.
    std::vector<std::string> kinds;
    // An extension with two rows gets one pair of brackets, its second help text following ", or
    // ".
    for (const auto& rows : rows_by_extension(true)) {
        std::string help = rows.front()->help;
        for (size_t i = 1; i < rows.size(); ++i) help += std::string(", or ") + rows[i]->help;
        kinds.push_back(std::string(rows.front()->extension) + " (" + help + ")");
    }
    return joined(kinds);
}

std::string kinds_besides_tables() {
    std::vector<std::string> kinds;
    for (const auto& rows : rows_by_extension(false)) {
        std::string kind = rows.front()->extension;
        // The size test in the condition keeps an extension with a single row bare; only .png,
        // with two rows, gets brackets, and its displacement row is marked "with -d ".
        for (size_t i = 0; i < rows.size() && rows.size() > 1; ++i) {
            kind += i == 0 ? " (" : ", or ";
            kind += std::string(rows[i]->displacement ? "with -d " : "") + rows[i]->named;
        }
        kinds.push_back(kind + (rows.size() > 1 ? ")" : ""));
    }
    return joined(kinds, ", ");
}

// Readers call this before filling in cells: it sizes both coordinate arrays for the whole table
// and clears `exact`, without which table_from_field() would return field.entries and ignore the
// positions.
void start_positions(cell_field& field) {
    field.exact = false;
    field.column.assign(CELLS, 0);
    field.row.assign(CELLS, 0);
}

table_entries entries_in_grid(const table_entries& table, source_placer& placer) {
    table_entries placed = table;
    for (int y = 0; y < TABLE_HEIGHT; ++y) {
        // Called for every row, even one in which no entry needs placing, so the placer is told of
        // each row start.
        start_source_row(placer);
        for (int x = 0; x < TABLE_WIDTH; ++x) {
            uint16_t& entry = placed[static_cast<size_t>(y) * TABLE_WIDTH + static_cast<size_t>(x)];
            // Entries below 65280 pass unchanged. Entry 65290, for example, is handed over as
            // column 10 of row 204, and the placer's answer replaces it.
            if (entry >= TABLE_CELLS) entry = place_source(placer, x, y, entry_column(entry), entry_row(entry));
        }
    }
    return placed;
}

// Only the library's words are carried over, as the detail; the kind becomes the formats' own.
problem map_picture_problem(const problem& read) {
    problem found;
    found.kind = problem_kind::format_map_unreadable;
    found.detail = picture_problem_words(read);
    return found;
}

std::string size_text(long long width, long long height) {
    return std::to_string(width) + " x " + std::to_string(height);
}

// An exact field returns its entries as they are, with no placing and no change to the placer's
// counts. Any other field is decided cell by cell.
table_entries table_from_field(const cell_field& field, source_placer& placer) {
    if (field.exact) return field.entries;
    // Adds what the reader already rounded itself, as read_displacement_map() does for nearest
    // sampling; those positions arrive here whole, so their rounding could no longer be noticed.
    placer.counts.rounded += field.rounded_entries;
    table_entries table(CELLS);
    for (int y = 0; y < TABLE_HEIGHT; ++y) {
        start_source_row(placer);
        for (int x = 0; x < TABLE_WIDTH; ++x) {
            const size_t i = static_cast<size_t>(y) * TABLE_WIDTH + static_cast<size_t>(x);
            const double column = field.column[i], row = field.row[i];
            // Row 204 holds only columns 0 to 255, since 65280 + 255 = 65535 is the largest 16-bit
            // entry and column 256 would wrap to 0. Column 10 gives entry 65290, bypassing the
            // placer. A fractional position, or NAN, fails the test and goes to place_source().
            if (field.carries_row_204 && row == TABLE_HEIGHT && column >= 0 && column <= 255 && column == std::floor(column)) {
                table[i] = static_cast<uint16_t>(TABLE_CELLS + static_cast<int>(column));
                continue;
            }
            table[i] = place_source(placer, x, y, column, row);
        }
    }
    return table;
}

// Zero has to be refused because the displacement writers divide by the scale. A refused text is
// kept in the problem's `word`.
problem read_displacement_scale(const char* text, double& scale) {
    if (read_decimal_double_above(text, 0, MAX_DISPLACEMENT_SCALE, scale)) return no_problem();
    problem found;
    found.kind = problem_kind::displacement_scale_refused;
    found.word = text;
    return found;
}
