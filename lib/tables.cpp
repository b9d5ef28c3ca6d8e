// Tables made, read, written and checked, through the input and output
// layer the programs use (io/table_files, io/safe_output).
#include <cerrno>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>

#include "library_calls.hpp"
#include "table_files.hpp"
#include "table_words.hpp"

namespace {

bool known_order(int order) { return order == VELUMIR_UPRIGHT || order == VELUMIR_FILE_ORDER; }

}  // namespace

velumir_status unknown_order(int order) {
    problem found;
    found.kind = problem_kind::unknown_row_order;
    found.word = std::to_string(static_cast<long long>(order));
    found.detail = "0 (upright: the first row is row 203) and 1 (file order: row 0 first)";
    return fail(VELUMIR_REFUSED, found);
}

namespace {

// The row of the array in the order that holds table row y.
size_t array_row(int y, int order) {
    // Turning the rows over is its own inverse: upright, row 0 lands at TABLE_HEIGHT - 1 and that
    // row at 0. copy_rows() can therefore use the one formula in both directions, and entries
    // taken out and put back in the same order give the same table.
    return static_cast<size_t>(order == VELUMIR_UPRIGHT ? TABLE_HEIGHT - 1 - y : y);
}

// Copies rows between the table (file order) and an array in `order`.
void copy_rows(const uint16_t* from, uint16_t* to, int order, bool into_table) {
    // Both arrays hold TABLE_WIDTH times TABLE_HEIGHT entries and must not overlap, as memcpy
    // requires. Only whole rows change places; the entries within a row keep their order and their
    // values.
    const size_t row = static_cast<size_t>(TABLE_WIDTH);
    for (int y = 0; y < TABLE_HEIGHT; ++y) {
        const size_t table_at = static_cast<size_t>(y) * row, array_at = array_row(y, order) * row;
        if (into_table) {
            std::memcpy(to + table_at, from + array_at, row * sizeof(uint16_t));
        } else {
            std::memcpy(to + array_at, from + table_at, row * sizeof(uint16_t));
        }
    }
}

// The input layer's problem with a table file, as the library reports it.
velumir_status read_problem(const problem_fields& read, const char* name) {
    problem found = problem_of(read);
    found.role = "table file";
    found.file = name;
    if (found.kind == problem_kind::cannot_open && found.error == EISDIR) found.kind = problem_kind::cannot_open_folder;
    return fail(found.kind == problem_kind::table_wrong_size ? VELUMIR_INPUT_SHORT : VELUMIR_CANNOT_USE, found);
}

}  // namespace

