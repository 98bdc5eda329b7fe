# Web build set-up: the header-only libraries come from the host's /usr/include, each through its own
# folder so the host's C headers never shadow emscripten's. No tests or benchmarks run in the browser.
set(SNACK_HOST_HEADERS ${CMAKE_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${SNACK_HOST_HEADERS})
foreach(dir glm nlohmann stb)
  if(NOT EXISTS /usr/include/${dir})
    message(FATAL_ERROR "/usr/include/${dir} is missing: scripts/deps.sh installs it")
  endif()
  file(CREATE_LINK /usr/include/${dir} ${SNACK_HOST_HEADERS}/${dir} SYMBOLIC)
endforeach()
add_library(glm::glm INTERFACE IMPORTED)
target_include_directories(glm::glm SYSTEM INTERFACE ${SNACK_HOST_HEADERS})
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE ${SNACK_HOST_HEADERS})
set(SNACK_STB_INCLUDE_DIR ${SNACK_HOST_HEADERS} CACHE PATH "stb headers" FORCE)
set(SNACK_BUILD_TESTS OFF CACHE BOOL "" FORCE)
set(SNACK_BUILD_BENCH OFF CACHE BOOL "" FORCE)
# clang 14 has only <experimental/coroutine> (engine/coro.h picks it) and warns on each use of it.
target_compile_options(snack_warnings INTERFACE -Wno-deprecated-experimental-coroutine)
# Size first: -Oz and link-time optimisation across every library.
set(CMAKE_CXX_FLAGS_MINSIZEREL "-Oz -DNDEBUG" CACHE STRING "Flags of the web build" FORCE)
add_compile_options(-flto)
add_link_options(-flto)
