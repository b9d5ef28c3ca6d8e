// tablemath's operations through its own rows (tablemath/math_operations):
// its words read by its reader, the tables given in memory where its table
// files would be, the work done by the operation's row as tablemath's run
// does it (tablemath/main.cpp), the table or the answer kept in memory.
#include <cerrno>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "input_file.hpp"
#include "library_calls.hpp"
#include "math_operations.hpp"
#include "start_pictures.hpp"
#include "table_files.hpp"
#include "velumir/algebra.h"

namespace {

// The words' reader is getopt's, whose place is the process's.
std::mutex& reading_lock() {
    // Made at the first call, which the language keeps to one thread, so it does not depend on the
    // order in which files set up their statics.
    static std::mutex lock;
    return lock;
}

// A table of memory stands in the command line under a name no word of
// tablemath's has, which its answers show: "(table 1)".
std::string memory_name(size_t index) {
    // Index 0 gives "(table 1)". read_request() writes these names and read_input() compares
    // against them, so both have to build them here.
    std::string name("(table ");
    name.append(std::to_string(index + 1));
    name.append(")");
    return name;
}

// The command line, the request it gives, and the tables it names.
struct math_run {
    math_request request;
    // Borrowed from the caller: the array and its tables have to outlive the run, as read_input()
    // looks them up while the operation works.
    const velumir_table* const* tables = nullptr;
    size_t count = 0;
    problem found;  // of an input that cannot be read
};

// Turns a call into a command line and has it parsed. With question set, the word "compare" and
// two tables, the line is: tablemath compare "(table 1)" "(table 2)". The tables come last, in the
// caller's order, and a null word or table ends the call before anything is parsed.
velumir_status read_request(const char* const* words, size_t word_count, const velumir_table* const* tables,
                            size_t count, bool question, math_run& run) {
    if (words == nullptr && word_count > 0) return nothing_given("words");
    if (tables == nullptr && count > 0) return nothing_given("tables");
    std::vector<std::string> line{"tablemath"};
    if (!question) line.insert(line.end(), {"-o", "memory.tab"});  // the output is never made
    for (size_t i = 0; i < word_count; ++i) {
        if (words[i] == nullptr) return nothing_given("word");
        line.emplace_back(words[i]);
    }
    for (size_t i = 0; i < count; ++i) {
        if (tables[i] == nullptr) return nothing_given("table");
        line.push_back(memory_name(i));
    }
    std::vector<char*> argv;
    // The pointers lead into the strings of line, so they are taken only once line is complete: a
    // later push_back could move the strings and leave them dangling. The closing null is not
    // counted in the size passed below.
    for (std::string& word : line) argv.push_back(word.data());
    argv.push_back(nullptr);
    math_refusal refusal;
    argument_verdict verdict;
    {
        // Held for the parsing alone; the verdict and the refusal are locals, so they can be
        // looked at after the lock is released.
        const std::lock_guard<std::mutex> hold(reading_lock());
        verdict = read_math_arguments(static_cast<int>(line.size()), argv.data(), run.request, refusal);
    }
    if (verdict == argument_verdict::usage) return nothing_given("operation that fits its tables");
    if (verdict == argument_verdict::refused) return fail(VELUMIR_REFUSED, refusal.found);
    const bool answers = run.request.operation->answer != nullptr;
    // Keeps each entry point to its own kind of operation: past this check velumir_math_answer()
    // has a row with an answer function, and velumir_math_table() one without.
    if (answers != question) return nothing_given(question ? "question (compare or period)" : "operation that makes a table");
    run.tables = tables;
    run.count = count;
    return VELUMIR_OK;
}

// An input of the run: a table of memory, a word, or a table file.
bool read_input(math_run& run, const std::string& name, math_input& input) {
    // Memory names are tried first, so a table given in memory is never looked for on disk.
    for (size_t i = 0; i < run.count; ++i) {
        if (name != memory_name(i)) continue;
        input.table = run.tables[i]->entries;
        return true;
    }
    size_t bytes = 0;
    file_identity identity{};
    // Cleared so that a problem for which the system gives no reason does not carry the errno of
    // some earlier call.
    errno = 0;
    const whole_table_read read = read_whole_table(name.c_str(), input.table, bytes, identity);
    // Filled in before the result is looked at, with kind none; only the failing cases below set a
    // kind. A file that is too long counts as a failure here.
    run.found = file_problem(problem_kind::none, "input file", name, errno);
    switch (read) {
        case whole_table_read::ok:
        case whole_table_read::word: return true;
        case whole_table_read::cannot_open: run.found.kind = problem_kind::cannot_open; break;
        case whole_table_read::failed: run.found.kind = problem_kind::cannot_read; break;
        case whole_table_read::long_file: run.found.kind = problem_kind::math_table_too_long; break;
        case whole_table_read::short_file:
            run.found.kind = problem_kind::table_wrong_size;
            run.found.number = static_cast<long long>(bytes);
            break;
    }
    return false;
}

// The mask picture as grey per cell in file order, read as tablemath reads it.
problem read_mask_picture(const math_request& request, std::vector<uint8_t>& grey) {
    FILE* file = open_input_stream(request.picture.c_str());
    if (file == nullptr) {
        const problem_kind kind = errno == EISDIR ? problem_kind::cannot_open_folder : problem_kind::cannot_open;
        return file_problem(kind, "mask picture", request.picture);
    }
    start_picture picture;
    problem read = read_start_picture_file(file, request.top_down ? row_order::top_down : row_order::bottom_up, picture);
    std::fclose(file);
    if (read) {
        // The picture reader was given an open stream and no name, so the role and the file are
        // added here for the message.
        read.role = "mask picture";
        read.file = request.picture;
        return read;
    }
    grey = std::move(picture.cells.grey);
    return no_problem();
}

// Reads the tables in the order the request names them and stops at the first that fails. A file
// that is too short has a status of its own, VELUMIR_INPUT_SHORT; other failures give
// VELUMIR_CANNOT_USE.
velumir_status read_inputs(math_run& run, std::vector<math_input>& inputs) {
    for (const std::string& name : run.request.tables) {
        // The entry is added first and filled in place, so a failed read leaves a last entry that
        // must not be used; the callers return at once.
        inputs.emplace_back();
        if (!read_input(run, name, inputs.back())) {
            return fail(run.found.kind == problem_kind::table_wrong_size ? VELUMIR_INPUT_SHORT : VELUMIR_CANNOT_USE,
                        run.found);
        }
    }
    return VELUMIR_OK;
}

velumir_status texts_out(const std::string& text, velumir_bytes** bytes) {
    // Owned by the pointer until the text is in, so an exception while copying frees it and leaves
    // the caller's place untouched.
    auto made = std::make_unique<velumir_bytes>();
    made->data.assign(text.begin(), text.end());
    *bytes = made.release();
    return VELUMIR_OK;
}

}  // namespace

