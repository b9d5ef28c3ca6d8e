# Writes the page into a C++ source file as one string, so that tablegen
# and tablepreview carry it and write it without any file beside it: the
# template with the engine's script (ENGINE) in place of @ENGINE@ and its
# compressed WebAssembly as base64 (ENGINE_WASM) in place of @ENGINE_WASM@. Without
# ENGINE (no emscripten at build time) the string is empty and
# STUDIO_PAGE_BUILT false: the programs then say that the page was not built.
# The policies first: without them "@ENGINE@" below would be read as a
# variable reference.
cmake_minimum_required(VERSION 3.25)
set(built false)
set(page "")
if(ENGINE)
  file(READ ${ENGINE} engine)
  # The script must not end its element, nor hold a placeholder that the
  # program fills when it writes the page.
  foreach(clash "</script" "@TITLE@" "@DATA@" ")STUDIOPAGE\"")
    string(FIND "${engine}" "${clash}" at)
    if(NOT at EQUAL -1)
      message(FATAL_ERROR "${ENGINE} holds \"${clash}\", which the page cannot carry")
    endif()
  endforeach()
  file(READ ${TEMPLATE} page)
  string(FIND "${page}" ")STUDIOPAGE\"" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "${TEMPLATE} holds the raw string's delimiter")
  endif()
  file(READ ${ENGINE_WASM} wasm)
  string(REPLACE "@ENGINE_WASM@" "${wasm}" page "${page}")
  string(REPLACE "@ENGINE@" "${engine}" page "${page}")
  set(built true)
endif()
file(WRITE ${OUTPUT} "// Made from page/studio.html and the engine by embed_page.cmake; do not edit.
extern \"C\" const bool STUDIO_PAGE_BUILT;
extern \"C\" const bool STUDIO_PAGE_BUILT = ${built};
extern \"C\" const char STUDIO_TEMPLATE[];
extern \"C\" const char STUDIO_TEMPLATE[] = R\"STUDIOPAGE(${page})STUDIOPAGE\";
")
