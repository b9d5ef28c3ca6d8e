/*
 * Keeps one row per kind of output and answers the rest of the program's questions by walking
 * those rows. kind_of_output turns the output's name and -k's word into a pointer to one row;
 * callers then hand that row back to learn whether the build can make it, which given switches it
 * ignores and what a video needs. The lists of endings for the usage and the refusals come from
 * the same rows, in row order, so a new row shows up in them too. Rows are told apart by address,
 * which works because the lookups share one copy of the table.
 */
#include "output_kinds.hpp"

#include <cstring>
#include <iterator>

#include "file_names.hpp"
#include "preview_writers.hpp"
#include "standard_streams.hpp"
#include "studio_page.hpp"
#include "table.hpp"
#include "webp_animation.hpp"

namespace {

using sw = preview_switch;

// Replaces the row's own word in an ignored switch's line where that word would claim too much: -l
// does apply to the video rows, which are also "an animation", so a GIF's line says "an animation
// that is no video".
constexpr const char* NO_VIDEO = "an animation that is no video";
// Used for -cflat in the animation rows other than the GIF, whose row does not ignore that switch.
constexpr const char* FULL_COLOUR = "an animation in full colour";

// The rows. An animation (a GIF, a WebP, a video, a folder of frames)
// ignores the flow map's switches and -s.
const output_kind KINDS[] = {
    {.ending = ".gif", .usage_word = ".gif", .word = "an animation", .manual_tag = ".B .gif", .start_picture = true,
     .sequence = true, .one_period = true, .palette = true, .animates = true,
     .ignored = {{sw::full_length}, {sw::arrows}, {sw::still}, {sw::lossless, NO_VIDEO}},
     .announce = announce_gif, .write = write_gif},
    {.ending = ".webp", .usage_word = ".webp", .word = "an animation", .manual_tag = ".B .webp", .start_picture = true,
     .sequence = true, .one_period = true, .animates = true, .needs = kind_need::libwebp,
     .ignored = {{sw::full_length}, {sw::arrows}, {sw::still}, {sw::lossless, NO_VIDEO}, {sw::flat, FULL_COLOUR}},
     .announce = announce_webp, .write = write_webp},
    {.ending = ".webm", .usage_word = ".webm", .word = "an animation", .manual_tag = ".B .webm", .start_picture = true,
     .sequence = true, .one_period = true, .animates = true, .needs = kind_need::video,
     .container = video_container::webm,
     .ignored = {{sw::full_length}, {sw::arrows}, {sw::still}, {sw::flat, FULL_COLOUR}},
     .announce = announce_video, .write = write_video},
    {.ending = ".mp4", .usage_word = ".mp4", .word = "an animation", .manual_tag = ".B .mp4", .start_picture = true,
     .sequence = true, .one_period = true, .animates = true, .seeks = true, .needs = kind_need::video,
     .container = video_container::mp4,
     .ignored = {{sw::full_length}, {sw::arrows}, {sw::still}, {sw::flat, FULL_COLOUR}},
     .announce = announce_video, .write = write_video},
    {.ending = ".png", .still = false, .usage_word = ".png", .word = "a flow map", .manual_tag = ".B .png",
     .full_colour = true,
     .ignored = {{sw::frames}, {sw::timing}, {sw::picture}, {sw::fitting}, {sw::colour}, {sw::lossless}, {sw::period}},
     .announce = announce_flow_map, .write = write_flow_map},
    {.ending = ".png", .still = true, .usage_word = ".png", .word = "a still picture",
     .manual_tag = ".BR .png \" with \" \\-s", .start_picture = true, .sequence = true, .one_period = true,
     .animates = true,
     .ignored = {{sw::timing}, {sw::full_length}, {sw::arrows}, {sw::lossless}},
     .announce = announce_still, .write = write_still},
    {.ending = ".html", .usage_word = ".html", .word = "a viewer page", .manual_tag = ".B .html", .start_picture = true,
     .sequence = true, .full_colour = true, .upright_start = true, .needs = kind_need::page,
     .ignored = {{sw::frames_alone}, {sw::arrows}, {sw::still}, {sw::lossless}, {sw::period}},
     .announce = announce_page, .write = write_page},
    {.ending = "/", .usage_word = "folder/", .word = "a folder of PNG frames", .manual_tag = ".IB folder /",
     .start_picture = true, .sequence = true, .one_period = true, .animates = true,
     .ignored = {{sw::full_length, "an animation"}, {sw::arrows, "an animation"}, {sw::still, "an animation"},
                 {sw::timing}, {sw::lossless, NO_VIDEO}, {sw::flat, FULL_COLOUR}},
     .announce = announce_frames, .write = write_frames},
};

bool ends_in(const char* name, const output_kind& kind) {
    if (kind.is_folder()) {
        const size_t length = std::strlen(name);
        // The length is tested first: for an empty name, length - 1 would wrap round and read
        // outside the string.
        return length > 0 && name[length - 1] == '/';
    }
    return has_extension(name, kind.ending);
}

// Whether the switch was given, and so whether a kind that ignores it
// says so.
bool given(sw which, const preview_settings& settings, size_t tables) {
    // There is no default case, so a compiler that warns of unhandled enumerators can point at a
    // switch added to the enum but not here. switch_name needs the same addition.
    switch (which) {
        case sw::none: return false;
        case sw::frames: return settings.gave_frames;
        // The page gets each step's frames only when there are several tables and 0 for one alone,
        // so -f goes unused with exactly one.
        case sw::frames_alone: return settings.gave_frames && tables == 1;
        // A rate of 0 means -r was not given. The delay is read even when -d was not given, so it
        // needs a flag of its own.
        case sw::timing: return settings.gave_delay || settings.rate > 0;
        case sw::picture: return settings.start_picture != nullptr;
        case sw::colour: return settings.colour;
        case sw::full_length: return settings.gave_full_length;
        case sw::arrows: return settings.arrow_spacing > 0;
        case sw::still: return settings.still;
        case sw::lossless: return settings.lossless;
        case sw::period: return settings.one_period;
        case sw::flat: return settings.flat;
        case sw::fitting: return settings.gave_fitting;
    }
    return false;
}

const char* switch_name(sw which, const preview_settings& settings) {
    switch (which) {
        case sw::none: return "";
        case sw::frames:
        case sw::frames_alone: return "-f";
        // With both -r and -d given, the line names -r, the one that also wins in
        // page_frames_per_second.
        case sw::timing: return settings.rate > 0 ? "-r" : "-d";
        case sw::picture: return "-i";
        case sw::colour: return "-c";
        case sw::full_length: return "-n";
        case sw::arrows: return "-a";
        case sw::still: return "-s";
        case sw::lossless: return "-l";
        case sw::period: return "-p";
        case sw::flat: return "-cflat";
        case sw::fitting: return "-g";
    }
    return "";
}

// The endings with an extension, each once: ".gif", ".webp", ...
std::vector<const char*> extension_words() {
    std::vector<const char*> words;
    for (const output_kind& kind : output_kinds()) {
        if (kind.is_folder()) continue;
        bool listed = false;
        // Compares the text, not the pointers, since equal literals need not share an address. The
        // two .png rows thus give one ".png", at the place of the first.
        for (const char* word : words) listed = listed || std::strcmp(word, kind.usage_word) == 0;
        if (!listed) words.push_back(kind.usage_word);
    }
    return words;
}

}  // namespace

