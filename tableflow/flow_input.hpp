// Opening tableflow's inputs: a named file by the suite's one way to reach
// an input, or "-", standard input. A clip is read twice (surveyed, then
// decoded) from its descriptor, so a clip coming down a pipe is first kept
// whole in an unnamed file of the temporary folder, gone when the run ends
// however it ends; a picture is read once, so a pipe serves it as it is.
#pragma once

#include <unistd.h>

#include <string>

#include "problem.hpp"

// An input opened for the run; closed at the end (the output is checked
// against it, and the clip is read twice).
struct input_file {
    int fd = -1;
    input_file() = default;
    input_file(const input_file&) = delete;
    input_file& operator=(const input_file&) = delete;
    ~input_file() {
        if (fd >= 0) close(fd);
    }
};

// Opens the input `name` in its role ("video", "picture"); the problem
// when it cannot be opened, or is standard input on a terminal, or a pipe
// to be read twice that no temporary file can keep.
problem open_flow_input(const char* role, const std::string& name, bool read_twice, input_file& input);
