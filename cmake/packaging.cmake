# What an install holds beside the programs, their manual pages and the
# page's engine (engine/add_engine.cmake), and the Debian package of it all,
# made by CPack from the build folder:
#
#   cmake --build build/release --target package   # build/release/velumir-tables_VERSION_ARCH.deb
#
# tests/check_package.sh makes the package, runs lintian on it, installs and
# removes it in a scratch root and runs every program it installed.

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
  "BSD-3-clause|LICENSES/libjpeg-turbo-bsd.txt"
  "LGPL-2.1+|LICENSES/gnu-libc.txt")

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

# The Debian package. Its dependencies are what dpkg-shlibdeps finds the
# programs and the video module linked with.
set(TABLES_PACKAGE_MAINTAINER "VELUMIR table tools maintainers <tables@velumir.example>"
    CACHE STRING "The Debian package's maintainer, as \"Name <address>\"")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${TABLES_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${TABLES_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "make, combine, convert and preview VELUMIR table files")
set(CPACK_PACKAGE_DESCRIPTION
"VELUMIR moves the pixels of a 320 x 204 picture every frame by a table
that names, for every cell, the cell whose pixel it takes. These programs
make such tables from their own designs, from formulas and from footage,
combine them, convert them from and to the files of other tools, and
preview them as flow maps, animations and pages that run in a browser.")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
# No maintainer scripts, so that the package installs into any root.
# CPack would write a postinst and a postrm that run ldconfig for any
# shared object under /usr/lib, here the video module that tablepreview
# opens by its path, which ld.so's cache has no part in. Naming scripts of
# those names that are not there keeps it from writing them: it leaves out
# a control file that is missing, with a warning ("missing file") for each.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_BINARY_DIR}/no-maintainer-scripts/postinst
                                       ${CMAKE_BINARY_DIR}/no-maintainer-scripts/postrm)
# The library (lib/): its soname in a shlibs file, and ld.so's cache made
# anew by dpkg's trigger, not by a script. The Python module (python/)
# depends on the interpreter it was built for.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
list(APPEND CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/lib/debian/triggers)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${TABLES_PYTHON_PACKAGE_DEPENDS}")
# Debian's manual pages and long documents are compressed, and a package
# has a changelog: done in the package's files before they are packed.
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/debian_files.cmake)
set(CPACK_TABLES_DOC_FOLDER ${TABLES_DOC_FOLDER})
set(CPACK_TABLES_MAN_FOLDER ${CMAKE_INSTALL_MANDIR})
set(CPACK_TABLES_LINTIAN_OVERRIDES ${PROJECT_SOURCE_DIR}/cmake/lintian-overrides)
# The target package_source packs the sources, less git's files, the
# build folders and the samples.
set(CPACK_SOURCE_GENERATOR TXZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/\\\\.git$" "/build/" "/samples/")
include(CPack)
