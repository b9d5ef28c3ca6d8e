// Every input that a manual says may be `-` is read from standard input,
// and every output that may be `-` is written to standard output, to the
// same bytes as the run that names the files: one row per program and
// kind, run through the shell with the file redirected.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "run_program.hpp"

namespace {

// Builds the PATH under which run_line's shell finds the programs by bare name. With all six
// programs in /b and PATH unset, the result is /b: six times over, then /usr/bin:/bin; a repeated
// directory does no harm, since the search stops at the first match.
std::string programs_path() {
    std::string path;
    for (const char* program : {HURRICANEGEN_PATH, TABLEGEN_PATH, TABLEMATH_PATH, TABLEPREVIEW_PATH, TABLEFLOW_PATH,
                                TABLECONVERT_PATH})
        path += std::filesystem::path(program).parent_path().string() + ":";
    // The system's directories come last, so that a built program wins over an installed one of
    // the same name, while cat is still found.
    const char* system_path = std::getenv("PATH");
    return path + (system_path ? system_path : "/usr/bin:/bin");
}

// Runs one line through sh -c, so that redirections, pipes and loops in it are the shell's work.
// The working directory is the scratch folder, which is why the rows can use bare file names. The
// status is the shell's own, normally that of the last command in the line.
program_run run_line(const scratch_directory& dir, const std::string& line) {
    run_options options;
    options.working_directory = dir.path.string();
    options.messages_on_standard_error = true;
    // The single quotes keep directories with spaces whole, and the assignment ends before the
    // line begins, so the shell looks the programs up in the new PATH.
    return run_program("/bin/sh", {"-c", "PATH='" + programs_path() + "'; export PATH; " + line}, options);
}

TEST(StandardStreams, EveryDashReadsOrWritesWhatTheNamedFileWould) {
    // One folder serves all the rows: the files made here stay as inputs, and only named.* and
    // standard.* are replaced. The set -e in the setup line makes a failure part way through show
    // in the status, which would otherwise be that of the last tablepreview.
    scratch_directory dir;
    // A table, its fields, an effect file and two pictures, the second moved.
    const program_run made = run_line(
        dir,
        "set -e; hurricanegen -sxy -c160:102 storm.tab 200 > /dev/null; printf 'rot = 0.05\\nzoom = 1.02\\n' > turn.eff; "
        "for k in npy flo png; do tableconvert -q storm.tab storm.$k; done; "
        "tablepreview -q -s -f1 storm.tab a.png; tablepreview -q -s -f2 storm.tab b.png");
    ASSERT_EQ(made.status, 0) << made.errors;
    // Both commands of a row must end in the same extension. In the rows that end in "| cat" the
    // output is a pipe, and the status is cat's, so there the comparison of bytes is what judges
    // the program.
    const struct {
        const char* named;     // the run with its files named, writing named.*
        const char* standard;  // the same run through - and the shell's redirections, writing standard.*
        const char* what;
    } cases[] = {
        {"tablegen -q -f turn.eff named.tab", "tablegen -q -f - standard.tab < turn.eff", "tablegen -f -"},
        {"tablegen -q -f turn.eff named.tab", "tablegen -q -f turn.eff - > standard.tab", "tablegen's table to -"},
        {"tablegen -q -e 'rot = 0.05' named.html", "tablegen -q --page -e 'rot = 0.05' - > standard.html", "tablegen --page -"},
        {"tablegen -q -e 'dx = 1' -i a.png named.html", "tablegen -q -e 'dx = 1' -i - standard.html < a.png",
         "tablegen -i -"},
        {"tableconvert -q storm.npy named.tab", "tableconvert -q -F npy - standard.tab < storm.npy", "tableconvert -F npy"},
        {"tableconvert -q storm.flo named.tab", "tableconvert -q -F flo - standard.tab < storm.flo", "tableconvert -F flo"},
        {"tableconvert -q storm.png named.tab", "tableconvert -q -F png - standard.tab < storm.png", "tableconvert -F png"},
        {"tableconvert -q storm.tab named.tab", "tableconvert -q - standard.tab < storm.tab", "tableconvert a table -"},
        {"tableconvert -q storm.tab named.flo", "tableconvert -q -T flo storm.tab - > standard.flo", "tableconvert -T flo"},
        {"tableconvert -q storm.tab named.npy", "tableconvert -q -T npy storm.tab - > standard.npy", "tableconvert -T npy"},
        {"tableconvert -q storm.tab named.png", "tableconvert -q -T png storm.tab - > standard.png", "tableconvert -T png"},
        {"tablemath -q invert storm.tab named.tab", "tablemath -q invert - standard.tab < storm.tab", "tablemath a table -"},
        {"tablemath -q invert storm.flo named.tab", "tablemath -q -F flo invert - standard.tab < storm.flo",
         "tablemath -F flo"},
        {"tablemath -q invert storm.tab named.tab", "tablemath -q -o - invert storm.tab > standard.tab", "tablemath -o -"},
        {"tablemath -q mask a.png storm.tab identity named.tab",
         "tablemath -q mask - storm.tab identity standard.tab < a.png", "tablemath mask -"},
        {"tablepreview -q -f3 storm.tab named.gif", "tablepreview -q -f3 - standard.gif < storm.tab",
         "tablepreview a table -"},
        {"tablepreview -q -f3 -i a.png storm.tab named.gif", "tablepreview -q -f3 -i - storm.tab standard.gif < a.png",
         "tablepreview -i -"},
        {"tablepreview -q -f3 storm.tab named.gif", "tablepreview -q -f3 storm.tab - | cat > standard.gif",
         "tablepreview a GIF to -"},
        {"tablepreview -q -f3 storm.tab named.webp", "tablepreview -q -f3 -k webp storm.tab - | cat > standard.webp",
         "tablepreview -k webp"},
        {"tablepreview -q -f3 storm.tab named.webm", "tablepreview -q -f3 -k webm storm.tab - > standard.webm",
         "tablepreview -k webm to a file (into a pipe it has no cues)"},
        {"tablepreview -q -f3 storm.tab named.mp4", "tablepreview -q -f3 -k mp4 storm.tab - > standard.mp4",
         "tablepreview -k mp4 to a file"},
        {"tablepreview -q -s -f3 storm.tab named.png", "tablepreview -q -s -f3 -k png storm.tab - > standard.png",
         "tablepreview -k png -s"},
        {"tablepreview -q storm.tab named.html", "tablepreview -q -k html storm.tab - > standard.html",
         "tablepreview -k html"},
        {"tableflow -q a.png b.png named.tab", "tableflow -q - b.png standard.tab < a.png", "tableflow a picture -"},
        {"tableflow -q a.png b.png named.tab", "tableflow -q a.png b.png - | cat > standard.tab", "tableflow's table to -"},
        {"tableflow -q a.png b.png named.flo", "tableflow -q -k flo a.png b.png - > standard.flo", "tableflow -k flo"},
        {"tableflow -q a.png b.png named.npy", "tableflow -q -k npy a.png b.png - > standard.npy", "tableflow -k npy"},
    };
    // Without emscripten the programs write no page (test_engine_runs.cpp).
    const bool pages = !std::string(TABLES_ENGINE_JS).empty();
    for (const auto& c : cases) {
        // A page row is left out before either of its commands runs.
        if (!pages && std::string(c.named).ends_with(".html")) continue;
        // The output must be the last word of the named command: "tablegen -q -f turn.eff
        // named.tab" gives named.tab, and so .tab.
        const std::string extension = std::filesystem::path(std::string(c.named).substr(std::string(c.named).rfind(' ') + 1))
                                          .extension()
                                          .string();
        // Many rows share an extension, and the first two even expect the same table. Without the
        // removal, a command that wrote nothing could pass on the files of an earlier row.
        std::filesystem::remove(dir.file("named" + extension));
        std::filesystem::remove(dir.file("standard" + extension));
        const program_run named = run_line(dir, c.named);
        // Without the named run there is nothing to compare with, so its failure ends the test; a
        // failure of the run through - is noted and the next rows still run.
        ASSERT_EQ(named.status, 0) << c.named << "\n" << named.output << named.errors;
        const program_run standard = run_line(dir, c.standard);
        EXPECT_EQ(standard.status, 0) << c.standard << "\n" << standard.output << standard.errors;
        const std::vector<uint8_t> expected = read_file_bytes(dir.file("named" + extension));
        // Two empty outputs would compare equal, so the expected bytes must be shown to exist.
        EXPECT_FALSE(expected.empty()) << c.what;
        // Compared inside EXPECT_TRUE, so that a failure prints the row's label and command and
        // not the bytes of two files.
        EXPECT_TRUE(read_file_bytes(dir.file("standard" + extension)) == expected) << c.what << ": " << c.standard;
    }
}

}  // namespace
