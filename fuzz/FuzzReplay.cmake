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

# corvane_fuzz_targets(<target>... [FOLDER <folder>] LIBRARIES <lib>...)
#
# A module's fuzz targets, each fuzz/<target>.cpp with its seed corpus in
# fuzz/<target>_corpus beside the module's CMakeLists.txt (or in FOLDER
# instead of fuzz/): replayed by ctest when tests are built, and built for
# libFuzzer (clang) with CORVANE_BUILD_FUZZ.
function(corvane_fuzz_targets)
  cmake_parse_arguments(ARG "" "FOLDER" "LIBRARIES" ${ARGN})
  if(NOT ARG_FOLDER)
    set(ARG_FOLDER fuzz)
  endif()
  foreach(target ${ARG_UNPARSED_ARGUMENTS})
    if(CORVANE_BUILD_TESTS)
      corvane_fuzz_replay(${target} SOURCE ${ARG_FOLDER}/${target}.cpp
        CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_FOLDER}/${target}_corpus
        LIBRARIES ${ARG_LIBRARIES})
    endif()
    if(CORVANE_BUILD_FUZZ)
      add_executable(${target} ${ARG_FOLDER}/${target}.cpp)
      target_compile_options(${target} PRIVATE -fsanitize=fuzzer,address,undefined)
      target_link_options(${target} PRIVATE -fsanitize=fuzzer,address,undefined)
      target_link_libraries(${target} PRIVATE ${ARG_LIBRARIES})
    endif()
  endforeach()
endfunction()
