// Every program in a hostile but fair environment: closed standard
// descriptors, file-size limits, a console that cannot be written, outputs
// that are links to inputs, an interrupt in the middle of a run. An output
// appears whole or not at all, a previous file stays as it was, and no
// temporary file is left behind.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <climits>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "image_decoding.hpp"
#include "program_list.hpp"
#include "run_program.hpp"
#include "table_support.hpp"

namespace {

// One program with arguments for an ordinary run in a directory that holds
// the inputs a.tab and b.tab (shifted tables) and a.png and b.png (small
// pictures, the second moved); OUT is the output.
struct program_case {
    std::string name;
    std::string path;
    std::vector<std::string> arguments;
    std::string output;    // the output's name
    int write_failed;      // the status of a failed write
};

// The pages need the engine: without emscripten the programs refuse them
// in one line (test_engine_runs.cpp), so their rows are left out.
std::vector<program_case> with_pages_only_when_built(std::vector<program_case> cases) {
    if (!std::string(TABLES_ENGINE_JS).empty()) return cases;
    std::erase_if(cases, [](const program_case& c) { return c.output.ends_with(".html"); });
    return cases;
}

const std::vector<program_case>& programs() {
    static const std::vector<program_case> cases = with_pages_only_when_built({
        {"spacegen", SPACEGEN_PATH, {"OUT"}, "out.tab", 3},
        {"smokegen", SMOKEGEN_PATH, {"OUT"}, "out.tab", 3},
        {"hurricanegen", HURRICANEGEN_PATH, {"OUT"}, "out.tab", 3},
        {"tablemix", TABLEMIX_PATH, {"a.tab", "b.tab", "OUT"}, "out.tab", 1},
        {"tablepreview gif", TABLEPREVIEW_PATH, {"-f3", "-z2", "a.tab", "OUT"}, "out.gif", 3},
        {"tablepreview png", TABLEPREVIEW_PATH, {"a.tab", "OUT"}, "out.png", 3},
        {"tablepreview html", TABLEPREVIEW_PATH, {"a.tab", "OUT"}, "out.html", 3},
        {"tablepreview webp", TABLEPREVIEW_PATH, {"-f8", "-z2", "a.tab", "OUT"}, "out.webp", 3},
        {"tablepreview webm", TABLEPREVIEW_PATH, {"-f3", "-z1", "a.tab", "OUT"}, "out.webm", 3},
        {"tablepreview mp4", TABLEPREVIEW_PATH, {"-f3", "-z1", "-l", "a.tab", "OUT"}, "out.mp4", 3},
        {"tablegen", TABLEGEN_PATH, {"-edx=1", "OUT"}, "out.tab", 3},
        {"tablegen html", TABLEGEN_PATH, {"-edx=1", "OUT"}, "out.html", 3},
        {"tableconvert npy", TABLECONVERT_PATH, {"a.tab", "OUT"}, "out.npy", 3},
        {"tableconvert png", TABLECONVERT_PATH, {"a.tab", "OUT"}, "out.png", 3},
        {"tablemath then", TABLEMATH_PATH, {"-o", "OUT", "=then", "a.tab", "b.tab"}, "out.tab", 3},
        {"tablemath invert", TABLEMATH_PATH, {"-wclamp", "=invert", "a.tab", "OUT"}, "out.tab", 3},
        {"tableflow", TABLEFLOW_PATH, {"a.png", "b.png", "OUT"}, "out.tab", 3},
    });
    return cases;
}

// Output names at the limits of the system: the temporary name beside the
// output must be shortened, or the whole path must be walked a folder at a
// time.
struct name_case {
    std::string what;
    size_t length;  // of the file name; 0: the program's usual output name
    bool deep;      // in folders that make the whole path PATH_MAX - 1 bytes long
};

const std::vector<name_case>& output_names() {
    static const std::vector<name_case> names = {
        {"the usual name", 0, false},
        {"a 247-byte name", 247, false},  // ".NAME.XXXXXX" just fits in a file name
        {"a 248-byte name", 248, false},  // it no longer does
        {"a 255-byte name", 255, false},  // the longest file name
        {"a path of PATH_MAX - 1 bytes", 100, true},
    };
    return names;
}

std::vector<std::string> sorted(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
}

// The inputs every program_directory holds, and more names, sorted.
std::vector<std::string> inputs_and(std::vector<std::string> more) {
    for (const char* input : {"a.png", "a.tab", "b.png", "b.tab"}) more.emplace_back(input);
    return sorted(more);
}

// A small grey picture of a texture, moved `dx` columns right.
std::vector<uint8_t> texture_picture(int width, int height, int dx) {
    std::vector<uint8_t> grey;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) grey.push_back(static_cast<uint8_t>((((x - dx) * 37) ^ (y * 53)) & 0xFF));
    }
    return grey;
}

std::vector<std::string> names_in(const std::filesystem::path& folder) {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) found.push_back(entry.path().filename().string());
    return sorted(found);
}

struct program_directory {
    scratch_directory dir;
    std::string output;               // relative to dir; empty: the program's usual name
    std::vector<std::string> mounts;  // files mounted on names in dir, undone first
    std::vector<std::string> append_only;  // folders that keep every entry, made ordinary first
    explicit program_directory() {
        write_file_bytes(dir.file("a.tab"), table_bytes(shifted_table(-1, 0)));
        write_file_bytes(dir.file("b.tab"), table_bytes(shifted_table(0, -1)));
        write_grey_png(dir.file("a.png"), 64, 48, texture_picture(64, 48, 0));
        write_grey_png(dir.file("b.png"), 64, 48, texture_picture(64, 48, 1));
    }
    ~program_directory() {
        for (const std::string& mounted : mounts) umount2(mounted.c_str(), MNT_DETACH);
        for (const std::string& folder : append_only) set_append_only(folder, false);
    }
    // chattr +a or -a on a folder; false where the file system has no such flag.
    static bool set_append_only(const std::string& folder, bool on) {
        const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return false;
        int flags = 0;
        bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = on ? (flags | FS_APPEND_FL) : (flags & ~FS_APPEND_FL);
        done = done && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        close(fd);
        return done;
    }
    program_directory(const program_directory&) = delete;
    program_directory& operator=(const program_directory&) = delete;
    // Names the output as `name` says, making the folders it lives in.
    void name_output(const program_case& program, const name_case& name) {
        std::string file = program.output;
        if (name.length > 0) {
            const std::string extension = file.substr(file.rfind('.'));
            file = std::string(name.length - extension.size(), 'o') + extension;
        }
        if (!name.deep) {
            output = file;
            return;
        }
        std::string folders;
        size_t remaining = PATH_MAX - 1 - dir.path.string().size() - 1 - file.size() - 1;
        while (remaining > 250) {
            folders += std::string(200, 'd') + "/";
            remaining -= 201;
        }
        folders += std::string(remaining, 'e');
        std::filesystem::create_directories(dir.path / folders);
        output = folders + "/" + file;
        EXPECT_EQ(dir.file(output).size(), static_cast<size_t>(PATH_MAX - 1));
    }
    std::string output_path(const program_case& program) const {
        return dir.file(output.empty() ? program.output : output);
    }
    std::filesystem::path output_folder(const program_case& program) const {
        return std::filesystem::path(output_path(program)).parent_path();
    }
    std::vector<std::string> arguments(const program_case& program) const {
        std::vector<std::string> words;
        for (const std::string& word : program.arguments) {
            words.push_back(word == "OUT" ? (output.empty() ? program.output : output) : word);
        }
        return paths_in(dir, words);
    }
    // The inputs and the output, nothing else, in every folder on the way.
    void expect_only_the_output(const program_case& program, const std::string& what) const {
        const std::string relative = output.empty() ? program.output : output;
        const std::string first = relative.substr(0, relative.find('/'));
        EXPECT_EQ(dir.names(), inputs_and({first})) << what;
        const std::filesystem::path folder = output_folder(program);
        if (folder != dir.path) {
            EXPECT_EQ(names_in(folder), std::vector<std::string>{std::filesystem::path(relative).filename().string()})
                << what;
        }
    }
    std::vector<std::string> names_with_output(const program_case& program) const {
        return inputs_and({program.output});
    }
};

// The status of an output that cannot be created: 2 in every program (the
// four oldest have always said so, and the rest follow the rule).
int create_failed(const program_case&) { return 2; }

// What an undisturbed run writes.
std::vector<uint8_t> reference_output(const program_case& program) {
    program_directory files;
    const program_run run = run_program(program.path, files.arguments(program));
    EXPECT_EQ(run.status, 0) << program.name << ": " << run.output;
    return read_file_bytes(files.dir.file(program.output));
}

