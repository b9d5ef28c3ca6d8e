// tablegen: computes a table from statements the user writes.
#include <getopt.h>
#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "console.hpp"
#include "effect.hpp"
#include "exit_status.hpp"
#include "file_identity.hpp"
#include "file_names.hpp"
#include "generator.hpp"
#include "program_frame.hpp"
#include "safe_output.hpp"
#include "source_cells.hpp"
#include "start_pictures.hpp"
#include "statement_names.hpp"
#include "page_rules.hpp"
#include "studio_page.hpp"
#include "table.hpp"
#include "whole_file.hpp"

namespace {

// A text of statements as it was given, for the page: one -e, or an
// effect file by its name.
struct statement_source {
    std::string text;
    const char* file_name = nullptr;  // null: an -e
};

struct formula_settings {
    std::vector<statement_text> statements;
    std::vector<statement_source> sources;
    std::vector<FILE*> effect_files;  // kept open until the output is checked against them
    source_rules rules;
    const char* output_name = nullptr;
    // The page's start picture (-i): the last one given; every one is an
    // input that the output may not replace.
    const char* start_picture = nullptr;
    std::vector<const char*> pictures;
};

void print_usage(const char* base_name) {
    std::fputs("Formula table generator for VELUMIR.\n"
               "Computes a table from statements: every cell's source from the motion\n"
               "parameters or from srcx and srcy.\n"
               "\n",
               stdout);
    std::printf("Usage:  %s [-e STATEMENTS]... [-f EFFECT_FILE]...\n"
                "        [-w wrap|clamp|zero|self] [-r nearest|dither] [-s SEED] [-i PICTURE]\n"
                "        output.tab|output.html\n",
                base_name);
    std::fputs("  -e    - Statements, separated by ';' or new lines; '#' starts a comment\n"
               "  -f    - An effect file of statements, at most 64 KiB; as many as you like\n"
               "  -w    - A source outside the grid or not finite: wrap around (default),\n"
               "          clamp to the edge, cell 0 (zero) or the cell itself (self)\n"
               "  -r    - Rounding of the source: nearest (default) or dither\n"
               "  -s    - Seed of rand() and of the dithering (default 1)\n"
               "  An output ending in .html is a page that holds the statements and\n"
               "  switches, computes the table as you edit them and runs it live;\n"
               "  -i PICTURE (PNG or JPEG) is the page's start picture, in colour.\n",
               stdout);
    std::fputs(statement_names_help().c_str(), stdout);
}

// Reads an effect file of at most 64 KiB; prints why not, with the
// system's reason when it cannot be opened or read.
bool read_effect_file(const char* name, std::string& text, std::vector<FILE*>& kept) {
    FILE* file = nullptr;
    switch (read_whole_file(name, MAX_EFFECT_FILE, text, &file)) {
        case whole_file_read::ok:
            kept.push_back(file);
            return true;
        case whole_file_read::too_large:
            print_problem(effect_file_too_large(name));
            break;
        case whole_file_read::cannot_open:
        case whole_file_read::failed:
            print_problem(file_problem(problem_kind::effect_file_unreadable, nullptr, name, errno));
            break;
    }
    return false;
}

// False, after saying why, for a text with a NUL byte, a byte-order mark
// or a line that ends in a carriage return alone.
bool usable_text(const std::string& text, const std::string& origin, bool by_line) {
    const problem found = text_problem(text, origin, by_line);
    if (!found) return true;
    print_problem(found);
    return false;
}

// POSIX options, in the order given; false (after saying why) on a bad one.
bool read_options(int argc, char** argv, formula_settings& settings) {
    opterr = 0;  // every message goes to standard output, in our words
    int expressions = 0;
    int option;
    while ((option = getopt(argc, argv, ":e:f:w:r:s:i:")) != -1) {
        switch (option) {
            case 'e': {
                ++expressions;
                const std::string origin = "-e " + std::to_string(expressions);
                if (!usable_text(optarg, origin, false)) return false;
                const auto found = split_statements(optarg, origin, false);
                settings.statements.insert(settings.statements.end(), found.begin(), found.end());
                settings.sources.push_back({optarg, nullptr});
                break;
            }
            case 'f': {
                std::string text;
                if (!read_effect_file(optarg, text, settings.effect_files)) return false;
                if (!usable_text(text, optarg, true)) return false;
                const auto found = split_statements(text, optarg, true);
                settings.statements.insert(settings.statements.end(), found.begin(), found.end());
                settings.sources.push_back({text, optarg});
                break;
            }
            case 'i':
                settings.start_picture = optarg;
                settings.pictures.push_back(optarg);
                break;
            case 'w':
            case 'r':
            case 's':
                if (const problem found = read_source_switch(static_cast<char>(option), optarg, settings.rules)) {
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

// The generators' frame writes the table: announce, progress, a checked
// close, whole or not at all. The cells come a row at a time, so that the
// dithering runs along each row.
outcome write_table(effect& compiled, const formula_settings& settings) {
    source_placer placer = make_source_placer(settings.rules);
    motion_figures figures;
    uint16_t row[TABLE_WIDTH];
    const auto announce = [&] {
        std::printf("Generating table %s from %zu statement%s, edges %s, rounding %s, seed %llu\n",
                    shown_name(settings.output_name), settings.statements.size(), settings.statements.size() == 1 ? "" : "s",
                    edge_rule_word(settings.rules.edges), rounding_rule_word(settings.rules.rounding),
                    static_cast<unsigned long long>(settings.rules.seed));
    };
    const auto compute_cell = [&](int16_t x, int16_t y) {
        if (x == 0) compute_effect_row(compiled, placer, y, row, figures);
        return row[x];
    };
    const outcome result = report_table_written(write_generator_table(settings.output_name, announce, compute_cell),
                                                settings.output_name);
    if (result == outcome::written) std::fputs(summary_line(placer.counts, settings.rules.edges, figures).c_str(), stdout);
    return result;
}

const char* base_name_of(const char* path) {
    const char* slash = std::strrchr(path, '/');
    return slash != nullptr ? slash + 1 : path;
}

// The statements as the page holds them: an effect file given alone stays
// a file, read by lines under its name; anything else becomes one text,
// the pieces one line after another, computed as one -e. Either way the
// page computes the same statements, so the same table.
page_effect effect_for_page(const formula_settings& settings) {
    page_effect effect;
    if (settings.sources.size() == 1 && settings.sources[0].file_name != nullptr) {
        effect.text = settings.sources[0].text;
        effect.origin = base_name_of(settings.sources[0].file_name);
        effect.by_line = true;
        char folder[4096];
        effect.path = effect_path_from_page(settings.sources[0].file_name, settings.output_name,
                                            getcwd(folder, sizeof folder) != nullptr ? folder : "");
    } else {
        for (const statement_source& source : settings.sources) {
            if (!effect.text.empty()) effect.text += "\n";
            effect.text += source.text;
        }
    }
    effect.edges = edge_rule_word(settings.rules.edges);
    effect.rounding = rounding_rule_word(settings.rules.rounding);
    effect.seed = std::to_string(settings.rules.seed);
    return effect;
}

// The table's name in the page, for its title and downloads: from the
// effect file given alone (whirl.eff gives whirl.tab), else effect.tab.
// Never from the page's own name, so that a page is the same whatever it
// is called.
std::string table_name_for_page(const page_effect& effect) {
    return table_name_for_effect(effect.by_line ? effect.origin : "");
}

// The page that holds the statements and switches, created before any
// work; the table's summary line is computed here too, so that the run
// says what the page will.
outcome write_page(effect& compiled, const formula_settings& settings, const start_cells* start) {
    output_file output;
    if (!create_output(output, settings.output_name)) {
        print_failed_to_create(settings.output_name);
        return outcome::cannot_use;
    }
    std::printf("Writing the page %s with %zu statement%s, edges %s, rounding %s, seed %llu\n",
                shown_name(settings.output_name),
                settings.statements.size(), settings.statements.size() == 1 ? "" : "s",
                edge_rule_word(settings.rules.edges), rounding_rule_word(settings.rules.rounding),
                static_cast<unsigned long long>(settings.rules.seed));
    source_placer placer = make_source_placer(settings.rules);
    motion_figures figures;
    uint16_t row[TABLE_WIDTH];
    for (int y = 0; y < TABLE_HEIGHT; ++y) compute_effect_row(compiled, placer, y, row, figures);
    std::fputs(summary_line(placer.counts, settings.rules.edges, figures).c_str(), stdout);

    const page_effect effect = effect_for_page(settings);
    page_settings page;
    page.name = table_name_for_page(effect);
    page.effect = &effect;
    if (start != nullptr) {
        page.start = &start->grey;
        page.start_colour = &start->colour;
    }
    std::string text;
    if (const problem too_large = studio_page(page, text)) {
        close_and_finish_output(output, false);
        print_problem(too_large);
        return outcome::refused;
    }
    const bool written = write_all(output.fd, text.data(), text.size());
    if (!close_and_finish_output(output, written)) {
        print_write_error();
        return outcome::write_failed;
    }
    print_done_line();
    return outcome::written;
}

// Why the output cannot be the one named (an extension alone, an effect
// file's name, an input, no name at all), after saying so; nothing when it
// can be.
std::optional<outcome> output_refusal(const char* name, bool overwrites) {
    // ".html" is a name without an extension, as the shared rule has it.
    for (const char* extension : {".html", ".tab", ".eff"}) {
        if (is_only_extension(name, extension)) {
            print_problem(file_problem(problem_kind::name_without_extension, "output file", name));
            return outcome::refused;
        }
    }
    if (has_extension(name, ".eff")) {
        print_problem(file_problem(problem_kind::output_looks_like_effect_file, nullptr, name));
        return outcome::cannot_use;
    }
    if (overwrites) {
        print_would_overwrite(name);
        return outcome::cannot_use;
    }
    // No name: nothing can be made, whatever the statements.
    if (name[0] == '\0') {
        print_failed_to_create(name);
        return outcome::cannot_use;
    }
    return std::nullopt;
}

// The page's start picture (-i), read as tablepreview reads one, in
// colour; false after saying why it cannot be.
bool read_page_start(const char* name, start_picture& start) {
    FILE* file = std::fopen(name, "rb");
    if (file == nullptr) {
        print_problem(file_problem(problem_kind::cannot_open, "start picture", name));
        return false;
    }
    problem unreadable = read_start_picture_file(file, row_order::top_down, start);
    std::fclose(file);
    if (!unreadable) return true;
    unreadable.role = "start picture";
    unreadable.file = name;
    print_problem(unreadable);
    return false;
}

// The run once the console is ready and the command line has words.
outcome generate(int argc, char** argv, const char* base_name) {
    formula_settings settings;
    const bool read = read_options(argc, argv, settings);
    if (read && argc - optind != 1) print_usage(base_name);
    const bool one_output = read && argc - optind == 1;
    settings.output_name = one_output ? argv[optind] : nullptr;
    // The table must never replace an effect file it was made from, nor a
    // start picture named with -i (one a page does not use included).
    std::vector<file_identity> inputs;
    std::vector<FILE*> pictures;
    for (const char* picture : settings.pictures) {
        if (FILE* file = std::fopen(picture, "rb"); file != nullptr) pictures.push_back(file);
    }
    for (std::vector<FILE*>* files : {&settings.effect_files, &pictures}) {
        for (FILE* file : *files) {
            file_identity identity{};
            if (identify_open_file(fileno(file), identity)) inputs.push_back(identity);
        }
    }
    for (FILE* file : pictures) std::fclose(file);
    const bool overwrites = one_output && names_one_of_files(settings.output_name, inputs.data(), static_cast<int>(inputs.size()));
    for (FILE* file : settings.effect_files) std::fclose(file);
    if (!read) return outcome::refused;
    if (!one_output) return outcome::usage;
    const char* name = settings.output_name;
    if (const std::optional<outcome> refused = output_refusal(name, overwrites)) return *refused;
    const bool page = has_extension(name, ".html");
    if (page && !page_is_built()) {
        print_problem(page_not_built("tablegen"));
        return outcome::refused;
    }

    problem refusal;
    const effect_handle compiled = compile_effect(settings.statements, settings.rules.seed, refusal);
    if (compiled == nullptr) {
        print_problem(refusal);
        return outcome::refused;
    }
    for (const effect_warning& warning : effect_warnings(*compiled)) std::printf("%s\n", warning_text(warning).c_str());
    if (!page) {
        if (settings.start_picture != nullptr) std::printf("Switch -i does not apply to a table and is ignored\n");
        return write_table(*compiled, settings);
    }
    start_picture start;
    start.colour = true;
    if (settings.start_picture != nullptr && !read_page_start(settings.start_picture, start)) return outcome::cannot_use;
    return write_page(*compiled, settings, settings.start_picture != nullptr ? &start.cells : nullptr);
}

int run(int argc, char** argv, const char* base_name) { return exit_status(RULE_STATUSES, generate(argc, argv, base_name)); }

}  // namespace

int main(int argc, char** argv) { return run_program(argc, argv, {"tablegen", print_usage, 1, RULE_STATUSES}, run); }
