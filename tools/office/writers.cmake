# The office writers: the Markdown document model and its reading, document
# style and colours, table widths, formulas, images, and the DOCX writer.

list(APPEND OFFICE_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/src/writers/markdown_text.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/writers/markdown_inline.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/writers/document_block.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/writers/markdown_formulas.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/writers/markdown_reader.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/writers/document_style.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/writers/table_widths.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/writers/string_or_number_schema.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/writers/math_node.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/writers/office_image.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/writers/package_parts.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/writers/docx_writer.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/writers/html_writer.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/writers/slide_text.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/writers/pptx_writer.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/writers/pptx_shapes.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/writers/pptx_content.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/writers/pptx_deck.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/writers/chart_data.cpp)
# libvips is loaded with the first picture, through tools/vips.
list(APPEND OFFICE_PRIVATE_DEPS corvane::vips)
# The running edition's product name, for the documents' properties.
list(APPEND OFFICE_PRIVATE_DEPS corvane::foundation)

list(APPEND OFFICE_TEST_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/writers/markdown_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/writers/markdown_conformance_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/writers/document_style_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/writers/math_node_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/writers/docx_writer_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/writers/html_writer_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/writers/link_targets_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/writers/pptx_writer_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/writers/slide_layout_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/writers/chart_data_test.cpp)

# The writer tests read their fixtures from the source tree and leave
# page pictures in the build tree.
set_source_files_properties(
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/writers/docx_writer_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/writers/pptx_writer_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/writers/slide_layout_test.cpp
  PROPERTIES COMPILE_DEFINITIONS
  "WRITERS_TEST_DATA=\"${CMAKE_CURRENT_SOURCE_DIR}/tests/writers/data\";WRITERS_SCREENSHOTS=\"${CMAKE_BINARY_DIR}/screenshots\"")
