// What every function of the library shares: the table behind the opaque
// handle, the last problem of the calling thread, and the guard that turns
// anything thrown into a status, so that no exception crosses into C.
#pragma once

#include <mutex>
#include <new>

#include "problem.hpp"
#include "table.hpp"
#include "velumir/status.h"
#include "velumir/table.h"

struct velumir_table {
    table_entries entries;  // TABLE_CELLS, file order
};

// Bytes the library made: a file's content, frames' pixels.
struct velumir_bytes {
    std::vector<uint8_t> data;
};

// Keeps the problem as the thread's last and returns the status.
velumir_status fail(velumir_status status, const problem& found);
velumir_status fail(velumir_status status, problem_kind kind);
// The same for a problem in a text of statements, at the line (from 1) and
// the column (from 0, -1 for the whole line) of the text.
velumir_status fail_at(velumir_status status, const problem& found, int line, int column);

// VELUMIR_NO_MEMORY, kept without needing memory.
velumir_status fail_for_memory() noexcept;

// A problem about an argument that was not given ("No table given").
velumir_status nothing_given(const char* what);

// Runs the call, giving VELUMIR_NO_MEMORY for memory that could not be
// had and for anything else thrown.
template <class Call>
velumir_status guarded(Call call) {
    try {
        return call();
    } catch (...) {
        return fail_for_memory();
    }
}

// Outputs are made one at a time: the safe output keeps the unfinished
// one where its signal handlers and reports can find it.
std::mutex& output_lock();
// Why the output `name` could not be created, or written whole, as the
// programs say it (from io/safe_output's last report).
problem creation_problem(const char* name, int error);
problem writing_problem();

// "Unknown row order 7": an order that is neither VELUMIR_UPRIGHT nor
// VELUMIR_FILE_ORDER.
velumir_status unknown_order(int order);

// A new handle holding the entries, into *table.
velumir_status hand_out(table_entries entries, velumir_table** table);
