/*
 * Chooses the language model for a chat, describes local models for that choice, and merges tool
 * settings. resolveModel works on the given inputs alone and returns at the first rule that yields
 * a model, so the order of its blocks is the priority.
 */
#include "workspace/model_resolution.h"

#include <algorithm>

namespace corvane::workspace {

chatmodel::DesktopModel localDesktopModel(const agent::OllamaModelInfo& info) {
  std::int64_t budget = 8192;
  // A context of 1024 or none keeps 8192, 4096 gives 4096, and 131072 is cut to 32768.
  if (info.contextLength && *info.contextLength >= 2048) budget = std::min<std::int64_t>(*info.contextLength, 32768);
  chatmodel::DesktopModel model = chatmodel::DesktopModel::local(info.name, budget);
  if (!info.supportsTools) model.label += " (geen tools)";
  model.provider = "Ollama";
  return model;
}

std::optional<chatmodel::DesktopModel> resolveModel(const ModelInputs& inputs, const std::optional<std::string>& chatId) {
  const std::string key = chatId.value_or(kNewChatKey);
  // An explicit choice wins even in offline mode.
  if (const auto it = inputs.modelChoice.find(key); it != inputs.modelChoice.end()) return it->second;
  if (chatId) {
    if (const auto it = inputs.chatModelIdentifiers.find(*chatId); it != inputs.chatModelIdentifiers.end()) {
      for (const auto& local : inputs.localModels) {
        if (local.identifier == it->second) return local;
      }
      // A stored identifier found in neither list falls through to the rules below.
      if (auto cloud = chatmodel::DesktopModel::matching(it->second, inputs.cloudModels)) return cloud;
    }
  }
  if (inputs.offlineMode || (chatId && chatId->starts_with(kOfflineChatPrefix))) {
    for (const auto& local : inputs.localModels) {
      if (local.identifier == kPreferredLocalModel) return local;
    }
    if (!inputs.localModels.empty()) return inputs.localModels.front();
    return std::nullopt;
  }
  // An existing chat skips the favourite and gets the first cloud model.
  if (!chatId && inputs.favouriteModel) {
    if (auto favourite = chatmodel::DesktopModel::matching(*inputs.favouriteModel, inputs.cloudModels)) return favourite;
  }
  if (!inputs.cloudModels.empty()) return inputs.cloudModels.front();
  return std::nullopt;
}

core::JSONValue mergedToolSettings(const std::optional<core::JSONValue>& chatSettings, const core::JSONValue& given) {
  core::JSONValue merged = chatSettings && chatSettings->isObject() ? *chatSettings : core::JSONValue::object();
  if (const auto* extra = given.objectValue()) {
    // Given keys win: {"a": 1, "b": 2} with {"b": 3} gives a 1 and b 3. Nested objects are
    // replaced whole, not merged.
    for (const auto& [key, value] : *extra) merged[key] = value;
  }
  return merged;
}

}  // namespace corvane::workspace
