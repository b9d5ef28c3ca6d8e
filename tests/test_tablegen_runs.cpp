// tablegen run as a program: what it prints, the tables it writes, and how
// it refuses statements it cannot use.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "run_program.hpp"
#include "table_support.hpp"

namespace {

const std::string TABLEGEN = TABLEGEN_PATH;
const std::string EFFECTS = EFFECTS_DIRECTORY;

// The progress lines show only on a terminal (test_tablegen_options_runs.cpp).
TEST(TablegenRuns, AnnounceDoneAndSummary) {
    scratch_directory dir;
    const std::string out = dir.file("out.tab");
    const program_run run = run_program(TABLEGEN, {"-edx = 1", "-w", "clamp", out, "-e", "dy = 0.5; # half"});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output, "Generating table " + out + " from 2 statements, edges clamp, rounding nearest, seed 1\n" +
                              done_line() +
                              "Cells wrapped: 0, clamped: 523, not finite: 0; mean motion 1.12 cells, longest "
                              "1.12 cells\n");
    const auto table = decode_table_bytes(read_file_bytes(out));
    ASSERT_EQ(table.size(), 65280u);
    EXPECT_EQ(entry_at(table, 0, 0), cell_index(0, 0)) << "clamped at column 0 and row 0";
    EXPECT_EQ(entry_at(table, 10, 20), cell_index(9, 19)) << "a motion of -0.5 rounds away from zero: row 19";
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
    // Several -f files, each in its place: k from a.eff, then b.eff's dx.
    write_file_bytes(dir.file("b.eff"), {'d', 'x', ' ', '=', ' ', 'k', ' ', '+', ' ', '1', '\n'});
    ASSERT_EQ(run_program(TABLEGEN, {"-f", dir.file("a.eff"), "-f", dir.file("b.eff"), out}).status, 0);
    EXPECT_EQ(entry_at(decode_table_bytes(read_file_bytes(out)), 10, 10), cell_index(7, 10));
}

