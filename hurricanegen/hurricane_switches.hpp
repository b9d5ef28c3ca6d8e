// hurricanegen's switches -s[x][y] and -c#:#, as extract_switch hands their
// texts back (nullptr when absent), applied to the defaults.
#pragma once

#include "hurricane_cell.hpp"

void apply_slowing_switch(hurricane_switches& switches, const char* text);
void apply_center_switch(hurricane_switches& switches, const char* text);
