#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "chatmodel/chat_message.h"

namespace corvane::rendering {

// One file sent with a prompt, as the prompt side and the sources sheet show it.
struct PromptAttachment {
  std::string id;
  std::string name;
  std::optional<std::string> storagePath;
  bool isImage = false;
  friend bool operator==(const PromptAttachment&, const PromptAttachment&) = default;
};

// The attachments of a message's prompt: its attachment entries (their
// "storagePath", else "url"), then the stored file names (no path: their
// folder is not stored), the stored image names (in "flamelink/media/") and
// the older image addresses ("beeldUrls") not already among the entries of
// their own kind.
std::vector<PromptAttachment> promptAttachments(const chatmodel::ChatMessage& message);

// A stored file's name without the lowercase UUID and "_" or "-" that
// uploads put in front of it.
std::string displayFileName(std::string_view path);

// "jpg", "jpeg", "png", "gif", "bmp", "webp", "heic", "heif", "svg".
bool hasImageExtension(std::string_view name);

// The symbol of a file by its extension ("doc" when unknown).
std::string fileSymbolName(std::string_view name);

}  // namespace corvane::rendering
