// tablepreview run as a program: what it writes, decoded with the same
// libraries, what it prints, and its exit statuses.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "image_decoding.hpp"
#include "run_program.hpp"
#include "table_support.hpp"

namespace {

const std::string TABLEPREVIEW = TABLEPREVIEW_PATH;
struct preview_files {
    scratch_directory dir;
    std::string table = dir.file("t.tab");
    explicit preview_files(const std::vector<uint16_t>& entries) { write_file_bytes(table, table_bytes(entries)); }
};

const uint8_t* pixel(const std::vector<uint8_t>& rgb, int width, int x, int y) {
    return &rgb[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3];
}

TEST(TablepreviewRuns, AnimationFramesSizeLoopAndDelay) {
    preview_files f(shifted_table(1, 0));
    const std::string gif = f.dir.file("a.gif");
    const program_run run = run_program(TABLEPREVIEW, {"-f5", f.table, "-z3", gif, "-d7"});
    EXPECT_EQ(run.status, 0) << run.output;
    const decoded_gif decoded = decode_gif(gif);
    ASSERT_TRUE(decoded.ok);
    EXPECT_EQ(decoded.frames.size(), 5u);
    EXPECT_EQ(decoded.width, 960);
    EXPECT_EQ(decoded.height, 612);
    EXPECT_EQ(decoded.loop_count, 0) << "the NETSCAPE2.0 extension loops forever";
    EXPECT_EQ(decoded.delays, std::vector<int>(5, 7));
    // Into a pipe, no progress lines: the summary, then "Done.".
    const std::string ending = "Longest offset:    1.00 cells\n" + done_line();
    ASSERT_GE(run.output.size(), ending.size());
    EXPECT_EQ(run.output.substr(run.output.size() - ending.size()), ending);
    EXPECT_EQ(run.output.find("Drawing frame"), std::string::npos);
}

// The defaults, and the largest zoom and shortest delay taken as they are.
TEST(TablepreviewRuns, DefaultsAndLimits) {
    preview_files f(identity_table());
    const std::string gif = f.dir.file("a.GIF");
    const program_run run = run_program(TABLEPREVIEW, {f.table, gif, "-z4", "-d1"});
    EXPECT_EQ(run.status, 0) << run.output;
    const decoded_gif decoded = decode_gif(gif);
    ASSERT_TRUE(decoded.ok);
    EXPECT_EQ(decoded.frames.size(), 64u);
    EXPECT_EQ(decoded.width, 1280);
    EXPECT_EQ(decoded.delays.front(), 1);
    EXPECT_EQ(run.output.rfind("Animating table " + f.table + " into " + gif +
                                   ": 64 frames of 1280x816 pixels, 1/100 s apart, from the burning wave form, row 0 at the bottom\n"
                                   "Cells naming themselves:  65280\n"
                                   "Cells naming cell 0:          1\n"
                                   "Entries outside the grid:     0\n"
                                   "Mean offset:       0.00 cells\n"
                                   "Median offset:     0.00 cells\n"
                                   "Longest offset:    0.00 cells\n",
                               0),
              0u)
        << run.output;
}

TEST(TablepreviewRuns, ABrightCellMovesOneCellPerFrame) {
    preview_files f(shifted_table(1, 0));  // every cell takes its right neighbour: content moves left
    std::vector<uint8_t> picture(TABLE_CELLS, 0);
    picture[50 * 320 + 100] = 255;
    const std::string start = f.dir.file("start.png");
    ASSERT_TRUE(write_grey_png(start, 320, 204, picture));
    const std::string gif = f.dir.file("a.gif");
    const program_run run = run_program(TABLEPREVIEW, {"-f4", "-z1", "-i" + start, f.table, gif});
    ASSERT_EQ(run.status, 0) << run.output;
    const decoded_gif decoded = decode_gif(gif);
    ASSERT_TRUE(decoded.ok);
    ASSERT_EQ(decoded.frames.size(), 4u);
    for (int frame = 0; frame < 4; ++frame) {
        for (int x = 90; x <= 101; ++x) {
            const int expected = x == 100 - (frame + 1) ? 255 : 0;
            EXPECT_EQ(pixel(decoded.frames[static_cast<size_t>(frame)], 320, x, 50)[0], expected)
                << "frame " << frame + 1 << " column " << x;
        }
    }
}

TEST(TablepreviewRuns, IdentityKeepsTheStartPicture) {
    preview_files f(identity_table());
    std::vector<uint8_t> picture(TABLE_CELLS);
    for (size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<uint8_t>((i * 7) % 251);
    const std::string start = f.dir.file("start.png");
    ASSERT_TRUE(write_grey_png(start, 320, 204, picture));
    const std::string gif = f.dir.file("a.gif");
    ASSERT_EQ(run_program(TABLEPREVIEW, {"-f3", "-z1", "-i" + start, f.table, gif}).status, 0);
    const decoded_gif decoded = decode_gif(gif);
    ASSERT_TRUE(decoded.ok);
    for (const auto& frame : decoded.frames) {
        for (size_t i = 0; i < picture.size(); ++i) ASSERT_EQ(frame[i * 3], picture[i]) << i;
    }
}

// The legend's pixel in a direction from its centre: the colour of motion
// that way on screen (dx right, dy down), at zoom 1.
const uint8_t* legend_pixel(const decoded_png& map, int dx, int dy) {
    const int radius = 12;
    return pixel(map.rgb, map.width, map.width - radius - 3 + dx, map.height - radius - 3 + dy);
}

void expect_same_colour(const uint8_t* got, const uint8_t* wanted, const std::string& what) {
    EXPECT_EQ(got[0], wanted[0]) << what;
    EXPECT_EQ(got[1], wanted[1]) << what;
    EXPECT_EQ(got[2], wanted[2]) << what;
}

// The hue gives the picture's motion on screen, from the named cell to the
// cell: shifted_table(-2, 0) names the cell two to the left, so the picture
// moves right; shifted_table(0, -2) names a cell nearer row 0, so the
// picture moves toward higher rows: up with row 0 at the bottom, down with -t.
TEST(TablepreviewRuns, FlowMapColoursShowTheMotionOnScreen) {
    const struct {
        int source_dx, source_dy;
        bool top_down;
        int legend_dx, legend_dy;  // the screen direction of the motion
        int r, g, b;               // the wheel's colour for it
    } cases[] = {
        {-2, 0, false, 12, 0, 255, 0, 0},    // moves right: red
        {-2, 0, true, 12, 0, 255, 0, 0},
        {2, 0, false, -12, 0, 0, 209, 255},  // moves left: cyan
        {0, -2, false, 0, -12, 88, 0, 255},  // moves up on screen: blue-violet
        {0, -2, true, 0, 12, 255, 230, 0},   // moves down on screen: yellow
        {0, 2, false, 0, 12, 255, 230, 0},
    };
    for (const auto& c : cases) {
        const std::string what = std::to_string(c.source_dx) + "," + std::to_string(c.source_dy) +
                                 (c.top_down ? " -t" : "");
        preview_files f(shifted_table(c.source_dx, c.source_dy));
        const std::string png = f.dir.file("flow.PNG");
        std::vector<std::string> arguments{f.table, png, "-z1"};
        if (c.top_down) arguments.push_back("-t");
        const program_run run = run_program(TABLEPREVIEW, arguments);
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_NE(run.output.find("full colour at an offset of 2.00 cells, row 0 at the " +
                                  std::string(c.top_down ? "top" : "bottom") + "\n"),
                  std::string::npos)
            << run.output;
        const decoded_png decoded = decode_png(png);
        ASSERT_TRUE(decoded.ok);
        ASSERT_EQ(decoded.width, 320);
        ASSERT_EQ(decoded.height, 204);
        const uint8_t* p = pixel(decoded.rgb, 320, 100, 100);
        expect_same_colour(p, legend_pixel(decoded, c.legend_dx, c.legend_dy), what);
        EXPECT_NEAR(p[0], c.r, 1) << what;
        EXPECT_NEAR(p[1], c.g, 1) << what;
        EXPECT_NEAR(p[2], c.b, 1) << what;
    }
}

TEST(TablepreviewRuns, FlowMapSelfWhiteOutsideBlackAndFullLength) {
    std::vector<uint16_t> table = shifted_table(-3, 0);
    table[10 * 320 + 10] = cell_index(10, 10);
    table[10 * 320 + 11] = 0xFFFF;
    preview_files f(table);
    for (bool top_down : {false, true}) {
        const std::string png = f.dir.file("flow.png");
        std::vector<std::string> arguments{"-n30", "-z2", f.table, png};
        if (top_down) arguments.push_back("-t");
        const program_run run = run_program(TABLEPREVIEW, arguments);
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_NE(run.output.find(": 640x408 pixels, full colour at an offset of 30.00 cells, row 0 at the "),
                  std::string::npos);
        const decoded_png decoded = decode_png(png);
        ASSERT_TRUE(decoded.ok);
        EXPECT_EQ(decoded.width, 640);
        // Row 10 is 10 rows from the bottom by default, from the top with -t.
        const int row10 = top_down ? 21 : 408 - 21;
        const uint8_t* self = pixel(decoded.rgb, 640, 21, row10);
        EXPECT_EQ(self[0] + self[1] + self[2], 3 * 255);
        const uint8_t* outside = pixel(decoded.rgb, 640, 23, row10 - 1);
        EXPECT_EQ(outside[0] + outside[1] + outside[2], 0);
        // A tenth of the full length: nearly white, still reddish.
        const uint8_t* pale = pixel(decoded.rgb, 640, 200, 200);
        EXPECT_EQ(pale[0], 255);
        EXPECT_NEAR(pale[1], 230, 1);
    }
}

// Offsets are measured the short way round the edges: to cell 0 at most
// 160 columns and 102 rows.
TEST(TablepreviewRuns, SummaryOfAnAllZeroTable) {
    preview_files f(std::vector<uint16_t>(TABLE_CELLS, 0));
    double total = 0;
    std::vector<double> lengths;
    for (int y = 0; y < TABLE_HEIGHT; ++y) {
        for (int x = 0; x < TABLE_WIDTH; ++x) {
            const int dx = std::min(x, TABLE_WIDTH - x), dy = std::min(y, TABLE_HEIGHT - y);
            lengths.push_back(std::sqrt(static_cast<double>(dx * dx + dy * dy)));
            total += lengths.back();
        }
    }
    std::sort(lengths.begin(), lengths.end());
    char figures[200];
    std::snprintf(figures, sizeof figures, "Mean offset:    %7.2f cells\nMedian offset:  %7.2f cells\n", total / TABLE_CELLS,
                  (lengths[TABLE_CELLS / 2 - 1] + lengths[TABLE_CELLS / 2]) / 2);
    char full[200];
    std::snprintf(full, sizeof full, "Full colour at: %7.2f cells, the offset that 95 %% of the cells inside the grid do not exceed\n",
                  lengths[static_cast<size_t>(std::ceil(0.95 * TABLE_CELLS)) - 1]);
    const std::string png = f.dir.file("flow.png");
    const program_run run = run_program(TABLEPREVIEW, {f.table, png});
    ASSERT_EQ(run.status, 0);
    EXPECT_NE(run.output.find(std::string("Cells naming themselves:      1\n"
                                          "Cells naming cell 0:      65280\n"
                                          "Entries outside the grid:     0\n") +
                              figures + "Longest offset:  189.75 cells\n" + full),
              std::string::npos)
        << run.output;
}

// The full colour by default colours the bulk of the motion: a table that
// moves one cell right, with one column wrapping round 319 cells, is
// coloured at 1 cell; -n sets the length; a table that moves nothing, or
// names no cell, still gets 1 cell. The announce line and the summary say it.
TEST(TablepreviewRuns, FullColourLengthAndWhy) {
    std::vector<uint16_t> wrapping = shifted_table(-1, 0);
    for (int y = 0; y < TABLE_HEIGHT; ++y) wrapping[static_cast<size_t>(y * 320)] = cell_index(319, static_cast<int16_t>(y));
    const struct {
        std::vector<uint16_t> table;
        std::vector<std::string> switches;
        const char* length;
        const char* why;
        int red_at_100;  // the red of the cell (100, 100): full colour or paler
    } cases[] = {
        {wrapping, {}, "1.00", "the offset that 95 % of the cells inside the grid do not exceed", 255},
        {wrapping, {"-n4"}, "4.00", "as -n gives it", 255},
        {shifted_table(-9, 0), {}, "9.00", "the offset that 95 % of the cells inside the grid do not exceed", 255},
        {identity_table(), {}, "1.00", "the least: 95 % of the cells inside the grid move less", 255},
        {std::vector<uint16_t>(TABLE_CELLS, 0xFFFF), {}, "1.00", "the least: no entry names a cell inside the grid", 0},
    };
    for (const auto& c : cases) {
        preview_files f(c.table);
        const std::string png = f.dir.file("flow.png");
        std::vector<std::string> arguments = c.switches;
        arguments.insert(arguments.end(), {"-z1", f.table, png});
        const program_run run = run_program(TABLEPREVIEW, arguments);
        ASSERT_EQ(run.status, 0) << run.output;
        const std::string what = std::string(c.length) + " " + c.why;
        EXPECT_NE(run.output.find(std::string("full colour at an offset of ") + c.length + " cells, row 0 at the bottom\n"),
                  std::string::npos)
            << what << "\n" << run.output;
        char line[200];
        std::snprintf(line, sizeof line, "Full colour at: %7s cells, %s\n", c.length, c.why);
        EXPECT_NE(run.output.find(line), std::string::npos) << what << "\n" << run.output;
        const decoded_png decoded = decode_png(png);
        ASSERT_TRUE(decoded.ok);
        EXPECT_EQ(pixel(decoded.rgb, 320, 100, 100)[0], c.red_at_100) << what;
        if (c.switches.empty() && c.table == wrapping) {
            const uint8_t* p = pixel(decoded.rgb, 320, 100, 100);
            EXPECT_LT(p[1] + p[2], 10) << "a motion of the full length is the pure hue, not a pale one";
        }
    }
}

TEST(TablepreviewRuns, SameInputSameBytes) {
    preview_files f(shifted_table(2, -1));
    for (const char* name : {"a.gif", "a.png"}) {
        const std::string first = f.dir.file(std::string("1") + name), second = f.dir.file(std::string("2") + name);
        ASSERT_EQ(run_program(TABLEPREVIEW, {"-f8", f.table, first}).status, 0);
        ASSERT_EQ(run_program(TABLEPREVIEW, {"-f8", f.table, second}).status, 0);
        EXPECT_EQ(read_file_bytes(first), read_file_bytes(second)) << name;
    }
}

// The same bytes whatever the number of cores that compress the frames:
// one core (taskset) against all of them, for every kind that spreads its
// frames over the cores.
TEST(TablepreviewRuns, TheSameBytesOnOneCoreAndOnAll) {
    preview_files f(shifted_table(2, -1));
    std::vector<uint8_t> grey(TABLE_CELLS);
    for (size_t i = 0; i < grey.size(); ++i) grey[i] = static_cast<uint8_t>((i * 37) % 253);
    const std::string start = f.dir.file("start.png");
    ASSERT_TRUE(write_grey_png(start, 320, 204, grey));
    for (const char* name : {"a.gif", "a.webp", "frames/"}) {
        const std::string all = f.dir.file(std::string("all-") + name), one = f.dir.file(std::string("one-") + name);
        ASSERT_EQ(run_program(TABLEPREVIEW, {"-f9", "-i" + start, f.table, all}).status, 0) << name;
        ASSERT_EQ(run_program("/usr/bin/taskset", {"-c", "0", TABLEPREVIEW, "-f9", "-i" + start, f.table, one}).status, 0)
            << name;
        const std::string last = std::string(name) == "frames/" ? "frame-0009.png" : "";
        EXPECT_EQ(read_file_bytes(all + last), read_file_bytes(one + last)) << name;
    }
}

// The frame rate: -r in frames per second or -d in hundredths, as the GIF's
// delays (the nearest hundredth), a WebP's milliseconds and a video's rate
// say it; the default is 25 frames a second.
TEST(TablepreviewRuns, FrameRatesOfEveryAnimation) {
    preview_files f(shifted_table(1, 0));
    const struct {
        std::vector<std::string> switches;
        const char* output;
        std::string said;  // in the announce line
        int delay;         // the GIF's, in hundredths
    } cases[] = {
        {{}, "a.gif", ": 3 frames of 320x204 pixels, 4/100 s apart, ", 4},
        {{"-r25"}, "a.gif", ": 3 frames of 320x204 pixels, 4/100 s apart, ", 4},
        {{"-r60"}, "a.gif", ": 3 frames of 320x204 pixels, 2/100 s apart, ", 2},
        {{"-r70"}, "a.gif", ": 3 frames of 320x204 pixels, 1/100 s apart, ", 1},
        {{"-r120"}, "a.gif", ": 3 frames of 320x204 pixels, 1/100 s apart, ", 1},
        {{"-r1"}, "a.gif", ": 3 frames of 320x204 pixels, 100/100 s apart, ", 100},
        {{"-d7"}, "a.gif", ": 3 frames of 320x204 pixels, 7/100 s apart, ", 7},
        {{}, "a.webp", ": 3 frames of 320x204 pixels, 40 ms apart, lossless WebP, ", 0},
        {{"-r60"}, "a.webp", ": 3 frames of 320x204 pixels, 17 ms apart, lossless WebP, ", 0},
        {{"-d3"}, "a.webp", ": 3 frames of 320x204 pixels, 30 ms apart, lossless WebP, ", 0},
        {{"-r60"}, "a.webm", ": 3 frames of 320x204 pixels at 60 frames per second, VP9 at constant quality ", 0},
        {{"-d3"}, "a.mp4", ": 3 frames of 320x204 pixels at 33.33 frames per second, H.264 at constant quality ", 0},
        {{"-d3", "-l"}, "a.mp4", ": 3 frames of 320x204 pixels at 33.33 frames per second, H.264, lossless in RGB ", 0},
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments{"-f3", "-z1", f.table, f.dir.file(c.output)};
        arguments.insert(arguments.begin(), c.switches.begin(), c.switches.end());
        const program_run run = run_program(TABLEPREVIEW, arguments);
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_NE(run.output.find(c.said), std::string::npos) << run.output;
        if (c.delay > 0) {
            EXPECT_EQ(decode_gif(f.dir.file(c.output)).delays, std::vector<int>(3, c.delay)) << run.output;
        }
    }
    // A folder of frames has no rate: the switch says so.
    const program_run frames = run_program(TABLEPREVIEW, {"-f2", "-r60", f.table, f.dir.file("frames/")});
    EXPECT_NE(frames.output.find("Switch -r does not apply to a folder of PNG frames and is ignored\n"), std::string::npos)
        << frames.output;
}

// A folder of PNG frames: made when missing, one file per frame named in
// order, each the still picture of its frame; a frame that would replace an
// input is refused (and the frames before it stay), and so is a folder that
// cannot be made.
TEST(TablepreviewRuns, AFolderOfFramesHoldsTheStills) {
    preview_files f(shifted_table(3, 1));
    const std::string folder = f.dir.file("frames/");
    const program_run run = run_program(TABLEPREVIEW, {"-f3", "-z1", f.table, folder});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.rfind("Drawing 3 frames of table " + f.table + " into folder " + folder +
                                   ": frame-0001.png to frame-0003.png, 320x204 pixels, from the burning wave form, row 0 at the bottom\n",
                               0),
              0u)
        << run.output;
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"frame-0001.png", "frame-0002.png", "frame-0003.png"}));
    for (int frame = 1; frame <= 3; ++frame) {
        const std::string still = f.dir.file("still.png");
        ASSERT_EQ(run_program(TABLEPREVIEW, {"-s", "-f" + std::to_string(frame), "-z1", f.table, still}).status, 0);
        const decoded_png expected = decode_png(still);
        const decoded_png got = decode_png(folder + names[static_cast<size_t>(frame - 1)]);
        ASSERT_TRUE(got.ok && expected.ok);
        EXPECT_EQ(got.rgb, expected.rgb) << "frame " << frame;
    }
    // Frame 2 is a link to the table: refused before any frame is written.
    const std::string linked = f.dir.file("linked/");
    std::filesystem::create_directory(linked);
    std::filesystem::create_symlink(f.table, linked + "frame-0002.png");
    const std::vector<uint8_t> table = read_file_bytes(f.table);
    const program_run refused = run_program(TABLEPREVIEW, {"-f3", "-z1", f.table, linked});
    EXPECT_EQ(refused.status, 2) << refused.output;
    EXPECT_NE(refused.output.find("*** Output file " + linked + "frame-0002.png would overwrite an input file\n"),
              std::string::npos)
        << refused.output;
    EXPECT_EQ(read_file_bytes(f.table), table);
    EXPECT_FALSE(std::filesystem::exists(linked + "frame-0001.png"));
    EXPECT_FALSE(std::filesystem::exists(linked + "frame-0003.png"));
    // A folder inside one that is not there is not made.
    const program_run deep = run_program(TABLEPREVIEW, {"-f1", f.table, f.dir.file("no/such/")});
    EXPECT_EQ(deep.status, 2);
    EXPECT_EQ(deep.output, "*** Output folder " + f.dir.file("no/such/") + " cannot be made or is no folder\n");
}

