# The package layer of ZIP-based office files: the ZIP container and the XML
# tree helpers, relationships and part paths.
find_package(LibXml2 REQUIRED)
list(APPEND OFFICE_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/src/package/zip_package.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/package/xml.cpp)
list(APPEND OFFICE_PRIVATE_DEPS LibXml2::LibXml2 ZLIB::ZLIB)

list(APPEND OFFICE_TEST_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/package/zip_package_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/package/xml_test.cpp)
