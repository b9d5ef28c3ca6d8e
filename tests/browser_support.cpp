/*
 * Turns steps for a browser page into JSON text, hands them to a node program that drives the
 * browser, and turns the lines it prints back into plain text. drive_browser starts that program;
 * run_browser gives it one fixed list for a single query, while page_session gathers a list call
 * by call and sends it in run. Text going in passes through json_quoted and values coming back
 * through json_text. The remaining functions find the browser, build file URLs, take a probe's
 * answer apart and encode or hash bytes.
 */
#include "browser_support.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "run_program.hpp"

// A set CHROMIUM is returned as it stands, without the access check made on the fixed paths; set
// but empty, it gives the same result as no browser.
std::string find_chromium() {
    if (const char* given = std::getenv("CHROMIUM")) return given;
    for (const char* path : {"/usr/bin/chromium", "/usr/bin/chromium-browser"}) {
        if (access(path, X_OK) == 0) return path;
    }
    return "";
}

std::string json_quoted(const std::string& text) {
    std::string out = "\"";
    // Unsigned, so that UTF-8 bytes from 0x80 up do not count as below 0x20: they pass through
    // unchanged.
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

namespace {

// Takes codes below 0x10000, in one to three bytes: 0xe9 becomes c3 a9. json_text writes the
// four-byte characters itself.
void append_utf8(std::string& out, unsigned code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xc0 | code >> 6);
        out += static_cast<char>(0x80 | (code & 0x3f));
    } else {
        out += static_cast<char>(0xe0 | code >> 12);
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (code & 0x3f));
    }
}

}  // namespace

std::string json_text(const std::string& line) {
    // Numbers, true and "error: ..." lines are no JSON strings and come back untouched.
    if (line.size() < 2 || line.front() != '"' || line.back() != '"') return line;
    std::string out;
    for (size_t i = 1; i + 1 < line.size(); ++i) {
        if (line[i] != '\\') {
            out += line[i];
            continue;
        }
        const char c = line[++i];
        switch (c) {
            case 'n': out += '\n'; break;
            case 't': out += '\t'; break;
            case 'r': out += '\r'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'u': {
                unsigned code = static_cast<unsigned>(std::stoul(line.substr(i + 1, 4), nullptr, 16));
                // Leaves i on the last hex digit; the loop's own step then moves past it.
                i += 4;
                // A surrogate pair is one character beyond the first plane.
                if (code >= 0xd800 && code < 0xdc00 && line.compare(i + 1, 2, "\\u") == 0) {
                    const unsigned low = static_cast<unsigned>(std::stoul(line.substr(i + 3, 4), nullptr, 16));
                    code = 0x10000 + ((code - 0xd800) << 10) + (low - 0xdc00);
                    i += 6;
                    out += static_cast<char>(0xf0 | code >> 18);
                    out += static_cast<char>(0x80 | ((code >> 12) & 0x3f));
                    out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
                    out += static_cast<char>(0x80 | (code & 0x3f));
                } else {
                    append_utf8(out, code);
                }
                break;
            }
            default: out += c;
        }
    }
    return out;
}

std::string file_url(const std::string& path, const std::string& fragment) {
    static const char HEX[] = "0123456789ABCDEF";
    std::string url = "file://";
    for (unsigned char c : path) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            url += static_cast<char>(c);
        } else {
            url += '%';
            url += HEX[c >> 4];
            url += HEX[c & 15];
        }
    }
    return fragment.empty() ? url : url + "#" + fragment;
}

std::string probe_script() { return PAGE_PROBE_JS; }

std::vector<std::string> drive_browser(const std::string& browser, const std::string& steps) {
    scratch_directory dir;
    const std::string steps_file = dir.file("steps.json");
    // The unnamed stream closes at the end of this statement, so the steps are on disk before the
    // driver starts.
    std::ofstream(steps_file) << steps;
    const program_run run = run_program(PAGE_NODE_PROGRAM, {PAGE_DRIVER_JS, browser, steps_file});
    std::vector<std::string> lines;
    std::istringstream text(run.output);
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    // A driver that failed without an error line of its own gets one here, so callers need to look
    // only at the lines.
    if (run.status != 0 && (lines.empty() || lines.back().rfind("error: ", 0) != 0)) {
        lines.push_back("error: the driver ended with status " + std::to_string(run.status) + " " + run.errors);
    }
    return lines;
}

