// tableflow's parts in memory: frames to the grid, the switches, the flow's
// direction, the round trip, the combination of pairs, what unreliable
// cells get, and the fields written unrounded through tableconvert's formats.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "clip_orientation.hpp"
#include "flow_arguments.hpp"
#include "flow_model.hpp"
#include "frame_range.hpp"
#include "grid_fitting.hpp"
#include "formats.hpp"
#include "frame_grid.hpp"
#include "picture_frames.hpp"
#include "preview_model.hpp"
#include "run_program.hpp"
#include "image_decoding.hpp"
#include "table_support.hpp"

namespace {

// The formats' extensions from their rows, each once without its dot, as a
// refusal lists them: "tab, npy, flo or png", the first with `first_note`
// after it.
std::string listed_formats(const std::string& first_note) {
    std::vector<std::string> words;
    for (const file_format& format : file_formats()) {
        const std::string word = format.extension + 1;
        if (std::find(words.begin(), words.end(), word) == words.end()) words.push_back(word);
    }
    std::string text;
    for (size_t i = 0; i < words.size(); ++i) {
        text += (i == 0 ? "" : i + 1 == words.size() ? " or " : ", ") + words[i] + (i == 0 ? first_note : "");
    }
    return text;
}

constexpr size_t CELLS = static_cast<size_t>(TABLE_CELLS);

// A picture-like grey texture of any size: smooth sums of sines in several
// directions, no two neighbourhoods alike.
uint8_t texture(double x, double y) {
    const double v = 128 + 40 * std::sin(x * 0.21 + y * 0.07) + 30 * std::sin(x * 0.05 - y * 0.23) +
                     25 * std::sin((x + 2 * y) * 0.13) + 20 * std::cos(x * 0.31 - y * 0.17);
    return static_cast<uint8_t>(std::lround(std::fmin(255.0, std::fmax(0.0, v))));
}

// RGB pixels of a frame whose grey by the suite's rule is `grey(x, y)`'s
// neighbourhood: the channels differ, so the weights matter.
std::vector<uint8_t> rgb_frame(int width, int height, double shift_x, double shift_y) {
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint8_t v = texture(x - shift_x, y - shift_y);
            uint8_t* p = &rgb[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3];
            p[0] = v;
            p[1] = static_cast<uint8_t>(255 - v / 2);
            p[2] = static_cast<uint8_t>((v * 7) % 256);
        }
    }
    return rgb;
}

grey_frame to_grid(const std::vector<uint8_t>& rgb, int width, int height, frame_fitting fitting, edge_rule edges) {
    grid_scaler scaler = start_scaling(plan_grid(width, height, fitting), false);
    for (int y = 0; y < height; ++y) add_rgb_source_row(scaler, y, &rgb[static_cast<size_t>(y) * static_cast<size_t>(width) * 3]);
    return finish_frame(scaler, edges);
}

// A grey frame in the grid, the texture moved by (dx, dy) pixels (dy down).
grey_frame grid_texture(double dx, double dy) {
    grey_frame frame(CELLS);
    for (int r = 0; r < TABLE_HEIGHT; ++r) {
        for (int x = 0; x < TABLE_WIDTH; ++x) frame[static_cast<size_t>(r) * TABLE_WIDTH + static_cast<size_t>(x)] = texture(x - dx, r - dy);
    }
    return frame;
}

flow_field constant_field(float dx, float dy) { return {std::vector<float>(CELLS, dx), std::vector<float>(CELLS, dy)}; }

size_t at(int x, int row) { return static_cast<size_t>(row) * TABLE_WIDTH + static_cast<size_t>(x); }

TEST(FlowFrames, ThePlanCoversOrFitsTheGrid) {
    const struct {
        int width, height;
        frame_fitting fitting;
        grid_plan expected;  // frame size, source rectangle, cells rectangle
    } cases[] = {
        {320, 204, frame_fitting::cover, {320, 204, 0, 0, 320, 204, 0, 0, 320, 204}},
        {640, 360, frame_fitting::cover, {640, 360, 37, 0, 565, 360, 0, 0, 320, 204}},   // 37 and 38 columns cropped
        {100, 400, frame_fitting::cover, {100, 400, 0, 168, 100, 64, 0, 0, 320, 204}},   // tall: rows cropped
        {1, 1, frame_fitting::cover, {1, 1, 0, 0, 1, 1, 0, 0, 320, 204}},
        {640, 360, frame_fitting::fit, {640, 360, 0, 0, 640, 360, 0, 12, 320, 180}},     // bands above and below
        {100, 400, frame_fitting::fit, {100, 400, 0, 0, 100, 400, 134, 0, 51, 204}},     // bands left and right
        {640, 408, frame_fitting::fit, {640, 408, 0, 0, 640, 408, 0, 0, 320, 204}},      // the grid's shape: no band
    };
    for (const auto& c : cases) {
        const grid_plan plan = plan_grid(c.width, c.height, c.fitting);
        const std::string what = std::to_string(c.width) + " x " + std::to_string(c.height);
        EXPECT_EQ(plan.source_x, c.expected.source_x) << what;
        EXPECT_EQ(plan.source_y, c.expected.source_y) << what;
        EXPECT_EQ(plan.source_width, c.expected.source_width) << what;
        EXPECT_EQ(plan.source_height, c.expected.source_height) << what;
        EXPECT_EQ(plan.cells_x, c.expected.cells_x) << what;
        EXPECT_EQ(plan.cells_y, c.expected.cells_y) << what;
        EXPECT_EQ(plan.cells_width, c.expected.cells_width) << what;
        EXPECT_EQ(plan.cells_height, c.expected.cells_height) << what;
    }
}

