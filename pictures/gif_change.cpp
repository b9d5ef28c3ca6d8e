#include "gif_change.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "gif_writing.hpp"

namespace {

// The cells that changed, on screen: [left, right) x [top, bottom), empty
// when none did.
struct cell_rectangle {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool empty() const { return right <= left; }
    size_t width() const { return static_cast<size_t>(right - left); }
    size_t height() const { return static_cast<size_t>(bottom - top); }
};

cell_rectangle changed_rectangle(const uint8_t* previous, const uint8_t* current, const frame_geometry& frame) {
    cell_rectangle changed{frame.columns, frame.rows, 0, 0};
    const size_t width = static_cast<size_t>(frame.columns);
    for (int screen_row = 0; screen_row < frame.rows; ++screen_row) {
        const uint8_t* was = previous + frame.start_of(screen_row);
        const uint8_t* is = current + frame.start_of(screen_row);
        if (std::memcmp(was, is, width) == 0) continue;
        int first = 0, last = frame.columns - 1;
        while (was[first] == is[first]) ++first;
        while (was[last] == is[last]) --last;
        changed.left = std::min(changed.left, first);
        changed.right = std::max(changed.right, last + 1);
        changed.top = std::min(changed.top, screen_row);
        changed.bottom = std::max(changed.bottom, screen_row + 1);
    }
    return changed;
}

// Sixteen cells at a time: bit k of the result for cell k. A row's last
// cells, fewer than 16, come through a copy (the rest of it zero).
struct sixteen {
    uint8_t bytes[16];
};
inline sixteen cells_from(const uint8_t* at, size_t count) {
    sixteen cells{};
    std::memcpy(cells.bytes, at, std::min<size_t>(count, 16));
    return cells;
}
#if defined(__SSE2__)
inline uint32_t equal_bits(const uint8_t* a, const uint8_t* b) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a));
    const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b));
    return static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, y)));
}
inline uint32_t equal_bits(const uint8_t* a, uint8_t value) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a));
    return static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, _mm_set1_epi8(static_cast<char>(value)))));
}
#else
inline uint32_t equal_bits(const uint8_t* a, const uint8_t* b) {
    uint32_t bits = 0;
    for (unsigned k = 0; k < 16; ++k) bits |= static_cast<uint32_t>(a[k] == b[k]) << k;
    return bits;
}
inline uint32_t equal_bits(const uint8_t* a, uint8_t value) {
    uint32_t bits = 0;
    for (unsigned k = 0; k < 16; ++k) bits |= static_cast<uint32_t>(a[k] == value) << k;
    return bits;
}
#endif

// Each bit of a row of `width` cells from bits(x, count) for the 16 (at
// the row's end fewer) cells from x: a word per 64 cells, nothing beyond.
template <typename BITS>
void row_bits(size_t width, uint64_t* words, BITS bits) {
    std::fill(words, words + (width + 63) / 64, 0);
    for (size_t x = 0; x < width; x += 16) {
        const size_t count = std::min<size_t>(16, width - x);
        const uint64_t kept = (uint64_t{1} << count) - 1;
        words[x / 64] |= (bits(x, count) & kept) << (x % 64);
    }
}

// The rectangle's cells as bits, a row of words a row.
struct change_bits {
    size_t words = 0;                // per row
    std::vector<uint64_t> unchanged; // the cells that did not change
    std::vector<uint64_t> hidden;    // those the transparent number hides
};

// The cells of every fourth row (the rows that tell whether ties go to the
// transparent number): how many, how many did not change, and the count of
// each value among those, in four tallies taken in turn (so that a value
// counted again need not wait for its count before).
struct tie_counts {
    size_t counted = 0;
    size_t unchanged = 0;
    std::array<uint32_t, 4 * 256> values{};

    void add_row(const uint8_t* is, const uint64_t* unchanged_bits, size_t width) {
        counted += width;
        size_t turn = 0;
        for (size_t w = 0; w < (width + 63) / 64; ++w) {
            unchanged += static_cast<size_t>(std::popcount(unchanged_bits[w]));
            for (uint64_t left = unchanged_bits[w]; left != 0; left &= left - 1, turn = (turn + 1) & 3) {
                ++values[turn * 256 + is[64 * w + static_cast<size_t>(std::countr_zero(left))]];
            }
        }
    }
};