// Folders of 200-character names, 25 deep under `base` (a path of some
// 5000 bytes, beyond PATH_MAX), made a folder at a time; the deepest is
// open as `deepest`.
std::string deep_folder(const std::string& base, int& deepest) {
    std::string path = base;
    deepest = open(base.c_str(), O_RDONLY | O_DIRECTORY);
    for (int i = 0; i < 25 && deepest >= 0; ++i) {
        const std::string name(200, static_cast<char>('a' + i));
        mkdirat(deepest, name.c_str(), 0755);
        const int next = openat(deepest, name.c_str(), O_RDONLY | O_DIRECTORY);
        close(deepest);
        deepest = next;
        path += "/" + name;
    }
    return path;
}

bool exists_at(int folder, const std::string& name) {
    struct stat status {};
    return fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0;
}

// A folder of frames is reached as every output is, at any length, and
// every frame's name is checked against the inputs before the first frame
// is written: nothing is made. Every input is opened before a refusal that
// depends on one (-p's period), so that a missing picture is status 2.
TEST(TablepreviewRuns, FoldersOfFramesAtAnyLengthAndTheOrderOfRefusals) {
    preview_files f(shifted_table(3, 1));
    write_file_bytes(f.dir.file("zero.tab"), table_bytes(std::vector<uint16_t>(TABLE_CELLS, 0)));
    ASSERT_EQ(std::system(("convert -size 32x16 gradient: '" + f.dir.file("pic.png") + "'").c_str()), 0);
    write_file_bytes(f.dir.file("text.png"), {'n', 'o'});
    int deepest = -1;
    const std::string deep = deep_folder(f.dir.path.string(), deepest);
    ASSERT_GE(deepest, 0);
    ASSERT_EQ(mkdirat(deepest, "existing", 0755), 0);
    ASSERT_EQ(symlinkat(f.table.c_str(), deepest, "frame-0002.png"), 0);
    std::filesystem::create_directory(f.dir.file("fr"));
    std::filesystem::create_symlink(f.dir.file("pic.png"), f.dir.file("fr/frame-0003.png"));
    const std::string missing = f.dir.file("missing.png");
    const struct {
        const char* what;
        std::vector<std::string> arguments;
        int status;
        std::string output;  // the whole output, or its start when it ends in "..."
        std::vector<std::string> made;    // in the deepest folder
    } cases[] = {
        {"an existing folder beyond PATH_MAX", {"-f2", "-z1", f.table, deep + "/existing/"}, 0, "Drawing 2 frames...",
         {"existing/frame-0001.png", "existing/frame-0002.png"}},
        {"a new folder there", {"-f1", "-z1", f.table, deep + "/new/"}, 0, "Drawing 1 frame...", {"new/frame-0001.png"}},
        {"a frame there that is a link to the table", {"-f2", "-z1", f.table, deep + "/"}, 2,
         "*** Output file " + deep + "/frame-0002.png would overwrite an input file\n", {}},
        {"the third frame a link to the start picture", {"-f3", "-z1", "-i" + f.dir.file("pic.png"), f.table, f.dir.file("fr/")},
         2, "*** Output file " + f.dir.file("fr/frame-0003.png") + " would overwrite an input file\n", {}},
        {"the third frame a link to an earlier -i", {"-f3", "-z1", "-i" + f.dir.file("pic.png"), "-i" + f.dir.file("text.png"), "-s", f.table,
         f.dir.file("fr/")}, 2, "*** Output file " + f.dir.file("fr/frame-0003.png") + " would overwrite an input file\n", {}},
        {"-p with a missing picture", {"-p", "-i" + missing, f.dir.file("zero.tab"), f.dir.file("out.gif")}, 2,
         "*** Failed to open start picture " + missing + "\n", {}},
        {"-p with a folder for a picture", {"-p", "-i" + f.dir.path.string(), f.dir.file("zero.tab"), f.dir.file("out.gif")}, 2,
         "*** Failed to open start picture " + f.dir.path.string() + ": it is a folder\n", {}},
        {"-p with a picture that is none", {"-p", "-i" + f.dir.file("text.png"), f.dir.file("zero.tab"), f.dir.file("o.gif")},
         1, "*** Table " + f.dir.file("zero.tab") + " comes back to no start picture: ...", {}},
    };
    for (const auto& c : cases) {
        const program_run run = run_program(TABLEPREVIEW, c.arguments);
        EXPECT_EQ(run.status, c.status) << c.what << "\n" << run.output;
        if (c.output.ends_with("...")) {
            EXPECT_EQ(run.output.rfind(c.output.substr(0, c.output.size() - 3), 0), 0u) << c.what << "\n" << run.output;
        } else {
            EXPECT_EQ(run.output, c.output) << c.what;
        }
        for (const std::string& name : c.made) EXPECT_TRUE(exists_at(deepest, name)) << c.what << ": " << name;
    }
    EXPECT_FALSE(exists_at(deepest, "frame-0001.png")) << "nothing is made before frame 2 is refused";
    EXPECT_EQ(f.dir.names(), (std::vector<std::string>{std::string(200, 'a'), "fr", "pic.png", "t.tab", "text.png",
                                                       "zero.tab"}));
    EXPECT_EQ(std::vector<std::string>{"frame-0003.png"},
              [&] {
                  std::vector<std::string> names;
                  for (const auto& entry : std::filesystem::directory_iterator(f.dir.file("fr"))) {
                      names.push_back(entry.path().filename().string());
                  }
                  return names;
              }())
        << "no frame written before the clash at frame 3";
    close(deepest);
}

