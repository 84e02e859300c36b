// Streaming callable decoding: elements per second from a recorded stream of
// 10k partial messages and a result, beside a plain split into lines.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "corvane/core/http_client.h"
#include "corvane/core/json_value.h"
#include "firebase/callable_protocol.h"

namespace {

using corvane::core::JSONValue;

constexpr int kElements = 10'000;

// What the server sends for a model stream: one event per chunk.
const std::string& recordedStream() {
  static const std::string text = [] {
    std::string out;
    for (int i = 0; i < kElements; ++i) {
      const JSONValue message = JSONValue::object(
          {{"message", JSONValue::object({{"type", "model_chunk"}, {"index", i}, {"text", "Een stukje antwoord "}})}});
      out += "data: " + message.jsonString() + "\n\n";
    }
    out += "data: {\"result\":{\"message\":{\"role\":\"assistant\"}}}\n\n";
    return out;
  }();
  return text;
}

// Feeds the stream in network-sized pieces, as the HTTP client does.
template <class OnLine>
void feedLines(const std::string& stream, OnLine&& onLine) {
  corvane::core::LineSplitter splitter(1u << 20);
  const std::function<bool(std::string_view)> callback = onLine;
  for (std::size_t at = 0; at < stream.size(); at += 16'384)
    splitter.feed(std::string_view(stream).substr(at, 16'384), callback);
  splitter.finish(callback);
}

void BM_CallableStreamDecode(benchmark::State& state) {
  const auto& stream = recordedStream();
  for (auto _ : state) {
    corvane::backend::firebase::CallableStreamDecoder decoder;
    std::size_t messages = 0;
    feedLines(stream, [&](std::string_view line) {
      if (decoder.feedLine(line) == corvane::backend::firebase::CallableStreamDecoder::Step::message) ++messages;
      return true;
    });
    decoder.finish();
    if (!decoder.result()) state.SkipWithError("no result");
    benchmark::DoNotOptimize(messages);
  }
  state.SetItemsProcessed(state.iterations() * kElements);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(stream.size()));
}
BENCHMARK(BM_CallableStreamDecode);

// The floor: the same bytes split into lines and each data line parsed as
// JSON, without the event and protocol handling.
void BM_PlainLineParse(benchmark::State& state) {
  const auto& stream = recordedStream();
  for (auto _ : state) {
    std::size_t parsed = 0;
    feedLines(stream, [&](std::string_view line) {
      if (line.substr(0, 6) == "data: ") {
        benchmark::DoNotOptimize(JSONValue::parse(line.substr(6)));
        ++parsed;
      }
      return true;
    });
    benchmark::DoNotOptimize(parsed);
  }
  state.SetItemsProcessed(state.iterations() * kElements);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(stream.size()));
}
BENCHMARK(BM_PlainLineParse);

}  // namespace

BENCHMARK_MAIN();
