// The viewer page in a real browser: Debian's chromium, headless, driven
// from the command line. The page answers a query in its own DOM
// (?frames=1,7,40 gives the hash of each frame's palette indices), so no
// driver library is needed; what it answers is compared with the GIF and
// PNG that tablepreview writes for the same table and switches.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "browser_support.hpp"
#include "image_decoding.hpp"
#include "run_program.hpp"
#include "table_support.hpp"

namespace {

const std::string TABLEPREVIEW = TABLEPREVIEW_PATH;

// A missing browser or engine fails the checks (scripts/setup.sh installs
// both); they are skipped only when TABLES_SKIP_BROWSER_TESTS=1 or
// TABLES_SKIP_WASM_TESTS=1 asks for it.
#define REQUIRE_BROWSER(browser)                                                                        \
    const char* skip_browser = std::getenv("TABLES_SKIP_BROWSER_TESTS");                               \
    if (skip_browser != nullptr && std::string(skip_browser) == "1") {                                  \
        GTEST_SKIP() << "TABLES_SKIP_BROWSER_TESTS=1: the viewer's browser checks are skipped";         \
    }                                                                                                   \
    const char* skip_engine = std::getenv("TABLES_SKIP_WASM_TESTS");                                   \
    if (skip_engine != nullptr && std::string(skip_engine) == "1") {                                    \
        GTEST_SKIP() << "TABLES_SKIP_WASM_TESTS=1: the page needs the engine";                          \
    }                                                                                                   \
    if (std::string(TABLES_ENGINE_JS).empty()) {                                                        \
        FAIL() << "no emscripten, so no page (scripts/setup.sh, or TABLES_SKIP_WASM_TESTS=1 to skip)";  \
    }                                                                                                   \
    const std::string browser = find_chromium();                                                        \
    if (browser.empty()) FAIL() << "no chromium (set CHROMIUM, or TABLES_SKIP_BROWSER_TESTS=1 to skip)"

// The hex of a text's bytes, as the probe gives texts.
std::string hex_of(const std::string& text) {
    static const char DIGITS[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char c : text) {
        hex += DIGITS[c >> 4];
        hex += DIGITS[c & 15];
    }
    return hex;
}

std::string from_hex_text(const std::string& hex) {
    std::string text;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) text += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return text;
}

struct viewer_files {
    scratch_directory dir;
    std::string table = dir.file("t.tab");
    std::string page = dir.file("view.html");
};

