// Running a page in Debian's headless chromium for the checks of the page,
// through the browser's debugging protocol (tests/page_driver.js, in
// node): the checks' own code (tests/page_probe.js) goes into the page as
// it runs, so that the pages carry none of it.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

// The browser to run: $CHROMIUM, else Debian's; empty when there is none.
std::string find_chromium();

// Opens the page (a file) in the browser with the probe in it and answers
// the probe's query (see page_probe.js): its words, name=value each. With
// a screenshot path, a PNG of the window (800 x 600) after the answer.
std::string run_browser(const std::string& browser, const std::string& page, const std::string& query,
                        const std::string& screenshot = "");

// The words of a probe's answer, name=value each; the message, JSON and
// the last word, is taken whole, spaces and all.
std::map<std::string, std::string> page_answer(const std::string& answer);

// Runs the driver with these steps (the text of a JSON list, see
// page_driver.js): the lines its "eval" steps printed, each a JSON value,
// and a last line "error: ..." when a step failed.
std::vector<std::string> drive_browser(const std::string& browser, const std::string& steps);

// A JSON string of the text, for steps; the text of a JSON string value
// (a line drive_browser gave), or the line itself when it is no string.
std::string json_quoted(const std::string& text);
std::string json_text(const std::string& line);

// file:// URL of a page file, with an optional fragment (its text as
// given, after '#').
std::string file_url(const std::string& path, const std::string& fragment = "");
// The probe's file, to inject with {"inject": ...}.
std::string probe_script();

// The page's hash of a frame or a table: FNV-1a, eight hex digits.
std::string fnv1a(const std::vector<uint8_t>& bytes);

// Standard base64 (with '=' padding), for pictures handed to a probe.
std::string base64_of(const std::vector<uint8_t>& bytes);

// A run of the driver: the page opened at the window's size, the probe in
// it, then the steps (page_driver.js); run() gives the values of the
// "eval" steps, each a text, and fails the test on a step's error.
struct page_session {
    std::string browser;
    std::string steps = "";
    void open(const std::string& url, int width = 1280, int height = 800);
    void inject();
    void eval(const std::string& expression);
    void keys(const std::vector<std::string>& names);
    void type(const std::string& text, int gap_ms);
    void add(const std::string& step);
    std::vector<std::string> run();
};

// Whether the environment asks to skip a kind of check ($VARIABLE=1).
inline bool asked_to_skip(const char* variable) {
    const char* value = std::getenv(variable);
    return value != nullptr && std::string(value) == "1";
}

// The start of every check that runs a page in chromium: skipped when asked,
// failed when the build has no page or the machine no browser; `browser`
// is the chromium to run.
#define REQUIRE_PAGE(browser)                                                                             \
    if (asked_to_skip("TABLES_SKIP_BROWSER_TESTS")) GTEST_SKIP() << "TABLES_SKIP_BROWSER_TESTS=1";        \
    if (asked_to_skip("TABLES_SKIP_WASM_TESTS")) GTEST_SKIP() << "TABLES_SKIP_WASM_TESTS=1";              \
    if (std::string(TABLES_ENGINE_JS).empty()) FAIL() << "no emscripten, so no page (scripts/setup.sh)";  \
    const std::string browser = find_chromium();                                                          \
    if (browser.empty()) FAIL() << "no chromium (set CHROMIUM, or TABLES_SKIP_BROWSER_TESTS=1 to skip)"
