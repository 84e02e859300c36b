# The office agent tools and what they need beside the engine: the safe
# image download, the result texts of saved files, argument repair.
list(APPEND OFFICE_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/src/tools/image_download.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/tools/office_result_text.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/tools/office_tool_arguments.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/tools/office_document_check.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/tools/office_workspace.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/tools/office_schema.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/tools/spreadsheet_tools.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/tools/document_tool.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/tools/edit_document_tool.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/tools/office_document_editor.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/tools/document_images.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/tools/save_image_tool.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/tools/office_tools.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/tools/spreadsheet_argument_repair.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/tools/work_folder_changes.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/local/local_export_handlers.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/local/local_template_handlers.cpp)
# The workspace reuses the file tools' trash (by folder handle).
list(APPEND OFFICE_PRIVATE_DEPS corvane::files)

list(APPEND OFFICE_TEST_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/tools/image_download_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/tools/office_result_text_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/tools/office_tool_arguments_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/tools/spreadsheet_tools_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/tools/document_and_image_tools_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/tools/spreadsheet_argument_repair_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/tools/work_folder_changes_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/tools/office_document_editor_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/tools/edit_document_tool_test.cpp)

# The tool tests run in the file tools' work-folder fixture and read the
# writers' picture fixture.
# Office writes racing each other (also run under ThreadSanitizer).
set(OFFICE_CONCURRENCY_TEST_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/tools/office_workspace_race_test.cpp)
set(OFFICE_TOOLS_TEST_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/tools/office_workspace_race_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/tools/edit_document_tool_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/tools/spreadsheet_tools_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/tools/document_and_image_tools_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/tools/work_folder_changes_test.cpp)
set_source_files_properties(${OFFICE_TOOLS_TEST_SOURCES} PROPERTIES
  INCLUDE_DIRECTORIES "${PROJECT_SOURCE_DIR}/tools/files/tests"
  COMPILE_DEFINITIONS "OFFICE_TOOLS_TEST_DATA=\"${CMAKE_CURRENT_SOURCE_DIR}/tests/writers/data\"")
