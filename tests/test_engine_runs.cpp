// The page's engine, the project's own C++ compiled to WebAssembly, run in
// node through the functions the page calls (tests/engine_cli.js): its
// tables are tablegen's, byte for byte, with tablegen's lines; its frames
// and flow maps are those of tablepreview's GIF and PNG. And the page
// that tablegen writes, with the engine inside, in headless chromium under
// the page's policy: the same tables and lines, and a command line that
// makes the same table.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "browser_support.hpp"
#include "image_decoding.hpp"
#include "run_program.hpp"
#include "table_support.hpp"

namespace {

const std::string ENGINE = TABLES_ENGINE_JS;  // empty: not built here
const std::string NODE = TABLES_NODE_PROGRAM;
const std::string DRIVER = ENGINE_CLI_JS;

// A missing engine fails the checks (scripts/setup.sh installs emscripten
// and node); they are skipped only when TABLES_SKIP_WASM_TESTS=1 asks.
#define REQUIRE_ENGINE()                                                                                      \
    if (asked_to_skip("TABLES_SKIP_WASM_TESTS")) {                                                            \
        GTEST_SKIP() << "TABLES_SKIP_WASM_TESTS=1: the engine's checks are skipped";                          \
    }                                                                                                         \
    if (ENGINE.empty() || NODE.empty()) {                                                                     \
        FAIL() << "no emscripten or node, so no engine (scripts/setup.sh, or TABLES_SKIP_WASM_TESTS=1 to skip)"; \
    }                                                                                                         \
    ASSERT_EQ(access(ENGINE.c_str(), R_OK), 0) << ENGINE << " was configured but not built"

program_run run_engine(const std::vector<std::string>& arguments) {
    std::vector<std::string> all{DRIVER, ENGINE};
    all.insert(all.end(), arguments.begin(), arguments.end());
    return run_program(NODE, all);
}

// What the page shows of a tablegen run: its output without the announce
// line, the progress and "Done." that belong to writing a file, and
// without the usage line after a refused switch (the page has no command
// line to refuse).
std::string page_lines(const std::string& output) {
    if (const size_t usage = output.find("\nUsage:  "); usage != std::string::npos) return output.substr(0, usage + 1);
    const size_t start = output.find("Generating table ");
    if (start == std::string::npos) return output;
    const size_t done = output.find(done_line(), start);
    if (done == std::string::npos) return output;
    return output.substr(0, start) + output.substr(done + done_line().size());
}

struct effect_case {
    const char* what;
    const char* statements;
    bool from_file;  // an effect file (-f, by lines) rather than one -e
    const char* edges;
    const char* rounding;
    const char* seed;
};

// A name so long that tablegen's problem line is cut short.
const std::string LONG_UNKNOWN_NAME = "zoom = " + std::string(600, 'a');

// Every edge rule, both roundings, seeds from 0 to the largest, rand(),
// infinities and NaN, own names, an effect file; and statements and words
// that cannot be used.
const effect_case EFFECT_CASES[] = {
    {"rotation and zoom", "rot = 0.05; zoom = 1.03", false, "wrap", "nearest", "1"},
    {"zoom out, clamped, dithered", "zoom = 0.9; dx = 3.5", false, "clamp", "dither", "7"},
    {"far sources, zero", "srcx = x + 400 * sin(y / 9); srcy = y * 1.5", false, "zero", "nearest", "1"},
    {"rand(), self, dithered", "srcx = x + 30 * (rand() - 0.5); srcy = y + rand()", false, "self", "dither", "123456789"},
    {"infinities and NaN, clamped", "srcx = (x - 160) / 0; srcy = (y - 102) / 0", false, "clamp", "nearest", "1"},
    {"infinities and NaN, wrapped", "srcx = (x - 160) / 0; srcy = y - 0.5", false, "wrap", "dither", "0"},
    {"every motion parameter", "warp = 2; zoomexp = 1.5; zoom = 1.1; sx = 1.2; sy = 0.8; cx = 100; cy = 50; dy = -1",
     false, "wrap", "dither", "18446744073709551615"},
    {"own names, rad and ang", "a = rad / 50; rot = a * 0.3 + ang / 100; zoom = 1 + a * 0.01", false, "zero",
     "dither", "42"},
    {"an effect file", "# a comment\nrot = 0.1\nzoom = 1.01  # and another\n\ndy = -2\n", true, "self", "nearest",
     "5"},
    {"a syntax error", "zoom = = 1", false, "wrap", "nearest", "1"},
    {"a read-only name", "rot = 0.1; x = 3", false, "wrap", "nearest", "1"},
    {"an unknown name", "zoom = fooo * 2", false, "wrap", "nearest", "1"},
    {"an error in a file", "rot = 0.1\n\nzoom = (1.02\n", true, "wrap", "nearest", "1"},
    {"the visualisers' functions",
     "k = if(above(x, 160), 1, -1); srcx = x + k * sqr(2) + pow(2, 3) % 5 + 9 * rand(); "
     "srcy = int(y * sigmoid(x / 320, 2)) + band(3, 1) + bor(4, 1) - bnot(0) + !equal(y, 5) + below(y, 3)",
     false, "clamp", "dither", "99"},
    {"a name never read: a warning", "zoon = 1.02; rot = 0.01", false, "wrap", "nearest", "1"},
    {"a statement that assigns nothing", "zoom == 1.02", false, "wrap", "nearest", "1"},
    {"a byte-order mark", "\xef\xbb\xbfrot = 0.1\n", true, "wrap", "nearest", "1"},
    {"a carriage return alone", "rot = 0.1\rzoom = 1.02\n", true, "wrap", "nearest", "1"},
    {"no statements", "", false, "wrap", "nearest", "1"},
    {"only a comment", "# nothing yet\n", true, "clamp", "nearest", "1"},
    {"a name past the line's buffer", LONG_UNKNOWN_NAME.c_str(), false, "wrap", "nearest", "1"},
    {"a letter beyond ASCII", "zoom = 1.0\xc3\xa9", false, "wrap", "nearest", "1"},
    {"a seed that is no number", "rot = 0.1", false, "wrap", "nearest", "12x"},
    {"a seed too large", "rot = 0.1", false, "wrap", "nearest", "18446744073709551616"},
    {"an unknown edge rule", "rot = 0.1", false, "bounce", "nearest", "1"},
    {"an unknown rounding", "rot = 0.1", false, "wrap", "round", "1"},
    // Numbers as the programs read them, which the page's C++ library would
    // read otherwise: no hexadecimal, no inf or nan; the smallest and largest.
    {"a hexadecimal number", "dx = 0x10", false, "wrap", "nearest", "1"},
    {"inf is no number", "dx = inf", false, "wrap", "nearest", "1"},
    {"numbers at the ends of the doubles",
     "dx = 1e-5000 + 2.4703282292062328e-324 * 1e300 + 1.7976931348623157e308 / 1e307 + .5e1 + 5.", false, "clamp",
     "nearest", "1"},
    // Amplified values of every function and operator: 2^52 times a result
    // of about 1 brings its last bits into the motion, so one bit of
    // difference between the programs' maths and the page's moves cells.
    // Under every edge rule and both roundings.
    {"amplified sin", "dx = mod(sin(x * 0.37 + y * 11.1) * 4503599627370496, 64)", false, "wrap", "nearest", "1"},
    {"amplified sin of huge values",
     "dy = mod(sin(4503599627370496 + (x + 320 * y) * 1.5707963267948966) * 4503599627370496, 64)",
     false, "clamp", "dither", "1"},
    {"amplified cos", "dx = mod(cos(x * 0.37 + y * 11.1) * 4503599627370496, 64)", false, "zero", "nearest", "1"},
    {"amplified tan", "dx = mod(tan(x * 0.37 + y * 11.1) * 4503599627370496, 64)", false, "self", "dither", "1"},
    {"amplified tan of large values",
     "dx = mod(tan(1000000 + (x + 320 * y) * 123.456) * 4503599627370496, 64)",
     false, "wrap", "dither", "1"},
    {"amplified asin",
     "dx = mod(asin((x + 320 * y) / 32640 - 1) * 4503599627370496, 64)",
     false, "clamp", "nearest", "1"},
    {"amplified acos",
     "dx = mod(acos((x + 320 * y) / 32640 - 1) * 4503599627370496, 64)",
     false, "zero", "dither", "1"},
    {"amplified atan",
     "dx = mod(atan((x + 320 * y) / 1000 - 30) * 4503599627370496, 64)",
     false, "self", "nearest", "1"},
    {"amplified atan2", "dy = mod(atan2(y - 102.5, x - 160.5) * 4503599627370496, 64)", false, "wrap", "nearest", "1"},
    {"amplified sinh",
     "dx = mod(sinh((x + 320 * y) / 16320 - 2) * 4503599627370496, 64)",
     false, "clamp", "dither", "1"},
    {"amplified cosh",
     "dx = mod(cosh((x + 320 * y) / 16320 - 2) * 4503599627370496, 64)",
     false, "zero", "nearest", "1"},
    {"amplified tanh",
     "dx = mod(tanh((x + 320 * y) / 16320 - 2) * 4503599627370496, 64)",
     false, "self", "dither", "1"},
    {"amplified asinh",
     "dx = mod(asinh((x + 320 * y) / 6528 - 5) * 4503599627370496, 64)",
     false, "wrap", "dither", "1"},
    {"amplified acosh",
     "dx = mod(acosh((x + 320 * y) / 65280 + 1.0001) * 4503599627370496, 64)",
     false, "clamp", "dither", "1"},
    {"amplified atanh",
     "dx = mod(atanh((x + 320 * y) / 32640 - 1) * 4503599627370496, 64)",
     false, "zero", "dither", "1"},
    {"amplified exp", "dx = mod(exp((x + 320 * y) / 16320 - 2) * 4503599627370496, 64)", false, "self", "nearest", "1"},
    {"amplified ln and log",
     "dx = mod((ln((x + 320 * y) / 65280 + 0.99) + log((x + 320 * y) / 65280 + 0.98)) * 4503599627370496, "
     "64)",
     false, "wrap", "dither", "1"},
    {"amplified log2",
     "dx = mod(log2((x + 320 * y) / 65280 + 0.99) * 4503599627370496, 64)",
     false, "clamp", "dither", "1"},
    {"amplified log10",
     "dx = mod(log10((x + 320 * y) / 100 + 1) * 4503599627370496, 64)",
     false, "zero", "nearest", "1"},
    {"amplified the power operator",
     "dx = mod(((x + 320 * y) / 65280 + 0.5) ^ (y / 20 - 5) * 4503599627370496, 64)",
     false, "self", "dither", "1"},
    {"amplified pow",
     "dx = mod(pow((x + 320 * y) / 65280 + 0.5, x / 30 - 5) * 4503599627370496, 64)",
     false, "wrap", "dither", "1"},
    {"amplified hypot", "dx = mod(hypot(x * 0.37, y * 1.1) * 17592186044416, 64)", false, "clamp", "nearest", "1"},
    {"amplified sigmoid",
     "dx = mod(sigmoid(x / 100, y / 50 - 2) * 4503599627370496, 64)",
     false, "zero", "dither", "1"},
    {"amplified exact functions and operators",
     "dx = mod((sqrt(x * 1.1 + y) + abs(x - 160.3) / 7 + sign(x - 160) + rint(y / 3.3) + floor(x / 7.1) + "
     "ceil(y / 3.1) + trunc(-x / 9) + int(y / 4.7) + round(x / 2.2) + min(x, y / 1.3) + max(x / 2.1, y) + "
     "sum(x, y, 0.1) + avg(x, y / 3, 0.7) + clamp(x / 3, 10, 90) + (x * 1.1 + y * 0.3) / 3 - x * y / 7 + "
     "x % 7.3) * 4503599627370496, 64)",
     false, "self", "nearest", "1"},
    {"amplified rad and ang", "dx = mod((rad + ang) * 4503599627370496, 64)", false, "wrap", "nearest", "1"},
    {"amplified rot", "rot = 0.5 + x * 0.001 + y * 0.01; cx = 4503599627370496", false, "wrap", "nearest", "1"},
    {"amplified zoom and zoomexp",
     "zoom = 1.3 + x * 0.001 + y * 0.00001; zoomexp = 1.001 + y * 0.001; cx = 4503599627370496",
     false, "wrap", "dither", "1"},
    {"amplified warp", "warp = 4503599627370496 + y", false, "wrap", "nearest", "1"},
};

// A table no generator makes: cells from all over the grid, every seventh
// entry outside it (65280 and up), every eleventh the cell itself.
const char* const CRAFTED = "crafted";
// A table of every offset: cell (x, y) names (2x, 2y) round the grid, so
// that the short way its offset is (x, y) taken across the nearer edge,
// each of the 65280 offsets a table can have once, every direction at every
// length the grid holds; straight, the same offsets wrapped the other way
// where they cross the middle.
const char* const EVERY_OFFSET = "every offset";

void make_table(const char* generator, const std::string& path) {
    if (std::string(generator) == EVERY_OFFSET) {
        std::vector<uint16_t> entries(320 * 204);
        for (int y = 0; y < 204; ++y) {
            for (int x = 0; x < 320; ++x) entries[static_cast<size_t>(y * 320 + x)] = static_cast<uint16_t>((2 * y % 204) * 320 + 2 * x % 320);
        }
        write_file_bytes(path, table_bytes(entries));
        return;
    }
    if (std::string(generator) != CRAFTED) {
        ASSERT_EQ(run_program(generator, {path}).status, 0) << generator;
        return;
    }
    std::vector<uint16_t> entries(320 * 204);
    for (size_t cell = 0; cell < entries.size(); ++cell) {
        const size_t scrambled = (cell * 40503u + 12345u) % entries.size();
        entries[cell] = static_cast<uint16_t>(cell % 7 == 0   ? 65280 + cell % 256
                                              : cell % 11 == 0 ? cell
                                                               : scrambled);
    }
    write_file_bytes(path, table_bytes(entries));
}

TEST(EngineInNode, TablesAreTablegensByteForByte) {
    REQUIRE_ENGINE();
    scratch_directory dir;
    const std::string effect_file = dir.file("effect.eff");
    const std::string native = dir.file("native.tab"), engine = dir.file("engine.tab");
    for (const effect_case& c : EFFECT_CASES) {
        std::remove(native.c_str());
        std::remove(engine.c_str());
        std::vector<std::string> tablegen_arguments;
        if (c.from_file) {
            write_file_bytes(effect_file, std::vector<uint8_t>(c.statements, c.statements + std::strlen(c.statements)));
            tablegen_arguments = {"-f", effect_file};
        } else {
            tablegen_arguments = {"-e", c.statements};
        }
        tablegen_arguments.insert(tablegen_arguments.end(), {"-w", c.edges, "-r", c.rounding, "-s", c.seed, native});
        const program_run expected = run_program(TABLEGEN_PATH, tablegen_arguments);
        const program_run got = run_engine({"table", c.statements, c.from_file ? effect_file : "-e 1",
                                            c.from_file ? "1" : "0", c.edges, c.rounding, c.seed, engine});
        EXPECT_EQ(got.errors, "") << c.what;
        EXPECT_EQ(got.status, expected.status) << c.what;
        EXPECT_EQ(got.output, page_lines(expected.output)) << c.what;
        if (expected.status == 0) {
            EXPECT_EQ(read_file_bytes(engine), read_file_bytes(native)) << c.what;
        } else {
            EXPECT_FALSE(std::filesystem::exists(engine)) << c.what;
        }
    }
}

// The frames the engine steps are the GIF's, index for index and colour
// for colour: burning or from a start picture (smaller and larger than the
// grid), in both orders, at zoom 1 and 2.
TEST(EngineInNode, FramesAreTheAnimations) {
    REQUIRE_ENGINE();
    scratch_directory dir;
    const std::string table = dir.file("t.tab"), gif = dir.file("t.gif"), frames = dir.file("frames.bin");
    const struct {
        const char* generator;
        bool top_down;
        int picture_width;  // 0: burning
        int picture_height;
        int zoom;
    } cases[] = {{SMOKEGEN_PATH, false, 0, 0, 1},        {SMOKEGEN_PATH, true, 0, 0, 2},
                 {HURRICANEGEN_PATH, false, 517, 333, 1}, {HURRICANEGEN_PATH, true, 100, 61, 1},
                 {SPACEGEN_PATH, false, 320, 204, 2},     {CRAFTED, false, 0, 0, 1},
                 {CRAFTED, true, 64, 64, 1}};
    const int count = 40;
    for (const auto& c : cases) {
        const std::string what = std::string(c.generator) + (c.top_down ? " -t" : "") +
                                 (c.picture_width > 0 ? " -i" + std::to_string(c.picture_width) : "") + " -z" +
                                 std::to_string(c.zoom);
        make_table(c.generator, table);
        std::vector<std::string> arguments{"-z" + std::to_string(c.zoom), "-f" + std::to_string(count)};
        std::vector<std::string> engine_arguments{"frames", table, std::to_string(count), std::to_string(c.zoom),
                                                  c.top_down ? "1" : "0", frames};
        if (c.top_down) arguments.push_back("-t");
        if (c.picture_width > 0) {
            std::vector<uint8_t> grey(static_cast<size_t>(c.picture_width) * static_cast<size_t>(c.picture_height));
            for (size_t i = 0; i < grey.size(); ++i) grey[i] = static_cast<uint8_t>((i * 7919 + i / 97) % 251);
            const std::string png = dir.file("start.png");
            ASSERT_TRUE(write_grey_png(png, c.picture_width, c.picture_height, grey));
            arguments.push_back("-i" + png);
            engine_arguments.push_back(png);
        }
        arguments.insert(arguments.end(), {table, gif});
        ASSERT_EQ(run_program(TABLEPREVIEW_PATH, arguments).status, 0) << what;
        const decoded_gif decoded = decode_gif(gif);
        ASSERT_TRUE(decoded.ok) << what;
        ASSERT_EQ(decoded.indices.size(), static_cast<size_t>(count)) << what;
        const program_run run = run_engine(engine_arguments);
        ASSERT_EQ(run.status, 0) << what << run.output << run.errors;
        const std::vector<uint8_t> bytes = read_file_bytes(frames);
        const size_t frame_size = static_cast<size_t>(320 * c.zoom) * static_cast<size_t>(204 * c.zoom);
        ASSERT_EQ(bytes.size(), 768 + count * frame_size) << what;
        for (int frame = 0; frame < count; ++frame) {
            const std::vector<uint8_t> indices(bytes.begin() + static_cast<long>(768 + frame * frame_size),
                                               bytes.begin() + static_cast<long>(768 + (frame + 1) * frame_size));
            ASSERT_EQ(indices, decoded.indices[static_cast<size_t>(frame)]) << what << ", frame " << frame + 1;
        }
        // The engine's palette gives the GIF's colours.
        const std::vector<uint8_t>& last = decoded.indices.back();
        const std::vector<uint8_t>& colours = decoded.frames.back();
        for (size_t pixel = 0; pixel < last.size(); ++pixel) {
            for (size_t channel = 0; channel < 3; ++channel) {
                ASSERT_EQ(bytes[last[pixel] * 3u + channel], colours[pixel * 3 + channel]) << what << ", pixel " << pixel;
            }
        }
    }
}

// The engine's flow map is tablepreview's PNG, pixel for pixel: at the
// default full colour or a given one, with and without arrows, the offsets
// measured the short way round the edges or straight across the grid (-m).
TEST(EngineInNode, FlowMapsAreThePngs) {
    REQUIRE_ENGINE();
    scratch_directory dir;
    const std::string table = dir.file("t.tab"), png = dir.file("flow.png"), flow = dir.file("flow.rgb");
    const struct {
        const char* generator;
        int zoom;
        int full_length;  // 0: the default
        bool top_down;
        int arrow_spacing;
        bool straight;
    } cases[] = {{HURRICANEGEN_PATH, 1, 0, false, 0, false}, {HURRICANEGEN_PATH, 2, 20, true, 16, false},
                 {SMOKEGEN_PATH, 1, 3, false, 8, false},      {SPACEGEN_PATH, 3, 0, true, 0, false},
                 {CRAFTED, 1, 0, true, 4, false},             {CRAFTED, 2, 400, false, 64, false},
                 // Straight: the storm's cells that wrap, its default of 20
                 // cells, arrows across the grid.
                 {HURRICANEGEN_PATH, 1, 0, false, 0, true},   {HURRICANEGEN_PATH, 2, 0, true, 16, true},
                 {CRAFTED, 1, 0, true, 4, true},              {SPACEGEN_PATH, 4, 9, false, 0, true},
                 // Every offset once, every arrow a table can draw.
                 {EVERY_OFFSET, 1, 0, false, 0, false},       {EVERY_OFFSET, 1, 0, true, 0, true},
                 {EVERY_OFFSET, 2, 37, false, 4, false},      {EVERY_OFFSET, 4, 160, true, 4, true}};
    for (const auto& c : cases) {
        const std::string what = std::string(c.generator) + " -z" + std::to_string(c.zoom) + " -n" +
                                 std::to_string(c.full_length) + (c.top_down ? " -t" : "") + " -a" +
                                 std::to_string(c.arrow_spacing) + (c.straight ? " -m" : "");
        make_table(c.generator, table);
        std::vector<std::string> arguments{"-z" + std::to_string(c.zoom)};
        if (c.full_length > 0) arguments.push_back("-n" + std::to_string(c.full_length));
        if (c.top_down) arguments.push_back("-t");
        if (c.arrow_spacing > 0) arguments.push_back("-a" + std::to_string(c.arrow_spacing));
        if (c.straight) arguments.push_back("-m");
        arguments.insert(arguments.end(), {table, png});
        ASSERT_EQ(run_program(TABLEPREVIEW_PATH, arguments).status, 0) << what;
        const decoded_png decoded = decode_png(png);
        ASSERT_TRUE(decoded.ok) << what;
        const program_run run = run_engine({"flow", table, std::to_string(c.zoom), std::to_string(c.full_length),
                                            c.top_down ? "1" : "0", std::to_string(c.arrow_spacing), flow,
                                            c.straight ? "1" : "0"});
        ASSERT_EQ(run.status, 0) << what << run.output << run.errors;
        EXPECT_EQ(read_file_bytes(flow), decoded.rgb) << what;
    }
}

// The flow colours' angle and length at many places at once: the map of
// every offset at full lengths from 1 to 400 and the default, both ways
// of measuring, is the PNG's, so a last bit of the angle that one side
// computed otherwise would show wherever a colour stands on a boundary of
// its rounding.
TEST(EngineInNode, FlowMapsOfEveryOffsetAtManyLengths) {
    REQUIRE_ENGINE();
    scratch_directory dir;
    const std::string table = dir.file("every.tab"), png = dir.file("flow.png");
    make_table(EVERY_OFFSET, table);
    std::vector<int> lengths{0};
    for (int length = 1; length <= 400; length += 19) lengths.push_back(length);
    lengths.push_back(400);
    std::string list;
    for (int length : lengths) list += (list.empty() ? "" : ",") + std::to_string(length);
    for (const bool straight : {false, true}) {
        const program_run run = run_engine({"flowhashes", table, "1", "0", "0", straight ? "1" : "0", list});
        ASSERT_EQ(run.status, 0) << run.output << run.errors;
        std::istringstream hashes(run.output);
        for (int length : lengths) {
            std::vector<std::string> arguments{"-z1", table, png};
            if (length > 0) arguments.insert(arguments.begin(), "-n" + std::to_string(length));
            if (straight) arguments.insert(arguments.begin(), "-m");
            ASSERT_EQ(run_program(TABLEPREVIEW_PATH, arguments).status, 0);
            const decoded_png decoded = decode_png(png);
            ASSERT_TRUE(decoded.ok);
            std::string hash;
            std::getline(hashes, hash);
            EXPECT_EQ(hash, fnv1a(decoded.rgb)) << "-n" << length << (straight ? " -m" : "");
        }
    }
}

// The FNV-1a hash of every frame's palette indices in a GIF, read a frame
// at a time (a long animation is not held whole).
std::vector<std::string> gif_frame_hashes(const std::string& path) {
    std::vector<std::string> hashes;
    for_each_gif_frame(path, [&](const std::vector<uint8_t>& frame) { hashes.push_back(fnv1a(frame)); });
    return hashes;
}

// A sequence of tables runs in the engine as in tablepreview: each step's
// frames are those of the GIF of the sequence, from where the step before
// left the picture, burning on or from a start picture, in both orders;
// after the last frame the first comes again, as the GIF loops. And the
// wave form's sines at many frames: 3000 frames of the identity burning,
// each frame showing the wave of its number, twice the period in which
// the two sines come round together (48 x 31 frames).
TEST(EngineInNode, SequencesAndLongRunsAreTheAnimations) {
    REQUIRE_ENGINE();
    scratch_directory dir;
    const std::string gif = dir.file("sequence.gif"), picture = dir.file("start.png");
    std::vector<uint8_t> grey(150 * 90);
    for (size_t i = 0; i < grey.size(); ++i) grey[i] = static_cast<uint8_t>((i * 7919 + i / 150) % 251);
    ASSERT_TRUE(write_grey_png(picture, 150, 90, grey));
    const std::string storm = dir.file("storm.tab"), smoke = dir.file("smoke.tab"), crafted = dir.file("crafted.tab");
    make_table(HURRICANEGEN_PATH, storm);
    make_table(SMOKEGEN_PATH, smoke);
    make_table(CRAFTED, crafted);
    const struct {
        const char* what;
        std::vector<std::pair<std::string, int>> steps;  // table and frames
        bool with_picture;
        bool top_down;
        int zoom;
        int count;  // frames the engine steps: more than the sequence's loop back to its first
    } cases[] = {
        {"storm then smoke, burning", {{storm, 40}, {smoke, 24}}, false, false, 1, 64 + 70},
        {"three tables from a picture, row 0 at the top", {{smoke, 5}, {crafted, 7}, {storm, 3}}, true, true, 2, 33},
        {"one frame each", {{crafted, 1}, {storm, 1}}, true, false, 1, 5},
        {"the wave form at 3000 frames", {{"identity", 1000}, {"identity", 1000}, {"identity", 1000}}, false, false, 1,
         3000},
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments{"-z" + std::to_string(c.zoom)};
        std::vector<std::string> engine_arguments{"hashes", std::to_string(c.count), std::to_string(c.zoom),
                                                  c.top_down ? "1" : "0", c.with_picture ? picture : "-"};
        std::string counts;
        for (const auto& [table, frames] : c.steps) {
            counts += (counts.empty() ? "-f" : ":") + std::to_string(frames);
            arguments.push_back(table);
            // The engine reads files: a word's table written out.
            std::string file = table;
            if (table == "identity") {
                file = dir.file("identity.tab");
                write_file_bytes(file, table_bytes(identity_table()));
            }
            engine_arguments.insert(engine_arguments.end(), {file, std::to_string(frames)});
        }
        arguments.insert(arguments.begin(), counts);
        if (c.with_picture) arguments.insert(arguments.begin(), "-i" + picture);
        if (c.top_down) arguments.insert(arguments.begin(), "-t");
        arguments.push_back(gif);
        ASSERT_EQ(run_program(TABLEPREVIEW_PATH, arguments).status, 0) << c.what;
        const std::vector<std::string> wanted = gif_frame_hashes(gif);
        const program_run run = run_engine(engine_arguments);
        ASSERT_EQ(run.status, 0) << c.what << run.output << run.errors;
        std::istringstream got(run.output);
        std::string hash;
        int frame = 0, differ = 0;
        ASSERT_FALSE(wanted.empty()) << c.what;
        for (; std::getline(got, hash); ++frame) {
            const std::string& frame_wanted = wanted[static_cast<size_t>(frame) % wanted.size()];
            if (hash != frame_wanted && ++differ <= 3) ADD_FAILURE() << c.what << ": frame " << frame + 1;
        }
        EXPECT_EQ(frame, c.count) << c.what;
        EXPECT_EQ(differ, 0) << c.what;
    }
}

// The page's full-colour control reads a length by tablepreview's -n rule
// and refuses what -n refuses, in -n's words.
TEST(EngineInNode, FullColourLengthsAreTablepreviews) {
    REQUIRE_ENGINE();
    scratch_directory dir;
    const std::string png = dir.file("flow.png");
    for (const std::string word : {"1", "20", "400", "007", "0", "401", "4.59", "4x", "+4", " 4", "4 ", "-4", "1e2",
                                   "0x10", "", "0400", "ï¼", "[31m"}) {
        std::remove(png.c_str());
        // Glued to its long name, an empty word is a value too.
        const program_run program = run_program(TABLEPREVIEW_PATH, {"--full-colour=" + word, "-z1", "identity", png});
        const program_run engine = run_engine({"full", word});
        ASSERT_EQ(engine.status, 0) << word << engine.errors;
        if (program.status == 0) {
            const size_t at = program.output.find("Full colour at: ");
            ASSERT_NE(at, std::string::npos) << program.output;
            EXPECT_EQ(engine.output, "length " + std::to_string(std::stoi(program.output.substr(at + 16))) + "\n") << word;
        } else {
            EXPECT_EQ(program.status, 1) << word;
            EXPECT_EQ("*** " + engine.output, program.output.substr(0, program.output.find('\n') + 1)) << word;
            EXPECT_FALSE(std::filesystem::exists(png)) << word;
        }
    }
}

// The lines of a program's run, the announce line, its progress and
// "Done." left out: what the page shows of the run.
std::string without_progress(const std::string& output) {
    std::string kept;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("Converting ", 0) == 0 || line.rfind("Generating", 0) == 0 || line.find("Done.") != std::string::npos) continue;
        kept += line + "\n";
    }
    return kept;
}

