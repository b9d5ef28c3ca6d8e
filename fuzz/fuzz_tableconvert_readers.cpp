// tableconvert's readers on arbitrary bytes. The input's first line names
// the format as a file name would, by its extension (".npy", and ".png d"
// for a PNG read with -d), so that a seed stays with its reader whatever rows
// the table of formats gains; the next byte chooses the row order and the
// rules, and the rest is the file. Whatever a reader accepts gives a table of
// entries, and every refusal names its problem.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "formats.hpp"
#include "source_cells.hpp"
#include "table.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto* line_end = static_cast<const uint8_t*>(std::memchr(data, '\n', size));
    if (line_end == nullptr || line_end + 2 > data + size) return 0;
    std::string name(reinterpret_cast<const char*>(data), static_cast<size_t>(line_end - data));
    const bool displacement = name.size() > 2 && name.compare(name.size() - 2, 2, " d") == 0;
    if (displacement) name.resize(name.size() - 2);
    const file_format* format = format_of_name(("seed" + name).c_str(), displacement);
    if (format == nullptr) return 0;
    const uint8_t choice = line_end[1];
    const std::vector<uint8_t> bytes(line_end + 2, data + size);
    format_choices choices;
    choices.file_order = (choice & 32) != 0;
    choices.rounding = (choice & 16) ? rounding_rule::dither : rounding_rule::nearest;
    choices.displacement_scale = 1 + (choice >> 6) * 100.5;
    choices.exact_positions = (choice & 1) != 0;  // as tablemath reads fields
    cell_field field;
    if (format->read(bytes, choices, field)) return 0;
    source_placer placer = make_source_placer(static_cast<edge_rule>((choice >> 2) & 3), choices.rounding, choice);
    const std::vector<uint16_t> table = table_from_field(field, placer);
    if (table.size() != static_cast<size_t>(TABLE_CELLS)) std::abort();
    return 0;
}
