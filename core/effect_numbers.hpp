// The numbers of the statements, as the programs have always read them:
// the statements' own syntax, part of what users write (not the strict
// reading of the options' numbers, numbers.hpp).
#pragma once

// The number at the start of a text, for the expression library's token
// reader (its signature): a sign, digits with at most one '.', then 'e' or
// 'E' after a digit, a sign and digits, as the C++ library's stream reads
// one on glibc; the whole of it converted, correctly rounded, and refused
// when it is too large for a double or reaches the end of the text (the
// library puts a blank after every statement). 1 and the value, with the
// position moved past it, when there is one, else 0. The page's C++
// library reads more (0x10, inf, nan): one reading for both.
int read_statement_number(const char* text, int* position, double* value);

