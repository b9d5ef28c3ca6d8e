// The routines every program shares: number reading, the random source,
// the jittered speed, the program's base name and the table reader/writer.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "arguments.hpp"
#include "generator.hpp"
#include "maths/maths.hpp"
#include "random15.hpp"
#include "run_program.hpp"
#include "table.hpp"
#include "table_stream.hpp"
#include "table_support.hpp"

namespace {

// The value is held as int16_t, so a row states what is left once the number has been cut to its
// low 16 bits.
struct number_case {
    const char* text;
    int16_t value;
};

// Nothing reports a failed reading: text with no digit after its one sign gives 0, as a real zero
// would. Too large a number wraps instead of stopping at a limit, so 40000 becomes 40000 - 65536 =
// -25536.
TEST(ReadNumber, ReadsLikeTheProgramsDo) {
    const number_case cases[] = {
        {"150", 150},
        {"+150", 150},
        {"-5", -5},
        {"150x", 150},
        {"abc", 0},
        {"", 0},
        {"-", 0},
        {"+-3", 0},
        {" \t\n\v\f\r42", 42},
        {"4 2", 4},
        {"40000", -25536},           // low 16 bits of 40000
        {"65636", 100},              // 65536 + 100
        {"65537", 1},
        {"-65436", 100},             // -65436 + 65536
        {"4294967396", 100},         // 2^32 + 100 wraps in 32 bits
        {"-2147483648", 0},
        {"99999999999999999999", -1},  // 1661992959 after wrapping, low 16 bits 0xFFFF
    };
    for (const auto& c : cases) EXPECT_EQ(read_number(c.text), c.value) << '"' << c.text << '"';
}

// The core's rounding is the C library's lround: half away from zero, at
// the halves, beside them (the double just below 0.5 is the trap of
// adding 0.5), near 2^52 where the fraction runs out, and on random values
// of every size.
TEST(Maths, RoundsAsTheLibraryDoes) {
    // Adding 0.5 to this value gives exactly 1.0 in double arithmetic, so floor(x + 0.5) would
    // answer 1 where lround answers 0.
    const double below_half = std::nextafter(0.5, 0.0);
    // 4503599627370495.5 is 2^52 - 0.5, the largest half a double can hold; from 2^52 on the
    // values are whole. The largest size here is 1e18, as lround has no defined answer for what
    // does not fit its 64-bit result.
    const double cases[] = {0.0, -0.0, 0.5, -0.5, 1.5, -1.5, 2.5, -2.5, below_half, -below_half,
                            std::nextafter(0.5, 1.0), 254.5, 255.49999999999997, 0.49999999999999994 + 1,
                            4503599627370495.5, -4503599627370495.5, 4503599627370496.0, 4503599627370497.0,
                            9007199254740993.0, -9007199254740993.0, 1e18, -1e18, 1e-300, -1e-300,
                            std::numeric_limits<double>::denorm_min()};
    for (double x : cases) EXPECT_EQ(maths::lround(x), std::lround(x)) << x;
    // The fixed seed brings a failing value up again on the next run of the same build.
    std::mt19937_64 random(5);
    for (int i = 0; i < 2000000; ++i) {
        // The exponent runs from -8 to 51 and the fraction below is under 1, so x stays under 2^51
        // in size. There floor(x) + 0.5 is still exact, which the second check needs to hit a true
        // half.
        const int exponent = static_cast<int>(random() % 60) - 8;
        const double x = std::ldexp(static_cast<double>(random() >> 11) / 9007199254740992.0, exponent) *
                         (random() % 2 == 0 ? 1 : -1);
        const double half = std::floor(x) + 0.5;  // a half beside it, too
        // ASSERT ends the test at the first difference; EXPECT could print millions of them.
        ASSERT_EQ(maths::lround(x), std::lround(x)) << x;
        ASSERT_EQ(maths::lround(half), std::lround(half)) << half;
    }
}

// -25536 is what read_number makes of "40000", so a number far too large can end at the lower
// limit, not the upper.
TEST(ClampNumber, RaisesThenLowers) {
    EXPECT_EQ(clamp_number(20, 30, 300), 30);
    EXPECT_EQ(clamp_number(301, 30, 300), 300);
    EXPECT_EQ(clamp_number(-25536, 30, 300), 30);
    EXPECT_EQ(clamp_number(150, 30, 300), 150);
}

// The draws come from one state shared by the whole process, so a test that expects given values
// must reset it first. The reset takes the count of draws back to 0 as well.
TEST(Random15, FirstDrawsFromTheFixedStartState) {
    random15_reset();
    const int16_t expected[] = {346, 130, 10982, 1090, 11656};
    for (int16_t value : expected) EXPECT_EQ(random15(), value);
    EXPECT_EQ(random15_draws(), 5u);
    random15_reset();
    EXPECT_EQ(random15(), 346);
}

// The results fit draw * range / 32768 rounded down: 32767 * 320 / 32768 is 319.99, so even the
// largest draw stays below the range and can serve as a column or row.
TEST(Random15, ScaledDrawsStayInRange) {
    EXPECT_EQ(scale_draw(32767, 320), 319);
    EXPECT_EQ(scale_draw(0, 320), 0);
    EXPECT_EQ(scale_draw(32767, 204), 203);
}

// The figures fit k = q - randomness / 3 in whole numbers, then speed * (100 + k) / 100 cut to a
// whole number. For 300 at randomness 100, k is 100 - 33 = 67 and 300 * 167 / 100 is 501; for the
// draw 0 at speed 30, 30 * 67 / 100 is 20.1, so 20.
TEST(JitteredSpeed, WorkedDraws) {
    random15_reset();
    EXPECT_EQ(jittered_speed(100, 0), 100);
    EXPECT_EQ(random15_draws(), 0u) << "randomness 0 takes no draw";
    EXPECT_EQ(jittered_speed(100, 70), 77);  // first draw 346: q 0, k -23
    EXPECT_EQ(random15_draws(), 1u);
    EXPECT_EQ(speed_for_draw(300, 100, 32767), 501);  // q 100, k 67
    EXPECT_EQ(speed_for_draw(30, 100, 0), 20);        // q 0, k -33
    EXPECT_EQ(speed_for_draw(100, 70, 32767), 147);
}

// The look-up must take as many draws as the direct sum, not just give equal speeds: one draw more
// or less would shift every later value of the shared source. The row with randomness 0 holds both
// ways to no draw at all.
TEST(JitteredSpeed, LookUpGivesTheSameSpeedsAndDraws) {
    const int16_t settings[][2] = {{100, 0}, {100, 70}, {300, 100}, {30, 1}, {217, 33}};
    for (const auto& [speed, randomness] : settings) {
        const speed_jitter jitter = make_speed_jitter(speed, randomness);
        random15_reset();
        std::vector<int32_t> direct;
        for (int i = 0; i < 2000; ++i) direct.push_back(jittered_speed(speed, randomness));
        const uint32_t draws = random15_draws();
        random15_reset();
        for (int i = 0; i < 2000; ++i) ASSERT_EQ(jittered_speed(jitter), direct[static_cast<size_t>(i)]) << speed << " " << randomness;
        EXPECT_EQ(random15_draws(), draws);
    }
}

// The name is what follows the last backslash, so a path ending in one gives an empty name.
// Slashes and a drive's colon stay in it.
TEST(ProgramBaseName, OnlyTheBackslashSeparates) {
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\TOOLS\\SPACEGEN.EXE", "SPACEGEN.EXE"},
        {"a\\b\\", ""},
        {"/usr/local/bin/spacegen", "/usr/local/bin/spacegen"},
        {"C:spacegen", "C:spacegen"},
        {"spacegen", "spacegen"},
        {"dir/sub\\prog", "prog"},
        {"", ""},
    };
    for (const auto& [path, base] : cases) EXPECT_STREQ(program_base_name(path), base) << path;
}

