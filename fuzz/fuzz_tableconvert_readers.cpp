// tableconvert's readers on arbitrary bytes: the first byte chooses the
// reader (numpy, optical flow, ST map) and the rules; whatever a reader
// accepts gives a table of entries.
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
    const std::vector<uint8_t> bytes(data + 1, data + size);
    cell_field field;
    std::string problem;
    bool read = false;
    switch (data[0] % 3) {
        case 0: read = read_npy_bytes(bytes, field, problem); break;
        case 1: read = read_flo_bytes(bytes, field, problem); break;
        default: read = read_st_map_bytes(bytes, field, problem); break;
    }
    if (!read) {
        if (problem.empty()) std::abort();
        return 0;
    }
    source_placer placer = make_source_placer(static_cast<edge_rule>((data[0] >> 2) & 3),
                                              (data[0] & 16) ? rounding_rule::dither : rounding_rule::nearest, data[0]);
    const std::vector<uint16_t> table = table_from_field(field, placer);
    if (table.size() != static_cast<size_t>(TABLE_CELLS)) std::abort();
    return 0;
}
