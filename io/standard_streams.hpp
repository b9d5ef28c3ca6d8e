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

// An output on the standard output, written in place (output_way::direct):
// false (errno set) when the console keeps no descriptor for data, or the
// standard output is a terminal (ENOTTY: a table is no text for it), or it
// is one of the inputs (EEXIST: it would be written over; a file opened
// for appending or reading and writing).
bool create_standard_output(output_file& output, const file_identity* inputs, int count);
