// A program's answer and summary as one JSON object (--json), written a
// member at a time in the order given. Names and texts are shown as the
// console shows them (escapes for control characters and bytes that are no
// UTF-8, shown_text), so the object is valid UTF-8 whatever a file's name
// holds; numbers that are not finite are null.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct json_answer {
    std::string text = "{";
};

void json_member(json_answer& answer, const char* key, const std::string& value);
void json_member(json_answer& answer, const char* key, const char* value);
void json_member(json_answer& answer, const char* key, long long value);
void json_member(json_answer& answer, const char* key, unsigned long long value);  // a seed, to 2^64 - 1
void json_member(json_answer& answer, const char* key, double value);
void json_member(json_answer& answer, const char* key, bool value);
void json_member(json_answer& answer, const char* key, const json_answer& object);
void json_member(json_answer& answer, const char* key, const std::vector<json_answer>& objects);
void json_member(json_answer& answer, const char* key, const std::vector<std::string>& values);
// Integer types other than long long, exactly.
template <class Integer>
void json_member_integer(json_answer& answer, const char* key, Integer value) {
    json_member(answer, key, static_cast<long long>(value));
}

// The object, closed, with a line feed.
std::string json_text(const json_answer& answer);
