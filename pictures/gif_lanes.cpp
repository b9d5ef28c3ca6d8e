#include "gif_lanes.hpp"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define GIF_LANES_BUILT 1
#endif

#ifdef GIF_LANES_BUILT

// GCC 12 takes the intrinsics' own undefined vectors (`__m512i __Y = __Y`
// in its headers) for values used uninitialised once they are inlined here.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace {

constexpr unsigned CODE_LIMIT = 4096;  // codes have at most 12 bits
// A lane's table: 16384 slots of strings by their key (the prefix's code
// and the last index, 20 bits, above the string's code; 0 is empty), each
// string's home an even slot so that the home slot and the next come in
// one element of the gather, the next ones after them; then 4096 slots of
// the strings that repeat their last index, by the prefix's code alone (as
// the one-frame parse keeps them apart), so that one gather serves both
// kinds of pixel. 80 KB a lane.
constexpr unsigned HASH_BITS = 14;
constexpr uint32_t HASH_SLOTS = 1u << HASH_BITS;
constexpr uint32_t LANE_SLOTS = HASH_SLOTS + CODE_LIMIT;
constexpr size_t CHUNK = 1024;  // steps whose pixels lie side by side at a time

// Room for a lane's codes: a code per pixel at most, a clear code per 3838
// pixels, the first clear code, the last string, the end, and two to spare
// for the 32-bit stores that write each 16-bit code.
size_t code_room(size_t pixels) { return pixels + pixels / 3838 + 6; }

struct lanes_space {
    // Empty between calls; two slots to spare after the last, read with it.
    std::vector<uint32_t> tables = std::vector<uint32_t>(GIF_LANES * LANE_SLOTS + 2, 0);
    std::vector<uint8_t> steps = std::vector<uint8_t>(CHUNK * GIF_LANES);
    std::unique_ptr<uint16_t[]> codes;  // each lane's codes, one lane after another
    size_t room = 0;
};
thread_local lanes_space space;

// The lanes' parses, a 32-bit element a lane.
struct lanes_state {
    __m512i prefix;     // the code of the string read so far
    __m512i last;       // the pixel before
    __m512i next_code;  // the code of the next string added
    __m512i written;    // where the lane's next code goes among the codes
    __m512i clear;      // the lane's clear code
    __m512i table;      // where the lane's table starts
    __mmask16 active;   // the lanes with pixels left
};

// 16 rows of 16 bytes turned over: byte c of row r to byte r of row c.
__attribute__((target("avx512f"))) void transpose(__m128i r[16]) {
    __m128i t[16], u[16], v[16];
    for (int i = 0; i < 8; ++i) {
        t[i] = _mm_unpacklo_epi8(r[2 * i], r[2 * i + 1]);      // rows 2i and 2i + 1, columns 0 to 7
        t[i + 8] = _mm_unpackhi_epi8(r[2 * i], r[2 * i + 1]);  // the same rows, columns 8 to 15
    }
    for (int h = 0; h < 16; h += 8) {
        for (int k = 0; k < 4; ++k) {
            u[h + k] = _mm_unpacklo_epi16(t[h + 2 * k], t[h + 2 * k + 1]);      // rows 4k to 4k + 3, columns h to h + 3
            u[h + 4 + k] = _mm_unpackhi_epi16(t[h + 2 * k], t[h + 2 * k + 1]);  // columns h + 4 to h + 7
        }
    }
    for (int h = 0; h < 16; h += 8) {
        for (int g = 0; g < 2; ++g) {
            const int pair = (h + 4 * g) / 2;
            for (int m = 0; m < 2; ++m) {
                const __m128i a = u[h + 4 * g + 2 * m], b = u[h + 4 * g + 2 * m + 1];
                v[2 * pair + m] = _mm_unpacklo_epi32(a, b);        // rows 8m to 8m + 7, columns 2 pair and 2 pair + 1
                v[2 * (pair + 1) + m] = _mm_unpackhi_epi32(a, b);  // the next two columns
            }
        }
    }
    for (int pair = 0; pair < 8; ++pair) {
        r[2 * pair] = _mm_unpacklo_epi64(v[2 * pair], v[2 * pair + 1]);
        r[2 * pair + 1] = _mm_unpackhi_epi64(v[2 * pair], v[2 * pair + 1]);
    }
}

