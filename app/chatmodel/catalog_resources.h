#pragma once

#include <optional>
#include <string>

#include "chatmodel/chat_catalog.h"
#include "chatmodel/settings_catalog.h"

namespace corvane::chatmodel {

// The catalogue resources shipped with the application (qrc
// ":/Corvane/ChatModel/<name>").
std::optional<std::string> readCatalogResource(const char* name);

// "ChatCatalog.json"; a missing resource or a decoding failure is the
// caller's error (agent::DecodeError, core::JSONError, or
// std::runtime_error for a missing resource).
ChatCatalog loadChatCatalog();
// "SettingsCatalog.json"; none when missing, unreadable or undecodable.
std::optional<NativeSettingsCatalog> loadSettingsCatalog();
// The same, decoded once per process (any thread; the first caller decodes).
const std::optional<NativeSettingsCatalog>& sharedSettingsCatalog();

}  // namespace corvane::chatmodel
