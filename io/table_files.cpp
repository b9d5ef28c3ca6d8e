#include "table_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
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
    // Where entries are stored as the file holds them (low byte first), the
    // file is read straight into the table: no memory touched twice. One
    // byte more than a table tells a longer file from a table.
    table.resize(static_cast<size_t>(TABLE_CELLS));
    std::vector<unsigned char> data(std::endian::native == std::endian::little ? 0 : TABLE_BYTES);
    unsigned char* into = data.empty() ? reinterpret_cast<unsigned char*>(table.data()) : data.data();
    ssize_t got = read_up_to(fd, into, TABLE_BYTES);
    unsigned char more = 0;
    const ssize_t extra = got == static_cast<ssize_t>(TABLE_BYTES) ? read_up_to(fd, &more, 1) : 0;
    const int reason = errno;
    close(fd);
    if (got < 0 || extra < 0) {
        errno = reason;
        return whole_table_read::failed;
    }
    bytes = static_cast<size_t>(got + extra);
    if (bytes < TABLE_BYTES) return whole_table_read::short_file;
    if (!data.empty()) decode_table(data.data(), table);
    return bytes > TABLE_BYTES ? whole_table_read::long_file : whole_table_read::ok;
}

bool write_whole_table(output_file& output, const table_entries& table) {
    // As the file holds them already where the machine is little-endian.
    std::vector<unsigned char> data(std::endian::native == std::endian::little ? 0 : TABLE_BYTES);
    if (!data.empty()) encode_table(table, data.data());
    const void* bytes = data.empty() ? static_cast<const void*>(table.data()) : data.data();
    const bool written = write_all(output.fd, bytes, TABLE_BYTES);
    return close_and_finish_output(output, written);
}
