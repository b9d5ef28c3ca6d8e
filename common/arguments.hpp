// Reading the command line: numbers, switches and the program's own name.
#pragma once

#include <cstdint>

// Reads a decimal number the way every program reads its numeric arguments:
// leading white space, one optional sign, digits gathered in 32 bits with
// wrap-around, the low 16 bits returned as a signed value. Never refuses a
// text; one without digits gives 0.
int16_t read_number(const char* text);

// Clamps value into low..high, raising first and then lowering.
int16_t clamp_number(int16_t value, int16_t low, int16_t high);

// The program's word behind its last backslash, or the whole word.
const char* program_base_name(const char* path);

// The argument count as the programs keep it, a signed 16-bit value. A count
// beyond that range gives 0, which every program answers with its usage
// text: no word is ever dropped.
int16_t argument_count(int argc);

// Removes every argument that is "-" followed by letter (entry 0 is never
// examined) and lowers count. text is set to what follows the letter in the
// last such argument, or to nullptr when there was none.
void extract_switch(int16_t& count, char** arguments, char letter, const char*& text);