// Each cell's index with 256 added where it did not change, 16 at a
// time, and the bits of those that did not: the slots of shown_indices.
#if defined(__SSE2__)
inline uint32_t shown_slots(const uint8_t* was, const uint8_t* is, uint16_t* slots) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(is));
    const __m128i alike = _mm_cmpeq_epi8(a, _mm_loadu_si128(reinterpret_cast<const __m128i*>(was)));
    const __m128i high = _mm_and_si128(alike, _mm_set1_epi8(1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(slots), _mm_unpacklo_epi8(a, high));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(slots + 8), _mm_unpackhi_epi8(a, high));
    return static_cast<uint32_t>(_mm_movemask_epi8(alike));
}
#else
inline uint32_t shown_slots(const uint8_t* was, const uint8_t* is, uint16_t* slots) {
    uint32_t bits = 0;
    for (unsigned k = 0; k < 16; ++k) {
        bits |= static_cast<uint32_t>(was[k] == is[k]) << k;
        slots[k] = static_cast<uint16_t>(is[k] | (was[k] == is[k] ? 256u : 0u));
    }
    return bits;
}
#endif

// The rectangle's cells in the file's numbering, rows top to bottom, which
// indices they show, which did not change, and the counts of every fourth
// row, in one pass.
void number_cells(const uint8_t* previous, const uint8_t* current, const frame_geometry& frame,
                  const cell_rectangle& area, const uint8_t* numbers, uint8_t* out, shown_indices& found,
                  change_bits& bits, tie_counts& ties) {
    const size_t width = area.width();
    uint8_t* const shown = found.shown.data();
    bits.words = (width + 63) / 64;
    bits.unchanged.assign(bits.words * area.height(), 0);
    for (size_t row = 0; row < area.height(); ++row, out += width) {
        const size_t start = frame.start_of(area.top + static_cast<int>(row)) + static_cast<size_t>(area.left);
        const uint8_t* const is = current + start;
        if (previous == nullptr) {
            for (size_t x = 0; x < width; ++x) {
                out[x] = numbers[is[x]];
                shown[is[x]] = 1;
            }
            continue;
        }
        const uint8_t* const was = previous + start;
        uint64_t* const unchanged = &bits.unchanged[row * bits.words];
        for (size_t x = 0; x < width; x += 16) {
            const size_t count = std::min<size_t>(16, width - x);
            uint16_t slots[16];
            uint32_t alike;
            if (count == 16) {
                alike = shown_slots(was + x, is + x, slots);
            } else {
                const sixteen a = cells_from(was + x, count), b = cells_from(is + x, count);
                alike = shown_slots(a.bytes, b.bytes, slots) & ((1u << count) - 1);
            }
            unchanged[x / 64] |= uint64_t{alike} << (x % 64);
            for (size_t k = 0; k < count; ++k) {
                out[x + k] = numbers[is[x + k]];
                shown[slots[k]] = 1;
            }
        }
        if (row % 4 == 0) ties.add_row(is, unchanged, width);
    }
}

// The lowest number of the file that no changed cell shows: those pixels
// can be left transparent. -1 when every number the palette has is shown.
int free_number(const shown_indices& found, const uint8_t* numbers, int colour_bits) {
    std::array<bool, 256> taken{};
    for (size_t index = 0; index < 256; ++index) {
        if (found.shown[index] != 0) taken[numbers[index]] = true;
    }
    for (int number = 0; number < (1 << colour_bits); ++number) {
        if (!taken[static_cast<size_t>(number)]) return number;
    }
    return -1;
}

// Where an unchanged cell may be written either way at no cost in runs (a
// tie), the transparent index pays when many cells are unchanged and their
// values vary: it turns them into one symbol that repeats. Where one value
// holds most of them (a black background) that value makes the same runs,
// and shares its strings with the changed cells that show it too. Counted
// on every fourth row, which tells as well.
bool ties_go_transparent(const tie_counts& ties) {
    size_t most = 0;
    for (size_t value = 0; value < 256; ++value) {
        const auto& v = ties.values;
        most = std::max<size_t>(most, v[value] + v[value + 256] + v[value + 512] + v[value + 768]);
    }
    return ties.unchanged * 4 >= ties.counted && most * 8 < ties.unchanged * 7;
}

// A 64 x 64 block of bits turned over: bit c of word r to bit r of word c.
void transpose(uint64_t block[64]) {
    uint64_t mask = 0x00000000FFFFFFFFu;
    for (unsigned step = 32; step != 0; step >>= 1, mask ^= mask << step) {
        for (unsigned k = 0; k < 64; k = ((k | step) + 1) & ~step) {
            const uint64_t swapped = ((block[k] >> step) ^ block[k | step]) & mask;
            block[k] ^= swapped << step;
            block[k | step] ^= swapped;
        }
    }
}

