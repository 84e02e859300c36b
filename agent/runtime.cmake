# The runtime database: threads and checkpoints, recoverable runs and tool
# receipts, and the records the screens keep locally.
list(APPEND AGENT_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/src/runtime/account_scope.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/runtime/command_records.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/runtime/composer_drafts.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/runtime/local_document.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/runtime/offline_chats.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/runtime/projects.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/runtime/runtime_runs.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/runtime/runtime_schema.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/runtime/runtime_store.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/runtime/thread_state.cpp)

# Labelled concurrency: it holds tests of two threads sharing one store,
# which CI runs again under ThreadSanitizer.
corvane_test(NAME agent_runtime_tests
  SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/runtime/command_records_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/runtime/composer_draft_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/runtime/offline_chats_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/runtime/projects_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/runtime/recoverable_run_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/runtime/runtime_store_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/runtime/thread_checkpoint_test.cpp
  DEPS corvane::agent corvane::testing
  LABELS concurrency)

if(CORVANE_BUILD_BENCH)
  find_package(benchmark REQUIRED)
  add_executable(agent_runtime_bench ${CMAKE_CURRENT_SOURCE_DIR}/bench/runtime_store_bench.cpp
    ${PROJECT_SOURCE_DIR}/bench/bench_main.cpp)
  target_link_libraries(agent_runtime_bench PRIVATE
    corvane::agent corvane::testing benchmark::benchmark corvane::sqlite3)
  corvane_warnings(agent_runtime_bench)
endif()
