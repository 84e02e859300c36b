// JSON read and write on three inputs the application meets: one settings or
// message record (~5 KB), a model-turn payload of chat messages with long
// contents (~1 MB) and a large array of small records (~10 MB). Ours against
// nlohmann-json (peer) and, for reading, simdjson's DOM parser (ceiling).

#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "corvane/core/json_value.h"

namespace {

using corvane::core::JSONValue;

// Deterministic so that every run measures the same bytes.
class Random {
 public:
  // Three xorshift steps turn the state into the next one, and that state is also the result. A
  // state of zero would stay zero for good, so the seed must not be zero.
  std::uint64_t next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return state_;
  }
  // `n` must not be zero, as it is the divisor. The result lies in 0 to n - 1.
  std::size_t below(std::size_t n) { return static_cast<std::size_t>(next() % n); }
  // Dropping 11 of the 64 bits leaves 53, as many as a double holds exactly. Dividing by 2^53 then
  // gives a value from 0 up to but not including 1.
  double unit() { return static_cast<double>(next() >> 11) / 9007199254740992.0; }

 private:
  // The seed is fixed and every input maker starts its own generator, so one input does not change
  // when another draws more numbers.
  std::uint64_t state_ = 0x9E3779B97F4A7C15ULL;
};

// `length` is a minimum in bytes: whole words are added until it is reached. The longest word has
// 13 bytes and the longest separator 2, so the text ends at most 14 bytes over and the 16 reserved
// spare bytes avoid a reallocation. Quotes, tabs, newlines and accented letters make the parsers
// and writers handle escapes and multi-byte UTF-8.
std::string prose(Random& random, std::size_t length) {
  static const char* const words[] = {
      "the",   "assistant", "reads",   "your",   "document", "and",     "writes", "a",
      "short", "summary",   "één",     "café",   "naïeve",   "vraag",   "over",   "het",
      "plan",  "with",      "\"quotes\"", "path/to/file", "tab\tseparated", "model", "tool", "result",
  };
  std::string text;
  text.reserve(length + 16);
  while (text.size() < length) {
    text += words[random.below(std::size(words))];
    const std::size_t r = random.below(20);
    // Of the 20 possible draws one gives a newline, one a full stop and the other 18 a plain
    // space.
    text += r == 0 ? "\n" : r == 1 ? ". " : " ";
  }
  return text;
}

std::string identifier(Random& random) {
  static const char hex[] = "0123456789abcdef";
  std::string id;
  // Dashes at these four places give groups of 8, 4, 4, 4 and 12 hex digits. A dash uses up no
  // random number.
  for (int i = 0; i < 36; ++i) id += (i == 8 || i == 13 || i == 18 || i == 23) ? '-' : hex[random.below(16)];
  return id;
}

// The order of the draws is part of the input: a draw added or moved here changes every value
// after it, and so the bytes that are measured.
JSONValue message(Random& random, std::size_t contentLength) {
  JSONValue m;
  m["id"] = identifier(random);
  m["role"] = random.below(2) ? "assistant" : "user";
  m["content"] = prose(random, contentLength);
  m["createdAt"] = 1700000000000.0 + static_cast<double>(random.below(1000000));
  m["status"] = "complete";
  JSONValue usage;
  usage["inputTokens"] = static_cast<int>(random.below(5000));
  usage["outputTokens"] = static_cast<int>(random.below(2000));
  usage["cost"] = random.unit() / 100;
  m["usage"] = usage;
  // About one message in three gets a tool call; the others have no "toolCalls" key at all.
  if (random.below(3) == 0) {
    JSONValue call;
    // Twelve characters of the identifier are 8 hex digits, a dash and 3 more digits.
    call["id"] = "call_" + identifier(random).substr(0, 12);
    call["name"] = "search_documents";
    call["arguments"] = JSONValue::object({{"query", prose(random, 40)}, {"limit", 10}, {"exact", false}});
    m["toolCalls"].push_back(call);
  }
  return m;
}

std::string makeRecord() {
  Random random;
  JSONValue record = message(random, 2500);
  JSONValue settings;
  for (int i = 0; i < 30; ++i) {
    settings["option" + std::to_string(i)] =
        JSONValue::object({{"enabled", i % 2 == 0}, {"weight", random.unit()}, {"label", prose(random, 20)}});
  }
  record["settings"] = settings;
  return record.jsonString();
}

std::string makePayload() {
  Random random;
  JSONValue payload;
  payload["conversationId"] = identifier(random);
  payload["model"] = "default";
  payload["stream"] = true;
  JSONValue::Array messages;
  std::size_t size = 0;
  // Only the messages are counted, not the commas or the outer fields, and the last message may
  // pass the limit. The payload therefore always ends somewhat above 1 MiB.
  while (size < (1u << 20)) {
    // The content length asked for runs from 500 to 3999 bytes.
    messages.push_back(message(random, 500 + random.below(3500)));
    size += messages.back().jsonString().size();
  }
  payload["messages"] = JSONValue(std::move(messages));
  return payload.jsonString();
}

