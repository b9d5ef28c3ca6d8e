// tablegen: computes a table from statements the user writes.
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "arguments.hpp"
#include "console.hpp"
#include "effect.hpp"
#include "exit_status.hpp"
#include "file_identity.hpp"
#include "file_names.hpp"
#include "page_rules.hpp"
#include "program_frame.hpp"
#include "safe_output.hpp"
#include "source_cells.hpp"
#include "standard_streams.hpp"
#include "start_pictures.hpp"
#include "studio_page.hpp"
#include "table.hpp"
#include "table_stream.hpp"
#include "tablegen_answer.hpp"
#include "tablegen_options.hpp"
#include "whole_file.hpp"

namespace {

// The statements of every -e and -f in their order, and the effect files,
// kept open until the output is checked against them.
struct read_statements {
    std::vector<statement_text> statements;
    std::vector<FILE*> effect_files;
};

// "-" reads standard input, by the name the kernel gives it.
const char* input_path(const char* name) { return names_standard_stream(name) ? "/dev/stdin" : name; }

// An effect file of at most 64 KiB, kept open; why not, with the system's
// reason when it cannot be opened or read.
problem read_effect_file(const char* name, std::string& text, std::vector<FILE*>& kept) {
    FILE* file = nullptr;
    const problem_fields read = read_whole_file(input_path(name), MAX_EFFECT_FILE, text, &file);
    if (!read) {
        kept.push_back(file);
        return no_problem();
    }
    if (read.kind == problem_kind::file_too_large) return effect_file_too_large(name);
    return file_problem(problem_kind::effect_file_unreadable, nullptr, name, read.error);
}

// Every -e and -f in its place, split into statements; the first problem:
// a file that cannot be read, a text with a NUL byte, a byte-order mark or
// a line that ends in a carriage return alone.
problem read_sources(tablegen_settings& settings, read_statements& read) {
    int expressions = 0;
    for (statement_source& source : settings.sources) {
        const bool by_line = source.file_name != nullptr;
        std::string origin;
        if (by_line) {
            if (problem unreadable = read_effect_file(source.file_name, source.text, read.effect_files)) return unreadable;
            origin = source.file_name;
        } else {
            origin = "-e " + std::to_string(++expressions);
        }
        if (problem unusable = text_problem(source.text, origin, by_line)) return unusable;
        const std::vector<statement_text> found = split_statements(source.text, origin, by_line);
        read.statements.insert(read.statements.end(), found.begin(), found.end());
    }
    return no_problem();
}

// What the output may not replace: the effect files and every -i picture
// (one a table does not use included).
std::vector<file_identity> input_identities(const tablegen_settings& settings, const read_statements& read) {
    std::vector<file_identity> inputs;
    const auto add = [&inputs](int fd) {
        file_identity identity{};
        if (identify_open_file(fd, identity)) inputs.push_back(identity);
    };
    for (FILE* file : read.effect_files) add(fileno(file));
    for (const char* picture : settings.pictures) {
        if (names_standard_stream(picture)) {
            add(STDIN_FILENO);
        } else if (FILE* file = std::fopen(picture, "rb"); file != nullptr) {
            add(fileno(file));
            std::fclose(file);
        }
    }
    return inputs;
}

const char* output_kind(const tablegen_settings& settings) { return writes_page(settings) ? "page" : "table"; }

// The output, a file or the standard output; false after saying why it
// cannot be.
bool open_run_output(output_file& output, const tablegen_settings& settings, const std::vector<file_identity>& inputs) {
    const char* name = settings.output_name;
    if (!writes_standard_output(settings)) {
        const problem_fields trouble = open_output(output, name);
        if (trouble) print_problem_fields(trouble);
        return !trouble;
    }
    const problem_fields trouble = open_standard_output(output, inputs.data(), static_cast<int>(inputs.size()));
    if (trouble.cause == problem_kind::standard_output_is_terminal) {
        problem terminal;
        terminal.kind = problem_kind::tablegen_output_is_terminal;
        terminal.word = output_kind(settings);
        print_problem(terminal);
    } else if (trouble) {
        print_problem_fields(trouble);
    }
    return !trouble;
}

// "Generating table NAME from 2 statements, edges wrap, rounding nearest, seed 1"
void print_announce(const char* head, const char* joint, const tablegen_settings& settings, size_t statements) {
    std::printf("%s %s %s %zu statement%s, edges %s, rounding %s, seed %llu\n", head, shown_name(settings.output_name),
                joint, statements, statements == 1 ? "" : "s", edge_rule_word(settings.rules.edges),
                rounding_rule_word(settings.rules.rounding), static_cast<unsigned long long>(settings.rules.seed));
}

// The table, created before any work, a row at a time (so that the
// dithering runs along each row) under the progress lines, whole or not at
// all; then the summary line.
outcome write_table(effect& compiled, const tablegen_settings& settings, const std::vector<file_identity>& inputs,
                    generation_report& report) {
    output_file output;
    if (!open_run_output(output, settings, inputs)) return outcome::cannot_use;
    static table_stream stream;
    start_table_writing(stream, output.fd);
    print_announce("Generating table", "from", settings, report.statements);
    source_placer placer = make_source_placer(settings.rules);
    uint16_t row[TABLE_WIDTH];
    bool written = true;
    for (int16_t y = 0; y < TABLE_HEIGHT && written; ++y) {
        print_generating_line(y);
        compute_effect_row(compiled, placer, y, row, report.figures);
        for (int x = 0; x < TABLE_WIDTH && written; ++x) written = write_table_entry(stream, row[x]);
    }
    // The last buffer is written only on closing: checked before success.
    written = close_table_stream(stream) && written;
    if (const problem_fields trouble = end_output(output, written)) {
        print_problem_fields(trouble);
        return outcome::write_failed;
    }
    print_done_line();
    report.counts = placer.counts;
    std::fputs(summary_line(report.counts, settings.rules.edges, report.figures).c_str(), stdout);
    return outcome::written;
}

// The statements as the page holds them: an effect file given alone stays
// a file, read by lines under its name; anything else (standard input
// included, which has no name to keep) becomes one text, the pieces one
// line after another, computed as one -e. Either way the page computes the
// same statements, so the same table.
page_effect effect_for_page(const tablegen_settings& settings) {
    page_effect effect;
    const std::vector<statement_source>& sources = settings.sources;
    if (sources.size() == 1 && sources[0].file_name != nullptr && !names_standard_stream(sources[0].file_name)) {
        effect.text = sources[0].text;
        effect.origin = std::string(last_part(sources[0].file_name));
        effect.by_line = true;
        // A page on standard output may land in any folder: the command
        // names the effect file by its whole path, as for a page named so.
        char folder[4096];
        effect.path = effect_path_from_page(sources[0].file_name,
                                            writes_standard_output(settings) ? "/dev/stdout" : settings.output_name,
                                            getcwd(folder, sizeof folder) != nullptr ? folder : "");
    } else {
        for (const statement_source& source : sources) {
            if (!effect.text.empty()) effect.text += "\n";
            effect.text += source.text;
        }
    }
    effect.edges = edge_rule_word(settings.rules.edges);
    effect.rounding = rounding_rule_word(settings.rules.rounding);
    effect.seed = std::to_string(settings.rules.seed);
    return effect;
}

// The page that holds the statements and switches, created before any
// work; the table's summary line is computed here too, so that the run
// says what the page will. Its name in the page, for its title and
// downloads, comes from an effect file given alone (whirl.eff gives
// whirl.tab), else it is effect.tab: never from the page's own name, so
// that a page is the same whatever it is called.
outcome write_page(effect& compiled, const tablegen_settings& settings, const std::vector<file_identity>& inputs,
                   const start_cells* start, generation_report& report) {
    output_file output;
    if (!open_run_output(output, settings, inputs)) return outcome::cannot_use;
    print_announce("Writing the page", "with", settings, report.statements);
    source_placer placer = make_source_placer(settings.rules);
    uint16_t row[TABLE_WIDTH];
    for (int y = 0; y < TABLE_HEIGHT; ++y) compute_effect_row(compiled, placer, y, row, report.figures);
    report.counts = placer.counts;
    std::fputs(summary_line(report.counts, settings.rules.edges, report.figures).c_str(), stdout);

    const page_effect effect = effect_for_page(settings);
    page_settings page;
    page.name = table_name_for_effect(effect.by_line ? effect.origin : "");
    page.effect = &effect;
    if (start != nullptr) {
        page.start = &start->grey;
        page.start_colour = &start->colour;
    }
    std::string text;
    if (const problem too_large = studio_page(page, text)) {
        close_and_end_output(output, false);
        print_problem(too_large);
        return outcome::refused;
    }
    const bool written = write_all(output.fd, text.data(), text.size());
    if (const problem_fields trouble = close_and_end_output(output, written)) {
        print_problem_fields(trouble);
        return outcome::write_failed;
    }
    print_done_line();
    return outcome::written;
}

// Why the output cannot be the one named (an extension alone, an effect
// file's name, an input, no name at all), after saying so; nothing when it
// can be. The standard output is checked as it is opened.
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
        print_problem(file_problem(problem_kind::failed_to_create, nullptr, name));
        return outcome::cannot_use;
    }
    return std::nullopt;
}