// The query is quoted twice: once as the string literal inside the probe.answer(...) expression,
// once more as that expression becomes a JSON value. Only the first line counts, so a step that
// fails before the answer gives its error text instead.
std::string run_browser(const std::string& browser, const std::string& page, const std::string& query,
                        const std::string& screenshot) {
    std::string steps = "[{\"size\": [800, 600]}, {\"open\": " + json_quoted(file_url(page)) +
                        "}, {\"inject\": " + json_quoted(probe_script()) +
                        "}, {\"eval\": " + json_quoted("probe.answer(" + json_quoted(query) + ")") + "}";
    if (!screenshot.empty()) steps += ", {\"shot\": " + json_quoted(screenshot) + "}";
    steps += "]";
    const std::vector<std::string> lines = drive_browser(browser, steps);
    return lines.empty() ? "" : json_text(lines.front());
}

std::map<std::string, std::string> page_answer(const std::string& answer) {
    std::map<std::string, std::string> words;
    std::istringstream text(answer);
    std::string word;
    while (text >> word) {
        const size_t equals = word.find('=');
        if (equals != std::string::npos) words[word.substr(0, equals)] = word.substr(equals + 1);
    }
    // The loop above cuts a message at its spaces: message="a b" was stored as "a with its opening
    // quote. It is replaced here by the rest of the answer from that quote on, which is why the
    // message must come last.
    const size_t message = answer.find("message=\"");
    if (message != std::string::npos) {
        words["message"] = json_text(answer.substr(message + 8));
    }
    return words;
}

std::string fnv1a(const std::vector<uint8_t>& bytes) {
    uint32_t hash = 0x811c9dc5u;
    // The product wraps modulo 2^32, as the hash requires. No bytes at all give 811c9dc5.
    for (uint8_t byte : bytes) hash = (hash ^ byte) * 0x01000193u;
    char text[16];
    std::snprintf(text, sizeof text, "%08x", hash);
    return text;
}

std::string base64_of(const std::vector<uint8_t>& bytes) {
    static const char DIGITS[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        // Missing bytes of the last group count as zero bits, and '=' stands for the digits they
        // would fill: the single byte 0x4d gives "TQ==".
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

void page_session::open(const std::string& url, int width, int height) {
    add("{\"size\": [" + std::to_string(width) + ", " + std::to_string(height) + "]}");
    add("{\"open\": " + json_quoted(url) + "}");
    inject();
}

void page_session::inject() { add("{\"inject\": " + json_quoted(probe_script()) + "}"); }

void page_session::eval(const std::string& expression) { add("{\"eval\": " + json_quoted(expression) + "}"); }

void page_session::keys(const std::vector<std::string>& names) {
    std::string list;
    for (const std::string& name : names) {
        if (!list.empty()) list += ", ";
        list += json_quoted(name);
    }
    add("{\"keys\": [" + list + "]}");
}

void page_session::type(const std::string& text, int gap_ms) {
    add("{\"type\": " + json_quoted(text) + ", \"gap\": " + std::to_string(gap_ms) + "}");
}

// The first step brings the opening bracket; the closing one is added in run, so more steps can
// follow until then.
void page_session::add(const std::string& step) {
    steps += steps.empty() ? "[" : ", ";
    steps += step;
}

// Needs at least one step, for the opening bracket. An error line fails the test without ending it
// and stays among the values. The steps are kept, so a second run sends them again.
std::vector<std::string> page_session::run() {
    const std::vector<std::string> lines = drive_browser(browser, steps + "]");
    std::vector<std::string> values;
    for (const std::string& line : lines) {
        EXPECT_NE(line.rfind("error: ", 0), 0u) << line;
        values.push_back(json_text(line));
    }
    return values;
}