// Covering the grid is the suite's scaling of start pictures applied to the
// centred crop, in the suite's grey: each cell the rounded mean.
TEST(FlowFrames, CoveringScalesTheCropAsStartPicturesAreScaled) {
    const struct {
        int width, height;
    } sizes[] = {{640, 360}, {320, 204}, {100, 400}, {1000, 637}, {200, 120}};
    for (const auto& size : sizes) {
        const std::vector<uint8_t> rgb = rgb_frame(size.width, size.height, 0, 0);
        const grid_plan plan = plan_grid(size.width, size.height, frame_fitting::cover);
        std::vector<uint8_t> crop;
        for (int y = plan.source_y; y < plan.source_y + plan.source_height; ++y) {
            for (int x = plan.source_x; x < plan.source_x + plan.source_width; ++x) {
                const uint8_t* p = &rgb[(static_cast<size_t>(y) * static_cast<size_t>(size.width) + static_cast<size_t>(x)) * 3];
                crop.push_back(grey_of(p[0], p[1], p[2], 255));
            }
        }
        const brightness_picture expected = scale_to_grid(crop, plan.source_width, plan.source_height, row_order::top_down);
        EXPECT_EQ(to_grid(rgb, size.width, size.height, frame_fitting::cover, edge_rule::clamp), expected)
            << size.width << " x " << size.height;
    }
}

// Fitting leaves bands that the edge rule fills: the frame's edge, the
// frame again, or black.
TEST(FlowFrames, FittingFillsTheBandsByTheEdgeRule) {
    const int width = 320, height = 100;  // 100 rows of cells from row 52
    const std::vector<uint8_t> rgb = rgb_frame(width, height, 0, 0);
    std::vector<uint8_t> grey;
    for (size_t i = 0; i < rgb.size(); i += 3) grey.push_back(grey_of(rgb[i], rgb[i + 1], rgb[i + 2], 255));
    const struct {
        edge_rule edges;
        int row;         // a row of cells in a band
        int from_row;    // the frame's row it shows, or -1 for black
    } cases[] = {
        {edge_rule::clamp, 0, 0},   {edge_rule::clamp, 51, 0},  {edge_rule::clamp, 152, 99}, {edge_rule::clamp, 203, 99},
        {edge_rule::wrap, 51, 99},  {edge_rule::wrap, 0, 48},   {edge_rule::wrap, 152, 0},   {edge_rule::wrap, 203, 51},
        {edge_rule::zero, 10, -1},  {edge_rule::self, 200, -1}, {edge_rule::zero, 52, 0},    {edge_rule::self, 151, 99},
    };
    for (const auto& c : cases) {
        const grey_frame frame = to_grid(rgb, width, height, frame_fitting::fit, c.edges);
        for (int x : {0, 17, 319}) {
            const uint8_t expected = c.from_row < 0 ? 0 : grey[static_cast<size_t>(c.from_row) * width + static_cast<size_t>(x)];
            EXPECT_EQ(frame[at(x, c.row)], expected) << edge_rule_word(c.edges) << ", row " << c.row << ", column " << x;
        }
    }
}

// A picture through the picture library comes to the grid as a frame does:
// the same crop, the same grey, alpha onto black.
TEST(FlowFrames, PicturesComeToTheGridAsFramesDo) {
    scratch_directory dir;
    const int width = 400, height = 200;
    const std::vector<uint8_t> rgb = rgb_frame(width, height, 3, 1);
    const std::string name = dir.file("p.png");
    ASSERT_TRUE(write_rgb_png(name, width, height, rgb));
    for (frame_fitting fitting : {frame_fitting::cover, frame_fitting::fit}) {
        FILE* file = std::fopen(name.c_str(), "rb");
        ASSERT_NE(file, nullptr);
        picture_frame frame;
        EXPECT_FALSE(read_picture_frame(fileno(file), fitting, edge_rule::clamp, frame));
        std::fclose(file);
        EXPECT_EQ(frame.width, width);
        EXPECT_EQ(frame.height, height);
        EXPECT_EQ(frame.grey, to_grid(rgb, width, height, fitting, edge_rule::clamp));
    }
    write_file_bytes(dir.file("not.png"), {'n', 'o', 't'});
    FILE* file = std::fopen(dir.file("not.png").c_str(), "rb");
    picture_frame frame;
    const problem refusal = read_picture_frame(fileno(file), frame_fitting::cover, edge_rule::clamp, frame);
    EXPECT_EQ(refusal.kind, problem_kind::picture_unreadable);
    EXPECT_EQ(refusal.other, "PNG");
    std::fclose(file);
}

TEST(FlowArguments, FrameNumbersAndTimes) {
    const struct {
        const char* text;
        bool taken;
        bool is_time;
        long frame;
        int64_t microseconds;
    } cases[] = {
        {"0", true, false, 0, 0},           {"12", true, false, 12, 0},
        {"1.5s", true, true, 0, 1500000},   {"0.000001s", true, true, 0, 1},
        {"2s", true, true, 0, 2000000},     {".5s", true, true, 0, 500000},
        {"3.s", false, false, 0, 0},        {"", false, false, 0, 0},
        {"s", false, false, 0, 0},          {"1.5", false, false, 0, 0},
        {"-1", false, false, 0, 0},         {"1.2345678s", false, false, 0, 0},
        {"1e3", false, false, 0, 0},        {" 1", false, false, 0, 0},
        {"1.5ss", false, false, 0, 0},      {"1..5s", false, false, 0, 0},
        {".s", false, false, 0, 0},         {"2000000000", false, false, 0, 0},
        // Numbers as every program of the suite reads them: a sign may lead,
        // nothing else but decimal digits and one point.
        {"+3", true, false, 3, 0},          {"-0", true, false, 0, 0},
        {"+1.5s", true, true, 0, 1500000},  {"-1s", false, false, 0, 0},
        {"0x3", false, false, 0, 0},        {"1e1s", false, false, 0, 0},
        {"1000000000", true, false, 1000000000, 0},
        {"999999999.999999s", true, true, 0, 999999999999999},
        {"1000000000s", false, false, 0, 0},
    };
    for (const auto& c : cases) {
        frame_mark mark;
        EXPECT_EQ(read_frame_mark(c.text, mark), c.taken) << '"' << c.text << '"';
        if (!c.taken) continue;
        EXPECT_EQ(mark.is_time, c.is_time) << c.text;
        EXPECT_EQ(mark.frame, c.frame) << c.text;
        EXPECT_EQ(mark.microseconds, c.microseconds) << c.text;
    }
}

