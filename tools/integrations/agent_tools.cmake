# Agent tools: the shared tool definitions, planning tools, the sub-agent
# loop, the dynamic selection of installed MCP tools and the tools the
# backend carries out.
list(APPEND INTEGRATIONS_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/src/tools/text_cut.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/tools/shared_tool_definitions.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/tools/planning_tools.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/tools/subagent_loop.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/tools/dynamic_tool_selection.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/tools/integration_tools.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/tools/server_bridged_tools.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/tools/native_provider_tools.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/tools/universal_tools.cpp)

list(APPEND INTEGRATIONS_TEST_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/tools/shared_tool_definitions_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/tools/planning_tools_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/tools/subagent_loop_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/tools/dynamic_tool_selection_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/tools/server_bridged_tools_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/tools/native_provider_tools_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/tools/universal_tools_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/tools/local_mcp_tools_test.cpp)
