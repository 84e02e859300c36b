# The agent's file tools: the six basic tools, move and trash, the glob
# conversion and the catalogue of a turn's file tools.
list(APPEND FILES_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/src/tools/glob_pattern.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/tools/utf16_text.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/tools/grapheme_count.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/tools/file_tools.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/tools/move_files_tool.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/tools/trash.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/tools/trash_file_tool.cpp
)
list(APPEND FILES_TEST_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/tools/glob_pattern_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/tools/file_tools_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/tools/move_files_tool_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/tools/trash_file_tool_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/tools/file_tools_end_to_end_test.cpp
)
list(APPEND FILES_CONCURRENCY_TEST_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/tools/folder_swap_race_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/backend/parallel_grep_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/backend/backend_test_support.cpp
)
