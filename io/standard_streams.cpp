/*
 * Keeps one process-wide descriptor for data and builds a direct output on it. The descriptor has
 * to be handed over first: until then it is -1, and opening answers as for a closed standard
 * output. Refusals come before any descriptor is made, so a refused output leaves nothing to
 * close.
 */
#include "standard_streams.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace {

int data_fd = -1;

}  // namespace

int data_output_descriptor() { return data_fd; }

void keep_data_output_descriptor(int fd) { data_fd = fd; }

problem_fields open_standard_output(output_file& output, const file_identity* inputs, int count) {
    output = output_file{};
    output.name = "-";
    problem_fields found;
    found.kind = problem_kind::failed_to_create;
    found.file = output.name;
    if (data_fd < 0) {
        found.cause = problem_kind::standard_output_closed;
        found.error = EBADF;
        return found;
    }
    if (isatty(data_fd)) {
        found.cause = problem_kind::standard_output_is_terminal;
        found.error = ENOTTY;
        return found;
    }
    file_identity identity{};
    if (identify_open_file(data_fd, identity)) {
        for (int i = 0; i < count; ++i) {
            if (inputs[i].device == identity.device && inputs[i].inode == identity.inode) {
                found.kind = problem_kind::would_overwrite_input;
                return found;
            }
        }
    }
    // A duplicate, since the writer closes output.fd while data_fd stays open; at least 3, so it
    // cannot land on a closed 0, 1 or 2.
    const int fd = fcntl(data_fd, F_DUPFD_CLOEXEC, 3);
    if (fd < 0) {
        found.error = errno;
        return found;
    }
    output.fd = fd;
    output.way = output_way::direct;
    return problem_fields{};
}
