// tablepreview: shows what a table does, as an animated GIF of the table at
// work or as a PNG flow map of every cell's movement.
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "arguments.hpp"
#include "console.hpp"
#include "exit_status.hpp"
#include "file_identity.hpp"
#include "file_names.hpp"
#include "gif_writing.hpp"
#include "input_file.hpp"
#include "palette.hpp"
#include "png_writing.hpp"
#include "preview_model.hpp"
#include "program_frame.hpp"
#include "safe_output.hpp"
#include "start_pictures.hpp"
#include "page_rules.hpp"
#include "studio_page.hpp"
#include "table.hpp"
#include "table_files.hpp"

namespace {

enum class output_kind { none, gif, png, html };

struct preview_settings {
    int16_t frames = 64;
    int16_t zoom = 2;
    int16_t delay = 4;
    const char* start_picture = nullptr;
    std::vector<const char*> earlier_pictures;  // -i given more than once: all but the last, unused
    bool colour = false;        // -c: the start picture in its colours
    bool still = false;         // -s: a .png is the picture after -f frames
    int16_t full_length = 0;    // 0: the default, default_full_length()
    int16_t arrow_spacing = 0;  // 0: no arrows
    row_order order = row_order::bottom_up;
    // Which switches were given, to say which of them do not apply.
    bool gave_frames = false;
    bool gave_delay = false;
    bool gave_full_length = false;
};

file_identity table_identity{};
bool table_was_read = false;
FILE* start_input = nullptr;
std::vector<FILE*> earlier_inputs;  // opened only so that the output cannot replace them
output_file output_place;

void print_usage(const char* base_name) {
    std::fputs("Table previewer for VELUMIR.\n"
               "Shows what a table does: an animated GIF of the table at work, or a\n"
               "PNG flow map of every cell's movement, or an HTML page that runs it live.\n"
               "\n",
               stdout);
    std::printf("Usage:  %s [-f#] [-z#] [-d#] [-iPICTURE] [-c] [-s] [-n#] [-a#] [-t] table.tab output.gif|output.png|output.html\n",
                base_name);
    std::fputs("  -f#   - Frames of the animation, 1..1000 (default -f64)\n"
               "  -z#   - Zoom: each cell drawn as # x # pixels, 1..4 (default -z2)\n"
               "  -d#   - Delay between frames in 1/100 s, 1..100 (default -d4)\n"
               "  -iPICTURE - Start the animation from this PNG or JPEG picture, in grey,\n"
               "          instead of the burning wave form\n"
               "  -c    - Keep the start picture's colours (at most 256, made once)\n"
               "  -s    - A .png output is the still picture after -f frames, not the\n"
               "          flow map\n"
               "  -n#   - Offset in cells that the flow map shows at full colour,\n"
               "          1..400 (default: the offset that 95 % of the cells do not\n"
               "          exceed, at least 1)\n"
               "  -a#   - Arrows on the flow map, one every # cells, 4..64 (default none)\n"
               "  -t    - Row 0 at the top (file order) instead of at the bottom, where\n"
               "          the display shows it\n"
               "  The output's extension, .gif, .png or .html, chooses what is written.\n",
               stdout);
}

output_kind kind_of(const char* name) {
    if (has_extension(name, ".gif")) return output_kind::gif;
    if (has_extension(name, ".png")) return output_kind::png;
    if (has_extension(name, ".html")) return output_kind::html;
    return output_kind::none;
}

preview_settings read_preview_switches(int16_t& count, char** arguments) {
    preview_settings settings;
    const char* text = nullptr;
    extract_switch(count, arguments, 'f', text);
    settings.gave_frames = text != nullptr;
    if (text != nullptr) settings.frames = clamp_number(read_number(text), 1, 1000);
    extract_switch(count, arguments, 'z', text);
    if (text != nullptr) settings.zoom = clamp_number(read_number(text), 1, 4);
    extract_switch(count, arguments, 'd', text);
    settings.gave_delay = text != nullptr;
    if (text != nullptr) settings.delay = clamp_number(read_number(text), 1, 100);
    // The last -i is the start picture; the earlier ones name files too.
    for (int16_t index = 1; index < count; ++index) {
        if (arguments[index][0] == '-' && arguments[index][1] == 'i') settings.earlier_pictures.push_back(arguments[index] + 2);
    }
    if (!settings.earlier_pictures.empty()) settings.earlier_pictures.pop_back();
    extract_switch(count, arguments, 'i', text);
    settings.start_picture = text;
    extract_switch(count, arguments, 'n', text);
    settings.gave_full_length = text != nullptr;
    if (text != nullptr) settings.full_length = clamp_number(read_number(text), 1, 400);
    extract_switch(count, arguments, 'a', text);
    if (text != nullptr) {
        settings.arrow_spacing = clamp_number(read_number(text), MIN_ARROW_SPACING, MAX_ARROW_SPACING);
    }
    extract_switch(count, arguments, 't', text);
    if (text != nullptr) settings.order = row_order::top_down;
    extract_switch(count, arguments, 'c', text);
    settings.colour = text != nullptr;
    extract_switch(count, arguments, 's', text);
    settings.still = text != nullptr;
    return settings;
}

// One line per switch given that the output kind does not use; the run goes on.
void print_ignored_switches(const preview_settings& settings, output_kind kind) {
    const auto ignored = [](const char* which, const char* kind_name) {
        std::printf("Switch %s does not apply to %s and is ignored\n", which, kind_name);
    };
    if (kind == output_kind::png && settings.still) {
        if (settings.gave_delay) ignored("-d", "a still picture");
        if (settings.gave_full_length) ignored("-n", "a still picture");
        if (settings.arrow_spacing > 0) ignored("-a", "a still picture");
    } else if (kind == output_kind::png) {
        if (settings.gave_frames) ignored("-f", "a flow map");
        if (settings.gave_delay) ignored("-d", "a flow map");
        if (settings.start_picture != nullptr) ignored("-i", "a flow map");
        if (settings.colour) ignored("-c", "a flow map");
    } else if (kind == output_kind::html) {
        if (settings.gave_frames) ignored("-f", "a viewer page");
        if (settings.arrow_spacing > 0) ignored("-a", "a viewer page");
        if (settings.still) ignored("-s", "a viewer page");
    } else {
        if (settings.gave_full_length) ignored("-n", "an animation");
        if (settings.arrow_spacing > 0) ignored("-a", "an animation");
        if (settings.still) ignored("-s", "an animation");
    }
}

// Why an input cannot be used: the line to print and the run's outcome.
struct input_problem {
    std::string line;  // empty: the input was read
    outcome result = outcome::written;
};

input_problem problem(std::string line, outcome result) { return input_problem{std::move(line), result}; }

// Reads the whole table (the first table of a longer file) and notes the
// file, which the output is checked against.
input_problem read_table(const char* name, table_entries& table) {
    size_t bytes = 0;
    switch (read_whole_table(name, table, bytes, table_identity)) {
        case whole_table_read::ok:
        case whole_table_read::long_file: table_was_read = true; return {};
        case whole_table_read::cannot_open:
            return problem("*** Failed to open table file " + std::string(shown_name(name)) + "\n", outcome::cannot_use);
        case whole_table_read::failed:
        case whole_table_read::short_file: break;
    }
    table_was_read = true;  // a table file all the same: the output must not replace it
    return problem("*** Premature end of file on " + std::string(shown_name(name)) + "\n", outcome::input_short);
}

// Opens the start picture, used or not: a file named on the command line
// is an input either way, and the output must not replace it.
input_problem open_start_picture(const char* name, bool used) {
    start_input = open_input_stream(name);
    if (start_input == nullptr && used) {
        const char* folder = errno == EISDIR ? ": it is a folder" : "";
        return problem("*** Failed to open start picture " + std::string(shown_name(name)) + folder + "\n",
                       outcome::cannot_use);
    }
    return {};
}

// Opens the pictures of -i switches that a later one overrides, whichever
// can be opened: inputs as much as the one used.
void open_earlier_pictures(const std::vector<const char*>& names) {
    for (const char* name : names) {
        if (FILE* file = open_input_stream(name); file != nullptr) earlier_inputs.push_back(file);
    }
}

// Reads the opened start picture into the grid, in the given order.
input_problem read_start_picture(const char* name, row_order order, bool colour, start_cells& cells) {
    start_picture picture;
    picture.colour = colour;
    if (read_start_picture_file(start_input, order, picture) != picture_read::ok) {
        const char* kind = picture.kind == picture_kind::jpeg ? "JPEG" : "PNG";
        return problem("*** Start picture " + std::string(shown_name(name)) + " is no readable " + kind + " (" +
                           picture.problem + ")\n",
                       outcome::cannot_use);
    }
    cells = std::move(picture.cells);
    return {};
}

// Prints the problem, if there is one; true when there was one.
bool said_problem(const input_problem& found) {
    if (found.line.empty()) return false;
    std::fputs(found.line.c_str(), stdout);
    return true;
}

void close_inputs() {
    if (start_input != nullptr) std::fclose(start_input);
    start_input = nullptr;
    for (FILE* file : earlier_inputs) std::fclose(file);
    earlier_inputs.clear();
}

// True (after saying so) when the output would replace the table or the
// start picture, whatever name or link it goes by.
bool output_names_an_input(const char* output_name) {
    std::vector<file_identity> inputs;
    if (table_was_read) inputs.push_back(table_identity);
    std::vector<FILE*> pictures = earlier_inputs;
    if (start_input != nullptr) pictures.push_back(start_input);
    for (FILE* file : pictures) {
        file_identity identity{};
        if (identify_open_file(fileno(file), identity)) inputs.push_back(identity);
    }
    if (!names_one_of_files(output_name, inputs.data(), static_cast<int>(inputs.size()))) return false;
    print_would_overwrite(output_name);
    return true;
}

void print_summary(const table_summary& summary) {
    std::printf("Cells naming themselves:  %5ld\n"
                "Cells naming cell 0:      %5ld\n"
                "Entries outside the grid: %5ld\n"
                "Mean offset:    %7.2f cells\n"
                "Median offset:  %7.2f cells\n"
                "Longest offset: %7.2f cells\n",
                summary.self_cells, summary.zero_cells, summary.outside_entries, summary.mean_offset,
                summary.median_offset, summary.longest_offset);
}

// The flow map's full-colour length: -n, or else the default and why.
double full_colour_length(const preview_settings& settings, const table_summary& summary) {
    return settings.full_length > 0 ? settings.full_length : default_full_length(summary);
}

void print_full_colour(const preview_settings& settings, const table_summary& summary) {
    const double length = full_colour_length(settings, summary);
    const char* why = settings.full_length > 0 ? "as -n gives it"
                      : summary.outside_entries == TABLE_CELLS ? "the least: no entry names a cell inside the grid"
                      : summary.percentile_offset >= LEAST_FULL_LENGTH
                          ? "the offset that 95 % of the cells inside the grid do not exceed"
                          : "the least: 95 % of the cells inside the grid move less";
    std::printf("Full colour at: %7.2f cells, %s\n", length, why);
}

const char* bottom_or_top(row_order order) { return order == row_order::bottom_up ? "bottom" : "top"; }

void print_frame_line(int frame, int frames) { std::printf("Drawing frame %d of %d...\r", frame, frames); }

outcome finish_run(bool written) {
    if (!finish_output(output_place, written)) {
        print_write_error();
        return outcome::write_failed;
    }
    print_done_line();
    return outcome::written;
}

// What an animation starts from: the picture as palette indices, the
// palette, and whether the wave form burns (no start picture).
struct animation_start {
    brightness_picture picture;
    palette colours;
    bool burning;
};

// What every output kind is made from, once the inputs are read and the
// output is created.
struct preview_run {
    const char* table_name;
    const char* output_name;
    const preview_settings& settings;
    const table_entries& table;
    const table_summary& summary;
    bool has_start;
    start_cells& start;
    const quantised_picture& quantised;
    bool in_colour;
    int width;
    int height;
};

// "from the burning wave form" or "from picture NAME", with the colours.
std::string start_words(const preview_run& run, const std::string& colours) {
    if (!run.has_start) return "from the burning wave form" + colours;
    return std::string("from picture ") + shown_name(run.settings.start_picture) + colours;
}

outcome write_animation(const preview_run& run, animation_start start) {
    const preview_settings& settings = run.settings;
    gif_animation* gif = open_gif_animation(output_place.fd, run.width, run.height, start.colours);
    if (gif == nullptr) return finish_run(false);
    brightness_picture& picture = start.picture;
    brightness_picture scratch(picture.size());
    std::vector<uint8_t> indices(static_cast<size_t>(run.width) * static_cast<size_t>(run.height));
    for (int frame = 0; frame < settings.frames; ++frame) {
        print_frame_line(frame + 1, settings.frames);
        step_animation(run.table, picture, scratch, frame, start.burning);
        zoom_picture(picture, settings.zoom, settings.order, indices);
        if (!add_gif_frame(gif, indices, settings.delay)) break;
    }
    return finish_run(close_gif_animation(gif));
}

// The picture after -f frames: the animation's frame through its palette,
// or with -c the start picture's own colours moved as often.
outcome write_still(const preview_run& run, animation_start start, const colour_cells* colours) {
    const preview_settings& settings = run.settings;
    colour_cells cells;
    if (colours != nullptr) {
        cells = *colours;
        colour_cells scratch(cells.size());
        for (int frame = 0; frame < settings.frames; ++frame) {
            print_frame_line(frame + 1, settings.frames);
            move_colours(run.table, cells, scratch);
            cells.swap(scratch);
        }
    } else {
        brightness_picture scratch(start.picture.size());
        for (int frame = 0; frame < settings.frames; ++frame) {
            print_frame_line(frame + 1, settings.frames);
            step_animation(run.table, start.picture, scratch, frame, start.burning);
        }
        cells = through_palette(start.picture, start.colours);
    }
    const std::vector<uint8_t> pixels = zoom_colours(cells, settings.zoom, settings.order);
    return finish_run(write_rgb_png(output_place.fd, run.width, run.height, pixels));
}

outcome write_flow_map(const preview_run& run, double full_length) {
    const std::vector<uint8_t> pixels =
        draw_flow_map(run.table, run.settings.zoom, full_length, run.settings.order, run.settings.arrow_spacing);
    return finish_run(write_rgb_png(output_place.fd, run.width, run.height, pixels));
}

outcome run_viewer_page(const preview_run& run) {
    const preview_settings& settings = run.settings;
    const int fps = page_fps_for_delay(settings.delay);
    std::printf("Writing a viewer of table %s into %s: %dx%d pixels at %d frames per second, %s, row 0 at the %s\n",
                shown_name(run.table_name), shown_name(run.output_name), run.width, run.height, fps,
                start_words(run, run.in_colour ? " in colour" : "").c_str(), bottom_or_top(settings.order));
    print_summary(run.summary);
    print_full_colour(settings, run.summary);
    page_settings viewer;
    // The page names the table by its file name alone: it may be sent
    // to someone, and the folders it came from are nobody's business.
    const char* slash = std::strrchr(run.table_name, '/');
    viewer.name = slash != nullptr ? slash + 1 : run.table_name;
    viewer.table = &run.table;
    viewer.order = settings.order;
    viewer.zoom = settings.zoom;
    viewer.frames_per_second = fps;
    viewer.full_length = settings.full_length;  // 0: the page finds the default as this program does
    viewer.start = run.has_start ? &run.start.grey : nullptr;
    viewer.start_colour = run.in_colour ? &run.start.colour : nullptr;  // -c: the page starts in colour
    const std::string page = studio_page(viewer);
    const bool written = write_all(output_place.fd, page.data(), page.size());
    return finish_run(close(output_place.fd) == 0 && written);
}

// The animation's first frame: burning, the start picture in grey, or its
// palette of colours.
animation_start first_frame(const preview_run& run, std::string& colours_line) {
    animation_start first{brightness_picture(static_cast<size_t>(TABLE_CELLS), 0), fire_palette(), true};
    if (run.has_start) first = animation_start{run.start.grey, grey_palette(), false};
    if (run.in_colour && run.quantised.count > 0) {
        first = animation_start{run.quantised.indices, run.quantised.colours, false};
        colours_line = " in " + std::to_string(run.quantised.count) + (run.quantised.count == 1 ? " colour" : " colours");
    } else if (run.in_colour) {
        colours_line = " in colour";
    }
    return first;
}

outcome run_animation(const preview_run& run) {
    const preview_settings& settings = run.settings;
    std::string colours_line;
    animation_start first = first_frame(run, colours_line);
    std::printf("Animating table %s into %s: %d frame%s of %dx%d pixels, %d/100 s apart, %s, row 0 at the %s\n",
                shown_name(run.table_name), shown_name(run.output_name), settings.frames,
                settings.frames == 1 ? "" : "s", run.width, run.height, settings.delay,
                start_words(run, colours_line).c_str(), bottom_or_top(settings.order));
    print_summary(run.summary);
    return write_animation(run, std::move(first));
}

outcome run_still(const preview_run& run) {
    const preview_settings& settings = run.settings;
    std::string colours_line;
    animation_start first = first_frame(run, colours_line);
    std::printf("Drawing frame %d of table %s into %s: %dx%d pixels, %s, row 0 at the %s\n", settings.frames,
                shown_name(run.table_name), shown_name(run.output_name), run.width, run.height,
                start_words(run, colours_line).c_str(), bottom_or_top(settings.order));
    print_summary(run.summary);
    return write_still(run, std::move(first), run.in_colour ? &run.start.colour : nullptr);
}

outcome run_flow_map(const preview_run& run) {
    const preview_settings& settings = run.settings;
    const double full_length = full_colour_length(settings, run.summary);
    std::printf("Drawing the flow map of table %s into %s: %dx%d pixels, full colour at an offset of %.2f cells, "
                "row 0 at the %s",
                shown_name(run.table_name), shown_name(run.output_name), run.width, run.height, full_length,
                bottom_or_top(settings.order));
    if (settings.arrow_spacing > 0) std::printf(", an arrow every %d cells", settings.arrow_spacing);
    std::fputs("\n", stdout);
    print_summary(run.summary);
    print_full_colour(settings, run.summary);
    return write_flow_map(run, full_length);
}

// The output's kind, or none after saying why the name gives none.
output_kind output_kind_or_say_why(const char* output_name) {
    const output_kind kind = kind_of(output_name);
    if (kind != output_kind::none) return kind;
    // ".gif" is a name without an extension, as the shared rule has it:
    // say so rather than that it must end in what it ends in.
    bool only_extension = false;
    for (const char* extension : {".gif", ".png", ".html"}) only_extension = only_extension || is_only_extension(output_name, extension);
    if (only_extension) {
        std::printf("*** Output file %s is a name without an extension (a leading dot starts none)\n",
                    shown_name(output_name));
    } else {
        std::printf("*** Output file %s must end in .gif, .png or .html\n", shown_name(output_name));
    }
    return output_kind::none;
}

outcome run_preview(char** argv, const preview_settings& settings) {
    const char* table_name = argv[1];
    const char* output_name = argv[2];
    // No name: nothing can be made, whatever the kind (checked before it).
    if (output_name[0] == '\0') {
        print_failed_to_create(output_name);
        return outcome::cannot_use;
    }
    const output_kind kind = output_kind_or_say_why(output_name);
    if (kind == output_kind::none) return outcome::refused;
    if (settings.colour && settings.start_picture == nullptr) {
        std::printf("*** Switch -c keeps the colours of a start picture: give one with -i\n");
        return outcome::refused;
    }
    if (kind == output_kind::html && !page_is_built()) {
        std::fputs(page_not_built_line("tablepreview").c_str(), stdout);
        return outcome::refused;
    }

    table_entries table;
    if (const input_problem found = read_table(table_name, table); said_problem(found)) return found.result;
    const bool flow_map = kind == output_kind::png && !settings.still;
    const bool has_start = !flow_map && settings.start_picture != nullptr;
    const bool in_colour = has_start && settings.colour;
    if (settings.start_picture != nullptr) {
        if (const input_problem found = open_start_picture(settings.start_picture, has_start); said_problem(found)) {
            return found.result;
        }
    }
    open_earlier_pictures(settings.earlier_pictures);
    if (output_names_an_input(output_name)) return outcome::cannot_use;
    start_cells start;
    // The viewer page keeps the picture upright itself, in either order.
    const row_order picture_order = kind == output_kind::html ? row_order::top_down : settings.order;
    if (has_start) {
        const input_problem found = read_start_picture(settings.start_picture, picture_order, in_colour, start);
        if (said_problem(found)) return found.result;
    }
    const table_summary summary = summarise_table(table);
    // The palette of a colour GIF is made once from the start picture; a
    // colour still picture needs none.
    quantised_picture quantised;
    if (in_colour && kind == output_kind::gif && !quantise_colours(start.colour, summary.outside_entries > 0, quantised)) {
        std::printf("*** Start picture %s gives no palette (%s)\n", shown_name(settings.start_picture),
                    quantised.problem.c_str());
        return outcome::cannot_use;
    }
    if (!create_output(output_place, output_name)) {
        print_failed_to_create(output_name);
        return outcome::cannot_use;
    }
    close_inputs();

    print_ignored_switches(settings, kind);
    const preview_run run{table_name, output_name, settings, table, summary, has_start, start, quantised, in_colour,
                          TABLE_WIDTH * settings.zoom, TABLE_HEIGHT * settings.zoom};
    switch (kind) {
        case output_kind::html: return run_viewer_page(run);
        case output_kind::gif: return run_animation(run);
        case output_kind::png: return settings.still ? run_still(run) : run_flow_map(run);
        case output_kind::none: break;
    }
    return outcome::refused;
}

int run(int argc, char** argv, const char* base_name) {
    int16_t count = argument_count(argc);
    const preview_settings settings = read_preview_switches(count, argv);
    if (count != 3) {
        print_usage(base_name);
        return exit_status(TABLEPREVIEW_STATUSES, outcome::usage);
    }
    const outcome result = run_preview(argv, settings);
    close_inputs();
    return exit_status(TABLEPREVIEW_STATUSES, result);
}

}  // namespace

int main(int argc, char** argv) {
    return run_program(argc, argv, {"tablepreview", print_usage, 0, TABLEPREVIEW_STATUSES}, run);
}
