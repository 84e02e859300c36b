#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "corvane/core/clock.h"
#include "corvane/core/http_client.h"
#include "corvane/core/json_value.h"

namespace corvane::agent {

// What one model on the local model server can do. Its identity is `name`,
// the model's name without the prefix "ollama:".
struct OllamaModelInfo {
  std::string name;
  std::optional<std::int64_t> size;
  // The list's "modified_at" text exactly as the server wrote it.
  std::optional<std::string> modifiedAt;
  bool supportsTools = false;
  bool supportsVision = false;
  bool supportsThinking = false;
  std::optional<std::int64_t> contextLength;
  // Runs elsewhere (a cloud model, or one the server forwards to another
  // host): callers never send a user's documents or images to such a model.
  bool remote = false;

  // {"name", "size", "modifiedAt", "supportsTools", "supportsVision",
  // "supportsThinking", "contextLength", "remote"}; absent optionals left out.
  core::JSONValue jsonValue() const;
  // nullopt when "name" or one of the four flags is missing or mistyped.
  static std::optional<OllamaModelInfo> fromJSONValue(const core::JSONValue& value);

  friend bool operator==(const OllamaModelInfo&, const OllamaModelInfo&) = default;
};

// Whether the server answered its version request.
struct OllamaStatus {
  bool connected = false;
  std::optional<std::string> version;
  // User-facing description of the failure when not connected.
  std::optional<std::string> error;

  core::JSONValue jsonValue() const;
  static std::optional<OllamaStatus> fromJSONValue(const core::JSONValue& value);

  friend bool operator==(const OllamaStatus&, const OllamaStatus&) = default;
};

// Recent model details of one client, keyed by bare model name. Entries are
// fresh for 300 seconds; stale ones stay until replaced.
class CapabilityCache {
 public:
  static constexpr std::chrono::seconds kFreshFor{300};

  explicit CapabilityCache(core::Clock& clock) : clock_(clock) {}

  std::optional<OllamaModelInfo> lookup(const std::string& name) const;
  void store(const OllamaModelInfo& info, const std::string& name);

 private:
  core::Clock& clock_;
  mutable std::mutex lock_;
  std::map<std::string, std::pair<OllamaModelInfo, core::Clock::SteadyTime>, std::less<>> entries_;
};

// The client of a local model server with Ollama's HTTP interface. One
// instance is shared by all its callers and may be used from many threads at
// once. Every operation blocks its (worker) thread; cancellation comes from
// the stop token. Failures the client detects itself are AgentError::model
// with "Ollama error: " and a detail; transport failures are core::HttpError
// as they come, except that anything failing after stop was requested is
// AgentError::aborted.
class OllamaClient {
 public:
  static constexpr const char* kDefaultBaseURL = "http://127.0.0.1:11434";
  static std::string defaultBaseURL() { return kDefaultBaseURL; }

  struct Options {
    // Longest a status, list or details call may take in all.
    std::chrono::milliseconds shortTimeout{std::chrono::seconds{10}};
    // The same for chat and download answers.
    std::chrono::milliseconds longTimeout{std::chrono::seconds{3600}};
    // No transfer lasts longer than this in all.
    std::chrono::milliseconds resourceTimeout{std::chrono::seconds{3600}};
    // Entries of the model list that start after this get no details.
    std::chrono::milliseconds listDeadline{std::chrono::seconds{12}};
    // Caps of what is kept from one answer.
    std::size_t maxResponseBytes = 16u << 20;
    std::size_t maxLineBytes = 4u << 20;
    std::size_t maxErrorBodyBytes = 64u << 10;
    core::Clock* clock = nullptr;  // the system clock when null
  };

  explicit OllamaClient(std::string baseURL = defaultBaseURL());
  OllamaClient(std::string baseURL, Options options);
  ~OllamaClient();
  OllamaClient(const OllamaClient&) = delete;
  OllamaClient& operator=(const OllamaClient&) = delete;

  const std::string& baseURL() const noexcept { return baseURL_; }

  // Whether the base address names this machine's loopback interface by one
  // of "localhost", "127.0.0.1", "::1", "[::1]" (any letter case). Other
  // names or addresses of this machine do not count.
  bool isLocal() const;

  // GET "api/version". Never throws; a failure (a stop included) is
  // reported inside the status.
  OllamaStatus status(std::stop_token stop = {}) const;

  // GET "api/tags", then the details of every entry, at most four at a time,
  // in the server's order.
  std::vector<OllamaModelInfo> listModels(std::stop_token stop = {});

  // POST "api/show" for the bare name (without "ollama:"); cached. Never
  // throws: a failed request gives a fallback value judged by the name.
  OllamaModelInfo modelInfo(std::string_view name, std::stop_token stop = {});

  // POST "api/chat" with `body` unchanged; passes every usable answer line
  // to `onValue`, in order, on the calling thread, and returns after the
  // line whose "done" is true or at the end of the answer. Throws on an
  // error line, a non-2xx answer and transport failures.
  void chatStream(const core::JSONValue& body,
                  const std::function<void(const core::JSONValue&)>& onValue,
                  std::stop_token stop = {});

  using PullProgress = std::function<void(const std::string& status,
                                          std::optional<std::int64_t> completed,
                                          std::optional<std::int64_t> total)>;
  // POST "api/pull" with the name unchanged; reports each progress line.
  void pull(const std::string& name, const PullProgress& onProgress, std::stop_token stop = {});

  // One single-answer request: GET without a body, POST with one. Returns the
  // parsed 2xx body.
  core::JSONValue request(std::string_view path, const std::optional<core::JSONValue>& body,
                          std::chrono::milliseconds timeout, std::stop_token stop = {}) const;

  // Whether `bareName` is a cloud model's name: "cloud", or ending in
  // "-cloud" or ":cloud", any letter case.
  static bool isCloudName(std::string_view bareName);
  // The name without a leading "ollama:" (case-sensitive).
  static std::string bareName(std::string_view name);

 private:
  core::HttpRequest makeRequest(std::string_view path, const std::optional<core::JSONValue>& body,
                                std::chrono::milliseconds idleTimeout) const;
  // Streams the NDJSON answer of a POST, handing each line's value to
  // `onValue` (false stops). Non-2xx answers fail with the server's text.
  void streamJSONLines(std::string_view path, const core::JSONValue& body,
                       const std::function<bool(const core::JSONValue&)>& onValue,
                       std::stop_token stop) const;
  OllamaModelInfo entryWithoutDetails(const core::JSONValue& entry) const;

  std::string baseURL_;
  Options options_;
  core::Clock& clock_;
  std::unique_ptr<core::HttpClient> http_;
  CapabilityCache capabilityCache_;
};

}  // namespace corvane::agent
