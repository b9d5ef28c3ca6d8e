/*
 * Numbers, compares and marks the cells of a row in steps of 64, one AVX-512 register and one
 * 64-bit mask at a time, and transposes bit blocks in place. The row functions all take their
 * width from one mask helper, so a short last step goes through the same instructions as a full
 * one and needs no scalar tail. Their results are plain 64-bit words, a bit per cell, or bytes
 * written straight to the row. No data is kept between calls, but gif_change_wide() must have
 * answered true before the others run. Other compilers and processors get stubs.
 */
#include "gif_change_wide.hpp"

#include "gif_lanes.hpp"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>

// GCC 12 takes the intrinsics' own undefined vectors (`__m512i __Y = __Y`
// in its headers) for values used uninitialised once they are inlined here.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

// Enables the instructions function by function, so the rest of the program needs no special
// compiler flags and the processor is asked at run time instead.
#define WIDE __attribute__((target("avx512f,avx512bw,avx512vbmi,gfni")))

namespace {

// The cells [x, x + 64) of a row of `width`, as a mask of those in it.
inline __mmask64 cells_in(size_t x, size_t width) {
    // Needs x < width. A full step is a case of its own because shifting a 64-bit value by 64 is
    // undefined. With width 70, the step at x = 64 has 6 cells and the mask 0x3F.
    return width - x >= 64 ? ~__mmask64{0} : (__mmask64{1} << (width - x)) - 1;
}

// Each byte's number in a 256-entry table of bytes, four registers of it.
struct byte_table {
    __m512i quarter[4];
};
WIDE inline byte_table table_of(const uint8_t* bytes) {
    byte_table table;
    for (int i = 0; i < 4; ++i) table.quarter[i] = _mm512_loadu_si512(bytes + 64 * i);
    return table;
}
// Each two-register permutation reads only the low seven bits of an index, so both halves of the
// table are looked up and the index's top bit picks between them. Index 200 has low bits 72, which
// is byte 8 of quarter[3], entry 192 + 8.
WIDE inline __m512i look_up(const byte_table& table, __m512i indices) {
    const __m512i low = _mm512_permutex2var_epi8(table.quarter[0], indices, table.quarter[1]);
    const __m512i high = _mm512_permutex2var_epi8(table.quarter[2], indices, table.quarter[3]);
    return _mm512_mask_blend_epi8(_mm512_movepi8_mask(indices), low, high);
}

}  // namespace

bool gif_change_wide() {
    // The processor is asked once, but gif_wide_allowed() is read at every call, so a change to
    // that setting takes effect later on too.
    static const bool available = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                                  __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("gfni");
    return available && gif_wide_allowed();
}

// `largest` and `any_unknown` are only ever raised, so a caller can carry them from row to row and
// must set them before the first.
WIDE void number_row_wide(const uint8_t* is, size_t width, const uint8_t* number, const uint8_t* unknown, uint8_t* out,
                          unsigned& largest, bool& any_unknown) {
    const byte_table numbers = table_of(number), unknowns = table_of(unknown);
    __m512i most = _mm512_setzero_si512();
    __mmask64 missing = 0;
    for (size_t x = 0; x < width; x += 64) {
        const __mmask64 in = cells_in(x, width);
        const __m512i indices = _mm512_maskz_loadu_epi8(in, is + x);
        // Lanes beyond the row were loaded as index 0 and would look up number[0]; zeroing them
        // keeps that number out of the maximum.
        const __m512i numbered = _mm512_maskz_mov_epi8(in, look_up(numbers, indices));
        _mm512_mask_storeu_epi8(out + x, in, numbered);
        most = _mm512_max_epu8(most, numbered);
        const __m512i lacking = look_up(unknowns, indices);
        missing |= _mm512_mask_test_epi8_mask(in, lacking, lacking);
    }
    // The largest byte: the halves of the register folded on each other.
    __m256i half = _mm256_max_epu8(_mm512_castsi512_si256(most), _mm512_extracti64x4_epi64(most, 1));
    __m128i quarter = _mm_max_epu8(_mm256_castsi256_si128(half), _mm256_extracti128_si256(half, 1));
    quarter = _mm_max_epu8(quarter, _mm_srli_si128(quarter, 8));
    quarter = _mm_max_epu8(quarter, _mm_srli_si128(quarter, 4));
    quarter = _mm_max_epu8(quarter, _mm_srli_si128(quarter, 2));
    quarter = _mm_max_epu8(quarter, _mm_srli_si128(quarter, 1));
    const unsigned row_largest = static_cast<unsigned>(_mm_cvtsi128_si32(quarter)) & 0xFFu;
    if (row_largest > largest) largest = row_largest;
    any_unknown = any_unknown || missing != 0;
}

