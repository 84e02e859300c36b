# The formula vocabulary (cell values, references, tokens), the evaluator and
# its function library.
list(APPEND OFFICE_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/src/tools_office_error.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/formulas/formula_text.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/formulas/cell_value.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/formulas/formula_tokenizer.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/formulas/formula_evaluator.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/formulas/formula_functions.cpp)

list(APPEND OFFICE_TEST_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/formulas/cell_value_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/formulas/formula_tokenizer_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/formulas/formula_evaluator_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/formulas/formula_functions_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/formulas/formula_libreoffice_test.cpp)
