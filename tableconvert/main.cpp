// tableconvert: converts tables to and from the files of other tools.
#include <getopt.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "console.hpp"
#include "exit_status.hpp"
#include "file_identity.hpp"
#include "file_names.hpp"
#include "formats.hpp"
#include "program_frame.hpp"
#include "safe_output.hpp"
#include "source_cells.hpp"
#include "table_words.hpp"
#include "whole_file.hpp"

namespace {

// Larger than any file a table can come from (a float64 field is 1 MB).
constexpr size_t MAX_INPUT_BYTES = 16u << 20;

// The largest -d: one step of a 16-bit map is then a whole cell.
constexpr double MAX_DISPLACEMENT_SCALE = 32768;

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
               "  -s    - Seed of the dithering (default 1)\n"
               "  -k    - A .npy output holds the entries (default) or a field of sources\n"
               "  -t    - Pictures, flows and fields in file order: row 0 first\n"
               "  -d    - A .png is a displacement map of ImageMagick's -compose Displace\n"
               "          with -define compose:args=SCALE (above 0, at most 32768)\n",
               stdout);
}

// Whether the text is a plain decimal number, as tablemath reads its
// factors: digits, and at most one point followed by digits ("12.5", ".5",
// "320"; not "2."), nothing else. strtod alone would take " 5", "0x10",
// "1e3", "inf" and "nan".
bool is_plain_decimal(const char* text) {
    const char* point = std::strchr(text, '.');
    const auto digits_only = [](const char* from, const char* to) {
        for (const char* p = from; p < to; ++p) {
            if (*p < '0' || *p > '9') return false;
        }
        return true;
    };
    const char* end = text + std::strlen(text);
    if (point == nullptr) return end > text && digits_only(text, end);
    return end > point + 1 && digits_only(text, point) && digits_only(point + 1, end);
}

// A plain decimal number, above 0 and at most the largest scale.
bool read_scale(const char* text, double& scale) {
    if (!is_plain_decimal(text)) return false;
    scale = std::strtod(text, nullptr);
    return std::isfinite(scale) && scale > 0 && scale <= MAX_DISPLACEMENT_SCALE;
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
                    std::printf("*** Unknown kind \"%s\" for -k: entries or field\n", shown_name(optarg));
                    return false;
                }
                break;
            case 't':
                settings.gave_order = true;
                settings.choices.file_order = true;
                break;
            case 'd':
                settings.displacement = true;
                if (!read_scale(optarg, settings.choices.displacement_scale)) {
                    std::printf("*** Scale \"%s\" for -d is no number above 0 and at most 32768\n", shown_name(optarg));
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

// Reads the whole input and keeps it open (the output is checked against
// it); prints why not.
bool read_input(const char* name, FILE*& file, std::vector<uint8_t>& bytes) {
    std::string text;
    switch (read_whole_file(name, MAX_INPUT_BYTES, text, &file)) {
        case whole_file_read::ok:
            bytes.assign(text.begin(), text.end());
            return true;
        case whole_file_read::cannot_open: std::printf("*** Failed to open input file %s\n", shown_name(name)); break;
        case whole_file_read::too_large:
            std::printf("*** %s is larger than any file a table can come from\n", shown_name(name));
            break;
        case whole_file_read::failed: std::printf("*** Failed to read input file %s\n", shown_name(name)); break;
    }
    return false;
}

// The format of a name, or nullptr after printing why there is none.
const file_format* format_or_say_why(const char* name, bool displacement) {
    if (const file_format* format = format_of_name(name, displacement)) return format;
    for (const file_format& format : file_formats()) {
        if (is_only_extension(name, format.extension)) {
            std::printf("*** %s is a name without an extension (a leading dot starts none)\n", shown_name(name));
            return nullptr;
        }
    }
    std::printf("*** %s must end in %s\n", shown_name(name), extension_list().c_str());
    return nullptr;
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
    const file_format* input_format = word ? &table_file_format() : format_or_say_why(input_name, settings.displacement);
    if (input_format == nullptr) return outcome::refused;
    const file_format* output_format = format_or_say_why(output_name, settings.displacement);
    if (output_format == nullptr) return outcome::refused;
    format_choices choices = settings.choices;
    choices.rounding = settings.rules.rounding;
    FILE* input = nullptr;
    std::vector<uint8_t> bytes;
    const bool read = word || read_input(input_name, input, bytes);
    std::string problem;
    if (read && !word) problem = input_format->read(bytes, choices, field);
    field.exact = field.exact || word;
    if (!problem.empty()) std::printf("*** %s %s\n", shown_name(input_name), problem.c_str());
    if (!read || !problem.empty()) {
        if (input != nullptr) std::fclose(input);
        return outcome::cannot_use;
    }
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
    if (settings.gave_kind && !has_extension(output_name, ".npy")) {
        std::puts("Switch -k applies to a .npy output only and is ignored");
    }
    if (settings.displacement && !input_format->displacement && !output_format->displacement) {
        std::puts("Switch -d applies to a .png input or output only and is ignored");
    }
    if (settings.gave_order && !field.picture_like && !output_format->picture_like(choices)) {
        std::puts("Switch -t applies to pictures, flows and fields only and is ignored");
    }
    std::printf("Converting %s (%s) into %s (%s)\n", shown_name(input_name), input_format->word, shown_name(output_name),
                output_format->description(choices).c_str());

    source_placer placer = make_source_placer(settings.rules);
    const std::vector<uint16_t> table = table_from_field(field, placer);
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
