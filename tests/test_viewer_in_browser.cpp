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
        EXPECT_LT(std::filesystem::file_size(f.page), 1000u * 1000) << what;  // the engine inside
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

// The flow view is the PNG flow map, pixel for pixel, in both orders: at
// the default full colour (the page finds the same length), at -n, and at a
// length set with the page's own control.
TEST(ViewerInBrowser, FlowViewMatchesTheFlowMap) {
    REQUIRE_BROWSER(browser);
    viewer_files f;
    ASSERT_EQ(run_program(HURRICANEGEN_PATH, {f.table}).status, 0);
    const struct {
        bool top_down;
        std::string page_switch;  // given to tablepreview for the page
        std::string query;
        std::string png_switch;   // for the PNG that the view must equal
        std::string control;      // what the page's control then shows
    } cases[] = {
        {false, "-n20", "flow=1", "-n20", "20.00"},
        {true, "-n20", "flow=1", "-n20", "20.00"},
        {false, "", "flow=1", "", "17.12"},  // the hurricane's 95 % offset, the short way round
        {true, "", "full=7&flow=1", "-n7", "7.00"},
    };
    for (const auto& c : cases) {
        const std::string what = c.page_switch + " " + c.query + (c.top_down ? " -t" : "");
        std::vector<std::string> page_arguments, png_arguments{"-z1"};
        if (c.top_down) page_arguments.push_back("-t"), png_arguments.push_back("-t");
        if (!c.page_switch.empty()) page_arguments.push_back(c.page_switch);
        if (!c.png_switch.empty()) png_arguments.push_back(c.png_switch);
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
        EXPECT_EQ(answer.count("full") ? answer.at("full") : "", c.control) << what;
        EXPECT_NE(flow.output.find("Full colour at: " + std::string(7 - c.control.size(), ' ') + c.control + " cells"), std::string::npos) << what << flow.output;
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

}  // namespace

namespace {

std::string base64_of(const std::vector<uint8_t>& bytes) {
    static const char DIGITS[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        uint32_t chunk = static_cast<uint32_t>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) chunk |= static_cast<uint32_t>(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size()) chunk |= bytes[i + 2];
        out += DIGITS[(chunk >> 18) & 63];
        out += DIGITS[(chunk >> 12) & 63];
        out += i + 1 < bytes.size() ? DIGITS[(chunk >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? DIGITS[chunk & 63] : '=';
    }
    return out;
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
