#pragma once

#include <mutex>

#include "workspace/workspace_services.h"

namespace corvane::agent {
class ActiveRuns;
}

namespace corvane::workspace {

// RuntimeAccess over a runtime store, the registry of active runs and a
// local model client the caller owns (any may be shared with the host).
// Keeps the approved folders and the default as last read.
class BasicRuntimeAccess final : public RuntimeAccess {
 public:
  BasicRuntimeAccess(agent::RuntimeStore& store, agent::ActiveRuns* active, agent::OllamaClient* ollama);

  agent::RuntimeStore& store() override { return store_; }
  std::set<std::string> activeThreadIDs() override;
  agent::OllamaClient* ollama() override { return ollama_; }
  std::optional<std::string> defaultRoot() override;
  std::vector<std::string> allowedRoots() override;
  void reloadRoots() override;

 private:
  agent::RuntimeStore& store_;
  agent::ActiveRuns* active_;
  agent::OllamaClient* ollama_;
  std::mutex mutex_;
  std::vector<std::string> allowedRoots_;
  std::optional<std::string> defaultRoot_;
};

}  // namespace corvane::workspace