// A gradient of more colours than a palette holds: -cflat maps each cell
// to its nearest colour, so the picture is bands of one colour each; -c
// dithers, so neighbouring cells change colour far more often and the mean
// of each column follows the gradient more closely.
TEST(TablepreviewRuns, ADitheredPaletteHasNoBands) {
    preview_files f(identity_table());
    std::vector<uint8_t> rgb(static_cast<size_t>(TABLE_CELLS) * 3);
    for (int y = 0; y < 204; ++y) {
        for (int x = 0; x < 320; ++x) {
            uint8_t* p = &rgb[(static_cast<size_t>(y) * 320 + static_cast<size_t>(x)) * 3];
            p[0] = static_cast<uint8_t>(x * 255 / 319);
            p[1] = static_cast<uint8_t>(y * 255 / 203);
            p[2] = static_cast<uint8_t>((x + y) * 255 / 522);
        }
    }
    const std::string start = f.dir.file("gradient.png");
    ASSERT_TRUE(write_rgb_png(start, 320, 204, rgb));
    long changes[2] = {0, 0};
    double error[2] = {0, 0};
    for (int flat = 0; flat < 2; ++flat) {
        const std::string gif = f.dir.file(flat ? "flat.gif" : "dithered.gif");
        const program_run run = run_program(TABLEPREVIEW, {"-f1", "-z1", "-t", flat ? "-cflat" : "-c", "-i" + start, f.table, gif});
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_NE(run.output.find(flat ? " colours, flat, row 0" : " colours, dithered, row 0"), std::string::npos) << run.output;
        const decoded_gif decoded = decode_gif(gif);
        ASSERT_TRUE(decoded.ok);
        const std::vector<uint8_t>& frame = decoded.frames[0];
        for (size_t i = 3; i < frame.size(); i += 3) changes[flat] += !std::equal(&frame[i], &frame[i] + 3, &frame[i - 3]);
        // The mean red of each column against the gradient's.
        for (int x = 0; x < 320; ++x) {
            double sum = 0;
            for (int y = 0; y < 204; ++y) sum += frame[(static_cast<size_t>(y) * 320 + static_cast<size_t>(x)) * 3];
            error[flat] += std::fabs(sum / 204 - x * 255 / 319);
        }
    }
    EXPECT_GT(changes[0], 3 * changes[1]) << "dithered " << changes[0] << ", flat " << changes[1];
    EXPECT_LT(error[0], error[1]) << "dithered " << error[0] << ", flat " << error[1];
}

