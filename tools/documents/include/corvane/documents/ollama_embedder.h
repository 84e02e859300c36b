#pragma once

// Embedding vectors from the local model server ("api/embed"), and the
// choice of an installed embedding model when the caller leaves it open.
// Only a server on this computer and only models that run there are used:
// the texts are the user's documents.

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "corvane/core/clock.h"
#include "corvane/core/http_client.h"
#include "corvane/core/json_value.h"
#include "corvane/documents/local_retrieval.h"

namespace corvane::agent {
class OllamaClient;
}

namespace corvane::documents {

class OllamaEmbedder final : public TextEmbedding {
 public:
  static constexpr std::size_t kBatchSize = 64;
  static constexpr std::chrono::seconds kChoiceLifetime{300};
  static constexpr std::chrono::seconds kShowTimeout{10};
  static constexpr std::chrono::seconds kEmbedTimeout{120};

  explicit OllamaEmbedder(std::shared_ptr<agent::OllamaClient> client, core::Clock* clock = nullptr);
  ~OllamaEmbedder() override;

  // On the server's default loopback address; lives for the process.
  static const std::shared_ptr<OllamaEmbedder>& shared();

  // Throws agent::ToolFailure ("Embedding model is not local", "Ollama
  // api/embed <status>", "Ollama embed: unexpected answer"), HttpError,
  // JSONError, core::CancelledError.
  std::vector<Vector> embed(const std::string& model, const std::vector<std::string>& texts,
                            std::stop_token stop) override;
  std::optional<std::string> resolveModel(std::stop_token stop) override;

 private:
  core::JSONValue post(const std::string& path, const core::JSONValue& body, std::chrono::seconds timeout,
                       std::stop_token stop);
  void remember(std::optional<std::string> model);

  std::shared_ptr<agent::OllamaClient> client_;
  core::Clock& clock_;
  core::HttpClient http_;
  std::mutex mutex_;
  struct Choice {
    std::chrono::system_clock::time_point at;
    std::optional<std::string> model;
  };
  std::optional<Choice> cached_;
};

}  // namespace corvane::documents
