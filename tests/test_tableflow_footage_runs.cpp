// tableflow on footage as it comes, checked against FFmpeg's own reading
// of the same clip: a clip cut without re-encoding (its edit list shows
// fewer frames than it holds packets), and transparency.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "run_program.hpp"

namespace {

const std::string TABLEFLOW = TABLEFLOW_PATH;

void ffmpeg(const std::string& words) {
    ASSERT_EQ(std::system(("ffmpeg -v error -y -nostdin " + words).c_str()), 0) << words;
}

// The first line a command prints.
std::string first_line_of(const std::string& command) {
    FILE* pipe = popen(command.c_str(), "r");
    std::string line;
    if (pipe == nullptr) return line;
    char text[256];
    if (std::fgets(text, sizeof text, pipe) != nullptr) line = text;
    pclose(pipe);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    return line;
}

// How many frames FFmpeg decodes from a clip, and how many packets it holds.
long ffprobe_count(const std::string& clip, const char* what) {
    const std::string entry = std::strcmp(what, "frames") == 0 ? "-count_frames -show_entries stream=nb_read_frames"
                                                                : "-count_packets -show_entries stream=nb_read_packets";
    return std::atol(first_line_of("ffprobe -v error -select_streams v:0 " + entry + " -of csv=p=0 '" + clip + "'").c_str());
}

bool holds(const std::string& text, const std::string& piece) { return text.find(piece) != std::string::npos; }

// A clip cut without re-encoding keeps the packets its first frame needs
// and an edit list that hides their frames: its frames are the ones shown,
// the last of them the default last frame, and they are the frames of the
// uncut clip from the cut on.
TEST(TableflowFootageRuns, AClipCutWithoutReencodingIsTheFramesItShows) {
    scratch_directory dir;
    const std::string full = dir.file("full.mp4");
    ffmpeg("-f lavfi -i testsrc2=size=160x96:rate=30 -frames:v 48 -c:v libx264 -g 100 -pix_fmt yuv420p -threads 1 " + full);
    for (const char* extension : {".mp4", ".mov"}) {
        const std::string cut = dir.file(std::string("cut") + extension);
        ffmpeg("-ss 0.5 -i " + full + " -c copy " + cut);
        const long shown = ffprobe_count(cut, "frames");
        ASSERT_LT(shown, ffprobe_count(cut, "packets")) << extension << ": the cut keeps frames it does not show";
        ASSERT_GT(shown, 10) << extension;
        const program_run whole = run_program(TABLEFLOW, {cut, dir.file("cut.tab")});
        ASSERT_EQ(whole.status, 0) << extension << ": " << whole.output;
        EXPECT_TRUE(holds(whole.output, "Read " + std::to_string(shown) + " frames of ")) << whole.output;
        EXPECT_TRUE(holds(whole.output, "frames 0 to " + std::to_string(shown - 1) + " (0.000 s")) << whole.output;
        // The uncut clip from the frame shown first.
        ASSERT_EQ(run_program(TABLEFLOW, {"-f", std::to_string(48 - shown), full, dir.file("full.tab")}).status, 0);
        EXPECT_EQ(read_file_bytes(dir.file("cut.tab")), read_file_bytes(dir.file("full.tab"))) << extension;
        const std::string last = std::to_string(shown - 1);
        const struct {
            std::vector<std::string> words;
            int status;
            std::string line;  // that the output holds
        } cases[] = {
            {{"-l", last}, 0, "frames 0 to " + last},
            {{"-n", last}, 0, "runs of " + last + " pairs composed, the mean of 1 run"},
            {{"-f", "0.5s"}, 0, "frames 15 to " + last + " (0.500 s"},
            {{"-n", std::to_string(shown)}, 1, "*** -n " + std::to_string(shown) + " composes"},
            {{"-l", "1.5s"}, 2, "has " + std::to_string(shown) + " frames (1.100 s), so -l 1.5s is past its end"},
        };
        for (const auto& c : cases) {
            std::vector<std::string> words = c.words;
            words.insert(words.end(), {cut, dir.file("o.tab")});
            const program_run run = run_program(TABLEFLOW, words);
            EXPECT_EQ(run.status, c.status) << extension << " " << c.words[0] << " " << c.words[1] << ": " << run.output;
            EXPECT_TRUE(holds(run.output, c.line)) << c.line << "\nin\n" << run.output;
            std::filesystem::remove(dir.file("o.tab"));
        }
    }
}

// A clip's transparent parts are composed onto black, as two pictures'
// are: a clip of PNG frames in MOV gives the table its frames give as
// pictures (FFmpeg writes them with their alpha), and a clip wholly
// transparent shows nothing that moves.
TEST(TableflowFootageRuns, TransparentPartsOfAClipAreComposedOntoBlack) {
    scratch_directory dir;
    const struct {
        const char* name;
        const char* alpha;
    } clips[] = {{"clear", "0"}, {"faded", "X*255/W"}};
    for (const auto& clip : clips) {
        const std::string mov = dir.file(std::string(clip.name) + ".mov");
        ffmpeg("-f lavfi -i testsrc2=size=160x96:rate=10 -frames:v 2 -vf \"format=rgba,geq=r='r(X,Y)':g='g(X,Y)':b='b(X,Y)':a='" +
               std::string(clip.alpha) + "'\" -c:v png " + mov);
        ffmpeg("-i " + mov + " " + dir.file(std::string(clip.name) + "-%d.png"));
        const program_run run = run_program(TABLEFLOW, {mov, dir.file("clip.tab")});
        ASSERT_EQ(run.status, 0) << run.output;
        ASSERT_EQ(run_program(TABLEFLOW, {dir.file(std::string(clip.name) + "-1.png"),
                                          dir.file(std::string(clip.name) + "-2.png"), dir.file("pictures.tab")})
                      .status,
                  0);
        EXPECT_EQ(read_file_bytes(dir.file("clip.tab")), read_file_bytes(dir.file("pictures.tab"))) << clip.name;
        if (std::strcmp(clip.alpha, "0") == 0) {
            EXPECT_TRUE(holds(run.output, "Motion: mean 0.00 cells, longest 0.00 cells\n")) << run.output;
            const std::vector<uint16_t> table = decode_table_bytes(read_file_bytes(dir.file("clip.tab")));
            for (size_t i = 0; i < table.size(); ++i) ASSERT_EQ(table[i], i) << "a clip with nothing to see moves nothing";
        }
    }
}

}  // namespace
