#include "safe_output.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "path_walk.hpp"

namespace {

// ".", "." and six random characters around the target's name.
constexpr size_t TEMPORARY_EXTRA = 8;

// The temporary file to remove should the run be interrupted. Written only
// with the interrupt signals blocked, read by the handler.
int pending_folder = -1;
char pending_temporary[NAME_MAX + 1];
volatile sig_atomic_t temporary_pending = 0;

// Set when the copy over an existing file failed part way.
const char* lost_content_name = nullptr;

// Why the last output could not be created or put in place.
output_report report;

void note_trouble(output_trouble trouble, const char* name, int error) {
    report.trouble = trouble;
    report.name = name;
    report.error = error;
}

void remove_pending_and_end(int signal_number) {
    if (temporary_pending) unlinkat(pending_folder, pending_temporary, 0);
    signal(signal_number, SIG_DFL);
    raise(signal_number);
}

sigset_t interrupt_signals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    return set;
}

// False when the folder is sticky and neither it nor the file is the
// caller's: the file cannot be renamed over then, though it may be written.
bool may_replace_in(int folder, const struct stat& file) {
    struct stat status {};
    if (fstat(folder, &status) != 0 || (status.st_mode & S_ISVTX) == 0) return true;
    const uid_t caller = geteuid();
    return caller == 0 || file.st_uid == caller || status.st_uid == caller;
}

