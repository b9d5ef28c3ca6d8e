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
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "browser_support.hpp"
#include "image_decoding.hpp"
#include "run_program.hpp"
#include "table_support.hpp"

namespace {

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
        {"a pause after every key", "dx=2", 900, 4, 1, true, "dx=2"},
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
    for (int i = 0; i < 1400; ++i) text += "t = pow(sin(t*y+0.1)^2+cos(t),1.1)\n";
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
                 " return probe.until(() => ui.stop.getAttribute('aria-disabled') === 'false').then(() => probe.tableHash()); })");
    // Six windows of a quarter of a second: a computation on the main
    // thread would block every one of them whole (the effect takes six
    // seconds), however idle the machine; other work on the machine holds
    // the browser back for tens of milliseconds at most. How long the page
    // answers in is a figure of the benchmark (bench/page_pairs.sh), not of
    // this test: here a stretch as long as a window is the fault.
    session.eval("probe.watchWindows(6, 250).then((w) => [w.longest.toFixed(1), w.frames, tableWorker.busy()].join(' '))");
    // Keys typed now land at once (each waits less than a frame for the
    // page); Step, Play and the keyboard answer.
    session.eval("(ui.statements.focus(), ui.statements.setSelectionRange(0, 0), window.keyWaits = [], "
                 "document.addEventListener('keydown', (e) => keyWaits.push(performance.now() - e.timeStamp), true), 0)");
    session.type("# ", 20);
    session.eval("[ui.statements.value.startsWith('# '), Math.max(...keyWaits).toFixed(1), tableWorker.busy()].join(' ')");
    session.eval("($('step').click(), [state.frame, state.playing].join(' '))");
    session.eval("(ui.play.click(), String(state.playing))");
    // Stop, pressed from the keyboard, ends it: the table shown stays, the
    // worker is free, and the button keeps the focus, so that Space again
    // neither pauses the animation nor does anything else.
    session.eval("(ui.stop.focus(), String(state.playing))");
    session.keys({"Space"});
    session.eval("[tableWorker.busy(), ui.busy.textContent, probe.tableHash()].join('|')");
    session.keys({"Space"});
    session.eval("[document.activeElement.id, state.playing, ui.stop.getAttribute('aria-disabled')].join(' ')");
    // A slow edit overtaken by a quick one: the quick one's table comes at
    // once.
    session.eval("(setFields({ text: " + json_quoted(slow) + ", edges: 'wrap', rounding: 'nearest', seed: '1' }), "
                 "edited(0), probe.until(() => tableWorker.busy()).then(() => { const begun = performance.now(); "
                 "setFields({ text: 'dx = 3', edges: 'wrap', rounding: 'nearest', seed: '1' }); edited(0); "
                 "return probe.idle().then(() => [probe.tableHash(), (performance.now() - begun).toFixed(0)].join(' ')); }))");
    std::vector<std::string> values = session.run();
    ASSERT_EQ(values.size(), 10u);
    const std::string before = values[0];
    EXPECT_EQ(before, fnv1a(tablegen_table(f.dir, "dy = 1")));
    std::istringstream monitored(values[1]);
    double longest = 0;
    int frames = 0;
    std::string busy;
    monitored >> longest >> frames >> busy;
    const double window = 250;
    EXPECT_LT(longest, window) << "the longest stretch the main thread was busy, in ms";
    EXPECT_GE(frames, 6) << "frames drawn while it computed: at least one in every window";
    EXPECT_EQ(busy, "true") << "still computing";
    std::istringstream typed(values[3]);
    std::string landed;
    double key_wait = 0;
    typed >> landed >> key_wait >> busy;
    EXPECT_EQ(landed, "true") << values[3];
    EXPECT_LT(key_wait, window) << "the longest a key waited for the page, in ms";
    EXPECT_EQ(busy, "true") << "still computing";
    std::istringstream stepped(values[4]);
    int frame = 0;
    std::string playing;
    stepped >> frame >> playing;
    EXPECT_GT(frame, 0) << values[4];
    EXPECT_EQ(playing, "false") << "Step pauses";
    EXPECT_EQ(values[5], "true") << "Play plays";
    EXPECT_EQ(values[7], "false|Stopped; still showing whirl-" + before + ".tab.|" + before);
    EXPECT_EQ(values[8], "stop " + values[6] + " true") << "the focus stays on Stop, the animation as it was";
    const size_t space = values[9].find(' ');
    EXPECT_EQ(values[9].substr(0, space), fnv1a(tablegen_table(f.dir, "dx = 3")));
    EXPECT_LT(std::stod(values[9].substr(space + 1)), 3000) << "the quick edit did not wait for the slow one";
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
    // The page's file alone, without the address's part: from the storage.
    first.add("{\"open\": " + json_quoted(file_url(f.page)) + "}");
    first.inject();
    first.eval(state);
    first.eval("($('original').click(), probe.until(() => ui.statements.value === 'dy = 1\\n').then(() => " + state + "))");
    first.add("{\"reload\": true}");
    first.inject();
    first.eval(state + ".then((s) => s + ' ' + location.hash.length)");
    const std::vector<std::string> values = first.run();
    ASSERT_EQ(values.size(), 6u);
    const std::string link = values[1].substr(values[1].rfind(' ') + 1);
    EXPECT_EQ(values[1].substr(0, values[1].rfind(' ')), edited_table + " clamp 9") << "after the edit";
    EXPECT_EQ(values[2], edited_table + " clamp 9") << "after a reload";
    EXPECT_EQ(values[3], edited_table + " clamp 9") << "the page opened again without the address's part";
    EXPECT_EQ(values[4], original_table + " wrap 1") << "back to the original";
    EXPECT_EQ(values[5], original_table + " wrap 1 0") << "a reload after that";
    // The address alone, in a browser that never saw the page.
    page_session other{browser, ""};
    other.open(link);
    other.eval(state + ".then((s) => s + ' ' + (ui.statements.value === " + json_quoted(edit) + "))");
    const std::vector<std::string> linked = other.run();
    ASSERT_EQ(linked.size(), 1u);
    EXPECT_EQ(linked[0], edited_table + " clamp 9 true") << link;
}


