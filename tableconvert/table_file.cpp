// The table itself: 65280 entries of 16 bits, low byte first.
#include "format_parts.hpp"

// The size is the only check: any 130560 bytes (65280 entries of two) make a table, whatever the
// entries say.
std::string read_table_file(const std::vector<uint8_t>& bytes, const format_choices&, cell_field& field) {
    if (bytes.size() != CELLS * 2) return "is no table: " + std::to_string(bytes.size()) + " bytes, not 130560";
    field.exact = true;
    field.entries.resize(CELLS);
    for (size_t i = 0; i < CELLS; ++i) field.entries[i] = load_entry_bytes(&bytes[2 * i]);
    return "";
}

// The exact inverse of read_table_file; neither choices nor placer have a say in it.
std::vector<uint8_t> write_table_file(const std::vector<uint16_t>& table, const format_choices&, source_placer&) {
    std::vector<uint8_t> bytes(CELLS * 2);
    for (size_t i = 0; i < CELLS; ++i) store_entry_bytes(&bytes[2 * i], table[i]);
    return bytes;
}
