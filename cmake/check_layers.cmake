# Fails when a file of one layer includes a header of ours from a layer
# above it (or beside it). Run by the build (the target check_layers) and by
# the tests: cmake -DSOURCE_DIR=... -P cmake/check_layers.cmake
#
# The layers, from the bottom, and what each may include besides itself:
#   core      nothing: no files, console or signals, native and WebAssembly
#   io        core
#   pictures  core, io
#   formats   core, io, pictures (the files of other tools, in memory)
#   common    core, io (the program frame)
#   page      core, io
#   engine    core, io, pictures, formats, page (the page's engine in WebAssembly, with the rules it shares with
#             the programs and the files of other tools as tableconvert reads them)
#   programs  all of the above and their own folder
# Tests, fuzz targets and benchmarks may include anything.
#
# The core is libraries of its own too (core/core_sources.cmake), and a
# layer that links only the small ones includes only their headers:
#   grid   the table's headers alone (TABLES_GRID_HEADERS)
#   text   how text is shown and the problems (TABLES_TEXT_SOURCES)
#   cells  the generators' formulas and the random source (TABLES_CELL_SOURCES)
#   all    the rest of the core
# io may include grid and text; common, the generators and tablemix grid,
# text and cells; within the core, grid's headers include grid's, text's
# grid's and text's, cells' grid's and cells'. Every other layer, the
# whole core.
cmake_minimum_required(VERSION 3.25)
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "check_layers.cmake needs -DSOURCE_DIR=<the project's folder>")
endif()
file(READ ${SOURCE_DIR}/CMakeLists.txt top)
string(REGEX MATCH "set\\(TABLES_PROGRAMS([^)]*)\\)" found "${top}")
string(REGEX REPLACE "[ \t\r\n]+" ";" programs "${CMAKE_MATCH_1}")
list(FILTER programs EXCLUDE REGEX "^$")

set(allowed_core core)
set(allowed_io core io)
set(allowed_pictures core io pictures)
set(allowed_formats core io pictures formats)
set(allowed_common core io common)
set(allowed_page core io page)
set(allowed_engine core io pictures formats page engine)
set(layers core io pictures formats common page engine ${programs})
foreach(program ${programs})
  set(allowed_${program} core io pictures formats common page ${program})
endforeach()

# Where each of our headers lives.
set(all_headers "")
foreach(layer ${layers})
  file(GLOB headers RELATIVE ${SOURCE_DIR}/${layer} ${SOURCE_DIR}/${layer}/*.hpp ${SOURCE_DIR}/${layer}/*.h)
  foreach(header ${headers})
    list(APPEND home_of_${header} ${layer})
    list(APPEND all_headers ${header})
  endforeach()
endforeach()

# Which of the core's libraries each of its headers belongs to.
file(READ ${SOURCE_DIR}/core/core_sources.cmake core_sources)
foreach(part TEXT CELL GRID)
  set(list_name TABLES_${part}_SOURCES)
  if(part STREQUAL "GRID")
    set(list_name TABLES_GRID_HEADERS)
  endif()
  string(REGEX MATCH "set\\(${list_name}([^)]*)\\)" found "${core_sources}")
  string(REGEX REPLACE "[ \t\r\n]+" ";" sources "${CMAKE_MATCH_1}")
  list(FILTER sources EXCLUDE REGEX "^$")
  set(${part}_sources ${sources})
endforeach()
file(GLOB core_headers RELATIVE ${SOURCE_DIR}/core ${SOURCE_DIR}/core/*.hpp)
foreach(header ${core_headers})
  string(REGEX REPLACE "\\.hpp$" ".cpp" source ${header})
  if(source IN_LIST TEXT_sources OR header STREQUAL "problem_table.hpp")
    set(core_part_of_${header} text)
  elseif(source IN_LIST CELL_sources)
    set(core_part_of_${header} cells)
  elseif(header IN_LIST GRID_sources)
    set(core_part_of_${header} grid)
  else()
    set(core_part_of_${header} all)
  endif()
endforeach()
set(core_parts_io grid text)
set(core_parts_common grid text cells)
foreach(light spacegen smokegen hurricanegen tablemix)
  set(core_parts_${light} grid text cells)
endforeach()
set(core_parts_grid grid)
set(core_parts_text grid text)
set(core_parts_cells grid cells)

set(faults "")
foreach(layer ${layers})
  file(GLOB files ${SOURCE_DIR}/${layer}/*.cpp ${SOURCE_DIR}/${layer}/*.hpp ${SOURCE_DIR}/${layer}/*.h)
  foreach(file ${files})
    file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line ${includes})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" header "${line}")
      get_filename_component(header_name ${header} NAME)
      if(NOT DEFINED home_of_${header_name})
        continue()  # not ours (a generated file, or a library's)
      endif()
      set(permitted FALSE)
      foreach(home ${home_of_${header_name}})
        if(home IN_LIST allowed_${layer})
          set(permitted TRUE)
        endif()
      endforeach()
      if(NOT permitted)
        file(RELATIVE_PATH shown ${SOURCE_DIR} ${file})
        list(APPEND faults "${shown} includes ${header} (${home_of_${header_name}}), above the ${layer} layer")
        continue()
      endif()
      # Within the core's libraries: the includer's part decides, for a
      # layer that links only the small ones, or a small one's own header.
      if(NOT "core" IN_LIST home_of_${header_name})
        continue()
      endif()
      set(parts "")
      set(who "the ${layer} layer")
      if(layer STREQUAL "core")
        get_filename_component(own ${file} NAME)
        string(REGEX REPLACE "\\.cpp$" ".hpp" own ${own})
        if(DEFINED core_part_of_${own} AND DEFINED core_parts_${core_part_of_${own}})
          set(parts ${core_parts_${core_part_of_${own}}})
          set(who "the core's ${core_part_of_${own}} part")
        endif()
      elseif(DEFINED core_parts_${layer})
        set(parts ${core_parts_${layer}})
      endif()
      if(parts AND NOT core_part_of_${header_name} IN_LIST parts)
        file(RELATIVE_PATH shown ${SOURCE_DIR} ${file})
        list(APPEND faults "${shown} includes ${header}, of the core's ${core_part_of_${header_name}} part, which ${who} does not link")
      endif()
    endforeach()
  endforeach()
endforeach()
if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "Includes across the layers:\n  ${text}")
endif()
