#include "program_frame.hpp"

std::string option_problem(int result, int option) {
    const char letter = static_cast<char>(option);
    if (result == ':') return std::string("*** Option -") + letter + " needs a value\n";
    return std::string("*** Unknown option -") + letter + "\n";
}
