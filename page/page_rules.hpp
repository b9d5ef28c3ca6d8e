// The rules that the page shares with the programs that write it, in C++
// once: the page's engine compiles this file too, so that the page's
// script keeps no rule of its own. The names the page gives what it
// shows and downloads, the tablegen command line that makes its table,
// and the limits of its controls, which are those of the programs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "problem.hpp"

// tablegen reads effect files of at most this many bytes; the page
// refuses longer statements with the same line.
inline constexpr size_t MAX_EFFECT_FILE = 64 * 1024;
// "Effect file NAME is larger than 64 KiB".
problem effect_file_too_large(const std::string& name);

// The page's controls take what tablepreview's switches take.
inline constexpr int PAGE_MIN_ZOOM = 1;
inline constexpr int PAGE_MAX_ZOOM = 4;
inline constexpr int PAGE_MIN_FPS = 1;
inline constexpr int PAGE_MAX_FPS = 120;
// The page's first frame rate for a GIF delay of -d hundredths.
int page_fps_for_delay(int delay_hundredths);

// A page stays under 1.5 MB, small enough to send. The page and its engine
// take some 500 KB of it, up to some 800 KB as the engine grows; a table 174080 bytes (its 130560 in base64), a
// start picture 87040 in grey and 348160 in colour (its grey and its
// colours). That leaves room for three tables at least, of which a start picture
// takes half a table's room in grey and two in colour: so a viewer page
// runs a sequence of at most three tables, two with a start picture, one
// with a start picture in colour. (A test writes the largest of each.)
inline constexpr size_t PAGE_SIZE_LIMIT = 1500 * 1000;
inline constexpr int MOST_PAGE_TABLES = 3;
int most_page_tables(bool start_picture, bool in_colour);
// "A viewer page with a start picture runs at most 2 tables, not 3: ..."
// for a sequence longer than most_page_tables() allows; no problem when it
// is not.
problem too_many_page_tables(size_t tables, bool start_picture, bool in_colour);

// The table's name for statements from an effect file: whirl.eff gives
// whirl.tab (the file's last part, .eff in any case taken off); statements
// from -e give effect.tab.
std::string table_name_for_effect(const std::string& effect_file);
// The name the statements of a table download as: whirl.tab gives
// whirl.eff.
std::string effect_name_for_table(const std::string& table_name);

// The effect file's path as a command run beside the page names it: as
// given when the page is written into the folder the program runs in;
// behind one "../" for each folder of a plain relative path to the page
// (out/whirl.html and effects/whirl.eff give ../effects/whirl.eff); else
// (the page's path absolute, or through "." or "..") the effect's whole
// path, from `working_folder` (the program's) when it was given relative.
std::string effect_path_from_page(const std::string& effect_path, const std::string& page_path,
                                  const std::string& working_folder);

// A table name for what the statements make that is none of `taken` (the
// files the page read or was made from, compared by name): `wanted`
// itself when it is free, else NAME-2.tab, NAME-3.tab, ...
std::string free_table_name(const std::string& wanted, const std::vector<std::string>& taken);

// The name of a table that statements made: the effect's table name with
// the first eight hex digits of the table's FNV-1a hash (whirl.eff and a
// table give whirl-1a2b3c4d.tab), so that a command that writes it can
// only ever replace a file of the same name, which holds the same table;
// then NAME-2, ... while a name is one of `taken`.
std::string made_table_name(const std::string& effect_file, const uint8_t* table_bytes, size_t size,
                            const std::vector<std::string>& taken);
// FNV-1a of the bytes, eight hex digits, as the page and its checks hash
// tables and frames.
std::string fnv1a_hex(const uint8_t* bytes, size_t size);

// A word for a POSIX shell, as it is: bare when every byte is plain
// (letters, digits, _ . , : = + / -), else in single quotes, each ' as
// '\''; a word with a character that would not show as itself (a line
// end, a tab, an escape, a byte that is no UTF-8) is made by printf from
// escapes, "$(printf '...')", so that nothing the page offers to paste
// holds a control character.
std::string shell_word(const std::string& word);

// The tablegen run that makes the table of these statements: -f
// EFFECT_FILE when the statements are that file's (as the page was made
// from it), else -e TEXT; the switches, then the output, which never
// starts with '-' (./ goes before it).
struct tablegen_run {
    std::string text;
    std::string effect_file;  // empty: -e TEXT
    std::string edges = "wrap";
    std::string rounding = "nearest";
    std::string seed = "1";
    std::string output;
};
std::string tablegen_command(const tablegen_run& run);
