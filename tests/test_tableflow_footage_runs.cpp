// tableflow on footage as it comes, each checked against FFmpeg's own
// reading of the same clip: a clip cut without re-encoding (its edit list
// shows fewer frames than it holds packets), transparency, display matrices
// (followed as FFmpeg's tools show the clip, or refused with a line), and
// inputs however their path goes.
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
// transparent, PNG or ProRes 4444, shows nothing that moves.
TEST(TableflowFootageRuns, TransparentPartsOfAClipAreComposedOntoBlack) {
    scratch_directory dir;
    const struct {
        const char* name;
        const char* alpha;
        const char* codec;
    } clips[] = {
        {"clear", "0", "-c:v png"},
        {"faded", "X*255/W", "-c:v png"},
        {"clear-prores", "0", "-c:v prores_ks -profile:v 4444 -pix_fmt yuva444p10le"},
    };
    for (const auto& clip : clips) {
        const std::string mov = dir.file(std::string(clip.name) + ".mov");
        ffmpeg("-f lavfi -i testsrc2=size=160x96:rate=10 -frames:v 2 -vf \"format=rgba,geq=r='r(X,Y)':g='g(X,Y)':b='b(X,Y)':a='" +
               std::string(clip.alpha) + "'\" " + clip.codec + " " + mov);
        const program_run run = run_program(TABLEFLOW, {mov, dir.file("clip.tab")});
        ASSERT_EQ(run.status, 0) << run.output;
        if (std::strcmp(clip.alpha, "0") == 0) {
            EXPECT_TRUE(holds(run.output, "Motion: mean 0.00 cells, longest 0.00 cells\n")) << run.output;
            const std::vector<uint16_t> table = decode_table_bytes(read_file_bytes(dir.file("clip.tab")));
            for (size_t i = 0; i < table.size(); ++i) ASSERT_EQ(table[i], i) << clip.name << ": nothing to see moves nothing";
        }
        if (std::strcmp(clip.codec, "-c:v png") != 0) continue;
        // The same frames, exactly, as pictures.
        ffmpeg("-i " + mov + " " + dir.file(std::string(clip.name) + "-%d.png"));
        ASSERT_EQ(run_program(TABLEFLOW, {dir.file(std::string(clip.name) + "-1.png"),
                                          dir.file(std::string(clip.name) + "-2.png"), dir.file("pictures.tab")})
                      .status,
                  0);
        EXPECT_EQ(read_file_bytes(dir.file("clip.tab")), read_file_bytes(dir.file("pictures.tab"))) << clip.name;
    }
}

// Sets the display matrix of every track of an MP4 or MOV file (the 2 x 2
// part, as FFmpeg's display.h has it; the rest as none).
void set_display_matrix(const std::string& name, double a, double b, double c, double d) {
    std::vector<uint8_t> bytes = read_file_bytes(name);
    const auto u32 = [&](size_t at) {
        return static_cast<uint32_t>(bytes[at]) << 24 | static_cast<uint32_t>(bytes[at + 1]) << 16 |
               static_cast<uint32_t>(bytes[at + 2]) << 8 | bytes[at + 3];
    };
    const auto put = [&](size_t at, double value, int fraction_bits) {
        const uint32_t v = static_cast<uint32_t>(static_cast<int32_t>(std::lround(value * (1 << fraction_bits))));
        for (int i = 0; i < 4; ++i) bytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (24 - 8 * i));
    };
    int patched = 0;
    // Boxes nest: moov > trak > tkhd.
    const std::function<void(size_t, size_t)> walk = [&](size_t from, size_t to) {
        for (size_t at = from; at + 8 <= to;) {
            const size_t size = u32(at);
            if (size < 8 || at + size > to) return;
            const std::string kind(bytes.begin() + static_cast<long>(at) + 4, bytes.begin() + static_cast<long>(at) + 8);
            if (kind == "moov" || kind == "trak") walk(at + 8, at + size);
            if (kind == "tkhd") {
                const size_t matrix = at + (bytes[at + 8] == 0 ? 48 : 60);
                const double values[9] = {a, b, 0, c, d, 0, 0, 0, 1};
                for (int i = 0; i < 9; ++i) put(matrix + 4 * static_cast<size_t>(i), values[i], i % 3 == 2 ? 30 : 16);
                ++patched;
            }
            at += size;
        }
    };
    walk(0, bytes.size());
    ASSERT_EQ(patched, 1) << name;
    write_file_bytes(name, bytes);
}