// The command is that of the table shown and never names a file the page
// read or was made from: none for a table from a file (a fresh viewer
// page, a dropped table), the heading and the table's download following
// what is shown; after an edit, a table named after the effect and its
// own hash. Run in the folder of every table concerned, it changes no
// table there.
TEST(StudioInBrowser, TheCommandNamesNoFileThePageRead) {
    REQUIRE_PAGE(browser);
    scratch_directory dir;
    const std::string hurricane = dir.file("hurricane.tab"), whirl = dir.file("whirl.tab");
    const std::string effect = dir.file("whirl.eff"), effect_page = dir.file("whirl.html"), viewer = dir.file("view.html");
    ASSERT_EQ(run_program(HURRICANEGEN_PATH, {hurricane}).status, 0);
    write_file_bytes(effect, std::vector<uint8_t>{'d', 'x', '=', '1', '\n'});
    ASSERT_EQ(run_program(TABLEGEN_PATH, {"-f", effect, whirl}).status, 0);
    ASSERT_EQ(run_program(TABLEGEN_PATH, {"-f", effect, effect_page}).status, 0);
    ASSERT_EQ(run_program(TABLEPREVIEW_PATH, {hurricane, viewer}).status, 0);
    const std::string shown = "probe.idle().then(() => [state.shown.name, ui.heading.textContent, "
                              "state.shown.source === 'statements' ? commandLine() : '', ui.copyCommand.disabled, "
                              "ui.saveEffect.disabled].join('|'))";
    const std::string edit = "probe.idle().then(() => { setFields({ text: 'dy = 2', edges: 'wrap', rounding: 'nearest', "
                             "seed: '1' }); edited(0); return probe.idle(); }).then(() => " + shown + ")";
    const struct {
        const char* what;
        std::string page;
        bool drop;            // hurricane.tab chosen in the page first
        bool edit;            // then the statements dy = 2 typed
        std::string name;     // the table shown
        bool command;
    } cases[] = {
        {"a fresh viewer page", viewer, false, false, "hurricane.tab", false},
        {"a viewer page, edited", viewer, false, true, "effect-" + fnv1a(tablegen_table(dir, "dy = 2")) + ".tab", true},
        {"an effect page", effect_page, false, false, "whirl-" + fnv1a(read_file_bytes(whirl)) + ".tab", true},
        {"an effect page, a table dropped", effect_page, true, false, "hurricane.tab", false},
        {"an effect page, a table dropped, then edited", effect_page, true, true,
         "whirl-" + fnv1a(tablegen_table(dir, "dy = 2")) + ".tab", true},
    };
    for (const auto& c : cases) {
        page_session session{browser, ""};
        session.open(file_url(c.page));
        if (c.drop) {
            session.add("{\"files\": [" + json_quoted(hurricane) + "], \"into\": \"#file\"}");
            session.eval("probe.settled().then(() => ui.message.textContent)");
        }
        session.eval(c.edit ? edit : shown);
        const std::vector<std::string> values = session.run();
        ASSERT_FALSE(values.empty()) << c.what;
        if (c.drop) {
            EXPECT_EQ(values.front(), "Showing hurricane.tab") << c.what;
        }
        std::vector<std::string> fields;
        std::istringstream answer(values.back());
        for (std::string field; std::getline(answer, field, '|');) fields.push_back(field);
        ASSERT_EQ(fields.size(), 5u) << values.back();
        EXPECT_EQ(fields[0], c.name) << c.what;
        EXPECT_EQ(fields[1], c.name) << c.what << ": the heading";
        EXPECT_EQ(!fields[2].empty(), c.command) << c.what << ": " << fields[2];
        EXPECT_EQ(fields[3], c.command ? "false" : "true") << c.what << ": the copy button";
        EXPECT_EQ(fields[4], c.command ? "false" : "true") << c.what << ": the statements' download";
        if (!c.command) continue;
        // Run where the page and its tables are: it writes the table shown
        // and nothing else changes.
        std::map<std::string, std::vector<uint8_t>> before;
        for (const std::string& name : dir.names()) before[name] = read_file_bytes(dir.file(name));
        const std::string script = "cd '" + dir.path.string() + "' && " + TABLEGEN_PATH + fields[2].substr(8) + " >/dev/null";
        ASSERT_EQ(std::system(script.c_str()), 0) << script;
        for (const auto& [name, bytes] : before) EXPECT_EQ(read_file_bytes(dir.file(name)), bytes) << c.what << ": " << name;
        EXPECT_EQ(fnv1a(read_file_bytes(dir.file(c.name))), c.name.substr(c.name.rfind('-') + 1, 8)) << c.what;
        std::remove(dir.file(c.name).c_str());
    }
}

// What the download buttons save, pressed from the keyboard: the effect
// file's statements under its name while they are its own; after an edit,
// the statements under the name of the table they make, never the
// original file's, and that table under its name, tablegen's bytes.
TEST(StudioInBrowser, AnEditDownloadsUnderItsOwnName) {
    REQUIRE_PAGE(browser);
    effect_page f("rot = 0.05\nzoom = 1.03\n");
    scratch_directory saved;
    const std::string edit = "rot = 0.02";
    const std::string table = fnv1a(tablegen_table(f.dir, edit));
    page_session session{browser, ""};
    session.add("{\"downloads\": " + json_quoted(saved.path.string()) + "}");
    session.open(file_url(f.page));
    session.eval("probe.idle().then(() => ($('save-effect').focus(), ui.saveEffect.textContent))");
    session.keys({"Enter"});
    session.eval("(ui.statements.focus(), ui.statements.select(), 0)");
    session.type(edit, 0);
    session.eval("new Promise((r) => setTimeout(r, 500)).then(probe.idle).then(() => ($('save-effect').focus(), "
                 "[ui.saveEffect.textContent, ui.saveTable.textContent].join('|')))");
    session.keys({"Space"});
    session.eval("($('save-table').focus(), 0)");
    session.keys({"Space"});
    session.add("{\"wait\": 800}");
    const std::vector<std::string> values = session.run();
    ASSERT_EQ(values.size(), 4u);
    EXPECT_EQ(values[0], "Download its statements (whirl.eff)");
    EXPECT_EQ(values[2], "Download its statements (whirl-" + table + ".eff)|Download whirl-" + table + ".tab");
    const std::vector<uint8_t> original = read_file_bytes(f.effect);
    EXPECT_EQ(read_file_bytes(saved.file("whirl.eff")), original);
    EXPECT_EQ(read_file_bytes(saved.file("whirl-" + table + ".eff")), std::vector<uint8_t>(edit.begin(), edit.end()));
    EXPECT_EQ(fnv1a(read_file_bytes(saved.file("whirl-" + table + ".tab"))), table);
    EXPECT_EQ(saved.names().size(), 3u);
}

