# The runner's working parts: tool dispatch with receipts, chat images, the
# runtime catalogue, the loop guard, token estimates and the history cut,
# the streamed model turn, the summariser, eviction and tool-call repair,
# reporting, plans, goals, the desktop system prompt and local model
# messages.
set(RUNNER_SUPPORT_DIR ${CMAKE_CURRENT_SOURCE_DIR}/src/runner_support)

# The runtime catalogue is compiled in, so the library needs no resource
# files at run time. One raw string literal: the catalogue has to stay
# below the length every compiler accepts.
set(RUNTIME_CATALOG_JSON ${CMAKE_CURRENT_SOURCE_DIR}/resources/runtime_catalog.json)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${RUNTIME_CATALOG_JSON})
file(READ ${RUNTIME_CATALOG_JSON} RUNTIME_CATALOG_TEXT)
string(LENGTH "${RUNTIME_CATALOG_TEXT}" RUNTIME_CATALOG_LENGTH)
if(RUNTIME_CATALOG_LENGTH GREATER 65000)
  message(FATAL_ERROR "runtime_catalog.json is too large to embed as one literal")
endif()
string(FIND "${RUNTIME_CATALOG_TEXT}" ")RUNTIME_CATALOG\"" RUNTIME_CATALOG_DELIMITER)
if(NOT RUNTIME_CATALOG_DELIMITER EQUAL -1)
  message(FATAL_ERROR "runtime_catalog.json contains the embedding delimiter")
endif()
configure_file(${RUNNER_SUPPORT_DIR}/runtime_catalog_data.cpp.in
               ${CMAKE_CURRENT_BINARY_DIR}/runtime_catalog_data.cpp @ONLY)

list(APPEND AGENT_SOURCES
  ${CMAKE_CURRENT_BINARY_DIR}/runtime_catalog_data.cpp
  ${RUNNER_SUPPORT_DIR}/chat_images.cpp
  ${RUNNER_SUPPORT_DIR}/goals.cpp
  ${RUNNER_SUPPORT_DIR}/local_model_messages.cpp
  ${RUNNER_SUPPORT_DIR}/loop_guard.cpp
  ${RUNNER_SUPPORT_DIR}/message_eviction.cpp
  ${RUNNER_SUPPORT_DIR}/model_turn_stream.cpp
  ${RUNNER_SUPPORT_DIR}/plans.cpp
  ${RUNNER_SUPPORT_DIR}/request_history.cpp
  ${RUNNER_SUPPORT_DIR}/run_bookkeeping.cpp
  ${RUNNER_SUPPORT_DIR}/run_reporting.cpp
  ${RUNNER_SUPPORT_DIR}/runtime_catalog.cpp
  ${RUNNER_SUPPORT_DIR}/summariser.cpp
  ${RUNNER_SUPPORT_DIR}/support_text.cpp
  ${RUNNER_SUPPORT_DIR}/system_prompt.cpp
  ${RUNNER_SUPPORT_DIR}/token_estimates.cpp
  ${RUNNER_SUPPORT_DIR}/tool_call_repair.cpp
  ${RUNNER_SUPPORT_DIR}/tool_dispatch.cpp)

# Regular expressions, case folding and calendar names come from ICU.
cmake_language(DEFER CALL target_link_libraries corvane_agent PRIVATE ICU::i18n ICU::uc)

corvane_test(NAME agent_runner_support_tests
  SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/runner_support/chat_images_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/runner_support/goals_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/runner_support/local_model_messages_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/runner_support/loop_guard_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/runner_support/message_eviction_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/runner_support/plans_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/runner_support/request_history_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/runner_support/run_bookkeeping_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/runner_support/runtime_catalog_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/runner_support/model_turn_stream_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/runner_support/summariser_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/runner_support/system_prompt_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/runner_support/token_estimates_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/runner_support/tool_call_repair_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/runner_support/tool_dispatch_test.cpp
  DEPS corvane::agent corvane::testing)
if(TARGET agent_runner_support_tests)
  target_compile_definitions(agent_runner_support_tests PRIVATE
    CORVANE_RUNNER_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/tests/runner_support/data")
endif()
