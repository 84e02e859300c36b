# The office-script runtime: the machine's Python with the document
# libraries, the tool that stores and runs a script of the model, run inside
# the command sandbox, and the helper module its scripts import (compiled in,
# written into each run's temporary folder).
set(OFFICE_HELPER_MODULE ${CMAKE_CURRENT_SOURCE_DIR}/python/velmora_layouts.py)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${OFFICE_HELPER_MODULE})
file(READ ${OFFICE_HELPER_MODULE} OFFICE_VELMORA_LAYOUTS)
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/src/scripts/helper_module.cpp.in
  ${CMAKE_CURRENT_BINARY_DIR}/generated/helper_module.cpp @ONLY)

list(APPEND OFFICE_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/src/scripts/office_sandbox.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/scripts/office_python.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/scripts/office_script_tool.cpp
  ${CMAKE_CURRENT_BINARY_DIR}/generated/helper_module.cpp)

list(APPEND OFFICE_TEST_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/scripts/office_script_checks_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/scripts/office_script_tool_test.cpp)
set_source_files_properties(
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/scripts/office_script_tool_test.cpp
  PROPERTIES
  INCLUDE_DIRECTORIES "${PROJECT_SOURCE_DIR}/tools/files/tests"
  COMPILE_DEFINITIONS "OFFICE_SCRIPT_SCRATCH=\"${CMAKE_CURRENT_BINARY_DIR}/script-scratch\"")
