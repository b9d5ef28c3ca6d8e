// tablemix run as a program: every byte it prints, its exit statuses, the
// tables it writes, and what it leaves of its inputs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "run_program.hpp"
#include "table_support.hpp"

namespace {

// Launches the built program on real files and compares its exit status, its output and the table
// it leaves on disk with values worked out here. mix_files writes two encoded input tables and
// picks an output name; expected text is then joined in printing order from announce, leakage
// (mixing only), progress_lines and done_line, with the ratio report last. Output tables are
// decoded and compared as cell entries. Status 0 means a finished table, 1 a usage, premature-end
// or write failure, and 2 a file that could not be opened or an output that is also an input.
const std::string TABLEMIX = TABLEMIX_PATH;

// Compared as a whole, so changing even a space in the program's help text fails the usage test.
const std::string USAGE =
    "Table mixer for VELUMIR.\n"
    "Takes two tables and generates a mixture of them.\n"
    "\n"
    "Usage: tablemix [-a] [-t#] [-l#:#] [-r#] input1.tab input2.tab output.tab\n"
    "  -a    - Average the input tables (each pixel's movement is the average\n"
    "          of moves of the corresponding pixels in both tables.\n"
    "          Default is to mix the input tables (each pixel is taken from one\n"
    "          table only).\n"
    "  -t#   - The percentage of input1 pixels in the result if mixing,\n"
    "          or the weight of input1 in the sum, if averaging (default -t50).\n"
    "  -l#:# - The percentage of leakage from input1 to input2 and back\n"
    "          (default is -l0:0). This is ignored when averaging.\n"
    "  -r#   - The percentage of randomness in the pixels' locations (default -r50).\n"
    "          This too is ignored when averaging.\n";

// Two input tables and an output name in a fresh directory.
struct mix_files {
    // Must stay the first member: members are initialised in declaration order, and the three
    // names below call dir.file().
    scratch_directory dir;
    std::string a = dir.file("a.tab");
    std::string b = dir.file("b.tab");
    std::string out = dir.file("out.tab");
    // Writes only the inputs. The output is just a name at this point, so a test that finds a file
    // there knows the program made it.
    mix_files(const std::vector<uint16_t>& table_a, const std::vector<uint16_t>& table_b) {
        write_file_bytes(a, table_bytes(table_a));
        write_file_bytes(b, table_bytes(table_b));
    }
};

// The second percentage is what remains of 100, so ratio 70 reads "70% of a with 30% of b".
// Randomness is padded to three characters, and is expected in averaging runs too, although
// averaging ignores it.
std::string announce(const std::string& mode, int ratio, const mix_files& f, int randomness) {
    char line[2048];
    std::snprintf(line, sizeof line, "%s %d%% of %s with %d%% of %s into %s\nRandomness:              %3d%%\n",
                  mode.c_str(), ratio, f.a.c_str(), 100 - ratio, f.b.c_str(), f.out.c_str(), randomness);
    return line;
}

// Only mixing runs expect these two lines; averaging prints none even when -l is given. The first
// number of -l is the 1st-to-2nd leak.
std::string leakage(int leak_1_to_2, int leak_2_to_1) {
    char line[256];
    std::snprintf(line, sizeof line, "Leakage from 1st to 2nd: %3d%%\nLeakage from 2nd to 1st: %3d%%\n", leak_1_to_2,
                  leak_2_to_1);
    return line;
}

// Cells from column `from` on name the cell `columns` to their left; the
// others name themselves. (What averaging makes of shifted tables.)
std::vector<uint16_t> table_naming_left(int16_t columns, int16_t from) {
    std::vector<uint16_t> table(TABLE_CELLS);
    for (int16_t y = 0; y < TABLE_HEIGHT; ++y) {
        for (int16_t x = 0; x < TABLE_WIDTH; ++x) {
            // Entries lie row by row, so cell (x, y) sits at y * TABLE_WIDTH + x. `from` must be
            // at least `columns`, or x - columns would go negative. With columns 2 and from 5,
            // cell 4 names itself and cell 5 names cell 3.
            table[static_cast<size_t>(y * TABLE_WIDTH + x)] =
                cell_index(x >= from ? static_cast<int16_t>(x - columns) : x, y);
        }
    }
    return table;
}
// The one-argument form builds inputs, the two-argument form expected results. The averaging tests
// below count on the first `columns` cells of each row naming themselves here, which is why their
// expected tables pass that same shift as `from`.
std::vector<uint16_t> table_naming_left(int16_t columns) { return shifted_table(-columns, 0); }

// Exactly three file names are required, wherever the switches stand. In the last two cases the
// switches leave just two names; "-t.tab" counts as a switch because of its leading dash, however
// much it looks like a file name.
TEST(TablemixRuns, UsageWhenTheFilesDoNotFit) {
    const std::vector<std::vector<std::string>> cases{
        {}, {"a", "b"}, {"a", "b", "c", "d"}, {"-a", "-t20", "a", "b"}, {"-t.tab", "a", "b"}};
    for (const auto& arguments : cases) {
        scratch_directory dir;
        run_options options;
        // The usage text must say plain "tablemix" whatever path the program was started by.
        options.argv0 = "D:\\BIN\\tablemix";
        options.working_directory = dir.path.string();
        const program_run run = run_program(TABLEMIX, arguments, options);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.output, USAGE);
        // The names in the cases are relative to this working directory, so an output created too
        // early would show up here.
        EXPECT_TRUE(std::filesystem::is_empty(dir.path));
    }
}

