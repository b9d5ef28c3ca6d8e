// The row work of gif_change.cpp 64 cells at a time in AVX-512 (with its
// byte, byte-permutation and Galois-field instructions), where the
// processor has them: the same bits and bytes as the portable code there.
#pragma once

#include <cstddef>
#include <cstdint>

// Whether this processor has them (checked once, the processor's own
// answer) and gif_wide_allowed() (gif_lanes.hpp); when not, none of the
// functions below may be called.
bool gif_change_wide();

// out[x] = number[is[x]] for the row's cells; raises `largest` to the
// largest number written and `unknown` to true where unknown[is[x]] is.
void number_row_wide(const uint8_t* is, size_t width, const uint8_t* number, const uint8_t* unknown, uint8_t* out,
                     unsigned& largest, bool& any_unknown);

// Bit x (of word x / 64) set where was[x] == is[x], nothing beyond width.
void equal_row_wide(const uint8_t* was, const uint8_t* is, size_t width, uint64_t* words);

// The transparency's inputs for a row of numbered cells: where a cell
// differs from the one before (never the first), and where it is not the
// transparent number.
void inputs_row_wide(const uint8_t* cells, size_t width, uint8_t transparent, uint64_t* apart, uint64_t* shown);

// A 64 x 64 block of bits turned over: bit c of word r to bit r of word c.
void transpose_wide(uint64_t block[64]);

// The marked cells of a row written as the transparent number; whether
// there was one.
bool write_marked_wide(const uint64_t* marks, size_t width, uint8_t transparent, uint8_t* cells);
