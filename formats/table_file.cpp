// The table itself: 65280 entries of 16 bits, low byte first.
#include "format_parts.hpp"

// Moves the table between a file's bytes and 16-bit entries; reading accepts exactly TABLE_BYTES
// bytes and returns an empty string for success, otherwise the end of a sentence naming the
// problem.
std::string read_table_file(const std::vector<uint8_t>& bytes, const format_choices&, cell_field& field) {
    if (bytes.size() != TABLE_BYTES) return "is no table: " + std::to_string(bytes.size()) + " bytes, not 130560";
    field.exact = true;
    decode_table(bytes.data(), field.entries);
    return "";
}

std::vector<uint8_t> write_table_file(const std::vector<uint16_t>& table, const format_choices&, source_placer&) {
    std::vector<uint8_t> bytes(TABLE_BYTES);
    encode_table(table, bytes.data());
    return bytes;
}