// True when a file is mounted on the name `name` of `folder` (a bind mount,
// as containers make of single files): a rename over it fails, so it may
// only be written in place.
bool is_mounted_on(int folder, const char* name) {
    struct statx status {};
    if (statx(folder, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_INO, &status) != 0) return false;
    return (status.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0 &&
           (status.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
}

// True when entries may be added to the folder but never removed or renamed
// (an append-only folder, chattr +a): a temporary file there could never go.
bool keeps_every_entry(int folder) {
    struct statx status {};
    if (statx(folder, "", AT_EMPTY_PATH, STATX_INO, &status) != 0) return false;
    return (status.stx_attributes_mask & STATX_ATTR_APPEND) != 0 && (status.stx_attributes & STATX_ATTR_APPEND) != 0;
}

// True when the file is the run's standard output: a copy over it would mix
// the run's own messages into the output.
bool is_standard_output(const struct stat& file) {
    struct stat status {};
    return fstat(STDOUT_FILENO, &status) == 0 && status.st_dev == file.st_dev && status.st_ino == file.st_ino;
}

void random_characters(char* text, size_t count) {
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char bytes[16] = {};
    if (getrandom(bytes, count, GRND_NONBLOCK) != static_cast<ssize_t>(count)) {
        timespec now {};
        clock_gettime(CLOCK_MONOTONIC, &now);
        unsigned long long mix = static_cast<unsigned long long>(now.tv_nsec) ^ (static_cast<unsigned long long>(getpid()) << 20);
        for (size_t i = 0; i < count; ++i) {
            mix = mix * 6364136223846793005ULL + 1442695040888963407ULL;
            bytes[i] = static_cast<unsigned char>(mix >> 56);
        }
    }
    for (size_t i = 0; i < count; ++i) text[i] = letters[bytes[i] % (sizeof letters - 1)];
}

// ".<name>.XXXXXX", the name cut (at a character's start) where the whole
// would not fit in one file name of the folder.
void temporary_name(int folder, const char* name, char* temporary) {
    long longest = fpathconf(folder, _PC_NAME_MAX);
    if (longest <= static_cast<long>(TEMPORARY_EXTRA) || longest > NAME_MAX) longest = NAME_MAX;
    const size_t room = static_cast<size_t>(longest) - TEMPORARY_EXTRA;
    size_t keep = std::strlen(name);
    if (keep > room) {
        keep = room;
        while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
    }
    temporary[0] = '.';
    std::memcpy(temporary + 1, name, keep);
    temporary[keep + 1] = '.';
    random_characters(temporary + keep + 2, 6);
    temporary[keep + 8] = '\0';
}

// Makes a new temporary file in `folder` for `name` and registers it for
// removal on an interrupt; -1 (errno set) when none can be made.
int make_temporary(int folder, const char* name, char* temporary) {
    const sigset_t interrupts = interrupt_signals();
    for (int tries = 0; tries < 100; ++tries) {
        temporary_name(folder, name, temporary);
        sigset_t previous;
        sigprocmask(SIG_BLOCK, &interrupts, &previous);
        const int fd = openat(folder, temporary, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            std::memcpy(pending_temporary, temporary, std::strlen(temporary) + 1);
            pending_folder = folder;
            temporary_pending = 1;
        }
        const int error = errno;
        sigprocmask(SIG_SETMASK, &previous, nullptr);
        if (fd >= 0) return fd;
        errno = error;
        if (errno != EEXIST) break;
    }
    temporary[0] = '\0';
    return -1;
}

mode_t new_file_mode() {
    const mode_t mask = umask(0);
    umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
}

// The access list of users and groups the existing file `from` has, given to
// `to`, whose bits are `mode`. Without it the group bits, which show the
// list's mask, would give the file's whole group what only the users named in
// the list had.
void take_access_list(int from, int to, mode_t mode) {
    static const char name[] = "system.posix_acl_access";
    const ssize_t size = fgetxattr(from, name, nullptr, 0);
    if (size < 0 && errno == ENODATA) {
        // None: nor may the replacement keep what the folder's default list
        // gave it, users the old file did not let in.
        if (fremovexattr(to, name) == 0) fchmod(to, mode);
        return;
    }
    if (size <= 0) return;  // a file system without such lists
    // A static buffer of the largest attribute the kernel keeps, not a
    // vector: the programs load nothing of libstdc++ at run time, which
    // halves the cost of a generator's run.
    static char list[65536];
    const ssize_t got = fgetxattr(from, name, list, sizeof list);
    if (got > 0) fsetxattr(to, name, list, static_cast<size_t>(got), 0);
}

// The replacement takes the existing file's owner where allowed, else its
// group where the caller may set it, its permission bits and its access list.
void take_attributes(int fd, const struct stat& existing, int existing_fd) {
    // The owner first: changing it may clear set-id bits.
    if (fchown(fd, existing.st_uid, existing.st_gid) != 0 && fchown(fd, static_cast<uid_t>(-1), existing.st_gid) != 0) {
        // Not a member of the file's group: the caller's group it is.
    }
    fchmod(fd, existing.st_mode & 07777);
    // After the bits: setting them again would change the list's mask.
    take_access_list(existing_fd, fd, existing.st_mode & 07777);
}

// The temporary folder of a copy: $TMPDIR, or /tmp when that is unset or empty.
const char* temporary_folder_name() {
    const char* folder_name = std::getenv("TMPDIR");
    return folder_name == nullptr || folder_name[0] == '\0' ? "/tmp" : folder_name;
}

// Made whole in $TMPDIR (or /tmp), copied over the existing file at the end.
bool open_for_copying(output_file& output, int existing, const char* name) {
    const char* folder_name = temporary_folder_name();
    // A failure here is the temporary folder's, not the output's.
    report.folder = folder_name;
    report.from_environment = folder_name == std::getenv("TMPDIR");
    const int folder = open_folder_at(AT_FDCWD, folder_name);
    const int fd = folder >= 0 ? make_temporary(folder, name, output.temporary) : -1;
    const int reader = fd >= 0 ? fcntl(fd, F_DUPFD_CLOEXEC, 0) : -1;
    if (reader < 0) {
        note_trouble(output_trouble::temporary_folder, output.name, errno);
        if (fd >= 0) {
            unlinkat(folder, output.temporary, 0);
            temporary_pending = 0;
            close_keeping_errno(fd);
        }
        close_keeping_errno(folder);
        output.temporary[0] = '\0';
        return false;
    }
    report.name = output.name;
    report.copying = true;
    output.way = output_way::copy;
    output.fd = fd;
    output.folder = folder;
    output.existing = existing;
    output.written = reader;
    return true;
}

bool write_all_at(int fd, const char* bytes, size_t size, off_t offset) {
    size_t done = 0;
    while (done < size) {
        const ssize_t written = pwrite(fd, bytes + done, size - done, offset + static_cast<off_t>(done));
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        done += static_cast<size_t>(written);
    }
    return true;
}

enum class copy_result { copied, untouched, lost };

// Whether the disk of the existing file has room for `size` bytes of it,
// where the file system cannot reserve them: its free blocks (a reserve
// for the superuser included when the caller is the superuser).
bool has_room_for(int existing, const struct stat& status, off_t size) {
    struct statvfs disk {};
    if (fstatvfs(existing, &disk) != 0) return true;  // nothing to go by
    const unsigned long long unit = disk.f_frsize > 0 ? disk.f_frsize : disk.f_bsize;
    const unsigned long long held = static_cast<unsigned long long>(status.st_blocks) * 512;
    const unsigned long long wanted = static_cast<unsigned long long>(size);
    const unsigned long long free_blocks = geteuid() == 0 ? disk.f_bfree : disk.f_bavail;
    return wanted <= held || wanted - held <= free_blocks * unit;
}

// Secures what the copy of the temporary file over the existing file needs
// before a byte of the old content goes: `size` bytes within the file-size
// limit, and their blocks on the existing file's disk, reserved (past its
// end without changing its size). False (the report says why) when they
// cannot be had; the old content is then as it was.
bool reserve_for_copy(output_file& output, off_t size) {
    rlimit limit {};
    if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        static_cast<unsigned long long>(size) > static_cast<unsigned long long>(limit.rlim_cur)) {
        note_trouble(output_trouble::no_room, output.name, EFBIG);
        report.over_limit = true;
        return false;
    }
    struct stat before {};
    if (size == 0 || fstat(output.existing, &before) != 0) return true;
    int result;
    do {
        result = fallocate(output.existing, FALLOC_FL_KEEP_SIZE, 0, size);
    } while (result != 0 && errno == EINTR);
    if (result == 0) return true;
    const int error = errno;
    if ((error == EOPNOTSUPP || error == ENOSYS) && has_room_for(output.existing, before, size)) return true;
    // Blocks reserved before the disk filled up are given back.
    struct stat after {};
    if (fstat(output.existing, &after) == 0 && after.st_blocks > before.st_blocks) ftruncate(output.existing, before.st_size);
    note_trouble(output_trouble::no_room, output.name, error == EOPNOTSUPP || error == ENOSYS ? ENOSPC : error);
    return false;
}

// Copies the finished temporary file over the existing file and closes it.
copy_result copy_over_existing(output_file& output) {
    struct stat written {};
    if (fstat(output.written, &written) != 0) return copy_result::untouched;
    if (!reserve_for_copy(output, written.st_size)) return copy_result::untouched;
    char buffer[65536];
    off_t offset = 0;
    for (;;) {
        const ssize_t got = pread(output.written, buffer, sizeof buffer, offset);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return offset == 0 ? copy_result::untouched : copy_result::lost;
        if (got == 0) break;
        if (!write_all_at(output.existing, buffer, static_cast<size_t>(got), offset)) return copy_result::lost;
        offset += static_cast<off_t>(got);
    }
    const bool cut = ftruncate(output.existing, offset) == 0;
    const bool closed = close(output.existing) == 0;
    output.existing = -1;
    return cut && closed ? copy_result::copied : copy_result::lost;
}

void reset(output_file& output) {
    close_keeping_errno(output.folder);
    close_keeping_errno(output.existing);
    close_keeping_errno(output.written);
    output.folder = output.existing = output.written = -1;
    output.temporary[0] = '\0';
    output.target[0] = '\0';
}

}  // namespace