// Steps [from, from + CHUNK) of every lane side by side: step s's pixels at
// steps + 16 (s - from), lane by lane, 0 past a lane's last pixel.
__attribute__((target("avx512f"))) void lay_out(const lane_frame* frames, size_t count, size_t from, uint8_t* steps) {
    for (size_t block = 0; block < CHUNK; block += 16) {
        const size_t at = from + block;
        __m128i rows[16];
        for (size_t lane = 0; lane < GIF_LANES; ++lane) {
            const size_t left = lane < count && frames[lane].count > at ? frames[lane].count - at : 0;
            if (left >= 16) {
                rows[lane] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(frames[lane].pixels + at));
            } else {
                alignas(16) uint8_t part[16] = {};
                if (left > 0) std::memcpy(part, frames[lane].pixels + at, left);
                rows[lane] = _mm_load_si128(reinterpret_cast<const __m128i*>(part));
            }
        }
        transpose(rows);
        for (size_t k = 0; k < 16; ++k) _mm_storeu_si128(reinterpret_cast<__m128i*>(steps + 16 * (block + k)), rows[k]);
    }
}

// The lanes whose tables are full: a clear code each, and their tables
// start again.
__attribute__((target("avx512f"), noinline)) void clear_full(lanes_state& lanes, __mmask16 full, uint32_t* tables,
                                                             uint16_t* codes) {
    const __m512i one = _mm512_set1_epi32(1);
    _mm512_mask_i32scatter_epi32(codes, full, lanes.written, lanes.clear, 2);
    lanes.written = _mm512_mask_add_epi32(lanes.written, full, lanes.written, one);
    lanes.next_code = _mm512_mask_add_epi32(lanes.next_code, full, lanes.clear, _mm512_set1_epi32(2));
    alignas(64) uint32_t starts[GIF_LANES];
    _mm512_store_si512(starts, lanes.table);
    for (size_t lane = 0; lane < GIF_LANES; ++lane) {
        if (((full >> lane) & 1u) != 0) std::memset(tables + starts[lane], 0, LANE_SLOTS * sizeof *tables);
    }
}