const std::vector<output_kind>& output_kinds() {
    // Copied from KINDS on the first call and never changed after, so pointers to its rows stay
    // valid and comparable for the rest of the run. Pointers into KINDS itself would not compare
    // equal to them.
    static const std::vector<output_kind> kinds(std::begin(KINDS), std::end(KINDS));
    return kinds;
}

const output_kind* output_kind_of_word(const char* word, bool still) {
    for (const output_kind& kind : output_kinds()) {
        // The + 1 skips the ending's dot. Folders must be passed over first: "/" without its first
        // character is empty and would match an empty word. The comparison is exact, so "GIF" is
        // no word for -k.
        if (kind.is_folder() || std::strcmp(kind.ending + 1, word) != 0) continue;
        // Only .png has two rows for still to choose between; "gif" finds the GIF row whatever
        // still is.
        if (std::strcmp(kind.ending, ".png") != 0 || kind.still == still) return &kind;
    }
    return nullptr;
}

// Either value of still would do, as both .png rows share one word.
bool is_kind_word(const char* word) { return output_kind_of_word(word, false) != nullptr; }

std::string kind_words() {
    std::string words;
    for (const char* word : extension_words()) words += std::string(words.empty() ? "" : " ") + (word + 1);
    return words;
}

std::string kind_words_listed() {
    const std::vector<const char*> words = extension_words();
    std::string text;
    for (size_t i = 0; i < words.size(); ++i) {
        // Nothing goes before the first word, " or " before the last and ", " before the others:
        // "gif, webp, webm, mp4, png or html". Testing for the first word first keeps a single
        // word free of " or ".
        text += std::string(i == 0 ? "" : i + 1 == words.size() ? " or " : ", ") + (words[i] + 1);
    }
    return text;
}