bool ends_with(const std::string& text, const std::string& ending) {
    return text.size() >= ending.size() && text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

// Environments in which the run must still write the whole output.
TEST(HostileRuns, TheOutputIsWholeWhateverTheConsole) {
    struct environment {
        std::string name;
        run_options options;
    };
    std::vector<environment> environments(5);
    environments[0].name = "closed stdout";
    environments[0].options.out = stdout_kind::closed;
    environments[1].name = "closed stdin and stderr";
    environments[1].options.close_stdin_and_stderr = true;
    environments[2].name = "stdout a closed pipe";
    environments[2].options.out = stdout_kind::broken_pipe;
    environments[3].name = "stdout /dev/full";
    environments[3].options.out = stdout_kind::file;
    environments[3].options.stdout_path = "/dev/full";
    // All three at once: each must be opened on /dev/null, or the output
    // takes descriptor 1 and the messages go into it.
    environments[4].name = "closed stdin, stdout and stderr";
    environments[4].options.out = stdout_kind::closed;
    environments[4].options.close_stdin_and_stderr = true;
    for (const program_case& program : programs()) {
        const std::vector<uint8_t> reference = reference_output(program);
        for (const environment& environment : environments) {
            program_directory files;
            const program_run run = run_program(program.path, files.arguments(program), environment.options);
            EXPECT_EQ(run.status, 0) << program.name << ", " << environment.name << ", signal " << run.signal;
            EXPECT_EQ(read_file_bytes(files.dir.file(program.output)), reference) << program.name << ", "
                                                                                   << environment.name;
            EXPECT_EQ(files.dir.names(), files.names_with_output(program)) << program.name << ", " << environment.name;
        }
    }
}

// A write past a file-size limit fails like any other write: the status,
// the previous output left exactly as it was, whatever the length of its
// name, and the messages of a whole run up to the failure, then the write
// error and nothing more (the shared completion line never); without a
// limit the same name gets the whole output.
TEST(HostileRuns, AFileSizeLimitKeepsThePreviousOutput) {
    const std::vector<uint8_t> previous{'o', 'l', 'd'};
    // What a run printed, its folder written D.
    const auto said = [](const program_run& run, const program_directory& files) {
        return replaced(run.output, files.dir.path.string(), "D");
    };
    for (const program_case& program : programs()) {
        const std::vector<uint8_t> reference = reference_output(program);
        // 0, 100 KiB (or half a picture) and just below the whole output.
        const long long whole = static_cast<long long>(reference.size());
        const std::vector<long long> limits{0, std::min(100LL * 1024, whole / 2), whole - 1};
        for (const name_case& name : output_names()) {
            std::string whole_run;
            {
                const std::string what = program.name + ", " + name.what + ", no limit";
                program_directory files;
                files.name_output(program, name);
                write_file_bytes(files.output_path(program), previous);
                const program_run run = run_program(program.path, files.arguments(program));
                EXPECT_EQ(run.status, 0) << what << ": " << run.output;
                EXPECT_EQ(read_file_bytes(files.output_path(program)), reference) << what;
                files.expect_only_the_output(program, what);
                whole_run = said(run, files);
            }
            for (long long limit : limits) {
                for (bool ignored : {false, true}) {
                    const std::string what = program.name + ", " + name.what + ", limit " + std::to_string(limit) +
                                             (ignored ? ", ignored" : "");
                    program_directory files;
                    files.name_output(program, name);
                    write_file_bytes(files.output_path(program), previous);
                    run_options options;
                    options.file_size_limit = limit;
                    options.ignore_sigxfsz = ignored;
                    const program_run run = run_program(program.path, files.arguments(program), options);
                    EXPECT_EQ(run.signal, 0) << what;
                    EXPECT_EQ(run.status, program.write_failed) << what;
                    const std::string text = said(run, files);
                    ASSERT_TRUE(ends_with(text, WRITE_ERROR)) << what << ": " << run.output;
                    const std::string before_error = text.substr(0, text.size() - WRITE_ERROR.size());
                    EXPECT_LT(before_error.size(), whole_run.size()) << what << ": " << run.output;
                    EXPECT_EQ(whole_run.compare(0, before_error.size(), before_error), 0)
                        << what << ": not what a whole run prints up to the failure: " << run.output;
                    EXPECT_EQ(run.output.find(done_line()), std::string::npos) << what;
                    EXPECT_EQ(read_file_bytes(files.output_path(program)), previous) << what;
                    files.expect_only_the_output(program, what);
                }
            }
        }
    }
}

// An input that ends early leaves the previous output byte for byte.
TEST(HostileRuns, AShortInputKeepsThePreviousOutput) {
    const struct {
        std::string path;
        std::vector<std::string> arguments;
        std::string output;
        int status;
    } cases[] = {
        {TABLEMIX_PATH, {"a.tab", "half.tab", "keep.tab"}, "keep.tab", 1},
        {TABLEMIX_PATH, {"-a", "half.tab", "a.tab", "keep.tab"}, "keep.tab", 1},
        {TABLEPREVIEW_PATH, {"half.tab", "keep.gif"}, "keep.gif", 1},
    };
    for (const auto& c : cases) {
        program_directory files;
        const auto good = table_bytes(identity_table());
        write_file_bytes(files.dir.file("half.tab"), std::vector<uint8_t>(good.begin(), good.begin() + 65280));
        write_file_bytes(files.dir.file(c.output), good);
        const program_run run = run_program(c.path, paths_in(files.dir, c.arguments));
        EXPECT_EQ(run.status, c.status) << run.output;
        EXPECT_NE(run.output.find("*** Premature end of file on " + files.dir.file("half.tab") + "\n"),
                  std::string::npos)
            << run.output;
        EXPECT_EQ(read_file_bytes(files.dir.file(c.output)), good) << c.output;
        EXPECT_EQ(files.dir.names(), inputs_and({"half.tab", c.output}));
    }
}

// An output that is one of the inputs under another name is refused before
// anything is created; the input stays as it was.
TEST(HostileRuns, AnOutputThatIsAnInputIsRefused) {
    const struct {
        std::string path;
        std::vector<std::string> arguments;  // "LINK" is the output
        std::string link;
        std::string input;
        bool hard;
    } cases[] = {
        {TABLEPREVIEW_PATH, {"a.tab", "LINK"}, "v.png", "a.tab", false},
        {TABLEPREVIEW_PATH, {"a.tab", "LINK"}, "v.gif", "a.tab", true},
        {TABLEPREVIEW_PATH, {"-istart.png", "a.tab", "LINK"}, "v.gif", "start.png", false},
        {TABLEPREVIEW_PATH, {"-istart.png", "a.tab", "LINK"}, "w.gif", "start.png", true},
        // A start picture that the output kind ignores is an input all the same.
        {TABLEPREVIEW_PATH, {"-istart.png", "a.tab", "LINK"}, "v.png", "start.png", false},
        {TABLEPREVIEW_PATH, {"-istart.png", "-c", "a.tab", "LINK"}, "w.png", "start.png", true},
        {TABLEPREVIEW_PATH, {"-istart.png", "-s", "a.tab", "LINK"}, "v.png", "start.png", false},
        {TABLEPREVIEW_PATH, {"-istart.png", "a.tab", "LINK"}, "v.html", "start.png", true},
        // So is one that a later -i overrides.
        {TABLEPREVIEW_PATH, {"-istart.png", "-iwhirl.eff", "a.tab", "LINK"}, "w.png", "start.png", true},
        {TABLEPREVIEW_PATH, {"-istart.png", "-iwhirl.eff", "-s", "a.tab", "LINK"}, "v.png", "start.png", false},
        {TABLEMIX_PATH, {"a.tab", "b.tab", "LINK"}, "m.tab", "b.tab", false},
        {TABLEMIX_PATH, {"-a", "a.tab", "b.tab", "LINK"}, "m.tab", "a.tab", true},
        {TABLEGEN_PATH, {"-fwhirl.eff", "LINK"}, "g.tab", "whirl.eff", false},
        {TABLEGEN_PATH, {"-fwhirl.eff", "LINK"}, "g.tab", "whirl.eff", true},
        {TABLECONVERT_PATH, {"a.tab", "LINK"}, "c.tab", "a.tab", false},
        {TABLECONVERT_PATH, {"a.tab", "LINK"}, "c.tab", "a.tab", true},
        {TABLEMATH_PATH, {"-o", "LINK", "=then", "a.tab", "b.tab"}, "t.tab", "b.tab", false},
        {TABLEMATH_PATH, {"=mask", "start.png", "a.tab", "=identity", "LINK"}, "t.tab", "start.png", true},
        {TABLEFLOW_PATH, {"a.png", "b.png", "LINK"}, "f.tab", "b.png", false},
        {TABLEFLOW_PATH, {"a.png", "b.png", "LINK"}, "f.flo", "a.png", true},
    };
    for (const auto& c : cases) {
        // Without the engine a page is refused before its inputs are read.
        if (std::string(TABLES_ENGINE_JS).empty() && c.link.ends_with(".html")) continue;
        program_directory files;
        ASSERT_TRUE(write_grey_png(files.dir.file("start.png"), 1, 1, {128}));
        write_file_bytes(files.dir.file("whirl.eff"), {'r', 'o', 't', '=', '1', '\n'});
        const std::string input = files.dir.file(c.input), link = files.dir.file(c.link);
        const std::vector<uint8_t> before = read_file_bytes(input);
        if (c.hard) {
            std::filesystem::create_hard_link(input, link);
        } else {
            std::filesystem::create_symlink(c.input, link);
        }
        std::vector<std::string> words;
        for (const std::string& word : c.arguments) words.push_back(word == "LINK" ? c.link : word);
        const std::vector<std::string> arguments = paths_in(files.dir, words, c.path == TABLEPREVIEW_PATH ? "i" : "f");
        const program_run run = run_program(c.path, arguments);
        EXPECT_EQ(run.status, 2) << c.link;
        EXPECT_TRUE(ends_with(run.output, "*** Output file " + link + " would overwrite an input file\n"))
            << run.output;
        EXPECT_EQ(read_file_bytes(input), before) << c.link;
        EXPECT_EQ(std::filesystem::is_symlink(link), !c.hard);
        EXPECT_EQ(files.dir.names().size(), 7u) << "nothing created beside the four inputs, start.png, whirl.eff and the link";
    }
}

// A link as output replaces the file it points to and stays a link; an
// existing output keeps its permission bits.
TEST(HostileRuns, LinksAndPermissionsOfTheOutputStay) {
    for (const program_case& program : programs()) {
        program_directory files;
        const std::string real = "real-" + program.output;
        write_file_bytes(files.dir.file(real), {'o', 'l', 'd'});
        chmod(files.dir.file(real).c_str(), 0640);
        std::filesystem::create_symlink(real, files.dir.file(program.output));
        const program_run run = run_program(program.path, files.arguments(program));
        EXPECT_EQ(run.status, 0) << program.name << ": " << run.output;
        EXPECT_TRUE(std::filesystem::is_symlink(files.dir.file(program.output))) << program.name;
        EXPECT_EQ(read_file_bytes(files.dir.file(real)), reference_output(program)) << program.name;
        struct stat status {};
        ASSERT_EQ(stat(files.dir.file(real).c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, 0640u) << program.name;
        EXPECT_EQ(files.dir.names().size(), 6u) << program.name << ": no temporary file left";
    }
    if (geteuid() != 0) GTEST_SKIP() << "needs root: the groups of another user";
    // A user replacing another's file: the group stays where the user may set it.
    const struct {
        gid_t group;
        mode_t mode;
        gid_t after;
        mode_t mode_after;
        bool access_list;     // rw- for nobody and daemon, r-- for the group: the group bits show the mask
        bool folder_default;  // the folder gives new files a list that lets daemon in
    } groups[] = {
        {100, 0664, 100, 0664, false, false},    // the user is a member of the file's group
        {101, 0666, 65534, 0666, false, false},  // the user is not: the user's own group
        // Set-id bits go, as when anyone but the superuser writes a file.
        {100, 06775, 100, 0775, false, false},
        // Without its access list the group would get what only the named users had.
        {100, 0660, 100, 0660, true, false},
        // A file without a list stays without one: daemon gets no way in.
        {100, 0660, 100, 0660, false, true},
    };
    // The system's form of that list: a version, then tag, bits and id, sorted.
    const auto entry = [](uint16_t tag, uint16_t bits, uint32_t id) {
        return std::vector<uint8_t>{static_cast<uint8_t>(tag),       static_cast<uint8_t>(tag >> 8),
                                    static_cast<uint8_t>(bits),      static_cast<uint8_t>(bits >> 8),
                                    static_cast<uint8_t>(id),        static_cast<uint8_t>(id >> 8),
                                    static_cast<uint8_t>(id >> 16),  static_cast<uint8_t>(id >> 24)};
    };
    std::vector<uint8_t> access_list{2, 0, 0, 0};
    for (const auto& part : {entry(0x01, 6, ~0u), entry(0x02, 6, 1), entry(0x02, 6, 65534), entry(0x04, 4, ~0u),
                             entry(0x10, 6, ~0u), entry(0x20, 0, ~0u)}) {
        access_list.insert(access_list.end(), part.begin(), part.end());
    }
    std::vector<uint8_t> default_list{2, 0, 0, 0};
    for (const auto& part : {entry(0x01, 7, ~0u), entry(0x02, 6, 1), entry(0x04, 5, ~0u), entry(0x10, 7, ~0u),
                             entry(0x20, 5, ~0u)}) {
        default_list.insert(default_list.end(), part.begin(), part.end());
    }
    const char* const list_name = "system.posix_acl_access";
    for (const program_case& program : programs()) {
        for (const auto& g : groups) {
            char mode[16];
            std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(g.mode));
            const std::string what = program.name + ", group " + std::to_string(g.group) + ", mode " + mode +
                                     (g.access_list ? ", access list" : "") +
                                     (g.folder_default ? ", the folder's default list" : "");
            program_directory files;
            chmod(files.dir.path.c_str(), 0777);
            const std::string output = files.dir.file(program.output);
            write_file_bytes(output, {'o', 'l', 'd'});
            ASSERT_EQ(chown(output.c_str(), 0, g.group), 0);
            chmod(output.c_str(), g.mode);
            if ((g.access_list &&
                 setxattr(output.c_str(), list_name, access_list.data(), access_list.size(), 0) != 0) ||
                (g.folder_default && setxattr(files.dir.path.c_str(), "system.posix_acl_default", default_list.data(),
                                              default_list.size(), 0) != 0)) {
                std::printf("%s: no access lists on this file system, not tried\n", what.c_str());
                continue;
            }
            run_options options;
            options.as_nobody = true;
            options.groups = {100};
            const program_run run = run_program(program.path, files.arguments(program), options);
            EXPECT_EQ(run.status, 0) << what << ": " << run.output;
            EXPECT_EQ(read_file_bytes(output), reference_output(program)) << what;
            struct stat status {};
            ASSERT_EQ(stat(output.c_str(), &status), 0);
            EXPECT_EQ(status.st_gid, g.after) << what;
            EXPECT_EQ(status.st_mode & 07777, g.mode_after) << what;
            if (g.access_list || g.folder_default) {
                std::vector<uint8_t> kept(256);
                const ssize_t size = getxattr(output.c_str(), list_name, kept.data(), kept.size());
                kept.resize(size > 0 ? static_cast<size_t>(size) : 0);
                EXPECT_EQ(kept, g.access_list ? access_list : std::vector<uint8_t>{}) << what << ": the access list stays";
            }
            EXPECT_EQ(files.dir.names(), files.names_with_output(program)) << what;
        }
    }
}

// A file its user may not write is refused as opening it would be, though
// the directory would let a temporary file be renamed over it.
TEST(HostileRuns, AReadOnlyOutputIsRefused) {
    for (const program_case& program : programs()) {
        program_directory files;
        chmod(files.dir.path.c_str(), 0777);  // writable for whoever runs
        const std::string output = files.dir.file(program.output);
        write_file_bytes(output, {'o', 'l', 'd'});
        chmod(output.c_str(), 0444);
        chmod(files.dir.file("a.tab").c_str(), 0644);
        chmod(files.dir.file("b.tab").c_str(), 0644);
        run_options options;
        options.as_nobody = true;
        const program_run run = run_program(program.path, files.arguments(program), options);
        EXPECT_EQ(run.status, create_failed(program)) << program.name << ": " << run.output;
        EXPECT_TRUE(ends_with(run.output, "*** Failed to create output file " + output + "\n")) << run.output;
        EXPECT_EQ(read_file_bytes(output), (std::vector<uint8_t>{'o', 'l', 'd'})) << program.name;
        EXPECT_EQ(files.dir.names(), files.names_with_output(program)) << program.name;
    }
}

// Folders that cannot take a replacement for their user (nobody): the
// output is made whole in $TMPDIR and copied over the existing file.
struct shared_folder_case {
    std::string what;
    mode_t folder_mode;
    uid_t file_owner;
    mode_t file_mode;
    bool mounted;      // the file is bind-mounted on the output's name: no rename can replace it
    bool append_only;  // the folder keeps every entry (chattr +a): no temporary file could go again
};

const shared_folder_case shared_folders[] = {
    {"a read-only folder", 0555, 65534, 0640, false, false},
    {"a sticky folder with another user's writable file", 01777, 1, 0666, false, false},
    {"a file mounted on the output's name, as containers mount files", 0777, 65534, 0640, true, false},
    {"an append-only folder", 0777, 65534, 0640, false, true},
};

// The run's folders: the output in shared/, an empty tmp/ for $TMPDIR.
void make_shared_folders(program_directory& files, const program_case& program) {
    chmod(files.dir.path.c_str(), 0755);
    std::filesystem::create_directory(files.dir.path / "shared");
    std::filesystem::create_directory(files.dir.path / "tmp");
    chmod(files.dir.file("tmp").c_str(), 0777);
    files.output = "shared/" + program.output;
}

// Makes the output the case's file, holding `bytes`, in the case's folder;
// false when the system lets no file be mounted here, or has no append-only
// folders.
bool share_output(program_directory& files, const program_case& program, const shared_folder_case& folder,
                  const std::vector<uint8_t>& bytes) {
    const std::string output = files.output_path(program);
    const std::string file = folder.mounted ? files.dir.file("mounted") : output;
    write_file_bytes(file, bytes);
    EXPECT_EQ(chown(file.c_str(), folder.file_owner, 0), 0);
    chmod(file.c_str(), folder.file_mode);
    if (folder.mounted) {
        write_file_bytes(output, {});
        if (mount(file.c_str(), output.c_str(), nullptr, MS_BIND, nullptr) != 0) return false;
        files.mounts.push_back(output);
    }
    chmod(files.dir.file("shared").c_str(), folder.folder_mode);
    if (folder.append_only) {
        if (!program_directory::set_append_only(files.dir.file("shared"), true)) return false;
        files.append_only.push_back(files.dir.file("shared"));
    }
    return true;
}

run_options as_nobody_with_temporary_folder(const program_directory& files) {
    run_options options;
    options.as_nobody = true;
    options.temporary_directory = files.dir.file("tmp");
    return options;
}

// What follows the write error when writing the output in $TMPDIR failed.
std::string made_in_temporary_folder(const program_directory& files, const program_case& program) {
    return "*** The output was being made in the temporary folder " + files.dir.file("tmp") + " ($TMPDIR); output file " +
           files.output_path(program) + " is as it was\n";
}

void expect_folders_as_they_were(const program_directory& files, const program_case& program, const std::string& what) {
    EXPECT_EQ(names_in(files.dir.path / "shared"), std::vector<std::string>{program.output}) << what;
    EXPECT_EQ(names_in(files.dir.path / "tmp"), std::vector<std::string>{}) << what;
}

// Found before any work: the run prints what it always prints and the file
// (the same file, its owner and its bits) gets the whole output; a failed
// write leaves it as it was.
TEST(HostileRuns, AFolderThatCannotTakeTheReplacementGetsACopy) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root: runs the programs as user nobody";
    for (const program_case& program : programs()) {
        for (const shared_folder_case& folder : shared_folders) {
            const std::string what = program.name + ", " + folder.what;
            program_directory files;
            make_shared_folders(files, program);
            const program_run reference = run_program(program.path, files.arguments(program));
            ASSERT_EQ(reference.status, 0) << what;
            const std::vector<uint8_t> whole = read_file_bytes(files.output_path(program));
            // One byte longer than the output: the copy must cut it.
            if (!share_output(files, program, folder, std::vector<uint8_t>(whole.size() + 1, 'o'))) {
                std::printf("%s: not possible on this system, not tried\n", what.c_str());
                continue;
            }
            struct stat before {};
            ASSERT_EQ(stat(files.output_path(program).c_str(), &before), 0);

            const run_options options = as_nobody_with_temporary_folder(files);
            const program_run run = run_program(program.path, files.arguments(program), options);
            EXPECT_EQ(run.status, 0) << what << ": " << run.output;
            EXPECT_EQ(run.output, reference.output) << what;
            EXPECT_EQ(read_file_bytes(files.output_path(program)), whole) << what;
            struct stat after {};
            ASSERT_EQ(stat(files.output_path(program).c_str(), &after), 0);
            EXPECT_EQ(after.st_ino, before.st_ino) << what << ": the same file";
            EXPECT_EQ(after.st_uid, before.st_uid) << what;
            EXPECT_EQ(after.st_mode, before.st_mode) << what;
            expect_folders_as_they_were(files, program, what);

            // A new file cannot be made there, nor in $TMPDIR instead.
            const std::string other = "other" + program.output.substr(program.output.rfind('.'));
            std::vector<std::string> with_other = files.arguments(program);
            std::replace(with_other.begin(), with_other.end(), files.output_path(program), files.dir.file("shared/" + other));
            if (folder.folder_mode == 0555 || folder.append_only) {
                const program_run refused = run_program(program.path, with_other, options);
                EXPECT_EQ(refused.status, create_failed(program)) << what;
                EXPECT_EQ(refused.output, "*** Failed to create output file " + files.dir.file("shared/" + other) + "\n")
                    << what;
                expect_folders_as_they_were(files, program, what + ", a new file");
            }

            // No $TMPDIR to make the output in: it cannot be created, the old
            // file stays, and the temporary folder is named as the cause.
            run_options nowhere = options;
            nowhere.temporary_directory = files.dir.file("no-such-folder");
            const program_run homeless = run_program(program.path, files.arguments(program), nowhere);
            EXPECT_EQ(homeless.status, create_failed(program)) << what << ", no $TMPDIR";
            EXPECT_EQ(homeless.output, "*** Failed to create output file " + files.output_path(program) + "\n" +
                                           "*** No file can be made in the temporary folder " +
                                           files.dir.file("no-such-folder") + " ($TMPDIR): No such file or directory\n")
                << what << ", no $TMPDIR";
            EXPECT_EQ(read_file_bytes(files.output_path(program)), whole) << what << ", no $TMPDIR";
            expect_folders_as_they_were(files, program, what + ", no $TMPDIR");

            // The same file as the run's standard output: a copy over it would
            // mix the run's messages into it, so it is refused before any work.
            run_options into_output = options;
            into_output.out = stdout_kind::file;
            into_output.stdout_path = files.output_path(program);
            const program_run mixed = run_program(program.path, files.arguments(program), into_output);
            EXPECT_EQ(mixed.status, create_failed(program)) << what << ", standard output";
            const std::string refusal = "*** Failed to create output file " + files.output_path(program) +
                                        "\n*** It is the standard output, where the messages go\n";
            std::vector<uint8_t> refused_bytes(refusal.begin(), refusal.end());
            refused_bytes.insert(refused_bytes.end(), whole.begin() + static_cast<std::ptrdiff_t>(refusal.size()), whole.end());
            EXPECT_EQ(read_file_bytes(files.output_path(program)), refused_bytes) << what << ", standard output";
            expect_folders_as_they_were(files, program, what + ", standard output");
            write_file_bytes(files.output_path(program), whole);

            for (long long limit : {0LL, static_cast<long long>(whole.size()) - 1}) {
                const std::string limited = what + ", limit " + std::to_string(limit);
                run_options small = options;
                small.file_size_limit = limit;
                const program_run failed = run_program(program.path, files.arguments(program), small);
                EXPECT_EQ(failed.status, program.write_failed) << limited;
                EXPECT_TRUE(ends_with(failed.output, WRITE_ERROR + made_in_temporary_folder(files, program)))
                    << limited << ": " << failed.output;
                EXPECT_EQ(read_file_bytes(files.output_path(program)), whole) << limited;
                expect_folders_as_they_were(files, program, limited);
            }
        }
    }
}

