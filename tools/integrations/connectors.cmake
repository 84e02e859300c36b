# Connector tools: the catalogue of the Google and Microsoft connector tools
# and the Microsoft tools that the backend carries out.
list(APPEND INTEGRATIONS_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/src/connectors/connector_tools.cpp)

list(APPEND INTEGRATIONS_TEST_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/connectors/connector_tools_test.cpp)
