// tableconvert run as a program: what it prints, and how it refuses files
// it cannot read without creating or touching the output.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "run_program.hpp"
#include "table_support.hpp"

namespace {

const std::string TABLECONVERT = TABLECONVERT_PATH;

TEST(TableconvertRuns, AnnounceDoneAndSummary) {
    scratch_directory dir;
    const std::string table = dir.file("a.tab"), npy = dir.file("a.npy"), back = dir.file("b.TAB");
    std::vector<uint16_t> entries = shifted_table(1, 1);
    entries[9] = 65280;
    write_file_bytes(table, table_bytes(entries));
    const program_run there = run_program(TABLECONVERT, {"-k", "field", table, npy});
    ASSERT_EQ(there.status, 0) << there.output;
    EXPECT_EQ(there.output, "Converting " + table + " (table) into " + npy +
                                " (numpy field of sources, float32 (204, 320, 2))\n" + done_line() +
                                "Cells rounded: 0, wrapped: 0, clamped: 0, not finite: 0\n");
    const program_run back_again = run_program(TABLECONVERT, {"-kentries", npy, back});
    ASSERT_EQ(back_again.status, 0) << back_again.output;
    EXPECT_EQ(back_again.output.rfind("Switch -k applies to a .npy output only and is ignored\n", 0), 0u);
    EXPECT_EQ(read_file_bytes(back), read_file_bytes(table));

    // An entry outside the grid cannot go into an ST map: -w decides, and
    // the summary counts it.
    const program_run map = run_program(TABLECONVERT, {"-w", "clamp", table, dir.file("map.png")});
    ASSERT_EQ(map.status, 0) << map.output;
    EXPECT_NE(map.output.find("Cells rounded: 0, wrapped: 0, clamped: 1, not finite: 0\n"), std::string::npos)
        << map.output;
}

TEST(TableconvertRuns, UnreadableInputsAndUsageErrors) {
    scratch_directory dir;
    const std::string good = dir.file("good.tab"), out = dir.file("out.npy");
    write_file_bytes(good, table_bytes(identity_table()));
    const std::string short_table = dir.file("short.tab"), eight_bit = dir.file("eight.png"), text = dir.file("t.npy");
    write_file_bytes(short_table, std::vector<uint8_t>(1000, 0));
    write_file_bytes(text, {'h', 'e', 'l', 'l', 'o', '!', '!', '!', '!', '!', '!'});
    ASSERT_EQ(std::system(("convert -size 320x204 xc:gray -depth 8 PNG24:" + eight_bit).c_str()), 0);
    const std::string missing = dir.file("missing.flo");
    const std::string folder = dir.file("folder.tab");
    std::filesystem::create_directory(folder);
    const struct {
        std::vector<std::string> arguments;
        int status;
        std::string output;
    } cases[] = {
        {{short_table, out}, 2, "*** " + short_table + " is no table: 1000 bytes, not 130560\n"},
        {{text, out}, 2, "*** " + text + " is no numpy file: wrong magic number\n"},
        {{eight_bit, out}, 2,
         "*** " + eight_bit + " is not a 16-bit PNG: 8 bits give 256 levels, which cannot name 320 columns\n"},
        {{missing, out}, 2, "*** Failed to open input file " + missing + "\n"},
        {{dir.path.string() + "/.tab", out}, 1,
         "*** " + dir.path.string() + "/.tab is a name without an extension (a leading dot starts none)\n"},
        {{good, ".npy"}, 1, "*** .npy is a name without an extension (a leading dot starts none)\n"},
        {{folder, out}, 2, "*** Failed to open input file " + folder + "\n"},
        {{good, dir.file("out.jpg")}, 1, "*** " + dir.file("out.jpg") + " must end in .tab, .npy, .flo or .png\n"},
        {{dir.file("in.bmp"), out}, 1, "*** " + dir.file("in.bmp") + " must end in .tab, .npy, .flo or .png\n"},
        {{"-w", "edge", good, out}, 1, "*** Unknown edge rule \"edge\" for -w: wrap, clamp, zero or self\n"},
        {{"-k", "both", good, out}, 1, "*** Unknown kind \"both\" for -k: entries or field\n"},
        {{"-r", "up", good, out}, 1, "*** Unknown rounding \"up\" for -r: nearest or dither\n"},
    };
    for (const auto& c : cases) {
        write_file_bytes(out, {'o', 'l', 'd'});
        const program_run run = run_program(TABLECONVERT, c.arguments);
        EXPECT_EQ(run.status, c.status) << c.output;
        EXPECT_EQ(run.output, c.output);
        EXPECT_EQ(read_file_bytes(out), (std::vector<uint8_t>{'o', 'l', 'd'})) << "untouched: " << c.output;
    }
    const program_run usage = run_program(TABLECONVERT, {good});
    EXPECT_EQ(usage.status, 1);
    EXPECT_EQ(usage.output.rfind("Table converter for VELUMIR.\n", 0), 0u);
}

}  // namespace