// A time names the frame on show then: the last one that starts at or
// before it; past the last frame's end, none.
TEST(FlowArguments, TheFrameOfATime) {
    const std::vector<int64_t> times{0, 33333, 66667, 100000};
    const struct {
        const char* text;
        long frame;
    } cases[] = {
        {"0s", 0}, {"0.033332s", 0}, {"0.033333s", 1}, {"0.1s", 3}, {"0.133332s", 3}, {"0.133333s", -1},
        {"3", 3},  {"4", -1},        {"0", 0},
    };
    for (const auto& c : cases) {
        frame_mark mark;
        ASSERT_TRUE(read_frame_mark(c.text, mark)) << c.text;
        EXPECT_EQ(frame_of_mark(mark, times, 33333), c.frame) << c.text;
    }
}

std::vector<char*> words_of(std::vector<std::string>& words) {
    std::vector<char*> pointers;
    for (std::string& word : words) pointers.push_back(word.data());
    pointers.push_back(nullptr);
    return pointers;
}

TEST(FlowArguments, EverySwitchIsReadStrictly) {
    const struct {
        std::vector<std::string> words;
        flow_verdict verdict;
        std::string message;
    } cases[] = {
        {{"clip.mp4"}, flow_verdict::usage, "*** tableflow takes a video and an output, or two pictures and an output\n"},
        {{"a.png", "b.png", "c.png", "o.tab"}, flow_verdict::usage,
         "*** tableflow takes a video and an output, or two pictures and an output\n"},
        {{"-m", "lk", "c", "o.tab"}, flow_verdict::refused, "*** Unknown method \"lk\" for -m: dis or farneback\n"},
        {{"-p", "slow", "c", "o.tab"}, flow_verdict::refused, "*** Unknown preset \"slow\" for -p: ultrafast, fast or medium\n"},
        {{"-p", "FAST", "c", "o.tab"}, flow_verdict::refused, "*** Unknown preset \"FAST\" for -p: ultrafast, fast or medium\n"},
        {{"-n", "0", "c", "o.tab"}, flow_verdict::refused, "*** Frames \"0\" for -n is no whole number from 1 to 100000\n"},
        {{"-n", "2.5", "c", "o.tab"}, flow_verdict::refused, "*** Frames \"2.5\" for -n is no whole number from 1 to 100000\n"},
        {{"-s", "101", "c", "o.tab"}, flow_verdict::refused, "*** Speed \"101\" for -s is no number from -100 to 100\n"},
        {{"-s", "1.5x", "c", "o.tab"}, flow_verdict::refused, "*** Speed \"1.5x\" for -s is no number from -100 to 100\n"},
        {{"-s", "nan", "c", "o.tab"}, flow_verdict::refused, "*** Speed \"nan\" for -s is no number from -100 to 100\n"},
        // No hexadecimal, no exponent, no point without digits after it.
        {{"-s", "0x10", "c", "o.tab"}, flow_verdict::refused, "*** Speed \"0x10\" for -s is no number from -100 to 100\n"},
        {{"-s", "0x1p-3", "c", "o.tab"}, flow_verdict::refused,
         "*** Speed \"0x1p-3\" for -s is no number from -100 to 100\n"},
        {{"-s", "1e2", "c", "o.tab"}, flow_verdict::refused, "*** Speed \"1e2\" for -s is no number from -100 to 100\n"},
        {{"-s", "2.", "c", "o.tab"}, flow_verdict::refused, "*** Speed \"2.\" for -s is no number from -100 to 100\n"},
        {{"-c", "0x1", "c", "o.tab"}, flow_verdict::refused,
         "*** Disagreement \"0x1\" for -c is no number of cells above 0 and at most 1000\n"},
        {{"-d", "0x10", "c", "o.png"}, flow_verdict::refused,
         "*** Scale \"0x10\" for -d is no number above 0 and at most 32768\n"},
        {{"-n", "3.0", "c", "o.tab"}, flow_verdict::refused, "*** Frames \"3.0\" for -n is no whole number from 1 to 100000\n"},
        {{"-S", "+1", "c", "o.tab"}, flow_verdict::refused,
         "*** Seed \"+1\" for -S is no whole number from 0 to 18446744073709551615\n"},
        {{"-r", "up", "c", "o.tab"}, flow_verdict::refused, "*** Unknown rounding \"up\" for -r: nearest or dither\n"},
        {{"-m", "\x1b[2J", "c", "o.tab"}, flow_verdict::refused, "*** Unknown method \"\\x1b[2J\" for -m: dis or farneback\n"},
        {{"-n", "+3", "-s", "+0.5", "-c", ".5", "-d", "100", "c", "o.tab"}, flow_verdict::run, ""},
        {{"-c", "0", "c", "o.tab"}, flow_verdict::refused,
         "*** Disagreement \"0\" for -c is no number of cells above 0 and at most 1000\n"},
        {{"-u", "drop", "c", "o.tab"}, flow_verdict::refused, "*** Unknown rule \"drop\" for -u: flow, identity or nearest\n"},
        {{"-g", "stretch", "c", "o.tab"}, flow_verdict::refused, "*** Unknown fitting \"stretch\" for -g: cover or fit\n"},
        {{"-w", "mirror", "c", "o.tab"}, flow_verdict::refused,
         "*** Unknown edge rule \"mirror\" for -w: wrap, clamp, zero or self\n"},
        {{"-S", "-1", "c", "o.tab"}, flow_verdict::refused,
         "*** Seed \"-1\" for -S is no whole number from 0 to 18446744073709551615\n"},
        {{"-d", "0", "c", "o.png"}, flow_verdict::refused, "*** Scale \"0\" for -d is no number above 0 and at most 32768\n"},
        {{"-f", "1.5", "c", "o.tab"}, flow_verdict::refused,
         "*** Frame \"1.5\" for -f is neither a frame number (0, 1, ...) nor a time in seconds (1.5s)\n"},
        {{"-o", "3", "-l", "5", "c", "o.tab"}, flow_verdict::refused,
         "*** -o names one pair of frames, -f and -l a range: give one or the other\n"},
        {{"-x", "c", "o.tab"}, flow_verdict::refused, "*** Unknown option -x\n"},
        {{"c", "o.tab", "-s"}, flow_verdict::refused, "*** Option -s needs a value\n"},
        {{"-s", "-0.5", "-n", "3", "-p", "medium", "-g", "fit", "-u", "nearest", "-c", "0.25", "-S", "9", "c", "o.tab"},
         flow_verdict::run, ""},
        // Long names, cut short while they name one option; "--" ends the options.
        {{"--s", "2", "c", "o.tab"}, flow_verdict::refused, "*** Option --s is ambiguous: it could be --speed, --seed\n"},
        {{"--spe=200", "c", "o.tab"}, flow_verdict::refused, "*** Speed \"200\" for -s is no number from -100 to 100\n"},
        {{"--fitting", "stretch", "c", "o.tab"}, flow_verdict::refused, "*** Unknown fitting \"stretch\" for -g: cover or fit\n"},
        {{"--quiet=yes", "c", "o.tab"}, flow_verdict::refused, "*** Option --quiet takes no value\n"},
        {{"--", "-x.mp4", "o.tab"}, flow_verdict::run, ""},
        // Standard input once, standard output for the output or the JSON object.
        {{"-k", "gif", "c", "-"}, flow_verdict::refused, "*** Unknown kind \"gif\" for -k: " + listed_formats("") + "\n"},
        {{"-", "-", "o.tab"}, flow_verdict::refused,
         "*** Standard input is read once: only one of the two pictures may be \"-\"\n"},
        {{"-", "b.png", "-"}, flow_verdict::run, ""},
        {{"--json", "c", "-"}, flow_verdict::refused,
         "*** Option --json and the output \"-\" both write to standard output: give one of them\n"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> words{"tableflow"};
        words.insert(words.end(), c.words.begin(), c.words.end());
        std::vector<char*> argv = words_of(words);
        flow_request request;
        problem refusal;
        EXPECT_EQ(read_flow_arguments(static_cast<int>(words.size()), argv.data(), request, refusal), c.verdict)
            << words[1];
        EXPECT_EQ(problem_message(refusal), c.message) << words[1];
        if (refusal) {
            EXPECT_EQ(outcome_of(refusal), outcome::refused) << words[1];
        }
    }
    std::vector<std::string> words{"tableflow", "-s", "-0.5", "-n", "3", "-p", "medium", "-g", "fit", "-u", "nearest",
                                   "-c", "0.25", "-S", "9", "a.png", "b.png", "o.flo"};
    std::vector<char*> argv = words_of(words);
    flow_request request;
    problem refusal;
    ASSERT_EQ(read_flow_arguments(static_cast<int>(words.size()), argv.data(), request, refusal), flow_verdict::run);
    EXPECT_EQ(request.settings.speed, -0.5);
    EXPECT_EQ(request.settings.compose, 3);
    EXPECT_EQ(request.settings.preset, dis_preset::medium);
    EXPECT_EQ(request.fitting, frame_fitting::fit);
    EXPECT_EQ(request.settings.unreliable, unreliable_rule::nearest);
    EXPECT_EQ(request.settings.disagreement, 0.25);
    EXPECT_EQ(request.rules.seed, 9u);
    EXPECT_EQ(request.rules.edges, edge_rule::clamp);  // footage's default
    EXPECT_EQ(request.inputs, (std::vector<std::string>{"a.png", "b.png"}));
    EXPECT_EQ(request.output, "o.flo");
    // The same values glued, as long names with "=" and apart, and among the operands.
    for (const std::vector<std::string>& forms :
         {std::vector<std::string>{"a.png", "-s-0.5", "-n3", "b.png", "-pmedium", "-gfit", "-unearest", "-c0.25", "-S9",
                                   "o.flo"},
          std::vector<std::string>{"--speed=-0.5", "--compose", "3", "a.png", "--preset=medium", "--fitting", "fit",
                                   "b.png", "--unreliable=nearest", "--disagreement", "0.25", "--seed=9", "o.flo"}}) {
        std::vector<std::string> all{"tableflow"};
        all.insert(all.end(), forms.begin(), forms.end());
        std::vector<char*> glued = words_of(all);
        flow_request same;
        problem none;
        ASSERT_EQ(read_flow_arguments(static_cast<int>(all.size()), glued.data(), same, none), flow_verdict::run)
            << all[1] << problem_message(none);
        EXPECT_EQ(same.settings.speed, -0.5);
        EXPECT_EQ(same.settings.compose, 3);
        EXPECT_EQ(same.settings.preset, dis_preset::medium);
        EXPECT_EQ(same.fitting, frame_fitting::fit);
        EXPECT_EQ(same.settings.unreliable, unreliable_rule::nearest);
        EXPECT_EQ(same.settings.disagreement, 0.25);
        EXPECT_EQ(same.rules.seed, 9u);
        EXPECT_EQ(same.inputs, (std::vector<std::string>{"a.png", "b.png"}));
        EXPECT_EQ(same.output, "o.flo");
    }
}

// The manual gives each number switch the range it is read by.
TEST(FlowArguments, TheManualGivesEachNumberSwitchItsRange) {
    std::ifstream file(std::string(TABLES_SOURCE_DIR) + "/man/tableflow.1");
    std::stringstream text;
    text << file.rdbuf();
    const std::string manual = replaced(text.str(), "\\-", "-");
    for (const char letter : {'n', 's', 'c', 'd'}) {
        const std::string range = number_range_words(letter);
        ASSERT_FALSE(range.empty()) << letter;
        const size_t start = manual.find(std::string(".BR -") + letter + " \", \" --", manual.find(".SH OPTIONS"));
        ASSERT_NE(start, std::string::npos) << letter;
        const std::string paragraph = manual.substr(start, manual.find(".TP", start) - start);
        EXPECT_NE(paragraph.find(range), std::string::npos) << "-" << letter << " takes " << range << "; the manual says\n"
                                                             << paragraph;
    }
}

// A display matrix's quarter turns and mirrors, and where each shown pixel
// of a stored frame of 3 x 2 comes from (stored pixels numbered p + 3 q):
// a stored pixel (p, q) is shown at (a p + c q, b p + d q), moved into
// the frame, as FFmpeg's tools show it.
TEST(FlowFrames, ADisplayMatrixTurnsOrMirrorsTheFramesOrIsRefused) {
    const struct {
        double a, b, c, d;
        bool followed;
        std::string words;
        std::vector<int> shown;  // the stored pixel of each shown one, row by row
    } cases[] = {
        {1, 0, 0, 1, true, "", {0, 1, 2, 3, 4, 5}},
        {0, 1, -1, 0, true, ", turned 90 degrees clockwise as it says", {3, 0, 4, 1, 5, 2}},
        {-1, 0, 0, -1, true, ", turned 180 degrees clockwise as it says", {5, 4, 3, 2, 1, 0}},
        {0, -1, 1, 0, true, ", turned 270 degrees clockwise as it says", {2, 5, 1, 4, 0, 3}},
        {-1, 0, 0, 1, true, ", mirrored left to right as it says", {2, 1, 0, 5, 4, 3}},
        {1, 0, 0, -1, true, ", mirrored top to bottom as it says", {3, 4, 5, 0, 1, 2}},
        {0, 1, 1, 0, true, ", turned 90 degrees clockwise and mirrored left to right as it says", {0, 3, 1, 4, 2, 5}},
        {0, -1, -1, 0, true, ", turned 270 degrees clockwise and mirrored left to right as it says", {5, 2, 4, 1, 3, 0}},
        {3, 0, 0, 3, true, "", {0, 1, 2, 3, 4, 5}},
        {0.70711, 0.70711, -0.70711, 0.70711, false, "turned 45 degrees clockwise", {}},
        {0.5, 0, 0.5, 1, false, "through a display matrix that skews or stretches them", {}},
        {0, 0, 0, 0, false, "through a display matrix that skews or stretches them", {}},
    };
    for (const auto& c : cases) {
        const int32_t matrix[9] = {static_cast<int32_t>(std::lround(c.a * 65536)), static_cast<int32_t>(std::lround(c.b * 65536)), 0,
                                   static_cast<int32_t>(std::lround(c.c * 65536)), static_cast<int32_t>(std::lround(c.d * 65536)), 0,
                                   0, 0, 1 << 30};
        frame_orientation orientation;
        std::string asked;
        const std::string what = std::to_string(c.a) + " " + std::to_string(c.b) + " " + std::to_string(c.c) + " " + std::to_string(c.d);
        ASSERT_EQ(orientation_of_matrix(matrix, orientation, asked), c.followed) << what;
        if (!c.followed) {
            EXPECT_EQ(asked, c.words) << what;
            continue;
        }
        EXPECT_EQ(orientation_words(orientation), c.words) << what;
        int width = 0, height = 0;
        shown_size(orientation, 3, 2, width, height);
        std::vector<int> shown;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                int p = -1, q = -1;
                stored_position(orientation, 3, 2, x, y, p, q);
                shown.push_back(p + 3 * q);
            }
        }
        EXPECT_EQ(shown, c.shown) << what;
    }
}

