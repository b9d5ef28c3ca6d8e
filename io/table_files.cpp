#include "table_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "input_file.hpp"
#include "path_walk.hpp"

namespace {

// Reads up to `size` bytes, however the system splits the reads; the count
// read, or -1 (errno set).
ssize_t read_up_to(int fd, unsigned char* into, size_t size) {
    size_t done = 0;
    while (done < size) {
        const ssize_t got = read(fd, into + done, size - done);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return -1;
        if (got == 0) break;
        done += static_cast<size_t>(got);
    }
    return static_cast<ssize_t>(done);
}

}  // namespace

whole_table_read read_whole_table(const char* name, table_entries& table, size_t& bytes, file_identity& identity) {
    bytes = 0;
    if (table_of_word(name, table)) return whole_table_read::word;
    const int fd = open_input(name);  // EISDIR for a folder
    if (fd < 0) return whole_table_read::cannot_open;
    struct stat status {};
    if (fstat(fd, &status) != 0) {
        close_keeping_errno(fd);
        return whole_table_read::cannot_open;
    }
    identity = file_identity{status.st_dev, status.st_ino};
    // One byte more than a table tells a longer file from a table.
    std::vector<unsigned char> data(TABLE_BYTES + 1);
    const ssize_t got = read_up_to(fd, data.data(), data.size());
    const int reason = errno;
    close(fd);
    if (got < 0) {
        errno = reason;
        return whole_table_read::failed;
    }
    bytes = static_cast<size_t>(got);
    if (bytes < TABLE_BYTES) return whole_table_read::short_file;
    decode_table(data.data(), table);
    return bytes > TABLE_BYTES ? whole_table_read::long_file : whole_table_read::ok;
}

bool write_whole_table(output_file& output, const table_entries& table) {
    std::vector<unsigned char> data(TABLE_BYTES);
    encode_table(table, data.data());
    const bool written = write_all(output.fd, data.data(), data.size());
    return close_and_finish_output(output, written);
}
