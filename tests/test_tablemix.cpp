// The mixer's parts in memory: switches, mix map, region search, mixing and
// averaging of single cells, and the report.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mix_cell.hpp"
#include "mix_map.hpp"
#include "mixer_settings.hpp"
#include "random15.hpp"
#include "table_support.hpp"

namespace {

long zero_bits(const mix_map& map) {
    long zeros = 0;
    for (int16_t y = 0; y < TABLE_HEIGHT; ++y) {
        for (int16_t x = 0; x < TABLE_WIDTH; ++x) zeros += mix_map_bit(map, x, y) == 0;
    }
    return zeros;
}

mix_map filled_map(int16_t ratio, int16_t randomness) {
    random15_reset();
    mix_map map;
    fill_mix_map(map, ratio, randomness);
    return map;
}

TEST(MixerSwitches, Cases) {
    const struct {
        std::vector<std::string> arguments;
        mixer_settings expected;
    } cases[] = {
        {{}, {false, 50, 0, 0, 50}},
        {{"-t"}, {false, 1, 0, 0, 50}},
        {{"-t0"}, {false, 1, 0, 0, 50}},
        {{"-t150"}, {false, 99, 0, 0, 50}},
        {{"-t65566"}, {false, 30, 0, 0, 50}},  // 30 + 65536
        {{"-t20", "-t80"}, {false, 80, 0, 0, 50}},
        {{"-l30"}, {false, 50, 30, 0, 50}},
        {{"-l:20"}, {false, 50, 0, 20, 50}},
        {{"-l30:"}, {false, 50, 30, 0, 50}},
        {{"-l200:-5"}, {false, 50, 100, 0, 50}},
        {{"-t30", "-r0"}, {false, 30, 0, 0, 1}},  // no checkerboard unless half and half
        {{"-t50", "-r0"}, {false, 50, 0, 0, 0}},
        {{"-a", "-l10:20", "-r70"}, {true, 50, 10, 20, 70}},
        {{"-ax", "-r101"}, {true, 50, 0, 0, 100}},
        {{"-A"}, {false, 50, 0, 0, 50}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> words{"tablemix", "a.tab"};
        words.insert(words.end(), c.arguments.begin(), c.arguments.end());
        std::vector<char*> argv;
        for (auto& word : words) argv.push_back(word.data());
        int16_t count = static_cast<int16_t>(argv.size());
        const mixer_settings got = read_mixer_switches(count, argv.data());
        const std::string name = c.arguments.empty() ? "(none)" : c.arguments.front();
        EXPECT_EQ(got.averaging, c.expected.averaging) << name;
        EXPECT_EQ(got.ratio, c.expected.ratio) << name;
        EXPECT_EQ(got.leak_1_to_2, c.expected.leak_1_to_2) << name;
        EXPECT_EQ(got.leak_2_to_1, c.expected.leak_2_to_1) << name;
        EXPECT_EQ(got.randomness, c.expected.randomness) << name;
    }
}

TEST(MixMap, Checkerboard) {
    const mix_map map = filled_map(50, 0);
    EXPECT_EQ(random15_draws(), 0u);
    for (int j = 0; j < 40; ++j) {
        EXPECT_EQ(map.bytes[static_cast<size_t>(j)], 0xAA);
        EXPECT_EQ(map.bytes[static_cast<size_t>(40 + j)], 0x55);
    }
    EXPECT_EQ(mix_map_bit(map, 0, 0), 0);
    EXPECT_EQ(mix_map_bit(map, 1, 0), 1);
    EXPECT_EQ(mix_map_bit(map, 0, 1), 1);
    EXPECT_EQ(zero_bits(map), 32640);
}

TEST(MixMap, RandomMapFirstRowAndLine) {
    const mix_map map = filled_map(50, 50);
    EXPECT_EQ(random15_draws(), 130560u) << "two draws per cell";
    EXPECT_EQ(map.bytes[0], 0x70);
    EXPECT_EQ(map.bytes[1], 0x37);
    EXPECT_EQ(map.bytes[2], 0x05);
    EXPECT_EQ(map.bytes[3], 0x59);
    EXPECT_EQ(zero_bits(map), 33731);
}

TEST(MixMap, ZeroBitCounts) {
    const struct {
        int16_t ratio, randomness;
        long zeros;
    } cases[] = {{30, 1, 20805}, {70, 20, 46167}, {1, 100, 16549}, {99, 100, 48918}};
    for (const auto& c : cases) EXPECT_EQ(zero_bits(filled_map(c.ratio, c.randomness)), c.zeros) << c.ratio << ":" << c.randomness;
}

TEST(MixMap, FillOverwritesEarlierContents) {
    mix_map map;
    map.bytes.fill(0xFF);
    random15_reset();
    fill_mix_map(map, 50, 50);
    EXPECT_EQ(zero_bits(map), 33731);
}

mix_map single_bit_map(int16_t x, int16_t y) {
    mix_map map;
    set_mix_map_bit(map, x, y);
    return map;
}

TEST(RegionSearch, OwnBitMatches) {
    const mix_map map = single_bit_map(100, 100);
    int16_t x = 100, y = 100;
    EXPECT_EQ(find_in_region(map, 1, x, y), 1);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 100);
    x = 7, y = 9;
    EXPECT_EQ(find_in_region(map, 0, x, y), 1);
    EXPECT_EQ(x, 7);
    EXPECT_EQ(y, 9);
}

TEST(RegionSearch, FiveByFiveSquareWithoutCorners) {
    const mix_map map = single_bit_map(100, 100);
    for (int16_t dy = -3; dy <= 3; ++dy) {
        for (int16_t dx = -3; dx <= 3; ++dx) {
            const bool reachable = std::abs(dx) <= 2 && std::abs(dy) <= 2 && !(std::abs(dx) == 2 && std::abs(dy) == 2);
            int16_t x = static_cast<int16_t>(100 + dx), y = static_cast<int16_t>(100 + dy);
            EXPECT_EQ(find_in_region(map, 1, x, y), reachable ? 1 : 0) << dx << "," << dy;
            EXPECT_EQ(x, reachable ? 100 : 100 + dx) << dx << "," << dy;
            EXPECT_EQ(y, reachable ? 100 : 100 + dy) << dx << "," << dy;
        }
    }
}

TEST(RegionSearch, FirstQualifyingNeighbourWins) {
    mix_map map;
    set_mix_map_bit(map, 50, 49);  // entry 1, one row nearer row 0
    set_mix_map_bit(map, 51, 50);  // entry 2, one column to the right
    int16_t x = 50, y = 50;
    EXPECT_EQ(find_in_region(map, 1, x, y), 1);
    EXPECT_EQ(x, 50);
    EXPECT_EQ(y, 49);
}

// The whole search order: with only the offsets from entry k onward
// qualifying, the search lands on entry k, for every k.
TEST(RegionSearch, TheOrderOfAllTwentyOffsets) {
    // The order the search must follow, written out here rather than taken
    // from the code's own table.
    const int16_t order[20][2] = {{0, -1}, {1, 0},   {0, 1},  {-1, 0},  {-1, -1}, {1, -1}, {1, 1},
                                  {-1, 1}, {0, -2},  {2, 0},  {0, 2},   {-2, 0},  {-1, -2}, {1, -2},
                                  {2, -1}, {2, 1},   {1, 2},  {-1, 2},  {-2, 1},  {-2, -1}};
    for (int k = 0; k < 20; ++k) {
        mix_map map;
        for (int later = k; later < 20; ++later) {
            set_mix_map_bit(map, static_cast<int16_t>(100 + order[later][0]), static_cast<int16_t>(100 + order[later][1]));
        }
        int16_t x = 100, y = 100;
        EXPECT_EQ(find_in_region(map, 1, x, y), 1) << "entry " << k + 1;
        EXPECT_EQ(x, 100 + order[k][0]) << "entry " << k + 1;
        EXPECT_EQ(y, 100 + order[k][1]) << "entry " << k + 1;
    }
}

TEST(RegionSearch, CheckerboardMoves) {
    const mix_map map = filled_map(50, 0);
    const struct {
        int16_t x, y, to_x, to_y;
    } cases[] = {{5, 5, 5, 4}, {1, 0, 2, 0}, {318, 203, 318, 202}, {319, 0, 319, 1}, {0, 1, 0, 0}};
    for (const auto& c : cases) {
        int16_t x = c.x, y = c.y;
        const int16_t wanted = static_cast<int16_t>(1 - mix_map_bit(map, x, y));
        EXPECT_EQ(find_in_region(map, wanted, x, y), 1) << c.x << "," << c.y;
        EXPECT_EQ(x, c.to_x) << c.x << "," << c.y;
        EXPECT_EQ(y, c.to_y) << c.x << "," << c.y;
    }
}

TEST(RegionSearch, CornerSearchesOnlyCellsInsideTheGrid) {
    // From (0, 0) only (1,0) (0,1) (1,1) (2,0) (0,2) (2,1) (1,2) are searched.
    const std::vector<std::pair<int16_t, int16_t>> searched{{1, 0}, {0, 1}, {1, 1}, {2, 0}, {0, 2}, {2, 1}, {1, 2}};
    for (int16_t ny = 0; ny <= 3; ++ny) {
        for (int16_t nx = 0; nx <= 3; ++nx) {
            if (nx == 0 && ny == 0) continue;
            const mix_map map = single_bit_map(nx, ny);
            int16_t x = 0, y = 0;
            const bool expected = std::find(searched.begin(), searched.end(), std::make_pair(nx, ny)) != searched.end();
            EXPECT_EQ(find_in_region(map, 1, x, y), expected ? 1 : 0) << nx << "," << ny;
        }
    }
    // The other three corners, in a map of ones with a zero on the corner.
    const struct {
        int16_t x, y, to_x, to_y;
    } corners[] = {{319, 0, 319, 1}, {0, 203, 0, 202}, {319, 203, 319, 202}, {0, 0, 1, 0}};
    for (const auto& c : corners) {
        mix_map map;
        map.bytes.fill(0xFF);
        map.bytes[static_cast<size_t>(c.y * 40 + c.x / 8)] &= static_cast<uint8_t>(~(1u << (c.x % 8)));
        int16_t x = c.x, y = c.y;
        EXPECT_EQ(find_in_region(map, 1, x, y), 1);
        EXPECT_EQ(x, c.to_x) << c.x << "," << c.y;
        EXPECT_EQ(y, c.to_y) << c.x << "," << c.y;
    }
}

TEST(RegionSearch, PositionOutsideTheGrid) {
    // An entry of 65280 or more names row 204: it never matches itself, and a
    // qualifying neighbour inside the grid pulls it in.
    mix_map zeros;
    int16_t x = 255, y = 204;
    EXPECT_EQ(find_in_region(zeros, 0, x, y), 1);
    EXPECT_EQ(x, 255);
    EXPECT_EQ(y, 203);
    x = 255, y = 204;
    EXPECT_EQ(find_in_region(zeros, 1, x, y), 0);
    EXPECT_EQ(x, 255);
    EXPECT_EQ(y, 204);
}

TEST(AverageCell, WorkedCells) {
    const struct {
        int16_t c, r, ratio;
        int16_t x1, y1, x2, y2;
        int16_t to_x, to_y;
    } cases[] = {
        {10, 10, 50, 15, 10, 13, 10, 11, 10},
        {10, 10, 50, 9, 10, 11, 10, 10, 10},
        {10, 10, 30, 20, 10, 3, 10, 10, 10},
        {2, 1, 50, 0, 0, 0, 0, 1, 1},
        {0, 0, 50, 319, 203, 319, 203, 159, 101},
        {20, 20, 50, 15, 20, 15, 20, 18, 20},   // a table with itself: 5 left becomes 2 left
        {20, 20, 99, 20, 20, 10, 20, 20, 20},   // identity input1: -10 * 1 / 100 is 0
        {20, 20, 1, 20, 20, 10, 20, 16, 20},    // -10 * 99 / 100 is -9, halved -4
    };
    for (const auto& c : cases) {
        const cell_position got =
            average_cell(cell_index(c.x1, c.y1), cell_index(c.x2, c.y2), c.c, c.r, c.ratio);
        EXPECT_EQ(got.x, c.to_x) << c.c << "," << c.r << " ratio " << c.ratio;
        EXPECT_EQ(got.y, c.to_y) << c.c << "," << c.r << " ratio " << c.ratio;
    }
    // Entries outside the grid still give a position inside it.
    random15_reset();
    for (int16_t r : {0, 100, 203}) {
        const cell_position got = average_cell(0xFFFF, 0xFFFF, 0, r, 50);
        EXPECT_GE(got.y, 0);
        EXPECT_LT(got.y, TABLE_HEIGHT);
    }
    EXPECT_EQ(random15_draws(), 0u) << "averaging takes no draw";
}

TEST(MixCell, OneDrawPerCellAndTheCounters) {
    const mix_map map = filled_map(50, 0);
    mixing_counters counters;
    random15_reset();
    // Cell (0, 0) has bit 0: input1's entry, itself, lies in its own region.
    cell_position p = mix_cell(map, counters, 0, 5, 0, 0, 0, 0);
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.y, 0);
    // Cell (1, 0) has bit 1: input2's entry names (0, 0), in input1's region, so it
    // moves right onto (1, 0) without leaking.
    p = mix_cell(map, counters, 7, 0, 1, 0, 0, 0);
    EXPECT_EQ(p.x, 1);
    EXPECT_EQ(p.y, 0);
    EXPECT_EQ(random15_draws(), 2u);
    EXPECT_EQ(counters.cells_1, 1);
    EXPECT_EQ(counters.cells_2, 1);
    EXPECT_EQ(counters.leaked_1 + counters.leaked_2, 0);
    // With leak 100 on both sides every cell seeks the other region.
    p = mix_cell(map, counters, cell_index(5, 5), 0, 2, 2, 100, 100);
    EXPECT_EQ(p.x, 5);
    EXPECT_EQ(p.y, 4);
    EXPECT_EQ(counters.leaked_1, 1);
}

