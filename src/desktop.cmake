# Desktop build: art registries, the GLES2 renderer, the SDL2 platform and the snackstack app with its install.
# Included from src/CMakeLists.txt; the SDL parts appear only where SDL2 and the GLES2 headers are found.

# The registries the game fills with its procedural art live in the engine layer.
target_sources(snack_engine PRIVATE ${CMAKE_CURRENT_LIST_DIR}/engine/mesh.cpp ${CMAKE_CURRENT_LIST_DIR}/engine/sprite.cpp)

find_path(SNACK_STB_INCLUDE_DIR stb/stb_truetype.h PATHS /usr/include /usr/local/include)
find_file(SNACK_DEJAVU_FONT NAMES DejaVuSans-Bold.ttf DejaVuSans.ttf
          PATHS /usr/share/fonts/truetype/dejavu /usr/share/fonts/dejavu /usr/share/fonts/TTF NO_DEFAULT_PATH)
if(NOT SNACK_DEJAVU_FONT)
  message(STATUS "DejaVu Sans not found at configure time: the game searches the usual places when it starts")
  set(SNACK_DEJAVU_FONT "")
endif()

# GL-free renderer parts: the camera projection, the frame's view of the scene, the font and the UI quads' culling.
if(TRUE)
  add_library(snack_render_core STATIC render/frame_math.cpp render/scene_view.cpp render/font.cpp render/font_check.cpp render/mipmaps.cpp render/ui_quads.cpp)
  target_include_directories(snack_render_core SYSTEM PRIVATE ${SNACK_STB_INCLUDE_DIR})
  target_compile_definitions(snack_render_core PRIVATE SNACK_FONT_PATH="${SNACK_DEJAVU_FONT}")
  target_link_libraries(snack_render_core PUBLIC snack_engine PRIVATE snack_warnings)
endif()

# The font's atlas, built at build time and written as the record render::Font takes (run under node in the
# browser build). The desktop game bakes the font the build found, so even its first start builds no atlas.
add_executable(snackstack-bake-atlas render/bake_atlas.cpp)
target_link_libraries(snackstack-bake-atlas PRIVATE snack_render_core snack_warnings)
if(EMSCRIPTEN)
  target_link_options(snackstack-bake-atlas PRIVATE -sNODERAWFS=1 -sENVIRONMENT=node -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=1)
endif()

# Desktop services that need no window: link opening and the data folder; the command line.
add_library(snack_platform_desktop_core STATIC platform/sdl/url_opener.cpp platform/sdl/data_dir.cpp)
target_link_libraries(snack_platform_desktop_core PUBLIC snack_engine PRIVATE snack_warnings)
add_library(snack_app_core STATIC app/app_args.cpp app/app_icon.cpp)
target_compile_definitions(snack_app_core PRIVATE SNACK_VERSION="${PROJECT_VERSION}")
target_link_libraries(snack_app_core PUBLIC snack_engine PRIVATE snack_board_rules snack_warnings)

