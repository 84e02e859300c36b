# The embedded local backend: documents in SQLite, objects in a private
# folder, local users and callable handlers.
list(APPEND BACKEND_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/src/local/document_codec.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/local/query_fingerprint.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/local/local_document_database.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/local/local_document_stored_form.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/local/local_document_migrations.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/local/local_document_listeners.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/local/local_document_writes.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/local/access_rules.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/local/ruled_document_database.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/local/local_auth.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/local/local_functions.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/local/local_object_storage.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/local/ruled_object_storage.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/local/local_backend.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/local/private_files.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/local/local_sealing.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/local/notifier.cpp)

list(APPEND BACKEND_TEST_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/local_backend_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/local_access_rules_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/local_query_index_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/local_multiprocess_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/local_limits_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/local_document_codec_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/local_query_fingerprint_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/local_store_migration_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/local_path_map_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/local_sealing_test.cpp)

# Listener fan-out: deliveries on the notifier thread; fields decoded on
# first read from many threads (run under ThreadSanitizer in CI).
corvane_test(NAME backend_listener_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/local_listener_fanout_test.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/tests/local_deferred_fields_test.cpp
  DEPS corvane::backend corvane::testing
  LABELS concurrency)

# Writes racing the change that takes their right away: the rules judge the
# state their commit changes (run under ThreadSanitizer in CI).
corvane_test(NAME backend_rules_race_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/local_rules_race_test.cpp
  DEPS corvane::backend corvane::testing
  LABELS concurrency)

# Wrong passwords for one address at the same moment count exactly (run
# under ThreadSanitizer in CI).
corvane_test(NAME backend_sign_in_race_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/local_sign_in_race_test.cpp
  DEPS corvane::backend corvane::testing
  LABELS concurrency)

# The second process of the multi-process tests.
function(corvane_local_peer)
  if(TARGET backend_tests)
    add_executable(backend_local_peer ${CMAKE_CURRENT_SOURCE_DIR}/tests/local_peer_main.cpp)
    target_link_libraries(backend_local_peer PRIVATE corvane::backend)
    corvane_warnings(backend_local_peer)
    add_dependencies(backend_tests backend_local_peer)
    target_compile_definitions(backend_tests PRIVATE
      CORVANE_LOCAL_PEER="$<TARGET_FILE:backend_local_peer>")
  endif()
endfunction()
cmake_language(DEFER CALL corvane_local_peer)

if(CORVANE_BUILD_BENCH AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/bench/local_backend_bench.cpp)
  add_executable(backend_local_bench ${CMAKE_CURRENT_SOURCE_DIR}/bench/local_backend_bench.cpp
    ${PROJECT_SOURCE_DIR}/bench/bench_main.cpp)
  target_link_libraries(backend_local_bench PRIVATE corvane::backend corvane::sqlite3
                        benchmark::benchmark)
  corvane_warnings(backend_local_bench)
endif()

if(CORVANE_BUILD_BENCH AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/bench/local_scale_bench.cpp)
  add_executable(backend_local_scale_bench ${CMAKE_CURRENT_SOURCE_DIR}/bench/local_scale_bench.cpp)
  target_link_libraries(backend_local_scale_bench PRIVATE corvane::backend corvane::sqlite3 benchmark::benchmark)
  corvane_warnings(backend_local_scale_bench)
endif()

if(CORVANE_BUILD_BENCH AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/bench/local_query_page_bench.cpp)
  add_executable(backend_local_query_page_bench ${CMAKE_CURRENT_SOURCE_DIR}/bench/local_query_page_bench.cpp)
  target_link_libraries(backend_local_query_page_bench PRIVATE corvane::backend corvane::sqlite3 benchmark::benchmark)
  corvane_warnings(backend_local_query_page_bench)
endif()
