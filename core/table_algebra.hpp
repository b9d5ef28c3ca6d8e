// The algebra of tables, in memory: composing, repeating, inverting,
// mirroring, shifting, scaling, blending, masking and comparing. Nothing
// here reads a file or prints; tablemath's main.cpp does that.
//
// A table is a pull map: one frame of table T shows at cell c what was at
// cell T[c]. Positions are cells, x = index mod 320, y = index div 320; a
// position that leaves the grid follows the edge rule of -w, and every
// table made here names cells inside the grid only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "numbers.hpp"
#include "source_cells.hpp"
#include "table.hpp"
#include "table_words.hpp"


// Per cell, 1 where an edge rule decided the cell's entry: its position, or
// a position it was made from, had left the grid (an input's entry of
// 65280 and above included). The summaries count these cells, so that no
// count exceeds the cells of the output.
using edge_marks = std::vector<uint8_t>;

// Every cell names itself.
table_entries identity_entries();

// Brings a position into the grid by the edge rule; `own` is the cell the
// position is for (-w self keeps it). Adds one to `outside` when the
// position had left the grid.
uint16_t fit_position(int x, int y, uint16_t own, edge_rule rule, long& outside);

// An input's entries of 65280 and above name row 204, one row past the top:
// they follow the edge rule like any position outside the grid. Returns how
// many there were; marks them when `marks` is given.
// (marks stay empty while no entry is outside: "none").
long bring_into_grid(table_entries& table, edge_rule rule, edge_marks* marks = nullptr);
long marked_cells(const edge_marks& marks);
// The marks, or all zero for none (nullptr or empty).
edge_marks marks_or_none(const edge_marks* marks);

// The operations below take tables in the grid and, where given, the marks
// of their cells; they count (`outside`, `decided`) the cells of the output
// that an edge rule decided, theirs or the inputs' that the output takes.

// One table doing first's frame, then second's: first[second].
table_entries compose(const table_entries& first, const table_entries& second);

// then's tables composed one at a time as they are read, each in one pass:
// every entry brought into the grid by the rule and looked up at once, the
// marks carried along in the same words.
struct table_composer {
    edge_rule rule = edge_rule::wrap;
    bool started = false;          // a table has come
    table_entries composed;           // so far, while no cell is marked
    std::vector<uint32_t> packed;  // once one is: entry | decided << 16 | rounded << 17
};
// The table as read, or in the grid with the marks of its cells: those an
// edge rule decided, and those rounded from a field (place_field). The
// table is used up: it holds the composition, in place, while no cell is
// marked.
void compose_next(table_composer& composer, table_entries& table, const edge_marks* decided = nullptr,
                  const edge_marks* rounded = nullptr);
// The composed table, and how many of its cells an edge rule decided and
// how many came from a rounded source.
table_entries composed_table(table_composer& composer, long& decided, long& rounded);

// `times` frames of the table in one (1 or more), by squaring; counts the
// compositions done.
table_entries repeat_table(const table_entries& table, int times, int& compositions, const edge_marks* marks = nullptr,
                        long* decided = nullptr);

struct inversion_figures {
    long named = 0;      // cells that some cell names: they get that cell back
    long borrowed = 0;   // cells nobody names: they take a neighbour's offset
    long outside = 0;    // cells an edge rule decided: borrowed offsets that left the grid, marked namers
};

// Undoes the table where it can. A cell s that some cells name gets the one
// nearest to s (ties: the lowest index); a cell nobody names takes the
// offset of the nearest cell that got one (ties: the lowest index).
// Distances are straight across the grid, never round its edges.
table_entries invert_table(const table_entries& table, edge_rule rule, inversion_figures& figures,
                        const edge_marks* marks = nullptr);

// The effect seen in a mirror: F[table[F]], F flipping the columns (x),
// the rows (y) or both.
table_entries mirror_table(const table_entries& table, mirror_axis axis, const edge_marks* marks = nullptr,
                           long* decided = nullptr);
// The same in the table's own memory; returns how many cells the marks
// give the mirror image (as many as they mark: the mirror moves cells).
long mirror_in_place(table_entries& table, mirror_axis axis, const edge_marks* marks = nullptr);

// The effect moved by dx columns and dy rows (toward higher rows, up the
// screen): result[c] = table[c - d] + d. Under -w zero and self a cell
// whose source c - d leaves the grid is cell 0 or itself. Counts the cells
// for which either position left the grid.
table_entries shift_table(const table_entries& table, int dx, int dy, edge_rule rule, long& outside,
                       const edge_marks* marks = nullptr);

// The offset from a cell to the cell it names; under -w wrap the short way
// round the torus (-160..160 columns, -102..102 rows; an offset of exactly
// half the grid the straight way).
struct cell_offset {
    int dx;
    int dy;
};
cell_offset offset_of(int32_t cell, uint16_t entry, edge_rule rule);

// n / d rounded half away from zero, d > 0.
int64_t divide_rounding_half_away(int64_t n, int64_t d);