// Another user's link in a sticky world-writable folder is never followed,
// whatever the kernel's protection of links says; the kernel's own rule
// lets the caller's links and the folder owner's through, and links in
// other folders.
TEST(HostileRuns, ALinkPlantedInAStickyFolderIsRefused) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root: plants links as other users";
    const uid_t root = 0, daemon = 1, nobody = 65534;
    const struct {
        std::string what;
        mode_t folder_mode;
        uid_t folder_owner;
        uid_t link_owner;
        bool as_nobody;
        // "link": shared/OUT names the victim; "chain": through a link of
        // daemon's; "folder": a link to the victim's folder; "read-only": a
        // link to a victim of mode 0644.
        std::string kind;
        bool followed;
    } cases[] = {
        {"another user's link, run by root", 01777, root, daemon, false, "link", false},
        {"another user's link, run by nobody", 01777, root, daemon, true, "link", false},
        {"the caller's own link", 01777, root, nobody, true, "link", true},
        {"a link of the folder's owner", 01777, daemon, daemon, true, "link", true},
        {"a link in a folder that is not sticky", 0777, root, daemon, true, "link", true},
        {"a link in a sticky folder that others cannot write", 01775, root, daemon, false, "link", true},
        {"the caller's link to another user's link", 01777, root, nobody, true, "chain", false},
        {"another user's link to the victim's folder", 01777, root, daemon, true, "folder", false},
        // Opened through the link: the file it names keeps its own permissions.
        {"the caller's link to a file the caller may not write", 0777, root, nobody, true, "read-only", false},
    };
    for (const program_case& program : programs()) {
        const std::vector<uint8_t> reference = reference_output(program);
        const std::string extension = program.output.substr(program.output.rfind('.'));
        const std::string victim_name = "important" + extension;
        for (const auto& c : cases) {
            const std::string what = program.name + ", " + c.what;
            program_directory files;
            chmod(files.dir.path.c_str(), 0755);
            const std::filesystem::path shared = files.dir.path / "shared", victims = files.dir.path / "victim";
            std::filesystem::create_directory(shared);
            std::filesystem::create_directory(victims);
            chmod(victims.c_str(), 0777);
            const std::string victim = (victims / victim_name).string();
            const std::vector<uint8_t> important{'i', 'm', 'p', 'o', 'r', 't', 'a', 'n', 't'};
            write_file_bytes(victim, important);
            chmod(victim.c_str(), 0666);
            const auto plant = [&](const std::string& target, const std::string& name, uid_t owner) {
                std::filesystem::create_symlink(target, shared / name);
                ASSERT_EQ(lchown((shared / name).c_str(), owner, owner), 0);
            };
            if (c.kind == "link" || c.kind == "read-only") {
                if (c.kind == "read-only") chmod(victim.c_str(), 0644);
                plant("../victim/" + victim_name, program.output, c.link_owner);
                files.output = "shared/" + program.output;
            } else if (c.kind == "chain") {
                plant("../victim/" + victim_name, "hop" + extension, daemon);
                plant("hop" + extension, program.output, c.link_owner);
                files.output = "shared/" + program.output;
            } else {
                plant("../victim", "place", c.link_owner);
                files.output = "shared/place/" + victim_name;
            }
            ASSERT_EQ(chown(shared.c_str(), c.folder_owner, c.folder_owner), 0);
            chmod(shared.c_str(), c.folder_mode);
            const std::vector<std::string> shared_names = names_in(shared);
            run_options options;
            options.as_nobody = c.as_nobody;
            const program_run run = run_program(program.path, files.arguments(program), options);
            if (c.followed) {
                EXPECT_EQ(run.status, 0) << what << ": " << run.output;
                EXPECT_EQ(read_file_bytes(victim), reference) << what;
            } else {
                EXPECT_EQ(run.status, create_failed(program)) << what;
                EXPECT_EQ(run.output, "*** Failed to create output file " + files.output_path(program) + "\n") << what;
                EXPECT_EQ(read_file_bytes(victim), important) << what;
            }
            EXPECT_EQ(names_in(shared), shared_names) << what << ": the links stay, nothing beside them";
            EXPECT_EQ(names_in(victims), std::vector<std::string>{victim_name}) << what;
        }
    }
}

