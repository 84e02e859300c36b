#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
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

  // Works out the chat models of `config` and `claims`, and each one's
  // reasoning choices, on the catalogue's thread without waiting for it:
  // the first call that asks for one of them finds its answer ready (and
  // takes it; later calls ask the script). For a script whose answers
  // depend on their arguments alone, as the shipped one's do.
  void prepareChatModels(const std::optional<core::JSONValue>& config, const core::JSONValue& claims);

 private:
  // Calls AIModels[method](...args) on the engine thread. None when the
  // script, the object or the method is missing, throws, or returns
  // undefined or null.
  std::optional<core::JSONValue> invoke(const char* method, const std::vector<std::optional<core::JSONValue>>& args);
  // On the engine thread: the script's answer.
  std::optional<core::JSONValue> scriptAnswer(const char* method,
                                              const std::vector<std::optional<core::JSONValue>>& args);
  // The prepared answer under `key`, taken out; none when there is none.
  std::optional<std::optional<core::JSONValue>> takePrepared(const std::string& key);
  void keepPrepared(std::string key, std::optional<core::JSONValue> answer);

  std::unique_ptr<QThread> thread_;
  // Lives on thread_: the receiver of the calls handed to it. Deleted once
  // the thread has ended.
  app::ThreadTasks* context_ = nullptr;
  // Created, used and destroyed on thread_.
  QJSEngine* engine_ = nullptr;
  // Prepared answers by method and arguments, until a call takes them; at
  // most kMaxPrepared, the whole set forgotten when full.
  static constexpr std::size_t kMaxPrepared = 256;
  std::mutex preparedMutex_;
  std::unordered_map<std::string, std::optional<core::JSONValue>> prepared_;
};

}  // namespace corvane::chatmodel
