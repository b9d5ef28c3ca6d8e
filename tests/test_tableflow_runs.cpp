// tableflow run as a program: what it prints, which switches it says it
// ignores, the same bytes every run, and every input it cannot use refused
// before any work with one line, its status and no file left.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "formats.hpp"
#include "image_decoding.hpp"
#include "run_program.hpp"
#include "table_support.hpp"

namespace {

const std::string TABLEFLOW = TABLEFLOW_PATH;

uint8_t texture(int x, int y) {
    const double v = 128 + 50 * std::sin(x * 0.23 + y * 0.11) + 40 * std::cos(x * 0.07 - y * 0.29) +
                     30 * std::sin((x - 3 * y) * 0.17);
    return static_cast<uint8_t>(std::lround(std::fmin(255.0, std::fmax(0.0, v))));
}

std::vector<uint8_t> moved_texture(int width, int height, int dx, int dy) {
    std::vector<uint8_t> grey;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) grey.push_back(texture(x - dx, y - dy));
    }
    return grey;
}

void ffmpeg(const std::string& words) {
    ASSERT_EQ(std::system(("ffmpeg -v error -y -nostdin " + words).c_str()), 0) << words;
}

// A folder with the inputs of the runs: clip.mkv (5 frames of ffmpeg's
// test picture, 96 x 64), still.mkv (1 frame), sound.wav (no video), two
// pictures a.png and b.png (b is a moved 2 right and 1 up) and small.png.
struct flow_files {
    scratch_directory dir;
    flow_files() {
        ffmpeg("-f lavfi -i testsrc2=size=96x64:rate=10 -frames:v 5 -c:v ffv1 " + dir.file("clip.mkv"));
        ffmpeg("-f lavfi -i testsrc2=size=96x64:rate=10 -frames:v 1 -c:v ffv1 " + dir.file("still.mkv"));
        ffmpeg("-f lavfi -i sine=duration=0.2 " + dir.file("sound.wav"));
        EXPECT_TRUE(write_grey_png(dir.file("a.png"), 320, 204, moved_texture(320, 204, 0, 0)));
        EXPECT_TRUE(write_grey_png(dir.file("b.png"), 320, 204, moved_texture(320, 204, 2, -1)));
        EXPECT_TRUE(write_grey_png(dir.file("small.png"), 160, 102, moved_texture(160, 102, 0, 0)));
    }
    // Words with a dot become paths in the folder; switches and numbers stay.
    std::vector<std::string> words(const std::vector<std::string>& words) const {
        std::vector<std::string> result;
        for (const std::string& word : words) {
            const bool file = word.find('.') != std::string::npos && word[0] != '-' && !std::isdigit(word[0]);
            result.push_back(file ? dir.file(word) : word);
        }
        return result;
    }
};

std::string with_folder(std::string text, const flow_files& files) {
    return replaced(text, "D/", files.dir.path.string() + "/");
}

