// tablemath's algebra and argument reader in memory: the algebraic laws as a
// table of cases over several tables, the choices that the laws do not pin
// (ties, rounding, the short way round, the edges), and the words refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "formats.hpp"
#include "math_arguments.hpp"
#include "math_operations.hpp"
#include "table_algebra.hpp"
#include "table_support.hpp"

namespace {

// The formats' extensions from their rows, each once without its dot, as a
// refusal lists them: "tab, npy, flo or png", the first with `first_note`
// after it.
std::string listed_formats(const std::string& first_note) {
    // The words keep the order in which the rows first name them, because a refusal prints them in
    // that order and the tests compare the whole line.
    std::vector<std::string> words;
    for (const file_format& format : file_formats()) {
        // Every extension in the rows begins with its dot, so one past the start is the bare word:
        // ".npy" gives "npy".
        const std::string word = format.extension + 1;
        // Several rows may share one extension, so a word already in the list is passed over; the
        // list is short enough for a linear search.
        if (std::find(words.begin(), words.end(), word) == words.end()) words.push_back(word);
    }
    std::string text;
    for (size_t i = 0; i < words.size(); ++i) {
        // The first word is tested before the last one, so a single format gets no separator in
        // front. With four words the separators are nothing, ", ", ", " and " or ". Only the first
        // word carries the note, which marks it as the default.
        text += (i == 0 ? "" : i + 1 == words.size() ? " or " : ", ") + words[i] + (i == 0 ? first_note : "");
    }
    return text;
}

// The same seed gives the same table on every platform, since the standard fixes mt19937's
// sequence. The remainder keeps each entry below TABLE_CELLS, so no edge rule is needed to read
// it. Some cells are named several times and others by nobody, which makes this the many-to-one
// case.
table_entries random_table(uint32_t seed) {
    std::mt19937 random(seed);
    table_entries table(TABLE_CELLS);
    for (uint16_t& entry : table) entry = static_cast<uint16_t>(random() % static_cast<uint32_t>(TABLE_CELLS));
    return table;
}

// Shuffling the identity keeps each cell number exactly once, so the table is one-to-one and can
// be inverted exactly. How std::shuffle draws its numbers is left to the library, so tests may
// rely on that property but not on particular entries.
table_entries random_permutation(uint32_t seed) {
    table_entries table = identity_entries();
    std::shuffle(table.begin(), table.end(), std::mt19937(seed));
    return table;
}

// A quarter turn of the square of half side `half` around (cx, cy); the
// other cells name themselves. One-to-one.
table_entries quarter_turn(int cx, int cy, int half) {
    // The square must lie inside the grid, since the loops write to its cells without a check.
    // quarter_turn(30, 30, 30) goes right to the edge, with columns and rows 0 to 60.
    table_entries table = identity_entries();
    for (int y = cy - half; y <= cy + half; ++y) {
        for (int x = cx - half; x <= cx + half; ++x) {
            // A cell (u, v) away from the centre names the cell (-v, u) away: around (100, 90),
            // cell (101, 90) names (100, 91). The square maps onto itself, so each of its cells is
            // named once, and the centre names itself.
            table[static_cast<size_t>(y * TABLE_WIDTH + x)] =
                cell_index(static_cast<int16_t>(cx - (y - cy)), static_cast<int16_t>(cy + (x - cx)));
        }
    }
    return table;
}

// Cells name the cell (dx, dy) away round the edges: one-to-one.
table_entries wrapping_shift(int dx, int dy) {
    table_entries table(TABLE_CELLS);
    for (int y = 0; y < TABLE_HEIGHT; ++y) {
        for (int x = 0; x < TABLE_WIDTH; ++x) {
            // The remainder of a negative number is negative in C++, so one width or height is
            // added first. With dy = -9, row 0 gives (0 - 9 + 204) % 204 = 195. This holds for
            // shifts down to minus one whole width or height.
            table[static_cast<size_t>(y * TABLE_WIDTH + x)] = cell_index(
                static_cast<int16_t>((x + dx + TABLE_WIDTH) % TABLE_WIDTH),
                static_cast<int16_t>((y + dy + TABLE_HEIGHT) % TABLE_HEIGHT));
        }
    }
    return table;
}

// Cell i of the result is a[b[i]]: the later table b is looked up first and its entry then read in
// a. The order matters, as the fold and flip checks further down show.
table_entries then(const table_entries& a, const table_entries& b) { return compose(a, b); }

// repeat_table also reports how many compositions it took; the laws compare tables only, so the
// count is dropped here.
table_entries repeated(const table_entries& a, int times) {
    int compositions = 0;
    return repeat_table(a, times, compositions);
}

// The factor is passed as a fraction, not as a floating-point number, so a product that ends in
// exactly one half can be tested as such. The fraction need not be in lowest terms: 10/10 stands
// for 1.
table_entries scaled(const table_entries& a, int64_t numerator, int64_t denominator, edge_rule rule) {
    long outside = 0;
    return scale_table(a, decimal_number{numerator, denominator}, rule, outside);
}

// The percentage is the share of a, and b gets the rest: 100 gives a and 0 gives b. The default
// rule wraps, which also makes the offsets be measured the short way round.
table_entries blended(const table_entries& a, const table_entries& b, int percent, edge_rule rule = edge_rule::wrap) {
    long outside = 0;
    return blend_tables(a, b, decimal_number{percent, 1}, rule, outside);
}

// For tests that look at the entries only; those that check how many cells left the grid call
// shift_table themselves.
table_entries shifted(const table_entries& a, int dx, int dy, edge_rule rule = edge_rule::wrap) {
    long outside = 0;
    return shift_table(a, dx, dy, rule, outside);
}

// Drops the figures on named and borrowed cells; the tests that check them call invert_table
// directly.
table_entries inverted(const table_entries& a, edge_rule rule = edge_rule::wrap) {
    inversion_figures figures;
    return invert_table(a, rule, figures);
}

// One grey covers the whole grid. Without soft the grey is a threshold, 128 and above taking a and
// 127 and below taking b; with soft it is a chance, drawn from the fixed seed 5, so each run gives
// the same choice.
table_entries masked(const table_entries& a, const table_entries& b, uint8_t grey, bool soft) {
    long from_a = 0;
    return mask_tables(a, b, std::vector<uint8_t>(TABLE_CELLS, grey), soft, 5, from_a);
}

// Each law is a pair of functions that build its two sides from the same table, and every law runs
// on every table. To add a law, add a row; to try the laws on another kind of table, add it to the
// list of tables.
TEST(TableAlgebra, LawsHoldForEveryTable) {
    // The tables differ in what could break a law: many-to-one entries, a full permutation, cells
    // held at the edge by a shift, a local motion amid cells that name themselves, and no motion
    // at all.
    const std::vector<std::pair<std::string, table_entries>> tables = {
        {"random", random_table(1)},           {"permutation", random_permutation(2)},
        {"shift", shifted_table(-7, 3)},       {"quarter turn", quarter_turn(100, 90, 40)},
        {"identity", identity_entries()},
    };
    // The second operand of the laws with two tables. The lambdas hold it by reference, so it must
    // be declared before the laws and outlive them.
    const table_entries other = random_table(3);
    const struct {
        std::string law;
        std::function<table_entries(const table_entries&)> left, right;
    } laws[] = {
        {"then A identity = A", [](const table_entries& a) { return then(a, identity_entries()); },
         [](const table_entries& a) { return a; }},
        {"then identity A = A", [](const table_entries& a) { return then(identity_entries(), a); },
         [](const table_entries& a) { return a; }},
        {"then is associative", [&](const table_entries& a) { return then(then(a, other), a); },
         [&](const table_entries& a) { return then(a, then(other, a)); }},
        {"repeat 1 A = A", [](const table_entries& a) { return repeated(a, 1); }, [](const table_entries& a) { return a; }},
        {"repeat 2 A = then A A", [](const table_entries& a) { return repeated(a, 2); },
         [](const table_entries& a) { return then(a, a); }},
        {"repeat 7 A = then A A A A A A A", [](const table_entries& a) { return repeated(a, 7); },
         [](const table_entries& a) {
             // The slow way to seven: the copy counts as the first A and the loop adds six more.
             // It checks repeat_table against plain composition for a count that is not a power of
             // two.
             table_entries r = a;
             for (int i = 1; i < 7; ++i) r = then(r, a);
             return r;
         }},
        {"repeat 10000 A = then (repeat 5000 A) (repeat 5000 A)", [](const table_entries& a) { return repeated(a, 10000); },
         [](const table_entries& a) { return then(repeated(a, 5000), repeated(a, 5000)); }},
        {"mirror x (mirror x A) = A", [](const table_entries& a) { return mirror_table(mirror_table(a, mirror_axis::x), mirror_axis::x); },
         [](const table_entries& a) { return a; }},
        {"mirror y (mirror y A) = A", [](const table_entries& a) { return mirror_table(mirror_table(a, mirror_axis::y), mirror_axis::y); },
         [](const table_entries& a) { return a; }},
        {"mirror xy A = mirror x (mirror y A)", [](const table_entries& a) { return mirror_table(a, mirror_axis::xy); },
         [](const table_entries& a) { return mirror_table(mirror_table(a, mirror_axis::y), mirror_axis::x); }},
        {"scale 1 A = A, wrap", [](const table_entries& a) { return scaled(a, 1, 1, edge_rule::wrap); },
         [](const table_entries& a) { return a; }},
        {"scale 1 A = A, clamp", [](const table_entries& a) { return scaled(a, 10, 10, edge_rule::clamp); },
         [](const table_entries& a) { return a; }},
        {"scale 0 A = identity", [](const table_entries& a) { return scaled(a, 0, 1000, edge_rule::zero); },
         [](const table_entries&) { return identity_entries(); }},
        {"blend 50 A A = A", [](const table_entries& a) { return blended(a, a, 50); }, [](const table_entries& a) { return a; }},
        {"blend 37 A A = A, self", [](const table_entries& a) { return blended(a, a, 37, edge_rule::self); },
         [](const table_entries& a) { return a; }},
        {"blend 100 A B = A", [&](const table_entries& a) { return blended(a, other, 100); },
         [](const table_entries& a) { return a; }},
        {"blend 0 A B = B", [&](const table_entries& a) { return blended(a, other, 0); },
         [&](const table_entries&) { return other; }},
        {"shift 0 0 A = A", [](const table_entries& a) { return shifted(a, 0, 0, edge_rule::clamp); },
         [](const table_entries& a) { return a; }},
        {"shift -DX -DY (shift DX DY A) = A, wrap", [](const table_entries& a) { return shifted(shifted(a, 50, -30), -50, 30); },
         [](const table_entries& a) { return a; }},
        {"mask white A B = A", [&](const table_entries& a) { return masked(a, other, 128, false); },
         [](const table_entries& a) { return a; }},
        {"mask black A B = B", [&](const table_entries& a) { return masked(a, other, 127, false); },
         [&](const table_entries&) { return other; }},
        {"soft mask 255 A B = A", [&](const table_entries& a) { return masked(a, other, 255, true); },
         [](const table_entries& a) { return a; }},
        {"soft mask 0 A B = B", [&](const table_entries& a) { return masked(a, other, 0, true); },
         [&](const table_entries&) { return other; }},
    };
    for (const auto& [name, table] : tables) {
        for (const auto& law : laws) {
            // Whole tables are compared, so one differing cell fails the law. EXPECT lets the
            // remaining laws and tables run, and the message names both the law and the table.
            EXPECT_EQ(law.left(table), law.right(table)) << law.law << " for " << name;
        }
        // Checked once per table and outside the list, because its result is a count and not a
        // table.
        EXPECT_EQ(compare_tables(table, table).differing, 0) << "compare A A for " << name;
    }
}

// Motions are rounded, not positions: an effect and its mirror image round
// alike, so mirroring commutes with scaling and blending, for every factor
// and share on every axis. (Not under -w zero: cell 0 is no mirror image of
// itself.) The table holds offsets of every length: random ones, and in
// every fourth row offsets of exactly half the grid round the edges.
TEST(TableAlgebra, MirroringCommutesWithScalingAndBlending) {
    // Starting from random entries gives offsets of many lengths and both signs; the loop then
    // overwrites every fourth row.
    table_entries table = random_table(7);
    for (size_t c = 0; c < table.size(); ++c) {
        const int x = static_cast<int>(c % TABLE_WIDTH), y = static_cast<int>(c / TABLE_WIDTH);
        if (y % 4 != 0) continue;
        // The remainder of c by 3 chooses the direction: 0 moves 160 columns, 1 moves 102 rows and
        // 2 moves both. These are half of 320 and half of 204, where both ways round are equally
        // long, so the sign chosen for the offset has to agree with the mirrored table.
        table[c] = cell_index(static_cast<int16_t>((x + 160 * (c % 3 != 1)) % TABLE_WIDTH),
                              static_cast<int16_t>((y + 102 * (c % 3 != 0)) % TABLE_HEIGHT));
    }
    const table_entries other = random_permutation(8);
    std::vector<decimal_number> factors;
    // Tenths from -3.0 to 3.0, zero included. Many offsets times such a factor end in exactly one
    // half, as 5 times 0.1 does, and the rounding of halves is what mirroring could upset.
    for (int64_t tenths = -30; tenths <= 30; ++tenths) factors.push_back({tenths, 10});
    // Odd eighths from -17/8 to 17/8, which meet one half at other offsets: 4 times 1/8 is 0.5.
    for (int64_t eighths = -17; eighths <= 17; eighths += 2) factors.push_back({eighths, 8});
    // The limits of the factor, values with six decimals, and two fractions aimed at the half-grid
    // offsets: 160 times 1/320 is 0.5, and 102 times 5/204 is 2.5.
    for (const decimal_number factor : {decimal_number{-100, 1}, decimal_number{100, 1}, decimal_number{-375, 10},
                                        decimal_number{333333, 1000000}, decimal_number{-99999999, 1000000},
                                        decimal_number{1, 320}, decimal_number{5, 204}}) {
        factors.push_back(factor);
    }
    for (mirror_axis axis : {mirror_axis::x, mirror_axis::y, mirror_axis::xy}) {
        // Both operands are mirrored once per axis and reused for every rule, factor and share,
        // since mirroring depends on none of these.
        const table_entries mirrored = mirror_table(table, axis);
        const table_entries other_mirrored = mirror_table(other, axis);
        for (edge_rule rule : {edge_rule::wrap, edge_rule::clamp, edge_rule::self}) {
            for (const decimal_number factor : factors) {
                // Mirroring the scaled table must equal scaling the mirrored one. ASSERT leaves
                // the test at the first mismatch, which matters with 86 factors for each of nine
                // pairs of axis and rule, every one a comparison of whole tables.
                ASSERT_EQ(mirror_table(scaled(table, factor.numerator, factor.denominator, rule), axis),
                          scaled(mirrored, factor.numerator, factor.denominator, rule))
                    << "mirror " << static_cast<int>(axis) << " (scale " << factor.numerator << "/"
                    << factor.denominator << ", edges " << edge_rule_word(rule) << ")";
            }
            // All 101 whole shares are tried. Both tables have to be mirrored on the right-hand
            // side, because the blend weighs the motions of both.
            for (int percent = 0; percent <= 100; ++percent) {
                ASSERT_EQ(mirror_table(blended(table, other, percent, rule), axis),
                          blended(mirrored, other_mirrored, percent, rule))
                    << "mirror " << static_cast<int>(axis) << " (blend " << percent << ", edges "
                    << edge_rule_word(rule) << ")";
            }
        }
    }
}

// then A (invert A) is the identity wherever A is one-to-one, under every
// edge rule; and inverting twice gives A back.
TEST(TableAlgebra, InvertingAOneToOneTableUndoesIt) {
    // Four ways to be one-to-one: a turn well inside the grid, one that touches two edges, a shift
    // that crosses the edges, and a permutation with no pattern. Only on such tables does the
    // inverse undo the table in both orders.
    const std::vector<table_entries> one_to_one = {quarter_turn(160, 102, 60), quarter_turn(30, 30, 30),
                                                wrapping_shift(5, -9), random_permutation(4)};
    for (size_t i = 0; i < one_to_one.size(); ++i) {
        for (edge_rule rule : {edge_rule::wrap, edge_rule::clamp, edge_rule::zero, edge_rule::self}) {
            inversion_figures figures;
            const table_entries inverse = invert_table(one_to_one[i], rule, figures);
            // Every cell is named by some other or by itself, so no cell has to borrow an offset
            // from a neighbour. That is why the result is the same under all four edge rules.
            EXPECT_EQ(figures.named, TABLE_CELLS) << i;
            // The inverse is checked on both sides, since composition depends on the order and an
            // inverse on one side alone would not show that each cell is matched with exactly one
            // other.
            EXPECT_EQ(then(one_to_one[i], inverse), identity_entries()) << i;
            EXPECT_EQ(then(inverse, one_to_one[i]), identity_entries()) << i;
            EXPECT_EQ(inverted(inverse, rule), one_to_one[i]) << i;
        }
    }
}

TEST(TableAlgebra, InvertingWhereCellsNameTheSameCellOrNone) {
    // A shift without wrapping: column 0 is named by nobody, column 319 by
    // two cells (itself and column 318).
    const table_entries right = shifted_table(1, 0);
    inversion_figures figures;
    const table_entries inverse = invert_table(right, edge_rule::clamp, figures);
    // One column of 204 cells is named by nobody, which leaves 65280 - 204 = 65076 named cells;
    // the next check expects those 204 to borrow.
    EXPECT_EQ(figures.named, TABLE_CELLS - TABLE_HEIGHT);
    EXPECT_EQ(figures.borrowed, TABLE_HEIGHT);
    EXPECT_EQ(entry_at(inverse, 319, 7), cell_index(319, 7)) << "the nearer of the two cells that name it: itself";
    // The plain case: column 99 alone names column 100, so the inverse leads back to it.
    EXPECT_EQ(entry_at(inverse, 100, 7), cell_index(99, 7));
    EXPECT_EQ(entry_at(inverse, 0, 7), cell_index(0, 7)) << "column 1's offset -1, clamped";
    // Column 0 takes over column 1's offset of -1 and would land in column -1. The rule decides
    // each of these 204 cells, so they all count as outside.
    EXPECT_EQ(figures.outside, TABLE_HEIGHT);

    // Ties: cells 10 and 12 of row 50 both name 11, 11 names another cell,
    // and nobody names 10 or 12.
    table_entries tie = identity_entries();
    // Cells 10 and 12 lie one step either side of cell 11, so distance cannot decide between them
    // and the lower index has to.
    tie[static_cast<size_t>(50 * TABLE_WIDTH + 10)] = cell_index(11, 50);
    tie[static_cast<size_t>(50 * TABLE_WIDTH + 12)] = cell_index(11, 50);
    // If cell 11 went on naming itself it would be its own nearest source at distance 0, and there
    // would be no tie to test.
    tie[static_cast<size_t>(50 * TABLE_WIDTH + 11)] = cell_index(11, 60);
    const table_entries untied = inverted(tie, edge_rule::wrap);
    EXPECT_EQ(entry_at(untied, 11, 50), cell_index(10, 50)) << "equally near: the lower index";
    // Cell 10's nearest named cells: 9 and 11 (one away), and (10, 49) and
    // (10, 51); the lowest index is (10, 49), which names itself.
    EXPECT_EQ(entry_at(untied, 10, 50), cell_index(10, 50));
    // As for cell 10, the nearest named cell with the lowest index is the one in row 49, here (12,
    // 49). It names itself, so the borrowed offset is zero and cell 12 stays where it is.
    EXPECT_EQ(entry_at(untied, 12, 50), cell_index(12, 50));

    // Two named cells only, both two away from (10, 50): (9, 51), searched
    // first, and (11, 49), the lower index, which names itself.
    table_entries two(TABLE_CELLS, cell_index(11, 49));
    // Cell 0 is the only one that names (9, 51), so the inverse there has the offset (-9, -51).
    // Borrowing it would send (10, 50) to (1, -1), off the grid, while (11, 49) gives an offset of
    // zero.
    two[0] = cell_index(9, 51);
    EXPECT_EQ(entry_at(inverted(two), 10, 50), cell_index(10, 50)) << "not (9, 51)'s offset, (-9, -51)";
}

// The centre of a swirl moves with the shift, up the screen for positive rows.
TEST(TableAlgebra, ShiftingMovesTheCentre) {
    const table_entries turn = quarter_turn(100, 90, 20);
    // The expected table is the same turn built around (100 + 30, 90 + 12). Under self a cell
    // whose source lies off the grid names itself, just as the cells outside the expected square
    // do; under zero such cells would name cell 0.
    const table_entries moved = shifted(turn, 30, 12, edge_rule::self);
    EXPECT_EQ(moved, quarter_turn(130, 102, 20));
    long outside = 0;
    // Cell x takes its motion from column x - 319, which is inside the grid for x = 319 alone. Its
    // source, column 0, names itself in the clamped shift, so moved by 319 it names column 319.
    const table_entries off = shift_table(shifted_table(-1, 0), 319, 0, edge_rule::zero, outside);
    EXPECT_EQ(entry_at(off, 0, 0), 0) << "every source but column 319's leaves the grid";
    EXPECT_EQ(entry_at(off, 319, 5), cell_index(319, 5)) << "column 0 names itself there, moved by 319";
    // 65280 - 204 = 65076 cells, all but the last column, have their source off the grid.
    EXPECT_EQ(outside, TABLE_CELLS - TABLE_HEIGHT);
    // A cell whose source and target both leave the grid counts once: in
    // last_column every cell names its row's last column, so moved one right
    // every target leaves, and column 0's source as well.
    table_entries last_column(TABLE_CELLS);
    for (int y = 0; y < TABLE_HEIGHT; ++y) {
        for (int x = 0; x < TABLE_WIDTH; ++x) last_column[static_cast<size_t>(cell_index(x, y))] = cell_index(TABLE_WIDTH - 1, y);
    }
    // Tables whose one edge names the other: moved one across that edge,
    // the first column (row) counts by its source alone, the last by its
    // target alone.
    table_entries top_row(TABLE_CELLS), next_column(TABLE_CELLS), next_row(TABLE_CELLS);
    for (int y = 0; y < TABLE_HEIGHT; ++y) {
        for (int x = 0; x < TABLE_WIDTH; ++x) {
            const size_t cell = static_cast<size_t>(cell_index(x, y));
            // Row 203 is the top of the picture, as rows count upward; moved one up, each target
            // would lie in row 204.
            top_row[cell] = cell_index(x, TABLE_HEIGHT - 1);
            // The remainder makes the last column name the first. Moved one right, column 0 looks
            // for its source in column -1, and column 319 gets the target 320: two columns, 408
            // cells.
            next_column[cell] = cell_index((x + 1) % TABLE_WIDTH, y);
            next_row[cell] = cell_index(x, (y + 1) % TABLE_HEIGHT);
        }
    }
    const struct {
        const char* what;
        // A reference, so the rows share the tables built above without copying them; those tables
        // must outlive the array.
        const table_entries& table;
        int dx, dy;
        long outside;
    } counted[] = {
        {"the last column, one right", last_column, 1, 0, TABLE_CELLS},
        {"the top row, one up", top_row, 0, 1, TABLE_CELLS},
        {"the next column, one right", next_column, 1, 0, 2 * TABLE_HEIGHT},
        {"the next row, one up", next_row, 0, 1, 2 * TABLE_WIDTH},
    };
    for (const auto& c : counted) {
        for (edge_rule rule : {edge_rule::wrap, edge_rule::clamp, edge_rule::zero, edge_rule::self}) {
            // Only the count matters here, so the table is dropped. The variable is not reset
            // between calls, so the expected numbers hold only if shift_table assigns the count
            // afresh and does not add to it.
            shift_table(c.table, c.dx, c.dy, rule, outside);
            // The count is the same under all four rules: it tells how many cells needed the rule,
            // not what the rule made of them.
            EXPECT_EQ(outside, c.outside) << c.what << ", rule " << static_cast<int>(rule);
        }
    }
}

TEST(TableAlgebra, ScalingRoundsTheMotionAndWrapsTheShortWay) {
    // Four cells move by one step, two of them across an edge; all others have offset zero, which
    // no factor changes.
    table_entries table = identity_entries();
    table[static_cast<size_t>(10 * TABLE_WIDTH + 10)] = cell_index(11, 10);  // one right
    table[static_cast<size_t>(10 * TABLE_WIDTH + 20)] = cell_index(19, 10);  // one left
    table[static_cast<size_t>(10 * TABLE_WIDTH + 0)] = cell_index(319, 10);  // one left, round the edge
    table[static_cast<size_t>(0 * TABLE_WIDTH + 5)] = cell_index(5, 203);    // one down, round the edge
    const table_entries half = scaled(table, 5, 10, edge_rule::wrap);
    // Halves round away from zero in both directions. Rounding the position instead would take
    // 19.5 to 20 and so lose the motion to the left.
    EXPECT_EQ(entry_at(half, 10, 10), cell_index(11, 10)) << "+0.5 rounds to +1: 11";
    EXPECT_EQ(entry_at(half, 20, 10), cell_index(19, 10)) << "-0.5 rounds to -1: 19, not 20";
    const table_entries twice = scaled(table, 2, 1, edge_rule::wrap);
    // Under wrap the offset from column 0 to 319 is -1 and not +319, so twice it is -2, which
    // wraps to 318. The row case below goes the same way: from row 0, -2 gives 202.
    EXPECT_EQ(entry_at(twice, 0, 10), cell_index(318, 10)) << "-1 the short way, twice, wrapped";
    EXPECT_EQ(entry_at(twice, 5, 0), cell_index(5, 202));
    const table_entries clamped = scaled(table, 2, 1, edge_rule::clamp);
    // Under clamp the grid has edges and the same entry is a motion of +319. Twice that is 638,
    // which is held at column 319.
    EXPECT_EQ(entry_at(clamped, 0, 10), cell_index(319, 10)) << "no torus: +319, twice, clamped";
    const table_entries back = scaled(table, -3, 1, edge_rule::wrap);
    // A negative factor turns the motion round: +1 becomes -3, from column 10 to 7. At column 0
    // the short way -1 becomes +3, which leads to column 3.
    EXPECT_EQ(entry_at(back, 10, 10), cell_index(7, 10));
    EXPECT_EQ(entry_at(back, 0, 10), cell_index(3, 10));
    // -0.5 of one right from column 0: -0.5 rounds away from zero, to -1.
    table_entries edge = identity_entries();
    edge[static_cast<size_t>(3 * TABLE_WIDTH)] = cell_index(1, 3);
    // The rounded motion of -1 leaves column 0 on the left. Wrap brings it in at column 319; under
    // self the cell gives up the motion and names itself.
    EXPECT_EQ(entry_at(scaled(edge, -5, 10, edge_rule::wrap), 0, 3), cell_index(319, 3));
    EXPECT_EQ(entry_at(scaled(edge, -5, 10, edge_rule::self), 0, 3), cell_index(0, 3));
}

TEST(TableAlgebra, BlendingWeighsTheMotionsAndRoundsOnce) {
    const table_entries right = shifted_table(1, 0), up = shifted_table(0, 1);
    // Each table gives half of its motion, (0.5, 0) and (0, 0.5). They are added before any
    // rounding, and the sum (0.5, 0.5) then rounds away from zero to (1, 1).
    const table_entries half = blended(right, up, 50);
    EXPECT_EQ(entry_at(half, 10, 10), cell_index(11, 11)) << "(10.5, 10.5) rounds to (11, 11)";
    // A third of three columns: 3 times 0.33 is 0.99, which rounds to 1. The identity adds no
    // motion for its 67 percent.
    const table_entries third = blended(shifted_table(3, 0), identity_entries(), 33);
    EXPECT_EQ(entry_at(third, 10, 10), cell_index(11, 10)) << "0.99 of a cell";
    // Round the edge, the short way: -1 and +1 blend to 0, not to 159.
    const table_entries left = wrapping_shift(-1, 0);
    EXPECT_EQ(entry_at(blended(left, wrapping_shift(1, 0), 50), 0, 4), cell_index(0, 4));
}

TEST(TableAlgebra, EntriesOutsideTheGridFollowTheEdgeRule) {
    table_entries table = identity_entries();
    // An entry has 16 bits but the grid has 65280 cells, so the 256 values from 65280 to 65535
    // name no cell. Read as positions they fall in row 204, one row beyond the last.
    table[7] = 65280 + 12;  // column 12 of row 204
    table[8] = 65535;       // column 255 of row 204
    // Wrap and clamp keep the column and change the row only, from 204 to 0 or to 203. Zero gives
    // cell 0, and self gives the number of the cell that holds the entry.
    const struct {
        edge_rule rule;
        uint16_t seventh, eighth;
    } cases[] = {
        {edge_rule::wrap, cell_index(12, 0), cell_index(255, 0)},
        {edge_rule::clamp, cell_index(12, 203), cell_index(255, 203)},
        {edge_rule::zero, 0, 0},
        {edge_rule::self, 7, 8},
    };
    for (const auto& c : cases) {
        // bring_into_grid changes the table in place, so each rule needs a fresh copy; a table
        // fitted once has nothing left to decide.
        table_entries fitted = table;
        EXPECT_EQ(bring_into_grid(fitted, c.rule), 2);
        EXPECT_EQ(fitted[7], c.seventh);
        EXPECT_EQ(fitted[8], c.eighth);
        // An entry inside the grid must stay as it is, here the one right beside the two changed
        // cells.
        EXPECT_EQ(fitted[9], 9);
    }
}

// then's composer reads each table once: in place while no cell is
// marked, entries and marks in one word from the first table that has
// one; the same table as composing the tables brought into the grid, and
// the output's cells that an edge rule decided counted once.
TEST(TableAlgebra, ThenComposesAsTheTablesCome) {
    table_entries outside = random_table(11);
    // Every ninth cell gets an entry outside the grid. As 9 and 256 have no common factor, the
    // remainders run through all 256 values beyond the last cell.
    for (size_t i = 0; i < outside.size(); i += 9) outside[i] = static_cast<uint16_t>(65280 + i % 256);
    const table_entries plain = random_permutation(12), other = random_table(13);
    // The cases place the first outside entry in the first table, in a later one, in both or
    // nowhere, since the composer changes its way of working at the first table that has one.
    const struct {
        std::string name;
        std::vector<table_entries> tables;
    } cases[] = {
        {"plain tables", {plain, other, plain}},
        {"outside entries first", {outside, plain, other}},
        {"outside entries later", {plain, other, outside}},
        {"outside entries twice", {outside, outside}},
        {"one table", {outside}},
    };
    for (const auto& c : cases) {
        for (edge_rule rule : {edge_rule::wrap, edge_rule::zero}) {
            table_composer composer;
            // The rule has to be set before the first table is composed, because entries outside
            // the grid are decided as each table comes in.
            composer.rule = rule;
            table_entries expected;
            edge_marks expected_marks;
            for (const table_entries& table : c.tables) {
                // The expected result is built the long way from the fitted table, while the copy
                // keeps the raw entries for the composer, which has to apply the rule itself.
                table_entries copy = table, fitted = table;
                edge_marks marks;
                bring_into_grid(fitted, rule, &marks);
                // The loop below reads one mark for every cell, so marks must cover the whole grid
                // whether or not this table had an entry outside it.
                marks = marks_or_none(&marks);
                // The first table has nothing to be composed with; its fitted entries and its
                // marks are the starting values.
                if (expected.empty()) {
                    expected = fitted;
                    expected_marks = marks;
                } else {
                    edge_marks composed_marks(TABLE_CELLS);
                    // A cell counts as decided by an edge rule if its own entry in the new table
                    // was, or if the cell it leads to was already marked. The or keeps a cell with
                    // both reasons at one mark. The result goes into a separate vector, because
                    // later cells still read the old marks.
                    for (size_t i = 0; i < composed_marks.size(); ++i) composed_marks[i] = expected_marks[fitted[i]] | marks[i];
                    expected = compose(expected, fitted);
                    expected_marks = composed_marks;
                }
                compose_next(composer, copy);
            }
            // No count can be -1, so the checks below fail if composed_table leaves either figure
            // unset.
            long decided = -1, rounded = -1;
            EXPECT_EQ(composed_table(composer, decided, rounded), expected) << c.name;
            EXPECT_EQ(decided, marked_cells(expected_marks)) << c.name;
            EXPECT_EQ(rounded, 0) << c.name;
        }
    }
}

TEST(TableAlgebra, SoftMasksTakeTheFirstTableWithTheChanceOfTheGrey) {
    // Greys strictly between black and white, where chance decides; the ends, 0 and 255, are exact
    // and stand among the laws.
    for (int grey : {1, 64, 128, 254}) {
        long from_a = 0;
        mask_tables(shifted_table(1, 0), identity_entries(), std::vector<uint8_t>(TABLE_CELLS, static_cast<uint8_t>(grey)),
                    true, 99, from_a);
        // Of 65280 independent draws the share strays by about 0.002 at most as one standard
        // deviation, so 0.006 allows three. The seed is fixed, so the outcome does not change from
        // run to run.
        EXPECT_NEAR(static_cast<double>(from_a) / TABLE_CELLS, grey / 255.0, 0.006) << grey;
    }
    // Any even generator would pass the shares above; the known first value pins down this one,
    // and with it what a given seed stands for.
    EXPECT_EQ(splitmix64_value(0, 0), 0xE220A8397B1DCDAFull) << "SplitMix64's first value from seed 0";
}

TEST(TableAlgebra, ComparingCountsMeasuresAndFindsTheFirst) {
    table_entries b = identity_entries();
    // Cell 40 lies in row 0 and so has the lower index of the two, which makes it the first
    // difference reported.
    b[40] = cell_index(43, 4);     // 3 right and 4 up from (40, 0): 5 away
    b[1000] = cell_index(0, 3);    // (40, 3) to (0, 3): 40 away
    const table_comparison comparison = compare_tables(identity_entries(), b);
    EXPECT_EQ(comparison.differing, 2);
    EXPECT_EQ(comparison.first, 40);
    // The mean is taken over the differing cells alone, (5 + 40) / 2 = 22.5; over the whole grid
    // it would be close to zero.
    EXPECT_DOUBLE_EQ(comparison.mean_distance, 22.5);
    EXPECT_DOUBLE_EQ(comparison.longest_distance, 40);
}

// Cells laid out in cycles of the given lengths one after another, each
// naming the next cell of its cycle; the cells left over name themselves.
table_entries cycles_of(const std::vector<int>& lengths) {
    // The lengths must add up to at most TABLE_CELLS, since the loop writes the cells in sequence
    // without a check.
    table_entries table = identity_entries();
    size_t start = 0;
    for (int length : lengths) {
        // The remainder closes the cycle: with lengths 4 and 6, cell 3 names cell 0 again and cell
        // 9 names cell 4. A length of 1 gives a cell that names itself.
        for (int i = 0; i < length; ++i) table[start + static_cast<size_t>(i)] = static_cast<uint16_t>(start + static_cast<size_t>((i + 1) % length));
        start += static_cast<size_t>(length);
    }
    return table;
}

// The primes whose sum still fits the grid: 2, 3, 5, ..., 911.
std::vector<int> primes_to_911() {
    // There are 156 of them and they add up to 64615 cells. The next prime, 919, would bring the
    // sum to 65534, more than the 65280 cells of the grid.
    std::vector<int> primes;
    for (int n = 2; n <= 911; ++n) {
        bool prime = true;
        // Trial division up to the square root is enough, as a composite number has a divisor no
        // larger than that.
        for (int d = 2; d * d <= n; ++d) prime = prime && n % d != 0;
        if (prime) primes.push_back(n);
    }
    return primes;
}

TEST(TableAlgebra, PeriodIsTheLongestRunInAndTheLcmOfTheCycles) {
    // A run of five cells into a cycle of three: 10 -> 11 -> ... -> 14 -> 20 -> 21 -> 22 -> 20.
    table_entries run_in = identity_entries();
    // Cells 10 to 13 each name the next one, and 14 leads into the cycle of 20, 21 and 22. Cell 10
    // needs five steps to reach it, hence the lead-in of 5.
    for (uint16_t cell = 10; cell < 14; ++cell) run_in[cell] = static_cast<uint16_t>(cell + 1);
    run_in[14] = 20;
    run_in[20] = 21;
    run_in[21] = 22;
    run_in[22] = 20;
    table_entries outside = identity_entries();
    // Cell 5 leaves the grid in one step and cell 6 in two, by way of cell 5. Neither ever
    // returns, so the lead-in is 2 and both are missing from the cells on cycles.
    outside[5] = 65280;
    outside[6] = 5;  // two frames to black
    // The product of the primes up to 911 (computed apart, by Python).
    const std::string primorial_911 =
        "3236503418561802001071699151395865976708294323669493572932890613655186337807262569856454966466200255355138"
        "2345074856987881103473255815956621387223447804841155658305239172609952384690477550897152816216908432126258"
        "5454163315581372405813010423396078416113090557449410104722002079038597083526790079083224245712687780549263"
        "84062108162417863979176373973320401208882140740392521915282470";
    const struct {
        std::string name;
        table_entries table;
        // Both are decimal text, because a cycle length can have hundreds of digits, as the
        // product of the primes shows, and fits no built-in integer.
        std::string lead_in, cycle;
        // A cell that names itself counts as a cycle of length 1, so the identity has 65280
        // cycles. The run of five touches 8 cells and leaves 65280 - 8 others, plus one cycle of
        // three. One column and one row round the edges return after the least common multiple of
        // 320 and 204, 16320 steps, which makes 65280 / 16320 = 4 cycles.
        long cycles, on_cycles, longest;
    } cases[] = {
        {"identity", identity_entries(), "0", "1", TABLE_CELLS, TABLE_CELLS, 1},
        {"one column round the edges", wrapping_shift(1, 0), "0", "320", TABLE_HEIGHT, TABLE_CELLS, 320},
        {"one column and one row round the edges", wrapping_shift(1, 1), "0", "16320", 4, TABLE_CELLS, 16320},
        {"every cell naming cell 0", table_entries(TABLE_CELLS, 0), "1", "1", 1, 1, 1},
        {"every entry outside the grid", table_entries(TABLE_CELLS, 65535), "1", "1", 0, 0, 0},
        {"two frames to black", outside, "2", "1", TABLE_CELLS - 2, TABLE_CELLS - 2, 1},
        {"a run of five into a cycle of three", run_in, "5", "3", TABLE_CELLS - 8 + 1, TABLE_CELLS - 8 + 3, 3},
        {"cycles of 4 and 6: 12, not 24", cycles_of({4, 6}), "0", "12", TABLE_CELLS - 10 + 2, TABLE_CELLS, 6},
        {"cycles of 8 and 4: 8", cycles_of({8, 4}), "0", "8", TABLE_CELLS - 12 + 2, TABLE_CELLS, 8},
        {"cycles of 65280 cells", cycles_of({TABLE_CELLS}), "0", "65280", 1, TABLE_CELLS, TABLE_CELLS},
        {"cycles of every prime to 911", cycles_of(primes_to_911()), "0", primorial_911, TABLE_CELLS - 64615 + 156,
         TABLE_CELLS, 911},
    };
    for (const auto& c : cases) {
        const table_period period = period_of(c.table);
        EXPECT_EQ(period.lead_in, c.lead_in) << c.name;
        EXPECT_EQ(period.cycle, c.cycle) << c.name;
        EXPECT_EQ(period.cycles, c.cycles) << c.name;
        EXPECT_EQ(period.cells_on_cycles, c.on_cycles) << c.name;
        EXPECT_EQ(period.longest_cycle, c.longest) << c.name;
    }
}

TEST(TableAlgebra, APeriodSaysWhetherItFitsAFrameCount) {
    // The limit itself still fits. Fitting and looping are separate questions: a lead-in of 3 with
    // a cycle of 1 fits but does not loop from the start. The last two rows stand on either side
    // of the largest 64-bit long, so these cases need a long of that size.
    const struct {
        std::string lead_in, cycle;
        long limit;
        bool fits, loops;
    } cases[] = {
        {"0", "1000", 1000, true, true},      {"0", "1001", 1000, false, true},
        {"3", "1", 1000, true, false},        {"0", "999999999999999999", 1000, false, true},
        {"0", "5", 3, false, true},           {"0", "12", 0, false, true},
        {"0", "1000000000000000000000", 1000, false, true},
        {"0", "9223372036854775807", 9223372036854775807, true, true},
        {"0", "9223372036854775808", 9223372036854775807, false, true},
    };
    for (const auto& c : cases) {
        table_period period;
        period.lead_in = c.lead_in;
        period.cycle = c.cycle;
        // Starts at a value no cycle can have, so that the check on a fitting period shows it was
        // really written.
        long frames = -1;
        EXPECT_EQ(period.fits_frames(c.limit, frames), c.fits) << c.cycle;
        // The number is looked at only where the cycle fits; std::stol would throw on the longest
        // cycles in the list.
        if (c.fits) {
            EXPECT_EQ(frames, std::stol(c.cycle)) << c.cycle;
        }
        // Only the lead-in decides this: the table loops from its first frame when no cell has to
        // run into a cycle first.
        EXPECT_EQ(period.loops_from_start(), c.loops) << c.lead_in;
    }
}

TEST(TableAlgebra, WordsStandForTheBlocksOfAKaleidoscope) {
    // A flip sends column x to 319 - x and row y to 203 - y, so 200 gives 119 and 150 gives 53. A
    // fold does that to the upper half of the numbers only: columns up to 159 and rows up to 101
    // stay, 160 goes to 159 and 102 to 101. The cases stand on both sides of that line.
    const struct {
        std::string word;
        int x, y, source_x, source_y;  // a cell and the cell it names
    } cases[] = {
        {"identity", 5, 7, 5, 7},       {"flip-x", 0, 7, 319, 7},      {"flip-x", 200, 0, 119, 0},
        {"flip-y", 5, 0, 5, 203},       {"flip-y", 5, 150, 5, 53},     {"flip-xy", 10, 20, 309, 183},
        {"fold-x", 159, 9, 159, 9},     {"fold-x", 160, 9, 159, 9},    {"fold-x", 319, 9, 0, 9},
        {"fold-y", 9, 101, 9, 101},     {"fold-y", 9, 102, 9, 101},    {"fold-y", 9, 203, 9, 0},
        {"fold-xy", 10, 20, 10, 20},    {"fold-xy", 300, 20, 19, 20},  {"fold-xy", 300, 200, 19, 3},
        {"fold-xy", 10, 200, 10, 3},
    };
    for (const auto& c : cases) {
        table_entries table;
        // ASSERT, because the table is still empty if the word is not taken, and entry_at must not
        // read from an empty table.
        ASSERT_TRUE(table_of_word(c.word.c_str(), table)) << c.word;
        EXPECT_EQ(entry_at(table, c.x, c.y), cell_index(static_cast<int16_t>(c.source_x), static_cast<int16_t>(c.source_y)))
            << c.word << " at " << c.x << ", " << c.y;
    }
    table_entries unknown = identity_entries();
    // The match is exact: another case, a part of a word, a trailing blank, a leading path or the
    // axes in another order makes the word unknown.
    for (const std::string word : {"", "Identity", "flip", "fold-z", "flip-x ", "./identity", "fold-yx"}) {
        EXPECT_FALSE(table_of_word(word.c_str(), unknown)) << word;
    }
    // A flip twice is nothing, a fold twice one fold; a kaleidoscope's every
    // frame stands mirrored.
    const table_entries storm = quarter_turn(100, 90, 40);
    for (mirror_axis axis : {mirror_axis::x, mirror_axis::y, mirror_axis::xy}) {
        const table_entries flip = flip_entries(axis), fold = fold_entries(axis);
        // A flip is its own inverse, while a fold has done its work after one step, since the
        // cells it names all name themselves.
        EXPECT_EQ(then(flip, flip), identity_entries());
        EXPECT_EQ(then(fold, fold), fold);
        // The flip is looked up first: column 300 goes to 19, which the fold keeps, and the fold
        // alone also takes 300 to 19. In the other order the two would not agree.
        EXPECT_EQ(then(fold, flip), fold) << "what a fold keeps it mirrors";
        EXPECT_EQ(mirror_table(identity_entries(), axis), identity_entries());
        EXPECT_EQ(period_of(flip).cycle, "2");
        // In one step the folded half reaches cells that name themselves, so a fold runs in for
        // one frame and then stands still, while a flip has no run-in and comes back after two.
        EXPECT_EQ(period_of(fold).lead_in, "1");
        // The fold is the later table and so is read first: both halves of the picture look into
        // the same half of the storm, which is why a flip afterwards changes nothing.
        const table_entries kaleidoscope = then(storm, fold);
        EXPECT_EQ(then(kaleidoscope, flip), kaleidoscope) << "every frame, flipped, the same picture";
    }
    // The two axes are independent of each other, so the table for both equals one axis composed
    // with the other.
    EXPECT_EQ(fold_entries(mirror_axis::xy), then(fold_entries(mirror_axis::x), fold_entries(mirror_axis::y)));
    EXPECT_EQ(flip_entries(mirror_axis::xy), then(flip_entries(mirror_axis::x), flip_entries(mirror_axis::y)));
}

// --- the argument reader ---------------------------------------------------

struct read_result {
    // Three outcomes are told apart: ok, refused for a word that is wrong in itself, and usage for
    // a set of words that does not fit the operation.
    argument_verdict verdict;
    math_request request;
    // The whole text as printed, with its leading stars and line end; empty when the words were
    // taken.
    std::string problem;
};

// The words are taken by value, since the reader expects writable argument strings as main gets
// them.
read_result read_words(std::vector<std::string> words) {
    // The program's name stands first, as in main. It has to go in before the pointers are taken,
    // because inserting into the vector moves the strings.
    words.insert(words.begin(), "tablemath");
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    // The argument list ends with a null pointer, which the count passed below does not include.
    argv.push_back(nullptr);
    read_result result;
    math_refusal refusal;
    result.verdict = read_math_arguments(static_cast<int>(words.size()), argv.data(), result.request, refusal);
    result.problem = refusal_text(refusal);  // the lines the run prints
    return result;
}

TEST(MathArguments, NumbersAreReadStrictly) {
    // Size is judged by value and not by length: "0000000000005" is 5 and taken, while
    // "0000000010001" is too large. A leading plus, ".5" and "-0" are taken; blanks, exponents,
    // hexadecimal, a bare sign and a point with no digit after it are not. Limits are tried one
    // smallest step beyond, as in 100.000001.
    const struct {
        // Where several things are wrong the refused value is reported: the row with -d 0 also
        // gives then no output, yet its refusal speaks of the scale.
        std::vector<std::string> words;
        // The refusal quotes the word as it was typed and names an option by its short form, even
        // when the long one was given, as with --seed=x.
        std::string problem;  // empty: taken
    } cases[] = {
        {{"repeat", "abc", "a", "o"}, "*** Count \"abc\" for repeat is no whole number from 1 to 10000\n"},
        {{"repeat", "1.5x", "a", "o"}, "*** Count \"1.5x\" for repeat is no whole number from 1 to 10000\n"},
        {{"repeat", "0", "a", "o"}, "*** Count \"0\" for repeat is no whole number from 1 to 10000\n"},
        {{"repeat", "10001", "a", "o"}, "*** Count \"10001\" for repeat is no whole number from 1 to 10000\n"},
        {{"repeat", " 5", "a", "o"}, "*** Count \" 5\" for repeat is no whole number from 1 to 10000\n"},
        {{"repeat", "", "a", "o"}, "*** Count \"\" for repeat is no whole number from 1 to 10000\n"},
        {{"repeat", "99999999999999999999", "a", "o"},
         "*** Count \"99999999999999999999\" for repeat is no whole number from 1 to 10000\n"},
        {{"repeat", "+10000", "a", "o"}, ""},
        {{"repeat", "0000000000005", "a", "o"}, ""},
        {{"repeat", "0000000010001", "a", "o"},
         "*** Count \"0000000010001\" for repeat is no whole number from 1 to 10000\n"},
        {{"scale", "-0000000000100.5", "a", "o"},
         "*** Factor \"-0000000000100.5\" for scale is no number from -100 to 100 with at most 6 decimals\n"},
        {{"scale", "-0000000000099.5", "a", "o"}, ""},
        {{"shift", "-319", "203", "a", "o"}, ""},
        {{"shift", "320", "0", "a", "o"}, "*** Columns \"320\" for shift are no whole number from -319 to 319\n"},
        {{"shift", "0", "-204", "a", "o"}, "*** Rows \"-204\" for shift are no whole number from -203 to 203\n"},
        {{"shift", "1", "1.5", "a", "o"}, "*** Rows \"1.5\" for shift are no whole number from -203 to 203\n"},
        {{"scale", "-0.25", "a", "o"}, ""},
        {{"scale", ".5", "a", "o"}, ""},
        {{"scale", "-100", "a", "o"}, ""},
        {{"scale", "100.000001", "a", "o"},
         "*** Factor \"100.000001\" for scale is no number from -100 to 100 with at most 6 decimals\n"},
        {{"scale", "1.5x", "a", "o"}, "*** Factor \"1.5x\" for scale is no number from -100 to 100 with at most 6 decimals\n"},
        {{"scale", "2.", "a", "o"}, "*** Factor \"2.\" for scale is no number from -100 to 100 with at most 6 decimals\n"},
        {{"scale", "1e2", "a", "o"}, "*** Factor \"1e2\" for scale is no number from -100 to 100 with at most 6 decimals\n"},
        {{"scale", "0.0000001", "a", "o"},
         "*** Factor \"0.0000001\" for scale is no number from -100 to 100 with at most 6 decimals\n"},
        {{"scale", "-", "a", "o"}, "*** Factor \"-\" for scale is no number from -100 to 100 with at most 6 decimals\n"},
        {{"blend", "101", "a", "b", "o"}, "*** Share \"101\" for blend is no number from 0 to 100 with at most 6 decimals\n"},
        {{"blend", "100.000001", "a", "b", "o"},
         "*** Share \"100.000001\" for blend is no number from 0 to 100 with at most 6 decimals\n"},
        {{"blend", "-0.5", "a", "b", "o"}, "*** Share \"-0.5\" for blend is no number from 0 to 100 with at most 6 decimals\n"},
        {{"blend", "-0", "a", "b", "o"}, ""},
        {{"blend", "33.333333", "a", "b", "o"}, ""},
        {{"-d", "0", "then", "a", "b"}, "*** Scale \"0\" for -d is no number above 0 and at most 32768 with at most 6 decimals\n"},
        {{"-d", "32768.000001", "scale", "1", "a.png", "o"},
         "*** Scale \"32768.000001\" for -d is no number above 0 and at most 32768 with at most 6 decimals\n"},
        {{"-d", "0x10", "scale", "1", "a.png", "o"}, "*** Scale \"0x10\" for -d is no number above 0 and at most 32768 with at most 6 decimals\n"},
        {{"-d", "12.5", "scale", "1", "a.png", "o"}, ""},
        {{"then", "a", "b", "o"}, "*** then names its output by -o, before the operation: tablemath -o OUTPUT then A B [C ...]\n"},
        {{"-o", "o", "then", "a", "b"}, ""},
        {{"mirror", "z", "a", "o"}, "*** Unknown axis \"z\" for mirror: x, y or xy\n"},
        {{"-w", "torus", "-o", "o", "then", "a", "b"}, "*** Unknown edge rule \"torus\" for -w: wrap, clamp, zero or self\n"},
        {{"-s", "-1", "mask", "p", "a", "b", "o"},
         "*** Seed \"-1\" for -s is no whole number from 0 to 18446744073709551615\n"},
        {{"-x", "-o", "o", "then", "a", "b"}, "*** Unknown option -x\n"},
        {{"--seed=x", "mask", "p", "a", "b", "o"},
         "*** Seed \"x\" for -s is no whole number from 0 to 18446744073709551615\n"},
        {{"-F", "gif", "invert", "-", "o"}, "*** Unknown format \"gif\" for -F: " + listed_formats(" (default)") + "\n"},
        {{"--from=npy", "invert", "-", "o"}, ""},
        {{"--output"}, "*** Option --output needs a value\n"},
        {{"-w"}, "*** Option -w needs a value\n"},
        {{"rotate", "a", "o"},
         "*** Unknown operation \"rotate\": " + operation_list() + "\n"},
    };
    for (const auto& c : cases) {
        const read_result result = read_words(c.words);
        // The verdict follows from the expected text, so a row cannot ask for a refusal without
        // also giving its words.
        EXPECT_EQ(result.verdict, c.problem.empty() ? argument_verdict::ok : argument_verdict::refused) << c.words[0];
        EXPECT_EQ(result.problem, c.problem);
    }
    const read_result quarter = read_words({"scale", "-0.25", "a", "o"});
    // The two decimals give the denominator 100, and the fraction is not reduced to -1/4.
    EXPECT_EQ(quarter.request.factor.numerator, -25);
    EXPECT_EQ(quarter.request.factor.denominator, 100);
    const read_result share = read_words({"blend", "2.50", "a", "b", "o"});
    // The share keeps its spelling, and the rest is written with as many decimals: 2.50 leaves
    // 97.50, and 0 leaves 100.
    EXPECT_EQ(share.request.share_text, "2.50");
    EXPECT_EQ(share.request.rest_text, "97.50");
    EXPECT_EQ(read_words({"blend", "0", "a", "b", "o"}).request.rest_text, "100");
}

// Words that do not fit the operation say what it takes, from its row:
// its words before the tables, the tables and the output, or without the
// output when -o names it.
TEST(MathArguments, WordsThatDoNotFitSayWhatTheOperationTakes) {
    // The same operation reads differently by where its output comes from: with -o the table words
    // alone are wanted, otherwise an output is added to the list. Too many words and too few give
    // the same answer.
    const struct {
        std::vector<std::string> words;
        std::string problem;
    } cases[] = {
        {{"-w", "clamp"}, "tablemath takes an operation and its words: " + operation_list()},
        {{"-o", "o", "then", "a"}, "then takes two tables or more (the output by -o)"},
        {{"-o", "o", "invert", "a", "b"}, "invert takes one table (the output by -o)"},
        {{"-o", "o", "blend", "50", "a", "b", "c"}, "blend takes a share and two tables (the output by -o)"},
        {{"repeat", "2", "a"}, "repeat takes a count, one table and an output"},
        {{"invert", "a", "b", "o"}, "invert takes one table and an output"},
        {{"shift", "1", "a", "o"}, "shift takes columns, rows, one table and an output"},
        {{"blend", "50", "a", "b"}, "blend takes a share, two tables and an output"},
        {{"scale", "0.5", "a"}, "scale takes a factor, one table and an output"},
        {{"mirror", "x"}, "mirror takes an axis (x, y or xy), one table and an output"},
        {{"mask", "p.png", "a", "o"}, "mask takes a picture, two tables and an output"},
        {{"compare", "a"}, "compare takes two tables"},
        {{"compare", "a", "b", "o"}, "compare takes two tables"},
        {{"period"}, "period takes one table"},
        {{"period", "a", "o"}, "period takes one table"},
    };
    for (const auto& c : cases) {
        const read_result result = read_words(c.words);
        // The verdict is usage here and not refused: each word may be fine by itself, but their
        // number does not suit the operation.
        EXPECT_EQ(result.verdict, argument_verdict::usage) << c.problem;
        EXPECT_EQ(result.problem, "*** " + c.problem + "\n");
    }
    // Every operation's row says what it takes (then, without -o, first
    // that its output comes so).
    for (const math_operation& operation : math_operations()) {
        // Such an operation without -o would first be told to name its output, so the option is
        // given here to get as far as the words it takes.
        const bool by_option = operation.output == operation_output::by_option;
        const std::vector<std::string> words = by_option ? std::vector<std::string>{"-o", "o", operation.word}
                                                         : std::vector<std::string>{operation.word};
        // No operation works without a table, so giving the bare word makes each one state its
        // needs. The expected text is built from the same row, which covers a new operation
        // without a new case here.
        EXPECT_EQ(read_words(words).problem, "*** " + std::string(operation.word) + " takes " +
                                                 operands_wanted(operation, by_option) + "\n")
            << operation.word;
    }
}

// One standard input, and one answer on standard output.
TEST(MathArguments, StandardStreamsAreTakenOnce) {
    // The mask picture counts as an input beside the tables, so two dashes among them are too
    // many, while one dash for input and one for output go together. With --json a dash as output
    // would mix two answers on one stream; compare writes no table, so it may have both --json and
    // a dash for input.
    const struct {
        std::vector<std::string> words;
        std::string problem;  // empty: taken
    } cases[] = {
        {{"-o", "-", "then", "-", "fold-x"}, ""},
        {{"invert", "-", "-"}, ""},
        {{"mask", "-", "a", "b", "o"}, ""},
        {{"-o", "o", "then", "-", "a", "-"},
         "*** Standard input is read once: only one of the tables and the mask picture may be \"-\"\n"},
        {{"mask", "-", "-", "b", "o"},
         "*** Standard input is read once: only one of the tables and the mask picture may be \"-\"\n"},
        {{"--json", "invert", "a", "-"},
         "*** Option --json and the output \"-\" both write to standard output: give one of them\n"},
        {{"--json", "-o", "-", "invert", "a"},
         "*** Option --json and the output \"-\" both write to standard output: give one of them\n"},
        {{"--json", "compare", "-", "a"}, ""},
    };
    for (const auto& c : cases) {
        const read_result result = read_words(c.words);
        EXPECT_EQ(result.problem, c.problem) << c.words[0];
        EXPECT_EQ(result.verdict, c.problem.empty() ? argument_verdict::ok : argument_verdict::refused);
    }
    // The output is known for the console even when the words do not fit.
    EXPECT_EQ(read_words({"blend", "50", "a", "-"}).request.output, "-");
    // Options read before the words turn out not to fit stay in the request, so the complaint
    // itself can follow them.
    EXPECT_TRUE(read_words({"-q", "--json", "period"}).request.quiet);
    EXPECT_TRUE(read_words({"-x", "--json", "period", "a"}).request.json) << "read on after a refusal";
    // -F applies to a table "-" only.
    EXPECT_EQ(read_words({"-F", "npy", "invert", "a", "o"}).request.ignored,
              std::vector<std::string>{"Option -F applies to a table - only and is ignored"});
    // compare alone would ignore -w, but a field from standard input can point outside the grid,
    // so the rule has something to decide and no note is made.
    EXPECT_TRUE(read_words({"-F", "flo", "-w", "zero", "compare", "-", "a"}).request.ignored.empty())
        << "a field from standard input is read by the edge rule";
}

TEST(MathArguments, OptionsComeFirstAndNumbersMayBeNegative) {
    // Shows a value joined to its option, and negative numbers after the operation, which are not
    // mistaken for options since options end there.
    const read_result shift = read_words({"-wclamp", "-s", "9", "shift", "-5", "-3", "-w", "out.tab"});
    ASSERT_EQ(shift.verdict, argument_verdict::ok) << shift.problem;
    EXPECT_EQ(shift.request.edges, edge_rule::clamp);
    EXPECT_EQ(shift.request.dx, -5);
    EXPECT_EQ(shift.request.dy, -3);
    EXPECT_EQ(shift.request.tables, std::vector<std::string>{"-w"}) << "after the operation a word is a word";
    EXPECT_EQ(shift.request.output, "out.tab");
    // The seed was read without error and the run goes on; the note tells that it has no effect.
    EXPECT_EQ(shift.request.ignored, std::vector<std::string>{"Option -s does not apply to shift and is ignored"});

    // The double dash ends the options and is not itself a word. Inside this test the variable
    // hides the helper function of the same name.
    const read_result then = read_words({"-o", "o", "--", "then", "a", "identity", "c", "d"});
    ASSERT_EQ(then.verdict, argument_verdict::ok);
    EXPECT_EQ(then.request.tables, (std::vector<std::string>{"a", "identity", "c", "d"})) << "every word a table";
    EXPECT_EQ(then.request.output, "o");
    // With -o given, no word is set aside for the output, and the one word left is the table.
    const read_result named = read_words({"-o", "x.tab", "invert", "a"});
    ASSERT_EQ(named.verdict, argument_verdict::ok);
    EXPECT_EQ(named.request.tables, std::vector<std::string>{"a"});
    EXPECT_EQ(named.request.output, "x.tab");
    const read_result noted = read_words({"-o", "x.tab", "-d", "3", "-w", "zero", "-t", "compare", "a.tab", "b.tab"});
    // The notes come in an order of their own and not in that of the command line, where -o stood
    // first; the comparison depends on it.
    EXPECT_EQ(noted.request.ignored,
              (std::vector<std::string>{"Option -t does not apply to compare and is ignored",
                                        "Option -w does not apply to compare and is ignored",
                                        "Option -d applies to .png tables only and is ignored",
                                        "Option -o does not apply to compare and is ignored"}));
    // A .png holds a field that must first be turned into entries, so the three options that steer
    // this have an effect even for an operation that writes no table.
    EXPECT_TRUE(read_words({"-w", "zero", "-t", "-d", "3", "period", "map.png"}).request.ignored.empty())
        << "a field is read by the edge rule, -t and -d";

    const read_result mask = read_words({"-t", "-s", "18446744073709551615", "mask", "p.png", "a", "b", "o"});
    ASSERT_EQ(mask.verdict, argument_verdict::ok);
    // Giving a seed is enough to make the mask soft, as there is no other option for it among
    // these words.
    EXPECT_TRUE(mask.request.soft && mask.request.top_down);
    // The largest 64-bit number is still a valid seed, so it must not pass through a signed type
    // on the way.
    EXPECT_EQ(mask.request.seed, UINT64_MAX);
    EXPECT_EQ(mask.request.picture, "p.png");
    EXPECT_TRUE(mask.request.ignored.empty());
}

// --- the rows of the operations ------------------------------------------

// A synopsis as the manual page or the README writes it, in plain words:
// the quotes, font changes and escapes of groff, or the backquotes and
// escaped bars of Markdown, taken out.
std::string plain_words(std::string text) {
    std::string plain;
    for (size_t i = 0; i < text.size(); ++i) {
        // The font change is tested before the general escape, which would keep its f. Skipping
        // two here and one in the loop drops the backslash, the f and the font's letter, so
        // "\fICOUNT\fP" becomes "COUNT".
        if (text[i] == '\\' && i + 2 < text.size() && text[i + 1] == 'f') {
            i += 2;  // \fI, \fP, ...
        } else if (text[i] == '\\' && i + 1 < text.size()) {
            // Any other escape stands for the character after it, so the backslash goes and the
            // character stays, even if it is a quote.
            plain += text[++i];  // \-, \|
        } else if (text[i] != '"' && text[i] != '`') {
            plain += text[i];
        }
    }
    std::string words;
    for (char c : plain) {
        // Blanks at the start and repeated blanks are dropped here, and those at the end below, so
        // that spacing in the documents plays no part in the comparison.
        if (c == ' ' && (words.empty() || words.back() == ' ')) continue;
        words += c;
    }
    while (!words.empty() && words.back() == ' ') words.pop_back();
    return words;
}

// Every operation's words in the usage text, as the row gives them.
std::vector<std::string> row_synopses() {
    // Sorted, as the documents may list the operations in an order of their own. Repeated entries
    // are kept, so a document that describes one operation twice does not match.
    std::vector<std::string> synopses;
    for (const math_operation& operation : math_operations()) {
        synopses.push_back(std::string(operation.word) + " " + operation.arguments);
    }
    std::sort(synopses.begin(), synopses.end());
    return synopses;
}

std::vector<std::string> source_lines(const std::string& file) {
    // The directory is a string that the build defines. A file that cannot be opened yields no
    // lines, and both tests that read one then fail: the manual's on its check for lines, the
    // README's for want of rows.
    std::ifstream text(std::string(TABLES_SOURCE_DIR) + "/" + file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    return lines;
}

// The manual page's OPERATIONS name every operation of the rows, each with
// the words its usage line gives it, and no other: a new row without its
// entry, an entry left behind by a removed row, or words that part from
// the row's, fail here.
TEST(MathOperations, EveryOperationHasItsManualEntry) {
    const std::vector<std::string> lines = source_lines("man/tablemath.1");
    ASSERT_FALSE(lines.empty());
    std::vector<std::string> entries;
    bool in_operations = false;
    // Stops one line early, because the heading of an entry is the line after its .TP.
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        // Each section heading switches the state, so entries are collected from OPERATIONS until
        // the next .SH and tagged paragraphs elsewhere are passed over.
        if (lines[i].rfind(".SH", 0) == 0) in_operations = lines[i] == ".SH OPERATIONS";
        if (!in_operations || lines[i] != ".TP") continue;
        const std::string& heading = lines[i + 1];
        // The first blank ends the macro's name; the arguments that make up the heading follow it.
        const size_t font = heading.find(' ');
        ASSERT_NE(font, std::string::npos) << heading;
        std::string words;
        // .BI and .BR alternate fonts between their arguments, each word as it is.
        for (size_t at = font + 1; at < heading.size();) {
            // Quotes hold an argument together, and the blanks inside them are the only ones that
            // groff prints: .BI "repeat " COUNT gives "repeat COUNT".
            if (heading[at] == '"') {
                const size_t close = heading.find('"', at + 1);
                words += heading.substr(at + 1, close - at - 1);
                at = close + 1;
            } else if (heading[at] == ' ') {
                // A blank between arguments only separates them. Adding it to the words would put
                // spaces where the printed page has none.
                ++at;
            } else {
                // The last argument has no blank after it; find then returns npos, and the minimum
                // turns that into the end of the line.
                const size_t end = std::min(heading.find(' ', at), heading.size());
                words += heading.substr(at, end - at);
                at = end;
            }
        }
        entries.push_back(plain_words(words));
    }
    std::sort(entries.begin(), entries.end());
    // Both lists are sorted, so equality means the same operations with the same words, none
    // missing and none left over.
    EXPECT_EQ(entries, row_synopses());
}

// The README's table of operations has a row for each, in the usage words.
TEST(MathOperations, EveryOperationHasItsReadmeRow) {
    std::vector<std::string> rows;
    bool in_section = false, in_table = false;
    for (const std::string& line : source_lines("README.md")) {
        // Only second-level headings switch the section, since a third-level one has a # where the
        // blank is expected.
        if (line.rfind("## ", 0) == 0) in_section = line == "## tablemath";
        // The table begins at its exact header line and goes on while lines start with a bar; the
        // first other line ends it, so later tables in the section are not read.
        in_table = in_section && (line == "| operation | what it makes |" || (in_table && line.rfind("|", 0) == 0));
        // Rows of operations begin with a backquoted cell, which leaves out the header and the
        // line of dashes under it.
        if (!in_table || line.rfind("| `", 0) != 0) continue;
        // The cell ends at a blank followed by a bar. An escaped bar inside the synopsis has a
        // backslash before it and is not taken for the end.
        const size_t end = line.find(" |", 2);
        rows.push_back(plain_words(line.substr(2, end - 2)));
    }
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, row_synopses());
}