TEST(TablemixRuns, MixingOnACheckerboard) {
    mix_files f(identity_table(), identity_table());
    const program_run run = run_program(TABLEMIX, {"-r0", f.a, f.b, f.out});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, announce("Mixing", 50, f, 0) + leakage(0, 0) + progress_lines("Mixing", 204) + done_line() +
                              "Actual tables ratio: 50.\nActual leak percentage: 0, 0.\n");
    // Both inputs name the cell itself, which already lies in its own region, so no search moves
    // an entry and the result is the identity again.
    EXPECT_EQ(decode_table_bytes(read_file_bytes(f.out)), identity_table());
}

TEST(TablemixRuns, MixingWithFullLeakage) {
    // Every cell seeks the other region: one row up, or right in row 0.
    mix_files f(identity_table(), identity_table());
    // Switches stand between the file names on purpose: the position of a switch must not change
    // which file is which.
    const program_run run = run_program(TABLEMIX, {f.a, "-l100:100", f.b, "-r0", f.out});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, announce("Mixing", 50, f, 0) + leakage(100, 100) + progress_lines("Mixing", 204) +
                              done_line() + "Actual tables ratio: 50.\nActual leak percentage: 100, 100.\n");
    const auto out = decode_table_bytes(read_file_bytes(f.out));
    ASSERT_EQ(out.size(), 65280u);
    EXPECT_EQ(entry_at(out, 5, 5), cell_index(5, 4));
    EXPECT_EQ(entry_at(out, 0, 0), cell_index(1, 0));
    // The top right corner has no cell above or to the right, so the third choice, one row down,
    // is taken.
    EXPECT_EQ(entry_at(out, 319, 0), cell_index(319, 1));
}

TEST(TablemixRuns, MixingWithARandomMap) {
    mix_files f(identity_table(), table_naming_left(3));
    const program_run run = run_program(TABLEMIX, {"-t70", "-l10:30", f.a, f.b, f.out});
    EXPECT_EQ(run.status, 0);
    const std::string head = announce("Mixing", 70, f, 50) + leakage(10, 30) + "Filling a 50%-random mix map...\n" +
                             progress_lines("Mixing", 204) + done_line();
    // A fatal check, because the substr below throws if the output is shorter than head.
    ASSERT_EQ(run.output.substr(0, head.size()), head);
    // The same switches and inputs always give the same report: input1's
    // cells leak near 30 % (the second -l number), input2's near 10 %.
    EXPECT_EQ(run.output.substr(head.size()), "Actual tables ratio: 68.\nActual leak percentage: 30, 10.\n");
    // Each run is a new process, so equal bytes show that the random sequence starts from the same
    // state every time.
    const auto again = run_program(TABLEMIX, {"-t70", "-l10:30", f.a, f.b, f.dir.file("again.tab")});
    EXPECT_EQ(read_file_bytes(f.dir.file("again.tab")), read_file_bytes(f.out)) << "same inputs, same bytes";
}

TEST(TablemixRuns, AveragingATableWithItself) {
    mix_files f(table_naming_left(5), table_naming_left(5));
    const program_run run = run_program(TABLEMIX, {"-a", "-l10:20", "-r70", f.a, f.b, f.out});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, announce("Averaging", 50, f, 70) + progress_lines("Averaging", 204) + done_line());
    // Half of a five-column move is cut towards zero, leaving two: cell 20 names cell 18. The
    // first five columns named themselves and stay put.
    EXPECT_EQ(decode_table_bytes(read_file_bytes(f.out)), table_naming_left(2, 5));
}

