# The interfaces shared by every backend: document values and paths, queries,
# write batches, error names, configuration and the backend factory.
list(APPEND BACKEND_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/src/backend_error.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/document_value.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/document_path.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/document_snapshot.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/query.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/document_database.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/auth.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/write_batch.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/functions.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/object_storage.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/backend_factory.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/keyring_credential_store.cpp)

list(APPEND BACKEND_TEST_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/backend_behaviour_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/document_value_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/document_path_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/object_storage_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/keyring_credential_store_test.cpp)