// The transparency of up to 64 rows at once, a bit of each word a row, by
// the choice of fewest runs of one symbol in each row (LZW's strings grow
// along runs): each unchanged cell written as its own number or as the
// transparent one, a changed cell as its own. From a cell to the next, the
// transparent way's cost less the own way's is -1, 0 or 1 (LESS, EVEN,
// MORE) or the transparent way is CLOSED (a changed cell); a step works
// this out for 64 rows in a few word operations, and keeps where each way
// to the cell came from, for the walk back from the row's end. `prefer`
// gives ties to the transparent way. The inputs per column: whether the
// cell is unchanged (open), differs from the one before (apart) and is not
// the transparent number (shown).
struct rows_in_bits {
    std::vector<uint64_t> open, apart, shown, value_came_hidden, hidden_came_hidden, hidden;
    std::vector<uint64_t> apart_rows, shown_rows;  // the inputs row by row, before they are turned

    void walk(size_t width, bool prefer) {
        uint64_t closed = ~open[0], less = 0, more = 0;
        for (size_t x = 1; x < width; ++x) {
            const uint64_t a = apart[x], h = shown[x], l = shown[x - 1], o = open[x];
            const uint64_t even = ~(closed | less | more), far = more | closed;
            if (prefer) {
                value_came_hidden[x] = less | (even & (~h | a)) | (more & ~h & a);
                hidden_came_hidden[x] = less | even | (more & l);
            } else {
                value_came_hidden[x] = (less & (~h | a)) | (even & ~h & a);
                hidden_came_hidden[x] = less | (even & l);
            }
            const uint64_t next_less = o & ((less & h) | (even & a & h) | (far & a & ~l));
            more = o & far & l & ~a;
            less = next_less;
            closed = ~o;
        }
        uint64_t hide = prefer ? ~(more | closed) : less;
        for (size_t x = width; x-- > 1;) {
            hidden[x] = hide;
            hide = (hide & hidden_came_hidden[x]) | (~hide & value_came_hidden[x]);
        }
        hidden[0] = hide;
    }
};

// Rows [first, first + rows) of `row_words` (a row of `words` words each)
// turned into columns: bit r of column x is bit x of row first + r.
void to_columns(const uint64_t* row_words, size_t words, size_t first, size_t rows, size_t width, uint64_t* columns) {
    for (size_t w = 0; w < words; ++w) {
        uint64_t block[64];
        for (size_t r = 0; r < 64; ++r) block[r] = r < rows ? row_words[(first + r) * words + w] : 0;
        transpose(block);
        std::copy(block, block + std::min<size_t>(64, width - 64 * w), columns + 64 * w);
    }
}

thread_local rows_in_bits rows_work;

// Which unchanged cells of rows [first, first + rows) the transparent
// number hides, into bits.hidden.
void hide_rows(const uint8_t* cells, size_t width, size_t first, size_t rows, uint8_t transparent, bool prefer,
               change_bits& bits) {
    rows_in_bits& work = rows_work;
    const size_t words = bits.words;
    for (std::vector<uint64_t>* column : {&work.open, &work.apart, &work.shown, &work.value_came_hidden,
                                          &work.hidden_came_hidden, &work.hidden}) {
        column->resize(width);
    }
    work.apart_rows.resize(rows * words);
    work.shown_rows.resize(rows * words);
    for (size_t r = 0; r < rows; ++r) {
        const uint8_t* const out = cells + (first + r) * width;
        row_bits(width, &work.apart_rows[r * words], [&](size_t x, size_t count) {
            // The first cell differs from none (the walk starts after it).
            if (x == 0) {
                const sixteen here = cells_from(out, count);
                sixteen before{};
                before.bytes[0] = out[0];
                std::memcpy(before.bytes + 1, out, std::min<size_t>(count, 16) - 1);
                return ~equal_bits(here.bytes, before.bytes);
            }
            if (count == 16) return ~equal_bits(out + x, out + x - 1);
            const sixteen here = cells_from(out + x, count), before = cells_from(out + x - 1, count);
            return ~equal_bits(here.bytes, before.bytes);
        });
        row_bits(width, &work.shown_rows[r * words], [&](size_t x, size_t count) {
            if (count == 16) return ~equal_bits(out + x, transparent);
            const sixteen here = cells_from(out + x, count);
            return ~equal_bits(here.bytes, transparent);
        });
    }
    to_columns(bits.unchanged.data(), words, first, rows, width, work.open.data());
    to_columns(work.apart_rows.data(), words, 0, rows, width, work.apart.data());
    to_columns(work.shown_rows.data(), words, 0, rows, width, work.shown.data());
    work.walk(width, prefer);
    for (size_t w = 0; w < words; ++w) {
        uint64_t block[64] = {};
        const size_t count = std::min<size_t>(64, width - 64 * w);
        std::copy(work.hidden.begin() + static_cast<std::ptrdiff_t>(64 * w),
                  work.hidden.begin() + static_cast<std::ptrdiff_t>(64 * w + count), block);
        transpose(block);
        for (size_t r = 0; r < rows; ++r) {
            bits.hidden[(first + r) * words + w] = block[r] & bits.unchanged[(first + r) * words + w];
        }
    }
}

