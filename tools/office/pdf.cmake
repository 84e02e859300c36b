# The PDF route of the office writers: the attributed document and the
# composer that lays it out with pango and writes it with cairo's PDF
# surface (fonts through fontconfig; in the drawing library, loaded on
# first use), the page text lines read through the documents module's PDF
# engine (poppler, loaded on first use).
find_package(PkgConfig REQUIRED)
pkg_check_modules(OFFICE_PANGOCAIRO REQUIRED IMPORTED_TARGET pangocairo cairo-pdf)

list(APPEND OFFICE_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/src/writers/attributed_document.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/writers/docx_renderer.cpp)
list(APPEND OFFICE_DRAWING_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/src/writers/pdf_composer.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/writers/png_surface.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/writers/chart_drawing.cpp)
list(APPEND OFFICE_DRAWING_DEPS PkgConfig::OFFICE_PANGOCAIRO)
list(APPEND OFFICE_PRIVATE_DEPS corvane::documents_pdf_loader)

list(APPEND OFFICE_TEST_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/writers/pdf_composer_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/writers/chart_drawing_test.cpp)
set_source_files_properties(
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/writers/pdf_composer_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/writers/chart_drawing_test.cpp
  PROPERTIES COMPILE_DEFINITIONS
  "WRITERS_TEST_DATA=\"${CMAKE_CURRENT_SOURCE_DIR}/tests/writers/data\";WRITERS_SCREENSHOTS=\"${CMAKE_BINARY_DIR}/screenshots\"")
# The chart drawing test draws into cairo surfaces of its own.
set_property(SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/tests/writers/chart_drawing_test.cpp APPEND PROPERTY
  INCLUDE_DIRECTORIES ${OFFICE_PANGOCAIRO_INCLUDE_DIRS})