// -p: a table of a 3-cycle and a 5-cycle repeats every 15 frames; one
// period is 15 frames, the last the start picture again, so the loop back
// to the first is seamless.
TEST(TablepreviewRuns, OnePeriodIsASeamlessLoop) {
    std::vector<uint16_t> table = identity_table();
    const std::vector<size_t> three{0, 1, 2}, five{400, 401, 402, 403, 404};
    for (const std::vector<size_t>* cycle : {&three, &five}) {
        for (size_t i = 0; i < cycle->size(); ++i) table[(*cycle)[i]] = static_cast<uint16_t>((*cycle)[(i + 1) % cycle->size()]);
    }
    preview_files f(table);
    std::vector<uint8_t> grey(TABLE_CELLS);
    for (size_t i = 0; i < grey.size(); ++i) grey[i] = static_cast<uint8_t>(i * 11 % 256);
    const std::string start = f.dir.file("start.png");
    ASSERT_TRUE(write_grey_png(start, 320, 204, grey));
    const std::string gif = f.dir.file("loop.gif");
    const program_run run = run_program(TABLEPREVIEW, {"-p", "-z1", "-t", "-i" + start, f.table, gif});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.rfind("One period of table " + f.table + ": 15 frames, the last of them the start picture again\n", 0), 0u)
        << run.output;
    const decoded_gif decoded = decode_gif(gif);
    ASSERT_TRUE(decoded.ok);
    ASSERT_EQ(decoded.frames.size(), 15u);
    for (size_t frame = 0; frame < 15; ++frame) {
        bool is_start = true;
        for (size_t i = 0; i < grey.size(); ++i) is_start = is_start && decoded.frames[frame][i * 3] == grey[i];
        EXPECT_EQ(is_start, frame == 14) << "frame " << frame + 1;
    }
}

// A tablepreview without its video module (copied alone) refuses a video in
// one line before anything is made, and still writes everything else.
TEST(TablepreviewRuns, AVideoThatTheBuildCannotMakeIsRefused) {
    preview_files f(identity_table());
    const std::string alone = f.dir.file("tablepreview");
    std::filesystem::copy_file(TABLEPREVIEW, alone);
    std::filesystem::permissions(alone, std::filesystem::perms::owner_all);
    for (const char* name : {"a.webm", "a.mp4"}) {
        const program_run run = run_program(alone, {f.table, f.dir.file(name)});
        EXPECT_EQ(run.status, 1) << name;
        EXPECT_EQ(run.output, std::string("*** This tablepreview writes no ") + (name[2] == 'w' ? "WebM" : "MP4") +
                                  " video: it was built without libavcodec and libavformat (no tablepreview-video.so)\n");
        EXPECT_FALSE(std::filesystem::exists(f.dir.file(name)));
    }
    EXPECT_EQ(run_program(alone, {"-f2", f.table, f.dir.file("a.webp")}).status, 0);
}

TEST(TablepreviewRuns, Failures) {
    preview_files f(identity_table());
    const std::string missing = f.dir.file("missing.tab");
    const std::string short_table = f.dir.file("short.tab");
    write_file_bytes(short_table, std::vector<uint8_t>(130558, 0));
    const std::string not_png = f.dir.file("not.png");
    write_file_bytes(not_png, {'h', 'e', 'l', 'l', 'o'});
    // A JPEG that ends early: libjpeg would make up the rest.
    const std::string short_jpeg = f.dir.file("short.jpg");
    EXPECT_EQ(std::system(("convert -size 64x64 plasma: '" + short_jpeg + "'").c_str()), 0);
    std::vector<uint8_t> jpeg_bytes = read_file_bytes(short_jpeg);
    jpeg_bytes.resize(jpeg_bytes.size() / 2);
    write_file_bytes(short_jpeg, jpeg_bytes);
    const std::string full_gif = f.dir.file("full.gif");
    const std::string full_png = f.dir.file("full.png");
    std::filesystem::create_symlink("/dev/full", full_gif);
    std::filesystem::create_symlink("/dev/full", full_png);
    const std::string out_gif = f.dir.file("out.gif"), out_page = f.dir.file("out.html");
    const std::string all_zero = f.dir.file("zero.tab");
    write_file_bytes(all_zero, table_bytes(std::vector<uint16_t>(TABLE_CELLS, 0)));
    std::vector<uint16_t> next_cell(TABLE_CELLS);
    for (size_t i = 0; i < next_cell.size(); ++i) next_cell[i] = static_cast<uint16_t>((i + 1) % TABLE_CELLS);
    const std::string round_the_grid = f.dir.file("round.tab");
    write_file_bytes(round_the_grid, table_bytes(next_cell));
    // A refusal is its line, then the usage line (what no arguments show after their line).
    const program_run bare = run_program(TABLEPREVIEW, {});
    const std::string usage = bare.output.substr(bare.output.find('\n') + 1);
    const auto refused = [&](const std::string& line) { return line + usage; };
    const std::string FRAMES_REFUSED = "*** Switch -f takes frames from 1 to 1000, one count or one per table joined by colons, not ";
    const struct {
        std::vector<std::string> arguments;
        int status;
        std::string output;  // the start of what is printed, or all of it
        bool whole;
    } cases[] = {
        {{f.table, f.dir.file("out.jpg")}, 1, refused("*** Output file " + f.dir.file("out.jpg") + " must end in .gif, .webp, .webm, .mp4, .png or .html, or in / for a folder of PNG frames\n"), true},
        {{missing, f.dir.file("gif")}, 1, refused("*** Output file " + f.dir.file("gif") + " must end in .gif, .webp, .webm, .mp4, .png or .html, or in / for a folder of PNG frames\n"), true},
        {{f.table, ".gif"}, 1, refused("*** Output file .gif is a name without an extension (a leading dot starts none)\n"), true},
        {{f.table, f.dir.file(".HTML")}, 1,
         refused("*** Output file " + f.dir.file(".HTML") + " is a name without an extension (a leading dot starts none)\n"), true},
        {{f.table, f.dir.file(".jpg")}, 1, refused("*** Output file " + f.dir.file(".jpg") + " must end in .gif, .webp, .webm, .mp4, .png or .html, or in / for a folder of PNG frames\n"), true},
        {{missing, out_gif}, 2, "*** Failed to open table file " + missing + "\n", true},
        {{f.dir.path.string(), out_gif}, 2, "*** Failed to open table file " + f.dir.path.string() + "\n", true},
        {{short_table, out_gif}, 1, "*** Premature end of file on " + short_table + "\n", true},
        {{"-i" + missing, f.table, out_gif}, 2, "*** Failed to open start picture " + missing + "\n", true},
        {{"-c", f.table, out_gif}, 1, refused("*** Switch -c keeps the colours of a start picture: give one with -i\n"), true},
        {{"-c", "-s", missing, out_gif}, 1, refused("*** Switch -c keeps the colours of a start picture: give one with -i\n"), true},
        {{"-i" + not_png, f.table, out_gif}, 2, "*** Start picture " + not_png + " is no readable PNG (", false},
        {{"-i" + short_jpeg, f.table, out_gif}, 2, "*** Start picture " + short_jpeg + " is no readable JPEG (Premature end of JPEG file)\n", true},
        {{"-i" + f.dir.path.string(), f.table, out_gif}, 2,
         "*** Failed to open start picture " + f.dir.path.string() + ": it is a folder\n", true},
        {{f.table, f.dir.file("no/dir/out.png")}, 2, "*** Failed to create output file " + f.dir.file("no/dir/out.png") + "\n", false},
        {{f.table, f.dir.file(".webm")}, 1,
         refused("*** Output file " + f.dir.file(".webm") + " is a name without an extension (a leading dot starts none)\n"), true},
        // Numbers are strict: the whole word, within its range, or one line and nothing made.
        {{"-f0", f.table, out_gif}, 1, refused(FRAMES_REFUSED + "\"0\"\n"), true},
        {{"-fabc", f.table, out_gif}, 1, refused(FRAMES_REFUSED + "\"abc\"\n"), true},
        {{"-f-5", f.table, out_gif}, 1, refused(FRAMES_REFUSED + "\"-5\"\n"), true},
        {{"-f12x", f.table, out_gif}, 1, refused(FRAMES_REFUSED + "\"12x\"\n"), true},
        {{"-f1001", f.table, out_gif}, 1, refused(FRAMES_REFUSED + "\"1001\"\n"), true},
        {{"-f 5", f.table, out_gif}, 1, refused(FRAMES_REFUSED + "\" 5\"\n"), true},
        {{"-f5:", f.table, f.table, out_gif}, 1, refused(FRAMES_REFUSED + "\"5:\"\n"), true},
        {{"-z5", f.table, out_gif}, 1, refused("*** Switch -z takes a zoom from 1 to 4, not \"5\"\n"), true},
        {{"-z0", f.table, out_gif}, 1, refused("*** Switch -z takes a zoom from 1 to 4, not \"0\"\n"), true},
        {{"-a65", f.table, out_gif}, 1, refused("*** Switch -a takes an arrow spacing in cells from 4 to 64, not \"65\"\n"), true},
        {{"-a3", f.table, out_gif}, 1, refused("*** Switch -a takes an arrow spacing in cells from 4 to 64, not \"3\"\n"), true},
        {{"-n4.59", f.table, out_gif}, 1, refused("*** Switch -n takes a whole number of cells from 1 to 400, not \"4.59\"\n"), true},
        {{"-n4x", f.table, out_gif}, 1, refused("*** Switch -n takes a whole number of cells from 1 to 400, not \"4x\"\n"), true},
        {{"-n401", f.table, out_gif}, 1, refused("*** Switch -n takes a whole number of cells from 1 to 400, not \"401\"\n"), true},
        {{"-d0", f.table, out_gif}, 1, refused("*** Switch -d takes a delay in hundredths of a second from 1 to 100, not \"0\"\n"), true},
        {{"-r121", f.table, out_gif}, 1, refused("*** Switch -r takes frames per second from 1 to 120, not \"121\"\n"), true},
        {{"-r0", f.table, out_gif}, 1, refused("*** Switch -r takes frames per second from 1 to 120, not \"0\"\n"), true},
        {{"-r50", "-d2", f.table, out_gif}, 1, refused("*** Switches -r and -d both set the frame rate: give one of them\n"), true},
        {{"-cdither", "-i" + not_png, f.table, out_gif}, 1,
         refused("*** Switch -c takes nothing (a dithered palette) or \"flat\", not \"dither\"\n"), true},
        {{"-mx", f.table, out_gif}, 1, refused("*** Unknown option -x\n"), true},  // -m, then -x
        // Sequences: every table is read, one count or one per table, and
        // the kinds that show one table refuse several.
        {{f.table, missing, out_gif}, 2, "*** Failed to open table file " + missing + "\n", true},
        {{f.table, short_table, out_gif}, 1, "*** Premature end of file on " + short_table + "\n", true},
        {{"-f3:4:5", f.table, f.table, out_gif}, 1,
         refused("*** Switch -f gives 3 frame counts for 2 tables: give one count, or one per table\n"), true},
        {{"-f3:4", f.table, out_gif}, 1, refused("*** Switch -f gives 2 frame counts for 1 table: give one count, or one per table\n"), true},
        {{f.table, f.table, f.dir.file("flow.png")}, 1, refused("*** A flow map shows one table, not a sequence of them\n"), true},
        // A viewer page holds as many tables as a page under 1.5 MB can take.
        {{f.table, f.table, f.table, f.table, out_page}, 1,
         refused("*** A viewer page runs at most 3 tables, not 4: each table takes 174080 bytes of the page, which stays under "
         "1.5 MB\n"), true},
        {{"-i" + not_png, f.table, f.table, f.table, out_page}, 1,
         refused("*** A viewer page with a start picture runs at most 2 tables, not 3: each table takes 174080 bytes of the page, "
         "the picture 87040, which stays under 1.5 MB\n"), true},
        {{"-c", "-i" + not_png, f.table, f.table, out_page}, 1,
         refused("*** A viewer page with a start picture in colour runs at most 1 table, not 2: each table takes 174080 bytes of "
         "the page, the picture 348160, which stays under 1.5 MB\n"), true},
        {{"-f1000", f.table, f.table, f.table, f.table, f.table, f.table, f.table, f.table, f.table, f.table, f.table, out_gif},
         1, refused("*** The sequence runs for 11000 frames; at most 10000 are made\n"), true},
        // One period: of a start picture, of one table, that comes back to it within 1000 frames.
        {{"-p", f.table, out_gif}, 1,
         refused("*** Switch -p makes one period of a start picture's animation: give one with -i (the burning wave form never repeats)\n"),
         true},
        {{"-p", "-f5", "-i" + not_png, f.table, out_gif}, 1,
         refused("*** Switches -p and -f both set the frames: -p makes as many as one period has\n"), true},
        {{"-p", "-i" + not_png, f.table, f.table, out_gif}, 1, refused("*** Switch -p makes one period of one table, not of a sequence\n"), true},
        {{"-p", "-i" + not_png, all_zero, out_gif}, 1,
         "*** Table " + all_zero + " comes back to no start picture: after a lead-in of 1 frames it repeats every 1, so no loop of it is seamless\n",
         true},
        {{"-p", "-i" + not_png, round_the_grid, out_gif}, 1,
         "*** Table " + round_the_grid + " repeats every 65280 frames, more than the 1000 an animation may have\n", true},
        // A folder of frames whose name is a file.
        {{"-f2", f.table, short_table + "/"}, 2, "*** Output folder " + short_table + "/ cannot be made or is no folder\n", true},
    };
    for (const auto& c : cases) {
        const program_run run = run_program(TABLEPREVIEW, c.arguments);
        EXPECT_EQ(run.status, c.status) << c.output;
        if (c.whole) {
            EXPECT_EQ(run.output, c.output);
        } else {
            EXPECT_NE(run.output.find(c.output), std::string::npos) << run.output;
        }
        EXPECT_FALSE(std::filesystem::exists(out_gif)) << c.output;
        EXPECT_FALSE(std::filesystem::exists(out_page)) << c.output;
    }
    for (const std::string& full : {full_gif, full_png}) {
        const program_run run = run_program(TABLEPREVIEW, {"-f2", f.table, full});
        EXPECT_EQ(run.status, 3) << full;
        ASSERT_GE(run.output.size(), WRITE_ERROR.size());
        EXPECT_EQ(run.output.substr(run.output.size() - WRITE_ERROR.size()), WRITE_ERROR) << run.output;
        EXPECT_EQ(run.output.find("Done."), std::string::npos);
    }
    // A table without an output: the line that says so, and the usage line, not the whole help.
    const program_run alone = run_program(TABLEPREVIEW, {f.table});
    EXPECT_EQ(alone.status, 1);
    EXPECT_EQ(alone.output, refused("*** tablepreview takes one or more tables and then an output\n"));
}