// Every quarter turn and mirror a display matrix can ask for is followed as
// FFmpeg's own tools show the clip (its frames written out by ffmpeg, which
// turns them): the clip's table is the table of those frames as pictures.
// A matrix that asks for anything else is refused with one line.
TEST(TableflowFootageRuns, DisplayMatricesAreFollowedAsFFmpegShowsTheClip) {
    scratch_directory dir;
    // Stored 160 x 96, exactly as RGB, so that ffmpeg's frames and the
    // clip's are the same pixels.
    const std::string stored = dir.file("stored.mp4");
    ffmpeg("-f lavfi -i testsrc2=size=160x96:rate=10 -frames:v 2 -c:v libx264rgb -qp 0 " + stored);
    const struct {
        double a, b, c, d;
        std::string shown;  // how the summary says the frames are shown
    } followed[] = {
        {1, 0, 0, 1, "(160 x 96, h264"},
        {0, 1, -1, 0, "(96 x 160, turned 90 degrees clockwise as it says, "},
        {-1, 0, 0, -1, "(160 x 96, turned 180 degrees clockwise as it says, "},
        {0, -1, 1, 0, "(96 x 160, turned 270 degrees clockwise as it says, "},
        {-1, 0, 0, 1, "(160 x 96, mirrored left to right as it says, "},
        {1, 0, 0, -1, "(160 x 96, mirrored top to bottom as it says, "},
        {0, 1, 1, 0, "(96 x 160, turned 90 degrees clockwise and mirrored left to right as it says, "},
        {0, -1, -1, 0, "(96 x 160, turned 270 degrees clockwise and mirrored left to right as it says, "},
        {2, 0, 0, 2, "(160 x 96, h264"},                          // a scale says nothing of the way
        {0.00436, 1, -1, 0.00436, "(96 x 160, turned 90 degrees"},  // a quarter of a degree off
    };
    for (const auto& f : followed) {
        const std::string what = std::to_string(f.a) + " " + std::to_string(f.b) + " " + std::to_string(f.c) + " " +
                                 std::to_string(f.d);
        const std::string clip = dir.file("turned.mp4");
        std::filesystem::copy_file(stored, clip, std::filesystem::copy_options::overwrite_existing);
        set_display_matrix(clip, f.a, f.b, f.c, f.d);
        ffmpeg("-i " + clip + " " + dir.file("shown-%d.png"));
        const program_run run = run_program(TABLEFLOW, {clip, dir.file("clip.tab")});
        ASSERT_EQ(run.status, 0) << what << ": " << run.output;
        EXPECT_TRUE(holds(run.output, "Read 2 frames of " + clip + " " + f.shown)) << what << "\n" << run.output;
        ASSERT_EQ(run_program(TABLEFLOW, {dir.file("shown-1.png"), dir.file("shown-2.png"), dir.file("pictures.tab")}).status, 0);
        EXPECT_EQ(read_file_bytes(dir.file("clip.tab")), read_file_bytes(dir.file("pictures.tab"))) << what;
    }
    const struct {
        double a, b, c, d;
        std::string asked;
    } refused[] = {
        {0.70711, 0.70711, -0.70711, 0.70711, "turned 45 degrees clockwise"},
        {-0.70711, 0.70711, 0.70711, 0.70711, "turned 45 degrees clockwise and mirrored left to right"},
        {0.99985, 0.01745, -0.01745, 0.99985, "turned 1 degree clockwise"},
        {1, 0, 0.5, 1, "through a display matrix that skews or stretches them"},
    };
    for (const auto& r : refused) {
        const std::string clip = dir.file("askew.mp4");
        std::filesystem::copy_file(stored, clip, std::filesystem::copy_options::overwrite_existing);
        set_display_matrix(clip, r.a, r.b, r.c, r.d);
        const program_run run = run_program(TABLEFLOW, {clip, dir.file("askew.tab")});
        EXPECT_EQ(run.status, 2) << r.asked;
        EXPECT_EQ(run.output, "*** Video " + clip + " is to be shown " + r.asked +
                                  ", which cannot be followed: only quarter turns and mirrors are\n");
        EXPECT_FALSE(std::filesystem::exists(dir.file("askew.tab"))) << r.asked;
    }
}

