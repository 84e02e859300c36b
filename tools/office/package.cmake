# The package layer of ZIP-based office files: the ZIP container and the XML
# tree helpers, relationships and part paths. libxml2 is loaded with the
# first part parsed (core::xmlLibrary()).
list(APPEND OFFICE_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/src/package/zip_package.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/package/xml.cpp)
list(APPEND OFFICE_PRIVATE_DEPS ZLIB::ZLIB)

list(APPEND OFFICE_TEST_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/package/zip_package_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/package/xml_test.cpp)
