// tableconvert: converts tables to and from the files of other tools.
#include <getopt.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "arguments.hpp"
#include "console.hpp"
#include "exit_status.hpp"
#include "formats.hpp"
#include "safe_output.hpp"
#include "source_cells.hpp"
#include "whole_file.hpp"

namespace {

// Larger than any file a table can come from (a float64 field is 1 MB).
constexpr size_t MAX_INPUT_BYTES = 16u << 20;

struct convert_settings {
    source_rules rules;
    npy_kind npy = npy_kind::entries;
    bool gave_kind = false;
};

output_file output_place;

void print_usage(const char* base_name) {
    std::fputs("Table converter for VELUMIR.\n"
               "Converts between tables and the files of other tools: numpy arrays,\n"
               "optical-flow files and 16-bit ST map pictures.\n"
               "\n",
               stdout);
    std::printf("Usage:  %s [-w wrap|clamp|zero|self] [-r nearest|dither] [-s SEED]\n"
                "        [-k entries|field] input output\n",
                base_name);
    std::fputs("  The kind of each file comes from its extension: .tab (a table), .npy\n"
               "  (numpy), .flo (optical flow, the offset to each cell's source) or .png\n"
               "  (16-bit ST map). Rows keep the table's order: row 0 first.\n"
               "  -w    - A source outside the grid or not finite: wrap (default), clamp,\n"
               "          zero (cell 0) or self (the cell itself)\n"
               "  -r    - Rounding of fractional sources: nearest (default) or dither\n"
               "  -s    - Seed of the dithering (default 1)\n"
               "  -k    - A .npy output holds the entries (default) or a field of sources\n",
               stdout);
}

bool read_options(int argc, char** argv, convert_settings& settings) {
    opterr = 0;
    int option;
    while ((option = getopt(argc, argv, ":w:r:s:k:")) != -1) {
        switch (option) {
            case 'w':
            case 'r':
            case 's':
                if (const std::string problem = read_source_switch(static_cast<char>(option), optarg, settings.rules);
                    !problem.empty()) {
                    std::fputs(problem.c_str(), stdout);
                    return false;
                }
                break;
            case 'k':
                settings.gave_kind = true;
                if (std::strcmp(optarg, "entries") == 0) {
                    settings.npy = npy_kind::entries;
                } else if (std::strcmp(optarg, "field") == 0) {
                    settings.npy = npy_kind::field;
                } else {
                    std::printf("*** Unknown kind \"%s\" for -k: entries or field\n", optarg);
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
        case whole_file_read::cannot_open: std::printf("*** Failed to open input file %s\n", name); break;
        case whole_file_read::too_large: std::printf("*** %s is larger than any file a table can come from\n", name); break;
        case whole_file_read::failed: std::printf("*** Failed to read input file %s\n", name); break;
    }
    return false;
}

bool decode_input(file_kind kind, const std::vector<uint8_t>& bytes, cell_field& field, std::string& problem) {
    switch (kind) {
        case file_kind::table: return read_table_bytes(bytes, field, problem);
        case file_kind::npy: return read_npy_bytes(bytes, field, problem);
        case file_kind::flo: return read_flo_bytes(bytes, field, problem);
        case file_kind::png: return read_st_map_bytes(bytes, field, problem);
        case file_kind::unknown: break;
    }
    return false;
}

std::vector<uint8_t> encode_output(file_kind kind, const std::vector<uint16_t>& table, const convert_settings& settings,
                                   source_placer& placer) {
    switch (kind) {
        case file_kind::table: return table_file_bytes(table);
        case file_kind::npy: return npy_bytes(table, settings.npy);
        case file_kind::flo: return flo_bytes(table);
        case file_kind::png: return st_map_bytes(table, placer);
        case file_kind::unknown: break;
    }
    return {};
}

const char* output_description(file_kind kind, const convert_settings& settings) {
    switch (kind) {
        case file_kind::table: return "table";
        case file_kind::npy:
            return settings.npy == npy_kind::entries ? "numpy entries, uint16 (204, 320)"
                                                     : "numpy field of sources, float32 (204, 320, 2)";
        case file_kind::flo: return "optical-flow file, offsets to the sources";
        case file_kind::png: return "16-bit ST map";
        case file_kind::unknown: break;
    }
    return "unknown";
}

int convert(const char* input_name, const char* output_name, const convert_settings& settings) {
    // No name: nothing can be made, whatever the input (checked before its kind).
    if (output_name[0] == '\0') {
        print_failed_to_create(output_name);
        return CONVERT_WRITE_FAILED;
    }
    const file_kind input_kind = kind_of_name(input_name);
    const file_kind output_kind = kind_of_name(output_name);
    for (const char* name : {input_name, output_name}) {
        if (kind_of_name(name) == file_kind::unknown) {
            std::printf("*** %s must end in .tab, .npy, .flo or .png\n", name);
            return CONVERT_USAGE;
        }
    }
    FILE* input = nullptr;
    std::vector<uint8_t> bytes;
    const bool read = read_input(input_name, input, bytes);
    cell_field field;
    std::string problem;
    if (read && !decode_input(input_kind, bytes, field, problem)) std::printf("*** %s %s\n", input_name, problem.c_str());
    if (!read || !problem.empty()) {
        if (input != nullptr) std::fclose(input);
        return CONVERT_CANNOT_READ;
    }
    const int inputs[] = {fileno(input)};
    const bool overwrites = names_an_open_file(output_name, inputs, 1);
    std::fclose(input);
    if (overwrites) {
        print_would_overwrite(output_name);
        return CONVERT_CANNOT_READ;
    }
    // Created before any work, so that a place that cannot take the output
    // is known at once.
    if (!create_output(output_place, output_name)) {
        print_failed_to_create(output_name);
        return CONVERT_WRITE_FAILED;
    }
    if (settings.gave_kind && output_kind != file_kind::npy) {
        std::puts("Switch -k applies to a .npy output only and is ignored");
    }
    std::printf("Converting %s (%s) into %s (%s)\n", input_name, kind_word(input_kind), output_name,
                output_description(output_kind, settings));

    source_placer placer = make_source_placer(settings.rules);
    const std::vector<uint16_t> table = table_from_field(field, placer);
    const std::vector<uint8_t> out = encode_output(output_kind, table, settings, placer);
    const bool written = !out.empty() && write_all(output_place.fd, out.data(), out.size());
    if (!close_and_finish_output(output_place, written)) {
        print_write_error();
        return CONVERT_WRITE_FAILED;
    }
    print_done_line();
    const source_counts& counts = placer.counts;
    std::printf("Cells rounded: %ld, wrapped: %ld, clamped: %ld, not finite: %ld\n", counts.rounded, counts.wrapped,
                counts.clamped, counts.not_finite);
    return CONVERT_WRITTEN;
}

}  // namespace

int main(int argc, char** argv) {
    prepare_console();
    if (answer_standard_option(argc, argv, "tableconvert", print_usage)) return STATUS_ANSWERED;
    const char* base_name = program_base_name(argc > 0 ? argv[0] : "");
    if (argument_count(argc) == 0 || argc < 3) {
        print_usage(base_name);
        return CONVERT_USAGE;
    }
    convert_settings settings;
    if (!read_options(argc, argv, settings)) return CONVERT_USAGE;
    if (argc - optind != 2) {
        print_usage(base_name);
        return CONVERT_USAGE;
    }
    return convert(argv[optind], argv[optind + 1], settings);
}
