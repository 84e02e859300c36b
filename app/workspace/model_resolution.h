#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "chatmodel/desktop_model.h"
#include "corvane/agent/model/ollama_client.h"
#include "corvane/core/json_value.h"

namespace corvane::workspace {

inline constexpr const char* kNewChatKey = "__new__";
inline constexpr const char* kOfflineChatPrefix = "offline-";
inline constexpr const char* kPreferredLocalModel = "qwen3-vl:4b-instruct";

// A model of the local model server as the pickers list it: identifier the
// model's name (its identity "ollama:" + name), "(geen tools)" after the
// label of a model without tools, provider "Ollama", and an input budget of
// 8192 tokens below a 2048 context, else the context up to 32768.
chatmodel::DesktopModel localDesktopModel(const agent::OllamaModelInfo& info);

// What decides the model of a chat.
struct ModelInputs {
  std::map<std::string, chatmodel::DesktopModel> modelChoice;  // "__new__" for a new chat
  std::map<std::string, std::string> chatModelIdentifiers;
  std::vector<chatmodel::DesktopModel> localModels;
  std::vector<chatmodel::DesktopModel> cloudModels;  // catalogue order
  bool offlineMode = false;
  std::optional<std::string> favouriteModel;  // "favorietTaalmodel"
};

// The first rule that gives a model: the user's choice; the chat's stored
// identifier (a local model first, then a cloud model or a legacy name of
// one); offline or an offline chat: the preferred local model, else the
// first local one, never a cloud model; a new chat: the favourite; the
// first cloud model.
std::optional<chatmodel::DesktopModel> resolveModel(const ModelInputs& inputs, const std::optional<std::string>& chatId);

// The tool settings a submission runs with: the chat's stored
// "toolSettings" object with the given ones over it (a prompt sent from the
// queue or a plan obeys the chat's settings as a typed one does).
core::JSONValue mergedToolSettings(const std::optional<core::JSONValue>& chatSettings, const core::JSONValue& given);

}  // namespace corvane::workspace
