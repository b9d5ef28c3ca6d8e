# The core that the programs and the page share: the statements of
# tablegen, the edge and rounding rules, the animation model and flow map of
# tablepreview, and the table's constants (common/table.hpp, a header).
# None of it opens a file, writes to the console or handles a signal, so it
# compiles natively for the programs (the static library tables_core) and
# with emscripten for the page's engine (engine/CMakeLists.txt). A new
# source of the core is listed here once, for both.
set(TABLES_CORE_SOURCES
  common/source_cells.cpp
  tablegen/effect.cpp
  tablepreview/preview_model.cpp)
set(TABLES_CORE_INCLUDES common tablegen tablepreview)
