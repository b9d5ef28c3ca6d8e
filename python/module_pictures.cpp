// The module's animations (through tablepreview's parts) and flow (through
// tableflow's).
#include <algorithm>
#include <iterator>
#include <optional>
#include <vector>

#include "module_support.hpp"

namespace {

// The switches of tablepreview as a handle of the library's.
struct held_animation {
    // Set by animation_of; the struct is the handle's owner, so a copy of it would free the same
    // handle twice.
    velumir_animation* animation = nullptr;
    ~held_animation() { velumir_animation_free(animation); }
};

// Filled by position from brace lists in the functions below, so the order of the fields is part
// of the contract. The switches are runs of int and bool: a swapped or inserted field would still
// compile and quietly change the meaning of every value after it.
struct preview_switches {
    std::optional<std::string> picture;
    long frames;
    int zoom, delay, rate;
    bool colour, flat, lossless, still, top_down;
    // The brace lists that stop at top_down leave this default in place; only preview() passes a
    // name of its own.
    std::string table_name = "table.tab";
};

void animation_of(const preview_switches& switches, held_animation& held) {
    // The handle is stored in the holder before the first setter runs, so a refused switch still
    // leads to its release by the caller.
    check(velumir_animation_new(&held.animation));
    velumir_animation* animation = held.animation;
    // Without a picture the setter is skipped, and the library keeps its own start picture.
    if (switches.picture) check(velumir_animation_set_picture(animation, file_name(*switches.picture)));
    check(velumir_animation_set_frames(animation, switches.frames));
    check(velumir_animation_set_zoom(animation, switches.zoom));
    // Rate and delay are two ways to state the speed, and only one is sent: a positive rate wins
    // and the delay is then ignored. With the defaults, rate 0 and delay 4, the delay is used; a
    // negative rate also falls back to it.
    check(switches.rate > 0 ? velumir_animation_set_rate(animation, switches.rate)
                            : velumir_animation_set_delay(animation, switches.delay));
    check(velumir_animation_set_colour(animation, switches.colour, switches.flat));
    check(velumir_animation_set_lossless(animation, switches.lossless));
    check(velumir_animation_set_still(animation, switches.still));
    // This is the direction in which the picture is drawn, and it is independent of the order
    // argument, which says how the rows of the caller's array lie.
    check(velumir_animation_set_order(animation, switches.top_down ? VELUMIR_FILE_ORDER : VELUMIR_UPRIGHT));
    check(velumir_animation_set_table_name(animation, file_name(switches.table_name)));
}

// An array over bytes the library made, which it keeps alive.
py::array array_over(velumir_bytes* bytes, std::vector<py::ssize_t> shape) {
    // The capsule takes over the buffer and frees it once the last array that refers to it is
    // gone.
    py::capsule owner(bytes, [](void* held) { velumir_bytes_free(static_cast<velumir_bytes*>(held)); });
    // Passing the owner as base makes numpy use the memory in place; without a base pybind11 would
    // copy it. No strides are given, so the bytes are taken as tightly packed with the last axis
    // running fastest.
    return py::array(py::dtype::of<uint8_t>(), shape, velumir_bytes_data(bytes), owner);
}

// Writes the output into the file name (which must end in `ending` when
// `named_kind`), or gives the bytes of the kind of the ending.
py::object previewed(const table_argument& table, const std::optional<std::string>& name, const std::string& ending,
                     const preview_switches& switches, const std::string& order, bool named_kind = true) {
    held_table held;
    // The row order and the array are checked first, so a bad table is reported before any problem
    // with the switches.
    table_of(table.value, order_of(order), held);
    held_animation animation;
    animation_of(switches, animation);
    if (name) {
        const char* output = file_name(*name);
        // Python's own lower() makes the comparison ignore case, while the file is still written
        // under the name as given.
        const std::string lower = py::str(py::str(*name).attr("lower")());
        // The length test must come first, since the subtraction would wrap around for a name
        // shorter than the ending. For "A.GIF" and ".gif" the last 4 of 5 characters are compared
        // from position 1, and they match.
        if (named_kind && (lower.size() < ending.size() || lower.compare(lower.size() - ending.size(), ending.size(), ending) != 0)) {
            problem found = file_problem(problem_kind::preview_output_ending, nullptr, *name);
            found.detail = ending;
            raise(problem_text(found), problem_kind_name(found.kind), "refused");
        }
        // The lock is released for the whole encoding and writing; the output pointer stays valid
        // because the caller's string outlives the call.
        call_freely([&] { return velumir_animation_write(animation.animation, held.table, output); });
        return py::none();
    }
    velumir_bytes* bytes = nullptr;
    // Without a file name the ending alone selects the kind of output.
    call_freely([&] { return velumir_animation_encode(animation.animation, held.table, ending.c_str(), &bytes); });
    py::bytes made(reinterpret_cast<const char*>(velumir_bytes_data(bytes)), velumir_bytes_size(bytes));
    velumir_bytes_free(bytes);
    return made;
}

}  // namespace

