# The Firebase implementation of the backend interfaces over the platform's
# public HTTPS protocols.
list(APPEND BACKEND_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/src/firebase/wire_encoding.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/firebase/rest_support.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/firebase/callback_thread.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/firebase/callable_protocol.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/firebase/firestore_codec.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/firebase/firestore_database.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/firebase/firebase_auth.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/firebase/firebase_functions.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/firebase/firebase_storage.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/firebase/firebase_backend.cpp)

# The protocol tests reach the private wire-format headers.
function(corvane_firebase_test_includes)
  if(TARGET backend_tests)
    target_include_directories(backend_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
  endif()
endfunction()
cmake_language(DEFER CALL corvane_firebase_test_includes)

list(APPEND BACKEND_TEST_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/firebase_fake_server.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/firebase_backend_test.cpp)

if(CORVANE_BUILD_BENCH)
  add_executable(backend_callable_stream_bench ${CMAKE_CURRENT_SOURCE_DIR}/bench/callable_stream_bench.cpp)
  target_include_directories(backend_callable_stream_bench PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
  target_link_libraries(backend_callable_stream_bench PRIVATE corvane::backend benchmark::benchmark)
  corvane_warnings(backend_callable_stream_bench)
endif()