// Every line of a run: the announce line, the ignored switches, Done. and
// the summary, here for runs whose figures are fixed (identical pictures,
// no motion at all).
TEST(TableflowRuns, WhatARunPrints) {
    const struct {
        std::vector<std::string> words;
        std::string output;
    } cases[] = {
        {{"a.png", "a.png", "out.tab"},
         "Measuring the flow of D/a.png and D/a.png (320 x 204) into D/out.tab (table)\n"
         "Done.                          \n"
         "Read 2 frames of D/a.png and D/a.png (320 x 204); 1 pair used\n"
         "Flow: DIS, preset FAST, from each frame back to the one before; the mean of 1 pair; speed 1\n"
         "Frames scaled to cover the grid: 320 x 204 to 320 x 204 cells\n"
         "Motion: mean 0.00 cells, longest 0.00 cells\n"
         "Unreliable cells: 0, whose forward and backward flows disagree by more than 1 cell or lead out of the "
         "frame in more than half of the pairs; they keep their flow\n"
         "Cells rounded: 0, wrapped: 0, clamped: 0, not finite: 0\n"},
        // A field keeps its sources unrounded: -r and -S do not apply to it.
        {{"-r", "dither", "-S", "5", "a.png", "a.png", "out.png"},
         "Switch -r does not apply to a field of sources and is ignored\n"
         "Switch -S does not apply to a field of sources and is ignored\n"
         "Measuring the flow of D/a.png and D/a.png (320 x 204) into D/out.png (16-bit ST map)\n"
         "Done.                          \n"
         "Read 2 frames of D/a.png and D/a.png (320 x 204); 1 pair used\n"
         "Flow: DIS, preset FAST, from each frame back to the one before; the mean of 1 pair; speed 1\n"
         "Frames scaled to cover the grid: 320 x 204 to 320 x 204 cells\n"
         "Motion: mean 0.00 cells, longest 0.00 cells\n"
         "Unreliable cells: 0, whose forward and backward flows disagree by more than 1 cell or lead out of the "
         "frame in more than half of the pairs; they keep their flow\n"
         "Cells whose source the file cannot hold (clamped): 0\n"},
        {{"-r", "dither", "-S", "5", "a.png", "a.png", "out.tab"},
         "Measuring the flow of D/a.png and D/a.png (320 x 204) into D/out.tab (table)\n"
         "Done.                          \n"
         "Read 2 frames of D/a.png and D/a.png (320 x 204); 1 pair used\n"
         "Flow: DIS, preset FAST, from each frame back to the one before; the mean of 1 pair; speed 1\n"
         "Frames scaled to cover the grid: 320 x 204 to 320 x 204 cells\n"
         "Motion: mean 0.00 cells, longest 0.00 cells\n"
         "Unreliable cells: 0, whose forward and backward flows disagree by more than 1 cell or lead out of the "
         "frame in more than half of the pairs; they keep their flow\n"
         "Cells rounded: 0, wrapped: 0, clamped: 0, not finite: 0\n"},
        {{"-m", "farneback", "-p", "medium", "-f", "2", "-n", "2", "-d", "4", "-g", "fit", "-c", "0.5", "-u",
          "nearest", "small.png", "small.png", "out.flo"},
         "Switch -f applies to a video only and is ignored\n"
         "Switch -n applies to a video only and is ignored\n"
         "Switch -p chooses a preset of DIS only and is ignored\n"
         "Switch -d applies to a .png output only and is ignored\n"
         "Measuring the flow of D/small.png and D/small.png (160 x 102) into D/out.flo (optical-flow file, offsets "
         "to the sources)\n"
         "Done.                          \n"
         "Read 2 frames of D/small.png and D/small.png (160 x 102); 1 pair used\n"
         "Flow: Farneback, OpenCV's default settings, from each frame back to the one before; the mean of 1 pair; "
         "speed 1\n"
         "Frames scaled to fit the grid: 160 x 102 to 320 x 204 cells\n"
         // Farneback's flow between equal pictures is not quite nothing where
         // the enlarged cells make steps; at the edges it leads out.
         "Motion: mean 0.00 cells, longest 0.24 cells\n"
         "Unreliable cells: 305, whose forward and backward flows disagree by more than 0.5 cells or lead out of the "
         "frame in more than half of the pairs; they take the nearest reliable cell's offset\n"
         "Cells whose source the file cannot hold (clamped): 0\n"},
    };
    for (const auto& c : cases) {
        flow_files files;
        const program_run run = run_program(TABLEFLOW, files.words(c.words));
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(run.output, with_folder(c.output, files));
        EXPECT_EQ(run.errors, "");
    }
}

// A clip's summary says which frames and pairs were used, and how.
TEST(TableflowRuns, TheSummaryNamesTheFramesAndPairs) {
    const struct {
        std::vector<std::string> words;
        std::vector<std::string> lines;  // that the output holds
    } cases[] = {
        {{"clip.mkv", "out.tab"},
         {"Measuring the flow of D/clip.mkv into D/out.tab (table)\n",
          "Read 5 frames of D/clip.mkv (96 x 64, ffv1 in matroska,webm, 10 frames a second), frames 0 to 4 (0.000 s "
          "to 0.400 s); 4 pairs used\n",
          "the mean of 4 pairs; speed 1\n",
          "Frames scaled to cover the grid: 96 x 61 of 96 x 64 (from column 0, row 1) to 320 x 204 cells\n"}},
        {{"-f", "0.1s", "-l", "3", "-s", "-2.5", "clip.mkv", "out.npy"},
         {"into D/out.npy (numpy field of sources, float32 (204, 320, 2))\n",
          "Read 3 frames of D/clip.mkv (96 x 64, ffv1 in matroska,webm, 10 frames a second), frames 1 to 3 (0.100 s "
          "to 0.300 s); 2 pairs used\n",
          "the mean of 2 pairs; speed -2.5\n"}},
        {{"-o", "2", "-p", "ultrafast", "clip.mkv", "out.png"},
         {"into D/out.png (16-bit ST map)\n", "frames 2 to 3 (0.200 s to 0.300 s); 1 pair used\n",
          "Flow: DIS, preset ULTRAFAST, from each frame back to the one before; the mean of 1 pair; speed 1\n"}},
        {{"-n", "3", "clip.mkv", "out.tab"},
         {"; 3 pairs used\n", "The last 1 pair did not fill a run of 3 and were measured but not used\n",
          "runs of 3 pairs composed, the mean of 1 run; speed 1\n"}},
        {{"-g", "fit", "-w", "wrap", "-d", "12", "clip.mkv", "out.png"},
         {"into D/out.png (16-bit displacement map, scale 12)\n",
          "Frames scaled to fit the grid: 96 x 64 to 306 x 204 cells from column 7, row 0 from the top; the rest "
          "repeats the frame (-w wrap)\n"}},
    };
    for (const auto& c : cases) {
        flow_files files;
        const program_run run = run_program(TABLEFLOW, files.words(c.words));
        EXPECT_EQ(run.status, 0) << run.output;
        for (const std::string& line : c.lines) {
            EXPECT_NE(run.output.find(with_folder(line, files)), std::string::npos) << line << "\nin\n" << run.output;
        }
    }
}

