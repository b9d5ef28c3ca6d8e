// tablegen's effects computed in memory: statements, motion, rounding and
// the rules for sources outside the grid.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "effect.hpp"
#include "source_cells.hpp"
#include "table_support.hpp"

namespace {

struct table_options {
    edge_rule edges = edge_rule::wrap;
    rounding_rule rounding = rounding_rule::nearest;
    uint64_t seed = 1;
    effect_speed speed = effect_speed::reuse;
};

std::vector<uint16_t> effect_table(const std::string& text, table_options options = {}, motion_figures* counted = nullptr,
                                   source_counts* placed = nullptr) {
    problem refusal;
    const effect_handle compiled =
        compile_effect(split_statements(text, "-e 1", false), options.seed, refusal, options.speed);
    EXPECT_NE(compiled, nullptr) << problem_text(refusal);
    std::vector<uint16_t> table(TABLE_CELLS);
    if (compiled == nullptr) return table;
    source_placer placer = make_source_placer(options.edges, options.rounding, options.seed);
    motion_figures figures;
    for (int y = 0; y < TABLE_HEIGHT; ++y) compute_effect_row(*compiled, placer, y, &table[static_cast<size_t>(y) * 320], figures);
    if (counted != nullptr) *counted = figures;
    if (placed != nullptr) *placed = placer.counts;
    return table;
}

// The problem compile_effect finds in the statements of one -e.
problem problem_of(const std::string& text) {
    problem refusal;
    EXPECT_EQ(compile_effect(split_statements(text, "-e 1", false), 1, refusal), nullptr) << text;
    return refusal;
}

TEST(EffectStatements, SplitAtSemicolonsAndLinesWithoutComments) {
    // A line of white space alone (a form feed, say) holds no statement.
    const auto statements =
        split_statements("a = 1; b = 2 # two\n\f\n  # only a comment\nc = a;;\v\n  d=4 \f ", "f.eff", true);
    ASSERT_EQ(statements.size(), 4u);
    EXPECT_EQ(statements[0].text, "a = 1");
    EXPECT_EQ(statements[1].text, "b = 2");
    EXPECT_EQ(statements[2].text, "c = a");
    EXPECT_EQ(statements[2].origin, "f.eff line 4");
    EXPECT_EQ(statements[3].text, "d=4");
    EXPECT_EQ(statements[3].origin, "f.eff line 5");
}

TEST(EffectTables, IdentityByStatementsAndByNeutralMotion) {
    EXPECT_EQ(effect_table("srcx = x; srcy = y"), identity_table());
    EXPECT_EQ(effect_table(""), identity_table());
    EXPECT_EQ(effect_table("zoom = 1; rot = 0; dx = 0; sx = 1; warp = 0; zoomexp = 3"), identity_table());
}

TEST(EffectTables, TranslationNamesTheLeftNeighbourWrapped) {
    const auto table = effect_table("dx = 1");
    for (int y = 0; y < TABLE_HEIGHT; ++y) {
        for (int x = 0; x < TABLE_WIDTH; ++x) {
            ASSERT_EQ(entry_at(table, x, y), cell_index(static_cast<int16_t>((x + 319) % 320), static_cast<int16_t>(y)))
                << x << "," << y;
        }
    }
    // The picture moves up (toward higher rows) by dy: the source is below.
    EXPECT_EQ(entry_at(effect_table("dy = 2"), 7, 50), cell_index(7, 48));
}

TEST(EffectTables, RotationTurnsCounterclockwiseAndZoomHalvesTheDistance) {
    const auto turned = effect_table("rot = pi/2");
    for (int d : {1, 10, 60, 100}) {
        // d cells right of the center takes its picture from d cells below.
        EXPECT_EQ(entry_at(turned, 160 + d, 102), cell_index(160, static_cast<int16_t>(102 - d))) << d;
        // d cells above the center takes it from d cells to the right.
        EXPECT_EQ(entry_at(turned, 160, 102 + d), cell_index(static_cast<int16_t>(160 + d), 102)) << d;
    }
    const auto zoomed = effect_table("zoom = 2");
    for (int y = 0; y < TABLE_HEIGHT; ++y) {
        for (int x = 0; x < TABLE_WIDTH; ++x) {
            // The motion is rounded, half away from zero.
            const double sx = 160 + (x - 160) / 2.0, sy = 102 + (y - 102) / 2.0;
            ASSERT_EQ(entry_at(zoomed, x, y), cell_index(static_cast<int16_t>(x + std::round(sx - x)),
                                                         static_cast<int16_t>(y + std::round(sy - y))))
                << x << "," << y;
        }
    }
    // zoomexp weights the zoom by the distance: none at the center, all of it
    // at half the diagonal.
    const auto curved = effect_table("zoom = 2; zoomexp = 2");
    EXPECT_EQ(entry_at(curved, 161, 102), cell_index(161, 102));
    EXPECT_EQ(entry_at(curved, 0, 0), cell_index(80, 51));
    // Between those two distances the exponent applies to the distance's
    // share, zoom^((r/R)^(zoomexp-1)): cells where other readings (a product
    // instead of a power, the exponent itself instead of zoomexp-1) differ.
    const struct {
        const char* statements;
        int x, y, source_x, source_y;
    } between[] = {
        {"zoom = 2; zoomexp = 3", 200, 102, 199, 102},
        {"zoom = 2; zoomexp = 3", 300, 102, 256, 102},
        {"zoom = 2; zoomexp = 0.5", 200, 150, 172, 116},
        {"zoom = 1.5; zoomexp = 3", 40, 30, 64, 44},
        {"zoom = 2; zoomexp = -1", 300, 200, 220, 144},
    };
    for (const auto& c : between) {
        EXPECT_EQ(entry_at(effect_table(c.statements), c.x, c.y),
                  cell_index(static_cast<int16_t>(c.source_x), static_cast<int16_t>(c.source_y)))
            << c.statements << " at " << c.x << "," << c.y;
    }
}

// warp = 3 alone: a cell's offset along x comes from its row alone and
// repeats every 48 rows, and no fewer; its offset along y comes from its
// column alone and repeats every 64 columns; both reach 3 cells either way
// and no more. (The exact sources, before any rounding.)
TEST(EffectTables, TheWarpsPeriodsAndAmplitude) {
    problem refusal;
    const effect_handle compiled = compile_effect(split_statements("warp = 3", "-e 1", false), 1, refusal);
    ASSERT_NE(compiled, nullptr) << problem_text(refusal);
    std::vector<double> along_x(TABLE_CELLS), along_y(TABLE_CELLS);
    for (int y = 0; y < TABLE_HEIGHT; ++y) {
        for (int x = 0; x < TABLE_WIDTH; ++x) {
            const source_position source = evaluate_cell(*compiled, x, y);
            along_x[static_cast<size_t>(y * TABLE_WIDTH + x)] = source.x - x;
            along_y[static_cast<size_t>(y * TABLE_WIDTH + x)] = source.y - y;
        }
    }
    // The least shift, across (columns) or up (rows), under which every
    // cell's offset comes back; 0 for none within the grid.
    const auto period = [](const std::vector<double>& offsets, bool up) {
        const int size = up ? TABLE_HEIGHT : TABLE_WIDTH;
        for (int shift = 1; shift < size; ++shift) {
            bool same = true;
            for (int y = 0; y + (up ? shift : 0) < TABLE_HEIGHT && same; ++y) {
                for (int x = 0; x + (up ? 0 : shift) < TABLE_WIDTH && same; ++x) {
                    const size_t at = static_cast<size_t>(y * TABLE_WIDTH + x);
                    const size_t shifted = at + static_cast<size_t>(up ? shift * TABLE_WIDTH : shift);
                    same = std::fabs(offsets[at] - offsets[shifted]) < 1e-9;
                }
            }
            if (same) return shift;
        }
        return 0;
    };
    EXPECT_EQ(period(along_x, true), 48);
    EXPECT_EQ(period(along_x, false), 1) << "the offset along x is the same along a row";
    EXPECT_EQ(period(along_y, false), 64);
    EXPECT_EQ(period(along_y, true), 1) << "the offset along y is the same up a column";
    for (const std::vector<double>* offsets : {&along_x, &along_y}) {
        const auto [least, most] = std::minmax_element(offsets->begin(), offsets->end());
        EXPECT_NEAR(*most, 3, 1e-9);
        EXPECT_NEAR(*least, -3, 1e-9);
    }
}

TEST(EffectTables, EdgeRulesAtEveryEdgeAndForNotFiniteSources) {
    const struct {
        std::string statements;
        edge_rule edges;
        int x, y;
        uint16_t entry;
    } cases[] = {
        {"dx = 3", edge_rule::wrap, 1, 9, cell_index(318, 9)},
        {"dx = -3", edge_rule::wrap, 318, 9, cell_index(1, 9)},
        {"dy = 3", edge_rule::wrap, 5, 1, cell_index(5, 202)},
        {"dy = -3", edge_rule::wrap, 5, 202, cell_index(5, 1)},
        {"dx = 3", edge_rule::clamp, 1, 9, cell_index(0, 9)},
        {"dx = -3", edge_rule::clamp, 318, 9, cell_index(319, 9)},
        {"dy = 3", edge_rule::clamp, 5, 1, cell_index(5, 0)},
        {"dy = -3", edge_rule::clamp, 5, 202, cell_index(5, 203)},
        {"dx = 3", edge_rule::zero, 1, 9, 0},
        {"dy = -3", edge_rule::zero, 5, 202, 0},
        {"dx = -3", edge_rule::self, 318, 9, cell_index(318, 9)},
        {"dy = 3", edge_rule::self, 5, 1, cell_index(5, 1)},
        {"srcx = sqrt(-1)", edge_rule::wrap, 7, 8, cell_index(7, 8)},
        {"srcx = sqrt(-1); srcy = 3", edge_rule::wrap, 7, 8, cell_index(7, 3)},
        {"srcx = 1/0", edge_rule::wrap, 7, 8, cell_index(7, 8)},
        {"srcy = -1/0", edge_rule::wrap, 7, 8, cell_index(7, 8)},
        {"srcx = 1/0", edge_rule::clamp, 7, 8, cell_index(319, 8)},
        {"srcx = sqrt(-1); srcy = 3", edge_rule::clamp, 7, 8, cell_index(7, 3)},
        {"srcy = -1/0", edge_rule::clamp, 7, 8, cell_index(7, 0)},
        {"srcx = sqrt(-1)", edge_rule::zero, 7, 8, 0},
        {"srcy = sqrt(-1)", edge_rule::self, 7, 8, cell_index(7, 8)},
    };
    for (const auto& c : cases) {
        table_options options;
        options.edges = c.edges;
        EXPECT_EQ(entry_at(effect_table(c.statements, options), c.x, c.y), c.entry)
            << c.statements << " -w " << edge_rule_word(c.edges);
    }
}

// The mean motion over every 16 x 16 block, from the table and exactly.
double worst_block_error(const std::vector<uint16_t>& table, double zoom) {
    double worst = 0;
    for (int by = 0; by + 16 <= TABLE_HEIGHT; by += 4) {
        for (int bx = 0; bx + 16 <= TABLE_WIDTH; bx += 4) {
            double got_x = 0, got_y = 0, exact_x = 0, exact_y = 0;
            for (int y = by; y < by + 16; ++y) {
                for (int x = bx; x < bx + 16; ++x) {
                    const uint16_t entry = entry_at(table, x, y);
                    got_x += cell_column(entry) - x;
                    got_y += cell_row(entry) - y;
                    exact_x += (160 + (x - 160) / zoom) - x;
                    exact_y += (102 + (y - 102) / zoom) - y;
                }
            }
            worst = std::max({worst, std::fabs(got_x - exact_x) / 256, std::fabs(got_y - exact_y) / 256});
        }
    }
    return worst;
}

TEST(EffectTables, DitheringMovesSmallMotionsOnAverage) {
    const auto nearest = effect_table("zoom = 1.01");
    // Within about 50 cells of the center the motion is below half a cell.
    for (int y = 60; y < 145; ++y) {
        for (int x = 115; x < 206; ++x) ASSERT_EQ(entry_at(nearest, x, y), cell_index(static_cast<int16_t>(x), static_cast<int16_t>(y)));
    }
    EXPECT_GT(worst_block_error(nearest, 1.01), 0.2);

    table_options dither;
    dither.rounding = rounding_rule::dither;
    const auto dithered = effect_table("zoom = 1.01", dither);
    EXPECT_LT(worst_block_error(dithered, 1.01), 0.1);
    EXPECT_EQ(effect_table("zoom = 1.01", dither), dithered) << "the same seed, the same bytes";
    dither.seed = 2;
    EXPECT_NE(effect_table("zoom = 1.01", dither), dithered) << "another seed, other bytes";
}

// The same table runs every frame: dithering does not carry a motion under
// half a cell per frame along over time. dx = 0.3 for 48 frames would be
// 14.4 cells; the dithered table moves the picture less than one.
TEST(EffectTables, DitheringDoesNotMoveSlowMotionOverTime) {
    table_options dither;
    dither.rounding = rounding_rule::dither;
    const auto table = effect_table("dx = 0.3", dither);
    std::vector<int> origin(TABLE_CELLS);  // the column each cell's picture started in
    for (size_t i = 0; i < origin.size(); ++i) origin[i] = static_cast<int>(i % 320);
    for (int frame = 0; frame < 48; ++frame) {
        std::vector<int> next(origin.size());
        for (size_t i = 0; i < origin.size(); ++i) next[i] = origin[table[i]];
        origin = next;
    }
    double moved = 0;
    for (size_t i = 0; i < origin.size(); ++i) moved += (static_cast<int>(i % 320) - origin[i] + 480) % 320 - 160;
    moved /= static_cast<double>(origin.size());
    EXPECT_GT(moved, 0.1) << moved;
    EXPECT_LT(moved, 1.0) << moved;
}

TEST(EffectTables, RandDrawsInCellOrderFromTheSeed) {
    table_options first, second;
    second.seed = 99;
    const auto a = effect_table("srcx = x + floor(rand() * 3) - 1", first);
    EXPECT_EQ(effect_table("srcx = x + floor(rand() * 3) - 1", first), a);
    EXPECT_NE(effect_table("srcx = x + floor(rand() * 3) - 1", second), a);
    for (size_t i = 0; i < a.size(); ++i) ASSERT_LE(std::abs(cell_column(a[i]) - static_cast<int>(i % 320)) % 318, 1);
}

TEST(EffectTables, OwnVariablesAndTheFunctions) {
    const struct {
        std::string statements;
        int x, y;
        uint16_t entry;
    } cases[] = {
        {"k = 3; srcx = x - k", 10, 10, cell_index(7, 10)},
        {"srcx = mod(x - 12, 320)", 5, 0, cell_index(313, 0)},
        {"srcx = clamp(x, 100, 120); srcy = hypot(3, 4)", 5, 0, cell_index(100, 5)},
        {"srcx = round(2.5) + trunc(-1.7) + ceil(0.1) + floor(1.9)", 0, 0, cell_index(4, 0)},
        {"srcy = round(atan2(1, 0) * 2 / pi * 10)", 0, 0, cell_index(0, 10)},
        {"srcx = e > 2.7 && e < 2.8 ? 50 : 0", 0, 0, cell_index(50, 0)},
        {"srcx = rad; srcy = round(ang * 100)", 170, 112, cell_index(14, 79)},
        // The power operator binds tighter than a sign and than "/", to the right.
        {"srcx = 2 ^ 3 ^ 2 / 8; srcy = -2 ^ 2 + 10 + 2 ^ -1 * 8", 0, 0, cell_index(64, 10)},
        {"k = 3; srcx = k ^ 2 + pow(2, k) + 2 ^ 0.5 ^ 2", 0, 0, cell_index(18, 0)},
        // A name of one's own starts at 0 in every cell: one that a branch
        // assigns in some cells only is 0 in the others, whatever the cell
        // before it held (the first cell of row 1 follows row 0's last).
        {"c = x > 160 ? (k = 3) : 0; dx = k", 0, 1, cell_index(0, 1)},
        {"c = x > 160 ? (k = 3) : 0; dx = k", 319, 0, cell_index(316, 0)},
    };
    for (const auto& c : cases) EXPECT_EQ(entry_at(effect_table(c.statements), c.x, c.y), c.entry) << c.statements;
}

TEST(EffectStatements, ProblemsNameWhatAndWhere) {
    const struct {
        std::string statements;
        std::string message;
        int position;
    } cases[] = {
        {"rot = foo * 2", "Unknown name \"foo\"", 6},
        {"srcx = k; k = 2", "Unknown name \"k\"", 7},
        // A name of one's own read before any statement or earlier part
        // of this one gave it a value; an earlier part may.
        {"q = q + 1; dx = q", "Unknown name \"q\"", 4},
        {"b = (a = 2) + a; dx = b", "Unknown name \"a\"", 14},
        {"q = 1, r = q + s; dx = r", "Unknown name \"s\"", 15},
        {"x = 3", "Assignment to the read-only \"x\"", 0},
        {"zoom = 2; rad=1", "Assignment to the read-only \"rad\"", 0},
        {"srcy = ang + (h = 2)", "Assignment to the read-only \"h\"", 14},
        {"rot = pi/ * 2", "Unexpected operator \"*\"", 10},
        {"rot = sin(2", "Missing parenthesis", -2},
        // The library's own messages for its power operator, and for a
        // name of one's own read where the library ends a number.
        {"zoom = ^ 2", "Unexpected operator \"^\"", 7},
        {"zoom = 2 ^^ 3", "Unexpected operator \"^\"", 10},
        {"zoom = (2 ^) + 1", "Unexpected parenthesis \")\"", 11},
        {"k = 2; q = 3k; zoom = q", "Unexpected variable \"k\"", 5},
        // What only the library's parse finds, in a statement run once for
        // the table and in one run for every cell.
        {"zoom = sin(1, 2)", "Too many parameters for function \"sin\"", 15},
        {"srcx = sin(x, 2)", "Too many parameters for function \"sin\"", 15},
        {"dx = atan2(y)", "Too few parameters for function \"atan2\"", 12},
        {"zoom = 1 > 1 ? 2", "If-then-else operator is missing an else clause", -1},
        {"zoom = x > 1 ? 2", "If-then-else operator is missing an else clause", -1},
    };
    for (const auto& c : cases) {
        problem refusal;
        const auto statements = split_statements(c.statements, "-e 1", false);
        EXPECT_EQ(compile_effect(statements, 1, refusal), nullptr) << c.statements;
        EXPECT_EQ(problem_text(refusal), c.message) << c.statements;
        if (c.position != -2) {
            EXPECT_EQ(refusal.position, c.position) << c.statements;
        }
        EXPECT_EQ(refusal.origin, "-e 1");
    }
}

// A read-only name is refused however the library lets it be spelled:
// any control character it skips before "=", in parentheses, inside a
// conditional or a function's argument.
TEST(EffectStatements, ReadOnlyNamesAreRefusedInEverySpelling) {
    const struct {
        std::string before, after;  // around the name
    } spellings[] = {
        {"", " = 0"},      {"", "= 0"},        {"", "\t= 0"},     {"", "\v= 0"},
        {"", "\f= 0"},     {"", "\r= 0"},      {"", "\x01= 0"},   {"", "\b\a=0"},
        {"(", " = 0)"},    {"((", "=0))"},     {"zoom = 1 ? ", " = 0 : 2"},
        {"zoom = 0 ? 1 : (", " = 2)"},         {"zoom = sin(", " = 1)"},
        {"zoom = if(1, 2, ", " = 3)"},         {"k = 1, ", " = 2"}, {"zoom = 2 + (", " = 1) * 3"},
    };
    for (const char* name : {"x", "y", "w", "h", "rad", "ang"}) {
        for (const auto& spelling : spellings) {
            const std::string statement = spelling.before + name + spelling.after;
            const problem refusal = problem_of(statement);
            EXPECT_EQ(problem_text(refusal), "Assignment to the read-only \"" + std::string(name) + "\"") << shown_text(statement);
            EXPECT_EQ(refusal.position, static_cast<int>(spelling.before.size())) << shown_text(statement);
        }
    }
    // The library refuses every other control character (a line feed
    // ends the statement): none lets the assignment through.
    for (int c = 1; c < 128; c = c == 31 ? 127 : c + 1) {
        if (c == '\n') continue;
        const std::string statement = "rad" + std::string(1, static_cast<char>(c)) + "= 0";
        EXPECT_TRUE(problem_of(statement)) << c;
    }
    // Reading them in the same places is fine, and so is comparing them.
    EXPECT_EQ(effect_table("srcx = (x); srcy = y == 3 ? 3 : y"), identity_table());
}

TEST(EffectStatements, EveryStatementMustAssignSomething) {
    const struct {
        std::string statements;
        std::string message;
        int position;
    } cases[] = {
        {"zoom == 1.02", "Nothing assigned (\"==\" compares, \"=\" assigns)", 5},
        {"x + 1", "Nothing assigned", 0},
        {"zoom = 2; 3", "Nothing assigned", 0},
        {"k = 2, x + 1", "Nothing assigned", 7},
        {"srcx = x, srcy == y", "Nothing assigned (\"==\" compares, \"=\" assigns)", 15},
    };
    for (const auto& c : cases) {
        const problem refusal = problem_of(c.statements);
        EXPECT_EQ(problem_text(refusal), c.message) << c.statements;
        EXPECT_EQ(refusal.position, c.position) << c.statements;
    }
    // An assignment anywhere in the statement counts.
    EXPECT_EQ(effect_table("k = 1 ? (srcx = x) : 0"), identity_table());
}

// The power operator is our maths's pow, in statements run once for the
// table and in those run for every cell: the library's own would make
// b ^ 3 of a name b * b * b, a bit off pow(b, 3) for b = 1.613.
TEST(EffectTables, ThePowerOperatorIsOurPow) {
    for (const char* statements : {"b = 1.613; k = (b ^ 3 - pow(b, 3)) * 1e16; srcx = x + k",
                                   "b = 1.613 + x - x; srcx = x + (b ^ 3 - pow(b, 3)) * 1e16"}) {
        EXPECT_EQ(effect_table(statements), identity_table()) << statements;
    }
}

// The functions of music visualisers' per-pixel equations: each value is
// read from the column of the cell at x = 0, y = 0, as 100 + the value.
TEST(EffectTables, TheVisualisersFunctions) {
    const struct {
        const char* expression;
        int value;
    } cases[] = {
        {"if(0, 5, 7)", 7},           {"if(-0.5, 5, 7)", 5},        {"above(3, 2)", 1},
        {"above(2, 2)", 0},           {"below(1, 2)", 1},           {"below(2, 2)", 0},
        {"equal(2, 2)", 1},           {"equal(2, 2.000001)", 0},    {"band(2, 0)", 0},
        {"band(-1, 3)", 1},           {"bor(0, 0)", 0},             {"bor(0, -2)", 1},
        {"bnot(0)", 1},               {"bnot(0.5)", 0},             {"sqr(-3)", 9},
        {"pow(2, 5)", 32},            {"pow(9, 0.5)", 3},           {"int(-2.7)", -2},
        {"int(2.7)", 2},              {"sigmoid(0, 5) * 100", 50},  {"round(sigmoid(1, 2) * 100)", 88},
        {"round(sigmoid(-1, 2) * 100)", 12},                         {"-7 % 32", 25},
        {"7 % 3 * 2", 2},             {"1 + 7 % 3", 2},             {"2 * 7 % 4", 2},
        {"!0", 1},                    {"!3", 0},                    {"!0 + 1", 2},
        {"!2^0", 0},                  {"-2^2 + 6", 2},
        {"!(2 - 2) * 5", 5},          {"(2 != 3)", 1},                {"if(above(x, -1), 4, 6)", 4},
    };
    for (const auto& c : cases) {
        const std::string statement = std::string("srcx = 100 + ") + c.expression;
        EXPECT_EQ(entry_at(effect_table(statement), 0, 0), cell_index(static_cast<int16_t>(100 + c.value), 0)) << c.expression;
    }
}

TEST(EffectStatements, NamesAssignedButNeverReadAreWarnedOf) {
    const struct {
        std::string statements;
        std::vector<std::string> warnings;
    } cases[] = {
        {"zoon = 1.02", {"zoon: assigned but never used; did you mean zoom?"}},
        {"roto = 0.1; spead = 2; zoom = 1.01", {"roto: assigned but never used; did you mean rot?",
                                                  "spead: assigned but never used"}},
        {"speeed = 0.3; speed = 0.25; rot = speed * exp(-rad / 50)",
         {"speeed: assigned but never used; did you mean speed?"}},
        {"srcxx = x", {"srcxx: assigned but never used; did you mean srcx?"}},
        {"k = 3", {"k: assigned but never used"}},
        {"rat = 0.1", {"rat: assigned but never used; did you mean rot?"}},
        {"hh = 2; ag = 1", {"hh: assigned but never used", "ag: assigned but never used"}},
        {"k = 3; srcx = x - k", {}},
        {"k = 1; k = k + 1", {}},
        {"zoom = 1.02; rot = 0.1", {}},
    };
    for (const auto& c : cases) {
        problem refusal;
        const effect_handle compiled = compile_effect(split_statements(c.statements, "-e 1", false), 1, refusal);
        ASSERT_NE(compiled, nullptr) << problem_text(refusal);
        std::vector<std::string> lines;
        for (const effect_warning& warning : effect_warnings(*compiled)) lines.push_back(warning_text(warning));
        EXPECT_EQ(lines, c.warnings) << c.statements;
    }
}

// Statements that read nothing of the cell run once for the table, and
// the rotation is turned with kept sines: the same bytes as running every
// statement in every cell, for every edge rule, both roundings, seeds,
// rand() and names read before and after they are assigned again.
TEST(EffectTables, ReusedWorkGivesTheSameBytes) {
    const struct {
        std::string statements;
        size_t per_cell;
    } cases[] = {
        {"rot = 0.05; zoom = 1.03", 0},
        {"speed = 0.25; rot = speed * exp(-rad / 50); zoom = 1.005", 1},
        {"zoom = 1 + 6 / (rad + 12); rot = 0.015", 1},
        {"warp = 2; dy = 0.5; sx = 1.1; sy = 0.9; cx = 150; cy = 90", 0},
        {"zoom = x / 100; zoom = 2", 2},
        {"k = 1 + x / 320; zoom = k; k = 2; rot = k / 10", 4},
        {"k = 2; rot = k / 10 + rand() * 0.01", 1},
        {"dx = 0.3; srcy = y - 1 + rand()", 1},
        {"srcx = 5; srcy = 7", 2},
        {"t = srcx; rot = 0.1; dx = t / 100", 2},
        {"a = 0.2; b = a * 2; rot = b; zoomexp = 2; zoom = 1.1; dx = 200", 0},
        {"rot = x > 160 ? 0.1 : 0.2; zoom = 1.02", 1},
        {"c = 1 ? (rot = 0.3) : 0; zoom = 0.5", 0},
        {"zoom = 1e300; rot = 1e300", 0},
        {"rot = 0.1; srcx = sqrt(-1); dy = 1/0", 1},
    };
    const table_options rules[] = {
        {edge_rule::wrap, rounding_rule::nearest, 1, effect_speed::reuse},
        {edge_rule::clamp, rounding_rule::dither, 7, effect_speed::reuse},
        {edge_rule::zero, rounding_rule::nearest, 99, effect_speed::reuse},
        {edge_rule::self, rounding_rule::dither, 0, effect_speed::reuse},
    };
    for (const auto& c : cases) {
        problem refusal;
        const effect_handle compiled = compile_effect(split_statements(c.statements, "-e 1", false), 1, refusal);
        ASSERT_NE(compiled, nullptr) << problem_text(refusal);
        EXPECT_EQ(statements_per_cell(*compiled), c.per_cell) << c.statements;
        for (table_options options : rules) {
            motion_figures reused, every;
            const auto fast = effect_table(c.statements, options, &reused);
            options.speed = effect_speed::every_cell;
            EXPECT_EQ(fast, effect_table(c.statements, options, &every)) << c.statements << " -w " << edge_rule_word(options.edges);
            EXPECT_EQ(reused.total, every.total) << c.statements;
            EXPECT_EQ(reused.longest, every.longest) << c.statements;
        }
    }
}

// A long effect of names read after they were assigned costs each
// statement its own names: the same table as every statement in every
// cell, and as the one motion the chain of names comes to (v999 = 1000).
TEST(EffectTables, LongEffectsGiveTheSameBytes) {
    std::string text = "v0 = 1\n";
    for (int i = 1; i < 1000; ++i) text += "v" + std::to_string(i) + " = v" + std::to_string(i - 1) + " + 1\n";
    // Read once for the table and in every cell.
    text += "w1 = v999 / 100; dx = w1 + 0 * x\n";
    table_options options{edge_rule::clamp, rounding_rule::dither, 3, effect_speed::reuse};
    const auto reused = effect_table(text, options);
    options.speed = effect_speed::every_cell;
    EXPECT_EQ(reused, effect_table(text, options));
    EXPECT_EQ(reused, effect_table("dx = 10", options));
}

// The library takes an expression of at most 19999 characters: one
// statement may be that long, and any number of them together.
TEST(EffectStatements, LongStatementsUpToTheLibrarysLimit) {
    const auto zoom_of_length = [](size_t length) {
        std::string text = "zoom = 1.5";
        while (text.size() + 4 <= length) text += " + 0";
        text.append(length - text.size(), ' ');
        text.back() = '0';
        text[text.size() - 2] = '+';
        return text;
    };
    const std::string longest = zoom_of_length(19999);
    ASSERT_EQ(longest.size(), 19999u);
    EXPECT_EQ(effect_table(longest), effect_table("zoom = 1.5"));
    const problem too_long = problem_of(zoom_of_length(20000));
    EXPECT_EQ(problem_text(too_long), "Statement longer than the expression library's limit of 19999 characters (20000)");
    EXPECT_EQ(too_long.position, -1);
    // 64 KiB of statements, far more than one expression holds, run in
    // order: k7 ends as the last value given to it.
    std::string many;
    int last_k7 = 0;
    for (int i = 0; many.size() < 64 * 1024 - 40; ++i) {
        many += "k" + std::to_string(i % 500) + " = " + std::to_string(i) + (i % 2 == 0 ? ";" : "\n");
        if (i % 500 == 7) last_k7 = i;
    }
    many += "srcx = x + k7 - " + std::to_string(last_k7);
    ASSERT_LE(many.size(), 64u * 1024);
    EXPECT_EQ(effect_table(many), identity_table());
}

// The caret line: `columns` spaces and a caret.
std::string caret_at(size_t columns) { return std::string(columns, ' ') + "^\n"; }

// A problem in a statement, as the library's words.
struct placed_words {
    std::string words, statement, origin;
    int position;
};
problem placed(const placed_words& what) {
    problem found;
    found.kind = problem_kind::statement_refused_by_library;
    found.detail = what.words;
    found.statement = what.statement;
    found.origin = what.origin;
    found.position = what.position;
    return found;
}

TEST(EffectStatements, ProblemLinesShowTheTextSafely) {
    const struct {
        placed_words problem;
        std::string lines;
    } cases[] = {
        {{"Unknown name \"foo\"", "rot = foo * 2", "-e 1", 6},
         "*** Unknown name \"foo\" at position 7 of -e 1: rot = foo * 2\n" + caret_at(52)},
        // Escapes take their columns: 51 of the head, 6 before the place.
        {{"Invalid", "rot = \x1b]0;TITLE\x07", "a\x1b[31m.eff line 3", 6},
         "*** Invalid at position 7 of a\\x1b[31m.eff line 3: rot = \\x1b]0;TITLE\\x07\n" + caret_at(57)},
        {{"NUL byte", std::string("zoom = 1\0.2", 11), "f.eff line 2", 8},
         "*** NUL byte at position 9 of f.eff line 2: zoom = 1\\0.2\n" + caret_at(52)},
        // A character of two bytes takes one column.
        {{"Bad", "r\u00e9t\u00e9 = 1\r", "-e 1", 7}, "*** Bad at position 8 of -e 1: r\u00e9t\u00e9 = 1\\r\n" + caret_at(36)},
        // As a terminal shows them: a wide character takes two columns, a
        // mark that combines with the one before none.
        {{"Bad", std::string("a = 1 # \u4e2d\u6587e\u0301\0x", 19), "-e 1", 17},
         "*** Bad at position 18 of -e 1: a = 1 # \u4e2d\u6587e\u0301\\0x\n" + caret_at(45)},
        {{"Bad", "\U0001f600\U0001f600 = 1", "-e 1", 9}, "*** Bad at position 10 of -e 1: \U0001f600\U0001f600 = 1\n" + caret_at(37)},
        // No UTF-8, a C1 control, a mark that reverses the text.
        {{"Bad", "a = \xff\xc2\x9b" "1 \xe2\x80\xae", "-e 1", 7},
         "*** Bad at position 8 of -e 1: a = \\xff\\xc2\\x9b1 \\xe2\\x80\\xae\n" + caret_at(47)},
        {{"Missing parenthesis", "rot = sin(2", "-e 1", -1}, "*** Missing parenthesis in -e 1: rot = sin(2\n"},
        {{"Beyond", "rot = 1", "-e 1", 9}, "*** Beyond at position 10 of -e 1: rot = 1\n"},
        {{"End", "rot =", "-e 1", 5}, "*** End at position 6 of -e 1: rot =\n" + caret_at(36)},
        // The words themselves are shown safely too, and their escapes count.
        {{"Bad \x1b[2J", "a = 1", "-e 1", 0}, "*** Bad \\x1b[2J at position 1 of -e 1: a = 1\n" + caret_at(39)},
    };
    for (const auto& c : cases) EXPECT_EQ(problem_message(placed(c.problem)), c.lines) << c.lines;

    // A long statement shows a window of 100 columns, a third of it before
    // the place; a long origin is never cut.
    const std::string statement = std::string(5000, '1') + " + foo + " + std::string(5000, '2');
    const std::string origin = std::string(3000, 'd') + "/x.eff line 12";
    const std::string lines = problem_message(placed({"Unknown name \"foo\"", statement, origin, 5003}));
    const std::string head = "*** Unknown name \"foo\" at position 5004 of " + origin + ": ";
    const std::string shown = "..." + std::string(30, '1') + " + foo + " + std::string(61, '2') + "...";
    EXPECT_EQ(lines, head + shown + "\n" + std::string(head.size() + 36, ' ') + "^\n");
}

TEST(EffectStatements, TextProblemsOfTheirOwn) {
    const struct {
        std::string text;
        bool by_line;
        placed_words problem;
    } cases[] = {
        {std::string("rot = 0.1\nzoom = 1\0.2\n", 21), true, {"NUL byte", std::string("zoom = 1\0.2", 11), "f.eff line 2", 8}},
        {"\xef\xbb\xbfrot = 0.1\n", true, {"UTF-8 byte-order mark", "\xef\xbb\xbfrot = 0.1", "f.eff line 1", 0}},
        {"rot = 0.1\rzoom = 2\r", true,
         {"Carriage return without a line feed", "rot = 0.1\rzoom = 2\r", "f.eff line 1", 9}},
        {"a = 1\nrot = 0.1\rzoom = 2", false,
         {"Carriage return without a line feed", "rot = 0.1\rzoom = 2", "f.eff", 9}},
    };
    for (const auto& c : cases) {
        const problem found = text_problem(c.text, "f.eff", c.by_line);
        EXPECT_EQ(problem_text(found), c.problem.words) << shown_text(c.text);
        EXPECT_EQ(found.statement, c.problem.statement) << shown_text(c.text);
        EXPECT_EQ(found.origin, c.problem.origin) << shown_text(c.text);
        EXPECT_EQ(found.position, c.problem.position) << shown_text(c.text);
    }
    // Line ends of CR LF, a CR at the very end, tabs and UTF-8 are fine.
    for (const char* text : {"rot = 0.1\r\nzoom = 2\r\n", "zoom = 2\r", "\tzoom = 2 # \u00e9t\u00e9\n"}) {
        EXPECT_FALSE(text_problem(text, "f.eff", true)) << shown_text(text);
    }
}

TEST(EffectStatements, NumbersOutOfRangeAndNamesTooLong) {
    const struct {
        std::string statements;
        std::string message;
        int position;
    } cases[] = {
        {"srcx = 1e400", "Number \"1e400\" is out of range", 7},
        {"srcx = -1e400 + x", "Number \"1e400\" is out of range", 8},
        {"srcx = 1e400e", "Unknown name \"1e400e\"", 7},
        {"srcx = 1e", "Unknown name \"1e\"", 7},
        {"zoom = 1 + 1e400 + foo", "Number \"1e400\" is out of range", 11},
        // At the end of the text: just after the last character.
        {"zoom = 1 +", "Unexpected end of expression", 10},
        {"srcx = (x", "Missing parenthesis", 9},
        // The library's token is the rest of the text: the name shown is
        // what comes before the next blank, parenthesis or operator.
        {"dx = 5 %% 2", "Unknown name \"%\"", 8},
        {"dx = (%3)", "Unknown name \"%3\"", 6},
        {"dx = %3 + 1", "Unknown name \"%3\"", 5},
        {"rot = foo *", "Unknown name \"foo\"", 6},
        {std::string(101, 'a') + " = 1", "Identifier too long", 0},
        // The library would read up to the NUL and drop the rest unseen.
        {std::string("rot = 1\0, zoom = 2", 18), "NUL byte", 7},
    };
    for (const auto& c : cases) {
        const problem refusal = problem_of(c.statements);
        EXPECT_EQ(problem_text(refusal), c.message) << c.statements;
        EXPECT_EQ(refusal.position, c.position) << c.statements;
    }
    // 1e-400 is no error: it is 0; and a name of 100 characters is fine.
    EXPECT_EQ(effect_table("srcx = x + 1e-400"), identity_table());
    EXPECT_EQ(effect_table(std::string(100, 'a') + " = 1; srcx = x * " + std::string(100, 'a')), identity_table());
}

// Motion far beyond the grid still has a mean and a longest.
TEST(EffectTables, MotionFiguresNeverOverflow) {
    const struct {
        std::string statements;
        std::string mean, longest;
    } cases[] = {
        {"dx = 1", "1.00", "1.00"},
        {"srcx = 1e300; srcy = y", "1e+300", "1e+300"},
        {"srcx = -1.7e308; srcy = 1.7e308", "2.4e+308", "2.4e+308"},
        {"srcx = x + 12345678; srcy = y", "1.23e+07", "1.23e+07"},
        {"srcx = sqrt(-1)", "0.00", "0.00"},
    };
    for (const auto& c : cases) {
        motion_figures figures;
        effect_table(c.statements, {}, &figures);
        EXPECT_EQ(motion_mean_text(figures), c.mean) << c.statements;
        EXPECT_EQ(motion_longest_text(figures), c.longest) << c.statements;
    }
}

}  // namespace
