# The core that the programs and the page share, all in this folder: the
# table's constants and entry bytes (table.hpp), the edge and rounding rules
# (source_cells), the statements (statement_text: reading the text;
# shown_text: showing it; statement_names: every name a statement may use,
# one row each; effect_numbers, effect_parser, effect_tokens, effect_checks
# and effect: their numbers, the expression library's binding, what its
# tokens say, the checks, and the compiled effect; motion: the motion and
# its summary), the animation and flow model (preview_model) and the algebra
# of tables (table_algebra.hpp: the grid, composing and comparing in
# table_algebra, then one file an idea: inverse, moves, motions, masks,
# source fields, period) and the words its operations take (operation_words,
# for tablemath and the page). None of it
# opens a file, writes to the console or handles a signal, and it includes
# nothing of ours from outside this folder (the build checks), so it
# compiles natively for the programs (the static library tables_core) and
# with emscripten for the page's engine (engine/CMakeLists.txt). A new source
# of the core is listed here once, for both; paths are relative to core/.
# The texts of the suite are a library of their own natively (tables_text):
# how one character is shown (shown_piece) and the problems' one table of
# texts and its composer (problem_text) are plain C that the four oldest
# programs use for what they print, so they link nothing else of the core;
# the problem type (problem) and shown text (shown_text) are there too, for
# every layer that reports problems.
# The table's constants, cell index, entry bytes and the words that stand
# for tables: headers alone (tables_grid), which every layer may include.
set(TABLES_GRID_HEADERS table.hpp table_words.hpp)
set(TABLES_TEXT_SOURCES shown_piece.cpp problem_text.cpp problem.cpp shown_text.cpp)
# The generators' cell models and the one random source: plain C++ that
# the three generators and tablemix link alone (tables_cells), loading no
# C++ runtime; the generators' whole tables (generator_tables), which the
# page, the library and the tests hold in memory, are there too: a program
# links only the objects it calls.
set(TABLES_CELL_SOURCES random15.cpp speed_jitter.cpp space_cell.cpp smoke_cell.cpp hurricane_cell.cpp generator_tables.cpp)
set(TABLES_CORE_SOURCES
  ${TABLES_TEXT_SOURCES}
  ${TABLES_CELL_SOURCES}
  numbers.cpp
  source_cells.cpp
  statement_text.cpp
  statement_names.cpp
  effect_numbers.cpp
  effect_parser.cpp
  effect_tokens.cpp
  effect_checks.cpp
  effect.cpp
  motion.cpp
  grid_fitting.cpp
  preview_model.cpp
  operation_words.cpp
  table_algebra.cpp
  table_inverse.cpp
  table_moves.cpp
  table_motions.cpp
  table_masks.cpp
  source_fields.cpp
  table_period.cpp)
