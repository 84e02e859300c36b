# The agent's core value types: messages, chunks and tool-call assembly, run
# records and events, errors, and the tool abstraction.
list(APPEND AGENT_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/src/model/agent_error.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/model/agent_message.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/model/agent_plan.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/model/agent_timeline_step.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/model/agent_todo.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/model/checkpoint_metadata.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/model/desktop_command.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/model/desktop_goal.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/model/function_tool.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/model/generated_image.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/model/json_read.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/model/model_chunk.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/model/recursion_approval.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/model/run_status.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/model/schema.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/model/text_units.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/model/tool_arguments.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/model/tool_call.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/model/tool_call_accumulator.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/model/tool_context.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/model/tool_definition.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/model/tool_kind.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/model/tool_output.cpp)


corvane_test(NAME agent_types_tests
  SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/agent_error_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/agent_message_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/agent_records_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/model_chunk_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/tool_call_accumulator_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/tools_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/text_units_test.cpp
  DEPS corvane::agent corvane::testing)
