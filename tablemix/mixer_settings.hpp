// The mixer's switches, taken out of the argument list before the file names
// are counted.
#pragma once

#include <cstdint>

struct mixer_settings {
    bool averaging = false;
    int16_t ratio = 50;        // input1's share in per cent, 1..99
    int16_t leak_1_to_2 = 0;   // chance for input2's cells to end in input1's region
    int16_t leak_2_to_1 = 0;   // chance for input1's cells to end in input2's region
    int16_t randomness = 50;   // of the mix map, 0..100
};

// Takes -a, -t#, -l#:# and -r#, in that order, out of the list and lowers count.
mixer_settings read_mixer_switches(int16_t& count, char** arguments);
