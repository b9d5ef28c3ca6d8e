// The table itself: 65280 entries of 16 bits, low byte first.
#include "format_parts.hpp"

problem read_table_file(const std::vector<uint8_t>& bytes, const format_choices&, cell_field& field) {
    // decode_table gets a bare pointer and no length, so this check must come first. On a wrong
    // size field stays untouched and the problem carries the actual byte count.
    if (bytes.size() != TABLE_BYTES) {
        problem found;
        found.kind = problem_kind::table_wrong_size;
        found.number = static_cast<long long>(bytes.size());
        return found;
    }
    field.exact = true;
    decode_table(bytes.data(), field.entries);
    return no_problem();
}

std::vector<uint8_t> write_table_file(const table_entries& table, const format_choices&, source_placer&) {
    // Sized in full beforehand, because encode_table writes through a bare pointer.
    std::vector<uint8_t> bytes(TABLE_BYTES);
    encode_table(table, bytes.data());
    return bytes;
}