void add_animations(py::module_& module) {
    module.def(
        "frames",
        [](const table_argument& table, std::optional<std::string> picture, long count, int zoom, bool colour,
           bool top_down, const std::string& order) {
            held_table held;
            table_of(table.value, order_of(order), held);
            held_animation animation;
            // The values not offered as keywords are a delay of 4, a rate of 0 and flat, lossless
            // and still all false; the table's name keeps its default.
            animation_of({picture, count, zoom, 4, 0, colour, false, false, false, top_down}, animation);
            velumir_bytes* frames = nullptr;
            call_freely([&] { return velumir_animation_frames(animation.animation, held.table, &frames); });
            // The shape is worked out from the arguments, not asked of the library, so it must
            // match the layout of the buffer: 64 frames at zoom 2 give (64, 408, 640, 3).
            return array_over(frames, {count, VELUMIR_HEIGHT * zoom, VELUMIR_WIDTH * zoom, 3});
        },
        py::arg("table"), py::arg("picture") = py::none(), py::arg("count") = 64, py::kw_only(), py::arg("zoom") = 2,
        py::arg("colour") = false, py::arg("top_down") = false, py::arg("order") = "upright",
        "The frames of the table's animation as tablepreview draws them into a folder of PNG frames: an array "
        "of uint8 of shape (count, 204 zoom, 320 zoom, 3), RGB, rows top to bottom on screen (row 0 at the "
        "bottom, or at the top with top_down, as -t), from the burning wave form or the start picture (a PNG "
        "or JPEG file), in grey or in its colours.");
    module.def(
        "preview",
        [](const table_argument& table, std::optional<std::string> name, std::optional<std::string> ending,
           std::optional<std::string> picture, long frames, int zoom, int delay, int rate, bool colour, bool flat,
           bool lossless, bool still, bool top_down, const std::string& table_name, const std::string& order) {
            // The final false turns off the check of the name's ending, since here the name itself
            // decides what is written. The ending keyword therefore matters only when no name is
            // given, with ".gif" as the fallback.
            return previewed(table, name, ending.value_or(".gif"),
                             {picture, frames, zoom, delay, rate, colour, flat, lossless, still, top_down, table_name},
                             order, false);
        },
        py::arg("table"), py::arg("name") = py::none(), py::kw_only(), py::arg("ending") = py::none(),
        py::arg("picture") = py::none(), py::arg("frames") = 64, py::arg("zoom") = 2, py::arg("delay") = 4,
        py::arg("rate") = 0, py::arg("colour") = false, py::arg("flat") = false, py::arg("lossless") = false,
        py::arg("still") = false, py::arg("top_down") = false, py::arg("table_name") = "table.tab",
        py::arg("order") = "upright",
        "What tablepreview writes for the table, with its switches (-f frames, -z zoom, -d delay or -r rate, -i "
        "picture, -c colour, -cflat flat, -l lossless, -s still, -t top_down): into the file name, chosen by its "
        "ending as tablepreview chooses it (.gif, .webp, .webm, .mp4, .png, .html, or a folder for a name "
        "ending in /), whole or not at all; or, without a name, the bytes of the kind the ending names "
        "(\".gif\" by default). A page names the table table_name.");
    // One row for each function that differs only in name, ending and help text; the loop below
    // registers them with the same signature.
    const struct {
        const char* function;
        const char* ending;
        const char* doc;
    } kinds[] = {
        {"gif", ".gif", "The table's animation as tablepreview's GIF, into the file name (ending in .gif) or as "
                        "bytes; the switches as preview() takes them."},
        {"webp", ".webp", "The table's animation as tablepreview's lossless WebP, into the file name (ending in "
                          ".webp) or as bytes; the switches as preview() takes them."},
    };
    for (const auto& kind : kinds) {
        // The lambda captures this string by value because it is called long after the loop and
        // add_animations have ended; a reference would dangle.
        const std::string ending = kind.ending;
        module.def(
            kind.function,
            [ending](const table_argument& table, std::optional<std::string> name, std::optional<std::string> picture,
                     long frames, int zoom, int delay, int rate, bool colour, bool flat, bool top_down,
                     const std::string& order) {
                // The two false values are lossless and still, which these functions do not offer,
                // and the ending check stays on by default.
                return previewed(table, name, ending, {picture, frames, zoom, delay, rate, colour, flat, false, false,
                                                       top_down}, order);
            },
            py::arg("table"), py::arg("name") = py::none(), py::kw_only(), py::arg("picture") = py::none(),
            py::arg("frames") = 64, py::arg("zoom") = 2, py::arg("delay") = 4, py::arg("rate") = 0,
            py::arg("colour") = false, py::arg("flat") = false, py::arg("top_down") = false,
            py::arg("order") = "upright", kind.doc);
    }
    module.def(
        "video",
        [](const table_argument& table, std::optional<std::string> name, const std::string& container,
           std::optional<std::string> picture, long frames, int zoom, int delay, int rate, bool colour, bool lossless,
           bool top_down, const std::string& order) {
            // The container "webm" becomes the ending ".webm", which a given file name must then
            // carry, so writing an .mp4 needs container="mp4" as well.
            return previewed(table, name, "." + container,
                             {picture, frames, zoom, delay, rate, colour, false, lossless, false, top_down}, order);
        },
        py::arg("table"), py::arg("name") = py::none(), py::kw_only(), py::arg("container") = "webm",
        py::arg("picture") = py::none(), py::arg("frames") = 64, py::arg("zoom") = 2, py::arg("delay") = 4,
        py::arg("rate") = 0, py::arg("colour") = false, py::arg("lossless") = false, py::arg("top_down") = false,
        py::arg("order") = "upright",
        "The table's animation as tablepreview's video, \"webm\" (VP9) or \"mp4\" (H.264), lossless in RGB with "
        "lossless, into the file name (ending in .webm or .mp4) or as bytes, where this build has FFmpeg's "
        "libraries; the switches as preview() takes them.");
}


