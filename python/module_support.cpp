// The module's shared parts: its exception, and numpy arrays to and from
// the library's tables.
#include "module_support.hpp"

// Carries errors and tables across the border between Python and the library. Every refusal,
// whether found by the module or reported by the library through check, ends in raise, which
// throws a Python exception with the same set of attributes. Tables go out through array_of
// without a copy, the array becoming the owner, and come in through table_of, which hands the
// library packed entries. Both handles are plain references that own nothing and must be set
// before anything is raised or warned.
py::handle error_type;
py::handle warning_type;

[[noreturn]] void raise(const std::string& text, const char* kind, const char* status, int line, int column) {
    py::object error = error_type(text);
    error.attr("kind") = kind;
    error.attr("status") = status;
    error.attr("line") = line;
    error.attr("column") = column;
    // error_already_set picks up the interpreter's current error when it is constructed, so the
    // error has to be set before the throw.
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
    // A C string would end silently at the NUL and name another file; "ab\0cd" is refused and
    // reported as "ab".
    if (nul != std::string::npos) refuse(problem_kind::name_holds_nul, name.substr(0, nul), "");
    // The pointer belongs to the argument, so the caller's string must outlive its use.
    return name.c_str();
}

std::string bytes_of(const py::buffer& data) {
    Py_buffer view;
    // This request accepts read-only and strided buffers alike; len is the size of the elements
    // themselves, without the gaps between them.
    if (PyObject_GetBuffer(data.ptr(), &view, PyBUF_FULL_RO) != 0) throw py::error_already_set();
    std::string bytes(static_cast<size_t>(view.len), '\0');
    const int copied = PyBuffer_ToContiguous(bytes.data(), &view, view.len, 'C');
    // Released before the result is examined, so a failed copy does not keep the exporter's buffer
    // locked.
    PyBuffer_Release(&view);
    if (copied != 0) throw py::error_already_set();
    return bytes;
}

// Raises the library's last problem unless the status is VELUMIR_OK.
void check(velumir_status status) {
    if (status != VELUMIR_OK) {
        // The details come from the library's last problem, so check must follow the failing call
        // before another one is made.
        raise(velumir_problem_text(), velumir_problem_kind_name(), velumir_status_name(status), velumir_problem_line(),
              velumir_problem_column());
    }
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
    // Upright starts at the last stored row, 203 * 320 = 64960 entries in, and steps back 640
    // bytes a row, so the array's row r is stored row 203 - r.
    uint16_t* first = upright ? entries + static_cast<size_t>(VELUMIR_HEIGHT - 1) * VELUMIR_WIDTH : entries;
    return py::array(py::dtype::of<uint16_t>(), {VELUMIR_HEIGHT, VELUMIR_WIDTH},
                     {upright ? -row : row, static_cast<py::ssize_t>(sizeof(uint16_t))}, first, owner);
}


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
    // Type and shape must match exactly before the conversion below, whose forcecast would
    // otherwise turn floats into uint16 without a word.
    if (!array.dtype().is(py::dtype::of<uint16_t>()) || array.ndim() != 2 || array.shape(0) != VELUMIR_HEIGHT ||
        array.shape(1) != VELUMIR_WIDTH) {
        refuse_array("an array of " + dtype + " of shape " + shape);
    }
    // Packs a strided array, such as the backward view array_of gives for upright, into
    // consecutive rows, since the library receives only a pointer and a count.
    const auto contiguous = py::array_t<uint16_t, py::array::c_style | py::array::forcecast>::ensure(array);
    check(velumir_table_from_entries(contiguous.data(), static_cast<size_t>(contiguous.size()), order, &held.table));
}

