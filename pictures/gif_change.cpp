#include "gif_change.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "gif_change_wide.hpp"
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

#if defined(__SSE2__)
// The largest of 16 bytes.
inline uint8_t largest_of(const uint8_t* at) {
    __m128i most = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    most = _mm_max_epu8(most, _mm_srli_si128(most, 8));
    most = _mm_max_epu8(most, _mm_srli_si128(most, 4));
    most = _mm_max_epu8(most, _mm_srli_si128(most, 2));
    most = _mm_max_epu8(most, _mm_srli_si128(most, 1));
    return static_cast<uint8_t>(_mm_cvtsi128_si32(most) & 0xFF);
}
#else
inline uint8_t largest_of(const uint8_t* at) { return *std::max_element(at, at + 16); }
#endif

// The row's cells in the file's numbering, 16 at a time where it can.
void number_row(const uint8_t* is, size_t width, const gif_numbering& numbering, uint8_t* out, unsigned& largest,
                bool& any_unknown) {
    unsigned unknown = 0;
    for (size_t x = 0; x < width; ++x) {
        out[x] = numbering.number[is[x]];
        unknown |= numbering.unknown[is[x]];
    }
    size_t x = 0;
    for (; x + 16 <= width; x += 16) largest = std::max<unsigned>(largest, largest_of(out + x));
    for (; x < width; ++x) largest = std::max<unsigned>(largest, out[x]);
    any_unknown = any_unknown || unknown != 0;
}

// Bit x of the row's words set where was[x] == is[x].
void equal_row(const uint8_t* was, const uint8_t* is, size_t width, uint64_t* words) {
    row_bits(width, words, [&](size_t at, size_t count) {
        if (count == 16) return equal_bits(was + at, is + at);
        const sixteen a = cells_from(was + at, count), b = cells_from(is + at, count);
        return equal_bits(a.bytes, b.bytes);
    });
}

// What the numbering pass finds: the largest number written, and whether
// every cell's index has one.
struct numbered_cells {
    unsigned largest = 0;
    bool numbered = true;
};

// The rectangle's cells in the file's numbering, rows top to bottom, which
// did not change, and the counts of every fourth row, in one pass.
numbered_cells number_cells(const uint8_t* previous, const uint8_t* current, const frame_geometry& frame,
                            const cell_rectangle& area, const gif_numbering& numbering, uint8_t* out,
                            change_bits& bits, tie_counts& ties) {
    const size_t width = area.width();
    const bool wide = gif_change_wide();
    bits.words = (width + 63) / 64;
    bits.unchanged.assign(bits.words * area.height(), 0);
    unsigned largest = 0;
    bool any_unknown = false;
    for (size_t row = 0; row < area.height(); ++row, out += width) {
        const size_t start = frame.start_of(area.top + static_cast<int>(row)) + static_cast<size_t>(area.left);
        const uint8_t* const is = current + start;
        uint64_t* const unchanged = &bits.unchanged[row * bits.words];
        const uint8_t* const was = previous == nullptr ? nullptr : previous + start;
        if (wide) {
            number_row_wide(is, width, numbering.number.data(), numbering.unknown.data(), out, largest, any_unknown);
            if (was != nullptr) equal_row_wide(was, is, width, unchanged);
        } else {
            number_row(is, width, numbering, out, largest, any_unknown);
            if (was != nullptr) equal_row(was, is, width, unchanged);
        }
        if (was != nullptr && row % 4 == 0) ties.add_row(is, unchanged, width);
    }
    return numbered_cells{largest, !any_unknown};
}

// The lowest number that no changed cell of the numbered rectangle shows:
// those pixels can be left transparent. -1 when every number the palette
// has is shown.
int free_number(const uint8_t* cells, const change_bits& bits, const cell_rectangle& area, int colour_bits) {
    std::array<uint8_t, 512> shown{};  // 256 on: shown by unchanged cells, which do not count
    const size_t width = area.width();
    for (size_t row = 0; row < area.height(); ++row, cells += width) {
        const uint64_t* const unchanged = &bits.unchanged[row * bits.words];
        for (size_t w = 0; w < bits.words; ++w) {
            uint64_t left = unchanged[w];
            const size_t end = std::min(width, 64 * w + 64);
            for (size_t x = 64 * w; x < end; ++x, left >>= 1) shown[cells[x] | ((left & 1u) << 8)] = 1;
        }
    }
    for (int number = 0; number < (1 << colour_bits); ++number) {
        if (shown[static_cast<size_t>(number)] == 0) return number;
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

void turn_over(uint64_t block[64]) {
    if (gif_change_wide()) {
        transpose_wide(block);
    } else {
        transpose(block);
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
        turn_over(block);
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
    const bool wide = gif_change_wide();
    for (size_t r = 0; r < rows; ++r) {
        const uint8_t* const out = cells + (first + r) * width;
        if (wide) {
            inputs_row_wide(out, width, transparent, &work.apart_rows[r * words], &work.shown_rows[r * words]);
            continue;
        }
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
        turn_over(block);
        for (size_t r = 0; r < rows; ++r) {
            bits.hidden[(first + r) * words + w] = block[r] & bits.unchanged[(first + r) * words + w];
        }
    }
}

// The hidden cells of a row written as the transparent number; whether
// there was one.
bool write_hidden(const uint64_t* marks, size_t width, uint8_t transparent, uint8_t* out) {
    if (gif_change_wide()) return write_marked_wide(marks, width, transparent, out);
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
                              const gif_numbering& numbering) {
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
    const numbered_cells numbered =
        number_cells(previous, current, frame, area, numbering, stored.cells.data(), bits, ties);
    stored.numbered = numbered.numbered;
    // The codes as narrow as the numbers written allow, the transparent one
    // among them where it hides a cell.
    const int least_size = gif_code_size_for(numbered.largest);
    if (previous != nullptr) {
        const bool spare_fits = numbering.spare >= 0 && gif_code_size_for(static_cast<unsigned>(numbering.spare)) <= least_size;
        stored.transparent = spare_fits ? numbering.spare
                                        : free_number(stored.cells.data(), bits, area, numbering.colour_bits);
    }
    bool hidden = false;
    if (stored.transparent >= 0) {
        hidden = hide_unchanged(area, static_cast<uint8_t>(stored.transparent), ties_go_transparent(ties), bits,
                                stored.cells.data());
    }
    stored.min_code_size = hidden ? std::max(least_size, gif_code_size_for(static_cast<unsigned>(stored.transparent)))
                                  : least_size;
    return stored;
}
