// The mixer's switches, taken out of the argument list before the file names
// are counted.
#pragma once

#include <cstdint>

struct mixer_settings {
    bool averaging = false;
    int16_t ratio = 50;        // input1's share in per cent, 1..99
    // The two numbers of -l#:#, "leakage from input1 to input2 and back". The
    // first is the leakage of input1's region into input2's cells: the
    // chance that a cell TAKEN FROM INPUT2 has its position moved into
    // input1's region. The second is the chance for a cell taken from
    // input1 to end in input2's region.
    int16_t leak_1_to_2 = 0;   // applies to input2's cells
    int16_t leak_2_to_1 = 0;   // applies to input1's cells
    int16_t randomness = 50;   // of the mix map, 0..100
};

// Takes -a, -t#, -l#:# and -r#, in that order, out of the list and lowers count.
mixer_settings read_mixer_switches(int16_t& count, char** arguments);
