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

namespace {

problem_fields table_problem(problem_kind kind, const char* name, int error = 0) {
    problem_fields found;
    found.kind = kind;
    found.file = name;
    found.error = error;
    return found;
}

}  // namespace

problem_fields read_whole_table(const char* name, table_entries& table, std::optional<file_identity>& identity) {
    identity.reset();
    if (table_of_word(name, table)) return problem_fields{};
    const int fd = open_input(name);  // EISDIR for a folder
    if (fd < 0) return table_problem(problem_kind::cannot_open, name, errno);
    struct stat status {};
    if (fstat(fd, &status) != 0) {
        const int reason = errno;
        close(fd);
        return table_problem(problem_kind::cannot_open, name, reason);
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
    if (got < 0 || extra < 0) return table_problem(problem_kind::cannot_read, name, reason);
    const size_t bytes = static_cast<size_t>(got + extra);
    problem_fields found;
    if (bytes < TABLE_BYTES) found = table_problem(problem_kind::table_wrong_size, name);
    if (bytes > TABLE_BYTES) found = table_problem(problem_kind::math_table_too_long, name);
    found.number = static_cast<long long>(bytes);
    if (!data.empty() && bytes >= TABLE_BYTES) decode_table(data.data(), table);
    return found;
}

problem_fields write_whole_table(output_file& output, const table_entries& table) {
    // As the file holds them already where the machine is little-endian.
    std::vector<unsigned char> data(std::endian::native == std::endian::little ? 0 : TABLE_BYTES);
    if (!data.empty()) encode_table(table, data.data());
    const void* bytes = data.empty() ? static_cast<const void*>(table.data()) : data.data();
    const bool written = write_all(output.fd, bytes, TABLE_BYTES);
    return close_and_end_output(output, written);
}
