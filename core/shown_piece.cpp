#include "shown_piece.hpp"

#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>

namespace {

// The length of the well-formed UTF-8 sequence at `at`, 0 when there is none.
size_t utf8_length(const char* text, size_t length, size_t at) {
    const auto byte = [&](size_t i) { return i < length ? static_cast<unsigned char>(text[i]) : 0u; };
    const unsigned lead = byte(at);
    const auto continues = [&](size_t i, unsigned low, unsigned high) { return byte(i) >= low && byte(i) <= high; };
    if (lead >= 0xc2 && lead <= 0xdf) return continues(at + 1, 0x80, 0xbf) ? 2 : 0;
    if (lead >= 0xe0 && lead <= 0xef) {
        const unsigned low = lead == 0xe0 ? 0xa0 : 0x80, high = lead == 0xed ? 0x9f : 0xbf;
        return continues(at + 1, low, high) && continues(at + 2, 0x80, 0xbf) ? 3 : 0;
    }
    if (lead >= 0xf0 && lead <= 0xf4) {
        const unsigned low = lead == 0xf0 ? 0x90 : 0x80, high = lead == 0xf4 ? 0x8f : 0xbf;
        return continues(at + 1, low, high) && continues(at + 2, 0x80, 0xbf) && continues(at + 3, 0x80, 0xbf) ? 4 : 0;
    }
    return 0;
}

// Code points a terminal would act on or not show: the C1 controls, the
// byte-order mark, and the marks that reorder or hide text.
bool is_invisible(uint32_t code) {
    return (code >= 0x80 && code <= 0x9f) || code == 0x61c || (code >= 0x200b && code <= 0x200f) ||
           (code >= 0x2028 && code <= 0x202e) || (code >= 0x2060 && code <= 0x2069) || code == 0xfeff;
}

// The columns a terminal gives a visible code point, as the C library's
// wcwidth says in a UTF-8 locale: none for the marks that combine with the
// character before, two for wide characters (East Asian scripts, emoji).
// One when the library knows no width for it.
// Made on first use, without a function-local static: its guard would load
// the C++ runtime into the programs that do without it.
locale_t utf8_locale = static_cast<locale_t>(nullptr);
bool utf8_locale_tried = false;

size_t terminal_columns(uint32_t code) {
    if (!utf8_locale_tried) {
        utf8_locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
        utf8_locale_tried = true;
    }
    const locale_t utf8 = utf8_locale;
    if (utf8 == static_cast<locale_t>(nullptr)) return 1;
    const locale_t before = uselocale(utf8);
    const int columns = wcwidth(static_cast<wchar_t>(code));
    uselocale(before);
    return columns < 0 ? 1 : static_cast<size_t>(columns);
}

uint32_t code_point(const char* text, size_t at, size_t length) {
    const auto byte = [&](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(text[at + i])); };
    if (length == 2) return ((byte(0) & 0x1f) << 6) | (byte(1) & 0x3f);
    if (length == 3) return ((byte(0) & 0x0f) << 12) | ((byte(1) & 0x3f) << 6) | (byte(2) & 0x3f);
    return ((byte(0) & 0x07) << 18) | ((byte(1) & 0x3f) << 12) | ((byte(2) & 0x3f) << 6) | (byte(3) & 0x3f);
}

void add_hex_escape(shown_piece& piece, unsigned char byte) {
    std::snprintf(piece.text + piece.size, sizeof piece.text - piece.size, "\\x%02x", byte);
    piece.size += 4;
}

void set_text(shown_piece& piece, const char* text, size_t size) {
    std::memcpy(piece.text, text, size);
    piece.text[size] = '\0';
    piece.size = size;
}

}  // namespace

shown_piece show_piece(const char* text, size_t length, size_t at) {
    shown_piece piece{};
    const auto byte = static_cast<unsigned char>(text[at]);
    piece.consumed = 1;
    if (byte >= 0x20 && byte < 0x7f) {
        set_text(piece, text + at, 1);
        piece.columns = 1;
        return piece;
    }
    const char* escape = nullptr;
    switch (byte) {
        case 0: escape = "\\0"; break;
        case '\t': escape = "\\t"; break;
        case '\n': escape = "\\n"; break;
        case '\r': escape = "\\r"; break;
        default: break;
    }
    if (escape != nullptr) {
        set_text(piece, escape, 2);
    } else if (byte < 0x80) {
        add_hex_escape(piece, byte);
    } else if (const size_t sequence = utf8_length(text, length, at); sequence == 0) {
        add_hex_escape(piece, byte);
    } else {
        const uint32_t code = code_point(text, at, sequence);
        piece.consumed = sequence;
        if (is_invisible(code)) {
            for (size_t i = 0; i < sequence; ++i) add_hex_escape(piece, static_cast<unsigned char>(text[at + i]));
        } else {
            set_text(piece, text + at, sequence);
            piece.columns = terminal_columns(code);
            return piece;
        }
    }
    piece.columns = piece.size;
    return piece;
}