// Runs a command the engine gave, its program's word replaced by the
// program's path, in the folder; the file it names last.
void run_command_in(const std::string& folder, const std::string& command, const std::string& program,
                    const std::string& path) {
    ASSERT_EQ(command.rfind(program + " ", 0), 0u) << command;
    const std::string script = "cd '" + folder + "' && " + path + command.substr(program.size()) + " >/dev/null";
    ASSERT_EQ(std::system(script.c_str()), 0) << script;
}

// The three generators through the page's controls: every table is the
// program's for the same numbers and switches, byte for byte, and the
// command line the engine gives for it, run by the shell, writes it; a
// number a control cannot take is refused with the control named.
TEST(EngineInNode, GeneratorsAreTheProgramsByteForByte) {
    REQUIRE_ENGINE();
    scratch_directory dir;
    const std::string engine_table = dir.file("engine.tab"), program_table = dir.file("program.tab");
    const struct {
        const char* kind;
        std::vector<std::string> controls;   // speed, randomness, reverse, slow x, slow y, column, row
        std::vector<std::string> arguments;  // the program's own, the output first ("" for a refusal)
        const char* refusal;                 // the line and the control, for a refusal
    } cases[] = {
        {"spacegen", {"100", "70", "0", "0", "0", "", ""}, {"100", "70"}, ""},
        {"spacegen", {"150", "40", "0", "0", "0", "", ""}, {"150", "40"}, ""},
        {"spacegen", {"30", "0", "1", "0", "0", "", ""}, {"30", "0", "r"}, ""},
        {"spacegen", {"300", "100", "1", "0", "0", "", ""}, {"300", "100", "r"}, ""},
        {"smokegen", {"100", "70", "0", "0", "0", "", ""}, {"100", "70"}, ""},
        {"smokegen", {"60", "100", "0", "0", "0", "", ""}, {"60", "100"}, ""},
        {"smokegen", {"+031", "16", "1", "0", "0", "", ""}, {"31", "16"}, ""},
        {"hurricanegen", {"100", "70", "0", "0", "1", "106", "92"}, {"100", "70"}, ""},
        {"hurricanegen", {"200", "70", "0", "1", "1", "160", "102"}, {"-sxy", "-c160:102", "200"}, ""},
        {"hurricanegen", {"30", "0", "1", "0", "0", "0", "0"}, {"-s", "-c0:0", "-r", "30", "0"}, ""},
        {"hurricanegen", {"300", "100", "0", "1", "0", "319", "203"}, {"-sx", "-c319:203", "300", "100"}, ""},
        {"spacegen", {"29", "70", "0", "0", "0", "", ""}, {}, "*** Speed \"29\" is no whole number from 30 to 300\ncontrol: speed"},
        {"smokegen", {"100", "1e2", "0", "0", "0", "", ""}, {}, "*** Randomness \"1e2\" is no whole number from 0 to 100\ncontrol: randomness"},
        {"hurricanegen", {"100", "70", "0", "0", "1", "320", "92"}, {}, "*** Column \"320\" is no whole number from 0 to 319\ncontrol: column"},
        {"hurricanegen", {"100", "70", "0", "0", "1", "5", " 9"}, {}, "*** Row \" 9\" is no whole number from 0 to 203\ncontrol: row"},
    };
    for (const auto& c : cases) {
        const std::string what = std::string(c.kind) + " " + c.controls[0] + " " + c.controls[1];
        std::remove(engine_table.c_str());
        std::vector<std::string> arguments{"generator", c.kind};
        arguments.insert(arguments.end(), c.controls.begin(), c.controls.end());
        arguments.push_back(engine_table);
        const program_run got = run_engine(arguments);
        EXPECT_EQ(got.errors, "") << what;
        if (*c.refusal != '\0') {
            EXPECT_EQ(got.status, 1) << what;
            EXPECT_EQ(got.output, std::string(c.refusal) + "\n") << what;
            EXPECT_FALSE(std::filesystem::exists(engine_table)) << what;
            continue;
        }
        ASSERT_EQ(got.status, 0) << what << got.output;
        const std::string kind = c.kind;
        const std::string program = kind == "spacegen" ? SPACEGEN_PATH : kind == "smokegen" ? SMOKEGEN_PATH : HURRICANEGEN_PATH;
        std::vector<std::string> program_arguments = c.arguments;
        const auto output_at = std::find_if(program_arguments.begin(), program_arguments.end(),
                                            [](const std::string& word) { return word[0] != '-'; });
        program_arguments.insert(output_at, program_table);
        ASSERT_EQ(run_program(program, program_arguments).status, 0) << what;
        const std::vector<uint8_t> table = read_file_bytes(program_table);
        EXPECT_EQ(read_file_bytes(engine_table), table) << what;
        const std::string command = got.output.substr(0, got.output.size() - 1);
        const std::string name = std::string(c.kind).substr(0, std::strlen(c.kind) - 3) + "-" + fnv1a(table) + ".tab";
        EXPECT_NE(command.find(" " + name), std::string::npos) << command;
        run_command_in(dir.path.string(), command, c.kind, program);
        EXPECT_EQ(read_file_bytes(dir.file(name)), table) << command;
        std::remove(dir.file(name).c_str());
    }
}

