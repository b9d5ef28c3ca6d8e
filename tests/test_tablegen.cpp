// tablegen's effects computed in memory: statements, motion, rounding and
// the rules for sources outside the grid.
#include <gtest/gtest.h>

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
};

std::vector<uint16_t> effect_table(const std::string& text, table_options options = {}) {
    effect_problem problem;
    const effect_handle compiled = compile_effect(split_statements(text, "-e 1", false), options.seed, problem);
    EXPECT_NE(compiled, nullptr) << problem.message;
    std::vector<uint16_t> table(TABLE_CELLS);
    if (compiled == nullptr) return table;
    source_placer placer = make_source_placer(options.edges, options.rounding, options.seed);
    motion_figures figures;
    for (int y = 0; y < TABLE_HEIGHT; ++y) compute_effect_row(*compiled, placer, y, &table[static_cast<size_t>(y) * 320], figures);
    return table;
}

TEST(EffectStatements, SplitAtSemicolonsAndLinesWithoutComments) {
    const auto statements = split_statements("a = 1; b = 2 # two\n\n  # only a comment\nc = a;;\n  d=4  ", "f.eff", true);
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
            const double sx = 160 + (x - 160) / 2.0, sy = 102 + (y - 102) / 2.0;
            ASSERT_EQ(entry_at(zoomed, x, y),
                      cell_index(static_cast<int16_t>(std::round(sx)), static_cast<int16_t>(std::round(sy))))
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
        {"x = 3", "Assignment to the read-only \"x\"", 0},
        {"zoom = 2; rad=1", "Assignment to the read-only \"rad\"", 0},
        {"srcy = ang + (h = 2)", "Assignment to the read-only \"h\"", 14},
        {"rot = pi/ * 2", "Unexpected operator \"*\"", 10},
        {"rot = sin(2", "Missing parenthesis", -2},
    };
    for (const auto& c : cases) {
        effect_problem problem;
        const auto statements = split_statements(c.statements, "-e 1", false);
        EXPECT_EQ(compile_effect(statements, 1, problem), nullptr) << c.statements;
        EXPECT_EQ(problem.message, c.message) << c.statements;
        if (c.position != -2) {
            EXPECT_EQ(problem.position, c.position) << c.statements;
        }
        EXPECT_EQ(problem.origin, "-e 1");
    }
}

}  // namespace