// A display matrix in the frames themselves (an H.264 stream's display
// orientation) is the frame's own: FFmpeg's tools turn the first frame,
// which carries it, and show the next, which carries none, as stored. One
// table cannot follow both: refused with one line, nothing left.
TEST(TableflowFootageRuns, AFrameShownAnotherWayThanTheFirstIsRefused) {
    scratch_directory dir;
    const std::string stored = dir.file("stored.mkv"), turned = dir.file("turned.mkv");
    ffmpeg("-f lavfi -i testsrc2=size=160x96:rate=10 -frames:v 3 -c:v libx264rgb -qp 0 " + stored);
    ffmpeg("-i " + stored + " -c copy -bsf:v h264_metadata=display_orientation=insert:rotate=0:flip=horizontal " + turned);
    ffmpeg("-i " + turned + " " + dir.file("shown-%d.png"));
    // What FFmpeg shows: the first frame mirrored, the second not.
    ffmpeg("-i " + stored + " -vf hflip " + dir.file("mirrored-%d.png"));
    ffmpeg("-i " + stored + " " + dir.file("stored-%d.png"));
    EXPECT_EQ(read_file_bytes(dir.file("shown-1.png")), read_file_bytes(dir.file("mirrored-1.png")));
    EXPECT_EQ(read_file_bytes(dir.file("shown-2.png")), read_file_bytes(dir.file("stored-2.png")));
    for (const std::vector<std::string>& words : {std::vector<std::string>{}, std::vector<std::string>{"-o", "1"}}) {
        std::vector<std::string> arguments = words;
        arguments.insert(arguments.end(), {turned, dir.file("out.tab")});
        const program_run run = run_program(TABLEFLOW, arguments);
        EXPECT_EQ(run.status, 2) << run.output;
        EXPECT_TRUE(holds(run.output, "*** Video " + turned +
                                          " shows frame 1 another way than its first frame (its display matrix changes): "
                                          "a table follows one way only\n"))
            << run.output;
        EXPECT_FALSE(std::filesystem::exists(dir.file("out.tab")));
    }
}

// Puts the input `name` of dir where `way` says, and gives the path to
// name it by (and the run's options: its working folder, its user).
std::string place_input(const scratch_directory& dir, const std::string& name, const std::string& way,
                        run_options& options) {
    if (way == "a long path") return copy_deep(dir, name, 25);
    if (way == "/dev/stdin, a pipe") return "/dev/stdin";
    if (way == "a link in a folder part") {
        // sub/link -> inner holds the input; the working folder's inner a decoy.
        std::filesystem::create_directories(dir.path / "sub" / "inner");
        std::filesystem::create_directory(dir.path / "inner");
        std::filesystem::copy_file(dir.file(name), dir.path / "sub" / "inner" / name);
        std::filesystem::copy_file(dir.file(name == "a.png" ? "b.png" : "a.png"), dir.path / "inner" / name);
        std::filesystem::create_symlink("inner", dir.path / "sub" / "link");
        options.working_directory = dir.path.string();
        return dir.file("sub/link/" + name);
    }
    // shared/ is sticky and world-writable, its input a link to ../NAME
    // owned by the caller (nobody) or by another user.
    chmod(dir.path.c_str(), 0777);
    for (const std::string& file : dir.names()) chmod(dir.file(file).c_str(), 0644);
    const std::filesystem::path shared = dir.path / "shared";
    std::filesystem::create_directory(shared);
    chmod(shared.c_str(), 01777);
    std::filesystem::create_symlink("../" + name, shared / name);
    const uid_t owner = way.starts_with("the caller's") ? 65534 : 1;
    EXPECT_EQ(lchown((shared / name).c_str(), owner, owner), 0) << way;
    options.as_nobody = true;
    return (shared / name).string();
}