// A field file of another tool read through the page's engine is the
// table tableconvert makes of it with the same switches, byte for byte,
// with tableconvert's lines (its counts; its refusals, in its words, the
// control at fault named), and the command line the engine gives, run by
// the shell beside the file, writes it. The pictures are ImageMagick's.
TEST(EngineInNode, FieldsAreTableconvertsByteForByte) {
    REQUIRE_ENGINE();
    scratch_directory dir;
    write_file_bytes(dir.file("turn.flo"), turning_flow());
    std::vector<uint8_t> cut = turning_flow();
    cut.resize(cut.size() - 3);
    write_file_bytes(dir.file("cut.flo"), cut);
    write_file_bytes(dir.file("text.npy"), std::vector<uint8_t>{'n', 'o', ' ', 'n', 'u', 'm', 'p', 'y'});
    ASSERT_EQ(run_program(HURRICANEGEN_PATH, {dir.file("storm.tab")}).status, 0);
    ASSERT_EQ(run_program(TABLECONVERT_PATH, {"-k", "field", dir.file("storm.tab"), dir.file("storm.npy")}).status, 0);
    ASSERT_EQ(run_program(TABLECONVERT_PATH, {dir.file("storm.tab"), dir.file("entries.npy")}).status, 0);
    ASSERT_EQ(std::system(("cd '" + dir.path.string() + "' && convert -size 320x204 gradient:'#202080'-'#f0c0ff' -swirl 90 "
                           "-depth 16 PNG48:st.png && convert -size 320x204 gradient:'#708090'-'#9080a0' -swirl 200 "
                           "-depth 16 PNG48:displace.png && convert -size 320x204 plasma:fractal -depth 8 PNG24:st8.png")
                              .c_str()),
              0);
    const struct {
        const char* file;
        const char* displacement;  // "1": a displacement map
        const char* scale;
        const char* file_order;    // "1": -t
        const char* edges;
        const char* rounding;
        const char* seed;
        const char* control;       // the control a refusal names, "" when made
    } cases[] = {
        {"turn.flo", "0", "", "0", "wrap", "nearest", "1", ""},
        {"turn.flo", "0", "", "1", "clamp", "dither", "77", ""},
        {"turn.flo", "0", "", "0", "zero", "nearest", "1", ""},
        {"turn.flo", "0", "", "0", "self", "dither", "18446744073709551615", ""},
        {"storm.npy", "0", "", "0", "wrap", "nearest", "1", ""},
        {"entries.npy", "0", "", "1", "wrap", "nearest", "1", ""},
        {"st.png", "0", "", "0", "clamp", "dither", "3", ""},
        {"st8.png", "0", "", "1", "wrap", "nearest", "1", "file"},
        {"displace.png", "1", "12.5", "0", "wrap", "nearest", "1", ""},
        {"displace.png", "1", "0.75", "1", "zero", "dither", "9", ""},
        {"cut.flo", "0", "", "0", "wrap", "nearest", "1", "file"},
        {"text.npy", "0", "", "0", "wrap", "nearest", "1", "file"},
        {"displace.png", "1", "0", "0", "wrap", "nearest", "1", "scale"},
        {"displace.png", "1", "0x5", "0", "wrap", "nearest", "1", "scale"},
        {"displace.png", "1", "32768.5", "0", "wrap", "nearest", "1", "scale"},
        {"turn.flo", "0", "", "0", "bogus", "nearest", "1", "edges"},
        {"turn.flo", "0", "", "0", "wrap", "round", "1", "rounding"},
        {"turn.flo", "0", "", "0", "wrap", "nearest", "-1", "seed"},
    };
    run_options in_dir;
    in_dir.working_directory = dir.path.string();
    for (const auto& c : cases) {
        const std::string what = std::string(c.file) + " -w " + c.edges + " -r " + c.rounding + " -s " + c.seed +
                                 (std::string(c.file_order) == "1" ? " -t" : "") + " -d " + c.scale;
        std::vector<std::string> arguments{"-w", c.edges, "-r", c.rounding, "-s", c.seed};
        if (std::string(c.file_order) == "1") arguments.push_back("-t");
        if (std::string(c.displacement) == "1") arguments.insert(arguments.end(), {"-d", c.scale});
        arguments.insert(arguments.end(), {c.file, "program.tab"});
        std::remove(dir.file("program.tab").c_str());
        std::remove(dir.file("engine.tab").c_str());
        const program_run expected = run_program(TABLECONVERT_PATH, arguments, in_dir);
        const program_run got = run_engine({"field", dir.file(c.file), c.displacement, c.scale, c.file_order, c.edges,
                                            c.rounding, c.seed, dir.file("engine.tab")});
        EXPECT_EQ(got.errors, "") << what;
        if (*c.control != '\0') {
            EXPECT_NE(expected.status, 0) << what;
            EXPECT_EQ(got.status, 1) << what;
            EXPECT_EQ(got.output, page_lines(expected.output) + "control: " + c.control + "\n") << what;
            continue;
        }
        ASSERT_EQ(expected.status, 0) << what << expected.output;
        ASSERT_EQ(got.status, 0) << what << got.output;
        const std::vector<uint8_t> table = read_file_bytes(dir.file("program.tab"));
        EXPECT_EQ(read_file_bytes(dir.file("engine.tab")), table) << what;
        const std::string lines = without_progress(expected.output);
        ASSERT_EQ(got.output.rfind(lines, 0), 0u) << what << "\n" << got.output;
        const std::string command = got.output.substr(lines.size(), got.output.size() - lines.size() - 1);
        const std::string base = std::string(c.file).substr(0, std::string(c.file).rfind('.'));
        const std::string name = base + "-" + fnv1a(table) + ".tab";
        EXPECT_NE(command.find(" " + name), std::string::npos) << command;
        run_command_in(dir.path.string(), command, "tableconvert", TABLECONVERT_PATH);
        EXPECT_EQ(read_file_bytes(dir.file(name)), table) << command;
        std::remove(dir.file(name).c_str());
    }
}