// No name: nothing can be made, which every program says before any work,
// even before looking at statements or inputs it could not use.
TEST(HostileRuns, AnEmptyOutputNameIsRefusedBeforeAnyWork) {
    std::vector<program_case> cases = programs();
    cases.push_back({"tablegen, statements that cannot be used", TABLEGEN_PATH, {"-esrcx = (", "OUT"}, "", 3});
    cases.push_back({"tablepreview, a table that is not there", TABLEPREVIEW_PATH, {"missing.tab", "OUT"}, "", 3});
    cases.push_back({"tableconvert, an input that is not there", TABLECONVERT_PATH, {"missing.tab", "OUT"}, "", 3});
    for (const program_case& program : cases) {
        program_directory files;
        std::vector<std::string> arguments = files.arguments(program);
        for (size_t i = 0; i < arguments.size(); ++i) {
            if (program.arguments[i] == "OUT") arguments[i] = "";
        }
        run_options options;
        options.working_directory = files.dir.path.string();
        const program_run run = run_program(program.path, arguments, options);
        EXPECT_EQ(run.status, create_failed(program)) << program.name;
        EXPECT_EQ(run.output, "*** Failed to create output file \n") << program.name;
        EXPECT_EQ(files.dir.names(), inputs_and({})) << program.name;
    }
}

