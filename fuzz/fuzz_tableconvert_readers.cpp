// tableconvert's readers on arbitrary bytes: the first byte chooses the
// format (a row of the formats' own table), the row order and the rules;
// whatever a reader accepts gives a table of entries, and every refusal
// names its problem.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "formats.hpp"
#include "source_cells.hpp"
#include "table.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const std::vector<file_format>& formats = file_formats();
    const file_format& format = formats[data[0] % formats.size()];
    const std::vector<uint8_t> bytes(data + 1, data + size);
    format_choices choices;
    choices.file_order = (data[0] & 32) != 0;
    choices.rounding = (data[0] & 16) ? rounding_rule::dither : rounding_rule::nearest;
    choices.displacement_scale = 1 + (data[0] >> 6) * 100.5;
    cell_field field;
    if (!format.read(bytes, choices, field).empty()) return 0;
    source_placer placer =
        make_source_placer(static_cast<edge_rule>((data[0] >> 2) & 3), choices.rounding, data[0]);
    const std::vector<uint16_t> table = table_from_field(field, placer);
    if (table.size() != static_cast<size_t>(TABLE_CELLS)) std::abort();
    return 0;
}