// The frames the switches name in a clip of five frames at 10 a second, and
// what each mistake comes to: one outcome per kind, whether the range was
// chosen or is the whole clip.
TEST(FlowArguments, TheRangeOfAClipAndWhatEachMistakeComesTo) {
    clip_survey survey;
    survey.frame_rate = 10;
    survey.times = {0, 100000, 200000, 300000, 400000};
    const struct {
        std::vector<std::string> words;
        long first, last;
        std::string message;  // with the file unnamed
        outcome result;
    } cases[] = {
        {{}, 0, 4, "", outcome::written},
        {{"-f", "0.25s", "-l", "3"}, 2, 3, "", outcome::written},
        {{"-o", "3"}, 3, 4, "", outcome::written},
        {{"-n", "4"}, 0, 4, "", outcome::written},
        {{"-l", "5"}, 0, 0, "*** Video v has 5 frames (0.500 s), so -l 5 is past its end\n", outcome::cannot_use},
        {{"-f", "0.5s"}, 0, 0, "*** Video v has 5 frames (0.500 s), so -f 0.5s is past its end\n", outcome::cannot_use},
        {{"-o", "4"}, 0, 0, "*** Video v has 5 frames, so frame 4 of -o 4 has no frame after it\n", outcome::cannot_use},
        {{"-f", "4"}, 0, 0, "*** Video v has 5 frames: -f 4 leaves no pair of frames\n", outcome::cannot_use},
        {{"-l", "0"}, 0, 0, "*** Video v has 5 frames: -l 0 leaves no pair of frames\n", outcome::cannot_use},
        {{"-f", "3", "-l", "0.1s"}, 0, 0,
         "*** The frames are out of order: -f 3 is frame 3, -l 0.1s frame 1; the first must come before the last\n",
         outcome::refused},
        {{"-n", "5"}, 0, 0, "*** -n 5 composes 5 pairs of frames, and frames 0 to 4 hold 4 pairs\n", outcome::refused},
        {{"-n", "3", "-f", "2"}, 0, 0, "*** -n 3 composes 3 pairs of frames, and frames 2 to 4 hold 2 pairs\n",
         outcome::refused},
        {{"-n", "2", "-o", "1"}, 0, 0, "*** -n 2 composes 2 pairs of frames, and frames 1 to 2 hold 1 pair\n",
         outcome::refused},
    };
    for (const auto& c : cases) {
        std::vector<std::string> words{"tableflow"};
        words.insert(words.end(), c.words.begin(), c.words.end());
        words.insert(words.end(), {"v", "o.tab"});
        std::vector<char*> argv = words_of(words);
        flow_request request;
        problem refusal;
        ASSERT_EQ(read_flow_arguments(static_cast<int>(words.size()), argv.data(), request, refusal), flow_verdict::run);
        frame_range range;
        problem found = resolve_frame_range(request, survey, range);
        const std::string what = words.size() > 3 ? words[1] + " " + words[2] : "no switch";
        if (c.message.empty()) {
            EXPECT_FALSE(found) << what << ": " << problem_message(found);
            EXPECT_EQ(range.first, c.first) << what;
            EXPECT_EQ(range.last, c.last) << what;
            continue;
        }
        found.role = "video";
        found.file = "v";
        EXPECT_EQ(problem_message(found), c.message) << what;
        EXPECT_EQ(outcome_of(found), c.result) << what;
    }
}