// Every control works from the keyboard alone, and the page's own keys
// act only with the focus on no control: space on a button presses that
// button, space in a checkbox ticks it, the arrows move a slider or a
// choice; on the page itself space plays and pauses, the right arrow
// steps and f shows the flow map. Tab reaches every control.
TEST(StudioInBrowser, EveryControlWorksFromTheKeyboard) {
    REQUIRE_PAGE(browser);
    effect_page f("dy = 1\n");
    const struct {
        const char* what;
        const char* focus;   // an element's id; "" the page itself
        std::vector<std::string> keys;
        const char* check;   // true afterwards, with `was` the state before
    } cases[] = {
        {"space on Step", "step", {"Space"}, "state.frame > was.frame && !state.playing"},
        {"enter on Restart", "restart", {"Enter"}, "state.frame < 10 && state.playing === was.playing"},
        {"space on Pause", "play", {"Space"}, "state.playing === !was.playing"},
        {"space in Row 0 at the top", "top", {"Space"}, "state.order === 'top' && state.playing === was.playing"},
        {"space in Flow map", "flow", {"Space"}, "state.flow && state.playing === was.playing"},
        {"the right arrow on the frame rate", "fps", {"ArrowRight"}, "state.fps === was.fps + 1 && state.playing"},
        {"the down arrow in the zoom", "zoom", {"ArrowDown"}, "state.zoom === 3 && state.playing"},
        {"typing a full colour", "full", {"Ctrl+a", "7", "Enter"}, "state.fullLength === 7"},
        {"typing a full colour the program refuses", "full", {"Ctrl+a", "4", ".", "5", "Enter"},
         "state.fullLength === was.full && ui.full.value === '4.5' && ui.full.getAttribute('aria-invalid') === 'true' && "
         "ui.message.textContent.includes('not \"4.5\"') && state.playing"},
        {"space in Offsets straight", "straight", {"Space"}, "state.measure === 'straight' && state.playing === was.playing"},
        {"space in the text", "statements", {"Space"}, "ui.statements.value.endsWith(' ') && state.playing === was.playing"},
        {"space on Copy", "copy-command", {"Space"}, "/copied|Copy the command/.test(ui.message.textContent) && state.playing === was.playing"},
        {"space on the table's download", "save-table", {"Space"}, "state.playing === was.playing"},
        {"enter on the edges", "edges", {"ArrowDown"}, "ui.edges.value === 'clamp' && state.playing === was.playing"},
        {"space on the page", "", {"Space"}, "state.playing === !was.playing"},
        {"the right arrow on the page", "", {"ArrowRight"}, "state.frame > was.frame && !state.playing"},
        {"f on the page", "", {"f"}, "state.flow"},
        {"space on the picture", "screen", {"Space"}, "state.playing === !was.playing"},
    };
    page_session session{browser, ""};
    session.open(file_url(f.page));
    session.eval("probe.idle().then(() => 0)");
    for (const auto& c : cases) {
        const std::string focus = std::string(c.focus).empty() ? "document.activeElement.blur()"
                                                                 : "$('" + std::string(c.focus) + "').focus()";
        session.eval("(setPlaying(true), setFlow(false), setOrder('bottom'), setMeasure('short'), setZoom(2), setFps(25), "
                     "stepModel(50), " + focus +
                     ", window.was = { frame: state.frame, playing: state.playing, fps: state.fps, full: state.fullLength }, 0)");
        session.keys(c.keys);
        session.eval(std::string("new Promise((r) => setTimeout(r, 50)).then(() => String(") + c.check + "))");
    }
    // Tab from the start reaches every control of the page.
    session.eval("(document.activeElement.blur(), window.scrollTo(0, 0), 0)");
    std::vector<std::string> tabs(40, "Tab");
    session.add("{\"eval\": \"(window.reached = new Set(), document.addEventListener('focusin', (e) => "
                "reached.add(e.target.id || e.target.type), true), 0)\"}");
    session.keys(tabs);
    session.eval("[...document.querySelectorAll('button, input, select, textarea, canvas')].filter((e) => !e.disabled "
                 "&& e.closest('[hidden]') === null && !reached.has(e.id || e.type)).map((e) => e.id || e.type).join(' ')");
    const std::vector<std::string> values = session.run();
    ASSERT_EQ(values.size(), 1 + 2 * std::size(cases) + 3);
    for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(values[2 + 2 * i], "true") << cases[i].what;
    EXPECT_EQ(values.back(), "") << "controls Tab never reaches";
}

