# File backend: the root policy, locations and reading, disk operations,
# writing and editing, listing and searching, and the virtual file store.
find_package(PkgConfig REQUIRED)
# Linked by the image tests only (see below).
pkg_check_modules(CORVANE_VIPS REQUIRED IMPORTED_TARGET vips)

list(APPEND FILES_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/src/backend/root_policy.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/backend/file_paths.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/backend/path_order.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/backend/path_matcher.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/backend/file_opening.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/backend/file_locations.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/backend/image_reading.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/backend/disk_operations.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/backend/file_writing.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/backend/file_searching.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/backend/virtual_file_store.cpp)

foreach(test IN ITEMS backend_test_support root_policy_test file_paths_test file_reading_test
                      disk_operations_test file_writing_test file_searching_test virtual_file_store_test)
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/tests/backend/${test}.cpp)
    list(APPEND FILES_TEST_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/backend/${test}.cpp)
  endif()
endforeach()

# libvips is loaded when the first image is read, through tools/vips.
list(APPEND FILES_PRIVATE_DEPS corvane::re2 corvane::vips)
# The image tests draw their pictures with libvips.
list(APPEND FILES_TEST_DEPS PkgConfig::CORVANE_VIPS)

# The search and diff speeds beside ripgrep, GNU grep, find and GNU diff;
# the shared entry point prints the peer/ours summary.
if(CORVANE_BUILD_BENCH AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/bench/files_bench.cpp)
  add_executable(files_search_bench ${CMAKE_CURRENT_SOURCE_DIR}/bench/files_bench.cpp
                                    ${PROJECT_SOURCE_DIR}/bench/bench_main.cpp)
  target_link_libraries(files_search_bench PRIVATE corvane::files corvane::agent corvane::core
                                                   benchmark::benchmark)
  corvane_warnings(files_search_bench)
endif()