// The direction: the picture moves 2 cells right and 1 up the screen from
// one frame to the next; the table that turns the first into the second
// pulls every cell from 2 to its left and 1 below, with either method.
TEST(FlowModel, TheTablePullsEachCellFromWhereItCameFrom) {
    const grey_frame first = grid_texture(0, 0);
    const grey_frame second = grid_texture(2, -1);  // picture rows count down: up the screen is -1
    for (flow_method method : {flow_method::dis, flow_method::farneback}) {
        flow_settings settings;
        settings.method = method;
        const std::shared_ptr<flow_measurer> measurer = make_flow_measurer(settings);
        flow_combination combination = start_combination(1);
        const flow_field backward = measure_flow(*measurer, second, first);
        add_pair(combination, backward, std::vector<uint8_t>(CELLS, 0));
        source_placer placer = make_source_placer(edge_rule::clamp, rounding_rule::nearest, 1);
        const std::vector<uint16_t> table =
            table_of_positions(positions_of_flow(finish_combination(combination), 1, unreliable_rule::flow), placer);
        const std::vector<uint16_t> expected = shifted_table(-2, -1);
        long wrong = 0;
        for (int y = 10; y < TABLE_HEIGHT - 10; ++y) {
            for (int x = 10; x < TABLE_WIDTH - 10; ++x) wrong += entry_at(table, x, y) != entry_at(expected, x, y);
        }
        EXPECT_EQ(wrong, 0) << (method == flow_method::dis ? "DIS" : "Farneback");
    }
}