// An index is row * 320 + column, so the last cell is 203 * 320 + 319 = 65279. A 16-bit entry can
// hold more: 65535 decodes to row 204, column 255, and code that follows entries has to expect
// such a row.
TEST(TableEntry, CellIndexAndItsDecoding) {
    EXPECT_EQ(cell_index(0, 0), 0);
    EXPECT_EQ(cell_index(0, 1), 320);
    EXPECT_EQ(cell_index(319, 203), 65279);
    EXPECT_EQ(cell_column(65279), 319);
    EXPECT_EQ(cell_row(65279), 203);
    EXPECT_EQ(cell_row(65535), 204);  // outside the grid: row 204
    EXPECT_EQ(cell_column(65535), 255);
}

TEST(TableEntry, IdentityTableBytes) {
    scratch_directory dir;
    const std::string path = dir.file("identity.tab");
    table_stream out;
    output_file file;
    // This call returns true on failure, the opposite of create_output.
    ASSERT_FALSE(create_output_table(out, file, path.c_str()));
    for (uint16_t entry : identity_table()) ASSERT_TRUE(write_table_entry(out, entry));
    // The stream is closed first, which writes out its buffer, and finish_output is told whether
    // that worked before it completes the file.
    ASSERT_TRUE(finish_output(file, close_table_stream(out)));
    const auto bytes = read_file_bytes(path);
    ASSERT_EQ(bytes.size(), 130560u);
    EXPECT_EQ((std::vector<uint8_t>(bytes.begin(), bytes.begin() + 6)), (std::vector<uint8_t>{0, 0, 1, 0, 2, 0}));
    // The last entry, 65279, is 0xFEFF and its low byte is stored first.
    EXPECT_EQ(bytes[130558], 0xFF);
    EXPECT_EQ(bytes[130559], 0xFE);
    EXPECT_EQ(bytes[640] | (bytes[641] << 8), 320);  // first entry of row 1
}