// What the page saves of a table is the file its program writes for the
// same settings, byte for byte: the fields of other tools as tableconvert
// writes them (with its lines), the flow map and a still as tablepreview's
// PNGs, the animation as its GIF and WebP; a scale tableconvert refuses is refused
// in its words.
TEST(EngineInNode, SavedFilesAreTheProgramsBytes) {
    REQUIRE_ENGINE();
    scratch_directory dir;
    const std::string storm = dir.file("storm.tab"), crafted = dir.file("crafted.tab"), photo = dir.file("photo.png");
    const std::string landscape = std::string(EFFECTS_DIRECTORY) + "/../docs/landscape.png";
    make_table(HURRICANEGEN_PATH, storm);
    make_table(CRAFTED, crafted);
    ASSERT_EQ(std::system(("convert -size 120x80 gradient:'#ff4020-#2040ff' -swirl 120 '" + photo + "'").c_str()), 0);
    const struct {
        const char* what;
        std::vector<std::string> engine;   // the engine_cli command and its words, the table and output left out
        const char* program;
        std::vector<std::string> arguments;  // the program's, the table and output left out
        const char* output;                  // the output's name, for its kind
    } cases[] = {
        {"numpy entries", {"save-field", ".npy", "0", "0", ""}, TABLECONVERT_PATH, {}, "out.npy"},
        {"numpy field", {"save-field", ".npy", "1", "0", ""}, TABLECONVERT_PATH, {"-k", "field"}, "out.npy"},
        {"numpy field in file order", {"save-field", ".npy", "1", "1", ""}, TABLECONVERT_PATH, {"-k", "field", "-t"}, "out.npy"},
        {"optical flow", {"save-field", ".flo", "0", "0", ""}, TABLECONVERT_PATH, {}, "out.flo"},
        {"ST map in file order", {"save-field", ".png", "0", "1", ""}, TABLECONVERT_PATH, {"-t"}, "out.png"},
        {"displacement map", {"save-field", ".png", "0", "0", "8"}, TABLECONVERT_PATH, {"-d", "8"}, "out.png"},
        {"displacement map, a fine scale", {"save-field", ".png", "0", "1", "0.125"}, TABLECONVERT_PATH, {"-t", "-d", "0.125"}, "out.png"},
        {"a scale tableconvert refuses", {"save-field", ".png", "0", "0", "8e0"}, TABLECONVERT_PATH, {"-d", "8e0"}, "out.png"},
        {"flow map", {"save-flow", "1", "0", "0", "0", "0"}, TABLEPREVIEW_PATH, {"-z1"}, "flow.png"},
        {"flow map at zoom 4, row 0 at the top, arrows", {"save-flow", "4", "0", "1", "16", "0"}, TABLEPREVIEW_PATH,
         {"-z4", "-t", "-a16"}, "flow.png"},
        {"flow map, full colour at 9, straight", {"save-flow", "2", "9", "0", "0", "1"}, TABLEPREVIEW_PATH,
         {"-z2", "-n9", "-m"}, "flow.png"},
        {"still after 1 frame", {"save-still", "1", "1", "0"}, TABLEPREVIEW_PATH, {"-s", "-f1", "-z1"}, "still.png"},
        {"still after 40 frames at zoom 3, top", {"save-still", "40", "3", "1"}, TABLEPREVIEW_PATH, {"-s", "-f40", "-z3", "-t"},
         "still.png"},
        {"still of a start picture in colour", {"save-still", "12", "2", "0", photo, "1"}, TABLEPREVIEW_PATH,
         {"-s", "-f12", "-z2", "-c", "-i" + photo}, "still.png"},
        {"GIF burning", {"save-gif", "40", "2", "0", "4"}, TABLEPREVIEW_PATH, {"-f40", "-z2"}, "out.gif"},
        {"GIF of a start picture at zoom 1, top, slower", {"save-gif", "25", "1", "1", "9", photo}, TABLEPREVIEW_PATH,
         {"-f25", "-z1", "-t", "-d9", "-i" + photo}, "out.gif"},
        {"GIF of one frame at zoom 4", {"save-gif", "1", "4", "0", "4"}, TABLEPREVIEW_PATH, {"-f1", "-z4"}, "out.gif"},
        // In colour: tablepreview's palette of the picture, made as it is
        // made for the order of the rows; a landscape's equally popular
        // colours come in the order of the programs' C library's sort.
        {"GIF of a start picture in colour", {"save-gif", "20", "2", "0", "4", photo, "1"}, TABLEPREVIEW_PATH,
         {"-f20", "-z2", "-c", "-i" + photo}, "out.gif"},
        {"GIF of a landscape in colour, top", {"save-gif", "12", "1", "1", "6", landscape, "1"}, TABLEPREVIEW_PATH,
         {"-f12", "-z1", "-t", "-d6", "-c", "-i" + landscape}, "out.gif"},
        {"GIF of a landscape in colour", {"save-gif", "12", "1", "0", "4", landscape, "1"}, TABLEPREVIEW_PATH,
         {"-f12", "-z1", "-c", "-i" + landscape}, "out.gif"},
        {"WebP burning", {"save-webp", "12", "2", "0", "4"}, TABLEPREVIEW_PATH, {"-f12", "-z2"}, "out.webp"},
        {"WebP of a start picture in colour, top, slower", {"save-webp", "9", "1", "1", "7", photo, "1"},
         TABLEPREVIEW_PATH, {"-f9", "-z1", "-t", "-d7", "-c", "-i" + photo}, "out.webp"},
    };
    for (const std::string& table : {storm, crafted}) {
        for (const auto& c : cases) {
            const std::string what = std::string(c.what) + " of " + table.substr(table.rfind('/') + 1);
            const std::string expected = dir.file(c.output), got = dir.file(std::string("engine-") + c.output);
            std::remove(expected.c_str());
            std::remove(got.c_str());
            std::vector<std::string> arguments = c.arguments;
            arguments.insert(arguments.end(), {table, expected});
            const program_run program = run_program(c.program, arguments);
            std::vector<std::string> engine{c.engine.front(), table};
            engine.insert(engine.end(), c.engine.begin() + 1, c.engine.end());
            engine.push_back(got);
            const program_run saved = run_engine(engine);
            EXPECT_EQ(saved.errors, "") << what;
            if (program.status != 0) {
                EXPECT_EQ(saved.status, 1) << what;
                EXPECT_EQ(saved.output, page_lines(program.output)) << what;
                continue;
            }
            ASSERT_EQ(saved.status, 0) << what << saved.output;
            EXPECT_EQ(read_file_bytes(got), read_file_bytes(expected)) << what;
            if (std::string(c.program) == TABLECONVERT_PATH) {
                EXPECT_EQ(saved.output, without_progress(program.output)) << what;
            }
        }
    }
}