// What assistive technology is told, from the browser's own
// accessibility tree: every control, the text area, the picture and the
// message lines have names; a refused edit marks the text area invalid
// and is announced.
TEST(StudioInBrowser, ControlsHaveNamesAndRefusalsAreAnnounced) {
    REQUIRE_PAGE(browser);
    effect_page f("dy = 1\n");
    page_session session{browser, ""};
    session.open(file_url(f.page));
    session.eval("probe.idle().then(() => 0)");
    session.add("{\"ax\": true}");
    session.eval("probe.idle().then(() => { setFields({ text: 'dy = 1\\nzoom = fooo', edges: 'wrap', rounding: 'nearest', "
                 "seed: '1' }); edited(0); return probe.idle(); }).then(() => ui.alert.textContent)");
    session.add("{\"ax\": true}");
    const std::vector<std::string> lines = drive_browser(browser, session.steps + "]");
    ASSERT_EQ(lines.size(), 4u);
    for (const std::string& line : {lines[1], lines[3]}) {
        EXPECT_EQ(line.find("[\"textbox\",\"\""), std::string::npos) << "a text box without a name: " << line;
        EXPECT_EQ(line.find("[\"button\",\"\""), std::string::npos) << line;
        EXPECT_EQ(line.find("[\"checkbox\",\"\""), std::string::npos) << line;
        EXPECT_EQ(line.find("[\"slider\",\"\""), std::string::npos) << line;
        EXPECT_EQ(line.find("[\"combobox\",\"\""), std::string::npos) << line;
        EXPECT_NE(line.find("[\"textbox\",\"Statements, as in an effect file for tablegen -f\""), std::string::npos) << line;
        EXPECT_NE(line.find("[\"image\",\"The animation of whirl-"), std::string::npos) << line;
        EXPECT_EQ(line.find("[\"status\",\"\""), std::string::npos) << "a live region without a name: " << line;
        EXPECT_NE(line.find("[\"status\",\"Viewer messages\""), std::string::npos) << line;
        EXPECT_NE(line.find("[\"status\",\"tablegen's lines\""), std::string::npos) << line;
    }
    EXPECT_NE(lines[1].find("\"Statements, as in an effect file for tablegen -f\",\"false\""), std::string::npos) << lines[1];
    EXPECT_NE(lines[3].find("\"Statements, as in an effect file for tablegen -f\",\"true\""), std::string::npos) << lines[3];
    EXPECT_EQ(json_text(lines[2]), "Refused: Unknown name \"fooo\" at position 8 of whirl.eff line 2: zoom = fooo");
}

// The picture stays in view while the text is typed into, at widths from
// 800 pixels up: side by side where there is room, else above the text;
// at zoom 4 and fit-to-window too.
TEST(StudioInBrowser, ThePictureStaysInViewWhileTyping) {
    REQUIRE_PAGE(browser);
    effect_page f("dy = 1\n");
    const struct {
        int width, height;
        const char* zoom;
        bool side_by_side;
    } cases[] = {{800, 600, "2", false}, {800, 600, "1", true}, {1024, 768, "2", false}, {1280, 800, "2", true},
                 {1280, 800, "4", false}, {1280, 800, "fit", true}, {1920, 1080, "3", true}, {1920, 1080, "4", true}};
    const std::string shot = f.dir.file("800.png");
    for (const auto& c : cases) {
        const std::string what = std::to_string(c.width) + "x" + std::to_string(c.height) + " zoom " + c.zoom;
        page_session session{browser, ""};
        session.open(file_url(f.page), c.width, c.height);
        session.eval(std::string("probe.idle().then(() => { setZoom(") + (std::string(c.zoom) == "fit" ? "'fit'" : c.zoom) +
                     "); ui.statements.focus(); ui.statements.setSelectionRange(ui.statements.value.length, "
                     "ui.statements.value.length); return 0; })");
        session.type("\nrot = 0.01", 0);
        session.eval("new Promise((r) => setTimeout(r, 100)).then(() => { const inView = (e) => { const r = "
                     "e.getBoundingClientRect(); return r.top >= 0 && r.left >= 0 && r.bottom <= innerHeight + 1 && "
                     "r.right <= innerWidth + 1 && r.width > 0; }; const caretLine = ui.statements.getBoundingClientRect(); "
                     "return [inView(ui.canvas), caretLine.top < innerHeight - 20 && caretLine.bottom > 20, "
                     "!ui.layout.classList.contains('stacked'), document.documentElement.scrollWidth <= innerWidth].join(' '); })");
        if (c.width == 800 && std::string(c.zoom) == "2") session.add("{\"shot\": " + json_quoted(shot) + "}");
        const std::vector<std::string> values = session.run();
        ASSERT_EQ(values.size(), 2u) << what;
        EXPECT_EQ(values[1], std::string("true true ") + (c.side_by_side ? "true" : "false") + " true") << what;
    }
    const decoded_png decoded = decode_png(shot);
    EXPECT_TRUE(decoded.ok && decoded.width == 800 && decoded.height == 600);
    if (const char* keep = std::getenv("TABLES_KEEP_SCREENSHOT")) std::filesystem::copy_file(shot, keep,
        std::filesystem::copy_options::overwrite_existing);
}


// Where the picture stands above the controls and is kept in view, the
// control that has the focus is never under it nor below the window, from
// the first control to the last by Tab and back by Shift+Tab; with the
// focus in the statements, the edges, rounding and seed are in view too;
// with each source's controls. The screenshots (TABLES_KEEP_SCREENSHOTS=
// FOLDER keeps them) show it.
TEST(StudioInBrowser, TheFocusIsNeverUnderThePicture) {
    REQUIRE_PAGE(browser);
    effect_page f("dy = 1\n");
    const struct {
        int width, height;
        const char* zoom;
        int kind;  // arrows down the choice of source: 0 the statements, 3 hurricanegen, 4 a file
        std::vector<const char*> controls;  // some of the controls Tab must reach
    } cases[] = {
        {800, 600, "2", 0, {"play", "screen", "fps", "statements", "edges", "seed", "save-table", "original", "stop"}},
        {800, 600, "fit", 0, {"play", "screen", "fps", "statements", "edges", "seed", "save-table", "original"}},
        {800, 600, "2", 3, {"source-kind", "speed", "randomness", "reverse", "column", "row", "slow-x", "slow-y", "copy-command"}},
        {800, 600, "2", 4, {"source-kind", "source-file", "displacement", "file-order", "save-scene"}},
        {1024, 768, "2", 0, {"play", "screen", "fps", "statements", "edges", "seed", "save-table", "original"}},
        {1280, 800, "4", 3, {"play", "screen", "fps", "speed", "column", "save-table", "original"}},
    };
    // The fault seen, or "" when the focused control is in the room below
    // the picture (or is one of the picture's own controls).
    const std::string check =
        "(() => { const e = document.activeElement; if (e === document.body) return ''; "
        "const inView = (x) => { const r = x.getBoundingClientRect(), covered = coveredHeight(); "
        "return (ui.viewer.contains(x) || r.top >= covered - 1) && r.bottom <= innerHeight + 1 && r.height > 0 && "
        "r.left >= -1 && r.right <= innerWidth + 1; }; "
        "const faults = [e, ...(e === ui.statements ? [ui.edges, ui.rounding, ui.seed] : [])].filter((x) => !inView(x)); "
        "return faults.map((x) => `${x.id} at ${Math.round(x.getBoundingClientRect().top)} under ${coveredHeight()}`).join(', '); })()";
    const char* keep = std::getenv("TABLES_KEEP_SCREENSHOTS");
    for (const auto& c : cases) {
        const std::string what = std::to_string(c.width) + "x" + std::to_string(c.height) + " zoom " + c.zoom;
        page_session session{browser, ""};
        session.open(file_url(f.page), c.width, c.height);
        session.eval("probe.idle().then(() => ($('source-kind').focus(), 0))");
        session.keys(std::vector<std::string>(static_cast<size_t>(c.kind), "ArrowDown"));
        session.eval(std::string("probe.idle().then(() => { setZoom(") + (std::string(c.zoom) == "fit" ? "'fit'" : c.zoom) +
                     "); document.activeElement.blur(); window.scrollTo(0, 0); return String(ui.layout.classList.contains('stacked')); })");
        const int controls = 30;
        std::vector<std::string> shots;
        for (int i = 0; i < 2 * controls; ++i) {
            session.keys({i < controls ? "Tab" : "Shift+Tab"});
            session.eval("[document.activeElement.id, " + check + "].join('|')");
            if (keep != nullptr && (i == controls - 1 || i == 2 * controls - 15)) {
                shots.push_back(std::string(keep) + "/focus-" + what.substr(0, what.find(' ')) + "-" + c.zoom + "-" +
                                std::to_string(c.kind) + "-" + std::to_string(i) + ".png");
                session.add("{\"shot\": " + json_quoted(shots.back()) + "}");
            }
        }
        const std::vector<std::string> values = session.run();
        ASSERT_EQ(values.size(), 2u + 2 * controls) << what;
        std::set<std::string> reached;
        for (size_t i = 2; i < values.size(); ++i) {
            const size_t bar = values[i].find('|');
            reached.insert(values[i].substr(0, bar));
            EXPECT_EQ(values[i].substr(bar + 1), "") << what << " kind " << c.kind << ", focus on " << values[i].substr(0, bar);
        }
        for (const char* id : c.controls) {
            EXPECT_EQ(reached.count(id), 1u) << what << " kind " << c.kind << ": Tab never reached " << id;
        }
    }
}

