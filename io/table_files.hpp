// Tables read whole into memory and written whole: the one reader and the
// one writer of every program that holds a table (tablepreview, tablegen's
// page, tablemath, tableconvert's table form goes through the entry bytes
// of table.hpp). The generators and tablemix stream theirs
// (table_stream.hpp).
#pragma once

#include <cstddef>

#include "file_identity.hpp"
#include "safe_output.hpp"
#include "table.hpp"
#include "table_words.hpp"

enum class whole_table_read {
    ok,           // exactly one table
    word,         // no file: a word that stands for a table (table_words.hpp)
    cannot_open,  // errno says why (EISDIR for a folder)
    failed,       // reading failed part way; errno says why
    short_file,   // fewer bytes than a table: `bytes` says how many
    long_file,    // more bytes than a table; the entries are its first table
};

// Reads the table file `name` into table (its first TABLE_BYTES bytes) and
// notes its identity, so that an output can be checked against it once it
// is closed. `bytes` is how many bytes were read, never more than
// TABLE_BYTES + 1. A word of table_words.hpp (identity, the flips and the
// folds) is no file's name here: table is its table, identity untouched
// (./identity is the file).
whole_table_read read_whole_table(const char* name, table_entries& table, size_t& bytes, file_identity& identity);

// Writes the table into the output, closes it and puts it in place; false
// when any of that failed (the output is then gone).
bool write_whole_table(output_file& output, const table_entries& table);
