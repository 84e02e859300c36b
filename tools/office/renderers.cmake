# The office renderers: page images of a PDF (through the documents
# module's PDF engine library), slides and worksheets drawn as PDF pages
# (through the office drawing library), and the render tool's answer built
# from them.
find_package(PkgConfig REQUIRED)
pkg_check_modules(OFFICE_CAIRO REQUIRED IMPORTED_TARGET cairo cairo-pdf pangocairo)
# Patterns over the parts of a package run in RE2: linear time, no recursion.

list(APPEND OFFICE_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/src/renderers/page_images.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/renderers/render_result.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/renderers/docx_render.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/renderers/office_process.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/renderers/slide_layouts.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/drawing/office_drawing.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/renderers/render_folder.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/renderers/render_tool.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/renderers/office_preview.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/scripts/office_python.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/scripts/velmora_layouts.cpp)
# What draws with cairo and pango: in the drawing library (CMakeLists.txt).
list(APPEND OFFICE_DRAWING_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/src/renderers/sheet_renderer.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/renderers/slide_renderer.cpp)
list(APPEND OFFICE_DRAWING_DEPS PkgConfig::OFFICE_CAIRO)
list(APPEND OFFICE_PRIVATE_DEPS ${CMAKE_DL_LIBS} corvane::commands corvane::agent corvane::documents_pdf_loader
  corvane::re2)

list(APPEND OFFICE_TEST_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/renderers/page_images_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/renderers/docx_render_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/renderers/sheet_renderer_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/renderers/office_process_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/renderers/slide_renderer_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/renderers/render_tool_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/renderers/office_preview_test.cpp)
set_source_files_properties(
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/renderers/page_images_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/renderers/docx_render_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/renderers/sheet_renderer_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/renderers/office_process_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/renderers/slide_renderer_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/renderers/render_tool_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/renderers/office_preview_test.cpp
  PROPERTIES COMPILE_DEFINITIONS "RENDERERS_SCREENSHOTS=\"${CMAKE_BINARY_DIR}/screenshots\";WRITERS_TEST_DATA=\"${CMAKE_CURRENT_SOURCE_DIR}/tests/writers/data\";WRITERS_SCREENSHOTS=\"${CMAKE_BINARY_DIR}/screenshots\"")
# The slide tests read pixels of page images with cairo.
set_property(SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/tests/renderers/slide_renderer_test.cpp
  APPEND PROPERTY INCLUDE_DIRECTORIES ${OFFICE_CAIRO_INCLUDE_DIRS})

# Threaded: joined to the module's concurrency tests after every area.
set(OFFICE_RENDERERS_CONCURRENCY_TEST_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/renderers/office_stop_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/scripts/office_python_test.cpp)