extern "C" {

// Parses the words, reads the mask picture if the operation wants one, then makes the table in one
// of two ways: the operation fetches its own inputs, or they are all read beforehand.
velumir_status velumir_math_table(const char* const* words, size_t word_count, const velumir_table* const* tables,
                                  size_t count, velumir_table** table) {
    return guarded([&] {
        if (table == nullptr) return nothing_given("place for the table");
        math_run run;
        if (const velumir_status read = read_request(words, word_count, tables, count, false, run); read != VELUMIR_OK) {
            return read;
        }
        const math_operation& operation = *run.request.operation;
        std::vector<uint8_t> grey;
        // Read ahead of the tables, so an unusable picture ends the call before any table file is
        // opened.
        if (operation.reads_picture) {
            if (const problem found = read_mask_picture(run.request, grey)) return fail(VELUMIR_CANNOT_USE, found);
        }
        made_table made;
        if (operation.as_read != nullptr) {
            // Lets the operation ask for inputs one at a time by name. It refers to run, where
            // read_input() leaves the problem that is reported when as_read gives false.
            const input_reader reader = [&](const std::string& name, math_input& input) {
                return read_input(run, name, input);
            };
            if (!operation.as_read(run.request, reader, made)) return fail(VELUMIR_CANNOT_USE, run.found);
        } else {
            std::vector<math_input> inputs;
            if (const velumir_status read = read_inputs(run, inputs); read != VELUMIR_OK) return read;
            made = make_table(run.request, inputs, grey);
        }
        return hand_out(std::move(made.table), table);
    });
}

// For operations that answer in text. The place for the lines is required and checked before any
// work; differ may be null, and otherwise becomes 1 or 0.
velumir_status velumir_math_answer(const char* const* words, size_t word_count, const velumir_table* const* tables,
                                   size_t count, velumir_bytes** lines, int* differ) {
    return guarded([&] {
        if (lines == nullptr) return nothing_given("place for the lines");
        math_run run;
        if (const velumir_status read = read_request(words, word_count, tables, count, true, run); read != VELUMIR_OK) {
            return read;
        }
        std::vector<math_input> inputs;
        if (const velumir_status read = read_inputs(run, inputs); read != VELUMIR_OK) return read;
        const math_answer answer = answer_question(run.request, inputs);
        if (differ != nullptr) *differ = answer.differ ? 1 : 0;
        return texts_out(answer.lines, lines);
    });
}

velumir_status velumir_table_period(const velumir_table* table, velumir_bytes** lead_in, velumir_bytes** cycle) {
    return guarded([&] {
        if (table == nullptr) return nothing_given("table");
        if (lead_in == nullptr || cycle == nullptr) return nothing_given("place for the answer");
        // Called directly on the caller's entries: with no command line to parse, neither the
        // reading lock nor the memory names are involved.
        const table_period period = period_of(table->entries);
        velumir_bytes* lead = nullptr;
        texts_out(period.lead_in, &lead);
        texts_out(period.cycle, cycle);
        *lead_in = lead;
        return VELUMIR_OK;
    });
}

// Both tables are required, but each result place may be null, so a caller can ask for just the
// figures it needs.
velumir_status velumir_table_compare(const velumir_table* a, const velumir_table* b, long* differing,
                                     double* mean_distance, double* longest_distance, long* first) {
    return guarded([&] {
        if (a == nullptr || b == nullptr) return nothing_given("table");
        const table_comparison comparison = compare_tables(a->entries, b->entries);
        if (differing != nullptr) *differing = comparison.differing;
        if (mean_distance != nullptr) *mean_distance = comparison.mean_distance;
        if (longest_distance != nullptr) *longest_distance = comparison.longest_distance;
        if (first != nullptr) *first = comparison.first;
        return VELUMIR_OK;
    });
}

}  // extern "C"