// The usage line as --help shows it, and every refusal of the command line
// after its one line: from "Usage:  " to the first option's line.
std::string usage_text(const std::string& program) {
    const std::string help = run_program(program, {"--help"}).output;
    const size_t start = help.find("Usage:  ");
    return help.substr(start, help.find("\n  -", start) + 1 - start);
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
    const auto write_text = [&](const std::string& name, const std::string& text) {
        write_file_bytes(dir.file(name), std::vector<uint8_t>(text.begin(), text.end()));
        return dir.file(name);
    };
    const std::string nul = write_text("nul.eff", std::string("rot = 0.1\nzoom = 1\0.2\n", 21));
    const std::string bom = write_text("bom.eff", "\xef\xbb\xbfrot = 0.1\n");
    const std::string cr = write_text("cr.eff", "rot = 0.1\rzoom = 2\r");
    const std::string escape = write_text("escape.eff", "# colours\nrot = \x1b[31mfoo\n");
    std::string long_statement = "zoom = 1";
    while (long_statement.size() < 25000) long_statement += " + 0";
    const std::string too_long = write_text("long.eff", "rot = 0.1\n" + long_statement + "\n");
    // A path of about 1000 bytes must not cut "line N:" from the message.
    std::filesystem::path deep = dir.path;
    for (int i = 0; i < 4; ++i) deep /= std::string(240, 'd');
    std::filesystem::create_directories(deep);
    const std::string far = (deep / "x.eff").string();
    write_file_bytes(far, {'r', 'o', 't', ' ', '=', ' ', 'b', 'a', 'r', '\n'});
    const std::string usage = usage_text(TABLEGEN);
    const struct {
        std::vector<std::string> arguments;
        std::string output;
    } cases[] = {
        // A read-only name, however the library lets it be spelled.
        {{"-e", "x\v= 0", "-e", "srcx = x", out},
         with_caret("*** Assignment to the read-only \"x\" at position 1 of -e 1: ", "x\\x0b= 0", 0)},
        {{"-e", "zoom = 1 ? (ang = 1) : 2", out},
         with_caret("*** Assignment to the read-only \"ang\" at position 13 of -e 1: ", "zoom = 1 ? (ang = 1) : 2", 12)},
        // Every statement assigns something.
        {{"-e", "zoom == 1.02", out},
         with_caret("*** Nothing assigned (\"==\" compares, \"=\" assigns) at position 6 of -e 1: ", "zoom == 1.02", 5)},
        {{"-e", "zoom = 1.02", "-e", "x + 1", out},
         with_caret("*** Nothing assigned at position 1 of -e 2: ", "x + 1", 0)},
        // Text that would act on the terminal is shown as escapes.
        {{"-f", escape, out},
         with_caret("*** Invalid non printable characters found in expression/identifer at position 7 of " + escape +
                        " line 2: ",
                    "rot = \\x1b[31mfoo", 6)},
        {{"-f", nul, out}, with_caret("*** NUL byte at position 9 of " + nul + " line 2: ", "zoom = 1\\0.2", 8)},
        {{"-f", bom, out},
         with_caret("*** UTF-8 byte-order mark at position 1 of " + bom + " line 1: ", "\\xef\\xbb\\xbfrot = 0.1", 0)},
        {{"-f", cr, out},
         with_caret("*** Carriage return without a line feed at position 10 of " + cr + " line 1: ",
                    "rot = 0.1\\rzoom = 2\\r", 9)},
        {{"-e", "srcx = 1e400", out}, with_caret("*** Number \"1e400\" is out of range at position 8 of -e 1: ", "srcx = 1e400", 7)},
        {{"-e", "zoom = sin(1, 2)", out},
         with_caret("*** Too many parameters for function \"sin\" at position 16 of -e 1: ", "zoom = sin(1, 2)", 15)},
        // A statement the library cannot take says so in a short line.
        {{"-f", too_long, out},
         "*** Statement longer than the expression library's limit of 19999 characters (25000) in " + too_long +
             " line 2: " + long_statement.substr(0, 100) + "...\n"},
        {{"-f", far, out}, with_caret("*** Unknown name \"bar\" at position 7 of " + far + " line 1: ", "rot = bar", 6)},
        {{"-e", "rot = pi/ * 2", out},
         with_caret("*** Unexpected operator \"*\" at position 11 of -e 1: ", "rot = pi/ * 2", 10)},
        {{"-e", "zoom = 2; rot = foo", out}, with_caret("*** Unknown name \"foo\" at position 7 of -e 1: ", "rot = foo", 6)},
        {{"-e", "rot = sin(2 +", out},
         with_caret("*** Unexpected end of expression at position 14 of -e 1: ", "rot = sin(2 +", 13)},
        {{"-e", "y = 1", out}, with_caret("*** Assignment to the read-only \"y\" at position 1 of -e 1: ", "y = 1", 0)},
        {{"-f", missing, out}, "*** Failed to read effect file " + missing + ": No such file or directory\n"},
        {{"-f", dir.path.string(), out}, "*** Failed to read effect file " + dir.path.string() + ": Is a directory\n"},
        {{"-f", big, out}, "*** Effect file " + big + " is larger than 64 KiB\n"},
        // The command line's refusals are followed by the usage line.
        {{"-w", "round", out}, "*** Unknown edge rule \"round\" for -w: wrap, clamp, zero or self\n" + usage},
        {{"-r", "floor", out}, "*** Unknown rounding \"floor\" for -r: nearest or dither\n" + usage},
        {{"-s", "1x", out}, "*** Seed \"1x\" for -s is no whole number from 0 to 18446744073709551615\n" + usage},
        {{out, "-e"}, "*** Option -e needs a value\n" + usage},
        {{"-x", out}, "*** Unknown option -x\n" + usage},
    };
    for (const auto& c : cases) {
        const program_run run = run_program(TABLEGEN, c.arguments);
        EXPECT_EQ(run.status, 1) << c.output;
        EXPECT_EQ(run.output, c.output);
        EXPECT_FALSE(std::filesystem::exists(out)) << c.output;
    }
}

}  // namespace

// The usage text's synopsis is the README's: both say that -e and -f may
// be given again.
TEST(TablegenRuns, TheUsageSynopsisIsTheReadmes) {
    // Its lines as one, the blanks that continue them as one blank.
    std::string synopsis;
    for (const char c : usage_text(TABLEGEN).substr(8)) {
        const char shown = c == '\n' ? ' ' : c;
        if (shown != ' ' || (!synopsis.empty() && synopsis.back() != ' ')) synopsis += shown;
    }
    while (!synopsis.empty() && synopsis.back() == ' ') synopsis.pop_back();
    synopsis = replaced(synopsis, TABLEGEN, "tablegen");
    const std::vector<uint8_t> bytes = read_file_bytes(EFFECTS + "/../README.md");
    const std::string readme(bytes.begin(), bytes.end());
    const std::string heading = "\n## tablegen\n\n```\n";
    const size_t section = readme.find(heading);
    ASSERT_NE(section, std::string::npos);
    const size_t line = section + heading.size();
    EXPECT_EQ(synopsis, readme.substr(line, readme.find('\n', line) - line));
    EXPECT_NE(synopsis.find("[-f EFFECT_FILE]..."), std::string::npos) << synopsis;
}

