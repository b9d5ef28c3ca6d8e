// The Python module velumir._velumir over the C library (lib/): tables are
// numpy uint16 arrays of shape (204, 320), upright by default (the first
// row is table row 203, the top of the display) or in file order, made
// over the library's own memory without a copy; every problem raises
// velumir.VelumirError with the programs' words.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "problem.hpp"
#include "velumir/velumir.h"

namespace py = pybind11;

// A table as the functions take it: any object, refused in the library's
// words unless it is a uint16 array of shape (204, 320); shown in the
// signatures as the array it must be.
struct table_argument {
    py::object value;
};

namespace pybind11::detail {
template <>
struct type_caster<table_argument> {
    PYBIND11_TYPE_CASTER(table_argument, const_name("numpy.ndarray[numpy.uint16]"));
    bool load(handle source, bool) {
        value.value = reinterpret_borrow<object>(source);
        return true;
    }
};
}  // namespace pybind11::detail

namespace {

// The exception and warning types, kept for the interpreter's whole life.
py::handle error_type;
py::handle warning_type;

[[noreturn]] void raise(const std::string& text, const char* kind, const char* status, int line = 0, int column = -1) {
    py::object error = error_type(text);
    error.attr("kind") = kind;
    error.attr("status") = status;
    error.attr("line") = line;
    error.attr("column") = column;
    PyErr_SetObject(error_type.ptr(), error.ptr());
    throw py::error_already_set();
}

// Raises a problem of an argument the module itself cannot use.
[[noreturn]] void refuse(problem_kind kind, const std::string& word, const std::string& detail) {
    problem found;
    found.kind = kind;
    found.word = word;
    found.detail = detail;
    raise(problem_text(found), problem_kind_name(kind), "refused");
}

// A file's name as the library takes it: a C string, so no NUL within.
const char* file_name(const std::string& name) {
    const size_t nul = name.find('\0');
    if (nul != std::string::npos) refuse(problem_kind::name_holds_nul, name.substr(0, nul), "");
    return name.c_str();
}

// Raises the library's last problem unless the status is VELUMIR_OK.
void check(velumir_status status) {
    if (status != VELUMIR_OK) {
        raise(velumir_problem_text(), velumir_problem_kind_name(), velumir_status_name(status), velumir_problem_line(),
              velumir_problem_column());
    }
}

// Runs a call of the library without the interpreter's lock (so the call
// touches nothing of Python), then raises what it reports.
template <class Call>
void call_freely(Call call) {
    velumir_status status;
    {
        py::gil_scoped_release free;
        status = call();
    }
    check(status);
}

velumir_order order_of(const std::string& order) {
    if (order == "upright") return VELUMIR_UPRIGHT;
    if (order == "file") return VELUMIR_FILE_ORDER;
    refuse(problem_kind::unknown_row_order, order,
           "\"upright\" (the first row is row 203) and \"file\" (row 0 first)");
}

// An array over the table's own entries, which it keeps alive: upright, a
// view whose rows run backwards through them.
py::array array_of(velumir_table* table, velumir_order order) {
    py::capsule owner(table, [](void* held) { velumir_table_free(static_cast<velumir_table*>(held)); });
    uint16_t* entries = velumir_table_entries_to_change(table);
    const py::ssize_t row = static_cast<py::ssize_t>(VELUMIR_WIDTH * sizeof(uint16_t));
    const bool upright = order == VELUMIR_UPRIGHT;
    uint16_t* first = upright ? entries + static_cast<size_t>(VELUMIR_HEIGHT - 1) * VELUMIR_WIDTH : entries;
    return py::array(py::dtype::of<uint16_t>(), {VELUMIR_HEIGHT, VELUMIR_WIDTH},
                     {upright ? -row : row, static_cast<py::ssize_t>(sizeof(uint16_t))}, first, owner);
}

// Takes a new table from the call and hands it out as an array.
template <class Call>
py::array made(const std::string& order, Call call) {
    const velumir_order rows = order_of(order);
    velumir_table* table = nullptr;
    call_freely([&] { return call(&table); });
    return array_of(table, rows);
}

// A table handle over a copy of the array's entries: a uint16 array of
// shape (204, 320), any strides.
struct held_table {
    velumir_table* table = nullptr;
    ~held_table() { velumir_table_free(table); }
};

void table_of(const py::handle& value, velumir_order order, held_table& held) {
    const auto refuse_array = [](const std::string& what) { refuse(problem_kind::table_array_unusable, "", what); };
    if (!py::isinstance<py::array>(value)) refuse_array("a " + std::string(py::str(py::type::of(value).attr("__name__"))));
    const auto array = py::reinterpret_borrow<py::array>(value);
    std::string shape = "(";
    for (py::ssize_t axis = 0; axis < array.ndim(); ++axis) {
        if (axis > 0) shape.append(", ");
        shape.append(std::to_string(array.shape(axis)));
    }
    shape.append(array.ndim() == 1 ? ",)" : ")");
    const std::string dtype = py::str(array.dtype());
    if (!array.dtype().is(py::dtype::of<uint16_t>()) || array.ndim() != 2 || array.shape(0) != VELUMIR_HEIGHT ||
        array.shape(1) != VELUMIR_WIDTH) {
        refuse_array("an array of " + dtype + " of shape " + shape);
    }
    const auto contiguous = py::array_t<uint16_t, py::array::c_style | py::array::forcecast>::ensure(array);
    check(velumir_table_from_entries(contiguous.data(), static_cast<size_t>(contiguous.size()), order, &held.table));
}

void add_tables(py::module_& module) {
    module.def("identity", [](const std::string& order) { return made(order, velumir_table_identity); },
               py::kw_only(), py::arg("order") = "upright", "The table in which every cell names itself.");
    module.def(
        "word", [](const std::string& word, const std::string& order) {
            const char* text = file_name(word);
            return made(order, [&](velumir_table** table) { return velumir_table_of_word(text, table); });
        },
        py::arg("word"), py::kw_only(), py::arg("order") = "upright",
        "The table a word stands for wherever the programs read a table: identity, flip-x, flip-y, flip-xy, "
        "fold-x, fold-y or fold-xy.");
    module.def(
        "read", [](const std::string& name, const std::string& order) {
            const char* input = file_name(name);
            return made(order, [&](velumir_table** table) { return velumir_table_read(input, table); });
        },
        py::arg("name"), py::kw_only(), py::arg("order") = "upright",
        "Reads a table file (exactly 130560 bytes) as the programs read their inputs; a word of word() stands "
        "for its table.");
    module.def(
        "write", [](const table_argument& table, const std::string& name, const std::string& order) {
            held_table held;
            table_of(table.value, order_of(order), held);
            const char* output = file_name(name);
            call_freely([&] { return velumir_table_write(held.table, output); });
        },
        py::arg("table"), py::arg("name"), py::kw_only(), py::arg("order") = "upright",
        "Writes the table to a file whole or not at all, as the programs write their outputs.");
    module.def(
        "from_bytes", [](const py::buffer& data, const std::string& order) {
            const py::buffer_info bytes = data.request();
            const size_t size = static_cast<size_t>(bytes.size * bytes.itemsize);
            return made(order, [&](velumir_table** table) { return velumir_table_from_bytes(bytes.ptr, size, table); });
        },
        py::arg("data"), py::kw_only(), py::arg("order") = "upright",
        "The table of the bytes of a table file (exactly 130560 bytes, low byte first).");
    module.def(
        "to_bytes", [](const table_argument& table, const std::string& order) {
            held_table held;
            table_of(table.value, order_of(order), held);
            std::string bytes(VELUMIR_TABLE_BYTES, '\0');
            check(velumir_table_to_bytes(held.table, bytes.data(), bytes.size()));
            return py::bytes(bytes);
        },
        py::arg("table"), py::kw_only(), py::arg("order") = "upright",
        "The 130560 bytes of the table's file.");
    module.def(
        "check", [](const table_argument& table, const std::string& order) {
            held_table held;
            table_of(table.value, order_of(order), held);
            check(velumir_table_check(held.table, nullptr));
        },
        py::arg("table"), py::kw_only(), py::arg("order") = "upright",
        "Raises VelumirError when an entry names no cell (65280 or more), saying how many do.");
}

int slowing_of(const std::string& slow) {
    if (slow.find_first_not_of("xy") != std::string::npos) {
        refuse(problem_kind::unknown_slowing, slow, "\"\" (none), \"x\", \"y\" and \"xy\", as -s[x][y]");
    }
    return (slow.find('x') != std::string::npos ? VELUMIR_SLOW_X : 0) |
           (slow.find('y') != std::string::npos ? VELUMIR_SLOW_Y : 0);
}

void add_generators(py::module_& module) {
    module.def(
        "space", [](int speed, int randomness, bool reverse, const std::string& order) {
            return made(order, [&](velumir_table** table) { return velumir_space_table(speed, randomness, reverse, table); });
        },
        py::arg("speed") = VELUMIR_DEFAULT_SPEED, py::arg("randomness") = VELUMIR_DEFAULT_RANDOMNESS,
        py::arg("reverse") = false, py::kw_only(), py::arg("order") = "upright",
        "spacegen's table: flight forward through space, backward with reverse. The speed is clamped into 30 to "
        "300, the randomness into 0 to 100.");
    module.def(
        "smoke", [](int speed, int randomness, const std::string& order) {
            return made(order, [&](velumir_table** table) { return velumir_smoke_table(speed, randomness, table); });
        },
        py::arg("speed") = VELUMIR_DEFAULT_SPEED, py::arg("randomness") = VELUMIR_DEFAULT_RANDOMNESS, py::kw_only(),
        py::arg("order") = "upright",
        "smokegen's table: smoke rising from the burning wave forms. The speed is clamped into 30 to 300, the "
        "randomness into 0 to 100.");
    module.def(
        "hurricane",
        [](int speed, int randomness, const std::string& slow, std::pair<int, int> center, bool reverse,
           const std::string& order) {
            const int slowing = slowing_of(slow);
            return made(order, [&](velumir_table** table) {
                return velumir_hurricane_table(speed, randomness, slowing, center.first, center.second, reverse, table);
            });
        },
        py::arg("speed") = VELUMIR_DEFAULT_SPEED, py::arg("randomness") = VELUMIR_DEFAULT_RANDOMNESS, py::kw_only(),
        py::arg("slow") = "y", py::arg("center") = std::pair<int, int>(VELUMIR_DEFAULT_CENTER_X, VELUMIR_DEFAULT_CENTER_Y),
        py::arg("reverse") = false, py::arg("order") = "upright",
        "hurricanegen's table: a spiral around center (column, row; clamped into the grid; -c), the movements "
        "along \"x\", \"y\", both or neither slowed away from it (-s), the other way round with reverse (-r).");
}

// The switches of tablepreview as a handle of the library's.
struct held_animation {
    velumir_animation* animation = nullptr;
    ~held_animation() { velumir_animation_free(animation); }
};

struct preview_switches {
    std::optional<std::string> picture;
    long frames;
    int zoom, delay, rate;
    bool colour, flat, lossless, still, top_down;
    std::string table_name = "table.tab";
};

void animation_of(const preview_switches& switches, held_animation& held) {
    check(velumir_animation_new(&held.animation));
    velumir_animation* animation = held.animation;
    if (switches.picture) check(velumir_animation_set_picture(animation, file_name(*switches.picture)));
    check(velumir_animation_set_frames(animation, switches.frames));
    check(velumir_animation_set_zoom(animation, switches.zoom));
    check(switches.rate > 0 ? velumir_animation_set_rate(animation, switches.rate)
                            : velumir_animation_set_delay(animation, switches.delay));
    check(velumir_animation_set_colour(animation, switches.colour, switches.flat));
    check(velumir_animation_set_lossless(animation, switches.lossless));
    check(velumir_animation_set_still(animation, switches.still));
    check(velumir_animation_set_order(animation, switches.top_down ? VELUMIR_FILE_ORDER : VELUMIR_UPRIGHT));
    check(velumir_animation_set_table_name(animation, file_name(switches.table_name)));
}

// An array over bytes the library made, which it keeps alive.
py::array array_over(velumir_bytes* bytes, std::vector<py::ssize_t> shape) {
    py::capsule owner(bytes, [](void* held) { velumir_bytes_free(static_cast<velumir_bytes*>(held)); });
    return py::array(py::dtype::of<uint8_t>(), shape, velumir_bytes_data(bytes), owner);
}

// Writes the output into the file name (which must end in `ending` when
// `named_kind`), or gives the bytes of the kind of the ending.
py::object previewed(const table_argument& table, const std::optional<std::string>& name, const std::string& ending,
                     const preview_switches& switches, const std::string& order, bool named_kind = true) {
    held_table held;
    table_of(table.value, order_of(order), held);
    held_animation animation;
    animation_of(switches, animation);
    if (name) {
        const char* output = file_name(*name);
        const std::string lower = py::str(py::str(*name).attr("lower")());
        if (named_kind && (lower.size() < ending.size() || lower.compare(lower.size() - ending.size(), ending.size(), ending) != 0)) {
            problem found = file_problem(problem_kind::preview_output_ending, nullptr, *name);
            found.detail = ending;
            raise(problem_text(found), problem_kind_name(found.kind), "refused");
        }
        call_freely([&] { return velumir_animation_write(animation.animation, held.table, output); });
        return py::none();
    }
    velumir_bytes* bytes = nullptr;
    call_freely([&] { return velumir_animation_encode(animation.animation, held.table, ending.c_str(), &bytes); });
    py::bytes made(reinterpret_cast<const char*>(velumir_bytes_data(bytes)), velumir_bytes_size(bytes));
    velumir_bytes_free(bytes);
    return made;
}

void add_animations(py::module_& module) {
    module.def(
        "frames",
        [](const table_argument& table, std::optional<std::string> picture, long count, int zoom, bool colour,
           bool top_down, const std::string& order) {
            held_table held;
            table_of(table.value, order_of(order), held);
            held_animation animation;
            animation_of({picture, count, zoom, 4, 0, colour, false, false, false, top_down}, animation);
            velumir_bytes* frames = nullptr;
            call_freely([&] { return velumir_animation_frames(animation.animation, held.table, &frames); });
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
        const std::string ending = kind.ending;
        module.def(
            kind.function,
            [ending](const table_argument& table, std::optional<std::string> name, std::optional<std::string> picture,
                     long frames, int zoom, int delay, int rate, bool colour, bool flat, bool top_down,
                     const std::string& order) {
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

// tableflow's options as its command line gives them, from the keywords.
std::vector<std::string> flow_options(const py::kwargs& keywords) {
    static const std::pair<const char*, const char*> letters[] = {
        {"method", "-m"}, {"preset", "-p"}, {"first_frame", "-f"}, {"last_frame", "-l"}, {"pair", "-o"}, {"steps", "-n"},
        {"speed", "-s"}, {"fit", "-g"}, {"cells", "-c"}, {"unreliable", "-u"}, {"edges", "-w"},
        {"rounding", "-r"}, {"seed", "-S"}};
    std::vector<std::string> words;
    for (const auto& [key, value] : keywords) {
        const std::string name = py::str(key);
        const auto* found = std::find_if(std::begin(letters), std::end(letters),
                                         [&](const auto& row) { return name == row.first; });
        if (found == std::end(letters)) {
            refuse(problem_kind::flow_unknown_keyword, name,
                   "method, preset, first_frame, last_frame, pair, steps, speed, fit, cells, unreliable, edges, rounding and seed");
        }
        words.emplace_back(found->second);
        words.emplace_back(py::str(value));
    }
    return words;
}

void add_flow(py::module_& module) {
    module.def(
        "flow",
        [](const std::string& first, std::optional<std::string> second, const std::string& order,
           const py::kwargs& keywords) {
            const std::vector<std::string> words = flow_options(keywords);
            std::vector<const char*> options;
            for (const std::string& word : words) options.push_back(file_name(word));
            const char* a = file_name(first);
            const char* b = second ? file_name(*second) : nullptr;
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

struct held_effect {
    velumir_effect* effect = nullptr;
    ~held_effect() { velumir_effect_free(effect); }
};

void add_effect(py::module_& module) {
    module.def(
        "effect",
        [](const py::args& statements, const std::vector<std::string>& files, const std::string& edges,
           const std::string& rounding, const py::object& seed, const std::string& order) {
            const velumir_order rows = order_of(order);
            held_effect held;
            check(velumir_effect_new(&held.effect));
            for (const std::string& file : files) {
                const char* name = file_name(file);
                call_freely([&] { return velumir_effect_add_file(held.effect, name); });
            }
            for (const py::handle& text : statements) {
                check(velumir_effect_add_statements(held.effect, file_name(py::cast<std::string>(text))));
            }
            check(velumir_effect_set_edges(held.effect, file_name(edges)));
            check(velumir_effect_set_rounding(held.effect, file_name(rounding)));
            check(velumir_effect_set_seed(held.effect, file_name(py::str(seed))));
            velumir_table* table = nullptr;
            call_freely([&] { return velumir_effect_table(held.effect, &table); });
            py::array made = array_of(table, rows);
            for (size_t i = 0; i < velumir_effect_warning_count(held.effect); ++i) {
                if (PyErr_WarnEx(warning_type.ptr(), velumir_effect_warning(held.effect, i), 1) != 0) {
                    throw py::error_already_set();
                }
            }
            return made;
        },
        py::kw_only(), py::arg("files") = std::vector<std::string>(), py::arg("edges") = "wrap",
        py::arg("rounding") = "nearest", py::arg("seed") = 1, py::arg("order") = "upright",
        "tablegen's table of statements: each argument a text as -e gives it (\"rot = 0.05; zoom = 1.02\"), "
        "after the effect files of files, each read as -f reads it; edges (-w: wrap, clamp, zero, self), "
        "rounding (-r: nearest, dither) and seed (-s) as tablegen takes them. Each warning of tablegen's is a "
        "velumir.StatementWarning; a statement that cannot be used raises VelumirError, with line and column "
        "where it stands in its text.");
}

}  // namespace

PYBIND11_MODULE(_velumir, module) {
    module.doc() = "VELUMIR tables as numpy arrays, with the programs' bytes (see the package velumir).";
    error_type = py::handle(PyErr_NewExceptionWithDoc(
        "velumir.VelumirError",
        "A problem of the library: str() is the programs' text for it, kind its stable name (\"cannot_open\"), "
        "status the outcome (\"refused\", \"cannot_use\", \"input_short\", \"write_failed\", \"no_memory\").",
        PyExc_Exception, nullptr));
    if (!error_type) throw py::error_already_set();
    module.attr("VelumirError") = error_type;
    warning_type = py::handle(PyErr_NewExceptionWithDoc(
        "velumir.StatementWarning",
        "A warning of tablegen's about the statements (a name assigned but never used), its text as tablegen "
        "prints it.",
        PyExc_UserWarning, nullptr));
    if (!warning_type) throw py::error_already_set();
    module.attr("StatementWarning") = warning_type;
    module.attr("WIDTH") = VELUMIR_WIDTH;
    module.attr("HEIGHT") = VELUMIR_HEIGHT;
    module.attr("CELLS") = VELUMIR_CELLS;
    module.attr("TABLE_BYTES") = VELUMIR_TABLE_BYTES;
    add_tables(module);
    add_generators(module);
    add_effect(module);
    add_animations(module);
    add_flow(module);
}
