/*
 * Takes the steps shared before a program's body, returning early when the command line already
 * settles the run.
 */
#include "program_frame.hpp"

#include "arguments.hpp"
#include "console.hpp"

int run_program(int argc, char** argv, const program_frame& frame,
                int (*body)(int argc, char** argv, const char* base_name)) {
    prepare_console();
    if (answer_standard_option(argc, argv, frame.name, frame.usage)) return exit_status(frame.statuses, outcome::written);
    const char* base_name = program_base_name(argc > 0 ? argv[0] : "");
    // argc counts the program's own word too: with least_arguments 2, an argc of 2 shows the
    // usage.
    if (!frame.counts_its_words && (argument_count(argc) == 0 || argc - 1 < frame.least_arguments)) {
        frame.usage(base_name);
        return exit_status(frame.statuses, outcome::usage);
    }
    return body(argc, argv, base_name);
}