// The hidden cells of a row written as the transparent number; whether
// there was one.
bool write_hidden(const uint64_t* marks, size_t width, uint8_t transparent, uint8_t* out) {
    bool any = false;
    for (size_t x = 0; x < width; x += 16) {
        const uint32_t chunk = static_cast<uint32_t>(marks[x / 64] >> (x % 64)) & 0xFFFFu;
        if (chunk == 0) continue;
        any = true;
#if defined(__SSE2__)
        if (width - x >= 16) {
            // Each bit to a byte of ones: the chunk's low byte in the low
            // eight bytes, its high byte in the others, each byte's own bit.
            const __m128i picked = _mm_set_epi8(-128, 64, 32, 16, 8, 4, 2, 1, -128, 64, 32, 16, 8, 4, 2, 1);
            const __m128i spread = _mm_unpacklo_epi64(_mm_set1_epi8(static_cast<char>(chunk & 0xFF)),
                                                      _mm_set1_epi8(static_cast<char>(chunk >> 8)));
            const __m128i mask = _mm_cmpeq_epi8(_mm_and_si128(spread, picked), picked);
            __m128i* const at = reinterpret_cast<__m128i*>(out + x);
            const __m128i cells = _mm_loadu_si128(at);
            const __m128i symbols = _mm_set1_epi8(static_cast<char>(transparent));
            _mm_storeu_si128(at, _mm_or_si128(_mm_andnot_si128(mask, cells), _mm_and_si128(mask, symbols)));
            continue;
        }
#endif
        for (uint32_t left = chunk; left != 0; left &= left - 1) out[x + static_cast<size_t>(std::countr_zero(left))] = transparent;
    }
    return any;
}

// The unchanged cells the transparent number hides, 64 rows at a time,
// written so; whether there was one.
bool hide_unchanged(const cell_rectangle& area, uint8_t transparent, bool prefer, change_bits& bits, uint8_t* cells) {
    const size_t width = area.width(), height = area.height(), words = bits.words;
    bits.hidden.assign(words * height, 0);
    for (size_t first = 0; first < height; first += 64) {
        const size_t rows = std::min<size_t>(64, height - first);
        uint64_t unchanged = 0;
        for (size_t w = first * words; w < (first + rows) * words; ++w) unchanged |= bits.unchanged[w];
        if (unchanged != 0) hide_rows(cells, width, first, rows, transparent, prefer, bits);
    }
    bool any = false;
    for (size_t r = 0; r < height; ++r) any = write_hidden(&bits.hidden[r * words], width, transparent, cells + r * width) || any;
    return any;
}

thread_local change_bits change_work;

}  // namespace

stored_gif_frame store_change(const uint8_t* previous, const uint8_t* current, const frame_geometry& frame,
                              const uint8_t* numbers, int colour_bits, shown_indices& found) {
    cell_rectangle area{0, 0, frame.columns, frame.rows};
    if (previous != nullptr) area = changed_rectangle(previous, current, frame);
    // Nothing changed: one cell drawn again as it is, so that the frame
    // still takes its time on screen.
    if (area.empty()) area = cell_rectangle{0, 0, 1, 1};
    stored_gif_frame stored;
    stored.left = area.left;
    stored.top = area.top;
    stored.columns = area.right - area.left;
    stored.rows = area.bottom - area.top;
    stored.cells.resize(area.width() * area.height());
    change_bits& bits = change_work;
    tie_counts ties{};
    number_cells(previous, current, frame, area, numbers, stored.cells.data(), found, bits, ties);
    stored.transparent = previous == nullptr ? -1 : free_number(found, numbers, colour_bits);
    bool hidden = false;
    if (stored.transparent >= 0) {
        hidden = hide_unchanged(area, static_cast<uint8_t>(stored.transparent), ties_go_transparent(ties), bits,
                                stored.cells.data());
    }
    // The codes as narrow as the numbers written allow.
    unsigned largest = hidden ? static_cast<unsigned>(stored.transparent) : 0;
    for (size_t index = 0; index < 256; ++index) {
        if ((found.shown[index] | found.shown[index + 256]) != 0) largest = std::max<unsigned>(largest, numbers[index]);
    }
    stored.min_code_size = gif_code_size_for(largest);
    return stored;
}