// Waits until a file that was not there before appears in the folder (the
// temporary file of the output), then stops the run.
void terminate_once_writing(pid_t child, const std::filesystem::path& folder, const std::vector<std::string>& before,
                            const std::string& output) {
    for (int tries = 0; tries < 2000; ++tries) {
        for (const std::string& name : names_in(folder)) {
            if (std::find(before.begin(), before.end(), name) == before.end()) {
                kill(child, SIGTERM);
                return;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    kill(child, SIGKILL);
    ADD_FAILURE() << "no temporary file for " << output;
}

TEST(HostileRuns, AnInterruptRemovesTheUnfinishedOutput) {
    // A long animation, whatever the length of its name.
    const program_case animation{"tablepreview", TABLEPREVIEW_PATH, {"-f1000", "-z4", "a.tab", "OUT"}, "keep.gif", 3};
    for (const name_case& name : output_names()) {
        program_directory files;
        files.name_output(animation, name);
        write_file_bytes(files.output_path(animation), {'o', 'l', 'd'});
        run_options options;
        const std::vector<std::string> before = names_in(files.output_folder(animation));
        options.while_running = [&](pid_t child) {
            terminate_once_writing(child, files.output_folder(animation), before, name.what);
        };
        const program_run run = run_program(animation.path, files.arguments(animation), options);
        EXPECT_EQ(run.signal, SIGTERM) << name.what;
        EXPECT_EQ(read_file_bytes(files.output_path(animation)), (std::vector<uint8_t>{'o', 'l', 'd'})) << name.what;
        files.expect_only_the_output(animation, name.what);
    }
    // The same in folders that cannot take a replacement: the unfinished
    // output in $TMPDIR goes, the old file stays.
    rows_needing_root root;
    for (const shared_folder_case& folder : shared_folders) {
        if (!root.lets_run("as user nobody, " + folder.what)) continue;
        program_directory files;
        make_shared_folders(files, animation);
        if (!share_output(files, animation, folder, {'o', 'l', 'd'})) continue;
        run_options options = as_nobody_with_temporary_folder(files);
        options.while_running = [&](pid_t child) { terminate_once_writing(child, files.dir.path / "tmp", {}, folder.what); };
        const program_run run = run_program(animation.path, files.arguments(animation), options);
        EXPECT_EQ(run.signal, SIGTERM) << folder.what;
        EXPECT_EQ(read_file_bytes(files.output_path(animation)), (std::vector<uint8_t>{'o', 'l', 'd'})) << folder.what;
        expect_folders_as_they_were(files, animation, folder.what);
    }
    // A mixer waiting for the rest of an input from a FIFO.
    {
        program_directory files;
        const std::string fifo = files.dir.file("slow.tab");
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        write_file_bytes(files.dir.file("keep.tab"), {'o', 'l', 'd'});
        run_options options;
        const std::vector<std::string> before = files.dir.names();
        FILE* writer = nullptr;
        options.while_running = [&](pid_t child) {
            writer = std::fopen(fifo.c_str(), "wb");  // opens once the mixer reads
            const std::vector<uint8_t> some(1000, 0);
            std::fwrite(some.data(), 1, some.size(), writer);
            std::fflush(writer);
            terminate_once_writing(child, files.dir.path, before, "keep.tab");
        };
        const program_run run = run_program(
            TABLEMIX_PATH, {"-a", fifo, files.dir.file("a.tab"), files.dir.file("keep.tab")}, options);
        if (writer != nullptr) std::fclose(writer);
        EXPECT_EQ(run.signal, SIGTERM);
        EXPECT_EQ(read_file_bytes(files.dir.file("keep.tab")), (std::vector<uint8_t>{'o', 'l', 'd'}));
        EXPECT_EQ(files.dir.names(), inputs_and({"keep.tab", "slow.tab"}));
    }
    if (root.skipped()) GTEST_SKIP() << root.reason();
}

// Names that would act on a terminal (an escape that sets its title, a
// bell, a carriage return that hides what came before, invalid UTF-8) are
// echoed as escapes in every line of every program, the announce line and
// the failures alike: the run's output holds no control character but the
// line feeds and the progress lines' carriage returns.
TEST(HostileRuns, EchoedNamesNeverReachTheTerminalRaw) {
    const std::string planted = "x\x1b]2;owned\x07\r\xff";
    const std::string shown = "x\\x1b]2;owned\\x07\\r\\xff";
    const auto expect_no_controls = [](const program_run& run, const std::string& what) {
        for (size_t i = 0; i < run.output.size(); ++i) {
            const auto byte = static_cast<unsigned char>(run.output[i]);
            const bool progress_return = byte == '\r' && i + 1 < run.output.size() && run.output[i + 1] != '\n';
            EXPECT_TRUE(byte == '\n' || progress_return || (byte >= 0x20 && byte != 0x7f && byte != 0xff))
                << what << ": byte " << static_cast<int>(byte) << " at " << i;
        }
    };
    for (const program_case& program : programs()) {
        program_directory files;
        files.output = planted + program.output;
        run_options options;
        options.working_directory = files.dir.path.string();
        const program_run run = run_program(program.path, files.arguments(program), options);
        EXPECT_EQ(run.status, 0) << program.name << ": " << run.output;
        EXPECT_NE(run.output.find(shown), std::string::npos) << program.name << ": " << run.output;
        expect_no_controls(run, program.name);
    }
    // An input that is not there, named in the failure line.
    const struct {
        std::string path;
        std::vector<std::string> arguments;  // MISSING: the planted name
    } failures[] = {
        {TABLEMIX_PATH, {"MISSING", "b.tab", "m.tab"}},
        {TABLEMIX_PATH, {"a.tab", "MISSING", "m.tab"}},
        {TABLEPREVIEW_PATH, {"MISSING", "v.gif"}},
        {TABLEPREVIEW_PATH, {"-iMISSING", "a.tab", "v.gif"}},
        {TABLEGEN_PATH, {"-f", "MISSING", "g.tab"}},
        {TABLECONVERT_PATH, {"MISSING", "c.npy"}},
        {TABLEMATH_PATH, {"-o", "t.tab", "then", "a.tab", "MISSING"}},
        {TABLEMATH_PATH, {"compare", "a.tab", "MISSING"}},
        {TABLEMATH_PATH, {"mask", "MISSING", "a.tab", "b.tab", "t.tab"}},
        // A word that cannot be used, quoted in the refusal.
        {TABLEGEN_PATH, {"-w", "MISSING", "-e", "dx = 1", "g.tab"}},
        {TABLECONVERT_PATH, {"-k", "MISSING", "a.tab", "c.npy"}},
        {TABLEMATH_PATH, {"mirror", "MISSING", "a.tab", "t.tab"}},
        {TABLEMATH_PATH, {"MISSING", "a.tab", "t.tab"}},
        {TABLEFLOW_PATH, {"MISSING", "f.tab"}},
        {TABLEFLOW_PATH, {"a.png", "MISSING", "f.tab"}},
        {TABLEFLOW_PATH, {"-m", "MISSING", "a.png", "b.png", "f.tab"}},
        {TABLEFLOW_PATH, {"-l", "MISSING", "a.png", "b.png", "f.tab"}},
    };
    for (const auto& c : failures) {
        program_directory files;
        std::vector<std::string> words;
        for (const std::string& word : c.arguments) {
            const size_t at = word.find("MISSING");
            words.push_back(at == std::string::npos ? word : word.substr(0, at) + planted + ".tab");
        }
        run_options options;
        options.working_directory = files.dir.path.string();
        const program_run run = run_program(c.path, words, options);
        EXPECT_NE(run.status, 0) << c.path;
        EXPECT_NE(run.output.find(shown), std::string::npos) << c.path << ": " << run.output;
        expect_no_controls(run, c.path + " " + c.arguments[0]);
    }
}

// A program whose options are rows refuses a command line that cannot be
// a run in one line, then the usage line of its help; the others show the
// whole help. (Their help lists --help among the rows' options.)
// The expected answer to a command line that cannot be a run: the help
// (the four oldest programs), or, for a program whose options are rows,
// one "*** " line and the help's usage line.
void expect_usage_answer(const program_run& run, const std::string& help, bool option_rows, const std::string& what) {
    if (!option_rows) {
        EXPECT_EQ(run.output, help) << what << ": the usage text";
        return;
    }
    const size_t usage = help.find("Usage:  ");
    const std::string usage_line = help.substr(usage, help.find("\n  -", usage) + 1 - usage);
    const size_t line_end = run.output.find('\n');
    EXPECT_EQ(run.output.rfind("*** ", 0), 0u) << what << ": " << run.output;
    EXPECT_EQ(line_end == std::string::npos ? "" : run.output.substr(line_end + 1), usage_line) << what;
}

// Every program of the list, without a row of its own: --help anywhere
// shows the usage text (a title line "... for VELUMIR." first), which no
// arguments at all show too (a program of option rows refuses them in a
// line and its usage line instead); --version says the program and the
// suite's version; 32767 arguments after the program's name (an argument
// count of 32768) are too many to count and are answered so as well, and
// so are more.
TEST(HostileRuns, HelpVersionAndTooManyArguments) {
    for (const listed_program& program : PROGRAM_LIST) {
        scratch_directory dir;
        run_options options;
        options.working_directory = dir.path.string();
        const program_run help = run_program(program.path, {"a.tab", "--help"}, options);
        EXPECT_EQ(help.status, 0) << program.name;
        const std::string title = help.output.substr(0, help.output.find('\n') + 1);
        EXPECT_TRUE(title.ends_with(" for VELUMIR.\n")) << program.name << ": " << title;
        const program_run no_arguments = run_program(program.path, {}, options);
        expect_usage_answer(no_arguments, help.output, program.option_rows, program.name + ", no arguments");
        EXPECT_EQ(no_arguments.status, 1) << program.name;

        const program_run version = run_program(program.path, {"--version"}, options);
        EXPECT_EQ(version.status, 0) << program.name;
        EXPECT_EQ(version.output, program.name + " 1.0\n");

        // Arguments that would otherwise make a good run once the first
        // ones are dropped: the usage text, never a shortened list.
        for (size_t count : {size_t{32767}, size_t{32768}}) {
            std::vector<std::string> many(count - 3, "-t10");
            for (const char* word : {"a.tab", "b.tab", "m.tab"}) many.push_back(word);
            const program_run crowded = run_program(program.path, many, options);
            EXPECT_EQ(crowded.status, 1) << program.name << ", " << count << " arguments";
            expect_usage_answer(crowded, help.output, program.option_rows,
                                program.name + ", " + std::to_string(count) + " arguments");
            EXPECT_EQ(dir.names(), std::vector<std::string>{}) << program.name << ": nothing created";
        }
    }
}

// Every program of the list has an ordinary run in programs(), the table
// that most of the runs above go through: a new program without its row
// fails here rather than going untested.
TEST(HostileRuns, EveryProgramHasAnOrdinaryRun) {
    for (const listed_program& program : PROGRAM_LIST) {
        const bool has_row = std::any_of(programs().begin(), programs().end(), [&](const program_case& row) {
            return row.name == program.name || row.name.rfind(program.name + " ", 0) == 0;
        });
        EXPECT_TRUE(has_row) << program.name << " has no row in programs()";
    }
}

// As many words as the argument count holds (32767, the program's own
// included) are all read: a run that uses them all still writes its output.
// tablemath's then reads a table for each: more files than a process may
// keep open at once, and more tables than fit in memory side by side.
TEST(HostileRuns, AsManyArgumentsAsTheCountHolds) {
    const struct {
        std::string path;
        std::string repeated;  // a switch given again and again, or a file in the folder
        std::vector<std::string> files;
        std::string output;
        std::vector<std::string> before = {};  // words before the repeated ones, files as in `files`
    } cases[] = {
        {TABLEMIX_PATH, "-t10", {"a.tab", "b.tab", "m.tab"}, "m.tab"},
        {HURRICANEGEN_PATH, "-r", {"h.tab"}, "h.tab"},
        {TABLEPREVIEW_PATH, "-t", {"a.tab", "v.png"}, "v.png"},
        {TABLEMATH_PATH, "a.tab", {}, "m.tab", {"-o", "m.tab", "=then"}},
        {TABLEFLOW_PATH, "-unearest", {"a.png", "b.png", "f.tab"}, "f.tab"},
    };
    for (const auto& c : cases) {
        program_directory files;
        std::vector<std::string> words = paths_in(files.dir, c.before);
        words.resize(32767 - 1 - c.files.size(), c.repeated);  // the words before counted in
        for (const std::string& file : paths_in(files.dir, c.files)) words.push_back(file);
        run_options options;
        options.working_directory = files.dir.path.string();
        const program_run run = run_program(c.path, words, options);
        EXPECT_EQ(run.status, 0) << c.path << ": " << run.output.substr(0, 200);
        EXPECT_EQ(read_file_bytes(files.dir.file(c.output)).empty(), false) << c.path;
    }
}

// Runs the program as `sh -c` does after `setting` (such as "umask 027"),
// for what run_options has no field for.
program_run run_after(const std::string& setting, const std::string& path, const std::vector<std::string>& arguments,
                      const run_options& options = {}) {
    std::vector<std::string> words{"-c", setting + "; exec \"$0\" \"$@\"", path};
    words.insert(words.end(), arguments.begin(), arguments.end());
    return run_program("/bin/sh", words, options);
}

// Runs the program with `file` coming down a pipe into its standard input.
program_run run_with_piped_input(const std::string& file, const std::string& path,
                                 const std::vector<std::string>& arguments, const run_options& options = {}) {
    std::vector<std::string> words{"-c", "file=$1; shift; cat -- \"$file\" | \"$@\"", "sh", file, path};
    words.insert(words.end(), arguments.begin(), arguments.end());
    return run_program("/bin/sh", words, options);
}

// A new output gets the mode every program gives a new file: 0666 less the
// umask, whatever the temporary file beside it had.
TEST(HostileRuns, ANewOutputTakesTheUsualModeLessTheUmask) {
    for (const program_case& program : programs()) {
        for (mode_t mask : {mode_t{022}, mode_t{077}, mode_t{002}, mode_t{0}}) {
            char setting[32];
            std::snprintf(setting, sizeof setting, "umask %03o", static_cast<unsigned>(mask));
            const std::string what = program.name + ", " + setting;
            program_directory files;
            const program_run run = run_after(setting, program.path, files.arguments(program));
            ASSERT_EQ(run.status, 0) << what << ": " << run.output;
            struct stat status {};
            ASSERT_EQ(stat(files.dir.file(program.output).c_str(), &status), 0) << what;
            EXPECT_EQ(status.st_mode & 07777, 0666u & ~mask) << what;
        }
    }
}

// A link in a folder part of the output's path is followed from the folder
// it lives in, as the kernel follows it: sub/link -> inner is sub/inner,
// never the working folder's inner.
TEST(HostileRuns, ALinkInTheOutputsFolderIsFollowedFromItsOwnFolder) {
    for (const program_case& program : programs()) {
        program_directory files;
        std::filesystem::create_directories(files.dir.path / "sub" / "inner");
        std::filesystem::create_directory(files.dir.path / "inner");  // the working folder's own
        std::filesystem::create_symlink("inner", files.dir.path / "sub" / "link");
        files.output = "sub/link/" + program.output;
        run_options options;
        options.working_directory = files.dir.path.string();
        const program_run run = run_program(program.path, files.arguments(program), options);
        EXPECT_EQ(run.status, 0) << program.name << ": " << run.output;
        EXPECT_EQ(read_file_bytes(files.dir.file("sub/inner/" + program.output)), reference_output(program)) << program.name;
        EXPECT_EQ(names_in(files.dir.path / "inner"), std::vector<std::string>{}) << program.name;
    }
}

// The standard output as an output: into a pipe it would take the messages
// too, so it is refused and says why; the standard error, a pipe nobody
// else writes, takes the output as any pipe does.
TEST(HostileRuns, TheStandardOutputIntoAPipeIsRefusedAndSaysWhy) {
    for (const program_case& program : programs()) {
        // The kind of tablepreview's, tableconvert's and tableflow's outputs
        // comes from the name, which /dev/stdout gives none of.
        if (!program.output.ends_with(".tab") || program.name.rfind("tableflow", 0) == 0) continue;
        program_directory files;
        files.output = "=/dev/stdout";
        const program_run refused = run_program(program.path, files.arguments(program));
        EXPECT_EQ(refused.status, create_failed(program)) << program.name;
        EXPECT_EQ(refused.output,
                  "*** Failed to create output file /dev/stdout\n*** It is the standard output, where the messages go\n")
            << program.name;
        // The standard error into a pipe that cat empties into a file; the
        // messages go to /dev/null, the status into a file of its own.
        files.output = "=/dev/stderr";
        std::vector<std::string> words{"-c",
                                       "piped=$1; status=$2; shift 2; { \"$@\" 2>&1 >/dev/null; echo $? >\"$status\"; } | "
                                       "cat >\"$piped\"",
                                       "sh", files.dir.file("piped"), files.dir.file("status"), program.path};
        for (const std::string& word : files.arguments(program)) words.push_back(word);
        ASSERT_EQ(run_program("/bin/sh", words).status, 0) << program.name;
        EXPECT_EQ(read_file_bytes(files.dir.file("status")), (std::vector<uint8_t>{'0', '\n'})) << program.name;
        EXPECT_EQ(read_file_bytes(files.dir.file("piped")), reference_output(program)) << program.name;
        EXPECT_EQ(files.dir.names(), inputs_and({"piped", "status"})) << program.name;
    }
}

// Data for standard output (a table or an animation to -, an answer by
// --json) with nowhere to go fails the run and says so: standard output
// closed when the run began (the /dev/null that then holds its place takes
// the messages, never the data), a full disk, a pipe no one reads.
TEST(HostileRuns, DataForAStandardOutputThatTakesNoneFailsTheRun) {
    const char* const closed = "*** Failed to create output file -\n*** Standard output was closed when the run began\n";
    const char* const unwritten = "*** Error while writing to output file";
    const char* const no_answer = "*** Error while writing the answer to standard output\n";
    const struct {
        const char* what;
        std::string path;
        std::vector<std::string> arguments;
        bool answer;  // --json: the answer is the data, the files are written
    } cases[] = {
        {"tablegen's table to -", TABLEGEN_PATH, {"-edx=1", "-"}, false},
        {"tableconvert's table to -", TABLECONVERT_PATH, {"a.tab", "-"}, false},
        {"tablemath -o -", TABLEMATH_PATH, {"-o", "-", "=invert", "a.tab"}, false},
        {"tablepreview's GIF to -", TABLEPREVIEW_PATH, {"-f2", "a.tab", "-"}, false},
        {"tableflow's table to -", TABLEFLOW_PATH, {"a.png", "b.png", "-"}, false},
        {"tablegen --json", TABLEGEN_PATH, {"--json", "-edx=1", "out.tab"}, true},
        {"tableconvert --json", TABLECONVERT_PATH, {"--json", "a.tab", "out.npy"}, true},
        {"tablemath --json compare", TABLEMATH_PATH, {"--json", "=compare", "a.tab", "b.tab"}, true},
        {"tablemath --json invert", TABLEMATH_PATH, {"--json", "=invert", "a.tab", "out.tab"}, true},
        {"tablepreview --json", TABLEPREVIEW_PATH, {"--json", "-f2", "a.tab", "out.gif"}, true},
        {"tableflow --json", TABLEFLOW_PATH, {"--json", "a.png", "b.png", "out.tab"}, true},
    };
    const struct {
        const char* what;
        stdout_kind out;
        const char* path;
    } outputs[] = {
        {"closed", stdout_kind::closed, ""},
        {"/dev/full", stdout_kind::file, "/dev/full"},
        {"a closed pipe", stdout_kind::broken_pipe, ""},
    };
    for (const auto& c : cases) {
        for (const auto& out : outputs) {
            program_directory files;
            run_options options;
            options.out = out.out;
            options.stdout_path = out.path;
            options.messages_on_standard_error = true;
            const program_run run = run_program(c.path, paths_in(files.dir, c.arguments), options);
            const std::string what = std::string(c.what) + ", standard output " + out.what;
            EXPECT_TRUE(run.status == 2 || run.status == 3) << what << ": status " << run.status << ", signal " << run.signal;
            const std::string expected = c.answer ? no_answer : out.out == stdout_kind::closed ? closed : unwritten;
            EXPECT_NE(run.errors.find(expected), std::string::npos) << what << ":\n" << run.errors;
        }
    }
}

// "-" reads the standard input the run was handed, from where it stands:
// a file that only its opener may read (root's, the run as user nobody), a
// socket, which no name opens again, and a file whose first bytes someone
// has read already. Each run makes the bytes of the run that names the file.
TEST(HostileRuns, ADashReadsTheStandardInputItWasHanded) {
    const struct {
        const char* what;
        std::string path;
        std::vector<std::string> named;     // the run that names its input
        std::vector<std::string> standard;  // the same from standard input
        const char* input;                  // what standard input holds
        const char* output;
    } cases[] = {
        {"tablemath a table", TABLEMATH_PATH, {"=invert", "a.tab", "named.tab"}, {"=invert", "=-", "out.tab"}, "a.tab", "tab"},
        {"tablemath mask's picture", TABLEMATH_PATH, {"=mask", "a.png", "a.tab", "=identity", "named.tab"},
         {"=mask", "=-", "a.tab", "=identity", "out.tab"}, "a.png", "tab"},
        {"tableconvert", TABLECONVERT_PATH, {"a.tab", "named.npy"}, {"=-", "out.npy"}, "a.tab", "npy"},
        {"tablegen -f", TABLEGEN_PATH, {"-f", "turn.eff", "named.tab"}, {"-f", "=-", "out.tab"}, "turn.eff", "tab"},
        {"tablepreview", TABLEPREVIEW_PATH, {"-f2", "a.tab", "named.gif"}, {"-f2", "=-", "out.gif"}, "a.tab", "gif"},
        {"tableflow", TABLEFLOW_PATH, {"a.png", "b.png", "named.tab"}, {"=-", "b.png", "out.tab"}, "a.png", "tab"},
    };
    enum class way { root_only_file_as_nobody, socket, file_partly_read };
    const struct {
        const char* what;
        way how;
    } ways[] = {
        {"a file only root may read, as user nobody", way::root_only_file_as_nobody},
        {"a socket", way::socket},
        {"a file whose first bytes were read", way::file_partly_read},
    };
    rows_needing_root root;
    for (const auto& c : cases) {
        for (const auto& w : ways) {
            const std::string what = std::string(c.what) + ", standard input " + w.what;
            if (w.how == way::root_only_file_as_nobody && !root.lets_run(what)) continue;
            program_directory files;
            write_file_bytes(files.dir.file("turn.eff"), std::vector<uint8_t>{'r', 'o', 't', ' ', '=', ' ', '.', '1', '\n'});
            const program_run named = run_program(c.path, paths_in(files.dir, c.named));
            ASSERT_EQ(named.status, 0) << what << "\n" << named.output;
            const std::vector<uint8_t> input = read_file_bytes(files.dir.file(c.input));
            run_options options;
            int ends[2] = {-1, -1};
            if (w.how == way::socket) {
                ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
                options.stdin_fd = ends[1];
                options.while_running = [&](pid_t) {
                    close(ends[1]);
                    for (size_t done = 0; done < input.size();) {
                        const ssize_t sent = write(ends[0], input.data() + done, input.size() - done);
                        if (sent <= 0) break;
                        done += static_cast<size_t>(sent);
                    }
                    close(ends[0]);
                };
            } else {
                std::vector<uint8_t> held(w.how == way::file_partly_read ? 1000 : 0, 'x');
                held.insert(held.end(), input.begin(), input.end());
                write_file_bytes(files.dir.file("held"), held);
                chmod(files.dir.file("held").c_str(), 0600);
                options.stdin_fd = open(files.dir.file("held").c_str(), O_RDONLY | O_CLOEXEC);
                ASSERT_GE(options.stdin_fd, 0);
                lseek(options.stdin_fd, static_cast<off_t>(held.size() - input.size()), SEEK_SET);
                options.as_nobody = w.how == way::root_only_file_as_nobody;
                chmod(files.dir.path.c_str(), 01777);
            }
            const program_run standard = run_program(c.path, paths_in(files.dir, c.standard), options);
            if (w.how != way::socket) close(options.stdin_fd);
            EXPECT_EQ(standard.status, 0) << what << "\n" << standard.output;
            EXPECT_TRUE(read_file_bytes(files.dir.file(std::string("out.") + c.output)) ==
                        read_file_bytes(files.dir.file(std::string("named.") + c.output)))
                << what;
        }
    }
    if (root.skipped()) GTEST_SKIP() << root.reason();
}

// Before a byte of the old content goes, the copy over it has what it
// needs; when it cannot have it the old file stays as it was, and the
// message names where the room was missing: the old file's own disk (a
// tmpfs of 4 KB that its old content fills), or the temporary folder's.
TEST(HostileRuns, ACopyThatCannotBeHadLeavesTheOldFileAsItWas) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root: mounts small file systems and runs the programs as user nobody";
    const std::vector<uint8_t> old{'o', 'l', 'd'};
    const struct {
        std::string what;
        size_t folder;      // of shared_folders: how the output's folder takes no replacement
        bool full_output;   // the output's folder is a 4 KB tmpfs
        bool full_temporary;  // $TMPDIR is a 4 KB tmpfs
    } cases[] = {
        {"a read-only folder on a full disk", 0, true, false},
        {"a sticky folder on a full disk", 1, true, false},
        {"a read-only folder and a full $TMPDIR", 0, false, true},
    };
    const auto mount_small = [](program_directory& files, const std::string& folder) {
        const bool mounted = mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=4k,mode=0777") == 0;
        if (mounted) files.mounts.push_back(folder);
        return mounted;
    };
    for (const program_case& program : programs()) {
        const std::vector<uint8_t> whole = reference_output(program);
        ASSERT_GT(whole.size(), 4096u) << program.name << ": the output must not fit in 4 KB";
        for (const auto& c : cases) {
            const std::string what = program.name + ", " + c.what;
            program_directory files;
            make_shared_folders(files, program);
            if ((c.full_output && !mount_small(files, files.dir.file("shared"))) ||
                (c.full_temporary && !mount_small(files, files.dir.file("tmp")))) {
                std::printf("%s: no tmpfs here, not tried\n", what.c_str());
                continue;
            }
            ASSERT_TRUE(share_output(files, program, shared_folders[c.folder], old)) << what;
            const program_run run = run_program(program.path, files.arguments(program), as_nobody_with_temporary_folder(files));
            EXPECT_EQ(run.status, program.write_failed) << what << ": " << run.output;
            const std::string said = c.full_temporary ? made_in_temporary_folder(files, program)
                                                      : "*** Output file " + files.output_path(program) +
                                                            " is as it was: its disk has no room for the new content\n";
            EXPECT_TRUE(ends_with(run.output, WRITE_ERROR + said)) << what << ": " << run.output;
            EXPECT_EQ(read_file_bytes(files.output_path(program)), old) << what;
            expect_folders_as_they_were(files, program, what);
        }
    }
}

// Pictures for the inputs' runs, made once by ImageMagick: a PNG, a JPEG and
// a progressive JPEG, each in two versions (the second for the decoys).
const std::vector<uint8_t>& picture_bytes(const std::string& name) {
    static std::map<std::string, std::vector<uint8_t>> made;
    if (made.empty()) {
        scratch_directory dir;
        for (const char* seed : {"1", "2"}) {
            const std::string base = dir.file(std::string("p") + seed);
            const std::string commands[] = {
                "convert -size 96x64 -seed " + std::string(seed) + " plasma: '" + base + ".png'",
                "convert '" + base + ".png' -quality 90 '" + base + ".jpg'",
                "convert '" + base + ".png' -interlace JPEG '" + base + "-progressive.jpg'",
            };
            for (const std::string& command : commands) EXPECT_EQ(std::system(command.c_str()), 0) << command;
            const std::string suffix = seed[0] == '1' ? "" : "-decoy";
            made["start" + suffix + ".png"] = read_file_bytes(base + ".png");
            made["start" + suffix + ".jpg"] = read_file_bytes(base + ".jpg");
            made["progressive" + suffix + ".jpg"] = read_file_bytes(base + "-progressive.jpg");
        }
    }
    return made.at(name);
}

// Every input, however it is reached, is read as the file itself: through
// a path longer than PATH_MAX (as outputs are written), through a link in
// a folder part (followed from the link's own folder), down a pipe as
// /dev/stdin or /dev/fd/0 (never seeked back), and through the caller's
// own link in a sticky folder; another user's link planted there is refused
// as it is for outputs, whatever the kernel's setting.
TEST(HostileRuns, AnInputIsReadHoweverItIsReached) {
    const struct {
        std::string name;
        std::string path;
        std::vector<std::string> arguments;  // IN: the input, OUT: the output
        std::string input;                   // the input's name in the folder
        std::string output;
        int refused;            // the status when the input cannot be opened
        bool named_kind = false;  // the input's kind comes from its name: no pipe
    } cases[] = {
        {"tablemix, 1st input", TABLEMIX_PATH, {"IN", "b.tab", "OUT"}, "a.tab", "m.tab", 2},
        {"tablemix, 2nd input", TABLEMIX_PATH, {"a.tab", "IN", "OUT"}, "b.tab", "m.tab", 2},
        {"tablepreview, the table", TABLEPREVIEW_PATH, {"-f3", "-z1", "IN", "OUT"}, "a.tab", "v.gif", 2},
        {"tablepreview, a PNG", TABLEPREVIEW_PATH, {"-f3", "-z1", "-iIN", "a.tab", "OUT"}, "start.png", "v.gif", 2},
        {"tablepreview, a JPEG", TABLEPREVIEW_PATH, {"-f3", "-z1", "-iIN", "a.tab", "OUT"}, "start.jpg", "v.gif", 2},
        {"tablepreview, a progressive JPEG", TABLEPREVIEW_PATH, {"-s", "-c", "-f1", "-z1", "-iIN", "a.tab", "OUT"},
         "progressive.jpg", "v.png", 2},
        {"tablegen, an effect file", TABLEGEN_PATH, {"-f", "IN", "OUT"}, "whirl.eff", "g.tab", 1},
        {"tableconvert", TABLECONVERT_PATH, {"IN", "OUT"}, "a.tab", "c.npy", 2, true},
        {"tablemath then", TABLEMATH_PATH, {"-o", "OUT", "=then", "IN", "b.tab"}, "a.tab", "t.tab", 2},
        {"tablemath mask, a PNG", TABLEMATH_PATH, {"=mask", "IN", "a.tab", "b.tab", "OUT"}, "start.png", "t.tab", 2},
        {"tablemath mask, a JPEG", TABLEMATH_PATH, {"=mask", "IN", "a.tab", "b.tab", "OUT"}, "start.jpg", "t.tab", 2},
    };
    const std::vector<std::string> ways = {"a path longer than PATH_MAX", "a link in a folder part", "/dev/stdin, a pipe",
                                           "/dev/fd/0, a pipe", "the caller's link in a sticky folder",
                                           "another user's link in a sticky folder"};
    // Each input and a decoy of the same kind with other content.
    const auto make_inputs = [](program_directory& files) {
        write_file_bytes(files.dir.file("whirl.eff"), {'r', 'o', 't', ' ', '=', ' ', '0', '.', '1', '\n'});
        write_file_bytes(files.dir.file("whirl-decoy.eff"), {'r', 'o', 't', ' ', '=', ' ', '0', '.', '2', '\n'});
        write_file_bytes(files.dir.file("a-decoy.tab"), read_file_bytes(files.dir.file("b.tab")));
        write_file_bytes(files.dir.file("b-decoy.tab"), read_file_bytes(files.dir.file("a.tab")));
        for (const char* picture : {"start.png", "start.jpg", "progressive.jpg", "start-decoy.png", "start-decoy.jpg",
                                    "progressive-decoy.jpg"}) {
            write_file_bytes(files.dir.file(picture), picture_bytes(picture));
        }
    };
    const auto decoy_of = [](const std::string& name) {
        return name.substr(0, name.rfind('.')) + "-decoy" + name.substr(name.rfind('.'));
    };
    const auto words_for = [](const program_directory& files, const std::vector<std::string>& arguments,
                              const std::string& input, const std::string& output) {
        std::vector<std::string> words;
        for (const std::string& word : arguments) {
            if (word == "OUT") {
                words.push_back(files.dir.file(output));
            } else if (word.ends_with("IN")) {
                words.push_back(word.substr(0, word.size() - 2) + input);
            } else {
                words.push_back(paths_in(files.dir, {word}).front());
            }
        }
        return words;
    };
    rows_needing_root root;
    for (const auto& c : cases) {
        std::vector<uint8_t> reference;
        {
            program_directory files;
            make_inputs(files);
            const program_run run = run_program(c.path, words_for(files, c.arguments, files.dir.file(c.input), c.output));
            ASSERT_EQ(run.status, 0) << c.name << ": " << run.output;
            reference = read_file_bytes(files.dir.file(c.output));
        }
        for (const std::string& way : ways) {
            const std::string what = c.name + ", " + way;
            const bool piped = way.find("a pipe") != std::string::npos;
            const bool sticky = way.find("sticky") != std::string::npos;
            if ((piped && c.named_kind) || (sticky && !root.lets_run(what + " (links of other users)"))) continue;
            program_directory files;
            make_inputs(files);
            std::string input;
            run_options options;
            if (way == "a path longer than PATH_MAX") {
                input = copy_deep(files.dir, c.input, 30);
                ASSERT_GT(input.size(), static_cast<size_t>(PATH_MAX)) << what;
            } else if (way == "a link in a folder part") {
                // sub/link -> inner holds the input; the working folder's inner a decoy.
                std::filesystem::create_directories(files.dir.path / "sub" / "inner");
                std::filesystem::create_directory(files.dir.path / "inner");
                std::filesystem::copy_file(files.dir.file(c.input), files.dir.path / "sub" / "inner" / c.input);
                std::filesystem::copy_file(files.dir.file(decoy_of(c.input)), files.dir.path / "inner" / c.input);
                std::filesystem::create_symlink("inner", files.dir.path / "sub" / "link");
                input = files.dir.file("sub/link/" + c.input);
                options.working_directory = files.dir.path.string();
            } else if (piped) {
                input = way.substr(0, way.find(','));
            } else {
                // shared/ is sticky and world-writable, its input a link to ../INPUT.
                chmod(files.dir.path.c_str(), 0777);
                for (const std::string& name : files.dir.names()) chmod(files.dir.file(name).c_str(), 0644);
                const std::filesystem::path shared = files.dir.path / "shared";
                std::filesystem::create_directory(shared);
                chmod(shared.c_str(), 01777);
                std::filesystem::create_symlink("../" + c.input, shared / c.input);
                const uid_t owner = way.starts_with("the caller's") ? 65534 : 1;
                ASSERT_EQ(lchown((shared / c.input).c_str(), owner, owner), 0) << what;
                input = (shared / c.input).string();
                options.as_nobody = true;
            }
            const std::vector<std::string> words = words_for(files, c.arguments, input, c.output);
            const program_run run = piped ? run_with_piped_input(files.dir.file(c.input), c.path, words, options)
                                          : run_program(c.path, words, options);
            if (way.starts_with("another user's")) {
                EXPECT_EQ(run.status, c.refused) << what << ": " << run.output;
                EXPECT_FALSE(std::filesystem::exists(files.dir.file(c.output))) << what;
                continue;
            }
            EXPECT_EQ(run.status, 0) << what << ": " << run.output;
            EXPECT_EQ(read_file_bytes(files.dir.file(c.output)), reference) << what;
        }
    }
    if (root.skipped()) GTEST_SKIP() << root.reason();
}

// A table file longer or shorter than a table, as velumir-table(5) says:
// tablemix and tablepreview read the first table of a longer file,
// tableconvert and tablemath take exactly 130560 bytes; a shorter file,
// an odd last byte included, every reader refuses.
TEST(HostileRuns, EachReaderTakesAFileOfAnotherLengthAsTheFormatSays) {
    const struct {
        std::string name;
        std::string path;
        std::vector<std::string> arguments;  // IN: the input, OUT: the output
        std::string output;
        int longer;   // the status for a longer file: 0 reads its first table
        int shorter;  // the status for a shorter one
    } cases[] = {
        {"tablemix", TABLEMIX_PATH, {"IN", "b.tab", "OUT"}, "m.tab", 0, 1},
        {"tablepreview", TABLEPREVIEW_PATH, {"-f3", "-z1", "IN", "OUT"}, "v.gif", 0, 1},
        {"tableconvert", TABLECONVERT_PATH, {"IN", "OUT"}, "c.npy", 2, 2},
        {"tablemath", TABLEMATH_PATH, {"-o", "OUT", "=then", "IN", "b.tab"}, "t.tab", 2, 2},
    };
    for (const auto& c : cases) {
        program_directory files;
        const std::vector<uint8_t> table = read_file_bytes(files.dir.file("a.tab"));
        std::vector<uint8_t> two_more = table, twice = table, odd = table;
        two_more.insert(two_more.end(), {'x', 'y'});
        twice.insert(twice.end(), table.begin(), table.end());
        odd.pop_back();
        const auto run_with = [&](const std::vector<uint8_t>& bytes, const std::string& output) {
            write_file_bytes(files.dir.file("in.tab"), bytes);
            std::vector<std::string> words;
            for (const std::string& word : c.arguments) words.push_back(word == "IN" ? "in.tab" : word == "OUT" ? output : word);
            return run_program(c.path, paths_in(files.dir, words));
        };
        ASSERT_EQ(run_with(table, "reference-" + c.output).status, 0) << c.name;
        const std::vector<uint8_t> reference = read_file_bytes(files.dir.file("reference-" + c.output));
        for (const auto& [what, bytes, status] : {std::tuple{"2 bytes more", two_more, c.longer},
                                                  std::tuple{"a second table", twice, c.longer},
                                                  std::tuple{"an odd last byte", odd, c.shorter}}) {
            const program_run run = run_with(bytes, c.output);
            EXPECT_EQ(run.status, status) << c.name << ", " << what << ": " << run.output;
            if (status == 0) {
                EXPECT_EQ(read_file_bytes(files.dir.file(c.output)), reference) << c.name << ", " << what;
            } else {
                EXPECT_FALSE(std::filesystem::exists(files.dir.file(c.output))) << c.name << ", " << what;
            }
            std::filesystem::remove(files.dir.file(c.output));
        }
    }
}

// A picture that claims more than it holds costs no more reading than its
// pixels can take and 16 MiB besides: a JPEG's header, or a PNG's chunk
// that claims 2 GB, followed by zeros without end down a FIFO is refused
// once the reader has taken what it may (the writer counts what it took),
// and so is the same head in a sparse file of 4 GiB.
TEST(HostileRuns, APictureReaderTakesNoMoreThanItsPixelsCanTake) {
    // A real JPEG's header, up to its first scan.
    scratch_directory made;
    ASSERT_EQ(std::system(("convert -size 64x48 -seed 3 plasma: '" + made.file("p.jpg") + "'").c_str()), 0);
    std::vector<uint8_t> jpeg = read_file_bytes(made.file("p.jpg"));
    const uint8_t scan[2] = {0xFF, 0xDA};
    jpeg.erase(std::search(jpeg.begin(), jpeg.end(), std::begin(scan), std::end(scan)), jpeg.end());
    // The PNG signature, an IHDR of one grey pixel and a tEXt chunk of 0x7ffffff0 bytes.
    const std::vector<uint8_t> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                                   0, 0, 0, 1, 0, 0, 0, 1, 8, 0, 0, 0, 0, 0x3a, 0x7e, 0x9b, 0x55,
                                   0x7f, 0xff, 0xff, 0xf0, 't', 'E', 'X', 't'};
    const struct {
        std::string path;
        std::vector<std::string> arguments;  // PICTURE: the picture
        std::string said;                    // before " is no readable ..."
    } readers[] = {
        {TABLEPREVIEW_PATH, {"-f1", "-iPICTURE", "a.tab", "v.gif"}, "*** Start picture "},
        {TABLEMATH_PATH, {"=mask", "PICTURE", "a.tab", "b.tab", "m.tab"}, "*** Mask picture "},
    };
    constexpr size_t MOST_TAKEN = (16u << 20) + (1u << 20);  // 16 MiB and what buffers hold
    for (const auto& reader : readers) {
        for (const auto& [kind, start] : {std::pair{"JPEG", jpeg}, std::pair{"PNG", png}}) {
            const std::vector<uint8_t>& head = start;  // a lambda below takes it, which a binding cannot be
            for (bool sparse : {false, true}) {
                const std::string what = reader.path + ", a " + kind + (sparse ? " in a sparse file" : " down a FIFO");
                program_directory files;
                const std::string picture = files.dir.file("picture");
                size_t taken = 0;
                run_options options;
                if (sparse) {
                    write_file_bytes(picture, head);
                    ASSERT_EQ(truncate(picture.c_str(), 4LL << 30), 0) << what;
                } else {
                    ASSERT_EQ(mkfifo(picture.c_str(), 0600), 0) << what;
                    options.while_running = [&](pid_t) {
                        int fd = -1;
                        for (int tries = 0; tries < 2000 && fd < 0; ++tries) {
                            fd = open(picture.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                            if (fd < 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
                        }
                        if (fd < 0) return;
                        fcntl(fd, F_SETFL, 0);
                        const std::vector<uint8_t> zeros(65536, 0);
                        taken = static_cast<size_t>(write(fd, head.data(), head.size()));
                        // At most 64 MiB, so that a reader without a bound ends too.
                        while (taken < (64u << 20)) {
                            const ssize_t written = write(fd, zeros.data(), zeros.size());
                            if (written <= 0) break;
                            taken += static_cast<size_t>(written);
                        }
                        close(fd);
                    };
                }
                std::vector<std::string> words;
                for (const std::string& word : reader.arguments) words.push_back(replaced(word, "PICTURE", "picture"));
                const sighandler_t before = signal(SIGPIPE, SIG_IGN);
                const program_run run = run_program(reader.path, paths_in(files.dir, words, "i"), options);
                signal(SIGPIPE, before);
                EXPECT_EQ(run.status, 2) << what;
                EXPECT_EQ(run.output, reader.said + picture + " is no readable " + kind +
                                          " (more data than its pixels take and 16 MiB besides)\n")
                    << what;
                if (!sparse) {
                    EXPECT_LE(taken, MOST_TAKEN) << what << ": bytes the reader took";
                }
            }
        }
    }
}

// A folder given as a picture is no picture, and the line says it is a
// folder (reading one gave libpng's "Read Error").
TEST(HostileRuns, AFolderGivenAsAPictureSaysItIsAFolder) {
    const struct {
        std::string path;
        std::vector<std::string> arguments;  // FOLDER: a folder
        std::string said;                    // FOLDER: its path
    } cases[] = {
        {TABLEPREVIEW_PATH, {"-iFOLDER", "a.tab", "v.gif"}, "*** Failed to open start picture FOLDER: it is a folder\n"},
        {TABLEMATH_PATH, {"=mask", "FOLDER", "a.tab", "b.tab", "m.tab"},
         "*** Failed to open mask picture FOLDER: it is a folder\n"},
    };
    for (const auto& c : cases) {
        program_directory files;
        std::filesystem::create_directory(files.dir.path / "pictures");
        std::vector<std::string> words;
        for (const std::string& word : c.arguments) words.push_back(replaced(word, "FOLDER", "pictures"));
        const program_run run = run_program(c.path, paths_in(files.dir, words, "i"));
        EXPECT_EQ(run.status, 2) << c.path;
        EXPECT_EQ(run.output, replaced(c.said, "FOLDER", files.dir.file("pictures"))) << c.path;
    }
}

}  // namespace
