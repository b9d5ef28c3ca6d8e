/*
 * Builds a JSON object as text that is only appended to: each json_member overload has
 * start_member write the separator and key, then adds its value. The closing brace is never stored
 * in the answer. closed() puts it on a copy, so an object can still take members after it was
 * nested or printed.
 */
#include "json_answer.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "shown_text.hpp"

namespace {

// The escapes that shown_text makes are escaped again here: a byte shown as \x1b is written \\x1b,
// which a JSON reader turns back into the visible \x1b.
std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (const char c : shown_text(text)) {
        // Where char is signed, a UTF-8 byte such as 0xC3 would be negative and count as below
        // 0x20.
        const unsigned char byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {  // shown_text leaves none, but the object stays valid whatever it gets
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", byte);
            out += escape;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

void start_member(json_answer& answer, const char* key) {
    // A length of 1 means that only the opening brace stands, so the first member gets no comma.
    if (answer.text.size() > 1) answer.text += ", ";
    answer.text += quoted(key) + ": ";
}

std::string closed(const json_answer& object) { return object.text + "}"; }

}  // namespace

void json_member(json_answer& answer, const char* key, const std::string& value) {
    start_member(answer, key);
    answer.text += quoted(value);
}

// Without this overload a string literal would convert to bool rather than to std::string, and be
// written as true.
void json_member(json_answer& answer, const char* key, const char* value) {
    start_member(answer, key);
    answer.text += value != nullptr ? quoted(value) : "null";
}

void json_member(json_answer& answer, const char* key, long long value) {
    start_member(answer, key);
    answer.text += std::to_string(value);
}

void json_member(json_answer& answer, const char* key, unsigned long long value) {
    start_member(answer, key);
    answer.text += std::to_string(value);
}

void json_member(json_answer& answer, const char* key, double value) {
    start_member(answer, key);
    if (!std::isfinite(value)) {
        answer.text += "null";
        return;
    }
    char digits[32];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);  // the shortest that reads back
    // to_chars writes no terminating null, so result.ptr marks the end.
    answer.text.append(digits, result.ptr);
}

void json_member(json_answer& answer, const char* key, bool value) {
    start_member(answer, key);
    answer.text += value ? "true" : "false";
}

void json_member(json_answer& answer, const char* key, const json_answer& object) {
    start_member(answer, key);
    answer.text += closed(object);
}

void json_member(json_answer& answer, const char* key, const std::vector<json_answer>& objects) {
    start_member(answer, key);
    answer.text += "[";
    // An empty vector leaves [], so the key is present even with nothing to list.
    for (size_t i = 0; i < objects.size(); ++i) {
        if (i > 0) answer.text += ", ";
        answer.text += closed(objects[i]);
    }
    answer.text += "]";
}

void json_member(json_answer& answer, const char* key, const std::vector<std::string>& values) {
    start_member(answer, key);
    answer.text += "[";
    for (size_t i = 0; i < values.size(); ++i) {
        if (i > 0) answer.text += ", ";
        answer.text += quoted(values[i]);
    }
    answer.text += "]";
}

std::string json_text(const json_answer& answer) { return closed(answer) + "\n"; }
