/*
 * Writes the whole HTML page as one string: the settings become a JSON object, and that object and
 * the title go into the embedded template in place of its marks. Text is escaped for the place it
 * lands in, as JSON for the data and as HTML for the title, while tables and pictures travel as
 * base64. No state is kept between calls. page_is_built() tells whether there is a template to
 * fill; studio_page() does not ask it, so a caller asks first.
 */
#include "studio_page.hpp"

#include <cstdio>

#include "page_rules.hpp"
#include <cstring>
#include <vector>

// The page itself with the engine inside, embedded at build time by
// embed_page.cmake; empty, and STUDIO_PAGE_BUILT false, without emscripten.
extern "C" const char STUDIO_TEMPLATE[];
extern "C" const bool STUDIO_PAGE_BUILT;

bool page_is_built() { return STUDIO_PAGE_BUILT && STUDIO_TEMPLATE[0] != '\0'; }

problem page_not_built(const char* program) {
    problem found;
    found.kind = problem_kind::page_not_built;
    found.word = program;
    return found;
}

// JSON's own two-byte escapes for the control characters that have one,
// so that the longest effect file of line ends or tabs stays within the
// page's bound; 0 for any other byte.
static char short_escape_letter(unsigned char c) {
    switch (c) {
        case '\b': return 'b';
        case '\t': return 't';
        case '\n': return 'n';
        case '\f': return 'f';
        case '\r': return 'r';
        default: return 0;
    }
}

std::string json_string(const std::string& text) {
    std::string out = "\"";
    out.reserve(text.size() + 2);
    for (size_t at = 0; at < text.size(); ++at) {
        const auto c = static_cast<unsigned char>(text[at]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (const char letter = short_escape_letter(c)) {
            out += '\\';
            out += letter;
        } else if (c < 0x20 || c == 0x7f || (c == '<' && text.compare(at, 4, "<!--") == 0)) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else if (c == '/' && at > 0 && text[at - 1] == '<') {
            out += "\\/";  // "<\/": no element ends here, and the text reads the same
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// The single quote is left alone, so the result fits between tags and in attributes in double
// quotes, not in single ones.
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

// One pass from left to right: the search goes on behind the mark in the template, and an inserted
// value is never searched. A page named @DATA@ thus keeps that name in its title. An @ that starts
// no known name is copied as it is.
std::string fill_placeholders(const std::string& page, const std::vector<placeholder>& values) {
    std::string out;
    out.reserve(page.size());
    size_t at = 0;
    for (size_t mark = page.find('@'); mark != std::string::npos; mark = page.find('@', at)) {
        out.append(page, at, mark - at);
        const placeholder* found = nullptr;
        for (const placeholder& value : values) {
            if (page.compare(mark, std::strlen(value.name), value.name) == 0) found = &value;
        }
        out += found != nullptr ? found->value : "@";
        at = mark + (found != nullptr ? std::strlen(found->name) : 1);
    }
    out.append(page, at, std::string::npos);
    return out;
}

std::string base64(const uint8_t* bytes, size_t size) {
    static const char DIGITS[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((size + 2) / 3 * 4);
    for (size_t i = 0; i < size; i += 3) {
        // Three bytes make four digits; missing bytes count as 0, and the digits that would hold
        // nothing else become =. The single byte 1 gives the chunk 0x010000, so the digits number
        // 0 and 16, then two =: AQ==.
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

namespace {

std::string number(double value) {
    char text[32];
    // 17 significant digits bring back the same double when read again: 0.1 is written as
    // 0.10000000000000001. The value must be finite, as JSON has no number for the others.
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

std::string effect_json(const page_effect& effect) {
    return "{\"text\":" + json_string(effect.text) + ",\"origin\":" + json_string(effect.origin) +
           ",\"byLine\":" + (effect.by_line ? "true" : "false") + ",\"path\":" + json_string(effect.path) + ",\"edges\":" + json_string(effect.edges) +
           ",\"rounding\":" + json_string(effect.rounding) + ",\"seed\":" + json_string(effect.seed) + "}";
}

std::string table_base64(const table_entries& table) {
    std::vector<uint8_t> bytes(table.size() * 2);
    for (size_t i = 0; i < table.size(); ++i) store_entry_bytes(&bytes[2 * i], table[i]);
    return base64(bytes.data(), bytes.size());
}

}  // namespace

problem studio_page(const page_settings& settings, std::string& page) {
    std::string data = "{\"name\":" + json_string(settings.name);
    // The tables, each with its name and frames; null for an effect page.
    std::string tables;
    for (const page_table& table : settings.tables) {
        // An empty string marks the first table, which opens the list; the ] is added below, and a
        // list that was never opened becomes null.
        tables += std::string(tables.empty() ? "[" : ",") + "{\"name\":" + json_string(table.name) + ",\"table\":\"" +
                  table_base64(*table.table) + "\",\"frames\":" + std::to_string(table.frames) + "}";
    }
    data += ",\"tables\":" + (tables.empty() ? std::string("null") : tables + "]");
    data += ",\"effect\":" + (settings.effect != nullptr ? effect_json(*settings.effect) : std::string("null"));
    // The start picture's grey cells, then its colours when it has them.
    std::vector<uint8_t> picture;
    if (settings.start != nullptr) picture = *settings.start;
    const bool colour = settings.start != nullptr && settings.start_colour != nullptr;
    // Grey and colours are encoded as one run, since encoding each alone could leave = in the
    // middle. Colours without a start picture are ignored.
    if (colour) picture.insert(picture.end(), settings.start_colour->begin(), settings.start_colour->end());
    data += ",\"picture\":";
    data += settings.start != nullptr ? "\"" + base64(picture.data(), picture.size()) + "\"" : "null";
    data += std::string(",\"colour\":") + (colour ? "true" : "false");
    data += ",\"order\":\"" + std::string(settings.order == row_order::bottom_up ? "bottom" : "top") + "\"";
    data += ",\"zoom\":" + std::to_string(settings.zoom) + ",\"fps\":" + std::to_string(settings.frames_per_second) +
            ",\"fullLength\":" + number(settings.full_length) + ",\"measure\":\"" +
            (settings.measure == offset_measure::straight ? "straight" : "short") + "\"}";
    page = fill_placeholders(STUDIO_TEMPLATE, {{"@TITLE@", html_text(settings.name)}, {"@DATA@", data}});
    // A page of exactly PAGE_SIZE_LIMIT bytes is already refused. Its size is noted before
    // page.clear(), so the problem can tell it while the caller is left with an empty page.
    if (page.size() < PAGE_SIZE_LIMIT) return no_problem();
    problem found;
    found.kind = problem_kind::page_too_large;
    found.number = static_cast<long long>(page.size());
    found.limit = static_cast<long long>(PAGE_SIZE_LIMIT);
    page.clear();
    return found;
}
