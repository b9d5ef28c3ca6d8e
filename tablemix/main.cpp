// tablemix: averages or mixes two tables into a third.
#include <sys/stat.h>

#include <cstdio>

#include "arguments.hpp"
#include "console.hpp"
#include "exit_status.hpp"
#include "file_identity.hpp"
#include "mix_cell.hpp"
#include "mix_map.hpp"
#include "mixer_settings.hpp"
#include "program_frame.hpp"
#include "safe_output.hpp"
#include "table_stream.hpp"

namespace {

// Static: large buffers stay off the stack, and the map starts as zeros.
table_stream input1;
table_stream input2;
table_stream output;
output_file output_place;
mix_map map;

void print_usage(const char* base_name) {
    std::fputs("Table mixer for VELUMIR.\n"
               "Takes two tables and generates a mixture of them.\n"
               "\n",
               stdout);
    std::printf("Usage: %s [-a] [-t#] [-l#:#] [-r#] input1.tab input2.tab output.tab\n", base_name);
    std::fputs("  -a    - Average the input tables (each pixel's movement is the average\n"
               "          of moves of the corresponding pixels in both tables.\n"
               "          Default is to mix the input tables (each pixel is taken from one\n"
               "          table only).\n"
               "  -t#   - The percentage of input1 pixels in the result if mixing,\n"
               "          or the weight of input1 in the sum, if averaging (default -t50).\n"
               "  -l#:# - The percentage of leakage from input1 to input2 and back\n"
               "          (default is -l0:0). This is ignored when averaging.\n"
               "  -r#   - The percentage of randomness in the pixels' locations (default -r50).\n"
               "          This too is ignored when averaging.\n",
               stdout);
}

// True when the output name already names the file that one of the open
// inputs reads (the same file under another path or a link included).
bool output_names_an_input(const char* output_name) {
    file_identity inputs[2]{};
    const int known = identify_open_file(fileno(input1.file), inputs[0]) ? 1 : 0;
    const int both = known + (identify_open_file(fileno(input2.file), inputs[known]) ? 1 : 0);
    return names_one_of_files(output_name, inputs, both);
}

// Opens the three files in order; on a failure closes what was opened.
// "*** Failed to open 1st input file NAME".
void print_cannot_open(const char* role, const char* name) {
    problem_fields fields;
    fields.kind = problem_kind::cannot_open;
    fields.role = role;
    fields.file = name;
    print_problem_fields(fields);
}

bool open_files(const char* name1, const char* name2, const char* output_name) {
    if (!open_table_for_reading(input1, name1)) {
        print_cannot_open("1st input file", name1);
        return false;
    }
    if (!open_table_for_reading(input2, name2)) {
        print_cannot_open("2nd input file", name2);
        close_table_stream(input1);
        return false;
    }
    // Putting the output in place would replace an input it names: refuse instead.
    if (output_names_an_input(output_name)) {
        print_would_overwrite(output_name);
        close_table_stream(input1);
        close_table_stream(input2);
        return false;
    }
    if (const problem_fields trouble = open_output(output_place, output_name)) {
        print_problem_fields(trouble);
        close_table_stream(input1);
        close_table_stream(input2);
        return false;
    }
    start_table_writing(output, output_place.fd);
    return true;
}

// Writes every cell from combine(e1, e2, c, r); false after printing why the
// loop stopped early. A template, so that each mode gets a loop of its own.
template <class CombineCell>
bool combine_tables(const char* mode_word, const char* name1, const char* name2, CombineCell combine) {
    for (int16_t r = 0; r < TABLE_HEIGHT; ++r) {
        print_progress_line(mode_word, r);
        for (int16_t c = 0; c < TABLE_WIDTH; ++c) {
            uint16_t e1 = 0;
            uint16_t e2 = 0;
            if (!read_table_entry(input1, e1)) {
                print_premature_end(name1, true);
                return false;
            }
            if (!read_table_entry(input2, e2)) {
                print_premature_end(name2, true);
                return false;
            }
            const cell_position position = combine(e1, e2, c, r);
            if (!write_table_entry(output, cell_index(position.x, position.y))) {
                print_write_error();
                return false;
            }
        }
    }
    return true;
}

int run(int argc, char** argv, const char* base_name) {
    int16_t count = argument_count(argc);
    const mixer_settings settings = read_mixer_switches(count, argv);
    if (count != 4) {
        print_usage(base_name);
        return exit_status(TABLEMIX_STATUSES, outcome::usage);
    }
    const char* name1 = argv[1];
    const char* name2 = argv[2];
    const char* output_name = argv[3];
    if (!open_files(name1, name2, output_name)) return exit_status(TABLEMIX_STATUSES, outcome::cannot_use);

    const char* mode_word = settings.averaging ? "Averaging" : "Mixing";
    std::printf("%s %d%% of %s with %d%% of %s into %s\nRandomness:              %3d%%\n", mode_word, settings.ratio,
                shown_name(name1), 100 - settings.ratio, shown_name(name2), shown_name(output_name), settings.randomness);
    if (!settings.averaging) {
        std::printf("Leakage from 1st to 2nd: %3d%%\nLeakage from 2nd to 1st: %3d%%\n", settings.leak_1_to_2,
                    settings.leak_2_to_1);
        if (settings.randomness != 0) std::printf("Filling a %d%%-random mix map...\n", settings.randomness);
        fill_mix_map(map, settings.ratio, settings.randomness);
    }

    mixing_counters counters;
    outcome result = outcome::write_failed;  // or a short input: tablemix says 1 for either
    const bool complete =
        settings.averaging
            ? combine_tables(mode_word, name1, name2,
                             [&](uint16_t e1, uint16_t e2, int16_t c, int16_t r) {
                                 return average_cell(e1, e2, c, r, settings.ratio);
                             })
            : combine_tables(mode_word, name1, name2, [&](uint16_t e1, uint16_t e2, int16_t c, int16_t r) {
                  return mix_cell(map, counters, e1, e2, c, r, settings.leak_1_to_2, settings.leak_2_to_1);
              });
    if (complete) {
        // The output's last buffer reaches the file only on closing: success
        // is reported once that has worked.
        const bool closed = close_table_stream(output);
        if (const problem_fields trouble = end_output(output_place, closed)) {
            print_problem_fields(trouble);
        } else {
            print_done_line();
            if (!settings.averaging) std::fputs(mixing_report(counters).text, stdout);
            result = outcome::written;
        }
    } else {
        close_table_stream(output);
        end_output(output_place, false);
    }
    close_table_stream(input1);
    close_table_stream(input2);
    return exit_status(TABLEMIX_STATUSES, result);
}

}  // namespace

int main(int argc, char** argv) { return run_program(argc, argv, {"tablemix", print_usage, 0, TABLEMIX_STATUSES}, run); }
