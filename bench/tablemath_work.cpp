// The work of each tablemath operation alone, beyond reading and writing:
// the operation in memory on the tables given (a storm, a smoke and a space
// table), the best and the median of many runs, as rows of a Markdown table.
//   bench_tablemath_work storm.tab smoke.tab space.tab
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "table_algebra.hpp"

namespace {

// The caller gets a full table or nothing: a file that cannot be opened, or that holds fewer than
// TABLE_CELLS * 2 bytes, ends the program with status 1.
table_entries read_table(const char* name) {
    table_entries table(TABLE_CELLS);
    FILE* file = std::fopen(name, "rb");
    std::vector<unsigned char> bytes(static_cast<size_t>(TABLE_CELLS) * 2);
    const bool read = file != nullptr && std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size();
    if (file != nullptr) std::fclose(file);
    if (!read) {
        std::printf("cannot read %s\n", name);
        std::exit(1);
    }
    // Two bytes an entry: entry 3 is loaded from byte 6 on.
    for (size_t i = 0; i < table.size(); ++i) table[i] = load_entry_bytes(bytes.data() + 2 * i);
    return table;
}

// Milliseconds of one run: the best and the median of `runs`.
void time_work(const std::string& name, int runs, const std::function<size_t()>& work) {
    std::vector<double> times;
    size_t keep = 0;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        // Each work returns one number taken from its result, so the sum depends on every run.
        keep += work();
        const auto end = std::chrono::steady_clock::now();
        times.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    }
    // Sorted, the first time is the best and the one at size / 2 the median: index 100 of 200
    // runs, index 10 of 20.
    std::sort(times.begin(), times.end());
    std::printf("| %s | %.3f | %.3f |\n", name.c_str(), times.front(), times[times.size() / 2]);
    if (keep == 1) std::puts("");  // keeps the work from being dropped
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) return 1;
    const table_entries storm = read_table(argv[1]);
    const table_entries smoke = read_table(argv[2]);
    const table_entries space = read_table(argv[3]);
    // Every entry holds the same index, the input of the worst case for invert_table below.
    const table_entries one_cell(TABLE_CELLS, cell_index(160, 102));
    std::vector<uint8_t> disc(TABLE_CELLS, 0);
    for (int y = 0; y < TABLE_HEIGHT; ++y) {
        for (int x = 0; x < TABLE_WIDTH; ++x) {
            // The comparison is strict: on row 92, x = 175 gives 69 * 69 = 4761 and is set to 200,
            // while x = 176 gives exactly 4900 and stays 0.
            if ((x - 106) * (x - 106) + (y - 92) * (y - 92) < 70 * 70) disc[static_cast<size_t>(y * TABLE_WIDTH + x)] = 200;
        }
    }
    const int runs = 200;
    // Shared by the shift, scale and blend runs, which need an argument there; its value is not
    // printed.
    long outside = 0;
    std::puts("| operation | best ms | median ms |");
    std::puts("|---|---:|---:|");
    // One run here is two compositions, so the time shown covers both.
    time_work("then storm smoke storm", runs, [&] { return compose(compose(storm, smoke), storm)[7]; });
    time_work("repeat 10000 storm", runs, [&] {
        int compositions = 0;
        return repeat_table(storm, 10000, compositions)[7];
    });
    // The pairs hold addresses, so no table is copied to build the list.
    for (const auto& sample : {std::pair{"storm", &storm}, std::pair{"smoke", &smoke}, std::pair{"space", &space}}) {
        const table_entries* table = sample.second;
        time_work(std::string("invert ") + sample.first, runs, [&] {
            inversion_figures figures;
            return invert_table(*table, edge_rule::wrap, figures)[7];
        });
    }
    // Only 20 runs instead of 200, as this is the slow case.
    time_work("invert, every cell naming one cell (the worst case)", 20, [&] {
        inversion_figures figures;
        return invert_table(one_cell, edge_rule::wrap, figures)[7];
    });
    time_work("mirror xy storm", runs, [&] { return mirror_table(storm, mirror_axis::xy)[7]; });
    time_work("shift 100 40 storm", runs, [&] { return shift_table(storm, 100, 40, edge_rule::wrap, outside)[7]; });
    time_work("scale -1.5 storm", runs,
              [&] { return scale_table(storm, decimal_number{-15, 10}, edge_rule::wrap, outside)[7]; });
    // The two numbers of a decimal_number are a numerator and its divisor: {-15, 10} above stands
    // for -1.5, {30, 1} here for 30.
    time_work("blend 30 storm smoke", runs, [&] { return blend_tables(storm, smoke, decimal_number{30, 1}, edge_rule::wrap, outside)[7]; });
    time_work("mask disc storm smoke", runs, [&] {
        long from_a = 0;
        return mask_tables(storm, smoke, disc, false, 1, from_a)[7];
    });
    // The same masks and tables as the row before, with only the flag turned on, so the two rows
    // can be compared directly.
    time_work("mask -s 1 disc storm smoke", runs, [&] {
        long from_a = 0;
        return mask_tables(storm, smoke, disc, true, 1, from_a)[7];
    });
    time_work("compare storm smoke", runs, [&] { return static_cast<size_t>(compare_tables(storm, smoke).differing); });
    return 0;
}
