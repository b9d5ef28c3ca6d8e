// "-" for the standard streams, as our programs take it (the four oldest
// take a "-" as a file's name, as they always have): standard input for an
// input, standard output for an output that carries data. When data goes
// to standard output, every message goes to standard error (the console
// arranges it: console.hpp), so this layer writes the data to the
// descriptor the console kept for it.
#pragma once

#include "file_identity.hpp"
#include "safe_output.hpp"

// Whether a name stands for a standard stream.
inline bool names_standard_stream(const char* name) { return name[0] == '-' && name[1] == '\0'; }

// The standard output as the run found it, once the console has moved the
// messages off it (console.hpp: arrange_console); -1 before.
int data_output_descriptor();
void keep_data_output_descriptor(int fd);

// An output on the standard output, written in place (output_way::direct),
// or the problem: would_overwrite_input when the standard output is one of
// the inputs (a file opened for appending or reading and writing: it would
// be written over), failed_to_create with the cause
// standard_output_is_terminal when it is a terminal (a table is no text for
// it; a program names what it would have sent there), failed_to_create
// when the console keeps no descriptor for data (the cause
// standard_output_closed: it was closed when the run began). The output's name is "-".
problem_fields open_standard_output(output_file& output, const file_identity* inputs, int count);
