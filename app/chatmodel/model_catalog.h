#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QString>

#include "chatmodel/desktop_model.h"
#include "corvane/core/json_value.h"

class QJSEngine;
class QThread;
namespace corvane::app {
class ThreadTasks;
}

namespace corvane::chatmodel {

// Which models a signed-in user may choose. The rules live in the script
// "ModelCatalog.js", run on a QJSEngine that has no file, network or module
// objects. The engine lives on a thread of its own and every call goes
// through it, so calls from any thread are serialised onto that one thread.
// Nothing throws: a missing or broken script gives empty lists.
class ModelCatalog {
 public:
  static constexpr const char* kResource = ":/Corvane/ChatModel/ModelCatalog.js";

  // Evaluates `script` once; none means the resource was missing.
  explicit ModelCatalog(std::optional<QString> script);
  ~ModelCatalog();
  ModelCatalog(const ModelCatalog&) = delete;
  ModelCatalog& operator=(const ModelCatalog&) = delete;

  // The process-wide catalogue, made from the resource on first use.
  static ModelCatalog& shared();

  // Chat models (kind "llm"), image models ("ttim") and "ttsm" models for a
  // tenant's model configuration (none: the script gets null) and the
  // user's token claims.
  std::vector<DesktopModel> configuredModels(const std::optional<core::JSONValue>& config, const core::JSONValue& claims);
  std::vector<DesktopModel> configuredImageModels(const std::optional<core::JSONValue>& config,
                                                  const core::JSONValue& claims);
  std::vector<DesktopModel> configuredTtsmModels(const std::optional<core::JSONValue>& config,
                                                 const core::JSONValue& claims);
  std::vector<DesktopModel> configuredModels(std::string_view kind, const std::optional<core::JSONValue>& config,
                                             const core::JSONValue& claims);

  // The reasoning-effort choices of a model, in the script's order; none
  // for a local model.
  std::vector<std::string> reasoningOptions(const DesktopModel& model);

 private:
  // Calls AIModels[method](...args) on the engine thread. None when the
  // script, the object or the method is missing, throws, or returns
  // undefined or null.
  std::optional<core::JSONValue> invoke(const char* method, const std::vector<std::optional<core::JSONValue>>& args);

  std::unique_ptr<QThread> thread_;
  // Lives on thread_: the receiver of the calls handed to it. Deleted once
  // the thread has ended.
  app::ThreadTasks* context_ = nullptr;
  // Created, used and destroyed on thread_.
  QJSEngine* engine_ = nullptr;
};

}  // namespace corvane::chatmodel
