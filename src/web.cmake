# Browser build (emscripten): the game as a site in the build tree, and the lab for node.
# Included from src/CMakeLists.txt when the toolchain is emscripten.

# The browser transport replaces libcurl's behind the same engine/web.h.
set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/engine/web.cpp ${CMAKE_CURRENT_SOURCE_DIR}/engine/curl_on_demand.cpp
                            PROPERTIES HEADER_FILE_ONLY ON)
target_sources(snack_engine PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/platform/web/web_requests.cpp)
target_link_options(snack_engine INTERFACE -sFETCH=1 -sFETCH_SUPPORT_INDEXEDDB=0)

# The lab under node: real files for --data-dir, exceptions for its script parser, no browser.
target_compile_options(snack_lab_core PRIVATE -fexceptions)
target_link_options(snackstack-lab PRIVATE -fexceptions -sNODERAWFS=1 -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=1
                    -sENVIRONMENT=node)

# ---- the game in the browser ----
add_library(snack_render STATIC render/gl.cpp render/renderer.cpp)
target_link_libraries(snack_render PUBLIC snack_render_core PRIVATE snack_warnings)

# The font, cut to the code points the atlas holds (render::Font::codepoints, Full) and built in.
find_program(SNACK_PYFTSUBSET pyftsubset REQUIRED NO_CMAKE_FIND_ROOT_PATH)
find_file(SNACK_WEB_FONT DejaVuSans-Bold.ttf PATHS /usr/share/fonts/truetype/dejavu
          NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(SNACK_WEB_GEN ${CMAKE_CURRENT_BINARY_DIR}/web-gen)
set(SNACK_FONT_SUBSET ${SNACK_WEB_GEN}/font-subset.ttf)
add_custom_command(OUTPUT ${SNACK_FONT_SUBSET}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${SNACK_WEB_GEN}
  COMMAND ${SNACK_PYFTSUBSET} ${SNACK_WEB_FONT} --output-file=${SNACK_FONT_SUBSET} --no-hinting --layout-features=kern
          "--unicodes=U+0020-007E,U+00A0-00FF,U+2013,U+2014,U+2018,U+2019,U+201C,U+201D,U+2022,U+2026,U+20AC,U+FFFD"
  DEPENDS ${SNACK_WEB_FONT}
  COMMENT "Cutting DejaVu Sans Bold to the game's code points")
# The font is a file of the site, fetched after the first picture (for Latin-1's atlas): the program keeps only its
# size and checksum, under which its first atlas is baked (-11.6 KB of the first frame's gzip).
add_custom_command(OUTPUT ${SNACK_WEB_GEN}/embedded_font.cpp
  COMMAND python3 ${CMAKE_CURRENT_SOURCE_DIR}/platform/web/font_stamp.py ${SNACK_FONT_SUBSET} ${SNACK_WEB_GEN}/embedded_font.cpp
  DEPENDS ${SNACK_FONT_SUBSET} ${CMAKE_CURRENT_SOURCE_DIR}/platform/web/font_stamp.py)

# Its first atlas (ASCII and the common marks), baked by the bake tool under node and sent by the site beside the
# wasm (gzip packs it tighter there, its rows filtered): building it in the page took ~60 ms before the first frame.
# Latin-1's atlas is built in the page when a picture first shows such a letter. The name is
# platform::kEmbeddedFontName: a record is taken only under the name and bytes it was baked from.
add_custom_command(OUTPUT ${SNACK_WEB_GEN}/font-basic.atlas
  COMMAND node --no-experimental-fetch $<TARGET_FILE:snackstack-bake-atlas> ${SNACK_FONT_SUBSET}
          ${SNACK_WEB_GEN}/font-basic.atlas --name "embedded DejaVu Sans Bold subset" --coverage basic
  DEPENDS snackstack-bake-atlas ${SNACK_FONT_SUBSET}
  COMMENT "Baking the web font's first atlas")
# The texels of its rarer letters go in a second file, fetched after the first frame.
set(SNACK_SITE_ATLAS ${SNACK_WEB_GEN}/font-basic.filtered.atlas)
set(SNACK_SITE_ATLAS_REST ${SNACK_WEB_GEN}/font-rest.atlas)
add_custom_command(OUTPUT ${SNACK_SITE_ATLAS} ${SNACK_SITE_ATLAS_REST}
  COMMAND python3 ${CMAKE_CURRENT_SOURCE_DIR}/platform/web/embed_atlas.py ${SNACK_WEB_GEN}/font-basic.atlas
          ${SNACK_SITE_ATLAS} ${SNACK_SITE_ATLAS_REST}
  DEPENDS ${SNACK_WEB_GEN}/font-basic.atlas ${CMAKE_CURRENT_SOURCE_DIR}/platform/web/embed_atlas.py)

add_executable(snackstack app/web_main.cpp platform/web/web_platform.cpp platform/web/web_gl.cpp platform/web/web_access.cpp
               ${SNACK_WEB_GEN}/embedded_font.cpp)
# The GL and html5 script libraries leave out what the game never uses (extensions enabled for it, GL error tracking,
# ES-style version strings, prefixed extension names, pooled uniform buffers, a workaround for pages asking for WebGL 2,
# fullscreen and pointer-lock requests deferred to a gesture): their bytes count in the first frame's 300 KB.
target_link_libraries(snackstack PRIVATE snack_game snack_render snack_platform_web_core snack_warnings)
target_link_options(snackstack PRIVATE -sENVIRONMENT=web -sFILESYSTEM=0 -sMALLOC=emmalloc -sALLOW_MEMORY_GROWTH=1
  -sMIN_WEBGL_VERSION=1 -sMAX_WEBGL_VERSION=1 -sTEXTDECODER=2
  -sGL_SUPPORT_AUTOMATIC_ENABLE_EXTENSIONS=0 -sGL_TRACK_ERRORS=0 -sGL_EMULATE_GLES_VERSION_STRING_FORMAT=0
  -sGL_WORKAROUND_SAFARI_GETCONTEXT_BUG=0 -sHTML5_SUPPORT_DEFERRING_USER_SENSITIVE_REQUESTS=0
  -sGL_EXTENSIONS_IN_PREFIXED_FORMAT=0 -sGL_POOL_TEMP_BUFFERS=0
  -sINCOMING_MODULE_JS_API=[locateFile,canvas,print,printErr,onAbort,instantiateWasm,loadSplitModule]
  # The optimiser run again until the wasm stops shrinking: -0.5 KB gzip.
  -sBINARYEN_EXTRA_PASSES=--converge
  # The wasm in two: emscripten's script learns to call into a second module, and the whole module keeps its
  # function names (snackstack.wasm.orig) for wasm-split below; the names leave with the split.
  -sSPLIT_MODULE=1 -Wno-experimental --profiling-funcs)

# The first download holds the functions the first frame runs (first_frame_functions.txt, written by
# tests/web/first_frame_functions.mjs); the rest (the game's scenes, the models, the solver, the shop, the ads...)
# is the deferred module, fetched once the first frame is up. A function of the first frame missing from the list
# still works (the page fetches the deferred module at once, and web_site_checks fails on it).
find_program(SNACK_WASM_SPLIT wasm-split REQUIRED NO_CMAKE_FIND_ROOT_PATH)
set(SNACK_FIRST_FRAME_FUNCTIONS ${CMAKE_CURRENT_SOURCE_DIR}/platform/web/first_frame_functions.txt)
set(SNACK_WASM_PRIMARY ${SNACK_WEB_GEN}/snackstack.wasm)
set(SNACK_WASM_DEFERRED ${SNACK_WEB_GEN}/snackstack-deferred.wasm)
add_custom_command(OUTPUT ${SNACK_WASM_PRIMARY} ${SNACK_WASM_DEFERRED}
  COMMAND ${SNACK_WASM_SPLIT} --enable-mutable-globals $<TARGET_FILE_DIR:snackstack>/snackstack.wasm.orig
          --keep-funcs=@${SNACK_FIRST_FRAME_FUNCTIONS} --export-prefix=% -o1 ${SNACK_WASM_PRIMARY} -o2 ${SNACK_WASM_DEFERRED}
  # Both halves carry the identity of this split: the page joins only a deferred module of the same one.
  COMMAND python3 ${CMAKE_CURRENT_SOURCE_DIR}/platform/web/stamp_build.py ${SNACK_WASM_PRIMARY} ${SNACK_WASM_DEFERRED}
  DEPENDS snackstack ${SNACK_FIRST_FRAME_FUNCTIONS} ${CMAKE_CURRENT_SOURCE_DIR}/platform/web/stamp_build.py
  COMMENT "Splitting the wasm: the first frame's functions, and the deferred module")

# Its script with its names mangled and its code compressed (emscripten's own pass only strips whitespace): -6.5 KB
# of the first frame's gzip.
find_file(SNACK_TERSER terser/package.json PATHS /usr/share/nodejs NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
add_custom_command(TARGET snackstack POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs node ${CMAKE_CURRENT_SOURCE_DIR}/platform/web/shrink_script.js
          $<TARGET_FILE:snackstack>
  COMMENT "Mangling the game's script")

# The icons of the web app manifest, painted by the desktop's icon program run under node.
add_executable(snackstack-web-icon app/make_icon.cpp)
target_include_directories(snackstack-web-icon SYSTEM PRIVATE ${SNACK_STB_INCLUDE_DIR})
target_link_libraries(snackstack-web-icon PRIVATE snack_app_core snack_warnings)
target_link_options(snackstack-web-icon PRIVATE -sNODERAWFS=1 -sENVIRONMENT=node -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=1)
set(SNACK_WEB_ICONS)
foreach(size 192 512)
  add_custom_command(OUTPUT ${SNACK_WEB_GEN}/icon-${size}.png
    COMMAND node --no-experimental-fetch $<TARGET_FILE:snackstack-web-icon> ${size} ${SNACK_WEB_GEN}/icon-${size}.png
    DEPENDS snackstack-web-icon
    COMMENT "Painting the ${size}px web app icon")
  list(APPEND SNACK_WEB_ICONS ${SNACK_WEB_GEN}/icon-${size}.png)
endforeach()

# The finished site: hashed names, index.html, the manifest and icons, a .gz beside each file.
set(SNACK_SITE_DIR ${CMAKE_BINARY_DIR}/site)
set(SNACK_SITE_SRC ${CMAKE_CURRENT_SOURCE_DIR}/platform/web/site)
add_custom_command(OUTPUT ${SNACK_SITE_DIR}/index.html
  COMMAND python3 ${SNACK_SITE_SRC}/package_site.py --out ${SNACK_SITE_DIR} --pages ${SNACK_SITE_SRC}
          --js $<TARGET_FILE:snackstack> --wasm ${SNACK_WASM_PRIMARY} --deferred ${SNACK_WASM_DEFERRED}
          --atlas ${SNACK_SITE_ATLAS} --atlas-rest ${SNACK_SITE_ATLAS_REST} --font ${SNACK_FONT_SUBSET} --icons ${SNACK_WEB_ICONS}
  DEPENDS snackstack ${SNACK_WASM_PRIMARY} ${SNACK_WASM_DEFERRED} ${SNACK_SITE_ATLAS} ${SNACK_SITE_ATLAS_REST} ${SNACK_FONT_SUBSET}
          ${SNACK_WEB_ICONS} ${SNACK_SITE_SRC}/package_site.py ${SNACK_SITE_SRC}/index.html
          ${SNACK_SITE_SRC}/bare.html ${SNACK_SITE_SRC}/sw.js ${SNACK_SITE_SRC}/access.js ${SNACK_SITE_SRC}/audio_feed.js
  COMMENT "Packaging the site in ${SNACK_SITE_DIR}")
add_custom_target(snackstack-site ALL DEPENDS ${SNACK_SITE_DIR}/index.html)