// One step of the chain of operations as the page's engine takes it (a
// JSON object of tests/engine_cli.js's chain command) against tablemath
// run on the same files with the same words, byte for byte; the script the
// engine gives, run by the shell, writes the same table; a word tablemath
// refuses is refused in tablemath's words, the step's control named.
TEST(EngineInNode, ChainStepsAreTablemathsByteForByte) {
    REQUIRE_ENGINE();
    scratch_directory dir;
    make_table(HURRICANEGEN_PATH, dir.file("storm.tab"));
    make_table(SMOKEGEN_PATH, dir.file("smoke.tab"));
    make_table(CRAFTED, dir.file("crafted.tab"));
    std::filesystem::copy_file(std::string(EFFECTS_DIRECTORY) + "/../docs/landscape.png", dir.file("land.png"));
    // Grey ramps across and down, with a bright corner, so that a crop, a
    // band or a flip moves what the mask keeps.
    for (const auto& [name, width, height] : {std::tuple{"wide.png", 421, 101}, std::tuple{"tall.png", 97, 233}}) {
        std::vector<uint8_t> grey(static_cast<size_t>(width) * static_cast<size_t>(height));
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const bool corner = x < width / 5 && y < height / 4;
                grey[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] =
                    corner ? 255 : static_cast<uint8_t>((x * 200 / width + y * 55 / height) % 256);
            }
        }
        ASSERT_TRUE(write_grey_png(dir.file(name), width, height, grey));
    }
    const struct {
        const char* what;
        const char* step;                 // the step, its "second table" and "mask picture" files in the folder
        std::vector<std::string> math;    // tablemath's words, A the table, OUT the output
        const char* refusal;              // tablemath's line and the control, for a refusal
    } cases[] = {
        {"then a word", R"({"operation": "then", "second table": "fold-x"})", {"-o", "OUT", "then", "A", "fold-x"}, ""},
        {"then the identity", R"({"operation": "then", "second table": "identity"})", {"-o", "OUT", "then", "A", "identity"}, ""},
        {"then a table, clamped", R"({"operation": "then", "edges": "clamp", "second table": "smoke.tab"})",
         {"-w", "clamp", "-o", "OUT", "then", "A", "smoke.tab"}, ""},
        {"repeat", R"({"operation": "repeat", "first": "5"})", {"repeat", "5", "A", "OUT"}, ""},
        {"invert, self", R"({"operation": "invert", "edges": "self"})", {"-w", "self", "invert", "A", "OUT"}, ""},
        {"mirror xy", R"({"operation": "mirror", "first": "xy"})", {"mirror", "xy", "A", "OUT"}, ""},
        {"shift, zero", R"({"operation": "shift", "first": "-40", "second": "+17", "edges": "zero"})",
         {"-w", "zero", "shift", "-40", "+17", "A", "OUT"}, ""},
        {"scale by a fraction", R"({"operation": "scale", "first": "-1.25"})", {"scale", "-1.25", "A", "OUT"}, ""},
        {"blend with a flip", R"({"operation": "blend", "first": "33.5", "second table": "flip-y"})",
         {"blend", "33.5", "A", "flip-y", "OUT"}, ""},
        {"blend with a table", R"({"operation": "blend", "first": "70", "second table": "smoke.tab"})",
         {"blend", "70", "A", "smoke.tab", "OUT"}, ""},
        {"mask", R"({"operation": "mask", "first": "land.png", "mask picture": "land.png", "second table": "smoke.tab"})",
         {"mask", "land.png", "A", "smoke.tab", "OUT"}, ""},
        {"mask in file order, softly", R"({"operation": "mask", "first": "land.png", "mask picture": "land.png",
           "seed": "77", "fileOrder": true, "second table": "identity"})",
         {"-s", "77", "-t", "mask", "land.png", "A", "identity", "OUT"}, ""},
        {"a count too large", R"({"operation": "repeat", "first": "10001"})", {},
         "*** Count \"10001\" for repeat is no whole number from 1 to 10000\ncontrol: first"},
        {"an axis", R"({"operation": "mirror", "first": "z"})", {}, "*** Unknown axis \"z\" for mirror: x, y or xy\ncontrol: first"},
        {"rows", R"({"operation": "shift", "first": "3", "second": "204"})", {},
         "*** Rows \"204\" for shift are no whole number from -203 to 203\ncontrol: second"},
        {"a factor", R"({"operation": "scale", "first": "1e2"})", {},
         "*** Factor \"1e2\" for scale is no number from -100 to 100 with at most 6 decimals\ncontrol: first"},
        {"a share", R"({"operation": "blend", "first": "100.5", "second table": "identity"})", {},
         "*** Share \"100.5\" for blend is no number from 0 to 100 with at most 6 decimals\ncontrol: first"},
        {"an edge rule", R"({"operation": "invert", "edges": "bounce"})", {},
         "*** Unknown edge rule \"bounce\" for -w: wrap, clamp, zero or self\ncontrol: edges"},
        // Pictures of other shapes than the grid's: wide (bands above and
        // below when it fits, its sides cropped when it covers) and tall,
        // of odd sizes so that the bands are uneven, upright or in file order.
        {"mask of a wide picture, covering", R"({"operation": "mask", "first": "wide.png", "mask picture": "wide.png",
           "second table": "smoke.tab"})", {"mask", "wide.png", "A", "smoke.tab", "OUT"}, ""},
        {"mask of a wide picture, fitting", R"({"operation": "mask", "first": "wide.png", "mask picture": "wide.png",
           "fitting": "fit", "second table": "smoke.tab"})", {"-g", "fit", "mask", "wide.png", "A", "smoke.tab", "OUT"}, ""},
        {"mask of a tall picture, fitting in file order", R"({"operation": "mask", "first": "tall.png",
           "mask picture": "tall.png", "fitting": "fit", "fileOrder": true, "second table": "fold-y"})",
         {"-t", "-g", "fit", "mask", "tall.png", "A", "fold-y", "OUT"}, ""},
        {"mask of a tall picture, covering in file order", R"({"operation": "mask", "first": "tall.png",
           "mask picture": "tall.png", "fileOrder": true, "second table": "fold-y"})",
         {"-t", "mask", "tall.png", "A", "fold-y", "OUT"}, ""},
        {"a fitting", R"({"operation": "mask", "first": "land.png", "mask picture": "land.png", "fitting": "stretch",
           "second table": "identity"})", {}, "*** Unknown fitting \"stretch\" for -g: cover or fit\ncontrol: fitting"},
        {"a seed", R"({"operation": "mask", "first": "land.png", "mask picture": "land.png", "seed": "-1", "second table": "identity"})",
         {}, "*** Seed \"-1\" for -s is no whole number from 0 to 18446744073709551615\ncontrol: seed"},
        {"a mask without its picture", R"({"operation": "mask", "second table": "identity"})", {},
         "*** A mask takes a picture: choose a PNG or JPEG for it, light where the first table is kept\ncontrol: picture"},
    };
    for (const char* table : {"storm.tab", "crafted.tab"}) {
        for (const auto& c : cases) {
            const std::string what = std::string(c.what) + " of " + table;
            write_file_bytes(dir.file("steps.json"), std::vector<uint8_t>(c.step, c.step + std::strlen(c.step)));
            std::vector<uint8_t> steps_text = read_file_bytes(dir.file("steps.json"));
            steps_text.insert(steps_text.begin(), '[');
            steps_text.push_back(']');
            write_file_bytes(dir.file("steps.json"), steps_text);
            std::remove(dir.file("engine.tab").c_str());
            const program_run got = run_engine({"chain", dir.file(table), dir.file("steps.json"), dir.file("engine.tab")});
            EXPECT_EQ(got.errors, "") << what;
            if (*c.refusal != '\0') {
                EXPECT_EQ(got.status, 1) << what;
                EXPECT_EQ(got.output, std::string(c.refusal) + "\n") << what;
                continue;
            }
            ASSERT_EQ(got.status, 0) << what << got.output;
            std::vector<std::string> math = c.math;
            for (std::string& word : math) word = word == "A" ? dir.file(table) : word == "OUT" ? dir.file("math.tab") : word;
            const auto names_a_file = [](const std::string& word) {
                return word.size() > 4 && (word.substr(word.size() - 4) == ".tab" || word.substr(word.size() - 4) == ".png");
            };
            for (std::string& word : math) word = names_a_file(word) && word[0] != '/' ? dir.file(word) : word;
            const program_run made = run_program(TABLEMATH_PATH, math);
            ASSERT_EQ(made.status, 0) << what << made.output;
            const std::vector<uint8_t> expected = read_file_bytes(dir.file("math.tab"));
            EXPECT_EQ(read_file_bytes(dir.file("engine.tab")), expected) << what;
            // The script's one line, run by the shell in the folder, writes it.
            const std::string line = got.output.substr(0, got.output.find('\n'));
            const std::string name = line.substr(line.rfind(' ') + 1);
            const std::string output = line.find(" -o ") != std::string::npos
                                           ? line.substr(line.find(" -o ") + 4, line.find(' ', line.find(" -o ") + 4) - line.find(" -o ") - 4)
                                           : name;
            EXPECT_EQ(output, std::string(c.step).substr(15, std::string(c.step).find('"', 15) - 15) + "-" + fnv1a(expected) + ".tab")
                << line;
            run_command_in(dir.path.string(), line, "tablemath", TABLEMATH_PATH);
            EXPECT_EQ(read_file_bytes(dir.file(output)), expected) << line;
            std::remove(dir.file(output).c_str());
        }
    }
}

