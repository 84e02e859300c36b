# Cloud file uploads: safe file and object names, the user's storage folder,
# the "bestanden" file records, temporary downloads (in the user's private cache folders, core) and generated images.
list(APPEND FOUNDATION_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/src/file_names.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/file_failure.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/cloud_file_store.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/generated_image_store.cpp)

list(APPEND FOUNDATION_TEST_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/file_names_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/file_failure_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/cloud_file_store_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/private_cache_folder_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/generated_image_store_test.cpp)