// Reads entries until the first failure and returns how many were good.
long good_entries(const std::string& path, std::vector<uint16_t>& entries) {
    table_stream in;
    // -1 keeps a file that cannot be opened apart from an empty one, which gives 0.
    if (!open_table_for_reading(in, path.c_str())) return -1;
    uint16_t entry = 0;
    long good = 0;
    // The count is tested before the read, so nothing after the last cell is asked for and a
    // longer file also gives 65280.
    while (good < TABLE_CELLS && read_table_entry(in, entry)) {
        entries.push_back(entry);
        ++good;
    }
    close_table_stream(in);
    return good;
}

// 130559 bytes lack half of the last entry, so 65279 are good; a single byte makes none.
TEST(TableEntry, ReadsExactlyOneTableDeep) {
    scratch_directory dir;
    const auto full = table_bytes(identity_table());
    const struct {
        size_t size;
        long good;
    } cases[] = {{130559, 65279}, {130560, 65280}, {130561, 65280}, {130562 + 100, 65280}, {1, 0}, {0, 0}};
    for (const auto& c : cases) {
        std::vector<uint8_t> bytes(full.begin(), full.begin() + static_cast<long>(std::min(c.size, full.size())));
        // Bytes beyond a whole table are filled with 0x7F, and entries made of them would not
        // match their index below.
        bytes.resize(c.size, 0x7F);
        const std::string path = dir.file(std::to_string(c.size) + ".tab");
        write_file_bytes(path, bytes);
        std::vector<uint16_t> entries;
        EXPECT_EQ(good_entries(path, entries), c.good) << c.size << " bytes";
        for (size_t i = 0; i < entries.size(); ++i) ASSERT_EQ(entries[i], i) << c.size << " bytes, entry " << i;
    }
}

TEST(TableEntry, WriteFailsOnAFullDevice) {
    table_stream out;
    output_file file;
    ASSERT_FALSE(create_output_table(out, file, "/dev/full"));
    EXPECT_EQ(file.way, output_way::direct) << "a device is written in place";
    bool failed = false;
    // Entries gather in a buffer, so the first writes succeed and the device's refusal shows only
    // when the buffer is written out. Hence the loop up to a whole table.
    for (int32_t i = 0; i < TABLE_CELLS && !failed; ++i) failed = !write_table_entry(out, 1);
    EXPECT_TRUE(failed) << "a full device must fail some write";
    EXPECT_FALSE(finish_output(file, close_table_stream(out)));
}

