// What the expression library's tokens say about one statement: the names
// it reads and assigns and where, whether it draws, and whether each of its
// parts assigns something.
#pragma once

#include <deque>
#include <string>
#include <vector>

namespace mu {
class ParserBase;
}

// A variable as one statement uses it, in the order the library reads.
struct name_use {
    std::string name;
    int position;
    bool assigned;  // the name is followed by "=": the statement assigns it
    int part = 0;   // the part of the statement it is in, parts separated by ',' and evaluated in turn
};

// What the library's tokens say about one statement.
struct statement_facts {
    std::vector<name_use> uses;
    std::vector<std::string> new_names;  // names of the user's own, first seen here
    bool draws = false;                  // calls a function that draws (rand)
    int part_assigning_nothing = -1;     // where a part separated by ',' assigns nothing
    int comparison = -1;                 // the first "==" of that part
};

// Reads the statement's tokens as the library reads them; throws the
// library's error at the first one it refuses. The parser learns the new
// names, which become variables in own_values.
void read_tokens(mu::ParserBase& parser, const std::string& text, std::deque<double>& own_values, statement_facts& facts);