// The screen rows of the pixels in a frame that pass `keep`.
template <class Keep>
double mean_row_of(const std::vector<uint8_t>& rgb, int width, Keep keep) {
    double total = 0;
    long count = 0;
    for (size_t i = 0; i < rgb.size() / 3; ++i) {
        if (keep(&rgb[i * 3])) {
            total += static_cast<double>(i / static_cast<size_t>(width));
            ++count;
        }
    }
    return count > 0 ? total / static_cast<double>(count) : -1;
}

// smokegen's table moves the picture toward higher rows: with row 0 at the
// bottom the smoke rises above the burning wave form, with -t it falls.
TEST(TablepreviewRuns, SmokeRisesFromTheWaveForm) {
    scratch_directory dir;
    const std::string table = dir.file("smoke.tab");
    ASSERT_EQ(run_program(SMOKEGEN_PATH, {table}).status, 0);
    for (bool top_down : {false, true}) {
        const std::string gif = dir.file("smoke.gif");
        std::vector<std::string> arguments{"-f40", "-z1", table, gif};
        if (top_down) arguments.push_back("-t");
        ASSERT_EQ(run_program(TABLEPREVIEW, arguments).status, 0);
        const decoded_gif decoded = decode_gif(gif);
        ASSERT_TRUE(decoded.ok);
        const std::vector<uint8_t>& last = decoded.frames.back();
        const double wave = mean_row_of(last, 320, [](const uint8_t* p) { return p[0] == 255 && p[2] == 255; });
        const double trail = mean_row_of(last, 320, [](const uint8_t* p) { return p[0] > 100 && p[2] < 255; });
        ASSERT_GT(wave, 0);
        ASSERT_GT(trail, 0);
        if (top_down) {
            EXPECT_GT(trail, wave + 10) << "with row 0 at the top the smoke falls";
        } else {
            EXPECT_LT(trail, wave - 10) << "the smoke rises above the wave form";
            EXPECT_GT(wave, 204 / 2) << "the fire burns in the lower part of the screen";
        }
    }
}

// A hurricane seen from above turns counterclockwise: a spot right of the
// center moves up on screen, with row 0 at the bottom.
TEST(TablepreviewRuns, HurricaneTurnsCounterclockwise) {
    scratch_directory dir;
    const std::string table = dir.file("storm.tab");
    ASSERT_EQ(run_program(HURRICANEGEN_PATH, {table, "100", "0"}).status, 0);  // center 106:92
    for (bool top_down : {false, true}) {
        const int center_row = top_down ? 92 : 203 - 92;  // where the center is on screen
        std::vector<uint8_t> picture(TABLE_CELLS, 0);
        for (int y = center_row - 1; y <= center_row + 1; ++y) {
            for (int x = 145; x <= 147; ++x) picture[static_cast<size_t>(y * 320 + x)] = 255;
        }
        const std::string start = dir.file("spot.png");
        ASSERT_TRUE(write_grey_png(start, 320, 204, picture));
        const std::string gif = dir.file("storm.gif");
        std::vector<std::string> arguments{"-f3", "-z1", "-i" + start, table, gif};
        if (top_down) arguments.push_back("-t");
        ASSERT_EQ(run_program(TABLEPREVIEW, arguments).status, 0);
        const decoded_gif decoded = decode_gif(gif);
        ASSERT_TRUE(decoded.ok);
        const double row = mean_row_of(decoded.frames.back(), 320, [](const uint8_t* p) { return p[0] > 128; });
        ASSERT_GT(row, 0);
        if (top_down) {
            EXPECT_GT(row, center_row + 2) << "file order: the spot moves down";
        } else {
            EXPECT_LT(row, center_row - 2) << "the spot moves up on screen";
        }
    }
}

bool is_arrow(const uint8_t* p) { return p[0] == 0 && p[1] == 0 && p[2] == 0; }

