// What --help says a number may be, held to what the program takes: each
// row names the range as the help writes it, the values at its ends that a
// run takes, and the values just past them that it refuses in a line
// (status 1) before any work. A help that says one range while the program
// takes another fails its row.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run_program.hpp"

namespace {

const std::string TABLEGEN = TABLEGEN_PATH;

struct range_case {
    std::string program;
    std::string option;                 // the option, as the help shows it
    std::string help_words;             // how the help says the range
    std::vector<std::string> before;    // the words before the value ("-z" or "scale")
    std::vector<std::string> after;     // the words after it: tables and the output
    std::vector<std::string> taken;     // values at the ends of the range
    std::vector<std::string> refused;   // values just past them
};

std::vector<std::string> joined(std::vector<std::string> words, const std::string& value,
                                const std::vector<std::string>& after) {
    if (!words.empty() && words.back().size() == 2 && words.back()[0] == '-' && words.back() != "--") {
        words.back() += value;  // glued on: a negative value stays a value
    } else {
        words.push_back(value);
    }
    words.insert(words.end(), after.begin(), after.end());
    return words;
}

// The help's text on one line: a range may be wrapped.
std::string help_of(const std::string& program) {
    std::string text = run_program(program, {"--help"}).output;
    std::string flat;
    for (char c : text) {
        if (c == '\n' || c == ' ') {
            if (!flat.empty() && flat.back() != ' ') flat += ' ';
        } else {
            flat += c;
        }
    }
    return flat;
}

TEST(HelpRanges, EveryRangeTheHelpGivesIsTheOneTheProgramTakes) {
    scratch_directory dir;
    const std::string table = dir.file("r.tab"), a = dir.file("a.png"), b = dir.file("b.png");
    ASSERT_EQ(run_program(TABLEGEN, {"-q", "-e", "rot = 0.05", table}).status, 0);
    ASSERT_EQ(run_program(TABLEPREVIEW_PATH, {"-q", "-s", "-f1", table, a}).status, 0);
    ASSERT_EQ(run_program(TABLEPREVIEW_PATH, {"-q", "-s", "-f2", table, b}).status, 0);
    const std::string gif = dir.file("o.gif"), png = dir.file("o.png"), out = dir.file("o.tab");
    const std::string SEEDS = "18446744073709551615", PAST_SEEDS = "18446744073709551616";
    const std::string P = TABLEPREVIEW_PATH, M = TABLEMATH_PATH, C = TABLECONVERT_PATH, F = TABLEFLOW_PATH;
    const range_case cases[] = {
        {P, "-f", "1 to 1000", {"-q", "-s", "-z1", "-f"}, {table, png}, {"1", "1000"}, {"0", "1001"}},
        {P, "-z", "1 to 4", {"-q", "-f1", "-z"}, {table, gif}, {"1", "4"}, {"0", "5"}},
        {P, "-r", "1 to 120", {"-q", "-f1", "-z1", "-r"}, {table, gif}, {"1", "120"}, {"0", "121"}},
        {P, "-d", "1 to 100", {"-q", "-f1", "-z1", "-d"}, {table, gif}, {"1", "100"}, {"0", "101"}},
        {P, "-n", "1 to 400", {"-q", "-n"}, {table, png}, {"1", "400"}, {"0", "401"}},
        {P, "-a", "4 to 64", {"-q", "-a"}, {table, png}, {"4", "64"}, {"3", "65"}},
        {TABLEGEN, "-s", "0 to 2^64 - 1", {"-q", "-e", "dx = rand()", "-s"}, {out}, {"0", SEEDS}, {"-1", PAST_SEEDS}},
        {C, "-s", "0 to 2^64 - 1", {"-q", "-rdither", "-s"}, {table, out}, {"0", SEEDS}, {"-1", PAST_SEEDS}},
        {C, "-d", "above 0, at most 32768", {"-q", "-d"}, {table, png}, {"0.000001", "32768"}, {"0", "32768.01"}},
        {M, "-s", "0 to 2^64 - 1", {"-q", "-s"}, {"mask", a, table, "fold-x", out}, {"0", SEEDS}, {"-1", PAST_SEEDS}},
        {M, "-d", "above 0, at most 32768, at most 6 decimals", {"-q", "-o", png, "-d"}, {"then", table, "fold-x"},
         {"0.000001", "32768"}, {"0", "0.0000001", "32768.01"}},
        {M, "repeat", "N = 1..10000", {"-q", "repeat"}, {table, out}, {"1", "10000"}, {"0", "10001"}},
        {M, "scale", "K = -100..100", {"-q", "scale"}, {table, out}, {"-100", "100"}, {"-100.5", "100.5"}},
        {M, "blend", "P = 0..100", {"-q", "blend"}, {table, "fold-x", out}, {"0", "100"}, {"-1", "100.5"}},
        {F, "-n", "1 to 100000", {"-q", "-n"}, {a, b, out}, {"1", "100000"}, {"0", "100001"}},
        {F, "-s", "-100 to 100", {"-q", "-s"}, {a, b, out}, {"-100", "100"}, {"-100.01", "100.01"}},
        {F, "-c", "above 0, at most 1000", {"-q", "-c"}, {a, b, out}, {"0.001", "1000"}, {"0", "1000.01"}},
        {F, "-S", "the seed of the dithering (default 1)", {"-q", "-rdither", "-S"}, {a, b, out}, {"0", SEEDS}, {"-1", PAST_SEEDS}},
        {F, "-d", "above 0, at most 32768", {"-q", "-d"}, {a, b, png}, {"0.001", "32768"}, {"0", "32768.01"}},
    };
    for (const auto& c : cases) {
        const std::string row = c.program.substr(c.program.rfind('/') + 1) + " " + c.option;
        EXPECT_NE(help_of(c.program).find(c.help_words), std::string::npos) << row << ": the help says " << c.help_words;
        for (const auto& value : c.taken) {
            const program_run run = run_program(c.program, joined(c.before, value, c.after));
            EXPECT_EQ(run.status, 0) << row << " " << value << " is in the range\n" << run.output;
        }
        for (const auto& value : c.refused) {
            const program_run run = run_program(c.program, joined(c.before, value, c.after));
            EXPECT_EQ(run.status, 1) << row << " " << value << " is past the range\n" << run.output;
            EXPECT_TRUE(run.output.starts_with("*** ") && run.output.find("\"" + value + "\"") != std::string::npos)
                << row << " " << value << ": one line names the value\n" << run.output;
        }
    }
}

}  // namespace