// The usage text has a line for every operation, its words and what it
// does, and the refusal of an unknown one lists them all.
TEST(MathOperations, EveryOperationHasItsUsageLine) {
    const std::string usage = operation_usage();
    for (const math_operation& operation : math_operations()) {
        EXPECT_NE(std::string(operation.summary), "") << operation.word;
        std::string start = "  " + std::string(operation.word) + " " + operation.arguments;
        // The start of the line and the summary are searched for separately, so the space between
        // them may vary with the layout.
        EXPECT_NE(usage.find(start), std::string::npos) << operation.word;
        // The line end is part of what is searched for, so the summary must close its line with
        // nothing after it.
        EXPECT_NE(usage.find(std::string(" - ") + operation.summary + "\n"), std::string::npos) << operation.word;
        EXPECT_NE(operation_list().find(operation.word), std::string::npos) << operation.word;
        // The kinds of work are apart: one of them, fields only beside tables.
        const int kinds = (operation.as_read != nullptr) + (operation.on_tables != nullptr) + (operation.answer != nullptr);
        EXPECT_EQ(kinds, 1) << operation.word;
        // Working on fields is an addition to working on tables, so a row with the first must also
        // have the second.
        EXPECT_TRUE(operation.on_fields == nullptr || operation.on_tables != nullptr) << operation.word;
        // An operation that answers with figures writes no table and so takes no output, and the
        // reverse holds as well.
        EXPECT_EQ(operation.answer != nullptr, operation.output == operation_output::none) << operation.word;
        // The words on what was made belong to the operations that make a table, so they are
        // present exactly where there is no answer function.
        EXPECT_EQ(operation.made_words != nullptr, operation.answer == nullptr) << operation.word;
    }
}

}  // namespace
