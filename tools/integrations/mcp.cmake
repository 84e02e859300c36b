# MCP: the order-keeping JSON value, the stdio connection to a local server
# and the normalising of tool schemas.
list(APPEND INTEGRATIONS_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/src/mcp/ordered_json.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/mcp/mcp_stdio_connection.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/mcp/mcp_schema.cpp)

list(APPEND INTEGRATIONS_TEST_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/mcp/ordered_json_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/mcp/mcp_stdio_connection_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/mcp/mcp_schema_test.cpp)
