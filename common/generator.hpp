// The run frame that the three generators (and tablegen) share: positional
// arguments, defaults and clamps, the usage text's common lines, and the
// write loop, which says what happened: report_table_written() prints it.
#pragma once

#include <cstdint>
#include <cstdio>

#include "console.hpp"
#include "exit_status.hpp"
#include "generator_tables.hpp"
#include "safe_output.hpp"
#include "table_stream.hpp"

struct generator_settings {
    const char* output_name;
    int16_t speed;
    int16_t randomness;
};

// Positional arguments 1 to 3 (output, speed, randomness) with defaults and
// clamps; count includes entry 0 and must be at least 2.
generator_settings read_generator_settings(int16_t count, char** arguments);

// The usage text: title lines, an empty line, the usage line with the
// program's base name, and the speed and randomness lines. Lines a program
// adds after them it prints itself.
void print_generator_usage(const char* title_lines, const char* usage_format, const char* base_name);

// The generator's output table; one per program run.
extern table_stream generator_output;
extern output_file generator_file;

// Creates the output and starts writing a table into it; the problem when
// it cannot be created.
problem_fields create_output_table(table_stream& stream, output_file& file, const char* name);

// Creates the output, calls announce() (which prints the announce line),
// writes every cell from compute_cell(x, y) row by row under the progress
// lines, and puts the file in place; the problem when it could not be
// created or written (failed_to_create, write_failed). A failed run leaves
// no part of a table behind.
template <class Announce, class ComputeCell>
problem_fields write_generator_table(const char* output_name, Announce announce, ComputeCell compute_cell) {
    table_stream& output = generator_output;
    if (const problem_fields trouble = create_output_table(output, generator_file, output_name)) return trouble;
    announce();
    for (int16_t y = 0; y < TABLE_HEIGHT; ++y) {
        print_generating_line(y);
        for (int16_t x = 0; x < TABLE_WIDTH; ++x) {
            if (!write_table_entry(output, compute_cell(x, y))) {
                close_table_stream(output);
                return end_output(generator_file, false);
            }
        }
    }
    // The last buffer is written only on closing: a failure there is a write
    // failure like any other, so it is checked before success is reported.
    const bool closed = close_table_stream(output);
    return end_output(generator_file, closed);
}

// Prints what happened to the table (its problem, or the completion line)
// and gives the run's outcome.
outcome report_table_written(const problem_fields& result);
