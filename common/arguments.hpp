// Reading the command line: numbers, switches and the program's own name.
//
// Two styles live side by side, on purpose:
// - spacegen, smokegen, hurricanegen, tablemix and tablepreview take
//   switches glued to their letter anywhere among the arguments
//   (extract_switch) and numbers that are never refused (read_number,
//   clamped). That is how these programs have always read their command
//   lines, and scripts rely on it, -c.tab being a switch included.
// - A new program reads its options with getopt ("-w clamp" or "-wclamp",
//   options first, "--" ends them) and its numbers strictly: a clear line and
//   status 1 for "abc" or "1.5x" (see tablegen, tableconvert). A mistyped
//   number there is a mistake worth saying, not a value to clamp.
#pragma once

#include <cstdint>

// Reads a decimal number the way every program reads its numeric arguments:
// leading white space, one optional sign, digits gathered in 32 bits with
// wrap-around, the low 16 bits returned as a signed value. Never refuses a
// text; one without digits gives 0.
int16_t read_number(const char* text);

// Clamps value into low..high, raising first and then lowering.
int16_t clamp_number(int16_t value, int16_t low, int16_t high);

// The program's word behind its last backslash, or the whole word. Only the
// backslash counts, not "/": the usage lines have always shown the name that
// way, and the tests pin it. Do not "fix" it.
const char* program_base_name(const char* path);

// The argument count as the programs keep it, a signed 16-bit value. A count
// beyond that range gives 0, which every program answers with its usage
// text: no word is ever dropped.
int16_t argument_count(int argc);

// Removes every argument that is "-" followed by letter (entry 0 is never
// examined) and lowers count. text is set to what follows the letter in the
// last such argument, or to nullptr when there was none.
void extract_switch(int16_t& count, char** arguments, char letter, const char*& text);
