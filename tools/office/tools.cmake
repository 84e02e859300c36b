# The office agent tools and what they need beside the engine: the safe
# image download.
list(APPEND OFFICE_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/src/tools/image_download.cpp)
list(APPEND OFFICE_PRIVATE_DEPS CURL::libcurl)

list(APPEND OFFICE_TEST_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/tools/image_download_test.cpp)
