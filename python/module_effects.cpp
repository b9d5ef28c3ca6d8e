// The module's effects from statements, as tablegen computes them.
#include <vector>

#include "module_support.hpp"

namespace {

// Builds one table from effect files and text statements through a single library handle and
// returns it to Python as a numpy array. The files go in first, then the positional statements in
// argument order, then edges, rounding and seed, and only then is the table computed. Loading a
// file and computing the table run without the interpreter's lock; the short setter calls keep it.
// held_effect owns the handle, so a step that raises midway still frees it on the way out.
struct held_effect {
    velumir_effect* effect = nullptr;
    ~held_effect() { velumir_effect_free(effect); }
};

}  // namespace

void add_effect(py::module_& module) {
    module.def(
        "effect",
        [](const py::args& statements, const std::vector<std::string>& files, const std::string& edges,
           const std::string& rounding, const py::object& seed, const std::string& order) {
            const velumir_order rows = order_of(order);
            held_effect held;
            check(velumir_effect_new(&held.effect));
            for (const std::string& file : files) {
                // Converted outside the lambda because file_name can raise a Python exception,
                // which needs the interpreter's lock that call_freely gives up.
                const char* name = file_name(file);
                call_freely([&] { return velumir_effect_add_file(held.effect, name); });
            }
            for (const py::handle& text : statements) {
                // The string cast from the argument is a temporary that lives to the end of this
                // full expression, so the pointer must be used within it and not stored.
                check(velumir_effect_add_statements(held.effect, file_name(py::cast<std::string>(text))));
            }
            check(velumir_effect_set_edges(held.effect, file_name(edges)));
            check(velumir_effect_set_rounding(held.effect, file_name(rounding)));
            check(velumir_effect_set_seed(held.effect, file_name(py::str(seed))));
            velumir_table* table = nullptr;
            call_freely([&] { return velumir_effect_table(held.effect, &table); });
            py::array made = array_of(table, rows);
            for (size_t i = 0; i < velumir_effect_warning_count(held.effect); ++i) {
                // A nonzero result means Python's warning filters turned the warning into an
                // exception; it is passed on, and the finished array is dropped instead of
                // returned.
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