// A copy over an existing file (its folder takes no new file) secures what
// it needs before a byte of the old content goes: a new content larger than
// the file-size limit leaves the old file as it was. A copy that fails part
// way all the same (here: an old file that may not be cut shorter) has lost
// the old content, and the write error says so. What goes wrong is set up
// once the temporary file is whole.
TEST(SafeOutput, ACopyOverTheOldFileSecuresWhatItNeedsFirst) {
    // Root is needed to give the file away and change user, and the child must then stop being
    // root, because root could create files in the read-only folder and the copy would not be
    // needed.
    if (geteuid() != 0) GTEST_SKIP() << "needs root to act as user nobody";
    const struct {
        std::string what;
        bool limited;       // a file-size limit of 50000 bytes
        bool cannot_shrink; // the old file is a 200000-byte memfd sealed against shrinking
        std::string said;   // after the write error; OUTPUT stands for the name
        bool kept;          // the old content stays
    } cases[] = {
        {"a file-size limit below the new content", true, false,
         "*** Output file OUTPUT is as it was: the new content is larger than the file-size limit\n", true},
        {"an old file that cannot be cut to the new length", false, true,
         "*** The old content of output file OUTPUT is lost\n", false},
    };
    for (const auto& c : cases) {
        scratch_directory dir;
        chmod(dir.path.c_str(), 0755);
        const std::string folder = dir.file("shared"), temporary = dir.file("tmp");
        const std::string output = folder + "/keep.tab", console = dir.file("console.txt"), sealed = dir.file("sealed");
        std::filesystem::create_directory(folder);
        std::filesystem::create_directory(temporary);
        chmod(temporary.c_str(), 0777);
        write_file_bytes(output, std::vector<uint8_t>(100, 'o'));
        ASSERT_EQ(chown(output.c_str(), 65534, 65534), 0);
        // The old file belongs to the child's user but its folder takes no new file, which leaves
        // copying over it as the way to replace it.
        chmod(folder.c_str(), 0555);
        write_file_bytes(console, {});
        chmod(console.c_str(), 0666);
        // The child writes this file after giving up root, so it has to exist already and be
        // writable by others.
        write_file_bytes(sealed, {});
        chmod(sealed.c_str(), 0666);
        // Text still waiting in stdout would be duplicated by fork and end up in the child's
        // console file too.
        std::fflush(stdout);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        // The child leaves by _exit with a number of its own for each step, so the parent's
        // message can tell which one went otherwise, and the test framework's exit work does not
        // run twice.
        if (child == 0) {
            const int out = open(console.c_str(), O_WRONLY);
            if (out < 0 || dup2(out, STDOUT_FILENO) < 0) _exit(10);
            // Groups go before the user: once setuid has dropped root, the process may no longer
            // change them.
            if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(11);
            setenv("TMPDIR", temporary.c_str(), 1);
            // Ignored, this signal lets a write past the limit fail with an error; by default it
            // would kill the child.
            signal(SIGXFSZ, SIG_IGN);
            output_file file;
            if (!create_output(file, output.c_str())) _exit(12);
            if (file.way != output_way::copy) _exit(13);
            const std::vector<uint8_t> bytes(100000, 'n');
            // All 100000 bytes reach the temporary file before the limit of 50000 is set, or this
            // write would fail instead of the copy.
            if (!write_all(file.fd, bytes.data(), bytes.size()) || close(file.fd) != 0) _exit(14);
            if (c.limited) {
                const rlimit limit{50000, 50000};
                setrlimit(RLIMIT_FSIZE, &limit);
            }
            int memory = -1;
            // dup2 puts the sealed file in place of the old one, so the copy goes there: 100000
            // new bytes fit over the 200000 old ones, then cutting the rest off is refused.
            if (c.cannot_shrink) {
                memory = memfd_create("old", MFD_ALLOW_SEALING);
                const std::vector<uint8_t> old(200000, 'o');
                if (memory < 0 || !write_all(memory, old.data(), old.size()) ||
                    fcntl(memory, F_ADD_SEALS, F_SEAL_SHRINK) != 0 || dup2(memory, file.existing) < 0) {
                    _exit(16);
                }
            }
            if (finish_output(file, true)) _exit(15);
            print_write_error();
            // _exit does not flush stdio, so without this the messages would never reach the
            // console file.
            std::fflush(stdout);
            // Opening through /proc/self/fd reads from byte 0, wherever the copy left the
            // descriptor's offset.
            if (c.cannot_shrink) {
                // What the copy left in the old file, for the parent to see.
                write_file_bytes(sealed, read_file_bytes("/proc/self/fd/" + std::to_string(memory)));
            }
            _exit(0);
        }
        int status = -1;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        ASSERT_EQ(WEXITSTATUS(status), 0) << c.what << ": the step that went otherwise";
        const std::vector<uint8_t> printed = read_file_bytes(console);
        EXPECT_EQ(std::string(printed.begin(), printed.end()), WRITE_ERROR + replaced(c.said, "OUTPUT", output)) << c.what;
        // This holds for both cases: where the content is lost, the loss falls on the sealed file
        // that stood in for this one.
        EXPECT_EQ(read_file_bytes(output), std::vector<uint8_t>(100, 'o')) << c.what;
        if (!c.kept) {
            std::vector<uint8_t> left = read_file_bytes(sealed);
            // The length is still 200000 because the cut failed, with new bytes in the first half.
            ASSERT_EQ(left.size(), 200000u) << c.what;
            EXPECT_EQ(std::vector<uint8_t>(left.begin(), left.begin() + 100000), std::vector<uint8_t>(100000, 'n')) << c.what;
        }
        EXPECT_TRUE(std::filesystem::is_empty(temporary)) << c.what << ": the temporary file is gone";
    }
}

