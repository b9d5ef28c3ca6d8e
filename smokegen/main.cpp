// smokegen: writes a table of smoke rising from the burning wave forms.
#include <cstdio>

#include "arguments.hpp"
#include "generator.hpp"
#include "program_frame.hpp"
#include "smoke_cell.hpp"

namespace {

// Command-line front end that turns up to three arguments into a smoke table file. run checks the
// argument count, reads the common generator settings, derives the smoke settings from them and
// gives write_generator_table two callbacks: one prints the progress message, the other computes
// the value of a cell from its x and y. main only hands run and the usage printer to the shared
// program frame.
void print_usage(const char* base_name) {
    print_generator_usage(
        "Smoke table generator for VELUMIR.\n"
        "The generated table creates an effect of smoke rising from the burning\n"
        "wave forms.\n",
        "Usage:  %s outfile.tab [speed [randomness]]\n", base_name);
}

int run(int argc, char** argv, const char* base_name) {
    const int16_t count = argument_count(argc);
    // The count includes the program's name: 2 is the output file alone, 4 adds speed and
    // randomness.
    if (count < 2 || count > 4) {
        print_usage(base_name);
        return exit_status(RULE_STATUSES, outcome::usage);
    }
    const generator_settings frame = read_generator_settings(count, argv);
    const smoke_settings settings = make_smoke_settings(frame.speed, frame.randomness);
    const problem_fields result = write_generator_table(
        frame.output_name,
        [&] {
            std::printf("Generating table %s with speed=%d and randomness=%d\n", shown_name(frame.output_name),
                        frame.speed, frame.randomness);
        },
        [&](int16_t x, int16_t y) { return smoke_cell(settings, x, y); });
    // The write's result is reported first, and its outcome is then mapped to the exit status.
    return exit_status(RULE_STATUSES, report_table_written(result));
}

}  // namespace

int main(int argc, char** argv) { return run_program(argc, argv, {"smokegen", print_usage, 0, RULE_STATUSES}, run); }
