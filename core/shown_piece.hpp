// One character of a text as a terminal (or the page) shows it: printable
// ASCII and visible UTF-8 as they are; control characters, bytes that are
// no UTF-8 and the marks that hide or reorder text as escapes (\x1b, \r,
// \0, \xe2\x80\xae). Plain C, no allocation: the four oldest programs show
// the names they echo through it without loading the C++ runtime, and every
// other program's text goes through it too, so a planted name can neither
// set a terminal's title nor hide what it is.
#pragma once

#include <cstddef>

struct shown_piece {
    char text[17];    // the piece, NUL-terminated: at most four \xNN escapes
    size_t size;      // its bytes
    size_t columns;   // the terminal columns it takes
    size_t consumed;  // the bytes of the text it stands for
};

// The piece at `at` (< length) of the text's `length` bytes.
shown_piece show_piece(const char* text, size_t length, size_t at);
