# The spreadsheet engine around the formulas: the workbook package, writer,
# editor, reading and queries.
list(APPEND OFFICE_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/src/spreadsheet/workbook_package.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/spreadsheet/workbook_writer.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/spreadsheet/workbook_editor.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/spreadsheet/cell_formats.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/spreadsheet/chart_xml.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/spreadsheet/spreadsheet_charts.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/spreadsheet/cell_text.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/spreadsheet/sheet_reading.cpp)

list(APPEND OFFICE_TEST_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/spreadsheet/workbook_package_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/spreadsheet/workbook_writer_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/spreadsheet/workbook_editor_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/spreadsheet/sheet_reading_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/spreadsheet/cell_formats_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/spreadsheet/spreadsheet_charts_test.cpp)

# The query reads tool arguments with the agent's argument readers.
list(APPEND OFFICE_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/src/spreadsheet/spreadsheet_query.cpp)
list(APPEND OFFICE_PRIVATE_DEPS corvane::agent)
list(APPEND OFFICE_TEST_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/spreadsheet/spreadsheet_query_test.cpp)
