# The file change journal, its records and diff, the review queries and the
# revert engine.
list(APPEND FILES_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/src/journal/text_diff.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/journal/diff_hunk_records.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/journal/file_change_journal.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/journal/file_change_records.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/journal/file_change_review.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/journal/verified_file.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/journal/revert_file_operations.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/journal/revert_engine.cpp
)
list(APPEND FILES_TEST_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/journal/text_diff_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/journal/file_change_journal_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/journal/file_change_review_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/journal/file_change_records_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/journal/crash_write_test.cpp
)
