/*
 * Builds the viewer page by filling three placeholders in the embedded template. viewer_page packs
 * the table, the optional start picture and the settings into one JSON object, while model_json
 * writes the constants, palette and wheel into another. Each text is escaped for the place it goes
 * to before fill_placeholders puts it in, since nothing is escaped afterwards.
 */
#include "viewer_page.hpp"

#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

// The page itself, embedded at build time from viewer.html.
extern "C" const char VIEWER_TEMPLATE[];

namespace {

// Seventeen significant digits let a double be read back exactly. The value must be finite,
// because JSON has no infinity or NaN.
std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

std::string triple(const std::array<double, 3>& colour) {
    return "[" + number(colour[0]) + "," + number(colour[1]) + "," + number(colour[2]) + "]";
}

// to_string takes the bytes as integers, so they come out as digits and not as characters.
std::string triple(uint8_t r, uint8_t g, uint8_t b) {
    return "[" + std::to_string(r) + "," + std::to_string(g) + "," + std::to_string(b) + "]";
}

// A JSON string that is also safe inside a script element: no "</script>".
std::string json_string(const std::string& text) {
    std::string out = "\"";
    // Unsigned, because a signed char of 0x80 or more would be negative, pass the test for control
    // characters and break UTF-8 text.
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == '<' || c == '>' || c == '&') {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// Works character by character on the input, so the '&' of an entity written here is not escaped
// again. The result suits element text and double-quoted attributes.
std::string html_text(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '&': out += "&amp;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

std::string model_json() {
    std::string json = "{\"width\":" + std::to_string(TABLE_WIDTH) + ",\"height\":" + std::to_string(TABLE_HEIGHT);
    json += ",\"fadeDivisor\":" + std::to_string(FADE_DIVISOR) + ",\"waveSines\":[";
    for (size_t i = 0; i < std::size(WAVE_SINES); ++i) {
        // The comma goes before each element but the first, as JSON allows none after the last.
        if (i > 0) json += ",";
        json += "{\"columns\":" + number(WAVE_SINES[i].columns) + ",\"frames\":" + number(WAVE_SINES[i].frames) +
                ",\"weight\":" + number(WAVE_SINES[i].weight) + "}";
    }
    json += "],\"waveBase\":" + number(WAVE_BASE) + ",\"waveSwing\":" + number(WAVE_SWING) +
            ",\"waveHalfThickness\":" + std::to_string(WAVE_HALF_THICKNESS) + ",\"palette\":[";
    const palette fire = fire_palette();
    // The position in the list is the brightness, so the 256 colours must stay in order.
    for (size_t i = 0; i < fire.size(); ++i) {
        if (i > 0) json += ",";
        json += triple(fire[i][0], fire[i][1], fire[i][2]);
    }
    json += "],\"wheel\":[";
    const auto& wheel = flow_wheel();
    for (size_t i = 0; i < wheel.size(); ++i) {
        if (i > 0) json += ",";
        json += triple(wheel[i]);
    }
    json += "],\"legendRadius\":" + std::to_string(LEGEND_RADIUS) + ",\"legendMargin\":" + std::to_string(LEGEND_MARGIN) +
            ",\"legendRing\":" + triple(LEGEND_RING.r, LEGEND_RING.g, LEGEND_RING.b) +
            ",\"flowDarker\":" + number(FLOW_DARKER) + ",\"fullColourShare\":" + number(FULL_COLOUR_SHARE) +
            ",\"leastFullLength\":" + number(LEAST_FULL_LENGTH) + ",\"greyWeights\":" + triple({GREY_WEIGHTS[0], GREY_WEIGHTS[1], GREY_WEIGHTS[2]}) + "}";
    return json;
}

// Holds the name as a bare pointer, so the text must outlive the struct; viewer_page passes
// literals.
struct placeholder {
    const char* name;  // as it stands in the page, @NAME@
    std::string value;
};

// Fills every placeholder in one pass over the page: what a value brings
// (a table called @DATA@.tab, data that happens to spell a name) is never
// read again, so it can neither create nor fill another placeholder.
std::string fill_placeholders(const std::string& page, const std::vector<placeholder>& values) {
    std::string out;
    // Everything in the page before this position has already been copied or replaced.
    size_t at = 0;
    for (size_t mark = page.find('@'); mark != std::string::npos; mark = page.find('@', at)) {
        out.append(page, at, mark - at);
        const placeholder* found = nullptr;
        for (const placeholder& value : values) {
            // Near the end of the page compare sees a shorter piece, which simply does not match.
            // If two names matched, the later one in the list would win.
            if (page.compare(mark, std::char_traits<char>::length(value.name), value.name) == 0) found = &value;
        }
        // An '@' that starts no name is copied and the search goes on one character later. In
        // "x@@DATA@" the first '@' stays and the second opens the placeholder.
        out += found != nullptr ? found->value : "@";
        at = mark + (found != nullptr ? std::char_traits<char>::length(found->name) : 1);
    }
    out.append(page, at, std::string::npos);
    return out;
}

}  // namespace

std::string base64(const uint8_t* bytes, size_t size) {
    static const char DIGITS[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Each started group of three bytes takes four digits: 4 bytes need 8.
    out.reserve((size + 2) / 3 * 4);
    for (size_t i = 0; i < size; i += 3) {
        // Bytes past the end count as zero bits, and '=' below marks them as absent. The single
        // byte 0x4D becomes "TQ=="; no bytes give an empty string.
        const uint32_t chunk = static_cast<uint32_t>(bytes[i]) << 16 |
                               (i + 1 < size ? static_cast<uint32_t>(bytes[i + 1]) << 8 : 0u) |
                               (i + 2 < size ? static_cast<uint32_t>(bytes[i + 2]) : 0u);
        out += DIGITS[(chunk >> 18) & 63];
        out += DIGITS[(chunk >> 12) & 63];
        out += i + 1 < size ? DIGITS[(chunk >> 6) & 63] : '=';
        out += i + 2 < size ? DIGITS[chunk & 63] : '=';
    }
    return out;
}

std::string viewer_page(const table_entries& table, const viewer_settings& settings) {
    std::vector<uint8_t> bytes(table.size() * 2);
    for (size_t i = 0; i < table.size(); ++i) store_entry_bytes(&bytes[2 * i], table[i]);
    // The table name can hold characters that need escaping. The base64 text cannot, since its
    // digits include neither quote nor backslash, so plain quotes are enough.
    std::string data = "{\"name\":" + json_string(settings.table_name) + ",\"table\":\"" + base64(bytes.data(), bytes.size()) +
                       "\",\"picture\":";
    data += settings.start != nullptr ? "\"" + base64(settings.start->data(), settings.start->size()) + "\"" : "null";
    data += ",\"order\":\"" + std::string(settings.order == row_order::bottom_up ? "bottom" : "top") + "\"";
    // A full_length of 0 is handed on unchanged, so the page itself has to put the longest offset
    // in its place.
    data += ",\"zoom\":" + std::to_string(settings.zoom) + ",\"fps\":" + std::to_string(settings.frames_per_second) +
            ",\"fullLength\":" + std::to_string(settings.full_length) + "}";
    // The name appears twice under different rules: as HTML text in the title and as a JSON string
    // within the data.
    return fill_placeholders(VIEWER_TEMPLATE, {{"@TITLE@", html_text(settings.table_name)},
                                               {"@MODEL@", model_json()},
                                               {"@DATA@", data}});
}
