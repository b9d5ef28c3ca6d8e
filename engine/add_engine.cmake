# The page's engine in WebAssembly (engine/CMakeLists.txt), built from the
# main build as an external project with emscripten's toolchain file, so
# that none of the native options reach it. Optional: without emscripten
# every program still builds, and the build says in one line that the
# engine is not built. TABLES_ENGINE_JS names the module's script and
# TABLES_ENGINE_WASM its WebAssembly, or both are empty; the page (page/)
# embeds them.
set(TABLES_WASM_ENGINE AUTO CACHE STRING "Build the page's WebAssembly engine: AUTO (when emscripten is here), ON or OFF")
set_property(CACHE TABLES_WASM_ENGINE PROPERTY STRINGS AUTO ON OFF)

set(TABLES_ENGINE_JS "")
set(TABLES_ENGINE_WASM "")
find_program(TABLES_NODE NAMES node nodejs)
if(NOT TABLES_WASM_ENGINE STREQUAL "OFF")
  find_program(TABLES_EMCC emcc)
  set(emscripten_platform "")
  if(TABLES_EMCC)
    # /usr/bin/emcc leads into emscripten's own folder, which has the toolchain file.
    get_filename_component(emcc_real ${TABLES_EMCC} REALPATH)
    get_filename_component(emcc_folder ${emcc_real} DIRECTORY)
    find_file(TABLES_EMSCRIPTEN_TOOLCHAIN Emscripten.cmake
              PATHS ${emcc_folder}/cmake/Modules/Platform /usr/share/emscripten/cmake/Modules/Platform NO_DEFAULT_PATH)
  endif()
  if(TABLES_EMCC AND TABLES_EMSCRIPTEN_TOOLCHAIN AND TABLES_NODE)
    include(ExternalProject)
    set(engine_folder ${CMAKE_BINARY_DIR}/engine)
    ExternalProject_Add(velumir_engine
      SOURCE_DIR ${PROJECT_SOURCE_DIR}/engine
      BINARY_DIR ${engine_folder}
      CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${TABLES_EMSCRIPTEN_TOOLCHAIN}
                 -DCMAKE_CROSSCOMPILING_EMULATOR=${TABLES_NODE}
                 -DCMAKE_BUILD_TYPE=Release
                 -DTABLES_WARNINGS_AS_ERRORS=${TABLES_WARNINGS_AS_ERRORS}
      BUILD_ALWAYS ON  # the engine's own build knows when its sources changed
      INSTALL_COMMAND ""
      BUILD_BYPRODUCTS ${engine_folder}/velumir_engine.js ${engine_folder}/velumir_engine.wasm)
    set(TABLES_ENGINE_JS ${engine_folder}/velumir_engine.js)
    set(TABLES_ENGINE_WASM ${engine_folder}/velumir_engine.wasm)
    # Installed for scripts of one's own (node: openVelumirEngine(), see
    # engine_facade.js), the WebAssembly beside the script that reads it.
    install(FILES ${TABLES_ENGINE_JS} ${TABLES_ENGINE_WASM}
            DESTINATION ${CMAKE_INSTALL_DATADIR}/velumir-tables/engine)
  elseif(TABLES_WASM_ENGINE STREQUAL "ON")
    message(FATAL_ERROR "TABLES_WASM_ENGINE is ON, but emscripten (emcc, its toolchain file) or node is missing: run scripts/setup.sh")
  else()
    message(STATUS "No emscripten here: the page's WebAssembly engine is not built (scripts/setup.sh installs it)")
  endif()
endif()
