# Office scripts run by the machine's Python under the command sandbox, with
# a home folder outside the temporary folder for what the sandbox must hide.
# Threaded (the child's readers and its watchdog), so with the concurrency
# tests; listed after the tools fragment, which sets that list.
list(APPEND OFFICE_CONCURRENCY_TEST_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/scripts/office_script_sandbox_test.cpp)
set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/tests/scripts/office_script_sandbox_test.cpp PROPERTIES
  INCLUDE_DIRECTORIES "${PROJECT_SOURCE_DIR}/tools/files/tests"
  COMPILE_DEFINITIONS "OFFICE_SCRIPT_SCRATCH=\"${CMAKE_CURRENT_BINARY_DIR}/script-scratch\"")
