// spacegen: writes a table that flies forward (or backward) through space.
#include <cstdio>

#include "arguments.hpp"
#include "generator.hpp"
#include "program_frame.hpp"
#include "space_cell.hpp"

namespace {

// Command-line front end that writes a space flight table, forward or backward. The arguments pass
// through the common generator settings into space settings, which both callbacks of
// write_generator_table share: one for the message, one for the cell values. main leaves the start
// of the program to the shared frame, which is given run.
void print_usage(const char* base_name) {
    print_generator_usage(
        "\"Space flight\" table generator for VELUMIR.\n"
        "The generated table creates an effect of flying forward through a\n"
        "3-D space.\n",
        "Usage:  %s outfile.tab [speed [randomness ['r']]]\n", base_name);
    std::fputs("  Adding a fourth argument will create a backward movement.\n", stdout);
}

int run(int argc, char** argv, const char* base_name) {
    const int16_t count = argument_count(argc);
    // With the program's name counted, 2 is the output file alone and 5 includes the argument for
    // backward movement.
    if (count < 2 || count > 5) {
        print_usage(base_name);
        return exit_status(RULE_STATUSES, outcome::usage);
    }
    const generator_settings frame = read_generator_settings(count, argv);
    // Only the presence of the fourth argument is tested here, not its text.
    const space_settings settings = make_space_settings(frame.speed, frame.randomness, count == 5);
    const problem_fields result = write_generator_table(
        frame.output_name,
        [&] {
            // The message shows the values held in the space settings, the same ones the cells are
            // computed from.
            std::printf("Generating table %s with %sspeed=%d and randomness=%d\n", shown_name(frame.output_name),
                        settings.reverse ? "reverse " : "", settings.speed, settings.randomness);
        },
        [&](int16_t x, int16_t y) { return space_cell(settings, x, y); });
    return exit_status(RULE_STATUSES, report_table_written(result));
}

}  // namespace

int main(int argc, char** argv) { return run_program(argc, argv, {"spacegen", print_usage, 0, RULE_STATUSES}, run); }