// Frame N of the page is frame N of the GIF, index for index.
TEST(ViewerInBrowser, FramesMatchTheAnimation) {
    REQUIRE_BROWSER(browser);
    viewer_files f;
    std::vector<uint8_t> picture(320 * 204);
    for (size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<uint8_t>((i * 7919) % 253);
    const std::string start = f.dir.file("start.png");
    ASSERT_TRUE(write_grey_png(start, 320, 204, picture));
    const struct {
        const char* generator;
        bool top_down;
        bool with_picture;
    } cases[] = {{SMOKEGEN_PATH, false, false}, {SMOKEGEN_PATH, true, false}, {HURRICANEGEN_PATH, false, false},
                 {HURRICANEGEN_PATH, true, true}, {SPACEGEN_PATH, false, true}};
    const std::vector<int> frames{1, 7, 40};
    for (const auto& c : cases) {
        const std::string what = std::string(c.generator) + (c.top_down ? " -t" : "") + (c.with_picture ? " -i" : "");
        ASSERT_EQ(run_program(c.generator, {f.table}).status, 0);
        std::vector<std::string> switches;
        if (c.top_down) switches.push_back("-t");
        if (c.with_picture) switches.push_back("-i" + start);
        std::vector<std::string> page_arguments = switches;
        page_arguments.insert(page_arguments.end(), {f.table, f.page});
        ASSERT_EQ(run_program(TABLEPREVIEW, page_arguments).status, 0) << what;
        EXPECT_LT(std::filesystem::file_size(f.page), 1500u * 1000) << what;  // the engine inside
        std::vector<std::string> gif_arguments = switches;
        const std::string gif = f.dir.file("t.gif");
        gif_arguments.insert(gif_arguments.end(), {"-z1", "-f40", f.table, gif});
        ASSERT_EQ(run_program(TABLEPREVIEW, gif_arguments).status, 0) << what;
        const decoded_gif decoded = decode_gif(gif);
        ASSERT_TRUE(decoded.ok) << what;
        const auto answer = page_answer(run_browser(browser, f.page, "frames=1,7,40"));
        for (int frame : frames) {
            EXPECT_EQ(answer.count("frame" + std::to_string(frame)), 1u) << what;
            const std::string got = answer.count("frame" + std::to_string(frame)) ? answer.at("frame" + std::to_string(frame)) : "";
            EXPECT_EQ(got, fnv1a(decoded.indices.at(static_cast<size_t>(frame - 1)))) << what << ", frame " << frame;
        }
    }
}

// The flow view is the PNG flow map, pixel for pixel, in both orders: what
// the page draws, read back from its canvas, and the engine's map it draws
// from; at the default full colour (the page finds the same length), at
// -n, and at a length set with the page's own control; the offsets measured the short
// way or straight (-m, or the page's box for it), the default following
// the measure. The control shows what -n would be given: nothing for the
// default.
TEST(ViewerInBrowser, FlowViewMatchesTheFlowMap) {
    REQUIRE_BROWSER(browser);
    viewer_files f;
    ASSERT_EQ(run_program(HURRICANEGEN_PATH, {f.table}).status, 0);
    const struct {
        bool top_down;
        std::vector<std::string> page_switches;  // given to tablepreview for the page
        std::string query;
        std::vector<std::string> png_switches;   // for the PNG that the view must equal
        std::string length;                      // the full colour in use
        std::string control;                     // what the page's control then shows
    } cases[] = {
        {false, {"-n20"}, "flow=1", {"-n20"}, "20.00", "20"},
        {true, {"-n20"}, "flow=1", {"-n20"}, "20.00", "20"},
        {false, {}, "flow=1", {}, "17.12", ""},  // the hurricane's 95 % offset, the short way round
        {true, {}, "full=7&flow=1", {"-n7"}, "7.00", "7"},
        // Straight across the grid: the storm's wrapping cells, a default of 20.
        {false, {"-m"}, "flow=1", {"-m"}, "20.00", ""},
        {true, {}, "measure=straight&flow=1", {"-m"}, "20.00", ""},
        {false, {"-m"}, "measure=short&flow=1", {}, "17.12", ""},
        {false, {"-m", "-n9"}, "flow=1", {"-m", "-n9"}, "9.00", "9"},
        {true, {"-n9"}, "measure=straight&full=&flow=1", {"-m"}, "20.00", ""},
    };
    for (const auto& c : cases) {
        std::string what = c.query + (c.top_down ? " -t" : "");
        for (const std::string& word : c.page_switches) what += " " + word;
        std::vector<std::string> page_arguments = c.page_switches, png_arguments = c.png_switches;
        png_arguments.push_back("-z1");
        page_arguments.push_back("-z1");
        if (c.top_down) page_arguments.push_back("-t"), png_arguments.push_back("-t");
        page_arguments.insert(page_arguments.end(), {f.table, f.page});
        const std::string png = f.dir.file("flow.png");
        png_arguments.insert(png_arguments.end(), {f.table, png});
        ASSERT_EQ(run_program(TABLEPREVIEW, page_arguments).status, 0);
        const program_run flow = run_program(TABLEPREVIEW, png_arguments);
        ASSERT_EQ(flow.status, 0);
        const decoded_png decoded = decode_png(png);
        ASSERT_TRUE(decoded.ok);
        const auto answer = page_answer(run_browser(browser, f.page, c.query));
        EXPECT_EQ(answer.count("flow") ? answer.at("flow") : "", fnv1a(decoded.rgb)) << what;
        EXPECT_EQ(answer.count("canvas-flow") ? answer.at("canvas-flow") : "", fnv1a(decoded.rgb)) << what << ": the canvas";
        EXPECT_EQ(answer.count("full") ? answer.at("full") : "", c.length) << what;
        EXPECT_EQ(answer.count("full-control") ? answer.at("full-control") : "?", hex_of(c.control)) << what;
        EXPECT_NE(flow.output.find("Full colour at: " + std::string(7 - c.length.size(), ' ') + c.length + " cells"), std::string::npos) << what << flow.output;
    }
}

// A full colour the program refuses is refused in the page, visibly and in
// the program's words: the text stays in the control, marked invalid, the
// message says why and what the map keeps, and the map is the one before.
// A length the program takes then mends it.
TEST(ViewerInBrowser, AFullColourTheProgramRefusesIsRefusedVisibly) {
    REQUIRE_BROWSER(browser);
    viewer_files f;
    ASSERT_EQ(run_program(HURRICANEGEN_PATH, {f.table}).status, 0);
    ASSERT_EQ(run_program(TABLEPREVIEW, {f.table, f.page}).status, 0);
    const struct {
        std::string typed;
        std::vector<std::string> png_switches;  // the map shown
        std::string invalid;
        std::string message;
    } cases[] = {
        {"4.59", {}, "true", "Switch -n takes a whole number of cells from 1 to 400, not \"4.59\": the flow map keeps 17.12 cells"},
        {"4x", {}, "true", "Switch -n takes a whole number of cells from 1 to 400, not \"4x\": the flow map keeps 17.12 cells"},
        {"401", {}, "true", "Switch -n takes a whole number of cells from 1 to 400, not \"401\": the flow map keeps 17.12 cells"},
        {" 20", {}, "true", "Switch -n takes a whole number of cells from 1 to 400, not \" 20\": the flow map keeps 17.12 cells"},
        {"20", {"-n20"}, "false", "Full colour at 20 cells, as tablepreview -n20 draws it"},
    };
    for (const auto& c : cases) {
        const std::string png = f.dir.file("flow.png");
        std::vector<std::string> png_arguments = c.png_switches;
        png_arguments.insert(png_arguments.end(), {"-z1", f.table, png});
        ASSERT_EQ(run_program(TABLEPREVIEW, png_arguments).status, 0);
        const decoded_png decoded = decode_png(png);
        ASSERT_TRUE(decoded.ok);
        std::string query = "full=";
        for (unsigned char ch : c.typed) query += ch == ' ' ? std::string("%20") : std::string(1, static_cast<char>(ch));
        const auto answer = page_answer(run_browser(browser, f.page, query + "&flow=1"));
        EXPECT_EQ(answer.count("flow") ? answer.at("flow") : "", fnv1a(decoded.rgb)) << c.typed;
        EXPECT_EQ(answer.count("full-control") ? answer.at("full-control") : "", hex_of(c.typed)) << c.typed;
        EXPECT_EQ(answer.count("full-invalid") ? answer.at("full-invalid") : "", c.invalid) << c.typed;
        EXPECT_EQ(answer.count("message") ? answer.at("message") : "", c.message) << c.typed;
    }
}

// A sequence in the page: tablepreview -f40:24 storm.tab smoke.tab
// view.html runs the storm for 40 frames and the smoke for 24, each frame
// the GIF's of the same sequence and switches, and from the first again
// after the last, as the GIF loops; burning, and from a start picture with
// row 0 at the top. The page says which table runs and offers it for
// download; the flow view is the running table's; a frame in colours is
// the still of that frame.
TEST(ViewerInBrowser, ASequenceRunsAsItsGifDoes) {
    REQUIRE_BROWSER(browser);
    viewer_files f;
    const std::string storm = f.dir.file("storm.tab"), smoke = f.dir.file("smoke.tab"), start = f.dir.file("start.png");
    ASSERT_EQ(run_program(HURRICANEGEN_PATH, {storm}).status, 0);
    ASSERT_EQ(run_program(SMOKEGEN_PATH, {smoke}).status, 0);
    std::vector<uint8_t> picture(200 * 120);
    for (size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<uint8_t>((i * 7919) % 253);
    ASSERT_TRUE(write_grey_png(start, 200, 120, picture));
    const struct {
        std::vector<std::string> switches;
        std::vector<int> frames;  // of the page; beyond the sequence's end its loop
        int frames_in_all;
    } cases[] = {
        {{"-f40:24"}, {1, 40, 41, 64, 65, 104, 105}, 64},
        {{"-t", "-i" + start, "-f5:7"}, {1, 5, 6, 12, 13, 24}, 12},
    };
    for (const auto& c : cases) {
        std::string what;
        for (const std::string& word : c.switches) what += word + " ";
        std::vector<std::string> arguments = c.switches;
        arguments.insert(arguments.end(), {"-z1", storm, smoke, f.page});
        const program_run written = run_program(TABLEPREVIEW, arguments);
        ASSERT_EQ(written.status, 0) << what << written.output;
        EXPECT_NE(written.output.find("Writing a viewer of a sequence of 2 tables into " + f.page + ": 320x204 pixels at 25 "
                                      "frames per second, " + std::to_string(c.frames_in_all) + " frames in a loop, "),
                  std::string::npos)
            << written.output;
        EXPECT_LT(std::filesystem::file_size(f.page), 1500u * 1000) << what;
        std::vector<std::string> gif_arguments = c.switches;
        const std::string gif = f.dir.file("t.gif");
        gif_arguments.insert(gif_arguments.end(), {"-z1", storm, smoke, gif});
        ASSERT_EQ(run_program(TABLEPREVIEW, gif_arguments).status, 0) << what;
        const decoded_gif decoded = decode_gif(gif);
        ASSERT_TRUE(decoded.ok) << what;
        ASSERT_EQ(decoded.indices.size(), static_cast<size_t>(c.frames_in_all));
        std::string list;
        for (int frame : c.frames) list += (list.empty() ? "" : ",") + std::to_string(frame);
        const auto answer = page_answer(run_browser(browser, f.page, "frames=" + list + "&notes=1"));
        EXPECT_EQ(from_hex_text(answer.count("title") ? answer.at("title") : ""), "VELUMIR table studio: storm.tab then smoke.tab");
        const int first = std::stoi(c.switches.back().substr(2));
        for (int frame : c.frames) {
            const int in_loop = (frame - 1) % c.frames_in_all + 1;
            const std::string key = "frame" + std::to_string(frame);
            EXPECT_EQ(answer.count(key) ? answer.at(key) : "", fnv1a(decoded.indices.at(static_cast<size_t>(in_loop - 1))))
                << what << "frame " << frame;
            const bool second = in_loop > first;
            const std::string note = "Table " + std::string(second ? "2" : "1") + " of 2, " + (second ? "smoke.tab" : "storm.tab") +
                                     ": frame " + std::to_string(second ? in_loop - first : in_loop) + " of its " +
                                     std::to_string(second ? c.frames_in_all - first : first) + ".|Download " +
                                     (second ? "smoke.tab" : "storm.tab");
            const std::string note_key = "note" + std::to_string(frame);
            EXPECT_EQ(from_hex_text(answer.count(note_key) ? answer.at(note_key) : ""), note) << what << "frame " << frame;
        }
        // The flow view of a frame of the smoke is the smoke's flow map; the
        // frame itself is the still of the sequence at that frame.
        const int smoke_frame = first + 2;
        const std::string png = f.dir.file("flow.png"), still = f.dir.file("still.png");
        const bool top = c.switches.front() == "-t";
        ASSERT_EQ(run_program(TABLEPREVIEW, {top ? "-t" : "-z1", "-z1", smoke, png}).status, 0);
        std::vector<std::string> still_arguments = c.switches;
        still_arguments.back() = "-f" + std::to_string(first) + ":2";
        still_arguments.insert(still_arguments.end(), {"-s", "-z1", storm, smoke, still});
        ASSERT_EQ(run_program(TABLEPREVIEW, still_arguments).status, 0);
        const decoded_png map = decode_png(png), frame = decode_png(still);
        ASSERT_TRUE(map.ok && frame.ok);
        const auto flow = page_answer(run_browser(browser, f.page, "frames=" + std::to_string(smoke_frame) + "&rgb=1&flow=1"));
        EXPECT_EQ(flow.count("canvas-rgb") ? flow.at("canvas-rgb") : "", fnv1a(frame.rgb)) << what << "the still";
        EXPECT_EQ(flow.count("flow") ? flow.at("flow") : "", fnv1a(map.rgb)) << what << "the smoke's flow map";
    }
}

// A dropped file of the wrong size is refused with a message, and the
// table that was running goes on.
TEST(ViewerInBrowser, AWrongSizeDropKeepsThePreviousTable) {
    REQUIRE_BROWSER(browser);
    viewer_files f;
    ASSERT_EQ(run_program(SMOKEGEN_PATH, {f.table}).status, 0);
    ASSERT_EQ(run_program(TABLEPREVIEW, {f.table, f.page}).status, 0);
    const auto plain = page_answer(run_browser(browser, f.page, "frames=9"));
    const auto dropped = page_answer(run_browser(browser, f.page, "drop=1000&frames=9"));
    EXPECT_EQ(dropped.count("accepted") ? dropped.at("accepted") : "", "false");
    EXPECT_EQ(dropped.count("message") ? dropped.at("message") : "",
              "short.tab is 1000 bytes, not a table of 130560; still showing t.tab");
    ASSERT_EQ(plain.count("frame9"), 1u);
    EXPECT_EQ(dropped.count("frame9") ? dropped.at("frame9") : "", plain.at("frame9"));
}

// At zoom 2 the picture is 640 x 408 pixels, and a few frames in it is not
// all black.
TEST(ViewerInBrowser, ScreenshotAtZoomTwo) {
    REQUIRE_BROWSER(browser);
    viewer_files f;
    ASSERT_EQ(run_program(SMOKEGEN_PATH, {f.table}).status, 0);
    ASSERT_EQ(run_program(TABLEPREVIEW, {"-z1", f.table, f.page}).status, 0);
    const std::string shot = f.dir.file("shot.png");
    run_browser(browser, f.page, "shot=1&zoom=2&frames=12", shot);
    const decoded_png decoded = decode_png(shot);
    ASSERT_TRUE(decoded.ok) << "no screenshot";
    // The page's background is #181818: the canvas is what differs from it.
    int left = decoded.width, right = -1, top = decoded.height, bottom = -1;
    long lit = 0;
    for (int y = 0; y < decoded.height; ++y) {
        for (int x = 0; x < decoded.width; ++x) {
            const uint8_t* p = &decoded.rgb[(static_cast<size_t>(y) * static_cast<size_t>(decoded.width) + static_cast<size_t>(x)) * 3];
            if (p[0] == 0x18 && p[1] == 0x18 && p[2] == 0x18) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
            lit += p[0] > 64;
        }
    }
    EXPECT_EQ(right - left + 1, 640);
    EXPECT_EQ(bottom - top + 1, 408);
    EXPECT_GT(lit, 1000) << "the fire burns";
}

// The page loads nothing: its content security policy refuses every
// request, which a probe request shows.
TEST(ViewerInBrowser, ThePageMakesNoRequest) {
    REQUIRE_BROWSER(browser);
    viewer_files f;
    write_file_bytes(f.table, table_bytes(identity_table()));
    ASSERT_EQ(run_program(TABLEPREVIEW, {f.table, f.page}).status, 0);
    const std::vector<uint8_t> bytes = read_file_bytes(f.page);
    const std::string page(bytes.begin(), bytes.end());
    EXPECT_NE(page.find("content=\"default-src 'none';"), std::string::npos);
    for (const char* loader : {"src=", "href=", "url(", "@import", "<link", "<img", "<iframe"}) {
        EXPECT_EQ(page.find(loader), std::string::npos) << loader;
    }
    const auto answer = page_answer(run_browser(browser, f.page, "csp=1"));
    EXPECT_EQ(answer.count("blocked") ? answer.at("blocked") : "", "1");
}

std::vector<uint8_t> bytes_of_base64(const std::string& text) {
    std::vector<uint8_t> bytes;
    uint32_t bits = 0;
    int count = 0;
    for (char c : text) {
        const char* at = std::strchr("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/", c);
        if (c == '=' || at == nullptr) continue;
        bits = bits << 6 | static_cast<uint32_t>(at - "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/");
        if ((count += 6) >= 8) {
            count -= 8;
            bytes.push_back(static_cast<uint8_t>(bits >> count));
        }
    }
    return bytes;
}

}  // namespace

// One grey: a coloured picture dropped onto the page (read in the page)
// gives the cells that tablepreview -i gives (read by libpng and libjpeg),
// scaled from 96 x 61 pixels; a JPEG too, exactly: the page reads it with
// the programs' own libjpeg, built for the browser.
TEST(ViewerInBrowser, ADroppedPictureHasTheProgramsGrey) {
    REQUIRE_BROWSER(browser);
    viewer_files f;
    write_file_bytes(f.table, table_bytes(identity_table()));
    ASSERT_EQ(run_program(TABLEPREVIEW, {f.table, f.page}).status, 0);
    const std::string png = f.dir.file("photo.png"), jpeg = f.dir.file("photo.jpg");
    std::vector<uint8_t> rgb(96 * 61 * 3);
    for (size_t i = 0; i < rgb.size() / 3; ++i) {
        // Red and blue, with some green, varying across the picture.
        rgb[i * 3] = static_cast<uint8_t>(255 - (i * 7) % 200);
        rgb[i * 3 + 1] = static_cast<uint8_t>((i * 13) % 90);
        rgb[i * 3 + 2] = static_cast<uint8_t>((i * 29) % 256);
    }
    ASSERT_TRUE(write_rgb_png(png, 96, 61, rgb));
    ASSERT_EQ(std::system(("convert '" + png + "' -quality 90 '" + jpeg + "'").c_str()), 0);
    const struct {
        std::string picture;
        std::string type;
        int tolerance;
    } cases[] = {{png, "image/png", 0}, {jpeg, "image/jpeg", 0}};
    for (const auto& c : cases) {
        const std::string gif = f.dir.file("grey.gif");
        ASSERT_EQ(run_program(TABLEPREVIEW, {"-f1", "-z1", "-i" + c.picture, f.table, gif}).status, 0);
        const decoded_gif decoded = decode_gif(gif);
        ASSERT_TRUE(decoded.ok);
        std::string query = "type=" + c.type + "&cells=1&picture=" + base64_of(read_file_bytes(c.picture));
        for (size_t at = query.find('+'); at != std::string::npos; at = query.find('+', at)) query.replace(at, 1, "%2B");
        for (size_t at = query.find('/'); at != std::string::npos; at = query.find('/', at)) query.replace(at, 1, "%2F");
        const auto answer = page_answer(run_browser(browser, f.page, query));
        EXPECT_EQ(answer.count("accepted") ? answer.at("accepted") : "", "true") << c.picture;
        const std::vector<uint8_t> cells = bytes_of_base64(answer.count("cells") ? answer.at("cells") : "");
        ASSERT_EQ(cells.size(), static_cast<size_t>(TABLE_CELLS)) << c.picture;
        const std::vector<uint8_t>& wanted = decoded.indices.at(0);
        int worst = 0;
        for (size_t i = 0; i < cells.size(); ++i) worst = std::max(worst, std::abs(cells[i] - wanted[i]));
        EXPECT_LE(worst, c.tolerance) << c.picture;
    }
}
