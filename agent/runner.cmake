# The run loop: the registry of active runs, the run entry with restore and
# crash recovery, the model turn, tool dispatch and the run's outcomes.
list(APPEND AGENT_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/src/runner/run_loop_active_runs.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/runner/run_loop_runner.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/runner/run_loop_run.cpp)

corvane_test(NAME agent_runner_tests
  SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/runner/active_runs_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/runner/run_loop_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/runner/run_loop_inputs_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/runner/run_recovery_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/runner/agent_run_command_test.cpp
  DEPS corvane::agent corvane::testing)
if(TARGET agent_runner_tests)
  # The crash test drives the headless command as a child process.
  target_compile_definitions(agent_runner_tests PRIVATE
    CORVANE_AGENT_RUN_COMMAND="$<TARGET_FILE:corvane-agent-run>")
  add_dependencies(agent_runner_tests corvane-agent-run)
endif()

if(CORVANE_BUILD_BENCH)
  find_package(benchmark REQUIRED)
  add_executable(agent_runner_bench ${CMAKE_CURRENT_SOURCE_DIR}/bench/runner_bench.cpp
                                    ${PROJECT_SOURCE_DIR}/bench/bench_main.cpp)
  target_include_directories(agent_runner_bench PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests)
  target_link_libraries(agent_runner_bench PRIVATE
    corvane::agent corvane::testing GTest::gtest benchmark::benchmark corvane::sqlite3)
  corvane_warnings(agent_runner_bench)
endif()
