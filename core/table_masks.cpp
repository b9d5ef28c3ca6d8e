// Masks: one table where a picture is light, another elsewhere, hard or
// soft (from a seed), on tables and on fields.
#include "algebra_parts.hpp"

// Value i is worked out straight from the seed, with no state carried between calls, so a cell's
// draw doesn't depend on which cells were asked before it. The arithmetic wraps modulo 2^64.
uint64_t splitmix64_value(uint64_t seed, uint32_t i) {
    uint64_t z = seed + (uint64_t{i} + 1) * 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

uint32_t soft_mask_draw(uint64_t seed, uint32_t cell) {
    // The upper 32 bits are scaled to 0 to 254, never 255: an upper half of 0x80000000 gives 127.
    // As a draw must be below the grey, grey 255 always takes a and grey 0 never does.
    return static_cast<uint32_t>(((splitmix64_value(seed, cell) >> 32) * 255u) >> 32);
}

// The choice as a list, for mask_fields(). Its two rules are those of mask_cells_by_picture(), and
// must stay the same for a field to be masked as its table is. `grey` needs CELLS values.
std::vector<uint8_t> mask_choice(const std::vector<uint8_t>& grey, bool soft, uint64_t seed, long& from_a) {
    std::vector<uint8_t> take_a(CELLS);
    from_a = 0;
    for (size_t c = 0; c < CELLS; ++c) {
        // Hard, grey 128 takes a and 127 takes b; soft, grey 128 takes a for draws 0 to 127.
        take_a[c] = soft ? soft_mask_draw(seed, static_cast<uint32_t>(c)) < grey[c] : grey[c] >= 128;
        from_a += take_a[c];
    }
    return take_a;
}

namespace {

// Each cell's entry from a where `take_a` says so (asked once a cell, in
// order), b's elsewhere, into a's memory; counts the cells taken from a
// and, with marks, those the marks of the table each came from decided.
template <bool MARKS, class TakeA>
void mask_cells(table_entries& a, const table_entries& b, TakeA take_a, long& from_a, const edge_marks* a_marks,
                const edge_marks* b_marks, long& decided) {
    long taken = 0, marked_cells_seen = 0;
    for (size_t c = 0; c < CELLS; ++c) {
        const bool take = take_a(c);
        a[c] = take ? a[c] : b[c];
        taken += take;
        // Only the chosen table's marks count. With marks on one table alone, the other's pointer
        // is null here.
        if (MARKS) marked_cells_seen += marked(take ? a_marks : b_marks, c);
    }
    from_a = taken;
    decided = marked_cells_seen;
}

template <bool MARKS>
void mask_cells_by_picture(table_entries& a, const table_entries& b, const std::vector<uint8_t>& grey, bool soft,
                           uint64_t seed, long& from_a, const edge_marks* a_marks, const edge_marks* b_marks,
                           long& decided) {
    // Hard or soft is settled once, outside the loop over the cells.
    if (!soft) {
        mask_cells<MARKS>(a, b, [&](size_t c) { return grey[c] >= 128; }, from_a, a_marks, b_marks, decided);
        return;
    }
    const auto draw_below_grey = [&](size_t c) { return soft_mask_draw(seed, static_cast<uint32_t>(c)) < grey[c]; };
    mask_cells<MARKS>(a, b, draw_below_grey, from_a, a_marks, b_marks, decided);
}

}  // namespace

long mask_in_place(table_entries& a, const table_entries& b, const std::vector<uint8_t>& grey, bool soft, uint64_t seed,
                   long& from_a, const edge_marks* a_marks, const edge_marks* b_marks) {
    // Must come before the null test below, which picks the variant by what live() returns.
    a_marks = live(a_marks);
    b_marks = live(b_marks);
    long decided = 0;
    if (a_marks == nullptr && b_marks == nullptr) {
        mask_cells_by_picture<false>(a, b, grey, soft, seed, from_a, a_marks, b_marks, decided);
    } else {
        mask_cells_by_picture<true>(a, b, grey, soft, seed, from_a, a_marks, b_marks, decided);
    }
    return decided;
}

table_entries mask_tables(const table_entries& a, const table_entries& b, const std::vector<uint8_t>& grey, bool soft,
                          uint64_t seed, long& from_a, const edge_marks* a_marks, const edge_marks* b_marks,
                          long* decided) {
    // The masking overwrites its first table, so it works on a copy and the caller's a stays as it
    // was.
    table_entries result = a;
    const long masked_marks = mask_in_place(result, b, grey, soft, seed, from_a, a_marks, b_marks);
    if (decided != nullptr) *decided = masked_marks;
    return result;
}

source_field mask_fields(const source_field& a, const source_field& b, const std::vector<uint8_t>& grey, bool soft,
                         uint64_t seed, long& from_a) {
    const std::vector<uint8_t> take_a = mask_choice(grey, soft, seed, from_a);
    source_field result = empty_like(a);
    for (size_t c = 0; c < CELLS; ++c) {
        // Column, row and decided flag come from the same field, so a position keeps its own flag.
        const source_field& taken = take_a[c] ? a : b;
        result.column[c] = taken.column[c];
        result.row[c] = taken.row[c];
        result.decided[c] = taken.decided[c];
    }
    return result;
}