// One pixel of every lane: the longest string goes on, or its code is
// written and the string with this pixel added, each lane by its masks.
// Another string in a lane's home slot and the next sends that lane on
// slot by slot, the others waiting (rarely: the pair holds most).
__attribute__((target("avx512f"), always_inline)) inline void step(lanes_state& lanes, const uint8_t* pixels,
                                                                    uint32_t* tables, uint16_t* codes) {
    const __m512i one = _mm512_set1_epi32(1);
    const __m512i key_bits = _mm512_set1_epi32(static_cast<int>(0xFFFFF000u));
    const __m512i index = _mm512_cvtepu8_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels)));
    const __mmask16 run = _mm512_cmpeq_epi32_mask(index, lanes.last);
    lanes.last = index;
    const __m512i key = _mm512_or_si512(_mm512_slli_epi32(lanes.prefix, 20), _mm512_slli_epi32(index, 12));
    // The home pair: the prefix's code times 4 with the index's bits spread
    // across it (no multiplication after the prefix is known), even.
    const __m512i spread = _mm512_mullo_epi32(index, _mm512_set1_epi32(0x3A5));
    const __m512i home = _mm512_and_si512(_mm512_xor_si512(_mm512_slli_epi32(lanes.prefix, HASH_BITS - 12), spread),
                                          _mm512_set1_epi32(static_cast<int>(HASH_SLOTS - 2)));
    const __m512i runs = _mm512_add_epi32(lanes.table, _mm512_set1_epi32(static_cast<int>(HASH_SLOTS)));
    __m512i slot = _mm512_mask_add_epi32(_mm512_add_epi32(lanes.table, home), run, runs, lanes.prefix);
    const __m512i low = _mm512_mask_i32gather_epi64(_mm512_setzero_si512(), static_cast<__mmask8>(lanes.active),
                                                    _mm512_castsi512_si256(slot), tables, 4);
    const __m512i high = _mm512_mask_i32gather_epi64(_mm512_setzero_si512(), static_cast<__mmask8>(lanes.active >> 8),
                                                     _mm512_extracti64x4_epi64(slot, 1), tables, 4);
    const __m512i firsts = _mm512_set_epi32(30, 28, 26, 24, 22, 20, 18, 16, 14, 12, 10, 8, 6, 4, 2, 0);
    const __m512i first = _mm512_permutex2var_epi32(low, firsts, high);
    const __m512i second = _mm512_permutex2var_epi32(low, _mm512_add_epi32(firsts, one), high);
    // Another string: neither empty nor this key (never in the run table:
    // a prefix has one string there, the one with its last index again).
    const __mmask16 first_other = _mm512_test_epi32_mask(first, first) &
                                  _mm512_test_epi32_mask(_mm512_xor_si512(first, key), key_bits);
    const __mmask16 second_other = _mm512_test_epi32_mask(second, second) &
                                   _mm512_test_epi32_mask(_mm512_xor_si512(second, key), key_bits);
    __m512i entry = _mm512_mask_mov_epi32(first, first_other, second);
    slot = _mm512_mask_add_epi32(slot, first_other, slot, one);
    __mmask16 other = first_other & second_other & lanes.active;
    while (__builtin_expect(other != 0, 0)) {
        const __m512i in_table = _mm512_and_si512(_mm512_sub_epi32(_mm512_add_epi32(slot, one), lanes.table),
                                                  _mm512_set1_epi32(static_cast<int>(HASH_SLOTS - 1)));
        slot = _mm512_mask_add_epi32(slot, other, lanes.table, in_table);
        entry = _mm512_mask_i32gather_epi32(entry, other, slot, tables, 4);
        other &= _mm512_test_epi32_mask(entry, entry) & _mm512_test_epi32_mask(_mm512_xor_si512(entry, key), key_bits);
    }
    const __m512i found = _mm512_and_si512(entry, _mm512_set1_epi32(0xFFF));
    const __mmask16 missing = lanes.active & _mm512_testn_epi32_mask(found, found);
    _mm512_mask_i32scatter_epi32(codes, missing, lanes.written, lanes.prefix, 2);
    lanes.written = _mm512_mask_add_epi32(lanes.written, missing, lanes.written, one);
    _mm512_mask_i32scatter_epi32(tables, missing, slot, _mm512_or_si512(key, lanes.next_code), 4);
    lanes.next_code = _mm512_mask_add_epi32(lanes.next_code, missing, lanes.next_code, one);
    lanes.prefix = _mm512_mask_mov_epi32(found, missing, index);
    const __mmask16 full = lanes.active & _mm512_cmpeq_epi32_mask(lanes.next_code, _mm512_set1_epi32(CODE_LIMIT));
    if (__builtin_expect(full != 0, 0)) clear_full(lanes, full, tables, codes);
}

// The lanes' first pixels, their first clear codes, each lane's codes
// after the ones before it.
__attribute__((target("avx512f"))) lanes_state start(lane_frame* frames, size_t count, uint16_t* codes,
                                                     const size_t* firsts) {
    alignas(64) uint32_t prefix[GIF_LANES] = {}, clear[GIF_LANES] = {}, table[GIF_LANES], written[GIF_LANES] = {};
    lanes_state lanes;
    lanes.active = 0;
    for (size_t lane = 0; lane < GIF_LANES; ++lane) {
        table[lane] = static_cast<uint32_t>(lane * LANE_SLOTS);
        if (lane >= count) continue;
        prefix[lane] = frames[lane].pixels[0];
        clear[lane] = 1u << frames[lane].min_code_size;
        codes[firsts[lane]] = static_cast<uint16_t>(clear[lane]);
        written[lane] = static_cast<uint32_t>(firsts[lane] + 1);
        lanes.active = static_cast<__mmask16>(lanes.active | (1u << lane));
    }
    lanes.prefix = _mm512_load_si512(prefix);
    lanes.last = lanes.prefix;
    lanes.clear = _mm512_load_si512(clear);
    lanes.next_code = _mm512_add_epi32(lanes.clear, _mm512_set1_epi32(2));
    lanes.table = _mm512_load_si512(table);
    lanes.written = _mm512_load_si512(written);
    return lanes;
}