// round() takes every half away from zero, a negative one too, and keeps
// what is whole: through tablegen's tables, each case moves the cells by
// round(value), read off a cell in the middle.
TEST(TablegenRuns, RoundTakesEveryHalfAwayFromZero) {
    const struct {
        const char* expression;
        int whole;
    } cases[] = {
        {"round(-2.5)", -3}, {"round(2.5)", 3}, {"round(-0.5)", -1}, {"round(0.5)", 1}, {"round(-1.5)", -2},
        {"round(-2.4999999999999996)", -2},
        // Below a half by the last bit: floor(value + 0.5) would give 1.
        {"round(0.49999999999999994)", 0}, {"round(-0.49999999999999994)", 0},
        // Whole already, where value + 0.5 is no double.
        {"round(4503599627370497) - 4503599627370497", 0},
    };
    for (const auto& c : cases) {
        scratch_directory dir;
        const std::string statement = std::string("srcx = x + ") + c.expression;
        ASSERT_EQ(run_program(TABLEGEN, {"-e", statement, dir.file("r.tab")}).status, 0) << statement;
        EXPECT_EQ(entry_at(decode_table_bytes(read_file_bytes(dir.file("r.tab"))), 160, 100),
                  cell_index(static_cast<int16_t>(160 + c.whole), 100))
            << statement;
    }
}

// What a run prints when it goes on: warnings, and the summary of what
// the edge rule did.
TEST(TablegenRuns, WarningsAndSummariesAsExactLines) {
    const std::string summary_head = "Cells wrapped: ";
    const struct {
        std::vector<std::string> arguments;
        std::string before_announce, summary;
    } cases[] = {
        {{"-e", "zoon = 1.02"}, "zoon: assigned but never used; did you mean zoom?\n",
         "Cells wrapped: 0, clamped: 0, not finite: 0; mean motion 0.00 cells, longest 0.00 cells\n"},
        {{"-e", "srcx = x + 500", "-w", "zero"}, "",
         "Cells wrapped: 0, clamped: 0, not finite: 0, sent to cell 0: 65280; mean motion 500.00 cells, longest 500.00 "
         "cells\n"},
        {{"-e", "srcx = x + 500", "-w", "self"}, "",
         "Cells wrapped: 0, clamped: 0, not finite: 0, kept in place: 65280; mean motion 500.00 cells, longest 500.00 "
         "cells\n"},
        {{"-e", "srcx = x < 10 ? sqrt(-1) : x; dy = y < 100 ? 0 : 300", "-w", "zero"}, "",
         "Cells wrapped: 0, clamped: 0, not finite: 2040, sent to cell 0: 34280; mean motion 152.94 cells, longest "
         "300.00 cells\n"},
        {{"-e", "srcx = 1e300"}, "",
         "Cells wrapped: 65280, clamped: 0, not finite: 0; mean motion 1e+300 cells, longest 1e+300 cells\n"},
    };
    for (const auto& c : cases) {
        scratch_directory dir;
        std::vector<std::string> arguments = c.arguments;
        arguments.push_back(dir.file("out.tab"));
        const program_run run = run_program(TABLEGEN, arguments);
        EXPECT_EQ(run.status, 0) << run.output;
        const size_t announce = run.output.find("Generating table ");
        EXPECT_EQ(run.output.substr(0, announce), c.before_announce);
        const size_t summary = run.output.find(summary_head);
        ASSERT_NE(summary, std::string::npos) << run.output;
        EXPECT_EQ(run.output.substr(summary), c.summary);
    }
}