// Arrows run from where the picture comes from to the cell: for a picture
// that moves right, the shaft lies left of the head and nothing right of it.
TEST(TablepreviewRuns, ArrowsPointTheWayThePictureMoves) {
    preview_files f(shifted_table(-2, 0));
    for (bool arrows : {false, true}) {
        const std::string png = f.dir.file("flow.png");
        std::vector<std::string> arguments{f.table, png};
        if (arrows) arguments.push_back("-a32");
        const program_run run = run_program(TABLEPREVIEW, arguments);
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(run.output.find(", an arrow every 32 cells\n") != std::string::npos, arrows) << run.output;
        const decoded_png decoded = decode_png(png);
        ASSERT_TRUE(decoded.ok);
        long black = 0;
        for (size_t i = 0; i < decoded.rgb.size() / 3; ++i) black += is_arrow(&decoded.rgb[i * 3]);
        if (!arrows) {
            EXPECT_EQ(black, 0);
            continue;
        }
        // The arrow of cell (48, 48) ends at its pixel at zoom 2; a motion of
        // the full length is drawn 0.9 of the spacing long.
        const int head_x = 48 * 2, head_y = (203 - 48) * 2;
        long left = 0, right = 0;
        for (int y = head_y - 2; y <= head_y + 2; ++y) {
            for (int x = head_x - 50; x <= head_x - 6; ++x) left += is_arrow(pixel(decoded.rgb, 640, x, y));
            for (int x = head_x + 2; x <= head_x + 5; ++x) right += is_arrow(pixel(decoded.rgb, 640, x, y));
        }
        EXPECT_GT(left, 40) << "the shaft trails behind the head";
        EXPECT_EQ(right, 0) << "nothing ahead of the head";
        EXPECT_GT(black, 10L * 6 * 50) << "one arrow per 32 x 32 cells";
    }
}

// The measure of offsets: the short way round the edges by default,
// straight across the grid with -m, for the figures, the default full
// colour, the colours and the arrows alike. The table takes the cell 300
// columns on, wrapping: the short way every cell's picture moves 20 to
// the right; straight, the 20 columns at the left edge move 300 to the
// left (6.25 % of the cells, so the 95 % default is 300).
TEST(TablepreviewRuns, OffsetsTheShortWayOrStraight) {
    std::vector<uint16_t> table(TABLE_CELLS);
    for (int y = 0; y < TABLE_HEIGHT; ++y) {
        for (int x = 0; x < TABLE_WIDTH; ++x) {
            table[static_cast<size_t>(y * TABLE_WIDTH + x)] = cell_index(static_cast<int16_t>((x + 300) % 320), static_cast<int16_t>(y));
        }
    }
    preview_files f(table);
    const std::string RED = "255 0 0", CYAN = "0 209 255", DARK_CYAN = "0 156 191", PALE_RED = "255 238 238";
    const struct {
        std::vector<std::string> switches;
        const char* figures;  // mean, median and longest offset, and the full colour
        std::string edge;     // the colour at cell (5, 100), which wraps
        std::string inside;   // at cell (100, 100)
    } cases[] = {
        {{}, "Mean offset:      20.00 cells\nMedian offset:    20.00 cells\nLongest offset:   20.00 cells\n"
             "Full colour at:   20.00 cells, the offset that 95 % of the cells inside the grid do not exceed\n",
         RED, RED},
        {{"-m"}, "Mean offset:      37.50 cells\nMedian offset:    20.00 cells\nLongest offset:  300.00 cells\n"
                 "Full colour at:  300.00 cells, the offset that 95 % of the cells inside the grid do not exceed\n",
         CYAN, PALE_RED},
        {{"-m", "-n20"}, "Longest offset:  300.00 cells\nFull colour at:   20.00 cells, as -n gives it\n", DARK_CYAN, RED},
    };
    const auto colour_at = [](const decoded_png& map, int x, int y) {
        const uint8_t* p = pixel(map.rgb, map.width, x, y);
        return std::to_string(p[0]) + " " + std::to_string(p[1]) + " " + std::to_string(p[2]);
    };
    for (const auto& c : cases) {
        const bool straight = c.switches.size() > 0;
        const std::string what = straight ? "-m " + std::to_string(c.switches.size()) : "the short way";
        const std::string png = f.dir.file("flow.png"), gif = f.dir.file("a.gif");
        std::vector<std::string> arguments = c.switches;
        arguments.insert(arguments.end(), {"-z1", f.table, png});
        const program_run run = run_program(TABLEPREVIEW, arguments);
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_NE(run.output.find(c.figures), std::string::npos) << what << "\n" << run.output;
        const std::string said = "Offsets measured straight across the grid, not the short way round the edges\n";
        EXPECT_EQ(run.output.find(said) != std::string::npos, straight) << what << "\n" << run.output;
        const decoded_png map = decode_png(png);
        ASSERT_TRUE(map.ok);
        EXPECT_EQ(colour_at(map, 5, 100), c.edge) << what;
        EXPECT_EQ(colour_at(map, 100, 100), c.inside) << what;
        // An animation's figures follow the measure as well.
        std::vector<std::string> animation{"-f1", "-z1", f.table, gif};
        if (straight) animation.insert(animation.begin(), "-m");
        const program_run animated = run_program(TABLEPREVIEW, animation);
        ASSERT_EQ(animated.status, 0) << animated.output;
        EXPECT_NE(animated.output.find(straight ? "Longest offset:  300.00 cells\n" : "Longest offset:   20.00 cells\n"),
                  std::string::npos)
            << what << "\n" << animated.output;
        EXPECT_EQ(animated.output.find(said) != std::string::npos, straight) << what;
    }
    // Arrows: the one of cell (16, 16), which wraps, runs from where its
    // picture comes from, left of its head the short way, right of it
    // straight (drawn at most 1.5 spacings long).
    for (const bool straight : {false, true}) {
        const std::string png = f.dir.file("arrows.png");
        std::vector<std::string> arguments{"-z1", "-a32", "-n100", f.table, png};
        if (straight) arguments.insert(arguments.begin(), "-m");
        ASSERT_EQ(run_program(TABLEPREVIEW, arguments).status, 0);
        const decoded_png map = decode_png(png);
        ASSERT_TRUE(map.ok);
        long left = 0, right = 0;
        for (int y = 186; y <= 188; ++y) {
            for (int x = 10; x <= 14; ++x) left += is_arrow(pixel(map.rgb, 320, x, y));
            for (int x = 24; x <= 40; ++x) right += is_arrow(pixel(map.rgb, 320, x, y));
        }
        EXPECT_EQ(left > 0, !straight) << (straight ? "-m" : "the short way") << ": left " << left;
        EXPECT_EQ(right > 0, straight) << (straight ? "-m" : "the short way") << ": right " << right;
    }
}

// 16-bit start pictures without gamma information are sRGB-encoded like
// 8-bit ones: a mid grey stays mid grey, and both files give the same cells.
TEST(TablepreviewRuns, SixteenBitStartPicturesReadLikeEightBit) {
    preview_files f(identity_table());
    std::vector<uint8_t> eight(64 * 40);
    std::vector<uint16_t> sixteen(eight.size());
    for (size_t i = 0; i < eight.size(); ++i) {
        eight[i] = static_cast<uint8_t>((i * 37) % 256);
        sixteen[i] = static_cast<uint16_t>(eight[i] * 257);
    }
    const std::string mid = f.dir.file("mid16.png"), grey8 = f.dir.file("g8.png"), grey16 = f.dir.file("g16.png");
    ASSERT_TRUE(write_plain_grey16_png(mid, 4, 4, std::vector<uint16_t>(16, 0x8080)));
    ASSERT_TRUE(write_grey_png(grey8, 64, 40, eight));
    ASSERT_TRUE(write_plain_grey16_png(grey16, 64, 40, sixteen));
    std::vector<std::vector<uint8_t>> frames;
    for (const std::string& start : {mid, grey8, grey16}) {
        const std::string gif = f.dir.file("out.gif");
        ASSERT_EQ(run_program(TABLEPREVIEW, {"-f1", "-z1", "-i" + start, f.table, gif}).status, 0);
        const decoded_gif decoded = decode_gif(gif);
        ASSERT_TRUE(decoded.ok);
        frames.push_back(decoded.frames.at(0));
    }
    EXPECT_NEAR(frames[0][0], 128, 1) << "0x8080 is a mid grey";
    EXPECT_EQ(frames[1], frames[2]) << "the 8-bit and the 16-bit file give the same cells";
}

TEST(TablepreviewRuns, WhatTheConsoleSaysOfFramesAndIgnoredSwitches) {
    preview_files f(identity_table());
    const std::string gif = f.dir.file("a.gif"), png = f.dir.file("a.png");
    const program_run one = run_program(TABLEPREVIEW, {"-f1", "-n5", "-a8", "-z1", f.table, gif});
    ASSERT_EQ(one.status, 0);
    EXPECT_EQ(one.output.rfind("Switch -n does not apply to an animation and is ignored\n"
                               "Switch -a does not apply to an animation and is ignored\n"
                               "Animating table " + f.table + " into " + gif + ": 1 frame of 320x204 pixels",
                               0),
              0u)
        << one.output;
    const program_run flow = run_program(TABLEPREVIEW, {"-f9", "-d3", "-i" + f.table, f.table, png});
    ASSERT_EQ(flow.status, 0);
    EXPECT_EQ(flow.output.rfind("Switch -f does not apply to a flow map and is ignored\n"
                                "Switch -d does not apply to a flow map and is ignored\n"
                                "Switch -i does not apply to a flow map and is ignored\n"
                                "Drawing the flow map of table ",
                                0),
              0u)
        << flow.output;
    EXPECT_EQ(flow.output.find("Drawing frame"), std::string::npos);
    EXPECT_TRUE(flow.output.size() > 6 && flow.output.substr(flow.output.size() - done_line().size()) == done_line());
}

}  // namespace

