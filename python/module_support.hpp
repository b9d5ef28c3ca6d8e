// What the module's parts share: the exception and warning types, the
// conversions between numpy arrays and the library's tables, and running
// a call of the library without the interpreter's lock.
#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <string>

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

// The exception and warning types, kept for the interpreter's whole life.
extern py::handle error_type;
extern py::handle warning_type;

// Raises VelumirError with the text, the kind's name, the status's name and
// where a statement stands.
[[noreturn]] void raise(const std::string& text, const char* kind, const char* status, int line = 0, int column = -1);
// Raises a problem of an argument the module itself cannot use.
[[noreturn]] void refuse(problem_kind kind, const std::string& word, const std::string& detail);
// A file's name (or any word) as the library takes it: a C string, so no NUL within.
const char* file_name(const std::string& name);
// Raises the library's last problem unless the status is VELUMIR_OK.
void check(velumir_status status);
// The bytes an object of the buffer protocol holds, in their order (as
// bytes() gives them): a view with strides, a slice such as
// memoryview(data)[::2], is copied element by element, never read as the
// memory under it.
std::string bytes_of(const py::buffer& data);
// "upright" or "file".
velumir_order order_of(const std::string& order);
// An array over the table's own entries, which it keeps alive: upright, a
// view whose rows run backwards through them.
py::array array_of(velumir_table* table, velumir_order order);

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
// A table handle over a copy of the array's entries.
void table_of(const py::handle& value, velumir_order order, held_table& held);

// The parts of the module, each adding its functions.
void add_tables(py::module_& module);
void add_generators(py::module_& module);
void add_effect(py::module_& module);
void add_animations(py::module_& module);
void add_flow(py::module_& module);
void add_formats(py::module_& module);
void add_algebra(py::module_& module);
