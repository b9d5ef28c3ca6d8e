// What every reader of pictures says of a picture it cannot read: one of
// the pictures' rows (problem_table.hpp), which names the picture by its
// role and file, filled in by the caller that knows them, its kind (PNG or
// JPEG) and the decoder's own words.
#pragma once

#include <string>

#include "problem.hpp"

enum class picture_kind { png, jpeg };
// "PNG" or "JPEG", as the problems name a picture's kind.
const char* picture_kind_word(picture_kind kind);

// A problem of the pictures' rows with no role or file yet, the kind's
// word in place.
problem picture_problem(problem_kind kind, picture_kind picture);

// What a picture's problem says after its role and name ("is no readable
// PNG (...)"), for a caller that names the picture in words of its own.
std::string picture_problem_words(problem found);
