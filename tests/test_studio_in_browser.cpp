// The page of tablegen and tablepreview used as a person uses it, in
// Debian's headless chromium driven through its debugging protocol: keys
// typed one by one, controls reached by the keyboard, files chosen in the
// file input, reloads and links, the window's width; and what the page
// shows compared with what the programs write.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "browser_support.hpp"
#include "image_decoding.hpp"
#include "run_program.hpp"
#include "table_support.hpp"

namespace {

bool asked_to_skip(const char* variable) {
    const char* value = std::getenv(variable);
    return value != nullptr && std::string(value) == "1";
}

#define REQUIRE_PAGE(browser)                                                                             \
    if (asked_to_skip("TABLES_SKIP_BROWSER_TESTS")) GTEST_SKIP() << "TABLES_SKIP_BROWSER_TESTS=1";        \
    if (asked_to_skip("TABLES_SKIP_WASM_TESTS")) GTEST_SKIP() << "TABLES_SKIP_WASM_TESTS=1";              \
    if (std::string(TABLES_ENGINE_JS).empty()) FAIL() << "no emscripten, so no page (scripts/setup.sh)";  \
    const std::string browser = find_chromium();                                                          \
    if (browser.empty()) FAIL() << "no chromium (set CHROMIUM, or TABLES_SKIP_BROWSER_TESTS=1 to skip)"

// A run of the driver: the page opened at the window's size, the probe in
// it, then the steps; the values of the "eval" steps.
struct page_session {
    std::string browser;
    std::string steps = "";
    void open(const std::string& url, int width = 1280, int height = 800) {
        add("{\"size\": [" + std::to_string(width) + ", " + std::to_string(height) + "]}");
        add("{\"open\": " + json_quoted(url) + "}");
        inject();
    }
    void inject() { add("{\"inject\": " + json_quoted(probe_script()) + "}"); }
    void eval(const std::string& expression) { add("{\"eval\": " + json_quoted(expression) + "}"); }
    void keys(const std::vector<std::string>& names) {
        std::string list;
        for (const std::string& name : names) list += (list.empty() ? "" : ", ") + json_quoted(name);
        add("{\"keys\": [" + list + "]}");
    }
    void type(const std::string& text, int gap_ms) {
        add("{\"type\": " + json_quoted(text) + ", \"gap\": " + std::to_string(gap_ms) + "}");
    }
    void add(const std::string& step) { steps += (steps.empty() ? "[" : ", ") + step; }
    // The eval steps' values as texts; the test fails on a step's error.
    std::vector<std::string> run() {
        const std::vector<std::string> lines = drive_browser(browser, steps + "]");
        std::vector<std::string> values;
        for (const std::string& line : lines) {
            EXPECT_NE(line.rfind("error: ", 0), 0u) << line;
            values.push_back(json_text(line));
        }
        return values;
    }
};

// An effect page and the effect file it was made from, in a folder.
struct effect_page {
    scratch_directory dir;
    std::string page = dir.file("whirl.html");
    std::string effect = dir.file("whirl.eff");
    explicit effect_page(const std::string& statements = "rot = 0.05; zoom = 1.03\n") {
        write_file_bytes(effect, std::vector<uint8_t>(statements.begin(), statements.end()));
        const program_run run = run_program(TABLEGEN_PATH, {"-f", effect, page});
        EXPECT_EQ(run.status, 0) << run.output;
    }
};

// The table tablegen makes of an effect file's statements and switches.
std::vector<uint8_t> tablegen_table(const scratch_directory& dir, const std::string& statements,
                                    const std::vector<std::string>& switches = {}) {
    const std::string effect = dir.file("check.eff"), table = dir.file("check.tab");
    write_file_bytes(effect, std::vector<uint8_t>(statements.begin(), statements.end()));
    std::vector<std::string> arguments{"-f", effect};
    arguments.insert(arguments.end(), switches.begin(), switches.end());
    arguments.push_back(table);
    EXPECT_EQ(run_program(TABLEGEN_PATH, arguments).status, 0) << statements;
    std::vector<uint8_t> bytes = read_file_bytes(table);
    std::remove(effect.c_str());
    std::remove(table.c_str());
    return bytes;
}

// Typing waits for a pause: keys typed faster than the wait make one
// computation and one restart, and no half-typed statement is ever shown
// refused; a pause after each key computes at each pause; a comment makes
// the same table, which goes on running. The table is tablegen's.
TEST(StudioInBrowser, TypingWaitsForAPause) {
    REQUIRE_PAGE(browser);
    const struct {
        const char* what;
        const char* typed;   // replaces the text, key by key
        int gap_ms;
        int computations;
        int restarts;
        bool refusals;       // half-typed statements were computed and refused
        const char* table;   // the statements whose table then runs
    } cases[] = {
        {"a line typed quickly", "rot = 0.05; zoom = 1.03", 40, 1, 1, false, "rot = 0.05; zoom = 1.03"},
        {"lines typed quickly", "r = rad / 100\nrot = r * 0.1\nzoom = 1 + r / 50", 30, 1, 1, false,
         "r = rad / 100\nrot = r * 0.1\nzoom = 1 + r / 50"},
        {"a pause after every key", "dx=2", 450, 4, 1, true, "dx=2"},
        {"a comment after the statements", "dy = 1 # a comment, typed", 25, 1, 0, false, "dy = 1"},
    };
    for (const auto& c : cases) {
        effect_page f("dy = 1\n");
        page_session session{browser, ""};
        session.open(file_url(f.page));
        session.eval("probe.idle().then(() => { probe.resetCounts(); ui.statements.focus(); ui.statements.select(); return 0; })");
        session.type(c.typed, c.gap_ms);
        session.eval("new Promise((r) => setTimeout(r, 600)).then(probe.idle).then(() => "
                     "[probe.counts.computations, probe.counts.restarts, probe.counts.refusalsShown, probe.tableHash(), "
                     "ui.statements.value, state.lastEditMs].join(' '))");
        const std::vector<std::string> values = session.run();
        ASSERT_EQ(values.size(), 2u) << c.what;
        std::istringstream words(values[1]);
        int computations = -1, restarts = -1, refusals = -1;
        std::string table;
        words >> computations >> restarts >> refusals >> table;
        EXPECT_EQ(computations, c.computations) << c.what << ": " << values[1];
        EXPECT_EQ(restarts, c.restarts) << c.what << ": " << values[1];
        EXPECT_EQ(refusals > 0, c.refusals) << c.what << ": " << values[1];
        EXPECT_EQ(table, fnv1a(tablegen_table(f.dir, c.table))) << c.what;
        EXPECT_NE(values[1].find(c.typed), std::string::npos) << c.what << ": the text is what was typed";
    }
}

}  // namespace