TEST(MixCell, OwnRegionOutOfReachCountsAsLeaked) {
    mix_map ones;
    ones.bytes.fill(0xFF);
    ones.bytes[0] = 0xFE;  // only (0, 0) belongs to input1
    mixing_counters counters;
    const cell_position p = mix_cell(ones, counters, 0, cell_index(100, 100), 0, 0, 0, 0);
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(counters.cells_1, 1);
    EXPECT_EQ(counters.leaked_1, 0);
    // Cell (5, 5) is input2's; input2 names (0, 0), whose neighbours are all input2's
    // region, so it moves; cell (9, 9) leaks 100 % into input1's region, which is
    // out of reach, so it stays and does not count as leaked.
    mix_cell(ones, counters, 0, 0, 5, 5, 0, 0);
    const cell_position q = mix_cell(ones, counters, 0, cell_index(100, 100), 9, 9, 100, 0);
    EXPECT_EQ(q.x, 100);
    EXPECT_EQ(q.y, 100);
    EXPECT_EQ(counters.cells_2, 2);
    EXPECT_EQ(counters.leaked_2, 0);
}

// Which cells count as leaked, for both inputs: a cell leaks when its
// position ends in the other region, because the leak succeeded or because
// its own region was out of reach.
TEST(MixCell, LeakCountersWhenARegionIsOutOfReach) {
    mix_map map;  // columns 160 and up are input2's region, the rest input1's
    for (int16_t y = 0; y < TABLE_HEIGHT; ++y) {
        for (int16_t x = 160; x < TABLE_WIDTH; ++x) set_mix_map_bit(map, x, y);
    }
    const struct {
        const char* what;
        int16_t c, r;             // the cell: (10, 10) is input1's, (200, 10) input2's
        int16_t named_x, named_y; // what the chosen input names
        int16_t leak_1_to_2, leak_2_to_1;
        int16_t to_x, to_y;
        int leaked_1, leaked_2;
    } cases[] = {
        {"input1, own region out of reach", 10, 10, 300, 100, 0, 0, 300, 100, 1, 0},
        {"input1 leaks, other region out of reach", 10, 10, 20, 100, 0, 100, 20, 100, 0, 0},
        {"input1 leaks into reach", 10, 10, 161, 100, 0, 100, 161, 100, 1, 0},
        {"input2, own region out of reach", 200, 10, 20, 100, 0, 0, 20, 100, 0, 1},
        {"input2 leaks, other region out of reach", 200, 10, 300, 100, 100, 0, 300, 100, 0, 0},
        {"input2, own region a step away", 200, 10, 159, 100, 0, 0, 160, 100, 0, 0},
    };
    for (const auto& c : cases) {
        mixing_counters counters;
        const uint16_t named = cell_index(c.named_x, c.named_y);
        const cell_position p = mix_cell(map, counters, named, named, c.c, c.r, c.leak_1_to_2, c.leak_2_to_1);
        EXPECT_EQ(p.x, c.to_x) << c.what;
        EXPECT_EQ(p.y, c.to_y) << c.what;
        EXPECT_EQ(counters.leaked_1, c.leaked_1) << c.what;
        EXPECT_EQ(counters.leaked_2, c.leaked_2) << c.what;
        EXPECT_EQ(counters.cells_1 + counters.cells_2, 1) << c.what;
    }
}

TEST(MixingReport, NeverDividesByZero) {
    const struct {
        mixing_counters counters;
        const char* text;
    } cases[] = {
        {{0, 65280, 0, 6528}, "Actual tables ratio: 0.\nActual leak percentage: 0, 10.\n"},
        {{65280, 0, 32640, 0}, "Actual tables ratio: 100.\nActual leak percentage: 50, 0.\n"},
        {{33731, 31549, 3373, 9465}, "Actual tables ratio: 51.\nActual leak percentage: 9, 30.\n"},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(mixing_report(c.counters).text, c.text);
    }
}

}  // namespace
