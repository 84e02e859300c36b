# The tool environment: workspace paths, per-file locks, the approval center,
# the command policies and the tool services carried by the tool context.
list(APPEND AGENT_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/src/environment/approval_center.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/environment/command_admin_policy.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/environment/command_remember.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/environment/file_change_operation.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/environment/managed_policy.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/environment/workspace.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/environment/workspace_locks.cpp)

corvane_test(NAME agent_environment_tests
  SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/environment/approval_center_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/environment/command_admin_policy_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/environment/managed_policy_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/environment/tool_context_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/environment/workspace_locks_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/environment/workspace_test.cpp
  DEPS corvane::agent corvane::testing
  LABELS concurrency)
