# What an install holds beside the programs, their manual pages and the
# page's engine (engine/add_engine.cmake).

set(TABLES_PACKAGE_NAME velumir-tables)
# The suite's shared files (the effects, the engine) and its documents.
set(TABLES_DATA_FOLDER ${CMAKE_INSTALL_DATADIR}/${TABLES_PACKAGE_NAME})
set(TABLES_DOC_FOLDER ${CMAKE_INSTALL_DATADIR}/doc/${TABLES_PACKAGE_NAME})

# The shipped effects, for tablegen -f and to start one's own from.
file(GLOB TABLES_EFFECT_FILES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/effects/*.eff)
install(FILES ${TABLES_EFFECT_FILES} DESTINATION ${TABLES_DATA_FOLDER}/effects)

# The shells' completions: the build writes each shell's files into
# completions/SHELL/ of the build folder, and every file there is installed
# where that shell looks, one row per shell. A shell whose folder the build
# did not make installs nothing.
set(TABLES_COMPLETION_FOLDERS
  "bash|${CMAKE_INSTALL_DATADIR}/bash-completion/completions"
  "zsh|${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions")
foreach(row ${TABLES_COMPLETION_FOLDERS})
  string(REPLACE "|" ";" row ${row})
  list(GET row 0 shell)
  list(GET row 1 destination)
  install(DIRECTORY ${CMAKE_BINARY_DIR}/completions/${shell}/ DESTINATION ${destination} OPTIONAL)
endforeach()

# The licences, in Debian's copyright format: the paragraphs of
# LICENSES/copyright.in, then each licence's text from its file, one row
# each (name | file, from the sources' folder).
set(TABLES_LICENCES
  "velumir-tables|LICENSES/velumir-tables.txt"
  "MIT|core/maths/musl/COPYRIGHT"
  "SunPro|LICENSES/sun-libm.txt"
  "BSD-2-clause|LICENSES/muparser.txt"
  "Zlib|LICENSES/zlib.txt"
  "Libpng|LICENSES/libpng.txt"
  "IJG|LICENSES/libjpeg-turbo-ijg.txt"
  "BSD-3-clause|LICENSES/libjpeg-turbo-bsd.txt")

# A licence's paragraph: "License: NAME", then the text with every line
# indented by one space and an empty line written " .".
function(tables_licence_paragraph name file result)
  file(READ ${PROJECT_SOURCE_DIR}/${file} text)
  string(REGEX REPLACE "[ \t]+\n" "\n" text "${text}")
  string(REGEX REPLACE "\n+$" "" text "${text}")
  string(REPLACE "\n" "\n " text "${text}")
  string(REPLACE "\n \n" "\n .\n" text "${text}")
  string(REPLACE "\n \n" "\n .\n" text "${text}")  # of empty lines in a row, the first took every other
  set(${result} "License: ${name}\n ${text}\n" PARENT_SCOPE)
endfunction()

set(TABLES_LICENCE_PARAGRAPHS "")
foreach(row ${TABLES_LICENCES})
  string(REPLACE "|" ";" row ${row})
  list(GET row 0 name)
  list(GET row 1 file)
  tables_licence_paragraph(${name} ${file} paragraph)
  string(APPEND TABLES_LICENCE_PARAGRAPHS "\n${paragraph}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${file})
endforeach()
string(STRIP "${TABLES_LICENCE_PARAGRAPHS}" TABLES_LICENCE_PARAGRAPHS)
configure_file(${PROJECT_SOURCE_DIR}/LICENSES/copyright.in ${CMAKE_BINARY_DIR}/copyright @ONLY)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${CMAKE_BINARY_DIR}/copyright DESTINATION ${TABLES_DOC_FOLDER})
