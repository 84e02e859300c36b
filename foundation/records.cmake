# The CMS record store: record fields without absent values, the "_fl_meta_"
# layout, the tenant's database and retention dates; the safe file names and
# storage folders that the uploads build on; the user's external drive
# links.
list(APPEND FOUNDATION_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/src/record_fields.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/flamelink_store.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/drive_links.cpp)

set(_corvane_fake_firebase ${CMAKE_SOURCE_DIR}/backend/tests/firebase_fake_server.cpp)
if(NOT _corvane_fake_firebase IN_LIST FOUNDATION_TEST_SOURCES)
  list(APPEND FOUNDATION_TEST_SOURCES ${_corvane_fake_firebase})
endif()
list(APPEND FOUNDATION_TEST_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/record_test_backends.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/record_fields_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/flamelink_store_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/retention_expiry_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/drive_links_test.cpp)

# The loopback fake of the Firebase services speaks the backend's private
# wire formats.
function(corvane_foundation_record_test_includes)
  if(TARGET foundation_tests)
    target_include_directories(foundation_tests PRIVATE ${CMAKE_SOURCE_DIR}/backend/src
                               ${CMAKE_SOURCE_DIR}/backend/tests)
  endif()
endfunction()
cmake_language(DEFER CALL corvane_foundation_record_test_includes)
