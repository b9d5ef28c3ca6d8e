// Tables read whole into memory and written whole: the one reader and the
// one writer of every program that holds a table (tablepreview, tablegen's
// page, tablemath, tableconvert's table form goes through the entry bytes
// of table.hpp). The generators and tablemix stream theirs
// (table_stream.hpp).
#pragma once

#include <cstddef>
#include <optional>

#include "file_identity.hpp"
#include "safe_output.hpp"
#include "table.hpp"
#include "table_words.hpp"

// Reads the table file `name` into table (its first TABLE_BYTES bytes) and
// notes its identity, so that an output can be checked against it once it
// is closed. A word of table_words.hpp (identity, the flips and the folds)
// is no file's name here: table is its table, and no identity is noted
// (./identity is the file). The problem, its file `name`, its role for the
// caller to give:
//   none                 exactly one table, or a word
//   cannot_open          error says why (EISDIR for a folder); no identity
//   cannot_read          reading failed part way; error says why
//   table_wrong_size     fewer bytes than a table: number says how many
//   math_table_too_long  more bytes than a table; the entries are its first
//                        table (number: TABLE_BYTES + 1, as far as it was read)
problem_fields read_whole_table(const char* name, table_entries& table, std::optional<file_identity>& identity);

// Writes the table into the output, closes it and puts it in place; the
// problem (write_failed, end_output) when any of that failed: the output is
// then gone.
problem_fields write_whole_table(output_file& output, const table_entries& table);