// A refusal is tablegen's, placed in the text itself: statements over 64
// KiB get tablegen's line for such an effect file; a fault on line 3 is
// "line 3", its line and place marked behind the text, and F8 (or a click
// on the message) puts the cursor there. A warning is shown as a warning.
TEST(StudioInBrowser, RefusalsAreTablegensAndPlacedInTheText) {
    REQUIRE_PAGE(browser);
    effect_page f("dy = 1\n");
    run_options in_dir;
    in_dir.working_directory = f.dir.path.string();
    const struct {
        const char* what;
        std::string text;
        const char* marked;  // the text of the place marked, or "" for none
        int cursor;          // where F8 puts the cursor, -1 nowhere
    } cases[] = {
        {"over 64 KiB", std::string(64 * 1024 - 5, '#') + "\ndx = 1\n", "", -1},
        {"a fault on line 3", "dy = 1\n# a comment\nzoom = foo * 2\n", "f", 26},
        // At the end of its line, after the first statement of the line.
        {"a fault after a statement on its line", "dy = 1\nrot = 0.1; zoom = (1.02\n", " ", 30},
        // Places count characters in the text, bytes in tablegen's line.
        {"a letter beyond ASCII before the fault", "dy = 1\n# \xc3\xa9\nzoom = \xc3\xa9 + 1\n", "\xc3\xa9", 18},
        {"a warning", "zoon = 1.02\nrot = 0.01\n", "", -1},
    };
    for (const auto& c : cases) {
        write_file_bytes(f.effect, std::vector<uint8_t>(c.text.begin(), c.text.end()));
        const program_run expected = run_program(TABLEGEN_PATH, {"-f", "whirl.eff", f.dir.file("t.tab")}, in_dir);
        page_session session{browser, ""};
        session.open(file_url(f.page));
        session.eval("probe.idle().then(() => { setFields({ text: " + json_quoted(c.text) +
                     ", edges: 'wrap', rounding: 'nearest', seed: '1' }); edited(0); return probe.idle(); }).then(() => "
                     "[ui.lines.textContent, ui.statements.getAttribute('aria-invalid'), "
                     "(ui.backdrop.querySelector('mark.place') || { textContent: '' }).textContent, "
                     "ui.lines.querySelectorAll('.warning').length].join('|'))");
        session.eval("(ui.statements.focus(), ui.statements.setSelectionRange(0, 0), 0)");
        session.keys({"F8"});
        session.eval("String(ui.statements.selectionStart)");
        const std::vector<std::string> values = session.run();
        ASSERT_EQ(values.size(), 3u) << c.what;
        std::vector<std::string> fields;
        std::istringstream answer(values[0]);
        for (std::string field; std::getline(answer, field, '|');) fields.push_back(field);
        ASSERT_EQ(fields.size(), 4u) << values[0];
        const bool refused = expected.status != 0;
        std::string lines = expected.output;
        if (!refused) lines = lines.substr(0, lines.find("Generating")) + lines.substr(lines.find(done_line()) + done_line().size());
        EXPECT_EQ(fields[0], lines) << c.what;
        EXPECT_EQ(fields[1], refused ? "true" : "false") << c.what;
        EXPECT_EQ(fields[2], c.marked) << c.what;
        EXPECT_EQ(fields[3], refused ? "0" : "1") << c.what << ": warnings marked";
        EXPECT_EQ(values[2], std::to_string(c.cursor < 0 ? 0 : c.cursor)) << c.what << ": the cursor after F8";
    }
}