// The round trip: back to the source, forward from there, home again
// within the limit; a source outside the earlier frame fails.
TEST(FlowModel, TheRoundTripFindsDisagreeingAndLeavingCells) {
    const struct {
        float forward_dx;  // with a backward flow of (-2, 1) everywhere
        double limit;
        long misses_inside;  // of the cells whose source is inside
    } cases[] = {
        {2.0f, 1.0, 0},
        {2.9f, 1.0, 0},
        {3.1f, 1.0, 65280 - 2 * 204 - 318},
        {3.5f, 2.0, 0},
        {-2.0f, 1.0, 65280 - 2 * 204 - 318},
    };
    const flow_field backward = constant_field(-2, 1);
    for (const auto& c : cases) {
        const std::vector<uint8_t> missed = round_trip_misses(backward, constant_field(c.forward_dx, -1), c.limit);
        long leaving = 0, inside = 0;
        for (int r = 0; r < TABLE_HEIGHT; ++r) {
            for (int x = 0; x < TABLE_WIDTH; ++x) {
                const bool leaves = x < 2 || r == TABLE_HEIGHT - 1;
                (leaves ? leaving : inside) += missed[at(x, r)];
            }
        }
        EXPECT_EQ(leaving, 2 * 204 + 318) << "forward " << c.forward_dx << ": every source outside the frame fails";
        EXPECT_EQ(inside, c.misses_inside) << "forward " << c.forward_dx << ", limit " << c.limit;
    }
}

// A field that grows across the grid: f(x) = -0.1 (x - 160) across, 0.05
// down. Linear, so the composition by bilinear sampling is exact:
// f(p) + f(p + f(p)).
flow_field growing_field() {
    flow_field field = constant_field(0, 0.05f);
    for (int r = 0; r < TABLE_HEIGHT; ++r) {
        for (int x = 0; x < TABLE_WIDTH; ++x) field.dx[at(x, r)] = static_cast<float>(-0.1 * (x - 160));
    }
    return field;
}