std::string makeLargeArray() {
  Random random;
  JSONValue::Array items;
  std::size_t size = 0;
  // The size ends this loop, not `i`, which only numbers the items.
  for (int i = 0; size < 10u * (1u << 20); ++i) {
    JSONValue item;
    item["id"] = i;
    item["name"] = "item-" + std::to_string(i);
    item["score"] = random.unit() * 1000;
    item["active"] = random.below(2) == 0;
    item["values"] = JSONValue::array({static_cast<int>(random.below(100000)), static_cast<int>(random.below(1000)),
                                       -static_cast<int>(random.below(50))});
    item["tags"] = JSONValue::array({"alpha", random.below(2) ? "beta" : "gamma"});
    // The extra byte stands for the comma between items. The size must be taken before the item is
    // moved away on the next line.
    size += item.jsonString().size() + 1;
    items.push_back(std::move(item));
  }
  return JSONValue(std::move(items)).jsonString();
}

struct Input {
  const char* name;
  std::string text;
};

// Built on the first call, which happens during static initialisation, and never changed
// afterwards. The registered benchmarks keep pointers to the `text` members, so the vector must
// not grow or be rebuilt.
const std::vector<Input>& inputs() {
  static const std::vector<Input> all = {
      {"5KB", makeRecord()},
      {"1MB", makePayload()},
      {"10MB", makeLargeArray()},
  };
  return all;
}

// Writing is also counted in bytes of the input text, not of the output, so both sides of a pair
// divide by the same number.
void setThroughput(benchmark::State& state, const std::string& text) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}

// The parsed value dies at the end of each pass, so the time includes freeing the tree as well as
// building it.
void parseOurs(benchmark::State& state, const std::string* text) {
  for (auto _ : state) {
    JSONValue v = JSONValue::parse(*text);
    benchmark::DoNotOptimize(v);
  }
  setThroughput(state, *text);
}

void parsePeer(benchmark::State& state, const std::string* text) {
  for (auto _ : state) {
    nlohmann::json j = nlohmann::json::parse(*text);
    benchmark::DoNotOptimize(j);
  }
  setThroughput(state, *text);
}

// simdjson may read past the end of its input, hence the padded copy, made once outside the timed
// loop. The parser is reused and owns the parsed document, so later passes can use the memory it
// already has.
void parseCeiling(benchmark::State& state, const std::string* text) {
  const simdjson::padded_string padded(*text);
  simdjson::dom::parser parser;
  for (auto _ : state) {
    auto doc = parser.parse(padded);
    if (doc.error() != simdjson::SUCCESS) {
      state.SkipWithError("simdjson refused the input");
      // SkipWithError does not leave the loop by itself. The summary drops a run that has an
      // error.
      break;
    }
    benchmark::DoNotOptimize(doc);
  }
  setThroughput(state, *text);
}

// Parsing happens before the loop, so only building and freeing the output string is timed.
void writeOurs(benchmark::State& state, const std::string* text) {
  const JSONValue value = JSONValue::parse(*text);
  for (auto _ : state) {
    std::string out = value.jsonString();
    benchmark::DoNotOptimize(out);
  }
  setThroughput(state, *text);
}

void writePeer(benchmark::State& state, const std::string* text) {
  const nlohmann::json value = nlohmann::json::parse(*text);
  for (auto _ : state) {
    std::string out = value.dump();
    benchmark::DoNotOptimize(out);
  }
  setThroughput(state, *text);
}

// Initialising this constant registers the benchmarks before main runs. A name such as
// "JSON/parse/5KB/ours" is paired under "JSON/parse/5KB", so both sides need the same base and
// differ only in the last part.
const bool jsonBenchmarksRegistered = [] {
  for (const Input& input : inputs()) {
    const std::string base = std::string("JSON/parse/") + input.name;
    benchmark::RegisterBenchmark((base + "/ours").c_str(), parseOurs, &input.text);
    benchmark::RegisterBenchmark((base + "/peer").c_str(), parsePeer, &input.text);
    benchmark::RegisterBenchmark((base + "/ceiling").c_str(), parseCeiling, &input.text);
  }
  for (const Input& input : inputs()) {
    const std::string base = std::string("JSON/write/") + input.name;
    benchmark::RegisterBenchmark((base + "/ours").c_str(), writeOurs, &input.text);
    benchmark::RegisterBenchmark((base + "/peer").c_str(), writePeer, &input.text);
  }
  return true;
}();

}  // namespace