// A switch word tablegen refuses, from the address or typed, marks that
// control invalid and not the statements, with tablegen's line announced;
// a word the page does not offer never joins the list of its choice, and
// the page's original (Enter on its button) or another word chosen from
// the keyboard clears the mark and computes.
TEST(StudioInBrowser, ARefusedSwitchMarksItsControl) {
    REQUIRE_PAGE(browser);
    effect_page f("dy = 1\n");
    const struct {
        const char* what;
        std::string fragment;        // the address's part after '#', or "" for none
        const char* seed_typed;      // typed into Seed, or nullptr
        const char* faulty;          // the control marked invalid
        std::vector<std::string> switches;  // tablegen's switches for the same words
        std::vector<std::string> mend;      // keys that mend it, with the focus on the faulty control
    } cases[] = {
        {"edges=bogus in the address", "statements=dy%3D2&edges=bogus&rounding=nearest&seed=1", nullptr, "edges",
         {"-w", "bogus"}, {}},
        {"rounding=round in the address", "statements=dy%3D2&edges=clamp&rounding=round&seed=1", nullptr, "rounding",
         {"-r", "round"}, {"ArrowDown"}},
        {"seed=12x in the address", "statements=dy%3D2&edges=wrap&rounding=dither&seed=12x", nullptr, "seed",
         {"-s", "12x"}, {"Backspace"}},
        {"-1 typed in Seed", "", "-1", "seed", {"-s", "-1"}, {"Ctrl+a", "7"}},
    };
    const std::string marks = "probe.idle().then(() => [ui.statements, ui.edges, ui.rounding, ui.seed].filter((e) => "
                              "e.getAttribute('aria-invalid') === 'true').map((e) => e.id).join(' ') + '|' + "
                              "[...ui.edges.options].map((o) => o.value).join(' ') + '|' + ui.lines.textContent + '|' + "
                              "ui.alert.textContent + '|' + probe.tableHash())";
    const std::string original_table = fnv1a(tablegen_table(f.dir, "dy = 1"));
    for (const auto& c : cases) {
        page_session session{browser, ""};
        session.open(file_url(f.page, c.fragment));
        if (c.seed_typed != nullptr) {
            session.eval("probe.idle().then(() => (ui.seed.focus(), ui.seed.select(), 0))");
            session.type(c.seed_typed, 0);
            session.eval("new Promise((r) => setTimeout(r, 500)).then(() => 0)");
        }
        session.eval(marks);
        // Mended from the keyboard where the case has keys, else by the
        // page's original.
        const bool by_original = c.mend.empty();
        session.eval(std::string("($('") + (by_original ? "original" : c.faulty) + "').focus(), 0)");
        session.keys(by_original ? std::vector<std::string>{"Enter"} : c.mend);
        session.eval("new Promise((r) => setTimeout(r, 500)).then(() => " + marks + ")");
        const std::vector<std::string> values = session.run();
        ASSERT_EQ(values.size(), c.seed_typed != nullptr ? 5u : 3u) << c.what;
        std::vector<std::string> switches = c.switches;
        switches.insert(switches.begin(), {"-e", "dy = 2"});
        switches.push_back(f.dir.file("refused.tab"));
        const program_run refused = run_program(TABLEGEN_PATH, switches);
        ASSERT_EQ(refused.status, 1) << c.what;
        const std::string line = refused.output.substr(0, refused.output.find('\n'));
        // The original's table runs meanwhile.
        EXPECT_EQ(values[values.size() - 3], std::string(c.faulty) + "|wrap clamp zero self|" + line + "\n|Refused: " +
                                                 line.substr(4) + "|" + original_table)
            << c.what;
        const std::vector<std::string> after = [&] {
            std::vector<std::string> fields;
            std::istringstream answer(values.back());
            for (std::string field; std::getline(answer, field, '|');) fields.push_back(field);
            return fields;
        }();
        ASSERT_EQ(after.size(), 5u) << values.back();
        EXPECT_EQ(after[0], "") << c.what << ": no control is marked once mended";
        EXPECT_EQ(after[1], "wrap clamp zero self") << c.what;
        EXPECT_EQ(after[3], "") << c.what << ": no refusal announced";
        EXPECT_EQ(after[2].find("***"), std::string::npos) << c.what << ": " << after[2];
    }
}

