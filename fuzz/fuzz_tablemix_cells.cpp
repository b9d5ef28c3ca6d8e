// The mixer's per-cell work on arbitrary switch texts and input tables: the
// first line holds switches separated by spaces, the rest is input1 and
// input2 entries, interleaved. Every position written must be a cell index
// the format can hold, and averaging never leaves the grid.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_words.hpp"
#include "mix_cell.hpp"
#include "mix_map.hpp"
#include "mixer_settings.hpp"
#include "random15.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    size_t line_end = 0;
    while (line_end < size && data[line_end] != '\n') ++line_end;
    std::vector<std::string> words = words_of_bytes("tablemix", data, line_end, word_breaks::blanks);
    std::vector<char*> argv = argv_of(words);
    int16_t count = static_cast<int16_t>(words.size() > 100 ? 100 : words.size());
    const mixer_settings settings = read_mixer_switches(count, argv.data());
    if (settings.ratio < 1 || settings.ratio > 99 || settings.randomness < 0 || settings.randomness > 100) std::abort();
    if (settings.ratio != 50 && settings.randomness == 0) std::abort();

    random15_reset();
    static mix_map map;
    if (!settings.averaging) fill_mix_map(map, settings.ratio, settings.randomness);
    mixing_counters counters;
    const size_t first_entry = line_end + 1;
    const size_t cells = size > first_entry ? (size - first_entry) / 4 : 0;
    for (size_t cell = 0; cell < cells && cell < static_cast<size_t>(TABLE_CELLS); ++cell) {
        const uint8_t* bytes = data + first_entry + cell * 4;
        const uint16_t e1 = static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
        const uint16_t e2 = static_cast<uint16_t>(bytes[2] | (bytes[3] << 8));
        const int16_t c = static_cast<int16_t>(cell % TABLE_WIDTH);
        const int16_t r = static_cast<int16_t>(cell / TABLE_WIDTH);
        const cell_position p = settings.averaging
                                    ? average_cell(e1, e2, c, r, settings.ratio)
                                    : mix_cell(map, counters, e1, e2, c, r, settings.leak_1_to_2, settings.leak_2_to_1);
        if (p.x < 0 || p.x >= TABLE_WIDTH || p.y < 0 || p.y > TABLE_HEIGHT) std::abort();
        if (settings.averaging && p.y >= TABLE_HEIGHT) std::abort();
    }
    if (!settings.averaging && mixing_report(counters).text[0] == '\0') std::abort();
    return 0;
}