// tableflow's words: IN the input's path, a file name in dir, a number as it is.
std::vector<std::string> flow_words(const scratch_directory& dir, const std::vector<std::string>& arguments,
                                    const std::string& input, const std::string& output) {
    std::vector<std::string> words;
    for (const std::string& word : arguments) {
        const bool file = word.find('.') != std::string::npos;
        words.push_back(word == "IN" ? input : file ? dir.file(word) : word);
    }
    words.push_back(dir.file(output));
    return words;
}

// Every input is reached as an output is: through a path far longer than
// PATH_MAX (25 folders of 200 bytes), through a link in a folder part
// (followed from the link's own folder), down a pipe (a picture; a clip is
// read twice and must be a regular file), through the caller's own link in
// a sticky folder, and never through another user's link planted there.
// FFmpeg and the picture readers read what the suite's walk opened.
TEST(TableflowFootageRuns, AnInputIsReadHoweverItsPathGoes) {
    const struct {
        std::string name;
        std::vector<std::string> arguments;  // IN: the input
        std::string input;
    } cases[] = {
        {"the clip", {"-o", "1", "IN"}, "clip.mkv"},
        {"the first picture", {"IN", "b.png"}, "a.png"},
        {"the second picture", {"a.png", "IN"}, "b.png"},
    };
    const std::vector<std::string> ways = {"a long path", "a link in a folder part", "/dev/stdin, a pipe",
                                           "the caller's link in a sticky folder", "another user's link in a sticky folder"};
    for (const auto& c : cases) {
        for (const std::string& way : ways) {
            const std::string what = c.name + ", " + way;
            if (way.find("sticky") != std::string::npos && geteuid() != 0) {
                std::printf("Skipped %s: only root can run a program as another user\n", what.c_str());
                continue;
            }
            scratch_directory dir;
            ffmpeg("-f lavfi -i testsrc2=size=160x96:rate=10 -frames:v 3 -c:v ffv1 " + dir.file("clip.mkv"));
            ffmpeg("-i " + dir.file("clip.mkv") + " -frames:v 1 " + dir.file("a.png"));
            ffmpeg("-ss 0.1 -i " + dir.file("clip.mkv") + " -frames:v 1 " + dir.file("b.png"));
            // The same run with the input where it is.
            ASSERT_EQ(run_program(TABLEFLOW, flow_words(dir, c.arguments, dir.file(c.input), "reference.tab")).status, 0);
            run_options options;
            const std::string input = place_input(dir, c.input, way, options);
            const std::vector<std::string> words = flow_words(dir, c.arguments, input, "out.tab");
            const bool piped = input == "/dev/stdin", video = c.input == "clip.mkv";
            std::vector<std::string> shell{"-c", "file=$1; shift; cat -- \"$file\" | \"$@\"", "sh", dir.file(c.input), TABLEFLOW};
            shell.insert(shell.end(), words.begin(), words.end());
            const program_run run = piped ? run_program("/bin/sh", shell, options) : run_program(TABLEFLOW, words, options);
            if (way.starts_with("another user's") || (piped && video)) {
                EXPECT_EQ(run.status, 2) << what << ": " << run.output;
                EXPECT_EQ(run.output, piped ? "*** Video /dev/stdin is not a regular file\n"
                                            : "*** Failed to open " + std::string(video ? "video " : "picture ") + input + "\n")
                    << what;
                EXPECT_FALSE(std::filesystem::exists(dir.file("out.tab"))) << what;
                continue;
            }
            EXPECT_EQ(run.status, 0) << what << ": " << run.output;
            EXPECT_EQ(read_file_bytes(dir.file("out.tab")), read_file_bytes(dir.file("reference.tab"))) << what;
            // The summary names the input whole, however long.
            const size_t read = run.output.find("\nRead 2 frames of ");
            ASSERT_NE(read, std::string::npos) << what << ": " << run.output;
            EXPECT_TRUE(holds(run.output.substr(read, run.output.find('\n', read + 1) - read), input)) << what;
        }
    }
}

}  // namespace