namespace {

// A picture of six colours in blocks, rows top to bottom, RGB.
std::vector<uint8_t> coloured_blocks() {
    const uint8_t colours[6][3] = {{200, 30, 40}, {20, 40, 220}, {250, 250, 10}, {10, 160, 60}, {255, 255, 255}, {90, 0, 120}};
    std::vector<uint8_t> rgb(static_cast<size_t>(TABLE_CELLS) * 3);
    for (size_t y = 0; y < 204; ++y) {
        for (size_t x = 0; x < 320; ++x) {
            const uint8_t* colour = colours[(x / 23 + y / 17 * 2) % 6];
            std::memcpy(&rgb[(y * 320 + x) * 3], colour, 3);
        }
    }
    return rgb;
}

// The colour of the picture's pixel (x, y) at zoom 1 after `moves` frames of
// a table whose cells take the cell `dx` to the right: the picture moves
// left; the rightmost columns keep their own.
const uint8_t* moved_pixel(const std::vector<uint8_t>& rgb, int x, int y, int dx, int moves) {
    const int from = std::min(x + dx * moves, 319);
    return &rgb[(static_cast<size_t>(y) * 320 + static_cast<size_t>(from)) * 3];
}

}  // namespace

// -c keeps the start picture's colours: a picture of six colours comes out
// exactly, and moves as the grey one would; every frame uses the one
// palette of the first, and entries outside the grid are black. -s writes
// the picture after -f frames, in colour with -c, through the palette
// otherwise, as the GIF's frame of the same number.
TEST(TablepreviewRuns, ColourAndStillPicturesMoveThePicture) {
    preview_files f(shifted_table(1, 0));
    const std::vector<uint8_t> rgb = coloured_blocks();
    const std::string start = f.dir.file("blocks.png");
    ASSERT_TRUE(write_rgb_png(start, 320, 204, rgb));
    const std::string gif = f.dir.file("a.gif");
    const program_run run = run_program(TABLEPREVIEW, {"-f5", "-z1", "-c", "-i" + start, f.table, gif});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("from picture " + start + " in 6 colours, dithered, row 0 at the bottom\n"), std::string::npos) << run.output;
    const std::string flat = f.dir.file("flat.png");
    ASSERT_TRUE(write_rgb_png(flat, 1, 1, {200, 30, 40}));
    const program_run one = run_program(TABLEPREVIEW, {"-f1", "-c", "-i" + flat, f.table, f.dir.file("flat.gif")});
    EXPECT_NE(one.output.find("from picture " + flat + " in 1 colour, dithered, row 0 at the bottom\n"), std::string::npos) << one.output;
    const decoded_gif decoded = decode_gif(gif);
    ASSERT_TRUE(decoded.ok);
    ASSERT_EQ(decoded.frames.size(), 5u);
    for (size_t frame = 0; frame < 5; ++frame) {
        for (int y = 0; y < 204; y += 7) {
            for (int x = 0; x < 320; x += 3) {
                const uint8_t* got = pixel(decoded.frames[frame], 320, x, y);
                const uint8_t* wanted = moved_pixel(rgb, x, y, 1, static_cast<int>(frame) + 1);
                ASSERT_TRUE(std::equal(got, got + 3, wanted)) << "frame " << frame + 1 << " at " << x << "," << y;
            }
        }
    }
    // Still pictures: -s -f5 is frame 5, in colour with -c and in grey
    // without; the picture stands upright with row 0 at the bottom and with
    // -t (row 0 at the top) alike, as the table moves it sideways only.
    for (const auto& [colour, top_down] : {std::pair{true, false}, {false, false}, {true, true}, {false, true}}) {
        const std::string still = f.dir.file("still.png");
        std::vector<std::string> arguments{"-s", "-f5", "-z2", "-i" + start, f.table, still};
        if (colour) arguments.push_back("-c");
        if (top_down) arguments.push_back("-t");
        const program_run still_run = run_program(TABLEPREVIEW, arguments);
        ASSERT_EQ(still_run.status, 0) << still_run.output;
        EXPECT_NE(still_run.output.find("Drawing frame 5 of table " + f.table + " into " + still + ": 640x408 pixels, from picture " +
                                        start + (colour ? " in colour" : "") + ", row 0 at the " +
                                        (top_down ? "top" : "bottom") + "\n"),
                  std::string::npos)
            << still_run.output;
        const decoded_png picture = decode_png(still);
        ASSERT_TRUE(picture.ok);
        ASSERT_EQ(picture.width, 640);
        const std::string grey_gif = f.dir.file("grey.gif");
        ASSERT_EQ(run_program(TABLEPREVIEW, {"-f5", "-z2", "-i" + start, f.table, grey_gif}).status, 0);
        const decoded_gif grey = decode_gif(grey_gif);
        ASSERT_TRUE(grey.ok);
        for (int y = 0; y < 408; y += 5) {
            for (int x = 0; x < 640; x += 3) {
                const uint8_t* got = pixel(picture.rgb, 640, x, y);
                const uint8_t* wanted = colour ? moved_pixel(rgb, x / 2, y / 2, 1, 5) : pixel(grey.frames.back(), 640, x, y);
                ASSERT_TRUE(std::equal(got, got + 3, wanted)) << (colour ? "-c " : "") << x << "," << y;
            }
        }
    }
    // Entries outside the grid: black, one of the palette's colours (in
    // file order, so that cell i is pixel i).
    std::vector<uint16_t> holes = identity_table();
    for (size_t i = 0; i < holes.size(); i += 5) holes[i] = 0xFFFF;
    preview_files h(holes);
    ASSERT_EQ(run_program(TABLEPREVIEW, {"-f1", "-z1", "-t", "-c", "-i" + start, h.table, gif}).status, 0);
    const decoded_gif holed = decode_gif(gif);
    ASSERT_TRUE(holed.ok);
    const uint8_t black[3] = {0, 0, 0};
    for (size_t i = 0; i < 400; ++i) {
        const uint8_t* got = &holed.frames[0][i * 3];
        const uint8_t* wanted = i % 5 == 0 ? black : &rgb[i * 3];
        ASSERT_TRUE(std::equal(got, got + 3, wanted)) << "cell " << i;
    }
}

// A photo of many colours: one palette of at most 256, close to the
// colours themselves (the still picture at frame 1 of an identity table).
TEST(TablepreviewRuns, AColourPhotoKeepsItsColours) {
    preview_files f(identity_table());
    const std::string photo = f.dir.file("photo.png");
    ASSERT_EQ(std::system(("convert -size 640x408 -seed 4 plasma:red-blue PNG24:" + photo).c_str()), 0);
    const std::string gif = f.dir.file("a.gif"), still = f.dir.file("still.png");
    const program_run run = run_program(TABLEPREVIEW, {"-f2", "-z1", "-c", "-i" + photo, f.table, gif});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find(" in 256 colours, "), std::string::npos) << run.output;
    ASSERT_EQ(run_program(TABLEPREVIEW, {"-s", "-f1", "-z1", "-c", "-i" + photo, f.table, still}).status, 0);
    const decoded_gif decoded = decode_gif(gif);
    const decoded_png exact = decode_png(still);
    ASSERT_TRUE(decoded.ok && exact.ok);
    double error = 0;
    for (size_t i = 0; i < exact.rgb.size(); ++i) error += std::abs(decoded.frames[0][i] - exact.rgb[i]);
    // Dithered once at the start: a few levels per channel on average.
    EXPECT_LT(error / static_cast<double>(exact.rgb.size()), 6.0) << "the palette's colours are the photo's";
    EXPECT_EQ(decoded.frames[0], decoded.frames[1]);
}

namespace {

std::vector<uint8_t> image_magick_grey(const std::string& picture, const scratch_directory& dir) {
    const std::string grey = dir.file("magick.gray");
    const std::string command = "convert '" + picture + "' -grayscale Rec709Luma -depth 8 'gray:" + grey + "'";
    if (std::system(command.c_str()) != 0) return {};
    return read_file_bytes(grey);
}

}  // namespace

// One grey: Rec. 709 weights on the stored values, as ImageMagick's
// -grayscale Rec709Luma computes it (which truncates where tablepreview
// rounds), for a coloured PNG, the same picture as a JPEG and as an
// interlaced PNG; a 320 x 204
// picture is its own cells. Grey through libpng's linear-light conversion
// is some 30 levels brighter on this red and blue picture.
TEST(TablepreviewRuns, OneGreyAsImageMagickComputesIt) {
    preview_files f(identity_table());
    const std::string png = f.dir.file("photo.png"), jpeg = f.dir.file("photo.jpg");
    ASSERT_EQ(std::system(("convert -size 320x204 -seed 5 plasma:red-blue PNG24:" + png).c_str()), 0);
    ASSERT_EQ(std::system(("convert '" + png + "' -quality 85 '" + jpeg + "'").c_str()), 0);
    const std::string interlaced = f.dir.file("interlaced.png");
    ASSERT_EQ(std::system(("convert '" + png + "' -interlace PNG PNG24:'" + interlaced + "'").c_str()), 0);
    for (const std::string& picture : {png, jpeg, interlaced}) {
        const std::string gif = f.dir.file("grey.gif");
        const program_run run = run_program(TABLEPREVIEW, {"-f1", "-z1", "-i" + picture, f.table, gif});
        ASSERT_EQ(run.status, 0) << run.output;
        const decoded_gif decoded = decode_gif(gif);
        ASSERT_TRUE(decoded.ok);
        const std::vector<uint8_t> wanted = image_magick_grey(picture, f.dir);
        ASSERT_EQ(wanted.size(), static_cast<size_t>(TABLE_CELLS)) << picture;
        const std::vector<uint8_t>& got = decoded.indices.at(0);
        int worst = 0;
        double total = 0;
        for (size_t i = 0; i < wanted.size(); ++i) {
            const int difference = got[i] - wanted[i];
            worst = std::max(worst, std::abs(difference));
            total += difference;
        }
        EXPECT_LE(worst, 1) << picture;
        EXPECT_LT(total / static_cast<double>(wanted.size()), 0.6) << picture;
    }
}

