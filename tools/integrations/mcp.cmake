# MCP: the order-keeping JSON value and the stdio connection to a local server.
list(APPEND INTEGRATIONS_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/src/mcp/ordered_json.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/mcp/mcp_stdio_connection.cpp)

list(APPEND INTEGRATIONS_TEST_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/mcp/ordered_json_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/mcp/mcp_stdio_connection_test.cpp)
