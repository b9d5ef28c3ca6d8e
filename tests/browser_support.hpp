// Running a page in Debian's headless chromium from the command line, for
// the checks of the page: the page answers a query in its own DOM, so no
// driver library is needed.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// The browser to run: $CHROMIUM, else Debian's; empty when there is none.
std::string find_chromium();

// Runs the browser on the page with a query; what it prints (the DOM, or
// nothing for a screenshot). Its own chatter on standard error is dropped.
std::string run_browser(const std::string& browser, const std::string& page, const std::string& query,
                        const std::string& screenshot = "", bool virtual_time = true);

// The words of the page's <pre id="result">, name=value each; the message,
// JSON and the last word, is taken whole, spaces and all.
std::map<std::string, std::string> page_answer(const std::string& dom);

// The page's hash of a frame or a table: FNV-1a, eight hex digits.
std::string fnv1a(const std::vector<uint8_t>& bytes);