namespace {

// tableflow's options as its command line gives them, from the keywords.
std::vector<std::string> flow_options(const py::kwargs& keywords) {
    // Maps each keyword to its option letter. A new option needs a row here and its name in the
    // refusal text below, which is written out by hand.
    static const std::pair<const char*, const char*> letters[] = {
        {"method", "-m"}, {"preset", "-p"}, {"first_frame", "-f"}, {"last_frame", "-l"}, {"pair", "-o"}, {"steps", "-n"},
        {"speed", "-s"}, {"fit", "-g"}, {"cells", "-c"}, {"unreliable", "-u"}, {"edges", "-w"},
        {"rounding", "-r"}, {"seed", "-S"}};
    std::vector<std::string> words;
    for (const auto& [key, value] : keywords) {
        const std::string name = py::str(key);
        const auto* found = std::find_if(std::begin(letters), std::end(letters),
                                         [&](const auto& row) { return name == row.first; });
        // refuse does not return, so the pointer used below is a real row and not the end of the
        // table.
        if (found == std::end(letters)) {
            refuse(problem_kind::flow_unknown_keyword, name,
                   "method, preset, first_frame, last_frame, pair, steps, speed, fit, cells, unreliable, edges, rounding and seed");
        }
        // Each keyword becomes two words, the letter and then the value's str(): steps=8 gives
        // "-n" and "8". Values are not checked here but left to the library.
        words.emplace_back(found->second);
        words.emplace_back(py::str(value));
    }
    return words;
}

}  // namespace

void add_flow(py::module_& module) {
    module.def(
        "flow",
        [](const std::string& first, std::optional<std::string> second, const std::string& order,
           const py::kwargs& keywords) {
            // Owns the text that the pointers in options refer to, so it must stay alive and
            // unchanged until the library call has returned.
            const std::vector<std::string> words = flow_options(keywords);
            std::vector<const char*> options;
            for (const std::string& word : words) options.push_back(file_name(word));
            const char* a = file_name(first);
            // A null second name stands for the case of a single video clip.
            const char* b = second ? file_name(*second) : nullptr;
            // made checks the order, runs the call without the lock and wraps the table; the
            // lambda may therefore use only plain pointers prepared beforehand, and no Python
            // objects.
            return made(order, [&](velumir_table** table) {
                return velumir_flow_table(a, b, options.data(), options.size(), table);
            });
        },
        py::arg("first"), py::arg("second") = py::none(), py::kw_only(), py::arg("order") = "upright",
        "tableflow's table: the motion from the picture first to the picture second (PNG or JPEG files of one "
        "size), or of the video clip first alone, by OpenCV's optical flow. Its options as keywords, each "
        "given as tableflow takes the option's word: method (-m), preset (-p), first_frame and last_frame (-f, -l), "
        "pair (-o), steps (-n), speed (-s), fit (-g), cells (-c), unreliable (-u), edges (-w), rounding (-r), "
        "seed (-S).");
}