// The page's start picture (-i), read as tablepreview reads one, in
// colour; false after saying why it cannot be.
bool read_page_start(const char* name, start_picture& start) {
    FILE* file = std::fopen(input_path(name), "rb");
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

// --json: the answer on the standard output the console kept for it.
outcome print_answer(const tablegen_settings& settings, const generation_report& report) {
    const std::string text = tablegen_answer(settings, report);
    if (write_data_answer(text)) return outcome::written;
    problem unwritten;
    unwritten.kind = problem_kind::answer_unwritable;
    print_problem(unwritten);
    return outcome::write_failed;
}

// The statements compiled, checked against the output, and written as a
// table or a page.
outcome compute_and_write(tablegen_settings& settings) {
    read_statements read;
    const problem unreadable = read_sources(settings, read);
    const std::vector<file_identity> inputs = input_identities(settings, read);
    const char* name = settings.output_name;
    const bool to_standard_output = writes_standard_output(settings);
    const bool overwrites = !to_standard_output && names_one_of_files(name, inputs.data(), static_cast<int>(inputs.size()));
    for (FILE* file : read.effect_files) std::fclose(file);
    if (unreadable) {
        print_problem(unreadable);
        return outcome::refused;
    }
    if (!to_standard_output) {
        if (const std::optional<outcome> refused = output_refusal(name, overwrites)) return *refused;
    }
    const bool page = writes_page(settings);
    if (page && !page_is_built()) {
        print_problem(page_not_built("tablegen"));
        return outcome::refused;
    }
    problem refusal;
    const effect_handle compiled = compile_effect(read.statements, settings.rules.seed, refusal);
    if (compiled == nullptr) {
        print_problem(refusal);
        return outcome::refused;
    }
    generation_report report;
    report.statements = read.statements.size();
    report.warnings = effect_warnings(*compiled);
    for (const effect_warning& warning : report.warnings) std::printf("%s\n", warning_text(warning).c_str());
    outcome result;
    if (!page) {
        if (settings.start_picture != nullptr) std::printf("Switch -i does not apply to a table and is ignored\n");
        result = write_table(*compiled, settings, inputs, report);
    } else {
        start_picture start;
        start.colour = true;
        start.fitting = frame_fitting::cover;  // as tablepreview meets the grid by default
        if (settings.start_picture != nullptr && !read_page_start(settings.start_picture, start)) return outcome::cannot_use;
        result = write_page(*compiled, settings, inputs, settings.start_picture != nullptr ? &start.cells : nullptr, report);
    }
    if (result == outcome::written && settings.json) result = print_answer(settings, report);
    return result;
}

// The run once the console is ready: the command line read, the console
// arranged for it (data on standard output moves every message to
// standard error), then the work.
int run(int argc, char** argv, const char* base_name) {
    tablegen_settings settings;
    const problem refused = read_tablegen_command_line(argc, argv, settings);
    const bool data_on_standard_output = settings.json || settings.standard_output_named;
    if (!arrange_console({data_on_standard_output, settings.quiet}) && data_on_standard_output) {
        print_problem(file_problem(problem_kind::failed_to_create, nullptr, "-"));
        return exit_status(RULE_STATUSES, outcome::cannot_use);
    }
    if (refused) {
        print_refusal(refused, tablegen_options(), base_name);
        return exit_status(RULE_STATUSES, outcome::refused);
    }
    return exit_status(RULE_STATUSES, compute_and_write(settings));
}

}  // namespace

int main(int argc, char** argv) {
    // More words than the count holds are refused as any other command
    // line that cannot be a run (the frame would show the whole help).
    if (argc > INT16_MAX && find_standard_option(argc, argv) == standard_option::none) {
        prepare_console();
        problem crowded;
        crowded.kind = problem_kind::tablegen_too_many_arguments;
        crowded.number = argc - 1;
        print_refusal(crowded, tablegen_options(), program_base_name(argv[0]));
        return exit_status(RULE_STATUSES, outcome::refused);
    }
    return run_program(argc, argv, {"tablegen", print_tablegen_help, 0, RULE_STATUSES}, run);
}
