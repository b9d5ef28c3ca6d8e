// The generators run as programs: every byte they print, their exit
// statuses, and the tables they leave behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "generator_tables.hpp"
#include "run_program.hpp"

namespace {

// Runs three table generators as separate programs and checks what a caller can see: exit status,
// printed text and the file written. Most tests walk a list of cases or programs, start one run
// per case through run_program, and compare the result with literal text, with chosen table
// entries, or with a table computed in this process. The statuses form one scheme: 0 for a
// finished table, 1 for usage, 2 for an output that cannot be created, 3 for a failed write. Tests
// share only the constants below.
const std::string SPACEGEN = SPACEGEN_PATH;
const std::string SMOKEGEN = SMOKEGEN_PATH;
const std::string HURRICANEGEN = HURRICANEGEN_PATH;

// Shared by the three usage texts. It is defined ahead of them because they are joined from it
// during start-up, and objects in one file are initialised in order of definition.
const std::string SPEED_LINES =
    "  Speed should be 30..300 (default 100)\n"
    "  Randomness should be 0..100 (default 70)\n";

// Compared whole with the program's output, so a change to a single space or line break in the
// program's text must be made here too.
const std::string SPACEGEN_USAGE =
    "\"Space flight\" table generator for VELUMIR.\n"
    "The generated table creates an effect of flying forward through a\n"
    "3-D space.\n"
    "\n"
    "Usage:  spacegen.exe outfile.tab [speed [randomness ['r']]]\n" +
    SPEED_LINES + "  Adding a fourth argument will create a backward movement.\n";

const std::string SMOKEGEN_USAGE =
    "Smoke table generator for VELUMIR.\n"
    "The generated table creates an effect of smoke rising from the burning\n"
    "wave forms.\n"
    "\n"
    "Usage:  smokegen.exe outfile.tab [speed [randomness]]\n" +
    SPEED_LINES;

const std::string HURRICANEGEN_USAGE =
    "Hurricane table generator for VELUMIR.\n"
    "The generated table looks like a sattelite view of a hurricane or\n"
    "Jupiter's red spot.\n"
    "\n"
    "Usage:  hurricanegen.exe [-s[x][y]] [-c#:#] [-r] outfile.tab [speed [randomness]]\n" +
    SPEED_LINES +
    "  -sx slows down horizontal movements\n"
    "  -sy slows down vertical movements\n"
    "  -sxy slows down all movements\n"
    "      Default is -sy.\n"
    "  -c#:# sets the center of the spiral. Should be between 0:0 and\n"
    "      319:203 (default -c106:92).\n"
    "  -r reverses the direction of rotation.\n";

// The strings are held by pointer to the constants above, which outlive every case. The exe field
// is the bare name that the usage line is expected to show.
struct usage_case {
    const std::string* program;
    std::vector<std::string> arguments;
    const std::string* usage;
    std::string exe;
};

TEST(GeneratorRuns, UsageWhenTheArgumentsDoNotFit) {
    // Covers both too few and too many arguments. The list "a 1 2 r" is one too many for smokegen,
    // though spacegen has a fourth argument. Hurricanegen's switches do not count as positional,
    // so three switches alone still lack an output file.
    const usage_case cases[] = {
        {&SPACEGEN, {}, &SPACEGEN_USAGE, "spacegen.exe"},
        {&SPACEGEN, {"a", "1", "2", "r", "extra"}, &SPACEGEN_USAGE, "spacegen.exe"},
        {&SMOKEGEN, {}, &SMOKEGEN_USAGE, "smokegen.exe"},
        {&SMOKEGEN, {"a", "1", "2", "r"}, &SMOKEGEN_USAGE, "smokegen.exe"},
        {&HURRICANEGEN, {}, &HURRICANEGEN_USAGE, "hurricanegen.exe"},
        {&HURRICANEGEN, {"-sx", "-c1:2", "-r"}, &HURRICANEGEN_USAGE, "hurricanegen.exe"},
        {&HURRICANEGEN, {"a", "1", "2", "3"}, &HURRICANEGEN_USAGE, "hurricanegen.exe"},
    };
    for (const auto& c : cases) {
        scratch_directory dir;
        run_options options;
        // The program is told it was started by a full backslash path, while the expected text
        // holds only the name after the last backslash.
        options.argv0 = "C:\\VELUMIR\\" + c.exe;
        // The argument "a" is a relative name, so a table created by mistake would land in this
        // directory and be found by the emptiness check.
        options.working_directory = dir.path.string();
        const program_run run = run_program(*c.program, c.arguments, options);
        EXPECT_EQ(run.status, 1) << c.exe;
        EXPECT_EQ(run.output, *c.usage) << c.exe;
        EXPECT_TRUE(std::filesystem::is_empty(dir.path)) << "no file may be touched";
    }
}

// Counterpart of the backslash case: only backslashes shorten the name shown, so a path with
// forward slashes appears unchanged.
TEST(GeneratorRuns, UsageLineShowsAForwardSlashPathWhole) {
    run_options options;
    options.argv0 = "/opt/tools/smokegen";
    const program_run run = run_program(SMOKEGEN, {}, options);
    EXPECT_NE(run.output.find("Usage:  /opt/tools/smokegen outfile.tab"), std::string::npos) << run.output;
}

struct success_case {
    const std::string* program;
    std::vector<std::string> arguments;  // "OUT" stands for the output path
    std::string announce;                // "OUT" stands for the output path
    // Pairs of cell index and expected value, both counted as row * 320 + column. With
    // hurricanegen, cell 92 * 320 + 116 holds 29236, which is row 91, column 116, one row up;
    // reversed it holds 29876, one row down. An empty list leaves only the messages and table size
    // checked.
    std::vector<std::pair<size_t, uint16_t>> entries;
};

// Used for the arguments and the expected announcement alike, so both name the same file.
std::string with_output(const std::string& text, const std::string& output) { return replaced(text, "OUT", output); }

TEST(GeneratorRuns, CompleteTables) {
    // Numbers wrap to 16 bits before they are clamped: 4294967396 is 2^32 + 100 and gives 100,
    // 65537 gives 1, and -65436 gives 100. Text without digits, such as "abc", ends at the lower
    // limit of 30. A bare -c sets the centre's column to 0 and leaves its row at 92.
    const success_case cases[] = {
        {&SPACEGEN, {"OUT"}, "Generating table OUT with speed=100 and randomness=70\n", {{0, 3537}, {3, 3540}}},
        {&SPACEGEN, {"OUT", "20", "-1"}, "Generating table OUT with speed=30 and randomness=0\n", {}},
        {&SPACEGEN, {"OUT", "100", "0", ""}, "Generating table OUT with reverse speed=100 and randomness=0\n",
         {{0, 0}, {102 * 320 + 160, 32800}, {50 * 320 + 200, 13965}}},
        {&SPACEGEN, {"OUT", "4294967396", "65537", "r"}, "Generating table OUT with reverse speed=100 and randomness=1\n", {}},
        // The low 16 bits as a signed number: 40000 is -25536, clamped to 30.
        {&SPACEGEN, {"OUT", "40000", "65636"}, "Generating table OUT with speed=30 and randomness=100\n", {}},
        {&SMOKEGEN, {"OUT", "abc", "101"}, "Generating table OUT with speed=30 and randomness=100\n", {}},
        {&SMOKEGEN, {"OUT", "30", "0"}, "Generating table OUT with speed=30 and randomness=0\n", {{10 * 320 + 1, 2880}}},
        {&SMOKEGEN, {"OUT", "+150", "-65436"}, "Generating table OUT with speed=150 and randomness=100\n", {}},
        {&HURRICANEGEN, {"OUT"}, "Generating table OUT with speed=100 and randomness=70 around 106:92\n", {{0, 630}}},
        // Switches before, between and after the positional arguments.
        {&HURRICANEGEN, {"-s", "OUT", "100", "-c106:92", "0"},
         "Generating table OUT with speed=100 and randomness=0 around 106:92\n", {{92 * 320 + 116, 29236}}},
        {&HURRICANEGEN, {"OUT", "100", "0", "-s", "-rx"},
         "Generating table OUT with speed=100 and randomness=0 around 106:92\n", {{92 * 320 + 116, 29876}}},
        {&HURRICANEGEN, {"-c500:-3", "OUT", "-5"}, "Generating table OUT with speed=30 and randomness=70 around 319:0\n", {}},
        {&HURRICANEGEN, {"-sx", "OUT", "-sy", "300", "0", "-c"},
         "Generating table OUT with speed=300 and randomness=0 around 0:92\n", {}},
    };
    for (const auto& c : cases) {
        scratch_directory dir;
        const std::string output = dir.file("out.tab");
        std::vector<std::string> arguments;
        for (const auto& argument : c.arguments) arguments.push_back(with_output(argument, output));
        const program_run run = run_program(*c.program, arguments);
        const std::string announce = with_output(c.announce, output);
        EXPECT_EQ(run.status, 0) << announce;
        EXPECT_EQ(run.output, announce + generating_lines_and_done()) << announce;
        const auto entries = decode_table_bytes(read_file_bytes(output));
        // 320 columns by 204 rows. This has to stop the test on a mismatch, because the next line
        // indexes the entries without a bounds check.
        ASSERT_EQ(entries.size(), 65280u) << announce;
        for (const auto& [index, value] : c.entries) EXPECT_EQ(entries[index], value) << announce << " entry " << index;
    }
}

// The tables that the page and the library hold in memory are the
// programs' own, clamps and switches included.
TEST(GeneratorRuns, TheCoreMakesTheProgramsTables) {
    // Matched with -sxy although only slow_x is set, so it relies on slow_y being on by default,
    // as the usage text says of -sy.
    hurricane_switches slowed_both;
    slowed_both.slow_x = true;
    slowed_both.center_x = 160;
    slowed_both.center_y = 102;
    slowed_both.reverse = true;
    // Left outside the grid on purpose: the table function must itself bring 500:-3 to 319:0, as
    // the program does. The speeds 20 and -5 and the randomness 101 below test the same for the
    // other limits.
    hurricane_switches off_grid;
    off_grid.center_x = 500;
    off_grid.center_y = -3;
    const struct {
        const std::string* program;
        std::vector<std::string> arguments;
        // A function rather than a finished table, so each table is built only when its case is
        // reached.
        std::function<table_entries()> table;
    } cases[] = {
        {&SPACEGEN, {"OUT"}, [] { return space_table(DEFAULT_SPEED, DEFAULT_RANDOMNESS, false); }},
        {&SPACEGEN, {"OUT", "150", "40", "r"}, [] { return space_table(150, 40, true); }},
        {&SPACEGEN, {"OUT", "20", "101"}, [] { return space_table(20, 101, false); }},
        {&SMOKEGEN, {"OUT"}, [] { return smoke_table(DEFAULT_SPEED, DEFAULT_RANDOMNESS); }},
        {&SMOKEGEN, {"OUT", "300", "100"}, [] { return smoke_table(300, 100); }},
        {&HURRICANEGEN, {"OUT"}, [] { return hurricane_table({}, DEFAULT_SPEED, DEFAULT_RANDOMNESS); }},
        {&HURRICANEGEN, {"-sxy", "-c160:102", "-r", "OUT", "200"}, [=] { return hurricane_table(slowed_both, 200, 70); }},
        {&HURRICANEGEN, {"-c500:-3", "OUT", "-5", "0"}, [=] { return hurricane_table(off_grid, -5, 0); }},
    };
    for (const auto& c : cases) {
        scratch_directory dir;
        const std::string output = dir.file("out.tab");
        std::vector<std::string> arguments;
        for (const auto& argument : c.arguments) arguments.push_back(with_output(argument, output));
        ASSERT_EQ(run_program(*c.program, arguments).status, 0) << *c.program;
        // Compares all entries, including cases with randomness above 0, so program and library
        // must draw the same random sequence.
        EXPECT_EQ(decode_table_bytes(read_file_bytes(output)), c.table()) << *c.program << " " << c.arguments.size();
    }
}

// Two runs write to different names, so only the table bytes are compared, not the printed lines
// that contain the path.
TEST(GeneratorRuns, SameArgumentsSameBytes) {
    scratch_directory dir;
    for (const std::string* program : {&SPACEGEN, &SMOKEGEN, &HURRICANEGEN}) {
        ASSERT_EQ(run_program(*program, {dir.file("a.tab"), "123", "45"}).status, 0);
        ASSERT_EQ(run_program(*program, {dir.file("b.tab"), "123", "45"}).status, 0);
        EXPECT_EQ(read_file_bytes(dir.file("a.tab")), read_file_bytes(dir.file("b.tab"))) << *program;
    }
}

TEST(GeneratorRuns, UncreatableOutput) {
    for (const std::string* program : {&SPACEGEN, &SMOKEGEN, &HURRICANEGEN}) {
        const program_run run = run_program(*program, {"/nonexistent-dir/out.tab", "100"});
        EXPECT_EQ(run.status, 2) << *program;
        // The error is the entire output, so the file must be opened before the "Generating table"
        // line is printed.
        EXPECT_EQ(run.output, "*** Failed to create output file /nonexistent-dir/out.tab\n") << *program;
    }
}

TEST(GeneratorRuns, FullDevice) {
    for (const std::string* program : {&SPACEGEN, &SMOKEGEN, &HURRICANEGEN}) {
        // On Linux this device opens normally but fails writes for lack of space, which gets the
        // program past the create error and into the write error.
        const program_run run = run_program(*program, {"/dev/full"});
        EXPECT_EQ(run.status, 3) << *program;
        // Only the start is compared, because hurricanegen goes on with " around 106:92".
        EXPECT_EQ(run.output.rfind("Generating table /dev/full with speed=100 and randomness=70", 0), 0u) << run.output;
        // Guards the subtraction below, which would wrap around if the output were shorter than
        // the message.
        ASSERT_GE(run.output.size(), WRITE_ERROR.size());
        EXPECT_EQ(run.output.substr(run.output.size() - WRITE_ERROR.size()), WRITE_ERROR) << *program;
        EXPECT_NE(run.output.find("...\r\n***"), std::string::npos) << "the error stands on a line of its own";
        EXPECT_EQ(run.output.find("Done."), std::string::npos) << *program;
    }
}

// A file-size limit just below a whole table: every entry is accepted by the
// stream, and only the flush on closing fails. That must not pass as success,
// and no part of a table may be left behind.
TEST(GeneratorRuns, FailureOfTheLastFlush) {
    for (const std::string* program : {&SPACEGEN, &SMOKEGEN, &HURRICANEGEN}) {
        // Exceeding the limit raises SIGXFSZ, which by default kills the process; when ignored,
        // the write fails with an error instead. Both starts must end in the same status 3.
        for (bool ignored : {false, true}) {
            scratch_directory dir;
            const std::string output = dir.file("out.tab");
            run_options options;
            // 65280 entries of two bytes make 130560 bytes, so the limit cuts off only the last
            // 560.
            options.file_size_limit = 130000;
            options.ignore_sigxfsz = ignored;
            const program_run run = run_program(*program, {output}, options);
            EXPECT_EQ(run.status, 3) << *program;
            // Takes the first line from the output itself, since its wording differs by program.
            // Without a newline, npos + 1 wraps to 0, the line is empty and the comparison below
            // fails.
            const std::string announce = run.output.substr(0, run.output.find('\n') + 1);
            // All 204 rows of progress are expected before the error, which shows that the failure
            // came after the last row.
            EXPECT_EQ(run.output, announce + progress_lines("Generating", 204) + WRITE_ERROR) << *program;
            EXPECT_EQ(dir.names(), std::vector<std::string>{}) << "no partial table, no temporary file";
        }
    }
}

}  // namespace