// One rule for pictures: a picture chosen in the page is read as
// tablepreview -i reads it, by the same readers, so every kind gives the
// program's grey cell for cell and the program's colours, and what the
// program refuses the page refuses for the same reason. The page's colour
// frame is tablepreview's -s -c still of the same frame.
TEST(StudioInBrowser, APictureIsReadAsTheProgramsReadIt) {
    REQUIRE_PAGE(browser);
    scratch_directory dir;
    const std::string table = dir.file("t.tab"), page = dir.file("view.html"), base = dir.file("base.png");
    ASSERT_EQ(run_program(HURRICANEGEN_PATH, {table}).status, 0);
    ASSERT_EQ(run_program(TABLEPREVIEW_PATH, {table, page}).status, 0);
    // A photo-like picture with transparency: gradients, a disc, noise.
    ASSERT_EQ(std::system(("convert -size 97x61 gradient:'#e03050-#30c0ff' \\( -size 97x61 xc:none -fill '#80ff2080' "
                           "-draw 'circle 48,30 48,8' \\) -composite +noise Gaussian -alpha on -channel A -evaluate "
                           "multiply 0.9 +channel '" + base + "'").c_str()), 0);
    const struct {
        const char* what;
        const char* name;
        std::string convert;  // made from base.png by convert with these words
    } cases[] = {
        {"8-bit RGBA PNG", "rgba8.png", "-depth 8 PNG32:"},
        {"16-bit RGBA PNG", "rgba16.png", "-depth 16 PNG64:"},
        {"16-bit RGB PNG", "rgb16.png", "-alpha off -depth 16 PNG48:"},
        {"8-bit RGB PNG", "rgb8.png", "-alpha off PNG24:"},
        {"palette PNG", "palette.png", "-colors 200 PNG8:"},
        {"grey PNG", "grey.png", "-alpha off -colorspace Gray -depth 8 PNG:"},
        {"grey and alpha PNG", "grey-alpha.png", "-colorspace Gray -depth 8 PNG:"},
        {"16-bit grey PNG", "grey16.png", "-alpha off -colorspace Gray -depth 16 PNG:"},
        {"interlaced PNG", "interlaced.png", "-interlace PNG PNG32:"},
        {"JPEG", "photo.jpg", "-alpha off -quality 90 "},
        {"progressive JPEG", "progressive.jpg", "-alpha off -interlace JPEG -quality 80 "},
        {"grey JPEG", "grey.jpg", "-alpha off -colorspace Gray "},
        {"CMYK JPEG", "cmyk.jpg", "-alpha off -colorspace CMYK "},
        {"a PNG 70000 pixels wide", "wide.png", "wide"},
        {"a text that is no picture", "text.png", ""},
    };
    for (const auto& c : cases) {
        const std::string picture = dir.file(c.name), gif = dir.file("grey.gif"), still = dir.file("still.png");
        if (c.convert.empty()) {
            write_file_bytes(picture, std::vector<uint8_t>{'n', 'o', ' ', 'p', 'i', 'c', 't', 'u', 'r', 'e'});
        } else if (c.convert == "wide") {
            ASSERT_TRUE(write_rgb_png(picture, 70000, 1, std::vector<uint8_t>(70000 * 3, 200)));
        } else {
            ASSERT_EQ(std::system(("convert '" + base + "' " + c.convert + "'" + picture + "'").c_str()), 0) << c.what;
        }
        std::remove(gif.c_str());
        const program_run grey = run_program(TABLEPREVIEW_PATH, {"-f1", "-z1", "-i" + picture, table, gif});
        const program_run colour = run_program(TABLEPREVIEW_PATH, {"-s", "-f3", "-z2", "-c", "-i" + picture, table, still});
        page_session session{browser, ""};
        session.open(file_url(page));
        session.add("{\"files\": [" + json_quoted(picture) + "], \"into\": \"#file\"}");
        session.eval("probe.settled().then(() => { setPlaying(false); restart(); stepModel(1); setZoom(1); draw(); "
                     "return [ui.message.textContent, probe.base64(engine.frameIndices(1, topDown()))].join(' '); })");
        session.eval("(ui.colour.checked = true, ui.colour.dispatchEvent(new Event('change')), setZoom(2), stepModel(3), "
                     "draw(), fnv1a(probe.canvasPixels()))");
        const std::vector<std::string> values = session.run();
        ASSERT_EQ(values.size(), 2u) << c.what;
        const std::string message = values[0].substr(0, values[0].rfind(' '));
        if (grey.status != 0) {
            // Refused by both, for the same reason.
            const size_t why = grey.output.find(" is no readable ");
            ASSERT_NE(why, std::string::npos) << c.what << ": " << grey.output;
            const std::string reason = grey.output.substr(why + 1, grey.output.size() - why - 2);
            EXPECT_EQ(message, std::string(c.name) + " " + reason + "; still showing t.tab") << c.what;
            continue;
        }
        EXPECT_EQ(message, std::string("Starting from ") + c.name) << c.what;
        const decoded_gif decoded = decode_gif(gif);
        ASSERT_TRUE(decoded.ok) << c.what;
        EXPECT_EQ(values[0].substr(values[0].rfind(' ') + 1), base64_of(decoded.indices.at(0))) << c.what << ": the grey";
        ASSERT_EQ(colour.status, 0) << colour.output;
        const decoded_png frame = decode_png(still);
        ASSERT_TRUE(frame.ok) << c.what;
        EXPECT_EQ(values[1], fnv1a(frame.rgb)) << c.what << ": the colour frame 3 at zoom 2";
    }
}

// Frame N of the page's canvas at every zoom is the GIF's frame N, pixel
// for pixel, burning and from a start picture, in both orders.
TEST(StudioInBrowser, TheCanvasShowsTheGifsPixelsAtEveryZoom) {
    REQUIRE_PAGE(browser);
    scratch_directory dir;
    const std::string table = dir.file("t.tab"), page = dir.file("view.html"), gif = dir.file("t.gif");
    const std::string picture = dir.file("start.png");
    ASSERT_EQ(run_program(SMOKEGEN_PATH, {table}).status, 0);
    ASSERT_EQ(std::system(("convert -size 150x90 gradient:'#203040-#f0e0a0' -swirl 200 '" + picture + "'").c_str()), 0);
    for (const bool with_picture : {false, true}) {
        for (const char* order : {"", "-t"}) {
            std::vector<std::string> page_arguments{table, page};
            if (with_picture) page_arguments.insert(page_arguments.begin(), "-i" + picture);
            if (*order != '\0') page_arguments.insert(page_arguments.begin(), order);
            ASSERT_EQ(run_program(TABLEPREVIEW_PATH, page_arguments).status, 0);
            page_session session{browser, ""};
            session.open(file_url(page));
            for (int zoom = 1; zoom <= 4; ++zoom) {
                session.eval("probe.idle().then(() => { setPlaying(false); setZoom(" + std::to_string(zoom) +
                             "); restart(); stepModel(9); draw(); return fnv1a(probe.canvasPixels()); })");
            }
            const std::vector<std::string> values = session.run();
            ASSERT_EQ(values.size(), 4u);
            for (int zoom = 1; zoom <= 4; ++zoom) {
                std::vector<std::string> gif_arguments{"-f9", "-z" + std::to_string(zoom), table, gif};
                if (with_picture) gif_arguments.insert(gif_arguments.begin(), "-i" + picture);
                if (*order != '\0') gif_arguments.insert(gif_arguments.begin(), order);
                ASSERT_EQ(run_program(TABLEPREVIEW_PATH, gif_arguments).status, 0);
                const decoded_gif decoded = decode_gif(gif);
                ASSERT_TRUE(decoded.ok);
                EXPECT_EQ(values[static_cast<size_t>(zoom - 1)], fnv1a(decoded.frames.back()))
                    << "zoom " << zoom << (with_picture ? " -i" : "") << " " << order;
            }
        }
    }
}

