// tablegen run as a program: what it prints, the tables it writes, and how
// it refuses statements it cannot use.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "run_program.hpp"
#include "table_support.hpp"

namespace {

const std::string TABLEGEN = TABLEGEN_PATH;
const std::string EFFECTS = EFFECTS_DIRECTORY;

TEST(TablegenRuns, AnnounceProgressDoneAndSummary) {
    scratch_directory dir;
    const std::string out = dir.file("out.tab");
    const program_run run = run_program(TABLEGEN, {"-edx = 1", "-w", "clamp", out, "-e", "dy = 0.5; # half"});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output, "Generating table " + out + " from 2 statements, edges clamp, rounding nearest, seed 1\n" +
                              generating_lines_and_done() +
                              "Cells wrapped: 0, clamped: 523, not finite: 0; mean motion 1.12 cells, longest "
                              "1.12 cells\n");
    const auto table = decode_table_bytes(read_file_bytes(out));
    ASSERT_EQ(table.size(), 65280u);
    EXPECT_EQ(entry_at(table, 0, 0), cell_index(0, 0)) << "clamped at column 0 and row 0";
    EXPECT_EQ(entry_at(table, 10, 20), cell_index(9, 20)) << "19.5 rounds away from zero, to 20";
    EXPECT_EQ(entry_at(table, 10, 0), cell_index(9, 0)) << "-0.5 rounds to -1, clamped to row 0";
}

// The same table as the fixed generator whose formula the statements spell.
TEST(TablegenRuns, StatementsThatSpellTheSmokeFormula) {
    scratch_directory dir;
    const std::string smoke = dir.file("smoke.tab"), formula = dir.file("formula.tab");
    ASSERT_EQ(run_program(SMOKEGEN_PATH, {smoke, "100", "0"}).status, 0);
    ASSERT_EQ(run_program(TABLEGEN, {"-e", "srcx = x - 5; srcy = y - 5", "-w", "zero", formula}).status, 0);
    EXPECT_EQ(read_file_bytes(formula), read_file_bytes(smoke));
}

TEST(TablegenRuns, EveryShippedEffectRunsAndMoves) {
    for (const char* name : {"zoom", "rotation", "drift", "whirl", "wave", "tunnel"}) {
        scratch_directory dir;
        const std::string out = dir.file("out.tab");
        const program_run run = run_program(TABLEGEN, {"-f", EFFECTS + "/" + name + ".eff", out});
        ASSERT_EQ(run.status, 0) << name << ": " << run.output;
        const auto table = decode_table_bytes(read_file_bytes(out));
        ASSERT_EQ(table.size(), 65280u) << name;
        EXPECT_LT(count_value(table, 0), 10) << name;
        EXPECT_NE(table, identity_table()) << name;
    }
}

TEST(TablegenRuns, StatementsFromOptionsAndFilesInTheirOrder) {
    scratch_directory dir;
    write_file_bytes(dir.file("a.eff"), {'k', ' ', '=', ' ', '2', '\n'});
    const std::string out = dir.file("out.tab");
    // k is defined by the file before the -e that uses it.
    ASSERT_EQ(run_program(TABLEGEN, {"-f", dir.file("a.eff"), "-e", "dx = k", out}).status, 0);
    EXPECT_EQ(entry_at(decode_table_bytes(read_file_bytes(out)), 10, 10), cell_index(8, 10));
    const program_run reversed = run_program(TABLEGEN, {"-e", "dx = k", "-f", dir.file("a.eff"), out});
    EXPECT_EQ(reversed.status, 1);
    EXPECT_EQ(reversed.output.rfind("*** Unknown name \"k\" at position 6 of -e 1: dx = k\n", 0), 0u) << reversed.output;
}

// The problem line, and a caret under the place in the statement.
std::string with_caret(const std::string& head, const std::string& statement, int position) {
    return head + statement + "\n" + std::string(head.size() + static_cast<size_t>(position), ' ') + "^\n";
}

TEST(TablegenRuns, BadInputIsRefusedAndNothingIsWritten) {
    scratch_directory dir;
    const std::string out = dir.file("out.tab");
    const std::string big = dir.file("big.eff");
    write_file_bytes(big, std::vector<uint8_t>(64 * 1024 + 1, ' '));
    const std::string missing = dir.file("missing.eff");
    const struct {
        std::vector<std::string> arguments;
        std::string output;
    } cases[] = {
        {{"-e", "rot = pi/ * 2", out},
         with_caret("*** Unexpected operator \"*\" at position 11 of -e 1: ", "rot = pi/ * 2", 10)},
        {{"-e", "zoom = 2; rot = foo", out}, with_caret("*** Unknown name \"foo\" at position 7 of -e 1: ", "rot = foo", 6)},
        {{"-e", "y = 1", out}, with_caret("*** Assignment to the read-only \"y\" at position 1 of -e 1: ", "y = 1", 0)},
        {{"-f", missing, out}, "*** Failed to read effect file " + missing + ": No such file or directory\n"},
        {{"-f", dir.path.string(), out}, "*** Failed to read effect file " + dir.path.string() + ": Is a directory\n"},
        {{"-f", big, out}, "*** Effect file " + big + " is larger than 64 KiB\n"},
        {{"-w", "round", out}, "*** Unknown edge rule \"round\" for -w: wrap, clamp, zero or self\n"},
        {{"-r", "floor", out}, "*** Unknown rounding \"floor\" for -r: nearest or dither\n"},
        {{"-s", "1x", out}, "*** Seed \"1x\" for -s is no whole number from 0 to 18446744073709551615\n"},
        {{out, "-e"}, "*** Option -e needs a value\n"},
        {{"-q", out}, "*** Unknown option -q\n"},
    };
    for (const auto& c : cases) {
        const program_run run = run_program(TABLEGEN, c.arguments);
        EXPECT_EQ(run.status, 1) << c.output;
        EXPECT_EQ(run.output, c.output);
        EXPECT_FALSE(std::filesystem::exists(out)) << c.output;
    }
    for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{{}, {"a.tab", "b.tab"}}) {
        const program_run usage = run_program(TABLEGEN, arguments);
        EXPECT_EQ(usage.status, 1);
        EXPECT_EQ(usage.output.rfind("Formula table generator for VELUMIR.\n", 0), 0u) << usage.output;
    }
}

}  // namespace
