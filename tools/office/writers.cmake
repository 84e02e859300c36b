# The office writers: the Markdown document model and parsers, document
# style and colours, table widths, images, and the DOCX writer.
list(APPEND OFFICE_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/src/writers/markdown_text.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/writers/markdown_inline.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/writers/markdown_blocks.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/writers/document_style.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/writers/table_widths.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/writers/string_or_number_schema.cpp)

list(APPEND OFFICE_TEST_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/writers/markdown_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/writers/document_style_test.cpp)