// Start pictures that lie about their size cost no more memory than a
// small one: a tEXt chunk that claims 2 GB in a 44-byte file, a zTXt chunk
// that inflates to 256 MB, a row of 64 million pixels in 8 KB, a pixel
// followed by 128 MB of deflated zeros, a
// progressive JPEG of 16 million flat pixels. The run
// says the same with and without a limit of 300 MB on its address space,
// and its peak memory stays small.
TEST(TablepreviewRuns, StartPicturesThatLieCostLittleMemory) {
#if defined(TABLES_ADDRESS_SANITIZER)
    GTEST_SKIP() << "the address sanitizer reserves terabytes of address space";
#endif
    preview_files f(identity_table());
    // The signature, an IHDR of one grey pixel with its CRC, and a tEXt
    // chunk whose length says 0x7ffffff0 and whose data ends after 3 bytes.
    const std::vector<uint8_t> lying{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                                     0, 0, 0, 1, 0, 0, 0, 1, 8, 0, 0, 0, 0, 0x3a, 0x7e, 0x9b, 0x55,
                                     0x7f, 0xff, 0xff, 0xf0, 't', 'E', 'X', 't', 'a', 'b', 'c'};
    ASSERT_EQ(lying.size(), 44u);
    const std::string small = f.dir.file("lying.png");
    write_file_bytes(small, lying);
    // 256 MB of zeros in a zTXt chunk, made by zlib itself.
    const std::string inflating = f.dir.file("inflating.png");
    const std::string script =
        "import struct, sys, zlib\n"
        "def chunk(t, d): return struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d))\n"
        "z = zlib.compressobj(9)\n"
        "packed = b''.join(z.compress(bytes(1 << 20)) for _ in range(256)) + z.flush()\n"
        "png = b'\\x89PNG\\r\\n\\x1a\\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', 1, 1, 8, 0, 0, 0, 0))\n"
        "png += chunk(b'zTXt', b'Comment\\0\\0' + packed) + chunk(b'IDAT', zlib.compress(b'\\0\\0'))\n"
        "open(sys.argv[1], 'wb').write(png + chunk(b'IEND', b''))\n"
        "z = zlib.compressobj(9)\n"
        "row = z.compress(b'\\0' + bytes(1 << 23)) + z.flush()\n"
        "wide = b'\\x89PNG\\r\\n\\x1a\\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', 1 << 26, 1, 1, 0, 0, 0, 0))\n"
        "open(sys.argv[2], 'wb').write(wide + chunk(b'IDAT', row) + chunk(b'IEND', b''))\n"
        "z = zlib.compressobj(9)\n"
        "pixel = z.compress(b'\\0\\x80') + b''.join(z.compress(bytes(1 << 20)) for _ in range(128)) + z.flush()\n"
        "open(sys.argv[3], 'wb').write(png[:33] + chunk(b'IDAT', pixel) + chunk(b'IEND', b''))\n";
    write_file_bytes(f.dir.file("inflate.py"), std::vector<uint8_t>(script.begin(), script.end()));
    // An 8 KB picture of one row of 64 million pixels, which costs a row
    // buffer of that length and, being one pixel high, every cell row's work.
    const std::string wide = f.dir.file("wide.png");
    // One grey pixel, then 128 MB of zeros in the same deflate stream, which
    // libpng inflates to its end after the last row.
    const std::string extra = f.dir.file("extra.png");
    ASSERT_EQ(std::system(("/usr/bin/python3 '" + f.dir.file("inflate.py") + "' '" + inflating + "' '" + wide + "' '" + extra +
                           "'")
                              .c_str()),
              0);
    // A progressive JPEG is held whole: one of 8 x 8 pixels whose frame
    // header says 4000 x 4000 asks for 96 MB before it reads any data.
    const std::string progressive = f.dir.file("progressive.jpg");
    ASSERT_EQ(std::system(("convert -size 8x8 xc:red -interlace JPEG '" + progressive + "'").c_str()), 0);
    std::vector<uint8_t> jpeg = read_file_bytes(progressive);
    const uint8_t progressive_frame[2] = {0xFF, 0xC2};
    const auto frame = std::search(jpeg.begin(), jpeg.end(), std::begin(progressive_frame), std::end(progressive_frame));
    ASSERT_LT(frame + 9, jpeg.end());
    const uint8_t sides[4] = {0x0F, 0xA0, 0x0F, 0xA0};  // height and width, 4000 each
    std::copy(std::begin(sides), std::end(sides), frame + 5);
    write_file_bytes(progressive, jpeg);
    const struct {
        std::string picture;
        int status;
        std::string output;  // what the run begins with
    } cases[] = {
        {small, 2, "*** Start picture " + small + " is no readable PNG ("},
        {inflating, 0, "Animating table "},
        {wide, 2, "*** Start picture " + wide + " is no readable PNG (wider or taller than 65535 pixels)\n"},
        {extra, 2, "*** Start picture " + extra + " is no readable PNG (more image data than its pixels take)\n"},
        {progressive, 2,
         "*** Start picture " + progressive +
             " is no readable JPEG (progressive and needing more memory than 64 MiB and 16 times its size)\n"},
    };
    for (const auto& c : cases) {
        const std::string gif = f.dir.file("out.gif");
        // Under a limit of the address space, where a large allocation fails...
        const program_run limited = run_program(
            "/bin/sh", {"-c", "ulimit -v 300000; exec \"$0\" \"$@\"", TABLEPREVIEW, "-f1", "-i" + c.picture, f.table, gif});
        EXPECT_EQ(limited.status, c.status) << c.picture << "\n" << limited.output;
        EXPECT_EQ(limited.output.rfind(c.output, 0), 0u) << limited.output;
        // ... and without one, where it would succeed and be touched.
        const program_run free = run_program(TABLEPREVIEW, {"-f1", "-i" + c.picture, f.table, gif});
        EXPECT_EQ(free.output, limited.output);
        struct rusage usage {};
        ASSERT_EQ(getrusage(RUSAGE_CHILDREN, &usage), 0);
        EXPECT_LT(usage.ru_maxrss, 64L * 1024) << "kB at the peak of the runs so far, " << c.picture;
    }
}

// The page's placeholders are filled in one pass: a table named like one
// of them (or holding '<') is only a name, in the title, the heading and
// the data, and the page is no larger than for any other name.
TEST(TablepreviewRuns, ATableNamedLikeAPlaceholderIsOnlyAName) {
    // Without the engine there is no page (EnginePage checks what is said).
    if (std::string(TABLES_ENGINE_JS).empty()) GTEST_SKIP() << "built without emscripten: no page";
    scratch_directory dir;
    const std::string start = dir.file("start.png");
    ASSERT_TRUE(write_grey_png(start, 2, 2, {0, 80, 160, 240}));
    const auto page_of = [&](const std::string& name, bool with_picture) {
        write_file_bytes(dir.file(name), table_bytes(shifted_table(1, 1)));
        const std::string page = dir.file("page.html");
        std::vector<std::string> arguments{dir.file(name), page};
        if (with_picture) arguments.insert(arguments.begin(), "-i" + start);
        EXPECT_EQ(run_program(TABLEPREVIEW, arguments).status, 0) << name;
        const std::vector<uint8_t> bytes = read_file_bytes(page);
        return std::string(bytes.begin(), bytes.end());
    };
    const struct {
        std::string name;
        std::string in_html;  // as the title and the heading show it
        std::string in_json;
    } cases[] = {
        {"@DATA@.tab", "@DATA@.tab", "\"@DATA@.tab\""},
        {"@MODEL@.tab", "@MODEL@.tab", "\"@MODEL@.tab\""},
        {"@TITLE@.tab", "@TITLE@.tab", "\"@TITLE@.tab\""},
        {"@DATA@@TITLE@@DATA@.tab", "@DATA@@TITLE@@DATA@.tab", "\"@DATA@@TITLE@@DATA@.tab\""},
        {"a<b>&.tab", "a&lt;b&gt;&amp;.tab", "\"a<b>&.tab\""},  // no "</" or "<!--": nothing to escape
    };
    for (bool with_picture : {false, true}) {
        const std::string plain = page_of("plain.tab", with_picture);
        for (const auto& c : cases) {
            const std::string page = page_of(c.name, with_picture);
            const long grown = static_cast<long>(page.size()) - static_cast<long>(plain.size());
            const long name_grown = 3 * (static_cast<long>(c.in_html.size()) - 9);
            EXPECT_LE(grown, name_grown + 20) << c.name;
            EXPECT_NE(page.find("<title>VELUMIR table studio: " + c.in_html + "</title>"), std::string::npos) << c.name;
            EXPECT_NE(page.find("0.5em 0\">" + c.in_html + "</h1>"), std::string::npos) << c.name;
            EXPECT_NE(page.find("const DATA = {\"name\":" + c.in_json + ","), std::string::npos) << c.name;
            EXPECT_NE(page.find("var createVelumirEngine"), std::string::npos) << c.name;
        }
    }
}
