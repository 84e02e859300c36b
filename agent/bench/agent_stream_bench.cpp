// Figures of the model stream path, each beside its peer:
//  - AgentStream/decode10k: a recorded backend stream of 10k "model_chunk"
//    elements (text and tool-call fragments) read into ModelChunks with the
//    fragments joined into ToolCalls ("ours"), against parsing the same
//    lines as JSON only ("peer"). Goal: ours/peer at most 1.2 (the mapping
//    adds at most a fifth to the parse).
//  - AgentStream/ttft: time to the first token of OllamaChatModel over a
//    loopback server ("ours") against reading the first line of the same
//    answer with the bare HTTP client ("peer").

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "corvane/agent/model/agent_error.h"
#include "corvane/agent/model/model_chunk.h"
#include "corvane/agent/model/ollama_chat_model.h"
#include "corvane/agent/model/ollama_client.h"
#include "corvane/agent/model/tool_call_accumulator.h"
#include "corvane/core/http_client.h"
#include "corvane/core/json_value.h"
#include "corvane/testing/loopback_http_server.h"

namespace {

using corvane::core::JSONValue;
namespace agent = corvane::agent;

constexpr int kChunks = 10'000;

// Every 50th element starts a tool call whose arguments then arrive in four
// fragments; the others carry answer text, as a real turn interleaves them.
const std::vector<std::string>& recordedStream() {
  static const std::vector<std::string> lines = [] {
    std::vector<std::string> out;
    out.reserve(kChunks);
    int call = -1;
    int fragment = 0;
    for (int i = 0; i < kChunks; ++i) {
      JSONValue chunk = JSONValue::object({{"id", "run-7f3a"}});
      if (i % 50 == 0) {
        ++call;
        fragment = 0;
        chunk["tool_call_chunks"] = JSONValue::array({JSONValue::object(
            {{"index", call}, {"id", "call_" + std::to_string(call)}, {"name", "read_file"},
             {"args", "{\"path\": \"/work/src/"}})});
      } else if (fragment < 4 && i % 50 <= 4) {
        ++fragment;
        std::string piece = fragment < 4 ? "module_" + std::to_string(fragment) + "/" : "file.cpp\"}";
        chunk["tool_call_chunks"] =
            JSONValue::array({JSONValue::object({{"index", call}, {"args", piece}})});
      } else {
        chunk["content"] = "token " + std::to_string(i) + " of the answer, ";
      }
      out.push_back(JSONValue::object({{"type", "model_chunk"}, {"chunk", chunk}}).jsonString());
    }
    return out;
  }();
  return lines;
}

void decodeOurs(benchmark::State& state) {
  const auto& lines = recordedStream();
  for (auto _ : state) {
    agent::ToolCallAccumulator accumulator;
    std::size_t textBytes = 0;
    for (const auto& line : lines) {
      // The element is not used afterwards: its texts move into the chunk.
      std::optional<agent::ModelChunk> chunk = agent::ModelChunk::fromStreamElement(JSONValue::parse(line));
      if (!chunk) continue;
      textBytes += chunk->text.size();
      for (const auto& fragment : chunk->toolCallChunks) accumulator.add(fragment);
    }
    auto calls = accumulator.toolCalls();
    benchmark::DoNotOptimize(textBytes);
    benchmark::DoNotOptimize(calls);
  }
  state.SetItemsProcessed(state.iterations() * kChunks);
}

void decodePeer(benchmark::State& state) {
  const auto& lines = recordedStream();
  for (auto _ : state) {
    std::size_t members = 0;
    for (const auto& line : lines) {
      JSONValue element = JSONValue::parse(line);
      members += element.objectValue()->size();
    }
    benchmark::DoNotOptimize(members);
  }
  state.SetItemsProcessed(state.iterations() * kChunks);
}

// One loopback server for the time-to-first-token pair, answering like the
// local model server does.
corvane::testing::LoopbackServer& chatServer() {
  static corvane::testing::LoopbackServer server;
  static const bool routed = [] {
    std::vector<std::string> lines;
    for (int i = 0; i < 20; ++i) {
      lines.push_back(R"({"model":"qwen3","message":{"role":"assistant","content":"word )" +
                      std::to_string(i) + R"("},"done":false})");
    }
    lines.push_back(R"({"done":true,"eval_count":20})");
    server.route("POST", "/api/chat", corvane::testing::LoopbackServer::ndjson(lines));
    return true;
  }();
  (void)routed;
  return server;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Both sides time from the start of the request to the first token only;
// how each ends its transfer afterwards is not part of the figure.
void firstTokenOurs(benchmark::State& state) {
  auto client = std::make_shared<agent::OllamaClient>(chatServer().baseUrl());
  agent::OllamaChatModel model("qwen3", client, 8192, false, false);
  agent::ModelRequest request;
  request.messages = {agent::AgentMessage::human("Hallo", "h1")};
  for (auto _ : state) {
    std::stop_source stop;
    bool gotToken = false;
    auto started = std::chrono::steady_clock::now();
    try {
      model.stream(
          request,
          [&](agent::ModelEvent event) {
            if (event.isChunk() && !gotToken) {
              gotToken = true;
              state.SetIterationTime(secondsSince(started));
              stop.request_stop();
            }
          },
          stop.get_token());
    } catch (const agent::AgentError&) {
      // The stop after the first token ends the turn as aborted.
    }
    if (!gotToken) state.SkipWithError("no token");
  }
}

void firstTokenPeer(benchmark::State& state) {
  corvane::core::HttpClient http;
  corvane::core::HttpRequest request;
  request.method = "POST";
  request.url = chatServer().url("/api/chat");
  request.headers = {{"Content-Type", "application/json"}};
  request.body = R"({"messages":[{"content":"Hallo","role":"user"}],"model":"qwen3","stream":true})";
  for (auto _ : state) {
    bool gotToken = false;
    auto started = std::chrono::steady_clock::now();
    http.streamLines(request, {}, [&](std::string_view line) {
      auto value = JSONValue::tryParse(line);
      gotToken = value.has_value();
      if (gotToken) state.SetIterationTime(secondsSince(started));
      return !gotToken;
    });
    if (!gotToken) state.SkipWithError("no token");
  }
}

BENCHMARK(decodeOurs)->Name("AgentStream/decode10k/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(decodePeer)->Name("AgentStream/decode10k/peer")->Unit(benchmark::kMillisecond);
BENCHMARK(firstTokenOurs)->Name("AgentStream/ttft/ours")->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(firstTokenPeer)->Name("AgentStream/ttft/peer")->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
