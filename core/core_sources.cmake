# The core that the programs and the page share, all in this folder: the
# table's constants and entry bytes (table.hpp), the edge and rounding rules
# (source_cells), the statements (statement_text: reading the text;
# shown_text: showing it; effect: the expression binding and its checks;
# motion: the motion and its summary), the animation and flow model
# (preview_model) and the algebra of tables (table_algebra). None of it
# opens a file, writes to the console or handles a signal, and it includes
# nothing of ours from outside this folder (the build checks), so it
# compiles natively for the programs (the static library tables_core) and
# with emscripten for the page's engine (engine/CMakeLists.txt). A new source
# of the core is listed here once, for both; paths are relative to core/.
# shown_piece, how one character is shown, is plain C that the four oldest
# programs use for the names they echo: natively it is a library of its own
# (tables_text), so that they link nothing else of the core.
set(TABLES_TEXT_SOURCES shown_piece.cpp)
set(TABLES_CORE_SOURCES
  ${TABLES_TEXT_SOURCES}
  source_cells.cpp
  statement_text.cpp
  shown_text.cpp
  effect.cpp
  motion.cpp
  preview_model.cpp
  table_algebra.cpp)
