# corvane_fuzz_replay(<target> SOURCE <fuzz source> CORPUS <folder>... LIBRARIES <lib>...)
#
# Builds <target>_replay with the normal compiler: the fuzz source's
# LLVMFuzzerTestOneInput linked to fuzz/replay_main.cpp, and registers a
# ctest test that replays every file of the corpus folders through it.
function(corvane_fuzz_replay target)
  cmake_parse_arguments(ARG "" "SOURCE" "CORPUS;LIBRARIES" ${ARGN})
  set(replay ${target}_replay)
  add_executable(${replay} ${ARG_SOURCE} ${PROJECT_SOURCE_DIR}/fuzz/replay_main.cpp)
  target_link_libraries(${replay} PRIVATE ${ARG_LIBRARIES})
  corvane_warnings(${replay})
  add_test(NAME ${replay} COMMAND ${replay} ${ARG_CORPUS})
  set_tests_properties(${replay} PROPERTIES LABELS fuzz_replay TIMEOUT 60)
endfunction()