TEST(TablemixRuns, AveragingWithTheIdentity) {
    mix_files f(identity_table(), table_naming_left(10));
    const program_run run = run_program(TABLEMIX, {f.a, f.b, f.out, "-a", "-t20"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, announce("Averaging", 20, f, 50) + progress_lines("Averaging", 204) + done_line());
    // input1 is the identity and adds no movement, so only input2's weight of 80 counts: cell 20
    // names cell 16.
    EXPECT_EQ(decode_table_bytes(read_file_bytes(f.out)), table_naming_left(4, 10));  // -10 * 80 / 100 / 2
}

TEST(TablemixRuns, EntriesOutsideTheGrid) {
    // 0xFFFF is 65535 = 204 * 320 + 255, which is column 255 of row 204, one row below the grid.
    const std::vector<uint16_t> stray(TABLE_CELLS, 0xFFFF);
    for (const char* mode : {"-r0", "-r100", "-a"}) {
        mix_files f(stray, stray);
        const program_run run = run_program(TABLEMIX, {mode, "-l50:50", f.a, f.b, f.out});
        EXPECT_EQ(run.status, 0) << mode;
        const auto out = decode_table_bytes(read_file_bytes(f.out));
        ASSERT_EQ(out.size(), 65280u) << mode;
        // Exact positions are checked for the checkerboard alone; under -r100 the map decides
        // which neighbours qualify, so that run is checked for status and size only.
        if (std::string(mode) == "-r0") {
            // Pulled onto the checkerboard from (255, 204): up for bit 0, up-left for bit 1,
            // whichever region the cell seeks.
            for (uint16_t entry : out) ASSERT_TRUE(entry == cell_index(255, 203) || entry == cell_index(254, 203)) << entry;
        }
        if (std::string(mode) == "-a") {
            for (uint16_t entry : out) ASSERT_LT(entry, TABLE_CELLS);
        }
    }
}

TEST(TablemixRuns, InputsThatCannotBeOpened) {
    mix_files f(identity_table(), identity_table());
    const std::string missing = f.dir.file("missing.tab");
    // On Linux a directory can be opened for reading and fails only at the first read, so these
    // cases make sure it is refused as an open failure, not as a premature end.
    const std::string directory = f.dir.path.string();
    const struct {
        std::vector<std::string> arguments;
        std::string output;
    } cases[] = {
        {{missing, f.b, f.out}, "*** Failed to open 1st input file " + missing + "\n"},
        {{f.a, missing, f.out}, "*** Failed to open 2nd input file " + missing + "\n"},
        {{directory, f.b, f.out}, "*** Failed to open 1st input file " + directory + "\n"},
        {{f.a, directory, f.out}, "*** Failed to open 2nd input file " + directory + "\n"},
        {{f.a, f.b, f.dir.file("no/such/dir/out.tab")}, "*** Failed to create output file " + f.dir.file("no/such/dir/out.tab") + "\n"},
    };
    for (const auto& c : cases) {
        const program_run run = run_program(TABLEMIX, c.arguments);
        EXPECT_EQ(run.status, 2) << c.output;
        // The message is the entire output, so all files must be opened before the announcement is
        // printed.
        EXPECT_EQ(run.output, c.output);
        EXPECT_FALSE(std::filesystem::exists(f.out)) << "the output is created only after both inputs opened";
    }
}

TEST(TablemixRuns, OutputNamingAnInput) {
    mix_files f(table_naming_left(3), identity_table());
    const auto before = read_file_bytes(f.a);
    const std::string link = f.dir.file("link.tab");
    // A hard link is a second name for the same file with no path in common, and the next spelling
    // adds "/./"; comparing path strings would miss both.
    std::filesystem::create_hard_link(f.b, link);
    const std::string other_spelling = f.dir.path.string() + "/./a.tab";
    for (const std::string& output : {f.a, f.b, other_spelling, link}) {
        const program_run run = run_program(TABLEMIX, {f.a, f.b, output});
        EXPECT_EQ(run.status, 2) << output;
        EXPECT_EQ(run.output, "*** Output file " + output + " would overwrite an input file\n");
    }
    // Checked after all four runs, so a refusal that came only after truncating the file would be
    // caught.
    EXPECT_EQ(read_file_bytes(f.a), before);
    EXPECT_EQ(read_file_bytes(f.b), table_bytes(identity_table()));
}

TEST(TablemixRuns, InputsThatEndEarly) {
    const auto full = table_bytes(identity_table());
    const std::vector<uint8_t> short_table(full.begin(), full.end() - 2);  // 65279 entries
    const std::vector<uint8_t> odd_table(full.begin(), full.end() - 1);    // an odd last byte
    // 641 bytes hold 320 whole entries, exactly one row, plus half an entry. Reading therefore
    // fails in the second row, and two rows of progress are expected.
    const std::vector<uint8_t> tiny_table(full.begin(), full.begin() + 641);
    const struct {
        std::vector<uint8_t> a, b;
        // Selects the path the message must name. `rows` includes the row in which reading
        // stopped: 65279 entries run out at the last cell of row 204. `written` only appears in
        // the failure text.
        bool a_runs_out;
        int rows;
        size_t written;
    } cases[] = {
        {short_table, full, true, 204, 65279},
        {full, short_table, false, 204, 65279},
        {odd_table, full, true, 204, 65279},
        {full, odd_table, false, 204, 65279},
        {short_table, short_table, true, 204, 65279},  // both at once: input1 is named
        {tiny_table, tiny_table, true, 2, 320},
    };
    for (const auto& c : cases) {
        scratch_directory dir;
        const std::string a = dir.file("a.tab"), b = dir.file("b.tab"), out = dir.file("out.tab");
        write_file_bytes(a, c.a);
        write_file_bytes(b, c.b);
        const program_run run = run_program(TABLEMIX, {"-a", a, b, out});
        EXPECT_EQ(run.status, 1);
        const std::string head = "Averaging 50% of " + a + " with 50% of " + b + " into " + out +
                                 "\nRandomness:               50%\n";
        EXPECT_EQ(run.output, head + progress_lines("Averaging", c.rows) + "\n*** Premature end of file on " +
                                  (c.a_runs_out ? a : b) + "\n");
        EXPECT_FALSE(std::filesystem::exists(out)) << "no partial table after " << c.written << " entries";
        EXPECT_EQ(dir.names(), (std::vector<std::string>{"a.tab", "b.tab"})) << "no temporary file left";
    }
}

TEST(TablemixRuns, LongerInputIsReadOneTableDeep) {
    auto longer = table_bytes(table_naming_left(5));
    // The surplus is an odd number of bytes, so it would also upset a reader that went on to the
    // end of the file.
    longer.insert(longer.end(), 1001, 0xAB);
    mix_files f(identity_table(), identity_table());
    write_file_bytes(f.a, longer);
    const program_run run = run_program(TABLEMIX, {"-a", "-t99", f.a, f.b, f.out});
    EXPECT_EQ(run.status, 0);
    // 65280 entries of two bytes each; nothing of the surplus is carried over.
    EXPECT_EQ(std::filesystem::file_size(f.out), 130560u);
}

TEST(TablemixRuns, WriteFailures) {
    mix_files f(identity_table(), identity_table());
    // Writes to /dev/full fail for lack of space. How far the run gets depends on buffering, so
    // only the end of the output is compared.
    const program_run full = run_program(TABLEMIX, {f.a, f.b, "/dev/full"});
    EXPECT_EQ(full.status, 1);
    // Guards the unsigned subtraction below, which would wrap around on a shorter output and make
    // substr throw.
    ASSERT_GE(full.output.size(), WRITE_ERROR.size());
    EXPECT_EQ(full.output.substr(full.output.size() - WRITE_ERROR.size()), WRITE_ERROR);
    EXPECT_EQ(full.output.find("Done."), std::string::npos);

    // Only the flush on closing fails: neither Done. nor the report.
    run_options options;
    // This is 560 bytes short of the 130560 a table needs, so the limit is crossed only by the
    // last buffered bytes, after all 204 rows have been reported.
    options.file_size_limit = 130000;
    const program_run last = run_program(TABLEMIX, {"-r0", f.a, f.b, f.out}, options);
    EXPECT_EQ(last.status, 1);
    EXPECT_EQ(last.output, announce("Mixing", 50, f, 0) + leakage(0, 0) + progress_lines("Mixing", 204) + WRITE_ERROR);
}

// Tables from the generators, mixed, then averaged with a third.
TEST(TablemixRuns, ChainWithTheGenerators) {
    scratch_directory dir;
    const std::string space = dir.file("space.tab"), smoke = dir.file("smoke.tab"), storm = dir.file("storm.tab");
    // Fatal checks, since every later step reads these files.
    ASSERT_EQ(run_program(SPACEGEN_PATH, {space}).status, 0);
    ASSERT_EQ(run_program(SMOKEGEN_PATH, {smoke}).status, 0);
    ASSERT_EQ(run_program(HURRICANEGEN_PATH, {storm}).status, 0);
    const std::string mixed = dir.file("mixed.tab"), averaged = dir.file("averaged.tab");
    EXPECT_EQ(run_program(TABLEMIX, {"-t60", "-l5:5", space, smoke, mixed}).status, 0);
    EXPECT_EQ(run_program(TABLEMIX, {"-a", mixed, storm, averaged}).status, 0);
    const auto out = decode_table_bytes(read_file_bytes(averaged));
    ASSERT_EQ(out.size(), 65280u);
    // The strict bound holds because averaging places each result inside the grid, whatever the
    // mixed table names.
    for (uint16_t entry : out) ASSERT_LT(entry, TABLE_CELLS);
    // Guards against a chain that runs without errors yet moves nothing.
    EXPECT_NE(out, identity_table());
}

}  // namespace