// Files chosen in the page are refused by their size before a byte is
// read: a table of 1.5 GB at once, one of 3 GB without an uncaught error;
// a 3 GB file named as a picture is read only as far as its readers go.
// A query the page does not know leaves it running.
TEST(StudioInBrowser, HugeFilesAreRefusedBySize) {
    REQUIRE_PAGE(browser);
    scratch_directory dir;
    const std::string table = dir.file("t.tab"), page = dir.file("view.html");
    write_file_bytes(table, table_bytes(identity_table()));
    ASSERT_EQ(run_program(TABLEPREVIEW_PATH, {table, page}).status, 0);
    const struct {
        const char* name;
        long long size;
        const char* message;
        const char* announced;  // "" for the message itself
    } cases[] = {
        {"big.tab", 1536ll << 20, "big.tab is 1610612736 bytes, not a table of 130560; still showing t.tab", ""},
        {"huge.tab", 3ll << 30, "huge.tab is 3221225472 bytes, not a table of 130560; still showing t.tab", ""},
        {"huge.png", 3ll << 30, "huge.png is no readable PNG (Not a PNG file); still showing t.tab", ""},
        // A field: tableconvert's line, announced as the source's refusal.
        {"huge.flo", 3ll << 30, "huge.flo is larger than any file a table can come from; still showing t.tab",
         "huge.flo is larger than any file a table can come from"},
    };
    for (const auto& c : cases) {
        const std::string path = dir.file(c.name);
        const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(ftruncate(fd, static_cast<off_t>(c.size)), 0);  // sparse: no disk used
        ::close(fd);
        page_session session{browser, ""};
        session.open(file_url(page) + "?frames=1&unknown=yes");
        session.eval("probe.idle().then(() => (window.begun = performance.now(), 0))");
        session.add("{\"files\": [" + json_quoted(path) + "], \"into\": \"#file\"}");
        session.eval("probe.settled().then(() => [ui.message.textContent, (performance.now() - begun).toFixed(0), "
                     "ui.viewerAlert.textContent || ui.alert.textContent].join('|'))");
        session.eval("(() => { const frame = state.frame; return new Promise((r) => setTimeout(r, 300)).then(() => "
                     "String(state.frame > frame)); })()");
        session.add("{\"exceptions\": true}");
        const std::vector<std::string> values = session.run();
        ASSERT_EQ(values.size(), 4u) << c.name;
        const size_t bar = values[1].find('|'), second = values[1].find('|', bar + 1);
        EXPECT_EQ(values[1].substr(0, bar), c.message) << c.name;
        EXPECT_LT(std::stod(values[1].substr(bar + 1, second - bar - 1)), 1000) << c.name << ": milliseconds to the refusal";
        EXPECT_EQ(values[1].substr(second + 1), std::string("Refused: ") + (*c.announced != '\0' ? c.announced : c.message))
            << c.name << ": announced";
        EXPECT_EQ(values[2], "true") << c.name << ": the animation runs";
        EXPECT_EQ(values[3], "[]") << c.name << ": uncaught exceptions";
        std::remove(path.c_str());
    }
}


// Pages that start on a picture in colour: a viewer page of tablepreview
// -c -i and an effect page of tablegen -i; frame N of either in colour, at
// any zoom, is tablepreview's -s -c still of frame N, and without the
// colours it is the grey frame of the GIF.
TEST(StudioInBrowser, PagesStartOnAPictureInColour) {
    REQUIRE_PAGE(browser);
    scratch_directory dir;
    const std::string table = dir.file("storm.tab"), picture = dir.file("photo.png"), jpeg = dir.file("photo.jpg");
    const std::string effect_table = dir.file("effect.tab"), page = dir.file("page.html");
    ASSERT_EQ(run_program(HURRICANEGEN_PATH, {table}).status, 0);
    ASSERT_EQ(std::system(("convert -size 160x100 gradient:'#ff4020-#2040ff' -swirl 120 '" + picture + "' && convert '" +
                           picture + "' -quality 85 '" + jpeg + "'").c_str()), 0);
    ASSERT_EQ(run_program(TABLEGEN_PATH, {"-e", "rot = 0.03; zoom = 1.02", effect_table}).status, 0);
    const struct {
        const char* what;
        std::string program;
        std::vector<std::string> arguments;  // the page is the last
        std::string table;                   // the table the page runs
        std::string start;
    } cases[] = {
        {"a viewer page of -c -i", TABLEPREVIEW_PATH, {"-c", "-i" + picture, table}, table, picture},
        {"a viewer page of -c -i, row 0 at the top", TABLEPREVIEW_PATH, {"-t", "-c", "-i" + jpeg, table}, table, jpeg},
        {"an effect page of -i", TABLEGEN_PATH, {"-e", "rot = 0.03; zoom = 1.02", "-i", jpeg}, effect_table, jpeg},
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments = c.arguments;
        arguments.push_back(page);
        const program_run written = run_program(c.program, arguments);
        ASSERT_EQ(written.status, 0) << c.what << written.output;
        const bool top = std::find(arguments.begin(), arguments.end(), "-t") != arguments.end();
        page_session session{browser, ""};
        session.open(file_url(page));
        for (int zoom : {1, 3}) {
            session.eval("probe.idle().then(() => { setPlaying(false); setZoom(" + std::to_string(zoom) +
                         "); restart(); stepModel(12); draw(); return [ui.colour.checked, fnv1a(probe.canvasPixels())].join(' '); })");
        }
        session.eval("(ui.colour.checked = false, ui.colour.dispatchEvent(new Event('change')), setZoom(1), stepModel(12), "
                     "draw(), fnv1a(probe.canvasPixels()))");
        const std::vector<std::string> values = session.run();
        ASSERT_EQ(values.size(), 3u) << c.what;
        for (int i = 0; i < 2; ++i) {
            const std::string zoom = i == 0 ? "-z1" : "-z3", still = dir.file("still.png");
            std::vector<std::string> still_arguments{"-s", "-f12", zoom, "-c", "-i" + c.start, c.table, still};
            if (top) still_arguments.insert(still_arguments.begin(), "-t");
            ASSERT_EQ(run_program(TABLEPREVIEW_PATH, still_arguments).status, 0);
            const decoded_png decoded = decode_png(still);
            ASSERT_TRUE(decoded.ok);
            EXPECT_EQ(values[static_cast<size_t>(i)], "true " + fnv1a(decoded.rgb)) << c.what << " " << zoom;
        }
        const std::string gif = dir.file("grey.gif");
        std::vector<std::string> gif_arguments{"-f12", "-z1", "-i" + c.start, c.table, gif};
        if (top) gif_arguments.insert(gif_arguments.begin(), "-t");
        ASSERT_EQ(run_program(TABLEPREVIEW_PATH, gif_arguments).status, 0);
        const decoded_gif decoded = decode_gif(gif);
        ASSERT_TRUE(decoded.ok);
        EXPECT_EQ(values[2], fnv1a(decoded.frames.back())) << c.what << ": in grey";
    }
}

}  // namespace
