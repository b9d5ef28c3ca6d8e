// tablepreview: shows what a table (or a sequence of tables) does: an
// animation (GIF, lossless WebP, WebM or MP4 video, or a folder of PNG
// frames), a still picture, a PNG flow map of every cell's movement, or a
// page that runs it live.
#include <strings.h>
#include <sys/stat.h>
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
#include "frame_pipeline.hpp"
#include "gif_animation.hpp"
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
#include "table_algebra.hpp"
#include "table_files.hpp"
#include "video_file.hpp"
#include "webp_animation.hpp"

namespace {

enum class output_kind { none, gif, png, html, webp, webm, mp4, frames };

inline constexpr long MAX_STEP_FRAMES = 1000;
inline constexpr long MAX_TOTAL_FRAMES = 10000;
inline constexpr long MAX_ZOOM = 4;
inline constexpr long MAX_DELAY = 100;  // hundredths of a second
inline constexpr long MAX_RATE = 120;   // frames per second

struct preview_settings {
    std::vector<long> step_frames{64};  // -f: one count for every table, or one per table
    int zoom = 2;
    int delay = 4;  // hundredths of a second between frames, unless -r gives a rate
    int rate = 0;   // -r: frames per second; 0 when not given
    const char* start_picture = nullptr;
    std::vector<const char*> earlier_pictures;  // -i given more than once: all but the last, unused
    bool colour = false;    // -c: the start picture in its colours
    bool flat = false;      // -cflat: a GIF's palette without dithering
    bool still = false;     // -s: a .png is the picture after -f frames
    bool lossless = false;  // -l: a lossless video
    bool one_period = false;  // -p: exactly one period of the table's animation
    double full_length = 0;  // 0: the default, default_full_length()
    int arrow_spacing = 0;   // 0: no arrows
    offset_measure measure = DEFAULT_OFFSET_MEASURE;  // -m: straight across the grid
    row_order order = row_order::bottom_up;
    // Which switches were given, to say which of them do not apply.
    bool gave_frames = false;
    bool gave_delay = false;
    bool gave_full_length = false;
    std::string refused;  // the line for the first switch that cannot be used
};

std::vector<file_identity> table_identities;
FILE* start_input = nullptr;
std::vector<FILE*> earlier_inputs;  // opened only so that the output cannot replace them
output_file output_place;

void print_usage(const char* base_name) {
    std::fputs("Table previewer for VELUMIR.\n"
               "Shows what a table does: an animation of the table at work (GIF, WebP,\n"
               "WebM or MP4 video, or PNG frames into a folder), the picture after some\n"
               "frames, a PNG flow map of every cell's movement, or an HTML page that runs\n"
               "it live. Several tables make a sequence: each runs for its frames in turn.\n"
               "\n",
               stdout);
    std::printf("Usage:  %s [-f#[:#...]|-p] [-z#] [-r#|-d#] [-iPICTURE] [-c[flat]] [-s] [-l] [-n#] [-a#] [-m] [-t] "
                "table.tab [table.tab ...] output.gif|.webp|.webm|.mp4|.png|.html|folder/\n",
                base_name);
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

output_kind kind_of(const char* name) {
    const size_t length = std::strlen(name);
    if (length > 0 && name[length - 1] == '/') return output_kind::frames;
    if (has_extension(name, ".webp")) return output_kind::webp;
    if (has_extension(name, ".webm")) return output_kind::webm;
    if (has_extension(name, ".mp4")) return output_kind::mp4;
    if (has_extension(name, ".gif")) return output_kind::gif;
    if (has_extension(name, ".png")) return output_kind::png;
    if (has_extension(name, ".html")) return output_kind::html;
    return output_kind::none;
}

// A strict whole number: the whole text decimal digits, within low..high.
bool read_whole_number(const char* text, long low, long high, long& value) {
    if (*text == '\0' || std::strlen(text) > 9) return false;
    long read = 0;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9') return false;
        read = read * 10 + (*p - '0');
    }
    if (read < low || read > high) return false;
    value = read;
    return true;
}

void refuse(preview_settings& settings, const std::string& line) {
    if (settings.refused.empty()) settings.refused = "*** " + line + "\n";
}

// A switch's number, or the first refusal.
void read_switch_number(preview_settings& settings, char letter, const char* text, long low, long high,
                        const char* what, int& value) {
    long read = 0;
    if (read_whole_number(text, low, high, read)) {
        value = static_cast<int>(read);
    } else {
        refuse(settings, std::string("Switch -") + letter + " takes " + what + " from " + std::to_string(low) + " to " +
                             std::to_string(high) + ", not \"" + shown_name(text) + "\"");
    }
}

// -f40:24:64: one count per table, or one for all.
void read_frame_counts(preview_settings& settings, const char* text) {
    std::vector<long> counts;
    const std::string whole = text;
    size_t start = 0;
    for (;;) {
        const size_t colon = whole.find(':', start);
        const std::string word = whole.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        long count = 0;
        if (!read_whole_number(word.c_str(), 1, MAX_STEP_FRAMES, count)) {
            refuse(settings, "Switch -f takes frames from 1 to 1000, one count or one per table joined by colons, not \"" +
                                 std::string(shown_name(text)) + "\"");
            return;
        }
        counts.push_back(count);
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    settings.step_frames = counts;
}

preview_settings read_preview_switches(int16_t& count, char** arguments) {
    preview_settings settings;
    const char* text = nullptr;
    extract_switch(count, arguments, 'f', text);
    settings.gave_frames = text != nullptr;
    if (text != nullptr) read_frame_counts(settings, text);
    extract_switch(count, arguments, 'z', text);
    if (text != nullptr) read_switch_number(settings, 'z', text, 1, MAX_ZOOM, "a zoom", settings.zoom);
    extract_switch(count, arguments, 'd', text);
    settings.gave_delay = text != nullptr;
    if (text != nullptr) {
        read_switch_number(settings, 'd', text, 1, MAX_DELAY, "a delay in hundredths of a second", settings.delay);
    }
    extract_switch(count, arguments, 'r', text);
    if (text != nullptr) {
        read_switch_number(settings, 'r', text, 1, MAX_RATE, "frames per second", settings.rate);
        if (settings.gave_delay) refuse(settings, "Switches -r and -d both set the frame rate: give one of them");
    }
    // The last -i is the start picture; the earlier ones name files too.
    for (int16_t index = 1; index < count; ++index) {
        if (arguments[index][0] == '-' && arguments[index][1] == 'i') settings.earlier_pictures.push_back(arguments[index] + 2);
    }
    if (!settings.earlier_pictures.empty()) settings.earlier_pictures.pop_back();
    extract_switch(count, arguments, 'i', text);
    settings.start_picture = text;
    extract_switch(count, arguments, 'n', text);
    settings.gave_full_length = text != nullptr;
    if (text != nullptr && !read_full_length(text, settings.full_length)) {
        refuse(settings, full_length_refusal(shown_name(text)));
    }
    extract_switch(count, arguments, 'a', text);
    if (text != nullptr) {
        read_switch_number(settings, 'a', text, MIN_ARROW_SPACING, MAX_ARROW_SPACING, "an arrow spacing in cells",
                           settings.arrow_spacing);
    }
    extract_switch(count, arguments, 'm', text);
    if (text != nullptr) {
        settings.measure = offset_measure::straight;
        if (*text != '\0') {
            refuse(settings, "Switch -m takes nothing (offsets measured straight across the grid), not \"" +
                                 std::string(shown_name(text)) + "\"");
        }
    }
    extract_switch(count, arguments, 't', text);
    if (text != nullptr) settings.order = row_order::top_down;
    extract_switch(count, arguments, 'c', text);
    settings.colour = text != nullptr;
    if (text != nullptr) {
        settings.flat = std::strcmp(text, "flat") == 0;
        if (!settings.flat && *text != '\0') {
            refuse(settings, "Switch -c takes nothing (a dithered palette) or \"flat\", not \"" +
                                 std::string(shown_name(text)) + "\"");
        }
    }
    extract_switch(count, arguments, 's', text);
    settings.still = text != nullptr;
    extract_switch(count, arguments, 'l', text);
    settings.lossless = text != nullptr;
    extract_switch(count, arguments, 'p', text);
    settings.one_period = text != nullptr;
    if (settings.one_period && settings.gave_frames) {
        refuse(settings, "Switches -p and -f both set the frames: -p makes as many as one period has");
    }
    return settings;
}

// The time each frame is shown, a fraction of a second: d/100, or 1/r.
struct frame_time {
    int numerator;
    int denominator;
};

frame_time time_of_frames(const preview_settings& settings) {
    return settings.rate > 0 ? frame_time{1, settings.rate} : frame_time{settings.delay, 100};
}

// GIF counts in hundredths, WebP in milliseconds: the nearest, at least 1.
int frame_time_in(frame_time time, int units_per_second) {
    const long units =
        (2L * time.numerator * units_per_second + time.denominator) / (2L * time.denominator);
    return static_cast<int>(std::max(1L, units));
}

std::string rate_words(frame_time time) {
    char text[64];
    std::snprintf(text, sizeof text, "%.4g frames per second", static_cast<double>(time.denominator) / time.numerator);
    return text;
}

// One line per switch given that the output kind does not use; the run goes on.
void print_ignored_switches(const preview_settings& settings, output_kind kind, size_t tables) {
    const auto ignored = [](const char* which, const char* kind_name) {
        std::printf("Switch %s does not apply to %s and is ignored\n", which, kind_name);
    };
    const bool timed = settings.gave_delay || settings.rate > 0;
    const char* timing = settings.rate > 0 ? "-r" : "-d";
    const bool video = kind == output_kind::webm || kind == output_kind::mp4;
    if (kind == output_kind::png && settings.still) {
        if (timed) ignored(timing, "a still picture");
        if (settings.gave_full_length) ignored("-n", "a still picture");
        if (settings.arrow_spacing > 0) ignored("-a", "a still picture");
        if (settings.lossless) ignored("-l", "a still picture");
    } else if (kind == output_kind::png) {
        if (settings.gave_frames) ignored("-f", "a flow map");
        if (timed) ignored(timing, "a flow map");
        if (settings.start_picture != nullptr) ignored("-i", "a flow map");
        if (settings.colour) ignored("-c", "a flow map");
        if (settings.lossless) ignored("-l", "a flow map");
        if (settings.one_period) ignored("-p", "a flow map");
    } else if (kind == output_kind::html) {
        if (settings.gave_frames && tables == 1) ignored("-f", "a viewer page");
        if (settings.arrow_spacing > 0) ignored("-a", "a viewer page");
        if (settings.still) ignored("-s", "a viewer page");
        if (settings.lossless) ignored("-l", "a viewer page");
        if (settings.one_period) ignored("-p", "a viewer page");
    } else {
        if (settings.gave_full_length) ignored("-n", "an animation");
        if (settings.arrow_spacing > 0) ignored("-a", "an animation");
        if (settings.still) ignored("-s", "an animation");
        if (kind == output_kind::frames && timed) ignored(timing, "a folder of PNG frames");
        if (settings.lossless && !video) ignored("-l", "an animation that is no video");
        if (settings.flat && kind != output_kind::gif) ignored("-cflat", "an animation in full colour");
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
    file_identity identity{};
    const whole_table_read read = read_whole_table(name, table, bytes, identity);
    if (read != whole_table_read::cannot_open && read != whole_table_read::word) table_identities.push_back(identity);
    switch (read) {
        case whole_table_read::ok:
        case whole_table_read::long_file: return {};
        case whole_table_read::word: return {};  // no file: identity, a flip or a fold
        case whole_table_read::cannot_open:
            return problem("*** Failed to open table file " + std::string(shown_name(name)) + "\n", outcome::cannot_use);
        case whole_table_read::failed:
        case whole_table_read::short_file: break;
    }
    // A table file all the same: the output must not replace it.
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
    std::vector<file_identity> inputs = table_identities;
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

void print_frame_line(long frame, long frames) { std::printf("Drawing frame %ld of %ld...\r", frame, frames); }

outcome finish_run(bool written) {
    if (!finish_output(output_place, written)) {
        print_write_error();
        return outcome::write_failed;
    }
    print_done_line();
    return outcome::written;
}

// The tables of a run and the frames each runs for, in order.
struct table_sequence {
    std::vector<const char*> names;
    std::vector<table_entries> tables;
    std::vector<long> frames;
    std::vector<table_summary> summaries;
    long total = 0;

    const table_entries& table_of_frame(long frame) const {
        for (size_t step = 0; step < frames.size(); ++step) {
            if (frame < frames[step]) return tables[step];
            frame -= frames[step];
        }
        return tables.back();
    }
};

// The picture of an animation as it moves: palette indices (the wave form,
// a grey start picture, a GIF's colours) or the start picture's own colours.
struct moving_picture {
    brightness_picture picture;
    brightness_picture scratch;
    palette colours{};
    bool burning = true;
    bool true_colour = false;
    colour_cells colour;
    colour_cells colour_scratch;
    long frames_done = 0;
};

// One frame. Each step's table moves the picture from where the step before
// left it; the wave form's frames count on across the steps, so it burns on.
void advance(const table_sequence& sequence, moving_picture& moving) {
    const table_entries& table = sequence.table_of_frame(moving.frames_done);
    if (moving.true_colour) {
        move_colours(table, moving.colour, moving.colour_scratch);
        moving.colour.swap(moving.colour_scratch);
    } else {
        step_animation(table, moving.picture, moving.scratch, static_cast<int>(moving.frames_done), moving.burning);
    }
    ++moving.frames_done;
    print_frame_line(moving.frames_done, sequence.total);
}

std::vector<uint8_t> rgb_frame(const moving_picture& moving, int zoom, row_order order) {
    return zoom_colours(moving.true_colour ? moving.colour : through_palette(moving.picture, moving.colours), zoom, order);
}

// What every output kind is made from, once the inputs are read and the
// output is created.
struct preview_run {
    const table_sequence& sequence;
    const char* output_name;
    const preview_settings& settings;
    output_kind kind;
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

// "table NAME" or "a sequence of N tables".
std::string table_words(const table_sequence& sequence) {
    if (sequence.names.size() == 1) return std::string("table ") + shown_name(sequence.names[0]);
    return "a sequence of " + std::to_string(sequence.names.size()) + " tables";
}

// The figures of every table, and where the flow map is drawn (a flow map,
// a viewer page) its full-colour length; in a sequence each under its name
// and frames. Measured straight, a line says so first.
void print_summaries(const preview_run& run, bool with_full_colour) {
    const table_sequence& sequence = run.sequence;
    if (run.settings.measure == offset_measure::straight) {
        std::fputs("Offsets measured straight across the grid, not the short way round the edges\n", stdout);
    }
    long first = 1;
    for (size_t step = 0; step < sequence.tables.size(); ++step) {
        const long last = first + sequence.frames[step] - 1;
        if (sequence.tables.size() > 1) {
            std::printf("Table %s, frames %ld to %ld:\n", shown_name(sequence.names[step]), first, last);
        }
        print_summary(sequence.summaries[step]);
        if (with_full_colour) print_full_colour(run.settings, sequence.summaries[step]);
        first = last + 1;
    }
}

outcome write_gif(const preview_run& run, moving_picture moving) {
    const preview_settings& settings = run.settings;
    gif_animation_settings gif;
    gif.columns = TABLE_WIDTH;
    gif.rows = TABLE_HEIGHT;
    gif.zoom = settings.zoom;
    gif.bottom_up = settings.order == row_order::bottom_up;
    gif.delay_hundredths = frame_time_in(time_of_frames(settings), 100);
    std::copy(moving.colours.begin(), moving.colours.end(), gif.colours.begin());
    bool outside = false;
    for (const table_summary& summary : run.sequence.summaries) outside = outside || summary.outside_entries > 0;
    gif.indices = values_frames_may_show(moving.picture, moving.burning, outside, run.sequence.total);
    const auto next = [&](std::vector<uint8_t>& cells) {
        advance(run.sequence, moving);
        cells.assign(moving.picture.begin(), moving.picture.end());
    };
    const auto write = [&](const uint8_t* bytes, size_t size) { return write_all(output_place.fd, bytes, size); };
    const bool written = write_gif_animation(gif, static_cast<int>(run.sequence.total), usable_cores(), next, write);
    return finish_run(close(output_place.fd) == 0 && written);
}

outcome write_webp(const preview_run& run, moving_picture moving) {
    const preview_settings& settings = run.settings;
    std::vector<std::vector<uint8_t>> frames;
    frame_work work;
    work.make = [&](int, std::vector<uint8_t>& pixels) {
        advance(run.sequence, moving);
        pixels = rgb_frame(moving, settings.zoom, settings.order);
    };
    work.encode = [&](int, const std::vector<uint8_t>& pixels, std::vector<uint8_t>& encoded) {
        return encode_webp_frame(pixels, run.width, run.height, encoded);
    };
    work.write = [&](int, std::vector<uint8_t>& encoded) {
        frames.push_back(std::move(encoded));
        return true;
    };
    std::vector<uint8_t> file;
    const bool written =
        run_frames(static_cast<int>(run.sequence.total), usable_cores(), work) &&
        assemble_webp_animation(frames, run.width, run.height, frame_time_in(time_of_frames(settings), 1000), file) &&
        write_all(output_place.fd, file.data(), file.size());
    return finish_run(close(output_place.fd) == 0 && written);
}

video_settings video_settings_of(output_kind kind, const preview_settings& settings) {
    video_settings video;
    video.container = kind == output_kind::webm ? video_container::webm : video_container::mp4;
    video.lossless = settings.lossless;
    video.width = TABLE_WIDTH * settings.zoom;
    video.height = TABLE_HEIGHT * settings.zoom;
    const frame_time time = time_of_frames(settings);
    video.seconds_per_frame_numerator = time.numerator;
    video.seconds_per_frame_denominator = time.denominator;
    return video;
}

outcome write_video(const preview_run& run, moving_picture moving) {
    const preview_settings& settings = run.settings;
    std::string why;
    video_file* video = open_video(output_place.fd, video_settings_of(run.kind, settings), why);
    if (video == nullptr && why.empty()) return finish_run(false);
    if (video == nullptr) {
        finish_output(output_place, false);
        std::printf("*** The video cannot be started: %s\n", why.c_str());
        return outcome::write_failed;
    }
    bool written = true;
    while (written && moving.frames_done < run.sequence.total) {
        advance(run.sequence, moving);
        const colour_cells cells = moving.true_colour ? moving.colour : through_palette(moving.picture, moving.colours);
        written = add_video_cells(video, cells.data(), TABLE_WIDTH, TABLE_HEIGHT, settings.zoom,
                                  settings.order == row_order::bottom_up);
    }
    written = close_video(video) && written;
    return finish_run(written);
}

// Frame `frame` (from 1) in the folder: frame-0001.png, as many digits as
// the last frame needs and at least four, so that the names sort in order.
std::string frame_file_name(const std::string& folder, long frame, long frames) {
    const int digits = std::max(4, static_cast<int>(std::to_string(frames).size()));
    char number[32];
    std::snprintf(number, sizeof number, "%0*ld", digits, frame);
    return folder + "frame-" + number + ".png";
}

// Each frame is a file of its own, whole or not at all through the safe
// outputs, checked against the inputs as it is made; the frames written
// before a failure stay.
outcome write_png_frames(const preview_run& run, moving_picture moving) {
    const preview_settings& settings = run.settings;
    outcome result = outcome::written;
    frame_work work;
    work.make = [&](int, std::vector<uint8_t>& pixels) {
        advance(run.sequence, moving);
        pixels = rgb_frame(moving, settings.zoom, settings.order);
    };
    work.encode = [&](int, const std::vector<uint8_t>& pixels, std::vector<uint8_t>& encoded) {
        return encode_rgb_png(run.width, run.height, pixels, encoded);
    };
    work.write = [&](int frame, std::vector<uint8_t>& encoded) {
        const std::string name = frame_file_name(run.output_name, frame + 1, run.sequence.total);
        if (output_names_an_input(name.c_str())) {
            result = outcome::cannot_use;
            return false;
        }
        if (!create_output(output_place, name.c_str())) {
            std::fputs("\n", stdout);
            print_failed_to_create(name.c_str());
            result = outcome::cannot_use;
            return false;
        }
        const bool written = write_all(output_place.fd, encoded.data(), encoded.size());
        if (!close_and_finish_output(output_place, written)) {
            print_write_error();
            result = outcome::write_failed;
            return false;
        }
        return true;
    };
    if (!run_frames(static_cast<int>(run.sequence.total), usable_cores(), work)) {
        return result == outcome::written ? outcome::write_failed : result;
    }
    print_done_line();
    return outcome::written;
}

// The picture after the sequence's frames: through the palette, or with -c
// in the start picture's own colours.
outcome write_still(const preview_run& run, moving_picture moving) {
    while (moving.frames_done < run.sequence.total) advance(run.sequence, moving);
    const std::vector<uint8_t> pixels = rgb_frame(moving, run.settings.zoom, run.settings.order);
    return finish_run(write_rgb_png(output_place.fd, run.width, run.height, pixels));
}

outcome write_flow_map(const preview_run& run, double full_length) {
    const std::vector<uint8_t> pixels = draw_flow_map(run.sequence.tables[0], run.settings.zoom, full_length,
                                                      run.settings.order, run.settings.arrow_spacing,
                                                      run.settings.measure);
    return finish_run(write_rgb_png(output_place.fd, run.width, run.height, pixels));
}

std::string frames_words(long frames) { return std::to_string(frames) + (frames == 1 ? " frame" : " frames"); }

// The page names a table by its file name alone: it may be sent to
// someone, and the folders it came from are nobody's business.
std::string page_name_of(const char* table_name) {
    const char* slash = std::strrchr(table_name, '/');
    return slash != nullptr ? slash + 1 : table_name;
}

outcome run_viewer_page(const preview_run& run) {
    const preview_settings& settings = run.settings;
    const table_sequence& sequence = run.sequence;
    const int fps = settings.rate > 0 ? settings.rate : page_fps_for_delay(settings.delay);
    // A sequence loops as its GIF does; a table alone runs on.
    const std::string loop = sequence.tables.size() > 1 ? ", " + frames_words(sequence.total) + " in a loop" : "";
    std::printf("Writing a viewer of %s into %s: %dx%d pixels at %d frames per second%s, %s, row 0 at the %s\n",
                table_words(sequence).c_str(), shown_name(run.output_name), run.width, run.height, fps, loop.c_str(),
                start_words(run, run.in_colour ? " in colour" : "").c_str(), bottom_or_top(settings.order));
    print_summaries(run, true);
    page_settings viewer;
    for (size_t step = 0; step < sequence.tables.size(); ++step) {
        viewer.tables.push_back({page_name_of(sequence.names[step]), &sequence.tables[step],
                                 sequence.tables.size() > 1 ? sequence.frames[step] : 0});
        viewer.name += (step == 0 ? "" : " then ") + viewer.tables.back().name;
    }
    viewer.measure = settings.measure;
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

// The animation's first frame: burning, the start picture in grey, its
// palette of colours (a GIF) or its own colours (every other kind).
moving_picture first_frame(const preview_run& run, std::string& colours_line) {
    moving_picture moving;
    moving.picture.assign(static_cast<size_t>(TABLE_CELLS), 0);
    moving.colours = fire_palette();
    if (run.has_start) {
        moving.picture = run.start.grey;
        moving.colours = grey_palette();
        moving.burning = false;
    }
    if (run.in_colour && run.quantised.count > 0) {
        moving.picture = run.quantised.indices;
        moving.colours = run.quantised.colours;
        colours_line = " in " + std::to_string(run.quantised.count) + (run.quantised.count == 1 ? " colour" : " colours");
        colours_line += run.settings.flat ? ", flat" : ", dithered";
    } else if (run.in_colour) {
        moving.true_colour = true;
        moving.colour = run.start.colour;
        moving.colour_scratch.resize(moving.colour.size());
        colours_line = " in colour";
    }
    moving.scratch.resize(moving.picture.size());
    return moving;
}

outcome run_animation(const preview_run& run) {
    const preview_settings& settings = run.settings;
    const table_sequence& sequence = run.sequence;
    std::string colours_line;
    moving_picture first = first_frame(run, colours_line);
    const frame_time time = time_of_frames(settings);
    const std::string from = start_words(run, colours_line);
    const std::string table = table_words(sequence);
    const std::string output = shown_name(run.output_name);
    switch (run.kind) {
        case output_kind::gif:
            std::printf("Animating %s into %s: %s of %dx%d pixels, %d/100 s apart, %s, row 0 at the %s\n", table.c_str(),
                        output.c_str(), frames_words(sequence.total).c_str(), run.width, run.height,
                        frame_time_in(time, 100), from.c_str(), bottom_or_top(settings.order));
            print_summaries(run, false);
            return write_gif(run, std::move(first));
        case output_kind::webp:
            std::printf("Animating %s into %s: %s of %dx%d pixels, %d ms apart, lossless WebP, %s, row 0 at the %s\n",
                        table.c_str(), output.c_str(), frames_words(sequence.total).c_str(), run.width, run.height,
                        frame_time_in(time, 1000), from.c_str(), bottom_or_top(settings.order));
            print_summaries(run, false);
            return write_webp(run, std::move(first));
        case output_kind::frames:
            std::printf("Drawing %s of %s into folder %s: %s to %s, %dx%d pixels, %s, row 0 at the %s\n",
                        frames_words(sequence.total).c_str(), table.c_str(), output.c_str(),
                        frame_file_name("", 1, sequence.total).c_str(),
                        frame_file_name("", sequence.total, sequence.total).c_str(), run.width, run.height, from.c_str(),
                        bottom_or_top(settings.order));
            print_summaries(run, false);
            return write_png_frames(run, std::move(first));
        default:
            std::printf("Animating %s into %s: %s of %dx%d pixels at %s, %s, %s, row 0 at the %s\n", table.c_str(),
                        output.c_str(), frames_words(sequence.total).c_str(), run.width, run.height,
                        rate_words(time).c_str(), describe_video(video_settings_of(run.kind, settings)).c_str(),
                        from.c_str(), bottom_or_top(settings.order));
            print_summaries(run, false);
            return write_video(run, std::move(first));
    }
}

outcome run_still(const preview_run& run) {
    const preview_settings& settings = run.settings;
    std::string colours_line;
    moving_picture first = first_frame(run, colours_line);
    std::printf("Drawing frame %ld of %s into %s: %dx%d pixels, %s, row 0 at the %s\n", run.sequence.total,
                table_words(run.sequence).c_str(), shown_name(run.output_name), run.width, run.height,
                start_words(run, colours_line).c_str(), bottom_or_top(settings.order));
    print_summaries(run, false);
    return write_still(run, std::move(first));
}

outcome run_flow_map(const preview_run& run) {
    const preview_settings& settings = run.settings;
    const table_summary& summary = run.sequence.summaries[0];
    const double full_length = full_colour_length(settings, summary);
    std::printf("Drawing the flow map of table %s into %s: %dx%d pixels, full colour at an offset of %.2f cells, "
                "row 0 at the %s",
                shown_name(run.sequence.names[0]), shown_name(run.output_name), run.width, run.height, full_length,
                bottom_or_top(settings.order));
    if (settings.arrow_spacing > 0) std::printf(", an arrow every %d cells", settings.arrow_spacing);
    std::fputs("\n", stdout);
    print_summaries(run, true);
    return write_flow_map(run, full_length);
}

// The output's kind, or none after saying why the name gives none.
output_kind output_kind_or_say_why(const char* output_name) {
    const output_kind kind = kind_of(output_name);
    if (kind != output_kind::none) return kind;
    // ".gif" is a name without an extension, as the shared rule has it:
    // say so rather than that it must end in what it ends in.
    bool only_extension = false;
    for (const char* extension : {".gif", ".png", ".html", ".webp", ".webm", ".mp4"}) {
        only_extension = only_extension || is_only_extension(output_name, extension);
    }
    if (only_extension) {
        std::printf("*** Output file %s is a name without an extension (a leading dot starts none)\n",
                    shown_name(output_name));
    } else {
        std::printf("*** Output file %s must end in .gif, .webp, .webm, .mp4, .png or .html, or in / for a folder "
                    "of PNG frames\n",
                    shown_name(output_name));
    }
    return output_kind::none;
}

// What the run asks that cannot be made, said before anything is opened;
// empty when all of it can be.
std::string refusal_of(const preview_settings& settings, output_kind kind, size_t tables) {
    if (!settings.refused.empty()) return settings.refused;
    if (settings.colour && settings.start_picture == nullptr) {
        return "*** Switch -c keeps the colours of a start picture: give one with -i\n";
    }
    const bool flow_map = kind == output_kind::png && !settings.still;
    if (tables > 1 && flow_map) return "*** A flow map shows one table, not a sequence of them\n";
    if (kind == output_kind::html) {
        const std::string line = too_many_page_tables_line(tables, settings.start_picture != nullptr, settings.colour);
        if (!line.empty()) return line;
    }
    if (settings.one_period && tables > 1 && kind != output_kind::html) return "*** Switch -p makes one period of one table, not of a sequence\n";
    if (settings.one_period && settings.start_picture == nullptr && !flow_map && kind != output_kind::html) {
        return "*** Switch -p makes one period of a start picture's animation: give one with -i (the burning wave form "
               "never repeats)\n";
    }
    if (settings.step_frames.size() > 1 && settings.step_frames.size() != tables) {
        return "*** Switch -f gives " + std::to_string(settings.step_frames.size()) + " frame counts for " +
               std::to_string(tables) + (tables == 1 ? " table" : " tables") + ": give one count, or one per table\n";
    }
    long total = 0;
    for (size_t step = 0; step < tables; ++step) total += settings.step_frames[std::min(step, settings.step_frames.size() - 1)];
    if (total > MAX_TOTAL_FRAMES) {
        return "*** The sequence runs for " + std::to_string(total) + " frames; at most " +
               std::to_string(MAX_TOTAL_FRAMES) + " are made\n";
    }
    if (kind == output_kind::html && !page_is_built()) return page_not_built_line("tablepreview");
    if (kind == output_kind::webp && !webp_is_built()) {
        return "*** This tablepreview was built without libwebp, so it writes no WebP\n";
    }
    if (kind == output_kind::webm || kind == output_kind::mp4) {
        const std::string missing = video_unavailable(video_settings_of(kind, settings));
        if (!missing.empty()) {
            return std::string("*** This tablepreview writes no ") + (kind == output_kind::webm ? "WebM" : "MP4") +
                   " video: " + missing + "\n";
        }
    }
    return "";
}

// -p: the sequence's one table runs for exactly one period, when the start
// picture is on its loop and the loop is short enough; else the line why not.
std::string one_period_of(table_sequence& sequence) {
    const table_period period = period_of(sequence.tables[0]);
    const std::string name = shown_name(sequence.names[0]);
    if (!period.loops_from_start()) {
        return "*** Table " + name + " comes back to no start picture: after a lead-in of " + period.lead_in +
               " frames it repeats every " + period.cycle + ", so no loop of it is seamless\n";
    }
    long frames = 0;
    if (!period.fits_frames(MAX_STEP_FRAMES, frames)) {
        return "*** Table " + name + " repeats every " + period.cycle + " frames, more than the 1000 an animation may have\n";
    }
    sequence.total = frames;
    sequence.frames[0] = frames;
    return "";
}

// The folder of PNG frames: made when it is not there (not its parents).
bool prepare_frame_folder(const char* folder) {
    if (mkdir(folder, 0777) == 0) return true;
    struct stat status {};
    if (errno == EEXIST && stat(folder, &status) == 0 && S_ISDIR(status.st_mode)) return true;
    std::printf("*** Output folder %s cannot be made or is no folder\n", shown_name(folder));
    return false;
}

outcome run_preview(int count, char** argv, const preview_settings& settings) {
    const char* output_name = argv[count - 1];
    // No name: nothing can be made, whatever the kind (checked before it).
    if (output_name[0] == '\0') {
        print_failed_to_create(output_name);
        return outcome::cannot_use;
    }
    const output_kind kind = output_kind_or_say_why(output_name);
    if (kind == output_kind::none) return outcome::refused;
    table_sequence sequence;
    for (int index = 1; index < count - 1; ++index) sequence.names.push_back(argv[index]);
    if (const std::string refused = refusal_of(settings, kind, sequence.names.size()); !refused.empty()) {
        std::fputs(refused.c_str(), stdout);
        return outcome::refused;
    }
    for (size_t step = 0; step < sequence.names.size(); ++step) {
        sequence.tables.emplace_back();
        if (const input_problem found = read_table(sequence.names[step], sequence.tables.back()); said_problem(found)) {
            return found.result;
        }
        sequence.frames.push_back(settings.step_frames[std::min(step, settings.step_frames.size() - 1)]);
        sequence.total += sequence.frames.back();
    }
    const bool flow_map = kind == output_kind::png && !settings.still;
    const bool has_start = !flow_map && settings.start_picture != nullptr;
    const bool in_colour = has_start && settings.colour;
    if (settings.one_period && !flow_map && kind != output_kind::html) {
        if (const std::string refused = one_period_of(sequence); !refused.empty()) {
            std::fputs(refused.c_str(), stdout);
            return outcome::refused;
        }
    }
    if (settings.start_picture != nullptr) {
        if (const input_problem found = open_start_picture(settings.start_picture, has_start); said_problem(found)) {
            return found.result;
        }
    }
    open_earlier_pictures(settings.earlier_pictures);
    // A folder's frames are checked one by one as each is written.
    if (kind != output_kind::frames && output_names_an_input(output_name)) return outcome::cannot_use;
    start_cells start;
    // The viewer page keeps the picture upright itself, in either order.
    const row_order picture_order = kind == output_kind::html ? row_order::top_down : settings.order;
    if (has_start) {
        const input_problem found = read_start_picture(settings.start_picture, picture_order, in_colour, start);
        if (said_problem(found)) return found.result;
    }
    bool any_outside = false;
    for (const table_entries& table : sequence.tables) {
        sequence.summaries.push_back(summarise_table(table, settings.measure));
        any_outside = any_outside || sequence.summaries.back().outside_entries > 0;
    }
    // The palette of a colour GIF is made once from the start picture; the
    // other kinds keep the picture's own colours.
    quantised_picture quantised;
    palette_choice choice;
    choice.dithering = settings.flat ? 0.0f : 1.0f;
    if (in_colour && kind == output_kind::gif && !quantise_colours(start.colour, any_outside, choice, quantised)) {
        std::printf("*** Start picture %s gives no palette (%s)\n", shown_name(settings.start_picture),
                    quantised.problem.c_str());
        return outcome::cannot_use;
    }
    if (kind == output_kind::frames) {
        if (!prepare_frame_folder(output_name)) return outcome::cannot_use;
    } else {
        if (!create_output(output_place, output_name)) {
            print_failed_to_create(output_name);
            return outcome::cannot_use;
        }
        close_inputs();
    }

    print_ignored_switches(settings, kind, sequence.names.size());
    if (settings.one_period && !flow_map && kind != output_kind::html) {
        std::printf("One period of table %s: %ld frame%s, the last of them the start picture again\n",
                    shown_name(sequence.names[0]), sequence.total, sequence.total == 1 ? "" : "s");
    }
    const preview_run run{sequence, output_name, settings, kind, has_start, start, quantised, in_colour,
                          TABLE_WIDTH * settings.zoom, TABLE_HEIGHT * settings.zoom};
    switch (kind) {
        case output_kind::html: return run_viewer_page(run);
        case output_kind::png: return settings.still ? run_still(run) : run_flow_map(run);
        case output_kind::none: break;
        default: return run_animation(run);
    }
    return outcome::refused;
}

int run(int argc, char** argv, const char* base_name) {
    int16_t count = argument_count(argc);
    const preview_settings settings = read_preview_switches(count, argv);
    if (count < 3) {
        print_usage(base_name);
        return exit_status(TABLEPREVIEW_STATUSES, outcome::usage);
    }
    const outcome result = run_preview(count, argv, settings);
    close_inputs();
    return exit_status(TABLEPREVIEW_STATUSES, result);
}

}  // namespace

int main(int argc, char** argv) {
    return run_program(argc, argv, {"tablepreview", print_usage, 0, TABLEPREVIEW_STATUSES}, run);
}
