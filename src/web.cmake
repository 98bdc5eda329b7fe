# Browser build (emscripten): the game as a site in the build tree, and the lab for node.
# Included from src/CMakeLists.txt when the toolchain is emscripten.

# The browser transport replaces libcurl's behind the same engine/web.h.
set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/engine/web.cpp PROPERTIES HEADER_FILE_ONLY ON)
target_sources(snack_engine PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/platform/web/web_requests.cpp)
target_link_options(snack_engine INTERFACE -sFETCH=1 -sFETCH_SUPPORT_INDEXEDDB=0)

# The lab under node: real files for --data-dir, exceptions for its script parser, no browser.
target_compile_options(snack_lab_core PRIVATE -fexceptions)
target_link_options(snackstack-lab PRIVATE -fexceptions -sNODERAWFS=1 -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=1
                    -sENVIRONMENT=node)
