# Connector tools: the catalogue of the Google and Microsoft connector tools
# the Google tools over Google's REST interfaces and the Microsoft tools
# that the backend carries out (their client over the backend's callables).
list(APPEND INTEGRATIONS_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/src/connectors/connector_tools.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/connectors/google_connector.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/connectors/gmail_messages.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/connectors/microsoft_backend.cpp)

list(APPEND INTEGRATIONS_TEST_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/connectors/connector_tools_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/connectors/google_connector_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/connectors/gmail_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/connectors/microsoft_backend_test.cpp)
