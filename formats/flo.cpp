// The Middlebury optical-flow file: the float 202021.25, width and height
// as 32-bit integers, then u, v for every pixel, all little-endian. u and v
// lead from each cell to its source (the pull direction). Upright unless
// -t: the first row is the table's row 203 and v counts downwards.
#include <cmath>

#include "format_parts.hpp"

namespace {

constexpr float FLO_MAGIC = 202021.25f;
constexpr double FLO_UNKNOWN = 1e9;  // beyond this a flow value means unknown

void store_f32(std::vector<uint8_t>& out, float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    store_u32(out, bits);
}

}  // namespace

// The checks run in order (magic, size, length), each leaving `field` untouched when it fails.
// Only then is every cell given a position, or NAN in both coordinates where the flow is unknown.
problem read_flo(const std::vector<uint8_t>& bytes, const format_choices& choices, cell_field& field) {
    problem found;
    // The length is tested first so that the three header loads stay inside `bytes`. The float
    // compares exactly because 202021.25 has an exact binary form.
    if (bytes.size() < 12 || load_f32(bytes.data()) != FLO_MAGIC) {
        found.kind = problem_kind::flo_wrong_magic;
        return found;
    }
    const int32_t width = static_cast<int32_t>(load_u32(&bytes[4]));
    const int32_t height = static_cast<int32_t>(load_u32(&bytes[8]));
    if (width != TABLE_WIDTH || height != TABLE_HEIGHT) {
        found.kind = problem_kind::flo_wrong_size;
        found.detail = size_text(width, height);
        return found;
    }
    // The length must match exactly, 12 + 65280 * 8 = 522252 bytes, so trailing data is refused as
    // well as a short file.
    if (bytes.size() != 12 + CELLS * 8) {
        found.kind = problem_kind::flo_data_size;
        found.number = static_cast<long long>(bytes.size() - 12);
        return found;
    }
    start_positions(field);
    field.picture_like = true;
    // Lets table_from_field() turn a position in row 204 back into an entry of 65280 and above.
    field.carries_row_204 = true;
    for (int r = 0; r < TABLE_HEIGHT; ++r) {
        const size_t row_start = static_cast<size_t>(upright_row(r, choices.file_order)) * TABLE_WIDTH;
        for (int x = 0; x < TABLE_WIDTH; ++x) {
            const size_t i = static_cast<size_t>(r) * TABLE_WIDTH + static_cast<size_t>(x);
            const double u = load_f32(&bytes[12 + 8 * i]);
            const double v = load_f32(&bytes[16 + 8 * i]);
            // Written as negated <= so that NaN counts as unknown too; exactly 1e9 in either
            // direction is still a known value.
            const bool unknown = !(std::fabs(u) <= FLO_UNKNOWN) || !(std::fabs(v) <= FLO_UNKNOWN);
            const size_t cell = row_start + static_cast<size_t>(x);
            field.column[cell] = unknown ? NAN : x + u;
            // r + v is a row in the file's order and is flipped as a double, keeping its fraction.
            // Upright, r = 0 and v = 2 give 203 - 2 = 201, and r + v = -1 gives row 204.
            field.row[cell] = unknown ? NAN : upright_row(r + v, choices.file_order);
        }
    }
    return no_problem();
}

// The placer is not needed: an entry of 65280 and above is written as an offset into row 204,
// which read_flo() accepts again.
std::vector<uint8_t> write_flo(const table_entries& table, const format_choices& choices, source_placer&) {
    std::vector<uint8_t> bytes;
    store_f32(bytes, FLO_MAGIC);
    store_u32(bytes, static_cast<uint32_t>(TABLE_WIDTH));
    store_u32(bytes, static_cast<uint32_t>(TABLE_HEIGHT));
    bytes.resize(12 + CELLS * 8);
    for (int r = 0; r < TABLE_HEIGHT; ++r) {
        const uint16_t* entries = &table[static_cast<size_t>(upright_row(r, choices.file_order)) * TABLE_WIDTH];
        for (int x = 0; x < TABLE_WIDTH; ++x) {
            const size_t i = static_cast<size_t>(r) * TABLE_WIDTH + static_cast<size_t>(x);
            const uint16_t entry = entries[x];
            put_f32(&bytes[12 + 8 * i], static_cast<float>(cell_column(entry) - x));
            // Both rows must be in the file's order before subtracting. Upright, a source in table
            // row 201 seen from file row 0 gives (203 - 201) - 0 = 2.
            put_f32(&bytes[16 + 8 * i], static_cast<float>(upright_row(static_cast<int>(cell_row(entry)), choices.file_order) - r));
        }
    }
    return bytes;
}
