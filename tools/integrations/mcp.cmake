# MCP: the order-keeping JSON value, the stdio connection to a local server,
# the remote connection over streamable HTTP (with the legacy SSE
# transport), the normalising of tool schemas, the local server manager and
# its agent tools.
list(APPEND INTEGRATIONS_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/src/mcp/ordered_json.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/mcp/jsonrpc_reading.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/mcp/mcp_stdio_connection.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/mcp/mcp_schema.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/mcp/mcp_tool_text.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/mcp/local_mcp_manager.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/mcp/local_mcp_manager_list.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/mcp/mcp_stored_list.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/mcp/managed_mcp_tool.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/mcp/mcp_presets.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/mcp/executable_locator.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/mcp/sse_parser.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/mcp/legacy_sse.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/mcp/remote_mcp_connection.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/mcp/remote_mcp_tools.cpp)
# Character boundaries for cutting tool output.
list(APPEND INTEGRATIONS_PRIVATE_DEPS ICU::uc)

list(APPEND INTEGRATIONS_TEST_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/mcp/ordered_json_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/mcp/mcp_stdio_connection_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/mcp/mcp_schema_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/mcp/mcp_tool_text_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/mcp/local_mcp_manager_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/mcp/local_mcp_manager_list_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/mcp/mcp_presets_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/mcp/executable_locator_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/mcp/sse_parser_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/mcp/remote_mcp_connection_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/mcp/remote_mcp_tools_test.cpp)