// The same arguments give the same bytes.
TEST(TableflowRuns, TheSameArgumentsGiveTheSameBytes) {
    for (const char* output : {"out.tab", "out.flo", "out.npy"}) {
        flow_files files;
        std::vector<std::vector<uint8_t>> made;
        for (int run = 0; run < 2; ++run) {
            ASSERT_EQ(run_program(TABLEFLOW, files.words({"-n", "2", "clip.mkv", output})).status, 0);
            made.push_back(read_file_bytes(files.dir.file(output)));
        }
        EXPECT_EQ(made[0], made[1]) << output;
        EXPECT_FALSE(made[0].empty()) << output;
    }
}

// Two pictures: the table moves the first onto the second.
TEST(TableflowRuns, TwoPicturesGiveTheTableBetweenThem) {
    flow_files files;
    ASSERT_EQ(run_program(TABLEFLOW, files.words({"a.png", "b.png", "out.tab"})).status, 0);
    const std::vector<uint16_t> table = decode_table_bytes(read_file_bytes(files.dir.file("out.tab")));
    const std::vector<uint16_t> expected = shifted_table(-2, -1);  // b is a moved right and up the screen
    long wrong = 0;
    for (int y = 10; y < TABLE_HEIGHT - 10; ++y) {
        for (int x = 10; x < TABLE_WIDTH - 10; ++x) wrong += entry_at(table, x, y) != entry_at(expected, x, y);
    }
    EXPECT_EQ(wrong, 0);
}

// A range in a line of the help: "(-100 to 100" or "(above 0, at most 32768".
bool range_in(const std::string& line, bool& above, long& low, long& high) {
    const auto number_at = [&](size_t at, long& value, size_t& after) {
        const size_t end = line.find_first_not_of("-0123456789", at);
        if (end == at || end == std::string::npos) return false;
        value = std::stol(line.substr(at, end - at));
        after = end;
        return true;
    };
    for (size_t open = line.find('('); open != std::string::npos; open = line.find('(', open + 1)) {
        size_t at = open + 1, after = 0;
        above = line.compare(at, 6, "above ") == 0;
        if (above) at += 6;
        const std::string between = above ? ", at most " : " to ";
        if (number_at(at, low, after) && line.compare(after, between.size(), between) == 0 &&
            number_at(after + between.size(), high, after)) {
            return true;
        }
    }
    return false;
}