WIDE void equal_row_wide(const uint8_t* was, const uint8_t* is, size_t width, uint64_t* words) {
    for (size_t x = 0; x < width; x += 64) {
        const __mmask64 in = cells_in(x, width);
        // Both loads give 0 beyond the row, which would compare equal, so the compare is masked
        // too. Width 70 fills two words, the second with its upper 58 bits clear.
        words[x / 64] = _mm512_mask_cmpeq_epi8_mask(in, _mm512_maskz_loadu_epi8(in, was + x),
                                                    _mm512_maskz_loadu_epi8(in, is + x));
    }
}

WIDE void inputs_row_wide(const uint8_t* cells, size_t width, uint8_t transparent, uint64_t* apart, uint64_t* shown) {
    // The cell before each of the first 64: the first cell before itself.
    alignas(64) static constexpr uint8_t ONE_ON[64] = {0,  0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14,
                                                      15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30,
                                                      31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46,
                                                      47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62};
    const __m512i symbols = _mm512_set1_epi8(static_cast<char>(transparent));
    for (size_t x = 0; x < width; x += 64) {
        const __mmask64 in = cells_in(x, width);
        const __m512i here = _mm512_maskz_loadu_epi8(in, cells + x);
        // Loading from cells - 1 would read before the row, so the first step shifts its own
        // register by one cell instead. Cell 0 then meets itself and its bit stays clear. Later
        // steps can load one cell back, as x - 1 is in the row.
        const __m512i before = x == 0 ? _mm512_permutexvar_epi8(_mm512_load_si512(ONE_ON), here)
                                      : _mm512_maskz_loadu_epi8(in, cells + x - 1);
        apart[x / 64] = _mm512_mask_cmpneq_epi8_mask(in, here, before);
        shown[x / 64] = _mm512_mask_cmpneq_epi8_mask(in, here, symbols);
    }
}

