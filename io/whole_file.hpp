// Reading a whole input file of bounded size into memory: effect files,
// and the files tableconvert reads.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

#include "problem_text.hpp"

// Reads all of `name` (opened by open_input, input_file.hpp: any path) into
// bytes. The file is closed, unless kept is given: it then stays open there
// when it was read (the caller closes it), so that an output can be checked
// against it. The problem, its file `name`, its role for the caller to give:
//   none            read whole
//   cannot_open     error says why (EISDIR for a folder)
//   cannot_read     reading failed part way; error says why
//   file_too_large  more than `limit` bytes (limit): a regular file by its
//                   size before anything is read, a pipe as it is read
problem_fields read_whole_file(const char* name, size_t limit, std::string& bytes, FILE** kept = nullptr);
