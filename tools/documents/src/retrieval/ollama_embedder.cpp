/*
 * Turns texts into vectors through an Ollama server and picks which of the server's models does
 * it. resolveModel walks the model listing, confirms a likely name by asking the server for its
 * capabilities, and keeps the outcome for a limited time, also when nothing was found. embed takes
 * the model name from its caller, checks again that client and model are local, and sends the
 * texts in batches. Both talk to the server through post, and the mutex guards just the remembered
 * choice.
 */
#include "corvane/documents/ollama_embedder.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "corvane/agent/model/ollama_client.h"
#include "corvane/agent/model/tool_failure.h"
#include "corvane/core/cancellation.h"

namespace corvane::documents {

namespace {

constexpr const char* kNotLocal = "Embedding model is not local";

// Model names come from the model server's listing: a plain search for the
// usual words of embedding models, ignoring ASCII case.
bool looksLikeEmbeddingModel(std::string_view name) {
  static constexpr std::array<std::string_view, 9> kWords{"embed", "bge",   "minilm", "e5-",              "gte",
                                                          "nomic", "arctic", "mxbai", "granite-embedding"};
  std::string lower(name);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  return std::any_of(kWords.begin(), kWords.end(),
                     [&](std::string_view word) { return lower.find(word) != std::string::npos; });
}

std::string joinPath(std::string base, const std::string& path) {
  // The empty test comes first because back() on an empty string is undefined. A base that already
  // ends in a slash gets no second one.
  if (base.empty() || base.back() != '/') base.push_back('/');
  return base + path;
}

}  // namespace

OllamaEmbedder::OllamaEmbedder(std::shared_ptr<agent::OllamaClient> client, core::Clock* clock)
    : client_(std::move(client)), clock_(clock != nullptr ? *clock : core::Clock::system()) {}

OllamaEmbedder::~OllamaEmbedder() = default;

const std::shared_ptr<OllamaEmbedder>& OllamaEmbedder::shared() {
  static const std::shared_ptr<OllamaEmbedder> embedder =
      std::make_shared<OllamaEmbedder>(std::make_shared<agent::OllamaClient>(agent::OllamaClient::defaultBaseURL()));
  return embedder;
}

core::JSONValue OllamaEmbedder::post(const std::string& path, const core::JSONValue& body,
                                     std::chrono::seconds timeout, std::stop_token stop) {
  core::HttpRequest request;
  request.method = "POST";
  request.url = joinPath(client_->baseURL(), path);
  request.headers = {{"Content-Type", "application/json"}};
  request.body = body.jsonString(false);
  request.timeout = timeout;
  // 256 shifted left by 20 is 268,435,456 bytes, or 256 MiB.
  request.maxResponseBytes = 256u << 20;
  const core::HttpResponse response = http_.send(request, stop);
  if (!response.ok()) throw agent::ToolFailure("Ollama " + path + " " + std::to_string(response.status));
  return core::JSONValue::parse(response.body);
}

void OllamaEmbedder::remember(std::optional<std::string> model) {
  std::lock_guard lock(mutex_);
  // The time is taken once the lookup has finished, so the lifetime counts from the answer and not
  // from the first request.
  cached_ = Choice{clock_.now(), std::move(model)};
}

std::optional<std::string> OllamaEmbedder::resolveModel(std::stop_token stop) {
  {
    // The lock covers the cache check but not the requests below, so two threads that find no
    // fresh choice can both query the server, and the later remember wins. A remembered nullopt
    // also returns here, which spares a new search until it expires.
    std::lock_guard lock(mutex_);
    if (cached_ && clock_.now() - cached_->at < kChoiceLifetime) return cached_->model;
  }
  if (!client_->isLocal()) {
    remember(std::nullopt);
    return std::nullopt;
  }
  std::vector<agent::OllamaModelInfo> models;
  try {
    models = client_->listModels(stop);
  } catch (...) {
    remember(std::nullopt);
    return std::nullopt;
  }
  for (const auto& m : models) {
    // The name test costs nothing, so it runs before the request that asks the server about the
    // model.
    if (m.remote || !looksLikeEmbeddingModel(m.name)) continue;
    core::JSONValue answer;
    try {
      answer = post("api/show", core::JSONValue::object({{"name", m.name}}), kShowTimeout, stop);
    } catch (...) {
      // One model that can't be described doesn't end the search; a later one may still qualify.
      continue;
    }
    bool embedding = false;
    if (const auto* caps = answer.member("capabilities"); caps != nullptr && caps->isArray())
      for (const auto& c : *caps->arrayValue())
        if (const auto* s = c.stringValue(); s != nullptr && *s == "embedding") embedding = true;
    if (!embedding || answer.member("remote_host") != nullptr || answer.member("remote_model") != nullptr) continue;
    remember(m.name);
    return m.name;
  }
  remember(std::nullopt);
  return std::nullopt;
}

std::vector<Vector> OllamaEmbedder::embed(const std::string& model, const std::vector<std::string>& texts,
                                          std::stop_token stop) {
  if (!client_->isLocal()) throw agent::ToolFailure(kNotLocal);
  if (client_->modelInfo(model, stop).remote) throw agent::ToolFailure(kNotLocal);
  std::vector<Vector> out;
  out.reserve(texts.size());
  for (std::size_t start = 0; start < texts.size(); start += kBatchSize) {
    core::throwIfCancelled(stop);
    // The last batch may be shorter: if kBatchSize were 32, 70 texts would go out as 32, 32 and 6.
    const std::size_t end = std::min(texts.size(), start + kBatchSize);
    core::JSONValue input = core::JSONValue::array();
    for (std::size_t i = start; i < end; ++i) input.push_back(texts[i]);
    const core::JSONValue answer =
        post("api/embed", core::JSONValue::object({{"input", input}, {"model", model}, {"truncate", true}}),
             kEmbedTimeout, stop);
    const core::JSONValue* embeddings = answer.member("embeddings");
    // Vectors are matched to texts by position alone, so a batch with a different count can't be
    // used.
    if (embeddings == nullptr || !embeddings->isArray() || embeddings->arrayValue()->size() != end - start)
      throw agent::ToolFailure("Ollama embed: unexpected answer");
    for (const auto& entry : *embeddings->arrayValue()) {
      // An entry that is not an array still adds a vector, an empty one, so out keeps one vector
      // per text in input order.
      Vector v;
      if (const auto* items = entry.arrayValue())
        for (const auto& item : *items)
          if (auto n = item.numberValue()) v.push_back(*n);
      out.push_back(std::move(v));
    }
  }
  return out;
}

}  // namespace corvane::documents