// One entry is two bytes and fits the buffer, so its write reports success. A caller that ignored
// the result of closing would take the lost table for a good one.
TEST(TableEntry, ShortTableFailsOnlyOnClosing) {
    table_stream out;
    output_file file;
    ASSERT_FALSE(create_output_table(out, file, "/dev/full"));
    EXPECT_TRUE(write_table_entry(out, 1)) << "the entry waits in the buffer";
    EXPECT_FALSE(close_table_stream(out)) << "the flush on closing fails";
    EXPECT_FALSE(finish_output(file, false));
}

TEST(TableEntry, ReadsFromAPipeUpToAnOddLastByte) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    const unsigned char bytes[] = {0x01, 0x02, 0x03, 0x04, 0x05};
    ASSERT_EQ(write(ends[1], bytes, sizeof bytes), static_cast<ssize_t>(sizeof bytes));
    // With the writing end closed, the reader meets the end of the data after five bytes; left
    // open, the last read would wait for ever.
    close(ends[1]);
    table_stream in;
    in.file = fdopen(ends[0], "rb");
    ASSERT_NE(in.file, nullptr);
    // The stream is set up by hand as there is no path to open. Equal pointers mean an empty
    // buffer, so the first read fills it.
    in.next = in.end = in.buffer;
    uint16_t entry = 0;
    EXPECT_TRUE(read_table_entry(in, entry));
    EXPECT_EQ(entry, 0x0201);
    EXPECT_TRUE(read_table_entry(in, entry));
    EXPECT_EQ(entry, 0x0403);
    EXPECT_FALSE(read_table_entry(in, entry)) << "an odd last byte is no entry";
    close_table_stream(in);
}

// On Linux a directory can be opened for reading and only the read fails, so the refusal on
// opening has to be looked for separately from a missing file.
TEST(TableEntry, ADirectoryIsNoTable) {
    scratch_directory dir;
    table_stream in;
    EXPECT_FALSE(open_table_for_reading(in, dir.path.c_str()));
    EXPECT_FALSE(open_table_for_reading(in, dir.file("missing.tab").c_str()));
}

}  // namespace