extern "C" {

velumir_status velumir_table_identity(velumir_table** table) {
    return guarded([&] {
        table_entries entries;
        table_of_word("identity", entries);
        return hand_out(std::move(entries), table);
    });
}

velumir_status velumir_table_of_word(const char* word, velumir_table** table) {
    return guarded([&] {
        if (word == nullptr) return nothing_given("word");
        table_entries entries;
        if (!table_of_word(word, entries)) {
            problem found;
            found.kind = problem_kind::no_table_word;
            found.word = word;
            found.detail = table_words_text();
            return fail(VELUMIR_REFUSED, found);
        }
        return hand_out(std::move(entries), table);
    });
}

velumir_status velumir_table_from_entries(const uint16_t* entries, size_t count, int order,
                                          velumir_table** table) {
    return guarded([&] {
        if (entries == nullptr) return nothing_given("entries");
        if (!known_order(order)) return unknown_order(order);
        // The count must match exactly here, while velumir_table_get_entries() takes any count
        // from TABLE_CELLS up: there it is the room the caller has, here it is the table itself.
        if (count != static_cast<size_t>(TABLE_CELLS)) {
            problem found;
            found.kind = problem_kind::table_entries_wrong_count;
            found.word = std::to_string(count);  // a size_t: past long long's range too
            return fail(VELUMIR_REFUSED, found);
        }
        table_entries made(static_cast<size_t>(TABLE_CELLS));
        // The values are copied unchecked, so a table may hold entries that name no cell;
        // velumir_table_check() is the call that finds them.
        copy_rows(entries, made.data(), order, true);
        return hand_out(std::move(made), table);
    });
}

velumir_status velumir_table_from_bytes(const void* bytes, size_t size, velumir_table** table) {
    return guarded([&] {
        if (bytes == nullptr) return nothing_given("bytes");
        if (size != TABLE_BYTES) {
            problem found;
            found.kind = problem_kind::table_bytes_wrong_size;
            found.word = std::to_string(size);  // a size_t: past long long's range too
            // One byte under TABLE_BYTES gives VELUMIR_INPUT_SHORT, which a caller can answer by
            // reading on; one byte over gives VELUMIR_CANNOT_USE, as no further input would help.
            return fail(size < TABLE_BYTES ? VELUMIR_INPUT_SHORT : VELUMIR_CANNOT_USE, found);
        }
        table_entries made;
        decode_table(static_cast<const unsigned char*>(bytes), made);
        return hand_out(std::move(made), table);
    });
}

velumir_status velumir_table_read(const char* name, velumir_table** table) {
    return guarded([&] {
        if (name == nullptr) return nothing_given("table file");
        // hand_out() tests this too, but only after the file has been read; asking here refuses
        // the call before any file is touched.
        if (table == nullptr) return nothing_given("place for the table");
        table_entries entries;
        std::optional<file_identity> identity;
        if (const problem_fields read = read_whole_table(name, entries, identity)) return read_problem(read, name);
        return hand_out(std::move(entries), table);
    });
}

velumir_status velumir_table_write(const velumir_table* table, const char* name) {
    return guarded([&] {
        if (table == nullptr) return nothing_given("table");
        if (name == nullptr) return nothing_given("output file");
        // Held for the whole of opening, writing and turning a problem into a status. The output
        // is declared after the lock, so it is destroyed first, and whatever its destructor does
        // still happens under the lock. Testing the arguments beforehand keeps a refused call from
        // waiting for another thread's write.
        const std::lock_guard<std::mutex> hold(output_lock());
        output_file output;
        if (const problem_fields trouble = open_output(output, name)) return fail(VELUMIR_CANNOT_USE, problem_of(trouble));
        if (const problem_fields trouble = write_whole_table(output, table->entries)) {
            return fail(VELUMIR_WRITE_FAILED, problem_of(trouble));
        }
        return VELUMIR_OK;
    });
}

velumir_status velumir_table_to_bytes(const velumir_table* table, void* bytes, size_t size) {
    return guarded([&] {
        if (table == nullptr) return nothing_given("table");
        if (bytes == nullptr) return nothing_given("place for the bytes");
        if (size < TABLE_BYTES) {
            problem found;
            found.kind = problem_kind::table_bytes_wrong_size;
            found.word = std::to_string(size);  // a size_t: past long long's range too
            return fail(VELUMIR_REFUSED, found);
        }
        encode_table(table->entries, static_cast<unsigned char*>(bytes));
        return VELUMIR_OK;
    });
}

velumir_status velumir_table_get_entries(const velumir_table* table, int order, uint16_t* entries,
                                         size_t count) {
    return guarded([&] {
        if (table == nullptr) return nothing_given("table");
        if (entries == nullptr) return nothing_given("place for the entries");
        if (!known_order(order)) return unknown_order(order);
        if (count < static_cast<size_t>(TABLE_CELLS)) {
            problem found;
            found.kind = problem_kind::table_entries_wrong_count;
            found.word = std::to_string(count);  // a size_t: past long long's range too
            return fail(VELUMIR_REFUSED, found);
        }
        copy_rows(table->entries.data(), entries, order, false);
        return VELUMIR_OK;
    });
}

// The pointer belongs to the handle and ends with velumir_table_free(). The rows lie in file
// order, with no choice of order as in velumir_table_get_entries(). A null table gives null
// without a problem being kept, so velumir_problem_text() says nothing new.
const uint16_t* velumir_table_entries(const velumir_table* table) {
    return table != nullptr ? table->entries.data() : nullptr;
}

uint16_t* velumir_table_entries_to_change(velumir_table* table) {
    return table != nullptr ? table->entries.data() : nullptr;
}

velumir_status velumir_table_copy(const velumir_table* table, velumir_table** copy) {
    return guarded([&] {
        if (table == nullptr) return nothing_given("table");
        // Passing the entries by value makes the copy, so the two handles share nothing and are
        // freed separately.
        return hand_out(table->entries, copy);
    });
}

velumir_status velumir_table_check(const velumir_table* table, long* outside) {
    return guarded([&] {
        if (table == nullptr) return nothing_given("table");
        long count = 0;
        // -1 means none found yet, as cell 0 may itself be the first. With 65535 in cells 5 and 9
        // the walk ends at count 2 and first 5; it goes on past the first so that the count is
        // complete.
        long first = -1;
        for (size_t cell = 0; cell < table->entries.size(); ++cell) {
            if (table->entries[cell] < static_cast<uint16_t>(TABLE_CELLS)) continue;
            if (first < 0) first = static_cast<long>(cell);
            ++count;
        }
        // Given before the verdict, so that the caller gets a 0 for a table with none outside as
        // well; null says that the count is not wanted.
        if (outside != nullptr) *outside = count;
        if (count == 0) return VELUMIR_OK;
        problem found;
        found.kind = problem_kind::table_names_no_cell;
        found.number = count;
        // The limit carries the position of the first such cell here, not a bound.
        found.limit = first;
        return fail(VELUMIR_REFUSED, found);
    });
}

// delete takes null, so a null table is fine. Pointers got from the two calls that lend the
// entries are dead afterwards.
void velumir_table_free(velumir_table* table) { delete table; }

}  // extern "C"