// Every motion `factor` times as long: source = c + factor (table[c] - c),
// the motion rounded half away from zero (so that mirroring and scaling
// commute).
table_entries scale_table(const table_entries& table, decimal_number factor, edge_rule rule, long& outside,
                       const edge_marks* marks = nullptr);

// The weighted motion: c + share % of a's offset + (100 - share) % of b's,
// the motion rounded once, half away from zero. share is a percentage from
// 0 to 100 with decimals, exactly.
table_entries blend_tables(const table_entries& a, const table_entries& b, decimal_number share, edge_rule rule, long& outside,
                        const edge_marks* a_marks = nullptr, const edge_marks* b_marks = nullptr);

// The i-th value of SplitMix64 started from seed (i = 0 the first): the
// seeded source of soft masks, one value per cell, whatever the order.
uint64_t splitmix64_value(uint64_t seed, uint32_t i);

// A draw from 0 to 254 for the cell: a's entry is taken when it is below
// the cell's grey, so with the chance grey / 255.
uint32_t soft_mask_draw(uint64_t seed, uint32_t cell);

// a's entry where the grey (one byte per cell, file order) is light, b's
// elsewhere. Hard: light is 128 or more. Soft: a's with chance grey / 255.
// Counts the cells taken from a.
std::vector<uint8_t> mask_choice(const std::vector<uint8_t>& grey, bool soft, uint64_t seed, long& from_a);
table_entries mask_tables(const table_entries& a, const table_entries& b, const std::vector<uint8_t>& grey, bool soft,
                       uint64_t seed, long& from_a, const edge_marks* a_marks = nullptr,
                       const edge_marks* b_marks = nullptr, long* decided = nullptr);
// The same into a's memory; returns how many of the cells the marks of the
// table each came from decided.
long mask_in_place(table_entries& a, const table_entries& b, const std::vector<uint8_t>& grey, bool soft, uint64_t seed,
                   long& from_a, const edge_marks* a_marks = nullptr, const edge_marks* b_marks = nullptr);

// Fields in, one rounding out. A field of another tool (a flow, a field of
// numpy, an ST map, a displacement map) says where each cell's picture
// comes from as a position between cells; the operations on motions and
// moves below take those positions as they are and the output rounds each
// once (place_field), as a motion from its own cell, the edge rule deciding
// what left the grid. A table is a field of whole positions.
struct source_field {
    std::vector<double> column, row;  // TABLE_CELLS each; NaN where the field knows no source
    edge_marks decided;               // cells an edge rule decided already
};
source_field field_of_table(const table_entries& table, const edge_marks* marks = nullptr);
// As scale_table and blend_tables (under wrap an offset of any length the
// short way round), mirror_table, shift_table and mask_tables, on positions.
source_field scale_field(const source_field& field, decimal_number factor, edge_rule rule);
source_field blend_fields(const source_field& a, const source_field& b, decimal_number share, edge_rule rule);
source_field mirror_field(const source_field& field, mirror_axis axis);
source_field shift_field(const source_field& field, int dx, int dy, edge_rule rule);
source_field mask_fields(const source_field& a, const source_field& b, const std::vector<uint8_t>& grey, bool soft,
                         uint64_t seed, long& from_a);
// The table of the field: each position rounded to the nearest cell as a
// motion (round_motion), outside the grid or not finite by the edge rule
// (source_cells.hpp). Marks the cells an edge rule decided, here or before,
// and the cells whose position was no whole cell.
table_entries place_field(const source_field& field, edge_rule rule, edge_marks& decided, edge_marks& rounded);

struct table_comparison {
    long differing = 0;
    double mean_distance = 0;   // between the cells that differing entries name
    double longest_distance = 0;
    long first = -1;            // the first differing cell, or -1
};

// Compares entry by entry as they are (65280 and above: row 204).
table_comparison compare_tables(const table_entries& a, const table_entries& b);

// After how many frames a table's animation repeats, whatever the start
// picture: from frame `lead_in` on, frame n + `cycle` is frame n, and no
// smaller pair does that. Frame n shows at cell c what the start picture
// had at table^n[c], so the lead-in is the longest run of a cell into a
// cycle of the table's map and the cycle is the least common multiple of
// the lengths of its cycles. An entry of 65280 or more names no cell: the
// cell turns black and stays black, as tablepreview and the page draw it.
// Both numbers are exact decimal texts: the cycle of a permutation can
// have hundreds of digits.
struct table_period {
    std::string lead_in;  // frames, "0" when the start picture is on the loop
    std::string cycle;    // frames, "1" for a table whose every cell runs into a still cell
    long cycles = 0;           // cycles of cells (the black of outside entries is none)
    long cells_on_cycles = 0;  // cells that come back to themselves
    long longest_cycle = 0;    // cells in the longest cycle, 0 when there is none
    // True when the cycle is at most `limit` frames; frames then holds it.
    bool fits_frames(long limit, long& frames) const;
    // True when the start picture comes back: a loop of `cycle` frames from
    // the first one on is seamless.
    bool loops_from_start() const { return lead_in == "0"; }
};

table_period period_of(const table_entries& table);
