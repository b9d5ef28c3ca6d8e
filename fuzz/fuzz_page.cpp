// The page's filling on arbitrary names and statements: a value is never
// read again, so it can neither fill nor make a placeholder; a JSON string
// holds nothing that could end an element or open a comment inside the
// script element (no "</", no "<!--"), and reads back as the text; a name
// for HTML holds no markup.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "studio_page.hpp"

namespace {

// The text a JSON string of json_string() stands for: its escapes are
// \" \\ \/, the short ones of JSON's control characters (\b \f \n \r \t)
// and \u00XX only.
std::string read_back(const std::string& json) {
    if (json.size() < 2 || json.front() != '"' || json.back() != '"') std::abort();
    std::string text;
    for (size_t i = 1; i + 1 < json.size(); ++i) {
        const char c = json[i];
        if (c == '"') std::abort();  // unescaped: the string would end here
        if (c != '\\') {
            text += c;
            continue;
        }
        if (i + 2 >= json.size()) std::abort();
        const char kind = json[++i];
        const char* const shorts = "b\bf\fn\nr\rt\t";
        const char* short_escape = std::strchr(shorts, kind);
        if (kind == '"' || kind == '\\' || kind == '/') {
            text += kind;
        } else if (kind != '\0' && short_escape != nullptr && (short_escape - shorts) % 2 == 0) {
            text += short_escape[1];
        } else if (kind == 'u' && i + 4 < json.size() && json.compare(i + 1, 2, "00") == 0) {
            text += static_cast<char>(std::stoi(json.substr(i + 3, 2), nullptr, 16));
            i += 4;
        } else {
            std::abort();
        }
    }
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    const std::string input(reinterpret_cast<const char*>(data), size);
    // The first NUL byte (or the middle) splits the input into two values.
    const size_t split = input.find('\0') != std::string::npos ? input.find('\0') : size / 2;
    const std::string first = input.substr(0, split), second = input.substr(std::min(split + 1, size));

    const std::string filled =
        fill_placeholders("<@TITLE@>@DATA@@@TITLE@@DATA", {{"@TITLE@", first}, {"@DATA@", second}});
    if (filled != "<" + first + ">" + second + "@" + first + "@DATA") std::abort();

    const std::string json = json_string(first);
    for (char c : json) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) std::abort();
    }
    if (json.find("</") != std::string::npos || json.find("<!--") != std::string::npos) std::abort();
    if (read_back(json) != first) std::abort();

    const std::string html = html_text(second);
    if (html.find_first_of("<>\"") != std::string::npos) std::abort();
    for (size_t at = html.find('&'); at != std::string::npos; at = html.find('&', at + 1)) {
        const bool entity = html.compare(at, 4, "&lt;") == 0 || html.compare(at, 4, "&gt;") == 0 ||
                            html.compare(at, 5, "&amp;") == 0 || html.compare(at, 6, "&quot;") == 0;
        if (!entity) std::abort();
    }
    return 0;
}