TEST(FlowModel, PairsAreAveragedOrComposedInRuns) {
    const flow_field growing = growing_field();
    const struct {
        int compose;
        std::vector<flow_field> pairs;
        long runs, used;
        double dx_at_200, dy_at_200;  // at column 200, picture row 100
    } cases[] = {
        {1, {constant_field(1, 0), constant_field(3, -2)}, 2, 2, 2, -1},
        {1, {growing, growing}, 2, 2, -4, 0.05},
        // Composed: -4 at 200 leads to 196, whose flow -3.6 follows: -7.6.
        {2, {growing, growing}, 1, 2, -4 - 3.6, 0.1},
        {2, {growing, growing, constant_field(9, 9)}, 1, 2, -7.6, 0.1},  // the third pair fills no run
        {3, {constant_field(1, 0), constant_field(1, 0), constant_field(1, 0)}, 1, 3, 3, 0},
    };
    for (const auto& c : cases) {
        flow_combination combination = start_combination(c.compose);
        for (const flow_field& pair : c.pairs) add_pair(combination, pair, std::vector<uint8_t>(CELLS, 0));
        const combined_flow flow = finish_combination(combination);
        const std::string what = "compose " + std::to_string(c.compose) + ", " + std::to_string(c.pairs.size()) + " pairs";
        EXPECT_EQ(combination.pairs, static_cast<long>(c.pairs.size())) << what;
        EXPECT_EQ(combination.runs, c.runs) << what;
        EXPECT_EQ(combination.pairs_in_runs, c.used) << what;
        EXPECT_NEAR(flow.dx[at(200, 100)], c.dx_at_200, 1e-5) << what;
        EXPECT_NEAR(flow.dy[at(200, 100)], c.dy_at_200, 1e-5) << what;
    }
}

// A cell is unreliable when its round trip failed in more than half of the
// pairs.
TEST(FlowModel, ACellIsUnreliableWhenMostPairsMissed) {
    const struct {
        int pairs, missed;
        bool reliable;
    } cases[] = {{1, 0, true}, {1, 1, false}, {2, 1, true}, {3, 1, true}, {3, 2, false}, {4, 2, true}, {4, 3, false}};
    for (const auto& c : cases) {
        flow_combination combination = start_combination(1);
        for (int p = 0; p < c.pairs; ++p) {
            std::vector<uint8_t> missed(CELLS, 0);
            missed[at(5, 5)] = p < c.missed;
            add_pair(combination, constant_field(1, 1), missed);
        }
        const combined_flow flow = finish_combination(combination);
        EXPECT_EQ(flow.reliable[at(5, 5)] != 0, c.reliable) << c.missed << " of " << c.pairs;
        EXPECT_EQ(flow.unreliable, c.reliable ? 0 : 1) << c.missed << " of " << c.pairs;
    }
}

// What a cell gets, in table coordinates (row 0 at the bottom): the flow
// times the speed, up the screen where the picture's rows count down; an
// unreliable cell by the rule.
TEST(FlowModel, UnreliableCellsGetWhatTheRuleSays) {
    combined_flow flow;
    flow.dx.assign(CELLS, 2);
    flow.dy.assign(CELLS, -1);  // the source is one picture row up: one table row up
    flow.reliable.assign(CELLS, 1);
    // An unreliable block of columns 20 to 39, picture rows 40 to 59; the
    // reliable cells nearest to (30, 50) are (40, 50) and (30, 60), ten
    // away, and (30, 60) has the lower index (row 0 at the bottom). Two
    // reliable cells farther away have offsets of their own.
    for (int r = 40; r < 60; ++r) {
        for (int x = 20; x < 40; ++x) flow.reliable[at(x, r)] = 0;
    }
    flow.unreliable = 400;
    flow.dx[at(19, 50)] = 5;   // left of (30, 50), 11 away
    flow.dx[at(41, 50)] = -5;  // right of it, 11 away
    const int table_row = TABLE_HEIGHT - 1 - 50;
    const size_t cell = static_cast<size_t>(table_row) * TABLE_WIDTH + 30;
    const struct {
        unreliable_rule rule;
        double speed;
        double dx, dy;  // of the cell (30, picture row 50), table coordinates
        long borrowed;
    } cases[] = {
        {unreliable_rule::flow, 1, 2, 1, 0},
        {unreliable_rule::flow, -0.5, -1, -0.5, 0},
        {unreliable_rule::identity, 1, 0, 0, 0},
        {unreliable_rule::nearest, 1, 2, 1, 400},
    };
    for (const auto& c : cases) {
        const source_positions positions = positions_of_flow(flow, c.speed, c.rule);
        EXPECT_DOUBLE_EQ(positions.column[cell] - 30, c.dx) << static_cast<int>(c.rule);
        EXPECT_DOUBLE_EQ(positions.row[cell] - table_row, c.dy) << static_cast<int>(c.rule);
        EXPECT_EQ(positions.borrowed, c.borrowed) << static_cast<int>(c.rule);
        // A reliable cell keeps its flow whatever the rule.
        EXPECT_DOUBLE_EQ(positions.column[static_cast<size_t>(table_row) * TABLE_WIDTH + 19] - 19, 5 * c.speed);
    }
}

