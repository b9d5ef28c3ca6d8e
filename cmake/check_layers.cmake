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
      endif()
    endforeach()
  endforeach()
endforeach()
if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "Includes across the layers:\n  ${text}")
endif()