const output_kind* output_kind_of(const char* name, bool still) {
    for (const output_kind& kind : output_kinds()) {
        // With -s, "a.png" gives the still picture, while "a.gif" still gives the GIF row, and -s
        // then gets a line as an ignored switch.
        if (ends_in(name, kind) && (std::strcmp(kind.ending, ".png") != 0 || kind.still == still)) return &kind;
    }
    return nullptr;
}

problem kind_of_output(const char* name, const preview_settings& settings, const output_kind*& kind) {
    // A -k word that names no kind counts here as not given.
    const char* named = settings.kind != nullptr && is_kind_word(settings.kind) ? settings.kind : nullptr;
    if (names_standard_stream(name)) {
        // Cannot give null: the word has passed is_kind_word or is "gif", which has a row.
        kind = output_kind_of_word(named != nullptr ? named : "gif", settings.still);
        return no_problem();
    }
    kind = output_kind_of(name, settings.still);
    // Here kind is left null, so a caller must look at the problem before it uses the row.
    if (kind == nullptr) return unknown_output_problem(name);
    // Both lookups take the same still, so "a.png" with -k png agrees with or without -s. "out/"
    // with -k png is refused, since the folder is another row and no word names it.
    if (named == nullptr || output_kind_of_word(named, settings.still) == kind) return no_problem();
    problem found = file_problem(problem_kind::preview_kind_disagrees, "output file", name);
    found.word = named;
    return found;
}

problem unknown_output_problem(const char* name) {
    // ".gif" is a name without an extension, as the shared rule has it:
    // say so rather than that it must end in what it ends in.
    bool only_extension = false;
    for (const output_kind& kind : output_kinds()) {
        only_extension = only_extension || (!kind.is_folder() && is_only_extension(name, kind.ending));
    }
    if (only_extension) return file_problem(problem_kind::name_without_extension, "output file", name);
    problem found = file_problem(problem_kind::preview_output_ending, "output file", name);
    found.detail = output_endings_words();
    return found;
}

std::string output_usage_word() {
    std::string words = "output";
    // The first ending joins "output" directly and later ones follow a bar: "output.gif|.webp".
    // Folders are not among these words, so the loop below adds them at the end.
    for (const char* word : extension_words()) words += std::string(words == "output" ? "" : "|") + word;
    for (const output_kind& kind : output_kinds()) {
        if (kind.is_folder()) words += std::string("|") + kind.usage_word;
    }
    return words;
}

std::string output_endings_words() {
    const std::vector<const char*> words = extension_words();
    std::string text;
    for (size_t i = 0; i < words.size(); ++i) {
        // Joined as in kind_words_listed, but with the dots kept, since these are endings of names
        // and not words for -k.
        text += std::string(i == 0 ? "" : i + 1 == words.size() ? " or " : ", ") + words[i];
    }
    for (const output_kind& kind : output_kinds()) {
        if (kind.is_folder()) text += std::string(", or in ") + kind.ending + " for " + kind.word;
    }
    return text;
}

problem unbuilt_kind_problem(const output_kind& kind, const preview_settings& settings) {
    problem found;
    switch (kind.needs) {
        case kind_need::nothing: break;
        case kind_need::page:
            if (!page_is_built()) found = page_not_built("tablepreview");
            break;
        case kind_need::libwebp:
            if (!webp_is_built()) found.kind = problem_kind::preview_without_webp;
            break;
        // Asked with this run's own container, size, timing and -l, not with the kind alone.
        case kind_need::video: found = video_unavailable(video_settings_of(kind, settings)); break;
    }
    return found;
}

std::string ignored_switch_lines(const output_kind& kind, const preview_settings& settings, size_t tables) {
    std::string lines;
    for (const ignored_switch& ignored : kind.ignored) {
        // Slots that a row leaves unfilled hold sw::none, which given() answers with false, so the
        // whole fixed array can be walked without a count.
        if (!given(ignored.which, settings, tables)) continue;
        lines += std::string("Switch ") + switch_name(ignored.which, settings) + " does not apply to " +
                 (ignored.word != nullptr ? ignored.word : kind.word) + " and is ignored\n";
    }
    return lines;
}

video_settings video_settings_of(const output_kind& kind, const preview_settings& settings) {
    video_settings video;
    video.container = kind.container;
    video.lossless = settings.lossless;
    // The same product as the width and height in preview_run; the two must stay equal for the
    // frames to fit the video.
    video.width = TABLE_WIDTH * settings.zoom;
    video.height = TABLE_HEIGHT * settings.zoom;
    const frame_time time = time_of_frames(settings);
    // The time goes on as a fraction, which can hold a value such as 1/30 second exactly.
    video.seconds_per_frame_numerator = time.numerator;
    video.seconds_per_frame_denominator = time.denominator;
    return video;
}
