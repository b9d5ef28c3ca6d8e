// The README's pipes, run through the shell as a user types them: each
// makes what the same programs make through files, byte for byte: no
// message of a program in the middle is mixed into the data.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "run_program.hpp"

namespace {

// The folders of the programs first on PATH, so that a line of the README
// runs as it is written.
std::string programs_path() {
    std::string path;
    for (const char* program : {TABLEGEN_PATH, TABLEMATH_PATH, TABLEPREVIEW_PATH, TABLEFLOW_PATH, TABLECONVERT_PATH})
        path += std::filesystem::path(program).parent_path().string() + ":";
    const char* system_path = std::getenv("PATH");
    return path + (system_path ? system_path : "/usr/bin:/bin");
}

// A line of the shell in the folder, its messages on standard error.
program_run run_line(const scratch_directory& dir, const std::string& line) {
    run_options options;
    options.working_directory = dir.path.string();
    options.messages_on_standard_error = true;
    return run_program("/bin/sh", {"-c", "PATH='" + programs_path() + "'; export PATH; " + line}, options);
}

bool have_ffmpeg() { return std::system("ffmpeg -version > /dev/null 2>&1") == 0; }

TEST(ReadmePipes, EachPipeMakesWhatTheSameRunsMakeThroughFiles) {
    scratch_directory dir;
    const bool footage = have_ffmpeg();
    // The inputs the README's lines name: a table's flow field, a clip and
    // its first frame.
    std::string setup = "tablegen -q -e 'rot = 0.02; zoom = 1.01' storm.tab && tableconvert -q storm.tab storm.flo";
    if (footage)
        setup += " && ffmpeg -v error -nostdin -f lavfi -i testsrc2=size=320x204:rate=25 -frames:v 6 -pix_fmt yuv420p "
                 "clip.mp4 && ffmpeg -v error -nostdin -i clip.mp4 clip.mkv && "
                 "ffmpeg -v error -nostdin -i clip.mp4 -frames:v 1 first.png";
    const program_run made = run_line(dir, setup);
    ASSERT_EQ(made.status, 0) << made.errors;

    const struct {
        const char* pipe;        // as the README writes it
        const char* with_files;  // the same runs through files
        const char* output;
        const char* output_with_files;
        bool needs_footage;
    } cases[] = {
        {"tablegen -e 'rot = 0.05' - | tablemath -o - then - fold-x | tablepreview - turn.gif",
         "tablegen -e 'rot = 0.05' rot.tab && tablemath -o turned.tab then rot.tab fold-x && "
         "tablepreview turned.tab turn-files.gif",
         "turn.gif", "turn-files.gif", false},
        {"printf 'zoom = 1.02\\nrot = 0.01\\n' | tablegen -f - zoom.tab",
         "printf 'zoom = 1.02\\nrot = 0.01\\n' > zoom.eff && tablegen -f zoom.eff zoom-files.tab", "zoom.tab",
         "zoom-files.tab", false},
        {"tableconvert storm.flo - | tablemath -o kaleidoscope.tab then - fold-xy",
         "tableconvert storm.flo converted.tab && tablemath -o kaleidoscope-files.tab then converted.tab fold-xy",
         "kaleidoscope.tab", "kaleidoscope-files.tab", false},
        {"tableflow clip.mp4 - | tablepreview -q -i first.png - - > clip.gif",
         "tableflow clip.mp4 clip.tab && tablepreview -q -i first.png clip.tab clip-files.gif", "clip.gif",
         "clip-files.gif", true},
        {"ffmpeg -v error -i clip.mkv -f matroska - | tableflow -q - - | tablepreview -q -f 48 - clip48.gif",
         "ffmpeg -v error -i clip.mkv -f matroska remuxed.mkv && tableflow -q remuxed.mkv remuxed.tab && "
         "tablepreview -q -f 48 remuxed.tab clip48-files.gif",
         "clip48.gif", "clip48-files.gif", true},
    };
    for (const auto& c : cases) {
        if (c.needs_footage && !footage) continue;
        const program_run piped = run_line(dir, std::string("set -e; ") + c.pipe);
        EXPECT_EQ(piped.status, 0) << c.pipe << "\n" << piped.errors;
        const program_run through_files = run_line(dir, c.with_files);
        ASSERT_EQ(through_files.status, 0) << c.with_files << "\n" << through_files.output << through_files.errors;
        const std::vector<uint8_t> got = read_file_bytes(dir.file(c.output));
        EXPECT_FALSE(got.empty()) << c.pipe;
        EXPECT_TRUE(got == read_file_bytes(dir.file(c.output_with_files))) << c.pipe << " against " << c.with_files;
    }
    if (!footage) GTEST_SKIP() << "no ffmpeg: the pipes of footage were not run";
}

}  // namespace