// The lanes whose frames end before step `at`: the last string's code and
// the end code, the table left empty, the lane at rest.
__attribute__((target("avx512f"))) void finish_ending(lanes_state& lanes, lane_frame* frames, size_t count, size_t at,
                                                      uint16_t* codes, const size_t* firsts, uint32_t* tables) {
    alignas(64) uint32_t prefix[GIF_LANES], clear[GIF_LANES], written[GIF_LANES];
    _mm512_store_si512(prefix, lanes.prefix);
    _mm512_store_si512(clear, lanes.clear);
    _mm512_store_si512(written, lanes.written);
    for (size_t lane = 0; lane < count; ++lane) {
        if (((lanes.active >> lane) & 1u) == 0 || frames[lane].count != at) continue;
        codes[written[lane]] = static_cast<uint16_t>(prefix[lane]);
        codes[written[lane] + 1] = static_cast<uint16_t>(clear[lane] + 1);
        frames[lane].codes = codes + firsts[lane];
        frames[lane].code_count = written[lane] + 2 - firsts[lane];
        std::memset(tables + lane * LANE_SLOTS, 0, LANE_SLOTS * sizeof *tables);
        lanes.active = static_cast<__mmask16>(lanes.active & ~(1u << lane));
    }
}

__attribute__((target("avx512f"))) void parse_lanes(lane_frame* frames, size_t count) {
    lanes_space& work = space;
    size_t firsts[GIF_LANES] = {};
    size_t room = 0, longest = 0;
    for (size_t lane = 0; lane < count; ++lane) {
        firsts[lane] = room;
        room += code_room(frames[lane].count);
        longest = std::max(longest, frames[lane].count);
    }
    if (work.room < room) {
        work.codes.reset(new uint16_t[room]);
        work.room = room;
    }
    uint16_t* const codes = work.codes.get();
    uint32_t* const tables = work.tables.data();
    lanes_state lanes = start(frames, count, codes, firsts);
    size_t laid_out = SIZE_MAX;  // the first step of the chunk laid out
    for (size_t at = 1;;) {
        finish_ending(lanes, frames, count, at, codes, firsts, tables);
        if (lanes.active == 0) return;
        const size_t from = at / CHUNK * CHUNK;
        if (from != laid_out) lay_out(frames, count, from, work.steps.data());
        laid_out = from;
        // The steps until the chunk's end or the next lane's frame ends.
        size_t stop = from + CHUNK;
        for (size_t lane = 0; lane < count; ++lane) {
            if (((lanes.active >> lane) & 1u) != 0) stop = std::min(stop, frames[lane].count);
        }
        for (; at < stop; ++at) step(lanes, work.steps.data() + 16 * (at - from), tables, codes);
    }
}

}  // namespace

bool gif_lanes_available() {
    static const bool available = __builtin_cpu_supports("avx512f");
    return available && gif_wide_allowed();
}

void parse_in_lanes(lane_frame* frames, size_t count) { parse_lanes(frames, std::min(count, GIF_LANES)); }

#else

bool gif_lanes_available() { return false; }

void parse_in_lanes(lane_frame*, size_t) {}

#endif

namespace {
std::atomic<bool> wide_allowed{true};
}  // namespace

bool gif_wide_allowed() { return wide_allowed.load(std::memory_order_relaxed); }

void gif_allow_wide(bool allowed) { wide_allowed.store(allowed, std::memory_order_relaxed); }
