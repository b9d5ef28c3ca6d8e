// tableconvert: converts tables to and from the files of other tools.
#include <getopt.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "console.hpp"
#include "exit_status.hpp"
#include "file_identity.hpp"
#include "formats.hpp"
#include "numbers.hpp"
#include "problem.hpp"
#include "program_frame.hpp"
#include "safe_output.hpp"
#include "source_cells.hpp"
#include "table_words.hpp"
#include "whole_file.hpp"

namespace {

// The largest -d: one step of a 16-bit map is then a whole cell.

struct convert_settings {
    source_rules rules;
    format_choices choices;
    bool gave_kind = false;
    bool gave_order = false;
    bool displacement = false;
};

output_file output_place;

void print_usage(const char* base_name) {
    std::fputs("Table converter for VELUMIR.\n"
               "Converts between tables and the files of other tools: numpy arrays,\n"
               "optical-flow files, 16-bit ST map pictures and displacement maps.\n"
               "\n",
               stdout);
    std::printf("Usage:  %s [-w wrap|clamp|zero|self] [-r nearest|dither] [-s SEED]\n"
                "        [-k entries|field] [-t] [-d SCALE] input output\n",
                base_name);
    std::fputs(wrapped_lines("The kind of each file comes from its extension: " + kinds_of_file() +
                                 ". Pictures, flows and fields are upright: their first row is the display's top row.",
                             2, 72)
                   .c_str(),
               stdout);
    std::fputs("  -w    - A source outside the grid or not finite: wrap (default), clamp,\n"
               "          zero (cell 0) or self (the cell itself)\n"
               "  -r    - Rounding of fractional sources: nearest (default) or dither\n"
               "  -s    - Seed of the dithering (default 1)\n",
               stdout);
    std::printf("  -k    - A %s output holds the entries (default) or a field of sources\n"
                "  -t    - Pictures, flows and fields in file order: row 0 first\n"
                "  -d    - A %s is a displacement map of ImageMagick's -compose Displace\n"
                "          with -define compose:args=SCALE (above 0, at most 32768)\n",
                kind_format().extension, displacement_format().extension);
}

// A problem about a word of the command line.
problem word_problem(problem_kind kind, const char* word) {
    problem found;
    found.kind = kind;
    found.word = word;
    return found;
}

bool read_options(int argc, char** argv, convert_settings& settings) {
    opterr = 0;
    int option;
    while ((option = getopt(argc, argv, ":w:r:s:k:td:")) != -1) {
        switch (option) {
            case 'w':
            case 'r':
            case 's':
                if (const std::string problem = problem_message(read_source_switch(static_cast<char>(option), optarg, settings.rules));
                    !problem.empty()) {
                    std::fputs(problem.c_str(), stdout);
                    return false;
                }
                break;
            case 'k':
                settings.gave_kind = true;
                if (std::strcmp(optarg, "entries") == 0) {
                    settings.choices.npy = npy_kind::entries;
                } else if (std::strcmp(optarg, "field") == 0) {
                    settings.choices.npy = npy_kind::field;
                } else {
                    print_problem(word_problem(problem_kind::convert_unknown_kind, optarg));
                    return false;
                }
                break;
            case 't':
                settings.gave_order = true;
                settings.choices.file_order = true;
                break;
            case 'd':
                settings.displacement = true;
                if (const problem found = read_displacement_scale(optarg, settings.choices.displacement_scale)) {
                    print_problem(found);
                    return false;
                }
                break;
            default:
                std::fputs(option_problem(option, optopt).c_str(), stdout);
                return false;
        }
    }
    return true;
}

// What the whole-file reader's outcome says about the input, as a problem.
problem input_problem(whole_file_read read, const char* name) {
    switch (read) {
        case whole_file_read::ok: break;
        case whole_file_read::cannot_open: return file_problem(problem_kind::cannot_open, "input file", name);
        case whole_file_read::too_large: return file_problem(problem_kind::format_file_too_large, nullptr, name);
        case whole_file_read::failed: return file_problem(problem_kind::cannot_read, "input file", name);
    }
    return no_problem();
}

// Reads the whole input into a field and keeps it open (the output is
// checked against it), or gives the problem.
problem read_input(const char* name, const file_format& format, const format_choices& choices, FILE*& file,
                   cell_field& field) {
    std::string text;
    if (problem found = input_problem(read_whole_file(name, MAX_FORMAT_FILE_BYTES, text, &file), name)) return found;
    problem found = format.read(std::vector<uint8_t>(text.begin(), text.end()), choices, field);
    found.file = name;
    return found;
}

outcome convert(const char* input_name, const char* output_name, const convert_settings& settings) {
    // No name: nothing can be made, whatever the input (checked before its kind).
    if (output_name[0] == '\0') {
        print_failed_to_create(output_name);
        return outcome::cannot_use;
    }
    // A word (identity, a flip, a fold) stands for its table and is no file.
    cell_field field;
    const bool word = table_of_word(input_name, field.entries);
    const file_format* input_format = &table_file_format();
    const file_format* output_format = nullptr;
    problem refused;
    if (!word) refused = format_or_problem(input_name, settings.displacement, input_format);
    if (!refused) refused = format_or_problem(output_name, settings.displacement, output_format);
    if (refused) {
        print_problem(refused);
        return outcome::refused;
    }
    format_choices choices = settings.choices;
    choices.rounding = settings.rules.rounding;
    FILE* input = nullptr;
    if (const problem unusable = word ? no_problem() : read_input(input_name, *input_format, choices, input, field)) {
        print_problem(unusable);
        if (input != nullptr) std::fclose(input);
        return outcome::cannot_use;
    }
    field.exact = field.exact || word;
    file_identity identity{};
    const bool known = input != nullptr && identify_open_file(fileno(input), identity);
    const bool overwrites = known && names_one_of_files(output_name, &identity, 1);
    if (input != nullptr) std::fclose(input);
    if (overwrites) {
        print_would_overwrite(output_name);
        return outcome::cannot_use;
    }
    // Created before any work, so that a place that cannot take the output
    // is known at once.
    if (!create_output(output_place, output_name)) {
        print_failed_to_create(output_name);
        return outcome::cannot_use;
    }
    if (settings.gave_kind && !output_format->chooses_kind) {
        std::printf("Switch -k applies to a %s output only and is ignored\n", kind_format().extension);
    }
    if (settings.displacement && !input_format->displacement && !output_format->displacement) {
        std::printf("Switch -d applies to a %s input or output only and is ignored\n", displacement_format().extension);
    }
    if (settings.gave_order && !field.picture_like && !output_format->picture_like(choices)) {
        std::puts("Switch -t applies to pictures, flows and fields only and is ignored");
    }
    std::printf("Converting %s (%s) into %s (%s)\n", shown_name(input_name), input_format->word, shown_name(output_name),
                output_format->description(choices).c_str());

    source_placer placer = make_source_placer(settings.rules);
    const table_entries table = table_from_field(field, placer);
    const std::vector<uint8_t> out = output_format->write(table, choices, placer);
    const bool written = !out.empty() && write_all(output_place.fd, out.data(), out.size());
    if (!close_and_finish_output(output_place, written)) {
        print_write_error();
        return outcome::write_failed;
    }
    print_done_line();
    const source_counts& counts = placer.counts;
    std::printf("Cells rounded: %ld, wrapped: %ld, clamped: %ld, not finite: %ld", counts.rounded, counts.wrapped,
                counts.clamped, counts.not_finite);
    // The cells that -w zero or self gave up on, as tablegen names them.
    if (settings.rules.edges == edge_rule::zero) std::printf(", sent to cell 0: %ld", counts.zeroed);
    if (settings.rules.edges == edge_rule::self) std::printf(", kept in place: %ld", counts.kept_self);
    std::putchar('\n');
    return outcome::written;
}

int run(int argc, char** argv, const char* base_name) {
    convert_settings settings;
    if (!read_options(argc, argv, settings)) return exit_status(RULE_STATUSES, outcome::refused);
    if (argc - optind != 2) {
        print_usage(base_name);
        return exit_status(RULE_STATUSES, outcome::usage);
    }
    return exit_status(RULE_STATUSES, convert(argv[optind], argv[optind + 1], settings));
}

}  // namespace

int main(int argc, char** argv) { return run_program(argc, argv, {"tableconvert", print_usage, 2, RULE_STATUSES}, run); }