std::string from_hex(const std::string& hex) {
    std::string text;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) text += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return text;
}

// The words name=value of the page's <pre id="result">, after the browser
// ran the page with the query and dumped its DOM.
std::map<std::string, std::string> page_answer(const std::string& browser, const std::string& page,
                                               const std::string& query) {
    return ::page_answer(run_browser(browser, page, query));
}

std::string query_value(const std::string& text) {
    static const char HEX[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += HEX[c >> 4];
            out += HEX[c & 15];
        }
    }
    return out;
}

#define REQUIRE_ENGINE_AND_BROWSER(browser)                                                      \
    REQUIRE_ENGINE();                                                                             \
    if (asked_to_skip("TABLES_SKIP_BROWSER_TESTS")) GTEST_SKIP() << "TABLES_SKIP_BROWSER_TESTS=1"; \
    const std::string browser = find_chromium();                                                  \
    if (browser.empty()) FAIL() << "no chromium (set CHROMIUM, or TABLES_SKIP_BROWSER_TESTS=1 to skip)"

// The page tablegen writes computes tablegen's tables and says tablegen's
// lines: in one page, one statement set after another as the page computes
// an edit (by lines, as the effect file it downloads), so that an unusable
// one leaves the last good table in place; the same statements in that
// effect file, given to tablegen, make the same table and lines.
TEST(EngineInBrowser, ThePageMakesTablegensTables) {
    REQUIRE_ENGINE_AND_BROWSER(browser);
    scratch_directory dir;
    const std::string native = dir.file("native.tab"), page = dir.file("studio.html");
    ASSERT_EQ(run_program(TABLEGEN_PATH, {"-e", "rot = 0.05", page}).status, 0);
    std::string query;
    std::vector<const effect_case*> used;
    for (const effect_case& c : EFFECT_CASES) {
        // The page's choices offer only the words.
        const std::string edges = c.edges, rounding = c.rounding;
        const bool offered = (edges == "wrap" || edges == "clamp" || edges == "zero" || edges == "self") &&
                             (rounding == "nearest" || rounding == "dither");
        // A text area holds no carriage return alone (the browser makes it
        // a line feed).
        if (!offered || std::strchr(c.statements, '\r') != nullptr) continue;
        query += std::string(query.empty() ? "" : "&") + "statements=" + query_value(c.statements) +
                 "&edges=" + query_value(c.edges) + "&rounding=" + query_value(c.rounding) +
                 "&seed=" + query_value(c.seed);
        used.push_back(&c);
    }
    ASSERT_GE(used.size(), 20u);
    const auto answer = page_answer(browser, page, query + "&csp=1");
    // The engine compiled under the policy and nothing but the probe's
    // request was refused.
    EXPECT_EQ(answer.count("blocked") ? answer.at("blocked") : "", "1");
    std::string last_good;
    for (size_t i = 0; i < used.size(); ++i) {
        const effect_case& c = *used[i];
        std::remove(native.c_str());
        write_file_bytes(dir.file("effect.eff"), std::vector<uint8_t>(c.statements, c.statements + std::strlen(c.statements)));
        run_options in_dir;
        in_dir.working_directory = dir.path.string();
        const program_run expected = run_program(
            TABLEGEN_PATH, {"-f", "effect.eff", "-w", c.edges, "-r", c.rounding, "-s", c.seed, native}, in_dir);
        if (expected.status == 0) last_good = fnv1a(read_file_bytes(native));
        const std::string key = "case" + std::to_string(i);
        ASSERT_EQ(answer.count(key), 1u) << c.what;
        std::istringstream fields(answer.at(key));
        std::string status, table, text;
        std::getline(fields, status, ',');
        std::getline(fields, table, ',');
        std::getline(fields, text, ',');
        EXPECT_EQ(status, std::to_string(expected.status)) << c.what;
        EXPECT_EQ(table, last_good) << c.what;
        EXPECT_EQ(from_hex(text), page_lines(expected.output)) << c.what;
    }
}