// By 8 x 8 blocks: the bytes of each register's eight rows gathered so
// that a block's bytes share a word (each block's rows last to first), the
// block turned over by an affine transform over GF(2) with the rows as its
// matrix, the words of the eight registers turned over among them, and the
// bytes gathered back into rows.
WIDE void transpose_wide(uint64_t block[64]) {
    alignas(64) static constexpr uint8_t TO_BLOCKS[64] = {
        56, 48, 40, 32, 24, 16, 8, 0, 57, 49, 41, 33, 25, 17, 9,  1, 58, 50, 42, 34, 26, 18,
        10, 2,  59, 51, 43, 35, 27, 19, 11, 3, 60, 52, 44, 36, 28, 20, 12, 4,  61, 53, 45, 37,
        29, 21, 13, 5,  62, 54, 46, 38, 30, 22, 14, 6,  63, 55, 47, 39, 31, 23, 15, 7};
    alignas(64) static constexpr uint8_t TO_ROWS[64] = {
        0, 8,  16, 24, 32, 40, 48, 56, 1, 9,  17, 25, 33, 41, 49, 57, 2, 10, 18, 26, 34, 42,
        50, 58, 3, 11, 19, 27, 35, 43, 51, 59, 4, 12, 20, 28, 36, 44, 52, 60, 5, 13, 21, 29,
        37, 45, 53, 61, 6, 14, 22, 30, 38, 46, 54, 62, 7, 15, 23, 31, 39, 47, 55, 63};
    const __m512i to_blocks = _mm512_load_si512(TO_BLOCKS), to_rows = _mm512_load_si512(TO_ROWS);
    // Byte j of each word is 1 << j, so multiplying by a block's rows picks out column j. The
    // instruction takes the matrix's last byte for result bit 0, hence the rows gathered last to
    // first.
    const __m512i units = _mm512_set1_epi64(static_cast<long long>(0x8040201008040201u));
    __m512i z[8], a[8], b[8];
    // All 64 words are read here before any is stored, so the block can be turned over in place.
    for (int i = 0; i < 8; ++i) {
        const __m512i rows = _mm512_loadu_si512(block + 8 * i);
        z[i] = _mm512_gf2p8affine_epi64_epi8(units, _mm512_permutexvar_epi8(to_blocks, rows), 0);
    }
    // Three rounds exchange single words, then pairs, then halves, until a[j] holds word j of each
    // z in order.
    for (int i = 0; i < 4; ++i) {
        a[2 * i] = _mm512_unpacklo_epi64(z[2 * i], z[2 * i + 1]);
        a[2 * i + 1] = _mm512_unpackhi_epi64(z[2 * i], z[2 * i + 1]);
    }
    // The arguments run from the highest element down, and indices from 8 up pick from the second
    // register: this one yields 0, 1, 8, 9, 4, 5, 12, 13.
    const __m512i pairs_low = _mm512_set_epi64(13, 12, 5, 4, 9, 8, 1, 0);
    const __m512i pairs_high = _mm512_set_epi64(15, 14, 7, 6, 11, 10, 3, 2);
    for (int i = 0; i < 2; ++i) {
        for (int j = 0; j < 2; ++j) {
            b[4 * i + j] = _mm512_permutex2var_epi64(a[4 * i + j], pairs_low, a[4 * i + j + 2]);
            b[4 * i + j + 2] = _mm512_permutex2var_epi64(a[4 * i + j], pairs_high, a[4 * i + j + 2]);
        }
    }
    const __m512i halves_low = _mm512_set_epi64(11, 10, 9, 8, 3, 2, 1, 0);
    const __m512i halves_high = _mm512_set_epi64(15, 14, 13, 12, 7, 6, 5, 4);
    for (int j = 0; j < 4; ++j) {
        a[j] = _mm512_permutex2var_epi64(b[j], halves_low, b[j + 4]);
        a[j + 4] = _mm512_permutex2var_epi64(b[j], halves_high, b[j + 4]);
    }
    // Word i of a[j] has rows 8i to 8i + 7 of eight columns; taking every eighth byte makes each
    // column one word. Bit 10 of word 3 ends as bit 3 of word 10.
    for (int j = 0; j < 8; ++j) _mm512_storeu_si512(block + 8 * j, _mm512_permutexvar_epi8(to_rows, a[j]));
}

WIDE bool write_marked_wide(const uint64_t* marks, size_t width, uint8_t transparent, uint8_t* cells) {
    const __m512i symbols = _mm512_set1_epi8(static_cast<char>(transparent));
    uint64_t any = 0;
    for (size_t x = 0; x < width; x += 64) {
        // Marks beyond the width are dropped before the store, so they neither touch memory past
        // the row nor count in the result.
        const __mmask64 marked = marks[x / 64] & cells_in(x, width);
        _mm512_mask_storeu_epi8(cells + x, marked, symbols);
        any |= marked;
    }
    return any != 0;
}

#else

// Answering false keeps callers away from the stubs below, which exist to be linked and leave
// their outputs untouched.
bool gif_change_wide() { return false; }
void number_row_wide(const uint8_t*, size_t, const uint8_t*, const uint8_t*, uint8_t*, unsigned&, bool&) {}
void equal_row_wide(const uint8_t*, const uint8_t*, size_t, uint64_t*) {}
void inputs_row_wide(const uint8_t*, size_t, uint8_t, uint64_t*, uint64_t*) {}
void transpose_wide(uint64_t*) {}
bool write_marked_wide(const uint64_t*, size_t, uint8_t, uint8_t*) { return false; }

#endif
