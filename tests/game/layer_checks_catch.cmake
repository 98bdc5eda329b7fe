# The two include checks must fail on a planted include: a copy of the game's sources with one bad line added
# to one file at a time, each checked on its own.
if(NOT SRC OR NOT WORK OR NOT LAYERS)
  message(FATAL_ERROR "SRC, WORK and LAYERS must be given")
endif()
set(cases
  "rules/solver.cpp|#include <SDL2/SDL.h>|engine_free"
  "rules/board_model.h|#include <GLES2/gl2.h>|engine_free"
  "rules/play_session.cpp|#include \"engine/log.h\"|engine_free"
  "play/keyboard_play.cpp|#include <SDL2/SDL.h>|layers"
  "state/start_run.cpp|#include <emscripten/html5.h>|layers"
  "state/start_run.cpp|#include \"game/play/board_voice.h\"|layers")
foreach(c IN LISTS cases)
  string(REPLACE "|" ";" parts "${c}")
  list(GET parts 0 file)
  list(GET parts 1 line)
  list(GET parts 2 check)
  file(REMOVE_RECURSE ${WORK})
  file(COPY ${SRC}/game DESTINATION ${WORK})
  file(READ ${WORK}/game/${file} text)
  file(WRITE ${WORK}/game/${file} "${line}\n${text}")
  if(check STREQUAL "engine_free")
    set(script ${CMAKE_CURRENT_LIST_DIR}/rules/engine_free.cmake)
  else()
    set(script ${CMAKE_CURRENT_LIST_DIR}/layers.cmake)
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -DSRC=${WORK} "-DLAYERS=${LAYERS}" -P ${script}
    RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
  if(rc EQUAL 0)
    message(FATAL_ERROR "${check} passed with '${line}' planted in ${file}")
  endif()
  string(FIND "${err}" "${file}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${check} failed on '${line}' in ${file} without naming the file:\n${err}")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK})
