/*
 * Finds the position that one output cell takes. Averaging works on both entries' displacements
 * from the cell and needs no map; mixing picks one entry by the cell's map bit, then looks for a
 * nearby position in the wanted region. Mixing relies on a map filled beforehand and adds to
 * counters the caller keeps across cells, which the report turns into percentages.
 */
#include "mix_cell.hpp"

#include <cstdio>

#include "random15.hpp"

namespace {

// Division truncates toward zero, so small moves vanish: -5 at weight 50 gives -250 / 100 = -2,
// and 1 gives 0.
int16_t weighted(int16_t displacement, int16_t weight) {
    return static_cast<int16_t>((int32_t{displacement} * int32_t{weight}) / 100);
}

// Moves of 10 and 20 at ratio 50 arrive here as 5 and 10, and 15 / 2 leaves 7.
int16_t halved_sum(int16_t a, int16_t b) { return static_cast<int16_t>(static_cast<int16_t>(a + b) / 2); }

}  // namespace

cell_position average_cell(uint16_t e1, uint16_t e2, int16_t c, int16_t r, int16_t ratio) {
    const int16_t dx1 = static_cast<int16_t>(cell_column(e1) - c);
    const int16_t dy1 = static_cast<int16_t>(cell_row(e1) - r);
    const int16_t dx2 = static_cast<int16_t>(cell_column(e2) - c);
    const int16_t dy2 = static_cast<int16_t>(cell_row(e2) - r);
    const int16_t other = static_cast<int16_t>(100 - ratio);
    const int16_t mx = halved_sum(weighted(dx1, ratio), weighted(dx2, other));
    const int16_t my = halved_sum(weighted(dy1, ratio), weighted(dy2, other));
    return cell_position{static_cast<int16_t>(c + mx), static_cast<int16_t>(r + my)};
}

cell_position mix_cell(const mix_map& map, mixing_counters& counters, uint16_t e1, uint16_t e2, int16_t c, int16_t r,
                       int16_t leak_1_to_2, int16_t leak_2_to_1) {
    const int16_t bit = mix_map_bit(map, c, r);
    const uint16_t entry = bit == 0 ? e1 : e2;
    cell_position position{cell_column(entry), cell_row(entry)};
    const int16_t leak_draw = scale_draw(random15(), 100);
    bool leaks;
    int16_t wanted_region;
    // Each region leaks into the other's cells: input1's cells take the
    // second -l number, input2's cells the first.
    if (bit == 0) {
        ++counters.cells_1;
        leaks = leak_draw < leak_2_to_1;
        wanted_region = leaks ? 1 : 0;
    } else {
        ++counters.cells_2;
        leaks = leak_draw < leak_1_to_2;
        wanted_region = leaks ? 0 : 1;
    }
    // Changes position only when a wanted cell is found. A drawn leak that finds none keeps the
    // entry's own position and is not counted.
    const int16_t found = find_in_region(map, wanted_region, position.x, position.y);
    // Leaked: the position ends in the other region, either because the leak
    // succeeded or because the own region could not be reached.
    if (leaks == (found == 1)) {
        if (bit == 0) {
            ++counters.leaked_1;
        } else {
            ++counters.leaked_2;
        }
    }
    return position;
}

mixing_report_text mixing_report(mixing_counters counters) {
    mixing_report_text report;
    const int ratio_length = std::snprintf(report.text, sizeof report.text, "Actual tables ratio: %ld.\n",
                                           static_cast<long>(counters.cells_1 * 100 / TABLE_CELLS));
    // Replaced only after the ratio line has used the true count. An input without cells has no
    // leaks either, so its line shows 0 * 100 / 1 = 0.
    if (counters.cells_1 == 0) counters.cells_1 = 1;
    if (counters.cells_2 == 0) counters.cells_2 = 1;
    std::snprintf(report.text + ratio_length, sizeof report.text - static_cast<size_t>(ratio_length),
                  "Actual leak percentage: %ld, %ld.\n", static_cast<long>(counters.leaked_1 * 100 / counters.cells_1),
                  static_cast<long>(counters.leaked_2 * 100 / counters.cells_2));
    return report;
}