// Of equally near reliable cells the lowest index gives its offset.
TEST(FlowModel, TheNearestReliableCellTiesToTheLowestIndex) {
    combined_flow flow;
    flow.dx.assign(CELLS, 0);
    flow.dy.assign(CELLS, 0);
    flow.reliable.assign(CELLS, 0);
    flow.unreliable = static_cast<long>(CELLS) - 2;
    // In one column, picture rows 100 and 104 in column 50: table rows 103 and 99, the
    // lower index is the one lower on the screen (picture row 104).
    flow.reliable[at(50, 100)] = 1;
    flow.dx[at(50, 100)] = 1;
    flow.reliable[at(50, 104)] = 1;
    flow.dx[at(50, 104)] = -1;
    // Columns 148 and 152 in picture row 150: the lower index is column 148.
    flow.reliable[at(148, 150)] = 1;
    flow.dx[at(148, 150)] = 3;
    flow.reliable[at(152, 150)] = 1;
    flow.dx[at(152, 150)] = -3;
    flow.unreliable -= 2;
    const source_positions positions = positions_of_flow(flow, 1, unreliable_rule::nearest);
    const size_t across = static_cast<size_t>(TABLE_HEIGHT - 1 - 150) * TABLE_WIDTH + 150;
    EXPECT_DOUBLE_EQ(positions.column[across], 153);
    const size_t between = static_cast<size_t>(TABLE_HEIGHT - 1 - 102) * TABLE_WIDTH + 50;
    EXPECT_DOUBLE_EQ(positions.column[between], 49);
    const size_t nearer_the_first = static_cast<size_t>(TABLE_HEIGHT - 1 - 101) * TABLE_WIDTH + 50;
    EXPECT_DOUBLE_EQ(positions.column[nearer_the_first], 51);
    EXPECT_EQ(positions.borrowed, static_cast<long>(CELLS) - 4);
}

// The motion figures are of what is written: the flow times the speed.
TEST(FlowModel, TheMotionFiguresAreOfTheScaledFlow) {
    combined_flow flow;
    flow.dx.assign(CELLS, 3);
    flow.dy.assign(CELLS, 4);
    flow.reliable.assign(CELLS, 1);
    flow.dx[7] = 30;
    flow.dy[7] = 40;
    const source_positions positions = positions_of_flow(flow, 2, unreliable_rule::flow);
    EXPECT_DOUBLE_EQ(positions.longest_motion, 100);
    EXPECT_NEAR(positions.mean_motion, (10.0 * (CELLS - 1) + 100) / CELLS, 1e-9);
}

// Fields go out unrounded through tableconvert's formats, and come back
// through its readers as they went, within the format's steps.
TEST(FlowFields, FieldsGoOutUnroundedThroughTableconvertsFormats) {
    cell_field field;
    field.column.resize(CELLS);
    field.row.resize(CELLS);
    for (int y = 0; y < TABLE_HEIGHT; ++y) {
        for (int x = 0; x < TABLE_WIDTH; ++x) {
            const size_t i = static_cast<size_t>(y) * TABLE_WIDTH + static_cast<size_t>(x);
            // Inside the grid, so that every format holds every cell.
            field.column[i] = 1 + x * (317.0 / 319) + 0.37 * std::sin(x * 0.1);
            field.row[i] = 1 + y * (201.0 / 203) - 0.61 * std::cos(y * 0.2);
        }
    }
    const struct {
        const char* name;
        double scale;
        double step;  // what the format can tell apart
    } cases[] = {
        {"f.npy", 0, 3e-5},  // float32
        {"f.flo", 0, 3e-5},
        // Half a step, and the reader's snapping of values near whole cells.
        {"f.png", 0, 319 / 65535.0},
        {"f.png", 8, 8 / 32768.0},
    };
    for (const auto& c : cases) {
        const file_format* format = format_of_name(c.name, c.scale > 0);
        ASSERT_NE(format, nullptr);
        const field_writer write = format->write_field;
        ASSERT_NE(write, nullptr) << c.name;
        format_choices choices;
        choices.npy = npy_kind::field;
        choices.displacement_scale = c.scale;
        choices.rounding = rounding_rule::dither;  // a displacement map's reader keeps fractions then
        source_counts counts;
        const std::vector<uint8_t> bytes = write(field, choices, counts);
        EXPECT_EQ(counts.clamped, 0) << c.name;
        cell_field back;
        ASSERT_FALSE(format->read(bytes, choices, back)) << c.name;
        double worst = 0;
        for (size_t i = 0; i < CELLS; ++i) {
            worst = std::fmax(worst, std::fabs(back.column[i] - field.column[i]));
            worst = std::fmax(worst, std::fabs(back.row[i] - field.row[i]));
        }
        EXPECT_LE(worst, c.step) << c.name << " " << c.scale;
        EXPECT_GT(worst, 0) << c.name << ": fractional, not whole cells";
    }
    EXPECT_EQ(format_of_name("f.tab", false)->write_field, nullptr);
}

// What a format cannot hold is clamped to its extreme and counted.
TEST(FlowFields, PositionsAMapCannotHoldAreClampedAndCounted) {
    cell_field field;
    field.column.resize(CELLS);
    field.row.resize(CELLS);
    for (size_t i = 0; i < CELLS; ++i) {
        field.column[i] = static_cast<double>(i % TABLE_WIDTH);
        field.row[i] = static_cast<double>(i / TABLE_WIDTH);
    }
    field.column[0] = -3;        // left of the grid
    field.row[1] = 210;          // above it
    field.column[2] = 2 + 40;    // 40 cells: beyond a displacement map of scale 8
    const struct {
        const char* name;
        double scale;
        long clamped;
    } cases[] = {{"f.png", 0, 2}, {"f.png", 8, 2}, {"f.png", 320, 0}, {"f.flo", 0, 0}, {"f.npy", 0, 0}};
    for (const auto& c : cases) {
        format_choices choices;
        choices.npy = npy_kind::field;
        choices.displacement_scale = c.scale;
        source_counts counts;
        format_of_name(c.name, c.scale > 0)->write_field(field, choices, counts);
        EXPECT_EQ(counts.clamped, c.clamped) << c.name << " " << c.scale;
    }
}

}  // namespace
