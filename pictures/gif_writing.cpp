#include "gif_writing.hpp"

#include <algorithm>
#include <cstring>

namespace {

constexpr int MIN_CODE_SIZE = 8;  // 8-bit indices
constexpr unsigned CLEAR_CODE = 1u << MIN_CODE_SIZE;
constexpr unsigned END_CODE = CLEAR_CODE + 1;
constexpr unsigned FIRST_STRING_CODE = CLEAR_CODE + 2;
constexpr unsigned CODE_LIMIT = 4096;  // codes have at most 12 bits
constexpr unsigned MAX_CODE_SIZE = 12;

// The string table: open addressing in 16384 slots of 4 bytes, each the
// string's key (its prefix's code and last index) and its code; 0 is empty,
// as no string has a code below 258. At most 3838 strings, so a probe
// rarely goes past the first slot. 64 KB per thread stays in the core's own
// cache; a dense table of every prefix and index (2 MB) was no faster on
// one core and, one per thread, filled the cache that the cores share.
// Kept per thread and left empty after every frame: clearing empties only
// the slots that were filled, whose places slot_of keeps.
struct string_table {
    static constexpr unsigned SLOT_BITS = 14;
    static constexpr uint32_t SLOT_MASK = (1u << SLOT_BITS) - 1;
    std::vector<uint32_t> slots = std::vector<uint32_t>(size_t{SLOT_MASK} + 1, 0);
    std::vector<uint32_t> slot_of = std::vector<uint32_t>(CODE_LIMIT + 1, 0);

    void clear(unsigned next_code) {
        for (unsigned code = FIRST_STRING_CODE; code < next_code; ++code) slots[slot_of[code]] = 0;
    }
};

// The slot of a key, or of the empty slot where it would go; its code or 0.
inline unsigned find_string(const uint32_t* slots, uint32_t key, uint32_t& slot) {
    slot = (key * 2654435761u) >> (32 - string_table::SLOT_BITS);
    for (;;) {
        const uint32_t entry = slots[slot];
        if (entry == 0) return 0;
        if ((entry >> 12) == key) return entry & 0xFFFu;
        slot = (slot + 1) & string_table::SLOT_MASK;
    }
}

// Codes packed low bit first, as GIF has them, 8 bytes stored at a time
// into a buffer with room to spare.
struct code_writer {
    uint8_t* out;
    uint64_t pending = 0;
    unsigned pending_bits = 0;
    unsigned code_size = MIN_CODE_SIZE + 1;

    void put(unsigned code) {
        pending |= uint64_t{code} << pending_bits;
        pending_bits += code_size;
        store_pending();
    }
    void store_pending() {
        std::memcpy(out, &pending, sizeof pending);
        const unsigned whole_bytes = pending_bits >> 3;
        out += whole_bytes;
        // Two shifts, as a shift by 64 is not defined.
        pending = (pending >> (whole_bytes * 4)) >> (whole_bytes * 4);
        pending_bits &= 7u;
    }
};

// The codes of one frame, unframed; returns their length in bytes. A miss
// in the table puts the prefix's code out through masks rather than a
// branch that the pixels decide.
size_t lzw_codes(const uint8_t* indices, size_t count, string_table& table, uint8_t* out) {
    code_writer writer{out};
    writer.put(CLEAR_CODE);
    unsigned prefix = indices[0];
    unsigned next_code = FIRST_STRING_CODE;
    // The decoder adds each string one code later than the encoder does, so
    // a code is written wider once the string just added needs it.
    unsigned widen_above = 1u << writer.code_size;
    uint32_t* const slots = table.slots.data();
    uint32_t* const slot_of = table.slot_of.data();
    for (size_t i = 1; i < count; ++i) {
        const unsigned k = indices[i];
        const uint32_t key = (prefix << 8) | k;
        uint32_t slot = 0;
        const unsigned found = find_string(slots, key, slot);
        const unsigned miss = found == 0 ? 1u : 0u;
        const uint64_t mask = 0 - uint64_t{miss};
        writer.pending |= (uint64_t{prefix} << writer.pending_bits) & mask;
        writer.pending_bits += writer.code_size & static_cast<unsigned>(mask);
        writer.store_pending();
        // On a hit this stores the entry that is there: no branch.
        slots[slot] = (key << 12) | (miss != 0 ? next_code : found);
        slot_of[next_code] = slot;
        next_code += miss;
        prefix = miss != 0 ? k : found;
        if (next_code <= widen_above) continue;
        if (next_code == CODE_LIMIT) {
            writer.put(CLEAR_CODE);
            table.clear(next_code);
            next_code = FIRST_STRING_CODE;
            writer.code_size = MIN_CODE_SIZE + 1;
            widen_above = 1u << writer.code_size;
        } else {
            ++writer.code_size;
            // At 12 bits the codes stay as wide until the table is full.
            widen_above = writer.code_size == MAX_CODE_SIZE ? CODE_LIMIT - 1 : 1u << writer.code_size;
        }
    }
    writer.put(prefix);
    writer.put(END_CODE);
    if (writer.pending_bits > 0) *writer.out++ = static_cast<uint8_t>(writer.pending & 0xFFu);
    table.clear(next_code);
    return static_cast<size_t>(writer.out - out);
}

void put_u16(std::vector<uint8_t>& out, int value) {
    out.push_back(static_cast<uint8_t>(value & 0xFF));
    out.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
}

}  // namespace