// The page starts from the statements and switches tablegen wrote into it,
// and the command line it offers, run by the shell, makes the very table
// the page shows, which is the table of the run that wrote the page:
// statements with quotes, dollars, backslashes, comments and lines; and an
// effect file given alone, which the page reads by name. The command writes
// a table of the name the page shows, the effect's name with the table's
// hash, so that no file of the folder but one of that very table changes.
TEST(EngineInBrowser, TheCopiedCommandMakesThePagesTable) {
    REQUIRE_ENGINE_AND_BROWSER(browser);
    scratch_directory dir;
    const std::string page = dir.file("studio.html"), native = dir.file("native.tab");
    const std::string effect_file = dir.file("it's.eff"), dash_file = dir.file("-dash.eff");
    write_file_bytes(effect_file, std::vector<uint8_t>{'r', 'o', 't', ' ', '=', ' ', '0', '.', '1', '\n'});
    write_file_bytes(dash_file, std::vector<uint8_t>{'d', 'y', '=', '2', '\n'});
    const struct {
        std::vector<std::string> arguments;
        std::string base;  // the table's name in the page, before its hash
    } cases[] = {
        {{"-e", "a = 2 # it's 'x', $HOME, \\n, `date` and \"q\"\nzoom = 1 + a / 100", "-e", "rot = rad / 900", "-w",
          "self", "-r", "dither", "-s", "77"}, "effect"},
        {{"-f", effect_file, "-w", "zero"}, "it's"},
        {{"-e", "dx = 1  # two  spaces,\ta tab", "-s", "5"}, "effect"},
        {{"-e", "rot = 0.1"}, "effect"},  // spaces and nothing else to quote
        {{"-f", dash_file}, "-dash"},  // an output that starts with '-'
        // What a terminal acts on, made by printf: the escape that ends a
        // bracketed paste early, a bell, a byte that is no UTF-8, printf's
        // own % and \, and a line feed at the end.
        {{"-e", "rot = 0.05 # \x1b[201~ echo hi\x07 \xff 100% \\x\n"}, "effect"},

    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments = c.arguments;
        arguments.push_back(page);
        const program_run written = run_program(TABLEGEN_PATH, arguments);
        ASSERT_EQ(written.status, 0) << written.output;
        std::vector<std::string> original = c.arguments;
        original.push_back(native);
        ASSERT_EQ(run_program(TABLEGEN_PATH, original).status, 0);
        const std::vector<uint8_t> table = read_file_bytes(native);
        const auto answer = page_answer(browser, page, "command=1");
        const std::string command = from_hex(answer.count("command") ? answer.at("command") : "");
        const std::string name = from_hex(answer.count("name") ? answer.at("name") : "");
        EXPECT_EQ(name, c.base + "-" + fnv1a(table) + ".tab") << command;
        EXPECT_EQ(answer.count("table") ? answer.at("table") : "", fnv1a(table)) << command;
        // Nothing a terminal acts on, and run by the shell in the scratch
        // folder, where the effect file is.
        for (const unsigned char c : command) EXPECT_TRUE(c >= 0x20 && c != 0x7f) << command;
        ASSERT_EQ(command.rfind("tablegen ", 0), 0u) << command;
        const auto before = dir.names();
        const std::string script = "cd '" + dir.path.string() + "' && " + TABLEGEN_PATH + command.substr(8) + " >/dev/null";
        ASSERT_EQ(std::system(script.c_str()), 0) << script;
        EXPECT_EQ(read_file_bytes(dir.file(name)), table) << command;
        auto after = dir.names();
        after.erase(std::remove(after.begin(), after.end(), name), after.end());
        EXPECT_EQ(after, before) << command;
        std::remove(dir.file(name).c_str());
    }
}

// A page made from an effect file in another folder names the file by its
// path from the page, so that its command, run beside the page, reads it:
// the page written where tablegen runs, into a folder below, by a path
// with "..", and by a whole path.
TEST(EngineInBrowser, TheCommandFindsTheEffectFileFromBesideThePage) {
    REQUIRE_ENGINE_AND_BROWSER(browser);
    scratch_directory dir;
    std::filesystem::create_directories(dir.path / "effects");
    std::filesystem::create_directories(dir.path / "out" / "deep");
    const std::string effect = dir.file("effects/whirl.eff"), native = dir.file("native.tab");
    write_file_bytes(effect, std::vector<uint8_t>{'r', 'o', 't', ' ', '=', ' ', '0', '.', '1', '\n'});
    ASSERT_EQ(run_program(TABLEGEN_PATH, {"-f", effect, native}).status, 0);
    const std::vector<uint8_t> table = read_file_bytes(native);
    const struct {
        std::string page;       // as tablegen is given it, from the scratch folder
        std::string effect;     // the effect file as the command should name it
    } cases[] = {
        {"whirl.html", "effects/whirl.eff"},
        {"out/whirl.html", "../effects/whirl.eff"},
        {"out/deep/whirl.html", "../../effects/whirl.eff"},
        {"out/../out/whirl.html", dir.file("effects/whirl.eff")},
        {dir.file("out/whirl.html"), dir.file("effects/whirl.eff")},
    };
    run_options in_dir;
    in_dir.working_directory = dir.path.string();
    for (const auto& c : cases) {
        ASSERT_EQ(run_program(TABLEGEN_PATH, {"-f", "effects/whirl.eff", c.page}, in_dir).status, 0) << c.page;
        const std::string page = c.page[0] == '/' ? c.page : dir.file(c.page);
        const auto answer = page_answer(browser, page, "command=1");
        const std::string command = from_hex(answer.count("command") ? answer.at("command") : "");
        const std::string name = from_hex(answer.count("name") ? answer.at("name") : "");
        EXPECT_EQ(command, "tablegen -f " + c.effect + " -w wrap -r nearest -s 1 " + name) << c.page;
        const std::string beside = std::filesystem::path(page).parent_path().string();
        const std::string script = "cd '" + beside + "' && " + TABLEGEN_PATH + command.substr(8) + " >/dev/null";
        ASSERT_EQ(std::system(script.c_str()), 0) << script;
        EXPECT_EQ(read_file_bytes(beside + "/" + name), table) << c.page;
        std::remove((beside + "/" + name).c_str());
    }
}

