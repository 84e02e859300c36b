# Shared helpers for the module CMakeLists files.

# GCC's null-dereference analysis runs on the optimised code; with a
# sanitizer's instrumentation in it, it reports paths that cannot happen, so
# the sanitizer builds leave that one warning to the normal build.
if(CORVANE_SANITIZE_THREAD OR CORVANE_SANITIZE_ADDRESS OR CORVANE_BUILD_FUZZ)
  set(CORVANE_NULL_DEREFERENCE_WARNING "")
else()
  set(CORVANE_NULL_DEREFERENCE_WARNING -Wnull-dereference)
endif()

# Warnings apply to our own targets only; third-party headers come in as
# system includes through their imported targets.
function(corvane_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow
                         -Wnon-virtual-dtor -Wold-style-cast -Wcast-align
                         -Woverloaded-virtual ${CORVANE_NULL_DEREFERENCE_WARNING})
  if(CORVANE_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# While several people work in one tree, a source that is listed but not yet
# written would stop everyone's configure. Outside strict mode such files are
# skipped with a warning; CI (scripts/test) configures with
# CORVANE_STRICT_SOURCES=ON, where a missing source is an error.
option(CORVANE_STRICT_SOURCES "A listed source that does not exist is an error" OFF)
function(corvane_existing_sources out)
  set(result)
  foreach(src ${ARGN})
    if(CORVANE_STRICT_SOURCES OR EXISTS ${src} OR EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${src})
      list(APPEND result ${src})
    else()
      message(WARNING "skipping missing source ${src}")
    endif()
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# corvane_module(NAME <module> SOURCES ... DEPS ...)
# Defines the library corvane_<module> with its public headers under
# <module>/include.
function(corvane_module)
  cmake_parse_arguments(M "" "NAME" "SOURCES;PUBLIC_DEPS;PRIVATE_DEPS" ${ARGN})
  corvane_existing_sources(M_SOURCES ${M_SOURCES})
  add_library(corvane_${M_NAME} ${M_SOURCES})
  add_library(corvane::${M_NAME} ALIAS corvane_${M_NAME})
  target_include_directories(corvane_${M_NAME}
    PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include
    PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
  target_link_libraries(corvane_${M_NAME} PUBLIC ${M_PUBLIC_DEPS} PRIVATE ${M_PRIVATE_DEPS})
  corvane_warnings(corvane_${M_NAME})
endfunction()

# A test binary's own sources, without optimisation in a quick test build.
function(corvane_test_optimisation target)
  if(CORVANE_QUICK_TEST_BUILD)
    target_compile_options(${target} PRIVATE -O0)
  endif()
endfunction()

# A test binary labelled "concurrency" joins the target concurrency_tests,
# which scripts/test builds alone for the ThreadSanitizer run.
function(corvane_concurrency_test target labels)
  if("concurrency" IN_LIST labels)
    if(NOT TARGET concurrency_tests)
      add_custom_target(concurrency_tests)
    endif()
    add_dependencies(concurrency_tests ${target})
  endif()
endfunction()

# corvane_test(NAME <test binary> SOURCES ... DEPS ... [ENVIRONMENT VAR=value ...])
# One GoogleTest binary; each TEST becomes its own CTest entry, run with
# the given environment added.
function(corvane_test)
  cmake_parse_arguments(T "" "NAME;TIMEOUT" "SOURCES;DEPS;LABELS;ENVIRONMENT" ${ARGN})
  if(NOT CORVANE_BUILD_TESTS)
    return()
  endif()
  corvane_existing_sources(T_SOURCES ${T_SOURCES})
  if(NOT T_SOURCES)
    return()
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  corvane_warnings(${T_NAME})
  corvane_test_optimisation(${T_NAME})
  corvane_concurrency_test(${T_NAME} "${T_LABELS}")
  set(environment)
  if(T_ENVIRONMENT)
    set(environment ENVIRONMENT "${T_ENVIRONMENT}")
  endif()
  gtest_discover_tests(${T_NAME}
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT ${T_TIMEOUT} ${environment} LABELS "${T_LABELS}")
endfunction()

# corvane_test_without_library(NAME <test binary> LIBRARY <soname> SOURCES ... DEPS ...)
# A test of a feature whose system library cannot be used: the test runs with
# a folder first on the library path whose <soname> is another library
# (zlib), so the loader finds that one before the real one.
function(corvane_test_without_library)
  cmake_parse_arguments(W "" "NAME;LIBRARY" "SOURCES;DEPS" ${ARGN})
  if(NOT CORVANE_BUILD_TESTS)
    return()
  endif()
  set(folder ${CMAKE_CURRENT_BINARY_DIR}/${W_NAME}-stand-in)
  file(MAKE_DIRECTORY ${folder})
  file(CREATE_LINK ${ZLIB_LIBRARIES} ${folder}/${W_LIBRARY} SYMBOLIC)
  corvane_test(NAME ${W_NAME} SOURCES ${W_SOURCES} DEPS ${W_DEPS} ENVIRONMENT LD_LIBRARY_PATH=${folder})
endfunction()