find_package(SDL2 CONFIG QUIET)
find_path(SNACK_GLES2_INCLUDE_DIR GLES2/gl2.h)
if(NOT EMSCRIPTEN AND SDL2_FOUND AND TARGET SDL2::SDL2 AND SNACK_GLES2_INCLUDE_DIR AND TARGET snack_render_core)
  set(SNACK_DESKTOP ON CACHE INTERNAL "the desktop targets are built")
  add_library(snack_render STATIC render/gl.cpp render/renderer.cpp)
  target_include_directories(snack_render SYSTEM PUBLIC ${SNACK_GLES2_INCLUDE_DIR})
  target_link_libraries(snack_render PUBLIC snack_render_core PRIVATE snack_warnings)

  add_library(snack_platform_sdl STATIC platform/sdl/sdl_platform.cpp platform/sdl/x11_window.cpp)
  target_link_libraries(snack_platform_sdl PUBLIC snack_platform_desktop_core PRIVATE SDL2::SDL2 snack_warnings)

  set(SNACK_BAKED_DIR ${CMAKE_CURRENT_BINARY_DIR}/baked)
  set(SNACK_BAKED_ATLAS_CPP ${SNACK_BAKED_DIR}/baked_atlas.cpp)
  if(SNACK_DEJAVU_FONT)
    add_custom_command(OUTPUT ${SNACK_BAKED_DIR}/font.atlas
      COMMAND ${CMAKE_COMMAND} -E make_directory ${SNACK_BAKED_DIR}
      COMMAND snackstack-bake-atlas ${SNACK_DEJAVU_FONT} ${SNACK_BAKED_DIR}/font.atlas --coverage full
      DEPENDS snackstack-bake-atlas ${SNACK_DEJAVU_FONT}
      COMMENT "Baking the font atlas of ${SNACK_DEJAVU_FONT}")
    add_custom_command(OUTPUT ${SNACK_BAKED_ATLAS_CPP}
      COMMAND ${CMAKE_COMMAND} -DIN=${SNACK_BAKED_DIR}/font.atlas -DOUT=${SNACK_BAKED_ATLAS_CPP}
              -P ${CMAKE_CURRENT_SOURCE_DIR}/render/embed_atlas.cmake
      DEPENDS ${SNACK_BAKED_DIR}/font.atlas ${CMAKE_CURRENT_SOURCE_DIR}/render/embed_atlas.cmake)
  else()
    add_custom_command(OUTPUT ${SNACK_BAKED_ATLAS_CPP}
      COMMAND ${CMAKE_COMMAND} -DIN= -DOUT=${SNACK_BAKED_ATLAS_CPP} -P ${CMAKE_CURRENT_SOURCE_DIR}/render/embed_atlas.cmake
      DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/render/embed_atlas.cmake)
  endif()

  add_library(snack_desktop_app STATIC app/desktop_app.cpp app/desktop_notice.cpp ${SNACK_BAKED_ATLAS_CPP})
  target_link_libraries(snack_desktop_app PUBLIC snack_app_core snack_game snack_render snack_platform_sdl
                        PRIVATE SDL2::SDL2 snack_warnings)

  add_executable(snackstack app/main.cpp)
  target_link_libraries(snackstack PRIVATE snack_desktop_app snack_warnings)

  # The icon is painted by a small program at build time; nothing binary is kept in the repository.
  add_executable(snackstack-make-icon app/make_icon.cpp)
  target_include_directories(snackstack-make-icon SYSTEM PRIVATE ${SNACK_STB_INCLUDE_DIR})
  target_link_libraries(snackstack-make-icon PRIVATE snack_app_core snack_warnings)
  set(SNACK_ICON_DIR ${CMAKE_CURRENT_BINARY_DIR}/icons)
  set(SNACK_ICONS)
  foreach(size 48 128 256)
    set(png ${SNACK_ICON_DIR}/${size}/snackstack.png)
    add_custom_command(OUTPUT ${png}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${SNACK_ICON_DIR}/${size}
      COMMAND snackstack-make-icon ${size} ${png}
      DEPENDS snackstack-make-icon
      COMMENT "Painting the ${size}px application icon")
    list(APPEND SNACK_ICONS ${png})
    install(FILES ${png} DESTINATION share/icons/hicolor/${size}x${size}/apps)
  endforeach()
  add_custom_target(snackstack-icons ALL DEPENDS ${SNACK_ICONS})

  include(GNUInstallDirs)
  install(TARGETS snackstack RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${PROJECT_SOURCE_DIR}/data/snackstack.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
else()
  set(SNACK_DESKTOP OFF CACHE INTERNAL "the desktop targets are built")
  message(STATUS "SDL2 or the GLES2 headers missing: the desktop game is not built")
endif()

# Desktop benchmarks: the bare window that cold start is measured against, and the figures themselves.
if(SNACK_DESKTOP AND SNACK_BUILD_BENCH)
  find_package(benchmark REQUIRED)
  add_executable(snackstack-bare-window ${PROJECT_SOURCE_DIR}/bench/desktop/bare_window.cpp)
  target_include_directories(snackstack-bare-window SYSTEM PRIVATE ${SNACK_GLES2_INCLUDE_DIR})
  target_link_libraries(snackstack-bare-window PRIVATE SDL2::SDL2)
  # Plays levels with real input and exits: the memory benchmark's program after ten levels.
  add_executable(snackstack-play-levels ${PROJECT_SOURCE_DIR}/bench/desktop/play_levels.cpp)
  target_link_libraries(snackstack-play-levels PRIVATE snack_desktop_app SDL2::SDL2 snack_warnings)
  add_executable(snackstack_desktop_bench ${PROJECT_SOURCE_DIR}/bench/desktop/desktop_bench.cpp
                 ${PROJECT_SOURCE_DIR}/tests/e2e/x_harness.cpp)
  target_include_directories(snackstack_desktop_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/e2e)
  target_link_libraries(snackstack_desktop_bench PRIVATE snack_desktop_app snack_lab_core SDL2::SDL2
                        benchmark::benchmark benchmark::benchmark_main snack_warnings)
  target_compile_definitions(snackstack_desktop_bench PRIVATE SNACK_GAME_BIN="$<TARGET_FILE:snackstack>"
                             SNACK_BARE_BIN="$<TARGET_FILE:snackstack-bare-window>"
                             SNACK_PLAY_LEVELS_BIN="$<TARGET_FILE:snackstack-play-levels>")
  add_dependencies(snackstack_desktop_bench snackstack snackstack-bare-window snackstack-play-levels)
endif()