void prepare_output_signals() {
    signal(SIGPIPE, SIG_IGN);
    signal(SIGXFSZ, SIG_IGN);
    struct sigaction action {};
    action.sa_handler = remove_pending_and_end;
    sigemptyset(&action.sa_mask);
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction previous {};
        // A signal ignored by whoever started the run stays ignored.
        if (sigaction(signal_number, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
        sigaction(signal_number, &action, nullptr);
    }
}

bool create_output(output_file& output, const char* name) {
    report = output_report{};
    output.fd = -1;
    output.way = output_way::replace;
    output.name = name;
    output.folder = output.existing = output.written = -1;
    output.temporary[0] = output.target[0] = '\0';

    target_file target;
    if (!find_target(name, target)) return false;
    const int existing = target.exists ? open_existing_for_writing(name, target) : -1;
    if (target.exists && existing < 0) {
        close_keeping_errno(target.folder);
        return false;
    }
    if (target.exists && !S_ISREG(target.status.st_mode)) {
        close(target.folder);
        // The pipe the messages go to (/dev/stdout into a pipe) would mix
        // them into the output; a device such as /dev/null takes both.
        if ((S_ISFIFO(target.status.st_mode) || S_ISSOCK(target.status.st_mode)) && is_standard_output(target.status)) {
            close(existing);
            note_trouble(output_trouble::standard_output, name, EBUSY);
            errno = EBUSY;
            return false;
        }
        output.way = output_way::direct;
        output.fd = existing;
        return true;
    }

    const bool append_only = keeps_every_entry(target.folder);
    if (!target.exists && append_only) {
        close(target.folder);
        errno = EPERM;  // a new file there could not go again should the run fail
        return false;
    }
    if (!target.exists || (!append_only && may_replace_in(target.folder, target.status) &&
                           !is_mounted_on(target.folder, target.name))) {
        const int fd = make_temporary(target.folder, target.name, output.temporary);
        if (fd >= 0) {
            if (target.exists) {
                take_attributes(fd, target.status, existing);
            } else {
                fchmod(fd, new_file_mode());
            }
            close_keeping_errno(existing);
            output.fd = fd;
            output.folder = target.folder;
            std::memcpy(output.target, target.name, std::strlen(target.name) + 1);
            return true;
        }
        // No new file may be made here: an existing file is copied over.
        const bool forbidden = errno == EACCES || errno == EPERM || errno == EROFS;
        if (!target.exists || !forbidden) {
            close_keeping_errno(existing);
            close_keeping_errno(target.folder);
            return false;
        }
    }
    close(target.folder);
    if (is_standard_output(target.status)) {
        close(existing);
        note_trouble(output_trouble::standard_output, name, EBUSY);
        errno = EBUSY;
        return false;
    }
    if (open_for_copying(output, existing, target.name)) return true;
    close_keeping_errno(existing);
    return false;
}

bool finish_output(output_file& output, bool complete) {
    output.fd = -1;
    if (output.way == output_way::direct) return complete;
    const sigset_t interrupts = interrupt_signals();
    sigset_t previous;
    // An interrupt waits until the file is in place or gone.
    sigprocmask(SIG_BLOCK, &interrupts, &previous);
    bool placed = false;
    if (output.way == output_way::replace) {
        placed = complete && renameat(output.folder, output.temporary, output.folder, output.target) == 0;
        if (!placed) unlinkat(output.folder, output.temporary, 0);
    } else {
        const copy_result copied = complete ? copy_over_existing(output) : copy_result::untouched;
        placed = copied == copy_result::copied;
        if (copied == copy_result::lost) {
            lost_content_name = output.name;
            note_trouble(output_trouble::lost, output.name, errno);
        }
        unlinkat(output.folder, output.temporary, 0);
    }
    temporary_pending = 0;
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    reset(output);
    return placed;
}

const char* output_with_lost_content() { return lost_content_name; }

const output_report& last_output_report() { return report; }

bool write_all(int fd, const void* bytes, size_t size) {
    const char* next = static_cast<const char*>(bytes);
    size_t done = 0;
    while (done < size) {
        const ssize_t written = write(fd, next + done, size - done);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        done += static_cast<size_t>(written);
    }
    return true;
}

bool close_and_finish_output(output_file& output, bool complete) {
    const bool closed = output.fd >= 0 && close(output.fd) == 0;
    return finish_output(output, complete && closed);
}

namespace {

// " ($TMPDIR)" after the temporary folder's name when the environment named it.
const char* named_by(const output_report& noted) { return noted.from_environment ? " ($TMPDIR)" : nullptr; }

// Why the output of this name could not be created.
problem_fields creation_problem(const char* name) {
    problem_fields fields;
    fields.kind = problem_kind::failed_to_create;
    fields.file = name;
    fields.error = errno;
    // The reason, where the output itself is not the cause.
    if (report.name == nullptr || std::strcmp(report.name, name) != 0) return fields;
    if (report.trouble == output_trouble::temporary_folder) {
        fields.cause = problem_kind::temporary_folder_unusable;
        fields.other = report.folder;
        fields.detail = named_by(report);
        fields.error = report.error;
    } else if (report.trouble == output_trouble::standard_output) {
        fields.cause = problem_kind::output_is_standard_output;
    }
    return fields;
}

// Why the last output was not put in place: where, when it was not the
// output's own disk.
problem_fields writing_problem() {
    problem_fields fields;
    fields.kind = problem_kind::write_failed;
    if (lost_content_name != nullptr) {
        fields.cause = problem_kind::old_content_lost;
        fields.file = lost_content_name;
    } else if (report.trouble == output_trouble::no_room) {
        fields.cause = report.over_limit ? problem_kind::kept_over_size_limit : problem_kind::kept_without_room;
        fields.file = report.name;
    } else if (report.trouble == output_trouble::none && report.copying) {
        fields.cause = problem_kind::kept_temporary_folder_failed;
        fields.file = report.name;
        fields.other = report.folder;
        fields.detail = named_by(report);
    }
    return fields;
}

}  // namespace

problem_fields open_output(output_file& output, const char* name) {
    if (create_output(output, name)) return problem_fields{};
    return creation_problem(name);
}

problem_fields end_output(output_file& output, bool complete) {
    if (finish_output(output, complete)) return problem_fields{};
    return writing_problem();
}

problem_fields close_and_end_output(output_file& output, bool complete) {
    const bool closed = output.fd >= 0 && close(output.fd) == 0;
    return end_output(output, complete && closed);
}

problem_fields last_creation_problem(const char* name) { return creation_problem(name); }

problem_fields last_writing_problem() { return writing_problem(); }