void compress_gif_indices(const uint8_t* indices, size_t count, std::vector<uint8_t>& out) {
    thread_local string_table table;
    thread_local std::vector<uint8_t> codes;
    out.push_back(MIN_CODE_SIZE);
    size_t length = 0;
    if (count == 0) {
        // Only the clear and the end code, 9 bits each.
        codes.assign({static_cast<uint8_t>(CLEAR_CODE & 0xFF), static_cast<uint8_t>(((CLEAR_CODE >> 8) | (END_CODE << 1)) & 0xFF),
                      static_cast<uint8_t>((END_CODE >> 7) & 0xFF)});
        length = codes.size();
    } else {
        // At most one 12-bit code per pixel, a clear code per 3838 codes,
        // and the 8 bytes that each store may write beyond the end.
        codes.resize(count * 2 + 64);
        length = lzw_codes(indices, count, table, codes.data());
    }
    for (size_t at = 0; at < length; at += 255) {
        const size_t block = std::min<size_t>(255, length - at);
        out.push_back(static_cast<uint8_t>(block));
        out.insert(out.end(), codes.begin() + static_cast<std::ptrdiff_t>(at),
                   codes.begin() + static_cast<std::ptrdiff_t>(at + block));
    }
    out.push_back(0);
}

std::vector<uint8_t> gif_header(int width, int height, const gif_palette& colours) {
    std::vector<uint8_t> out{'G', 'I', 'F', '8', '9', 'a'};
    put_u16(out, width);
    put_u16(out, height);
    out.push_back(0xF7);  // a global palette of 2^8 entries, 8 bits of colour resolution, unsorted
    out.push_back(0);     // the background colour's index
    out.push_back(0);     // no aspect ratio
    for (const auto& colour : colours) out.insert(out.end(), colour.begin(), colour.end());
    const uint8_t loop_forever[] = {0x21, 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1, 0, 0, 0};
    out.insert(out.end(), std::begin(loop_forever), std::end(loop_forever));
    return out;
}

void append_gif_frame(const uint8_t* indices, int width, int height, int delay_hundredths, std::vector<uint8_t>& out) {
    out.insert(out.end(), {0x21, 0xF9, 4, 0x04});  // graphic control: not disposed, no transparency
    put_u16(out, delay_hundredths);
    out.insert(out.end(), {0, 0});
    out.push_back(0x2C);  // the image descriptor: the whole screen, no palette of its own, not interlaced
    put_u16(out, 0);
    put_u16(out, 0);
    put_u16(out, width);
    put_u16(out, height);
    out.push_back(0);
    compress_gif_indices(indices, static_cast<size_t>(width) * static_cast<size_t>(height), out);
}
