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

// Statements that take the engine about six seconds.
std::string six_second_effect() {
    std::string text = "t = 0.5\n";
    for (int i = 0; i < 700; ++i) text += "t = pow(sin(t*y+0.1)^2+cos(t),1.1)\n";
    return text + "dx = t\n";
}

// While statements compute for seconds, the page goes on: its main thread
// is never busy for a frame's time, the animation keeps drawing, typed
// keys land in the text at once, the controls answer; a newer edit
// abandons the computation, and the Stop button ends one, the last good
// table still running.
TEST(StudioInBrowser, ASlowEffectNeverBlocksThePage) {
    REQUIRE_PAGE(browser);
    effect_page f("dy = 1\n");
    const std::string slow = six_second_effect();
    page_session session{browser, ""};
    session.open(file_url(f.page));
    // The slow edit starts; the busy line and its Stop button show. While
    // it computes, the main thread is watched with the animation playing.
    session.eval("probe.idle().then(() => { setFields({ text: " + json_quoted(slow) +
                 ", edges: 'wrap', rounding: 'nearest', seed: '1' }); edited(0);"
                 " return probe.until(() => ui.busy.querySelector('button') !== null).then(() => probe.tableHash()); })");
    session.eval("(probe.startMonitor(), new Promise((r) => setTimeout(r, 1500))).then(() => { const m = probe.stopMonitor(); "
                 "return [m.longest.toFixed(1), m.frames, tableWorker.busy()].join(' '); })");
    // Keys typed now land at once (each waits less than a frame for the
    // page); Step, Play and the keyboard answer.
    session.eval("(ui.statements.focus(), ui.statements.setSelectionRange(0, 0), window.keyWaits = [], "
                 "document.addEventListener('keydown', (e) => keyWaits.push(performance.now() - e.timeStamp), true), 0)");
    session.type("# ", 20);
    session.eval("[ui.statements.value.startsWith('# '), Math.max(...keyWaits).toFixed(1), tableWorker.busy()].join(' ')");
    session.eval("($('step').click(), [state.frame, state.playing].join(' '))");
    session.eval("(ui.play.click(), String(state.playing))");
    // Stop ends it: the table shown stays, the worker is free.
    session.eval("(ui.busy.querySelector('button').click(), [tableWorker.busy(), ui.busy.textContent, probe.tableHash()].join('|'))");
    // A slow edit overtaken by a quick one: the quick one's table comes at
    // once.
    session.eval("(setFields({ text: " + json_quoted(slow) + ", edges: 'wrap', rounding: 'nearest', seed: '1' }), "
                 "edited(0), probe.until(() => tableWorker.busy()).then(() => { const begun = performance.now(); "
                 "setFields({ text: 'dx = 3', edges: 'wrap', rounding: 'nearest', seed: '1' }); edited(0); "
                 "return probe.idle().then(() => [probe.tableHash(), (performance.now() - begun).toFixed(0)].join(' ')); }))");
    const std::vector<std::string> values = session.run();
    ASSERT_EQ(values.size(), 8u);
    const std::string before = values[0];
    EXPECT_EQ(before, fnv1a(tablegen_table(f.dir, "dy = 1")));
    std::istringstream monitored(values[1]);
    double longest = 0;
    int frames = 0;
    std::string busy;
    monitored >> longest >> frames >> busy;
    EXPECT_LT(longest, 1000.0 / 60) << "the longest stretch the main thread was busy, in ms";
    EXPECT_GT(frames, 30) << "frames drawn while it computed";
    EXPECT_EQ(busy, "true") << "still computing";
    std::istringstream typed(values[3]);
    std::string landed;
    double key_wait = 0;
    typed >> landed >> key_wait >> busy;
    EXPECT_EQ(landed, "true") << values[3];
    EXPECT_LT(key_wait, 1000.0 / 60) << "the longest a key waited for the page, in ms";
    EXPECT_EQ(busy, "true") << "still computing";
    std::istringstream stepped(values[4]);
    int frame = 0;
    std::string playing;
    stepped >> frame >> playing;
    EXPECT_GT(frame, 0) << values[4];
    EXPECT_EQ(playing, "false") << "Step pauses";
    EXPECT_EQ(values[5], "true") << "Play plays";
    EXPECT_EQ(values[6], "false|Stopped; still showing whirl-" + before + ".tab.|" + before);
    const size_t space = values[7].find(' ');
    EXPECT_EQ(values[7].substr(0, space), fnv1a(tablegen_table(f.dir, "dx = 3")));
    EXPECT_LT(std::stod(values[7].substr(space + 1)), 3000) << "the quick edit did not wait for the slow one";
}

// Every edit is kept: a reload brings it back, and so does the page's
// address in another browser (a bookmark or a link); the page's original
// comes back with its button, and a reload then shows the original.
TEST(StudioInBrowser, EditsComeBackOnReloadAndFromALink) {
    REQUIRE_PAGE(browser);
    effect_page f("dy = 1\n");
    const std::string edit = "rot = 0.02 # it's $HOME & more\nzoom = 1.01";
    const std::string edited_table = fnv1a(tablegen_table(f.dir, edit, {"-w", "clamp", "-s", "9"}));
    const std::string original_table = fnv1a(tablegen_table(f.dir, "dy = 1"));
    const std::string state = "probe.idle().then(() => [probe.tableHash(), ui.edges.value, ui.seed.value].join(' '))";
    page_session first{browser, ""};
    first.open(file_url(f.page));
    first.eval("probe.idle().then(() => { ui.edges.value = 'clamp'; ui.seed.value = '9'; ui.statements.focus(); ui.statements.select(); return 0; })");
    first.type(edit, 0);
    first.eval("new Promise((r) => setTimeout(r, 500)).then(() => " + state + ").then((s) => s + ' ' + location.href)");
    first.add("{\"reload\": true}");
    first.inject();
    first.eval(state);
    first.eval("($('original').click(), probe.until(() => ui.statements.value === 'dy = 1\\n').then(() => " + state + "))");
    first.add("{\"reload\": true}");
    first.inject();
    first.eval(state + ".then((s) => s + ' ' + location.hash.length)");
    const std::vector<std::string> values = first.run();
    ASSERT_EQ(values.size(), 5u);
    const std::string link = values[1].substr(values[1].rfind(' ') + 1);
    EXPECT_EQ(values[1].substr(0, values[1].rfind(' ')), edited_table + " clamp 9") << "after the edit";
    EXPECT_EQ(values[2], edited_table + " clamp 9") << "after a reload";
    EXPECT_EQ(values[3], original_table + " wrap 1") << "back to the original";
    EXPECT_EQ(values[4], original_table + " wrap 1 0") << "a reload after that";
    // The address alone, in a browser that never saw the page.
    page_session other{browser, ""};
    other.open(link);
    other.eval(state + ".then((s) => s + ' ' + (ui.statements.value === " + json_quoted(edit) + "))");
    const std::vector<std::string> linked = other.run();
    ASSERT_EQ(linked.size(), 1u);
    EXPECT_EQ(linked[0], edited_table + " clamp 9 true") << link;
}

}  // namespace
