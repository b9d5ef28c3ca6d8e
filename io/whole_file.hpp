// Reading a whole input file of bounded size into memory: effect files,
// and the files tableconvert reads.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

enum class whole_file_read { ok, cannot_open, too_large, failed };

// Reads all of `name` (opened by open_input, input_file.hpp: any path) into
// bytes; a folder cannot be opened, and a file of more than `limit` bytes is
// too large, a regular file by its size before anything is read. The file is closed, unless
// kept is given: it then stays open there (the caller closes it), so that
// an output can be checked against it. When the file cannot be opened or
// read, errno says why (EISDIR for a directory).
whole_file_read read_whole_file(const char* name, size_t limit, std::string& bytes, FILE** kept = nullptr);
