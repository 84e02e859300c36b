# The model adapters: the chat-model interface, the remote model over the
# provider bridge, the local model server client and its chat model.
list(APPEND AGENT_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/src/model/model_request.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/model/chat_model.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/model/provider_turn.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/model/provider_bridge.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/model/remote_chat_model.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/model/ollama_client.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/model/ollama_chat_model.cpp)

corvane_test(NAME agent_models_tests
  SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/ollama_client_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/provider_bridge_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/remote_chat_model_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/ollama_chat_model_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/chat_model_test.cpp
  DEPS corvane::agent corvane::testing)

if(CORVANE_BUILD_BENCH AND TARGET corvane::testing)
  find_package(benchmark REQUIRED)
  add_executable(agent_stream_bench ${CMAKE_CURRENT_SOURCE_DIR}/bench/agent_stream_bench.cpp
    ${PROJECT_SOURCE_DIR}/bench/bench_main.cpp)
  target_link_libraries(agent_stream_bench PRIVATE
    corvane::agent corvane::testing benchmark::benchmark)
  corvane_warnings(agent_stream_bench)
endif()
