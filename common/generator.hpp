// The run frame that the three generators share: positional arguments,
// defaults and clamps, the usage text's common lines, creating the output,
// progress lines, the write loop and the exit status.
#pragma once

#include <cstdint>
#include <cstdio>

#include "random15.hpp"
#include "table.hpp"

inline constexpr int16_t DEFAULT_SPEED = 100;
inline constexpr int16_t MIN_SPEED = 30;
inline constexpr int16_t MAX_SPEED = 300;
inline constexpr int16_t DEFAULT_RANDOMNESS = 70;
inline constexpr int16_t MIN_RANDOMNESS = 0;
inline constexpr int16_t MAX_RANDOMNESS = 100;

enum generator_status : int {
    STATUS_WRITTEN = 0,
    STATUS_USAGE = 1,
    STATUS_CANNOT_CREATE = 2,
    STATUS_WRITE_FAILED = 3,
};

struct generator_settings {
    const char* output_name;
    int16_t speed;
    int16_t randomness;
};

// The speed scaled by a random percentage; with randomness 0 the speed itself
// and no draw (a draw would shift every later draw).
int32_t jittered_speed(int16_t speed, int16_t randomness);
// The jittered speed for one given draw (0..32767).
int32_t speed_for_draw(int16_t speed, int16_t randomness, int16_t draw);

// jittered_speed for a whole run: the speed for every percentage a draw can
// pick, worked out once, so that a cell costs one draw and one look-up.
struct speed_jitter {
    int16_t randomness;
    int32_t speeds[MAX_RANDOMNESS + 1];  // by q = (randomness + 1) * draw div 32768
};

speed_jitter make_speed_jitter(int16_t speed, int16_t randomness);

// The same value and the same draws as jittered_speed(speed, randomness).
inline int32_t jittered_speed(const speed_jitter& jitter) {
    if (jitter.randomness == 0) return jitter.speeds[0];
    const uint32_t draw = static_cast<uint16_t>(random15());
    return jitter.speeds[(static_cast<uint32_t>(jitter.randomness + 1) * draw) >> 15];
}

// Unbuffered standard output on a terminal, so each progress line shows at once.
void prepare_console();

// Positional arguments 1 to 3 (output, speed, randomness) with defaults and
// clamps; count includes entry 0 and must be at least 2.
generator_settings read_generator_settings(int16_t count, char** arguments);

// The usage text: title lines, an empty line, the usage line with the
// program's base name, and the speed and randomness lines. Lines a program
// adds after them it prints itself.
void print_generator_usage(const char* title_lines, const char* usage_format, const char* base_name);

// The generator's output table; one per program run.
extern table_stream generator_output;

// Pieces of the write loop that need no knowledge of the cell formula.
bool create_output_table(table_stream& output, const char* name);  // prints the failure itself
// "<word> line N of 204...\r" for row N - 1, without going through printf:
// it is printed once per row of every run.
void print_progress_line(const char* word, int16_t row);
void print_generating_line(int16_t row);
void print_write_error();
void print_done_line();

// Creates the output, prints the announce line, writes every cell from
// compute_cell(x, y) row by row, and returns the exit status.
template <class Announce, class ComputeCell>
int write_generator_table(const char* output_name, Announce announce, ComputeCell compute_cell) {
    table_stream& output = generator_output;
    if (!create_output_table(output, output_name)) return STATUS_CANNOT_CREATE;
    announce();
    for (int16_t y = 0; y < TABLE_HEIGHT; ++y) {
        print_generating_line(y);
        for (int16_t x = 0; x < TABLE_WIDTH; ++x) {
            if (!write_table_entry(output, compute_cell(x, y))) {
                print_write_error();
                close_table_stream(output);
                return STATUS_WRITE_FAILED;
            }
        }
    }
    // The last buffer is written only on closing: a failure there is a write
    // failure like any other, so it is checked before success is reported.
    if (!close_table_stream(output)) {
        print_write_error();
        return STATUS_WRITE_FAILED;
    }
    print_done_line();
    return STATUS_WRITTEN;
}