// Each number switch's range in the help, from its option's lines, is the
// range the switch takes: both ends taken or refused as the words say, and
// a step beyond each refused.
TEST(TableflowRuns, TheHelpsRangesAreTheOnesTheSwitchesTake) {
    const std::string help = run_program(TABLEFLOW, {"--help"}).output;
    struct range {
        bool above;
        long low, high;
    };
    std::map<char, range> ranges;
    char letter = 0;
    size_t start = 0;
    for (size_t end; (end = help.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string line = help.substr(start, end - start);
        if (line.size() > 10 && line.compare(0, 3, "  -") == 0 && line.compare(4, 4, ", --") == 0) letter = line[3];
        range found{};
        if (letter != 0 && range_in(line, found.above, found.low, found.high)) ranges[letter] = found;
    }
    EXPECT_EQ(ranges.size(), 4u) << help;  // -n, -s, -c and -d
    for (const char number_switch : {'n', 's', 'c', 'd'}) EXPECT_TRUE(ranges.count(number_switch)) << number_switch;
    flow_files files;
    for (const auto& [option, bounds] : ranges) {
        const struct {
            long value;
            bool taken;
        } values[] = {
            {bounds.low, !bounds.above},
            {bounds.high, true},
            {bounds.above ? bounds.low : bounds.low - 1, false},
            {bounds.high + 1, false},
        };
        for (const auto& v : values) {
            // A value taken goes on to the input, which is missing (status 2).
            const std::string value = std::to_string(v.value);
            const program_run run = run_program(TABLEFLOW, {std::string("-") + option, value, files.dir.file("none.mp4"),
                                                            files.dir.file("out.tab")});
            EXPECT_EQ(run.status, v.taken ? 2 : 1) << "-" << option << " " << value << ": " << run.output;
        }
    }
}

// A PNG of 65536 x 1 pixels: a picture bomb of the kind the readers refuse.
void write_too_wide_png(const std::string& name) { ASSERT_TRUE(write_grey_png(name, 65536, 1, std::vector<uint8_t>(65536, 0))); }

// A YUV4MPEG2 clip of one frame whose header claims the sides.
void write_y4m(const std::string& name, int width, int height) {
    const std::string header = "YUV4MPEG2 W" + std::to_string(width) + " H" + std::to_string(height) +
                               " F30:1 Ip A1:1 C420jpeg\nFRAME\n";
    std::vector<uint8_t> bytes(header.begin(), header.end());
    bytes.resize(bytes.size() + 1000, 0x80);
    write_file_bytes(name, bytes);
}

// Beside the usable inputs: clips empty, of words, a folder, a FIFO, headers
// claiming sides beyond the bounds, a picture too wide, a list and a
// playlist naming another clip (which must not be opened), and outputs that
// are inputs under another name.
void add_inputs_that_cannot_be_used(const flow_files& files) {
    write_file_bytes(files.dir.file("empty.mp4"), {});
    write_file_bytes(files.dir.file("words.mp4"), std::vector<uint8_t>(4000, 'w'));
    std::filesystem::create_directory(files.dir.file("folder.mp4"));
    EXPECT_EQ(mkfifo(files.dir.file("fifo.mp4").c_str(), 0600), 0);
    write_y4m(files.dir.file("huge.y4m"), 70000, 2);
    write_y4m(files.dir.file("many.y4m"), 8200, 8200);
    write_y4m(files.dir.file("giant.y4m"), 100000, 100000);
    write_too_wide_png(files.dir.file("wide.png"));
    // A list naming another clip, which must not be opened.
    const std::string list = "ffconcat version 1.0\nfile '" + files.dir.file("clip.mkv") + "'\n";
    write_file_bytes(files.dir.file("list.ffconcat"), std::vector<uint8_t>(list.begin(), list.end()));
    const std::string playlist = "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1.0,\nclip.mkv\n#EXT-X-ENDLIST\n";
    write_file_bytes(files.dir.file("list.m3u8"), std::vector<uint8_t>(playlist.begin(), playlist.end()));
    // Outputs that are inputs under another name.
    EXPECT_EQ(symlink(files.dir.file("clip.mkv").c_str(), files.dir.file("clip.tab").c_str()), 0);
    EXPECT_EQ(link(files.dir.file("b.png").c_str(), files.dir.file("a.tab").c_str()), 0);
}

TEST(TableflowRuns, InputsThatCannotBeUsedAreRefusedBeforeAnyWork) {
    // A refusal of the command line is followed by the usage line, what no
    // arguments show after their line.
    const std::string bare = run_program(TABLEFLOW, {}).output;
    const std::string usage = bare.substr(bare.find('\n') + 1);
    const struct {
        std::vector<std::string> words;
        int status;
        std::string output;  // D/ is the folder; empty: only its start is known
        std::string start;
    } cases[] = {
        {{"empty.mp4", "out.tab"}, 2, "*** Video D/empty.mp4 is empty\n", ""},
        {{"words.mp4", "out.tab"}, 2,
         "*** Video D/words.mp4 is no video FFmpeg can read (Invalid data found when processing input)\n", ""},
        {{"missing.mp4", "out.tab"}, 2, "*** Failed to open video D/missing.mp4\n", ""},
        {{"folder.mp4", "out.tab"}, 2, "*** Failed to open video D/folder.mp4: it is a folder\n", ""},
        {{"fifo.mp4", "out.tab"}, 2, "*** Video D/fifo.mp4 is not a regular file\n", ""},  // nobody writes it
        {{"sound.wav", "out.tab"}, 2, "*** Video D/sound.wav holds no video stream\n", ""},
        {{"still.mkv", "out.tab"}, 2, "*** Video D/still.mkv has 1 frame: a flow needs two\n", ""},
        {{"huge.y4m", "out.tab"}, 2, "*** Video D/huge.y4m has frames wider or taller than 65535 pixels\n", ""},
        {{"many.y4m", "out.tab"}, 2, "*** Video D/many.y4m has frames larger than 64 million pixels\n", ""},
        // A reason that names the cause: the header's size, the other file
        // a list or a playlist names (which is never opened).
        {{"giant.y4m", "out.tab"}, 2,
         "*** Video D/giant.y4m is no video FFmpeg can read (Picture size 100000x100000 is invalid)\n", ""},
        {{"list.ffconcat", "out.tab"}, 2,
         "*** Video D/list.ffconcat names another file to read (D/clip.mkv): playlists and lists are not followed\n", ""},
        {{"list.m3u8", "out.tab"}, 2,
         "*** Video D/list.m3u8 names another file to read (clip.mkv): playlists and lists are not followed\n", ""},
        {{"-l", "5", "clip.mkv", "out.tab"}, 2, "*** Video D/clip.mkv has 5 frames (0.500 s), so -l 5 is past its end\n", ""},
        {{"-f", "0.5s", "clip.mkv", "out.tab"}, 2,
         "*** Video D/clip.mkv has 5 frames (0.500 s), so -f 0.5s is past its end\n", ""},
        {{"-f", "4", "clip.mkv", "out.tab"}, 2, "*** Video D/clip.mkv has 5 frames: -f 4 leaves no pair of frames\n", ""},
        {{"-o", "4", "clip.mkv", "out.tab"}, 2,
         "*** Video D/clip.mkv has 5 frames, so frame 4 of -o 4 has no frame after it\n", ""},
        {{"-f", "3", "-l", "0.1s", "clip.mkv", "out.tab"}, 1,
         "*** The frames are out of order: -f 3 is frame 3, -l 0.1s frame 1; the first must come before the last\n", ""},
        {{"-n", "5", "clip.mkv", "out.tab"}, 1, "*** -n 5 composes 5 pairs of frames, and frames 0 to 4 hold 4 pairs\n", ""},
        {{"-n", "3", "-f", "2", "clip.mkv", "out.tab"}, 1,
         "*** -n 3 composes 3 pairs of frames, and frames 2 to 4 hold 2 pairs\n", ""},
        {{"a.png", "small.png", "out.tab"}, 2,
         "*** Pictures D/a.png (320 x 204) and D/small.png (160 x 102) differ in size\n", ""},
        {{"a.png", "wide.png", "out.tab"}, 2,
         "*** Picture D/wide.png is no readable PNG (wider or taller than 65535 pixels)\n", ""},
        {{"a.png", "clip.mkv", "out.tab"}, 2, "*** Picture D/clip.mkv is no readable PNG (Not a PNG file)\n", ""},
        {{"a.png", "missing.png", "out.tab"}, 2, "*** Failed to open picture D/missing.png\n", ""},
        {{"a.png", "folder.mp4", "out.tab"}, 2, "*** Failed to open picture D/folder.mp4: it is a folder\n", ""},
        // The usage line names the program by its path, which may hold a "D/" of its own.
        {{"clip.mkv", "out.gif"}, 1, "*** D/out.gif must end in " + extension_list() + "\n@USAGE@", ""},
        {{"clip.mkv", "clip.tab"}, 2, "*** Output file D/clip.tab would overwrite an input file\n", ""},
        {{"a.png", "b.png", "a.tab"}, 2, "*** Output file D/a.tab would overwrite an input file\n", ""},
        {{"clip.mkv", "none/out.tab"}, 2, "*** Failed to create output file D/none/out.tab\n", ""},
    };
    // One folder for every case: each must leave it as it was.
    flow_files files;
    add_inputs_that_cannot_be_used(files);
    const std::vector<std::string> before = files.dir.names();
    for (const auto& c : cases) {
        const program_run run = run_program(TABLEFLOW, files.words(c.words));
        const std::string what = c.words[0] + " " + c.words[1];
        EXPECT_EQ(run.status, c.status) << what << ": " << run.output;
        if (!c.output.empty()) {
            EXPECT_EQ(run.output, replaced(with_folder(c.output, files), "@USAGE@", usage)) << what;
        } else {
            EXPECT_EQ(run.output.rfind(with_folder(c.start, files), 0), 0u) << run.output;
            EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 1) << run.output;
        }
        EXPECT_EQ(run.errors, "") << what;
        EXPECT_EQ(files.dir.names(), before) << what << ": nothing is made";
    }
}

}  // namespace
