# The callable-function gateway with function-group routing, the model
# transport over the backend and the local backend's handlers.
list(APPEND FOUNDATION_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/src/function_group_routes.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/function_groups.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/function_group_flag_cache.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/function_group_tenant.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/function_gateway.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/backend_callable.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/callable_stream.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/callable_provider_transport.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/local_handlers.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/local_text_handlers.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/local_call_log.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/local_connector_handlers.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/local_assistant_handlers.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/library_share_code.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/local_records.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/cloud_only_callables.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/local_directory_search.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/local_sign_in.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/local_companion_server.cpp)

# The gateway and transport suites run on the local backend and on the
# Firebase implementation against the backend's loopback fake, whose private
# wire-format headers it needs.
set(CORVANE_BACKEND_DIR ${CMAKE_SOURCE_DIR}/backend)
list(APPEND FOUNDATION_TEST_SOURCES
  ${CORVANE_BACKEND_DIR}/tests/firebase_fake_server.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/gateway_harness.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/function_groups_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/backend_callable_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/callable_provider_transport_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/local_handlers_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/local_assistant_library_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/callable_coverage_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/local_installation_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/local_admin_calls_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/local_callers_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/local_sign_in_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/local_hostile_calls_test.cpp)

function(corvane_foundation_gateway_test_includes)
  if(TARGET foundation_tests)
    target_include_directories(foundation_tests PRIVATE ${CORVANE_BACKEND_DIR}/src ${CORVANE_BACKEND_DIR}/tests)
    # The callable coverage test reads the app's sources for the names it calls.
    # The exports' PDFs draw through the office drawing library.
    add_dependencies(foundation_tests corvane_office_drawing)
    set_property(SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/tests/callable_coverage_test.cpp APPEND PROPERTY
      COMPILE_DEFINITIONS CORVANE_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  endif()
endfunction()
cmake_language(DEFER CALL corvane_foundation_gateway_test_includes)

if(CORVANE_BUILD_BENCH AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/bench/routing_bench.cpp)
  function(corvane_foundation_routing_bench)
    add_executable(foundation_routing_bench ${CMAKE_CURRENT_SOURCE_DIR}/bench/routing_bench.cpp
      ${PROJECT_SOURCE_DIR}/bench/bench_main.cpp)
    target_link_libraries(foundation_routing_bench PRIVATE corvane::foundation benchmark::benchmark)
    corvane_warnings(foundation_routing_bench)
  endfunction()
  cmake_language(DEFER CALL corvane_foundation_routing_bench)
endif()
