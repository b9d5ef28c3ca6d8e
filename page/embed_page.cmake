# Writes the page into a C++ source file as one string, so that tablegen
# and tablepreview carry it and write it without any file beside it. The
# page's source is several files in page/: the template (TEMPLATE), which
# names each of the others where it goes as @PART:NAME@ (its style, its
# scripts, the workers' script), and the engine: its script (ENGINE) in
# place of @ENGINE@ and its compressed WebAssembly as base64 (ENGINE_WASM)
# in place of @ENGINE_WASM@, and the WebM muxer (WEBM_MUXER, an npm
# package) in place of @WEBM_MUXER@. Without ENGINE (no emscripten at build time)
# the string is empty and STUDIO_PAGE_BUILT false: the programs then say
# that the page was not built.
# The policies first: without them "@ENGINE@" below would be read as a
# variable reference.
cmake_minimum_required(VERSION 3.25)
set(built false)
set(page "")

# Fails when `text` (from `source`) holds one of the clashes.
function(refuse_clashes source text)
  foreach(clash ${ARGN})
    string(FIND "${text}" "${clash}" at)
    if(NOT at EQUAL -1)
      message(FATAL_ERROR "${source} holds \"${clash}\", which the page cannot carry")
    endif()
  endforeach()
endfunction()

# Every @PART:NAME@ of the page in place, from the file NAME beside the
# template: a script must not end its element, a style neither, and no
# part may hold the engine's placeholders or the raw string's delimiter.
function(put_parts_in page_variable)
  set(text "${${page_variable}}")
  get_filename_component(folder ${TEMPLATE} DIRECTORY)
  string(REGEX MATCHALL "@PART:[A-Za-z0-9_.]+@" marks "${text}")
  list(REMOVE_DUPLICATES marks)
  foreach(mark ${marks})
    string(REGEX REPLACE "^@PART:(.*)@$" "\\1" name "${mark}")
    file(READ ${folder}/${name} part)
    refuse_clashes(${folder}/${name} "${part}" "</script" "</style" "@ENGINE" "@PART:" ")STUDIOPAGE\"")
    string(REPLACE "${mark}" "${part}" text "${text}")
  endforeach()
  set(${page_variable} "${text}" PARENT_SCOPE)
endfunction()

if(ENGINE)
  file(READ ${ENGINE} engine)
  # The script must not end its element, nor hold a placeholder that the
  # program fills when it writes the page.
  refuse_clashes(${ENGINE} "${engine}" "</script" "@TITLE@" "@DATA@" ")STUDIOPAGE\"")
  file(READ ${TEMPLATE} page)
  refuse_clashes(${TEMPLATE} "${page}" ")STUDIOPAGE\"")
  put_parts_in(page)
  # The WebM muxer, an npm package, or in its place a muxer that is none.
  set(muxer "var WebMMuxer = null;")
  if(WEBM_MUXER)
    file(READ ${WEBM_MUXER} muxer)
    refuse_clashes(${WEBM_MUXER} "${muxer}" "</script" "@TITLE@" "@DATA@" "@ENGINE" "@PART:" ")STUDIOPAGE\"")
  endif()
  string(REPLACE "@WEBM_MUXER@" "${muxer}" page "${page}")
  file(READ ${ENGINE_WASM} wasm)
  string(REPLACE "@ENGINE_WASM@" "${wasm}" page "${page}")
  string(REPLACE "@ENGINE@" "${engine}" page "${page}")
  set(built true)
endif()
file(WRITE ${OUTPUT} "// Made from page/studio.html, its parts and the engine by embed_page.cmake; do not edit.
extern \"C\" const bool STUDIO_PAGE_BUILT;
extern \"C\" const bool STUDIO_PAGE_BUILT = ${built};
extern \"C\" const char STUDIO_TEMPLATE[];
extern \"C\" const char STUDIO_TEMPLATE[] = R\"STUDIOPAGE(${page})STUDIOPAGE\";
")
