// hurricanegen: writes a spiral table around a chosen center.
#include <cstdio>

#include "arguments.hpp"
#include "generator.hpp"
#include "hurricane_switches.hpp"
#include "program_frame.hpp"
#include "table.hpp"

namespace {

void print_usage(const char* base_name) {
    // "sattelite" is misspelt on purpose: the usage text stays exactly as
    // the program has always printed it, and the tests pin it.
    print_generator_usage(
        "Hurricane table generator for VELUMIR.\n"
        "The generated table looks like a sattelite view of a hurricane or\n"
        "Jupiter's red spot.\n",
        "Usage:  %s [-s[x][y]] [-c#:#] [-r] outfile.tab [speed [randomness]]\n", base_name);
    std::fputs(
        "  -sx slows down horizontal movements\n"
        "  -sy slows down vertical movements\n"
        "  -sxy slows down all movements\n"
        "      Default is -sy.\n"
        "  -c#:# sets the center of the spiral. Should be between 0:0 and\n",
        stdout);
    // The bounds come from the table's own size, the highest column and row being one less than
    // its width and height, so the text follows a change of those constants.
    std::printf("      %d:%d (default -c%d:%d).\n", TABLE_WIDTH - 1, TABLE_HEIGHT - 1, DEFAULT_CENTER_X,
                DEFAULT_CENTER_Y);
    std::fputs("  -r reverses the direction of rotation.\n", stdout);
}

// Switches are handled before the positional arguments, and the table is started only once the
// argument count has passed.
int run(int argc, char** argv, const char* base_name) {
    int16_t count = argument_count(argc);
    hurricane_switches switches;
    const char* text = nullptr;
    // All three calls share text, so each result must be used before the next call replaces it.
    extract_switch(count, argv, 's', text);
    apply_slowing_switch(switches, text);
    extract_switch(count, argv, 'c', text);
    apply_center_switch(switches, text);
    extract_switch(count, argv, 'r', text);
    // Only the presence of -r counts; whatever text comes with it is ignored.
    switches.reverse = text != nullptr;

    // The program's name and outfile.tab make two, speed and randomness at most four.
    if (count < 2 || count > 4) {
        print_usage(base_name);
        return exit_status(RULE_STATUSES, outcome::usage);
    }
    const generator_settings frame = read_generator_settings(count, argv);
    const hurricane_settings settings = make_hurricane_settings(switches, frame.speed, frame.randomness);
    // Shows speed and randomness as make_hurricane_settings returned them, not as frame holds
    // them. The captures are references, so the call must come before run returns.
    const auto announce = [&] {
        std::printf("Generating table %s with speed=%d and randomness=%d around %d:%d\n", shown_name(frame.output_name),
                    settings.speed, settings.randomness, switches.center_x, switches.center_y);
    };
    // The slowing is chosen once, not tested at every cell.
    const problem_fields result = with_hurricane_formula(settings, [&](auto compute_cell) {
        // The auto parameter lets each formula keep its own type, and the problem returned here
        // passes out through with_hurricane_formula into result.
        return write_generator_table(frame.output_name, announce, compute_cell);
    });
    return exit_status(RULE_STATUSES, report_table_written(result));
}

}  // namespace

int main(int argc, char** argv) {
    return run_program(argc, argv, {"hurricanegen", print_usage, 0, RULE_STATUSES}, run);
}