// Effect files up to the limit, and just past it: their statements are
// joined in groups the expression library can take.
TEST(TablegenRuns, EffectFilesUpToSixtyFourKibibytes) {
    // Statements of names given again and again, then one line that turns
    // them into the identity only if every one ran, in order.
    const auto effect_of_size = [](size_t size) {
        std::string text;
        int last = 0;
        for (int i = 0; text.size() + 80 < size; ++i) {
            text += "k" + std::to_string(i % 300) + " = " + std::to_string(i) + "\n";
            if (i % 300 == 11) last = i;
        }
        text += "srcx = x + k11 - " + std::to_string(last) + "\n#";
        text.append(size - text.size(), '#');
        return text;
    };
    for (size_t size : {size_t{60 * 1024}, size_t{64 * 1024}}) {
        scratch_directory dir;
        const std::string text = effect_of_size(size);
        ASSERT_EQ(text.size(), size);
        write_file_bytes(dir.file("big.eff"), std::vector<uint8_t>(text.begin(), text.end()));
        // The limit is each file's: the same file twice is 128 KiB in all.
        for (const int files : {1, 2}) {
            std::vector<std::string> arguments;
            for (int i = 0; i < files; ++i) arguments.insert(arguments.end(), {"-f", dir.file("big.eff")});
            arguments.push_back(dir.file("out.tab"));
            const program_run run = run_program(TABLEGEN, arguments);
            ASSERT_EQ(run.status, 0) << run.output.substr(0, 300);
            EXPECT_EQ(decode_table_bytes(read_file_bytes(dir.file("out.tab"))), identity_table()) << size;
        }
    }
    scratch_directory dir;
    const std::string text = effect_of_size(64 * 1024) + "\n";
    write_file_bytes(dir.file("big.eff"), std::vector<uint8_t>(text.begin(), text.end()));
    const program_run run = run_program(TABLEGEN, {"-f", dir.file("big.eff"), dir.file("out.tab")});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, "*** Effect file " + dir.file("big.eff") + " is larger than 64 KiB\n");
}

// An output named like an effect file is a forgotten -f: refused before
// anything is read or made, whether the file exists or not.
TEST(TablegenRuns, AnOutputThatLooksLikeAnEffectFileIsRefused) {
    for (const char* name : {"whirl.eff", "new.EFF", "a.tab.eff"}) {
        scratch_directory dir;
        const std::string output = dir.file(name);
        if (std::string(name) == "whirl.eff") write_file_bytes(output, {'r', 'o', 't', '=', '1', '\n'});
        const std::vector<std::string> before = dir.names();
        const program_run run = run_program(TABLEGEN, {"-e", "rot = 1", output});
        EXPECT_EQ(run.status, 2) << name;
        EXPECT_EQ(run.output, "*** Output file " + output + " looks like an effect file; use -f to read it\n");
        EXPECT_EQ(dir.names(), before) << name;
        if (!before.empty()) {
            EXPECT_EQ(read_file_bytes(output), (std::vector<uint8_t>{'r', 'o', 't', '=', '1', '\n'}));
        }
    }
}

// A name that is only an extension has none, by the rule of every program
// (a leading dot starts none): refused as tablepreview refuses ".gif",
// before anything is made, rather than written as a page or a table named
// like a kind.
TEST(TablegenRuns, ANameThatIsOnlyAnExtensionIsRefused) {
    for (const char* name : {".html", ".HTML", ".tab", ".eff", "..html"}) {
        scratch_directory dir;
        const std::string output = dir.file(name);
        const program_run run = run_program(TABLEGEN, {"-e", "dx = 1", output});
        EXPECT_EQ(run.status, 1) << name;
        EXPECT_EQ(run.output, "*** Output file " + output + " is a name without an extension (a leading dot starts none)\n");
        EXPECT_EQ(dir.names(), std::vector<std::string>{}) << name;
    }
    // A hidden file of another extension is an ordinary table's name.
    scratch_directory dir;
    EXPECT_EQ(run_program(TABLEGEN, {"-e", "dx = 1", dir.file(".whirl.tab")}).status, 0);
}

// A file that cannot be opened: the message says why in the system's words.
TEST(TablegenRuns, AFailedOpenNamesTheSystemsReason) {
    scratch_directory dir;
    chmod(dir.path.c_str(), 0777);
    write_file_bytes(dir.file("a.eff"), {'r', 'o', 't', '=', '1', '\n'});
    chmod(dir.file("a.eff").c_str(), 0);
    run_options options;
    options.as_nobody = true;
    const program_run run = run_program(TABLEGEN, {"-f", dir.file("a.eff"), dir.file("out.tab")}, options);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, "*** Failed to read effect file " + dir.file("a.eff") + ": Permission denied\n");
}
