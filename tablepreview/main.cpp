// tablepreview: shows what a table (or a sequence of tables) does: an
// animation (GIF, lossless WebP, WebM or MP4 video, or a folder of PNG
// frames), a still picture, a PNG flow map of every cell's movement, or a
// page that runs it live. The frame: the arguments, the files, every line
// printed and the status; what is made is in the parts (output_kinds.hpp).
#include <cstdio>
#include <string>

#include "arguments.hpp"
#include "console.hpp"
#include "exit_status.hpp"
#include "output_kinds.hpp"
#include "preview_inputs.hpp"
#include "preview_run.hpp"
#include "preview_settings.hpp"
#include "program_frame.hpp"
#include "safe_output.hpp"
#include "table.hpp"

namespace {

void print_usage(const char* base_name) {
    std::fputs("Table previewer for VELUMIR.\n"
               "Shows what a table does: an animation of the table at work (GIF, WebP,\n"
               "WebM or MP4 video, or PNG frames into a folder), the picture after some\n"
               "frames, a PNG flow map of every cell's movement, or an HTML page that runs\n"
               "it live. Several tables make a sequence: each runs for its frames in turn.\n"
               "\n",
               stdout);
    std::printf("Usage:  %s [-f#[:#...]|-p] [-z#] [-r#|-d#] [-iPICTURE] [-c[flat]] [-s] [-l] [-n#] [-a#] [-m] [-t] "
                "table.tab [table.tab ...] %s\n",
                base_name, output_usage_word().c_str());
    std::fputs("  -f#   - Frames of the animation, 1..1000 (default -f64); with several\n"
               "          tables one count for all, or one for each: -f40:24\n"
               "  -p    - Exactly one period of the table's animation of a start picture,\n"
               "          a seamless loop (at most 1000 frames)\n"
               "  -z#   - Zoom: each cell drawn as # x # pixels, 1..4 (default -z2)\n"
               "  -r#   - Frames per second of an animation, 1..120 (default 25): the\n"
               "          display's own rate shows the effect at its speed\n"
               "  -d#   - Or the delay between frames in 1/100 s, 1..100 (default -d4)\n"
               "  -iPICTURE - Start the animation from this PNG or JPEG picture, in grey,\n"
               "          instead of the burning wave form\n"
               "  -c    - Keep the start picture's colours; a GIF's palette (at most 256,\n"
               "          made once) is dithered, with -cflat flat\n"
               "  -s    - A .png output is the still picture after -f frames, not the\n"
               "          flow map\n"
               "  -l    - A lossless video (.webm, .mp4) in RGB, instead of 4:2:0\n"
               "  -n#   - Offset in cells that the flow map shows at full colour,\n"
               "          1..400 (default: the offset that 95 % of the cells do not\n"
               "          exceed, at least 1)\n"
               "  -a#   - Arrows on the flow map, one every # cells, 4..64 (default none)\n"
               "  -m    - Measure offsets straight across the grid, as the entries say\n"
               "          them, instead of the short way round the edges: the flow map's\n"
               "          colours, arrows and default full colour, and the figures\n"
               "  -t    - Row 0 at the top (file order) instead of at the bottom, where\n"
               "          the display shows it\n"
               "  The output's extension chooses what is written; a name that ends in /\n"
               "  is a folder for PNG frames.\n",
               stdout);
}

void print_frame_line(long frame, long frames) { std::printf("Drawing frame %ld of %ld...\r", frame, frames); }

// Says how a writer ended; the run's outcome.
outcome said_end(const preview_end& end) {
    if (end.result == outcome::written) {
        print_done_line();
    } else if (end.write_error) {
        print_write_error();
    } else if (end.found) {
        if (end.line_feed) std::fputs("\n", stdout);
        if (end.found.kind == problem_kind::failed_to_create) {
            print_failed_to_create(end.found.file.c_str());  // with the reason the output gives
        } else {
            print_problem(end.found);
        }
    }
    return end.result;
}

// Every table of the sequence, read whole, with the frames it runs for.
outcome read_tables(const preview_settings& settings, table_sequence& sequence, preview_inputs& inputs) {
    for (size_t step = 0; step < sequence.names.size(); ++step) {
        sequence.tables.emplace_back();
        if (const problem found = read_sequence_table(sequence.names[step], sequence.tables.back(), inputs)) {
            print_problem(found);
            return found.kind == problem_kind::premature_end ? outcome::input_short : outcome::cannot_use;
        }
        sequence.frames.push_back(settings.step_frames[std::min(step, settings.step_frames.size() - 1)]);
        sequence.total += sequence.frames.back();
    }
    return outcome::written;
}

// What a run is made from once the output can be written: the inputs read.
struct run_parts {
    table_sequence sequence;
    bool has_start = false;
    bool in_colour = false;
    start_cells start;
    quantised_picture quantised;
};

// Opens and reads everything the output is made from, checks the output
// against it and creates the output: outcome::written when all of that
// went well, else after saying why not.
outcome prepare(const char* output_name, const preview_settings& settings, const output_kind& kind, run_parts& parts,
                preview_inputs& inputs, output_file& output) {
    if (const outcome read = read_tables(settings, parts.sequence, inputs); read != outcome::written) return read;
    parts.has_start = kind.start_picture && settings.start_picture != nullptr;
    parts.in_colour = parts.has_start && settings.colour;
    problem found;
    // Every input is opened before a refusal that reads one: a missing
    // picture is a missing picture, whatever the period.
    if ((found = open_start_pictures(settings, parts.has_start, inputs))) {
        print_problem(found);
        return outcome::cannot_use;
    }
    if (settings.one_period && kind.one_period && (found = one_period_of(parts.sequence))) {
        print_problem(found);
        return outcome::refused;
    }
    if ((found = kind.is_folder() ? frames_replace_input(output_name, parts.sequence.total, inputs)
                                  : output_replaces_input(output_name, inputs))) {
        print_problem(found);
        return outcome::cannot_use;
    }
    const row_order picture_order = kind.upright_start ? row_order::top_down : settings.order;
    if (parts.has_start && (found = read_start_cells(settings, inputs, picture_order, parts.in_colour, parts.start))) {
        print_problem(found);
        return outcome::cannot_use;
    }
    const bool any_outside = summarise_sequence(parts.sequence, settings.measure);
    if ((parts.in_colour && kind.palette && (found = make_palette(settings, parts.start, any_outside, parts.quantised))) ||
        (kind.is_folder() && (found = make_frame_folder(output_name)))) {
        print_problem(found);
        return outcome::cannot_use;
    }
    if (!kind.is_folder()) {
        if (!create_output(output, output_name)) {
            print_failed_to_create(output_name);
            return outcome::cannot_use;
        }
        close_inputs(inputs);
    }
    return outcome::written;
}

outcome run_preview(int count, char** argv, const preview_settings& settings, preview_inputs& inputs) {
    const char* output_name = argv[count - 1];
    // No name: nothing can be made, whatever the kind (checked before it).
    if (output_name[0] == '\0') {
        print_failed_to_create(output_name);
        return outcome::cannot_use;
    }
    const output_kind* kind = output_kind_of(output_name, settings.still);
    if (kind == nullptr) {
        print_problem(unknown_output_problem(output_name));
        return outcome::refused;
    }
    run_parts parts;
    for (int index = 1; index < count - 1; ++index) parts.sequence.names.push_back(argv[index]);
    if (const problem refused = refusal_of(settings, *kind, parts.sequence.names.size())) {
        print_problem(refused);
        return outcome::refused;
    }
    output_file output;
    if (const outcome prepared = prepare(output_name, settings, *kind, parts, inputs, output);
        prepared != outcome::written) {
        return prepared;
    }
    std::fputs(ignored_switch_lines(*kind, settings, parts.sequence.names.size()).c_str(), stdout);
    if (settings.one_period && kind->one_period) std::fputs(one_period_line(parts.sequence).c_str(), stdout);
    const preview_run run{parts.sequence, output_name,     settings,         *kind,
                          inputs,         parts.has_start, parts.start,      parts.quantised,
                          parts.in_colour, TABLE_WIDTH * settings.zoom, TABLE_HEIGHT * settings.zoom};
    std::fputs(kind->announce(run).c_str(), stdout);
    std::fputs(summaries_text(run).c_str(), stdout);
    return said_end(kind->write(run, output, print_frame_line));
}

int run(int argc, char** argv, const char* base_name) {
    int16_t count = argument_count(argc);
    const preview_settings settings = read_preview_switches(count, argv);
    if (count < 3) {
        print_usage(base_name);
        return exit_status(TABLEPREVIEW_STATUSES, outcome::usage);
    }
    preview_inputs inputs;
    const outcome result = run_preview(count, argv, settings, inputs);
    close_inputs(inputs);
    return exit_status(TABLEPREVIEW_STATUSES, result);
}

}  // namespace

int main(int argc, char** argv) {
    return run_program(argc, argv, {"tablepreview", print_usage, 0, TABLEPREVIEW_STATUSES}, run);
}
