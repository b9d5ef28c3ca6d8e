// The module's formats of other tools, as tableconvert reads and writes
// them, in memory.
#include <optional>

#include "module_support.hpp"

namespace {

// Converts between numpy tables and other tools' file formats wholly in memory. Both directions
// follow one path: a conversion handle is made, conversion_of applies the switches to it, and the
// library then reads or writes with the interpreter's lock released. Reading ends in an array that
// owns the new table; writing starts from a copy of the caller's array and ends in a Python bytes
// object. held_conversion frees the handle when the call ends, by return or by exception.
struct held_conversion {
    velumir_conversion* conversion = nullptr;
    ~held_conversion() { velumir_conversion_free(conversion); }
};

// tableconvert's switches as a handle of the library's.
void conversion_of(const std::string& kind, bool file_order, const std::optional<std::string>& displacement,
                   const std::string& edges, const std::string& rounding, const py::object& seed,
                   held_conversion& held) {
    // The new handle goes straight into the caller's holder, so a setter below that raises leaves
    // it to be freed there.
    check(velumir_conversion_new(&held.conversion));
    check(velumir_conversion_set_kind(held.conversion, file_name(kind)));
    check(velumir_conversion_set_file_order(held.conversion, file_order));
    // A null pointer tells the library that no displacement scale was given, which differs from
    // passing an empty text.
    check(velumir_conversion_set_displacement(held.conversion, displacement ? file_name(*displacement) : nullptr));
    check(velumir_conversion_set_edges(held.conversion, file_name(edges)));
    check(velumir_conversion_set_rounding(held.conversion, file_name(rounding)));
    // The seed travels as text: the default 1 arrives as "1", and any Python object is passed on
    // as its str().
    check(velumir_conversion_set_seed(held.conversion, file_name(py::str(seed))));
}

}  // namespace

void add_formats(py::module_& module) {
    module.def(
        "read_format",
        [](const py::buffer& data, const std::string& ending, bool file_order, std::optional<std::string> displacement,
           const std::string& edges, const std::string& rounding, const py::object& seed, const std::string& order) {
            const velumir_order rows = order_of(order);
            held_conversion held;
            // The kind is fixed here because read_format has no such keyword; only write_format
            // lets the caller choose it.
            conversion_of("entries", file_order, displacement, edges, rounding, seed, held);
            // The input is copied while the lock is held, so the library reads memory that no
            // Python code can change or release during the call.
            const std::string bytes = bytes_of(data);
            const char* name = file_name(ending);
            velumir_table* table = nullptr;
            call_freely(
                [&] { return velumir_conversion_read(held.conversion, bytes.data(), bytes.size(), name, &table); });
            return array_of(table, rows);
        },
        py::arg("data"), py::arg("ending"), py::kw_only(), py::arg("file_order") = false,
        py::arg("displacement") = py::none(), py::arg("edges") = "wrap", py::arg("rounding") = "nearest",
        py::arg("seed") = 1, py::arg("order") = "upright",
        "The table of a file of another tool, as tableconvert reads it: its bytes, the format chosen by the "
        "ending (\".tab\", \".npy\", \".flo\", \".png\", or a file's name), the picture-like forms in file "
        "order with file_order (-t), a .png as a displacement map of the scale displacement (-d, as a decimal "
        "text), the sources placed by edges (-w), rounding (-r) and seed (-s).");
    module.def(
        "write_format",
        [](const table_argument& table, const std::string& ending, const std::string& kind, bool file_order,
           std::optional<std::string> displacement, const std::string& order) {
            held_table held_table_of;
            table_of(table.value, order_of(order), held_table_of);
            held_conversion held;
            // Edges, rounding and seed are not keywords of write_format, so the same values that
            // read_format has as defaults are filled in.
            conversion_of(kind, file_order, displacement, "wrap", "nearest", py::int_(1), held);
            const char* name = file_name(ending);
            velumir_bytes* bytes = nullptr;
            call_freely([&] { return velumir_conversion_write(held.conversion, held_table_of.table, name, &bytes); });
            // py::bytes copies the data, so the library's buffer can be released right after.
            py::bytes made(reinterpret_cast<const char*>(velumir_bytes_data(bytes)), velumir_bytes_size(bytes));
            velumir_bytes_free(bytes);
            return made;
        },
        py::arg("table"), py::arg("ending"), py::kw_only(), py::arg("kind") = "entries", py::arg("file_order") = false,
        py::arg("displacement") = py::none(), py::arg("order") = "upright",
        "The bytes of the file of another tool that tableconvert writes of the table: the format chosen by the "
        "ending, a .npy of the entries or with kind \"field\" of the sources (-k), the picture-like forms in "
        "file order with file_order (-t), a .png as a displacement map of the scale displacement (-d).");
}
