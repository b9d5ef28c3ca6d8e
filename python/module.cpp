// The Python module velumir._velumir over the C library (lib/): tables are
// numpy uint16 arrays of shape (204, 320), upright by default (the first
// row is table row 203, the top of the display) or in file order, made
// over the library's own memory without a copy; every problem raises
// velumir.VelumirError with the programs' words. Tables, words, files and
// the generators here; effects, animations and flow in files of their own.
#include "module_support.hpp"

// Two patterns run through these functions. One that returns a table gives made the row order and
// a callable that fills a velumir_table pointer; one that takes a table has table_of bring the
// array into a held_table first. The order is keyword-only, so it cannot be mistaken for another
// string argument.
void add_tables(py::module_& module) {
    // velumir_table_identity needs nothing but the address of the table pointer, so it is passed
    // as it is; the other makers need a lambda to bring their own arguments along.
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
            // The order says how the rows of the given array run. It must match the array: an
            // upright array named as file order would have its rows taken upside down, since its
            // first row is table row 203.
            table_of(table.value, order_of(order), held);
            const char* output = file_name(name);
            call_freely([&] { return velumir_table_write(held.table, output); });
        },
        py::arg("table"), py::arg("name"), py::kw_only(), py::arg("order") = "upright",
        "Writes the table to a file whole or not at all, as the programs write their outputs.");
    module.def(
        "from_bytes", [](const py::buffer& data, const std::string& order) {
            // The bytes are held in a string of this call's own, so the pointer and size given to
            // the library stay valid while the table is made.
            const std::string bytes = bytes_of(data);
            return made(order,
                        [&](velumir_table** table) { return velumir_table_from_bytes(bytes.data(), bytes.size(), table); });
        },
        py::arg("data"), py::kw_only(), py::arg("order") = "upright",
        "The table of the bytes of a table file (exactly 130560 bytes, low byte first).");
    module.def(
        "to_bytes", [](const table_argument& table, const std::string& order) {
            held_table held;
            table_of(table.value, order_of(order), held);
            // Sized before the call because the library writes into it in place: 204 rows * 320
            // columns * 2 bytes = 130560.
            std::string bytes(VELUMIR_TABLE_BYTES, '\0');
            // Checked before the bytes are handed out, so a failed conversion raises instead of
            // returning the zeros the string was filled with.
            check(velumir_table_to_bytes(held.table, bytes.data(), bytes.size()));
            return py::bytes(bytes);
        },
        py::arg("table"), py::kw_only(), py::arg("order") = "upright",
        "The 130560 bytes of the table's file.");
    module.def(
        "check", [](const table_argument& table, const std::string& order) {
            held_table held;
            table_of(table.value, order_of(order), held);
            // No second result is asked for, hence the null pointer. The answer comes as an
            // exception from check, or as None when the entries are in range: 204 * 320 = 65280
            // cells, so 0 to 65279.
            check(velumir_table_check(held.table, nullptr));
        },
        py::arg("table"), py::kw_only(), py::arg("order") = "upright",
        "Raises VelumirError when an entry names no cell (65280 or more), saying how many do.");
}

// Turns the letters into the library's bit flags. Order and repeats do not matter: "yx" and "xxy"
// both give VELUMIR_SLOW_X | VELUMIR_SLOW_Y. An empty string has no foreign character, passes the
// test and gives 0, no slowing.
int slowing_of(const std::string& slow) {
    // One character other than x or y is enough to refuse the whole string: "xz" is refused for
    // its z, not read as "x".
    if (slow.find_first_not_of("xy") != std::string::npos) {
        refuse(problem_kind::unknown_slowing, slow, "\"\" (none), \"x\", \"y\" and \"xy\", as -s[x][y]");
    }
    return (slow.find('x') != std::string::npos ? VELUMIR_SLOW_X : 0) |
           (slow.find('y') != std::string::npos ? VELUMIR_SLOW_Y : 0);
}

// Speed and randomness go on to the library as given; the clamping named in the help texts is not
// done here, so these functions hold no second copy of the limits.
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
    // Only speed and randomness may be given by position; everything after them needs its name,
    // unlike space, which also takes reverse by position.
    module.def(
        "hurricane",
        [](int speed, int randomness, const std::string& slow, std::pair<int, int> center, bool reverse,
           const std::string& order) {
            // Worked out before made is called, so a bad slow string is refused before the
            // generator starts.
            const int slowing = slowing_of(slow);
            return made(order, [&](velumir_table** table) {
                // The pair is column first, then row, the reverse of numpy's (row, column)
                // indexing.
                return velumir_hurricane_table(speed, randomness, slowing, center.first, center.second, reverse, table);
            });
        },
        py::arg("speed") = VELUMIR_DEFAULT_SPEED, py::arg("randomness") = VELUMIR_DEFAULT_RANDOMNESS, py::kw_only(),
        py::arg("slow") = "y", py::arg("center") = std::pair<int, int>(VELUMIR_DEFAULT_CENTER_X, VELUMIR_DEFAULT_CENTER_Y),
        py::arg("reverse") = false, py::arg("order") = "upright",
        "hurricanegen's table: a spiral around center (column, row; clamped into the grid; -c), the movements "
        "along \"x\", \"y\", both or neither slowed away from it (-s), the other way round with reverse (-r).");
}

// Runs once at import. The exception and warning types are set before the functions are added, so
// no function can be called while they are still empty.
PYBIND11_MODULE(_velumir, module) {
    module.doc() = "VELUMIR tables as numpy arrays, with the programs' bytes (see the package velumir).";
    // The call returns a new reference and a py::handle does not count references, so this one is
    // never given back. The type therefore outlives even a deletion of the module's attribute,
    // which holds a reference of its own.
    error_type = py::handle(PyErr_NewExceptionWithDoc(
        "velumir.VelumirError",
        "A problem of the library: str() is the programs' text for it, kind its stable name (\"cannot_open\"), "
        "status the outcome (\"refused\", \"cannot_use\", \"input_short\", \"write_failed\", \"no_memory\").",
        PyExc_Exception, nullptr));
    // A null result means Python has already set an error; throwing it on makes the import fail
    // instead of leaving a module without its exception type.
    if (!error_type) throw py::error_already_set();
    module.attr("VelumirError") = error_type;
    // Derived from UserWarning, so Python's warning filters can show, silence or raise it by
    // category.
    warning_type = py::handle(PyErr_NewExceptionWithDoc(
        "velumir.StatementWarning",
        "A warning of tablegen's about the statements (a name assigned but never used), its text as tablegen "
        "prints it.",
        PyExc_UserWarning, nullptr));
    if (!warning_type) throw py::error_already_set();
    module.attr("StatementWarning") = warning_type;
    // Taken from the C library's constants, so Python code can size its arrays without repeating
    // the numbers.
    module.attr("WIDTH") = VELUMIR_WIDTH;
    module.attr("HEIGHT") = VELUMIR_HEIGHT;
    module.attr("CELLS") = VELUMIR_CELLS;
    module.attr("TABLE_BYTES") = VELUMIR_TABLE_BYTES;
    add_tables(module);
    add_generators(module);
    add_effect(module);
    add_animations(module);
    add_flow(module);
    add_formats(module);
    add_algebra(module);
}

