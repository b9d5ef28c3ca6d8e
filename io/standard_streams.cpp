#include "standard_streams.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace {

int data_fd = -1;

}  // namespace

int data_output_descriptor() { return data_fd; }

void keep_data_output_descriptor(int fd) { data_fd = fd; }

bool create_standard_output(output_file& output, const file_identity* inputs, int count) {
    output = output_file{};
    output.name = "-";
    if (data_fd < 0) {
        errno = EBADF;
        return false;
    }
    if (isatty(data_fd)) {
        errno = ENOTTY;
        return false;
    }
    file_identity identity{};
    if (identify_open_file(data_fd, identity)) {
        for (int i = 0; i < count; ++i) {
            if (inputs[i].device == identity.device && inputs[i].inode == identity.inode) {
                errno = EEXIST;
                return false;
            }
        }
    }
    const int fd = fcntl(data_fd, F_DUPFD_CLOEXEC, 3);
    if (fd < 0) return false;
    output.fd = fd;
    output.way = output_way::direct;
    return true;
}
