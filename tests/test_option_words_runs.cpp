// The words an option row offers (to the shell's completion and the help)
// are the words its program takes: each one, given by the long name, makes
// a run that works, the help names it, and a word of no row is refused in
// a line. A row that gains a word the program does not take, or a program
// that drops one the help still names, fails here.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "option_tables.hpp"
#include "run_program.hpp"

namespace {

// The files a run of each program needs around the option: before it and
// after it. The kinds of standard input and output (-k, -F, -T) have their
// rows in test_standard_streams_runs.cpp.
struct program_run_shape {
    std::string path;
    std::vector<std::string> before;
    std::vector<std::string> after;
};

std::vector<std::string> words_of(const char* words) {
    std::vector<std::string> found;
    std::istringstream in(words);
    for (std::string word; in >> word;) found.push_back(word);
    return found;
}

std::string flat_help(const std::string& program) {
    std::string flat;
    for (char c : run_program(program, {"--help"}).output) flat += (c == '\n') ? ' ' : c;
    return flat;
}

TEST(OptionWords, EveryWordOfARowIsOneItsProgramTakes) {
    scratch_directory dir;
    const std::string table = dir.file("t.tab"), a = dir.file("a.png"), b = dir.file("b.png");
    ASSERT_EQ(run_program(TABLEGEN_PATH, {"-q", "-e", "rot = 0.05", table}).status, 0);
    ASSERT_EQ(run_program(TABLEPREVIEW_PATH, {"-q", "-s", "-f1", table, a}).status, 0);
    ASSERT_EQ(run_program(TABLEPREVIEW_PATH, {"-q", "-s", "-f2", table, b}).status, 0);
    const std::map<std::string, program_run_shape> shapes = {
        {"tablegen", {TABLEGEN_PATH, {"-q", "-e", "dx = 0.5; rot = rand() / 9"}, {dir.file("o.tab")}}},
        {"tableconvert", {TABLECONVERT_PATH, {"-q"}, {table, dir.file("o.npy")}}},
        {"tablemath", {TABLEMATH_PATH, {"-q"}, {"mask", a, table, "identity", dir.file("o.tab")}}},
        {"tablepreview", {TABLEPREVIEW_PATH, {"-q", "-s", "-f1", "-i", a}, {table, dir.file("o.png")}}},
        {"tableflow", {TABLEFLOW_PATH, {"-q"}, {a, b, dir.file("o.tab")}}},
    };
    size_t words_tried = 0;
    for (const option_table_entry* entry = OPTION_TABLES; entry->program != nullptr; ++entry) {
        const auto shape = shapes.find(entry->program);
        ASSERT_NE(shape, shapes.end()) << entry->program << " has option rows and no row here";
        const std::string help = flat_help(shape->second.path);
        const program_options& rows = entry->options();
        for (size_t r = 0; r < rows.count; ++r) {
            const option_row& row = rows.rows[r];
            const std::string name = row.name;
            if (row.completes != completion::words || name == "kind" || name == "from" || name == "to") continue;
            const auto run_with = [&](const std::string& word) {
                std::vector<std::string> words = shape->second.before;
                words.push_back("--" + name + "=" + word);
                words.insert(words.end(), shape->second.after.begin(), shape->second.after.end());
                return run_program(shape->second.path, words);
            };
            for (const std::string& word : words_of(row.words)) {
                ++words_tried;
                const program_run run = run_with(word);
                EXPECT_EQ(run.status, 0) << entry->program << " --" << name << "=" << word << "\n" << run.output;
                EXPECT_NE(help.find(word), std::string::npos) << entry->program << "'s help names no " << word;
            }
            const program_run refused = run_with("bogus");
            EXPECT_EQ(refused.status, 1) << entry->program << " --" << name << "=bogus\n" << refused.output;
            EXPECT_TRUE(refused.output.starts_with("*** ") && refused.output.find("bogus") != std::string::npos)
                << entry->program << " --" << name << "=bogus: one line names the word\n" << refused.output;
        }
    }
    EXPECT_GE(words_tried, 30u) << "the rows' words were not found";
}

}  // namespace