// The time from an edit of rot = 0.05; zoom = 1.03 to the first frame of
// its table, as the page measures it (BENCHMARKS.md has the figures, from
// bench/page_pairs.sh): the edits go through the wait for a pause in the
// typing to tablegen's table.
TEST(EngineInBrowser, ThePageTimesAnEdit) {
    REQUIRE_ENGINE_AND_BROWSER(browser);
    scratch_directory dir;
    const std::string page = dir.file("studio.html");
    const std::string native = dir.file("native.tab");
    ASSERT_EQ(run_program(TABLEGEN_PATH, {"-e", "rot = 0.05; zoom = 1.03", page}).status, 0);
    ASSERT_EQ(run_program(TABLEGEN_PATH, {"-e", "rot = 0.05; zoom = 1.03", native}).status, 0);
    const auto answer = page_answer(browser, page, "edits=4&command=1");
    EXPECT_EQ(answer.count("edit-median-ms"), 1u);
    EXPECT_EQ(answer.count("debounce-ms") ? answer.at("debounce-ms") : "", "300");
    EXPECT_EQ(answer.count("table") ? answer.at("table") : "", fnv1a(read_file_bytes(native)));
}
}  // namespace

namespace {

// Without the engine (no emscripten at build time) both programs say in
// one line that they have no page and write nothing, status 1; with it,
// both write the page, tablegen with the summary line of the table.
TEST(EnginePage, TheProgramsWriteThePageOnlyWithTheEngine) {
    scratch_directory dir;
    const std::string table = dir.file("t.tab"), page = dir.file("p.html");
    write_file_bytes(table, table_bytes(identity_table()));
    const struct {
        const char* program;
        std::vector<std::string> arguments;
        const char* name;
        const char* summary;  // a line that the page's run prints
    } cases[] = {
        {TABLEGEN_PATH, {"-e", "zoom = 0.5", "-w", "zero", page}, "tablegen",
         "Cells wrapped: 0, clamped: 0, not finite: 0, sent to cell 0: 48960; mean motion 101.73 cells, longest 189.75 cells\n"},
        {TABLEPREVIEW_PATH, {table, page}, "tablepreview", "Cells naming themselves:  65280\n"},
    };
    for (const auto& c : cases) {
        std::remove(page.c_str());
        const program_run run = run_program(c.program, c.arguments);
        if (ENGINE.empty()) {
            EXPECT_EQ(run.status, 1) << c.name;
            EXPECT_EQ(run.output, "*** This " + std::string(c.name) +
                                      " was built without emscripten, so it has no page to write\n");
            EXPECT_FALSE(std::filesystem::exists(page)) << c.name;
        } else {
            EXPECT_EQ(run.status, 0) << c.name << run.output;
            EXPECT_NE(run.output.find(c.summary), std::string::npos) << run.output;
            EXPECT_LT(std::filesystem::file_size(page), 1500u * 1000) << c.name;
        }
    }
}

// The largest viewer pages stay under 1.5 MB, as small enough to send: the
// most tables a page runs (three, two with a start picture, one with a
// start picture in colour), each under the longest name a file may have,
// of characters that the page's data and title must escape, and as many
// frames as a sequence may have.
TEST(EnginePage, TheLargestViewerPagesStayUnderAMegabyte) {
    if (ENGINE.empty()) GTEST_SKIP() << "no engine, so no page";
    scratch_directory dir;
    const std::string page = dir.file("largest.html"), picture = dir.file("picture.png");
    std::vector<uint8_t> rgb(320 * 204 * 3);
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<uint8_t>((i * 2654435761u) >> 13);
    ASSERT_TRUE(write_rgb_png(picture, 320, 204, rgb));
    std::vector<std::string> tables;
    for (int i = 0; i < 3; ++i) {
        std::vector<uint16_t> entries(320 * 204);
        for (size_t cell = 0; cell < entries.size(); ++cell) entries[cell] = static_cast<uint16_t>((cell * 48271u + static_cast<size_t>(i)) % 65536u);
        tables.push_back(dir.file(std::string(250, '<') + std::to_string(i) + ".tab"));
        write_file_bytes(tables.back(), table_bytes(entries));
    }
    const struct {
        const char* what;
        std::vector<std::string> switches;
        size_t tables;
    } cases[] = {
        {"three tables", {"-f1000:1000:1000"}, 3},
        {"two tables and a start picture", {"-f1000:1000", "-i" + picture}, 2},
        {"a table and a start picture in colour", {"-c", "-i" + picture}, 1},
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments = c.switches;
        arguments.insert(arguments.end(), tables.begin(), tables.begin() + static_cast<long>(c.tables));
        arguments.push_back(page);
        const program_run run = run_program(TABLEPREVIEW_PATH, arguments);
        ASSERT_EQ(run.status, 0) << c.what << run.output;
        EXPECT_LT(std::filesystem::file_size(page), 1500u * 1000) << c.what;
    }
}

// Names are the page's text, never its code: a table or effect called
// like a placeholder, or holding markup, fills nothing and breaks nothing;
// the page still runs (its frame is the GIF's) and its title is the name
// (an effect file's with .tab for .eff).
TEST(EngineInBrowser, NamesFillNoPlaceholder) {
    REQUIRE_ENGINE_AND_BROWSER(browser);
    scratch_directory dir;
    const std::vector<std::string> names{"@DATA@.tab", "@TITLE@<script>&amp;<b>.tab", "@ENGINE@\".tab"};
    for (const std::string& name : names) {
        const std::string table = dir.file(name), page = dir.file("view.html"), gif = dir.file("t.gif");
        ASSERT_EQ(run_program(SMOKEGEN_PATH, {table}).status, 0);
        ASSERT_EQ(run_program(TABLEPREVIEW_PATH, {table, page}).status, 0) << name;
        ASSERT_EQ(run_program(TABLEPREVIEW_PATH, {"-z1", "-f5", table, gif}).status, 0) << name;
        const decoded_gif decoded = decode_gif(gif);
        ASSERT_TRUE(decoded.ok);
        const auto answer = page_answer(browser, page, "frames=5");
        EXPECT_EQ(from_hex(answer.count("title") ? answer.at("title") : ""), "VELUMIR table studio: " + name);
        EXPECT_EQ(answer.count("frame5") ? answer.at("frame5") : "", fnv1a(decoded.indices.at(4))) << name;
        // An effect file of that name, given to tablegen alone, is kept by name.
        const std::string effect = dir.file(name + ".eff"), effect_page = dir.file("@DATA@.html");
        write_file_bytes(effect, std::vector<uint8_t>{'r', 'o', 't', '=', '1', '\n'});
        ASSERT_EQ(run_program(TABLEGEN_PATH, {"-f", effect, effect_page}).status, 0) << name;
        const auto effect_answer = page_answer(browser, effect_page, "command=1");
        EXPECT_EQ(from_hex(effect_answer.count("title") ? effect_answer.at("title") : ""),
                  "VELUMIR table studio: " + name + "-" + (effect_answer.count("table") ? effect_answer.at("table") : "") +
                      ".tab");
        EXPECT_NE(from_hex(effect_answer.count("command") ? effect_answer.at("command") : "").find(name + ".eff"),
                  std::string::npos);
        std::remove(table.c_str());
    }
}

// tablegen's -i gives its page a start picture: one that cannot be read is
// refused before any page is written; the output may never replace it,
// whatever the output's kind; for a table it is ignored with a line.
TEST(EnginePage, TablegensStartPictureIsAnInput) {
    scratch_directory dir;
    const std::string picture = dir.file("photo.png"), text = dir.file("text.png");
    std::vector<uint8_t> rgb(8 * 5 * 3, 90);
    ASSERT_TRUE(write_rgb_png(picture, 8, 5, rgb));
    write_file_bytes(text, std::vector<uint8_t>{'n', 'o', 't', ' ', 'a', ' ', 'P', 'N', 'G'});
    const std::vector<uint8_t> picture_bytes = read_file_bytes(picture);
    const struct {
        const char* what;
        std::vector<std::string> arguments;
        int status;
        const char* line;     // a line of the output
        const char* written;  // the file made, or ""
    } cases[] = {
        {"a page that would replace its picture", {"-e", "dx = 1", "-i", picture, picture}, 2,
         "would overwrite an input file", ""},
        {"a table that would replace a picture it ignores", {"-e", "dx = 1", "-i", picture, dir.file("link.png")}, 2,
         "would overwrite an input file", ""},
        {"a picture that is no PNG", {"-e", "dx = 1", "-i", text, dir.file("p.html")}, 2,
         "is no readable PNG (Not a PNG file)", ""},
        {"a missing picture", {"-e", "dx = 1", "-i", dir.file("none.png"), dir.file("p.html")}, 2,
         "*** Failed to open start picture", ""},
        {"a table", {"-e", "dx = 1", "-i", picture, dir.file("t.tab")}, 0,
         "Switch -i does not apply to a table and is ignored\n", "t.tab"},
    };
    std::filesystem::create_symlink(picture, dir.file("link.png"));
    for (const auto& c : cases) {
        const program_run run = run_program(TABLEGEN_PATH, c.arguments);
        if (ENGINE.empty() && c.status == 2 && std::string(c.what).find("page") != std::string::npos) continue;
        EXPECT_EQ(run.status, c.status) << c.what << ": " << run.output;
        EXPECT_NE(run.output.find(c.line), std::string::npos) << c.what << ": " << run.output;
        EXPECT_EQ(read_file_bytes(picture), picture_bytes) << c.what;
        for (const char* name : {"p.html", "t.tab"}) {
            EXPECT_EQ(std::filesystem::exists(dir.file(name)), std::string(c.written) == name) << c.what << ": " << name;
        }
        std::remove(dir.file("t.tab").c_str());
    }
}

}  // namespace
