// Shell completions made from a program's option rows (option_rows.hpp):
// bash's, and zsh's where its completion system is installed. A table
// completes to .tab files and to the words that stand for tables.
#pragma once

#include <string>

#include "option_rows.hpp"

// The words that stand for tables (identity, flip-x, fold-xy, ...),
// blank-separated: what a table completes to besides .tab files.
std::string table_word_list();

// A bash script that defines _NAME and `complete -F _NAME NAME`.
std::string bash_completion(const program_options& options);
// A zsh completion function file (#compdef NAME).
std::string zsh_completion(const program_options& options);
