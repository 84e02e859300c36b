#include "corvane/agent/runner/chat_images.h"

#include <algorithm>
#include <optional>

namespace corvane::agent::runner {

using core::JSONValue;

namespace {

JSONValue referencePart(const std::string& hash) {
  return JSONValue::object(
      {{"type", "image_url"},
       {"image_url", JSONValue::object({{"url", std::string(kImageReferencePrefix) + hash}})}});
}

bool isType(const JSONValue& part, std::string_view type) {
  const JSONValue* value = part.member("type");
  return value != nullptr && value->isString() && *value->stringValue() == type;
}

// The string URL of an image part: {"image_url": {"url": ...}} or
// {"image_url": "..."}.
const std::string* imageURL(const JSONValue& part) {
  const JSONValue* image = part.member("image_url");
  if (image == nullptr) return nullptr;
  if (image->isString()) return image->stringValue();
  const JSONValue* url = image->member("url");
  return url != nullptr ? url->stringValue() : nullptr;
}

}  // namespace

AgentMessage humanMessage(const std::string& prompt,
                          const std::vector<std::pair<std::string, std::string>>& images,
                          RuntimeStore& store, const std::string& threadID,
                          core::UuidSource& ids) {
  AgentMessage message = AgentMessage::human(prompt, ids.next());
  if (images.empty()) return message;
  JSONValue::Array parts;
  parts.push_back(JSONValue::object({{"type", "text"}, {"text", prompt}}));
  for (const auto& [name, dataURI] : images) {
    const std::string hash = store.storeChatImage(threadID, dataURI);
    parts.push_back(JSONValue::object({{"type", "text"}, {"text", "Attached image: " + name}}));
    parts.push_back(referencePart(hash));
  }
  message.content = JSONValue(std::move(parts));
  return message;
}

JSONValue storeInlineImages(const JSONValue& content, RuntimeStore& store,
                            const std::string& threadID) {
  const auto* parts = content.arrayValue();
  if (parts == nullptr) return content;
  JSONValue::Array out;
  out.reserve(parts->size());
  for (const JSONValue& part : *parts) {
    const JSONValue* image = part.member("image_url");
    const JSONValue* url = image != nullptr ? image->member("url") : nullptr;
    if (isType(part, "image_url") && url != nullptr && url->isString() &&
        url->stringValue()->starts_with("data:image/")) {
      out.push_back(referencePart(store.storeChatImage(threadID, *url->stringValue())));
    } else {
      out.push_back(part);
    }
  }
  return JSONValue(std::move(out));
}

bool hasImageParts(const AgentMessage& message) {
  const auto* parts = message.content.arrayValue();
  if (parts == nullptr) return false;
  return std::any_of(parts->begin(), parts->end(),
                     [](const JSONValue& part) { return isType(part, "image_url"); });
}

void restoreImageParts(AgentMessage& message, bool earlier, std::size_t& earlierCount,
                       RuntimeStore& store, const std::string& threadID) {
  const auto* parts = message.content.arrayValue();
  if (parts == nullptr || !hasImageParts(message)) return;
  const JSONValue placeholder =
      JSONValue::object({{"type", "text"}, {"text", std::string(kImageUnavailableText)}});
  JSONValue::Array out;
  out.reserve(parts->size());
  for (const JSONValue& part : *parts) {
    const std::string* url = isType(part, "image_url") ? imageURL(part) : nullptr;
    if (url == nullptr) {
      out.push_back(part);
      continue;
    }
    if (earlier) ++earlierCount;
    std::optional<std::string> restored;
    if (url->starts_with(kImageReferencePrefix) &&
        (!earlier || earlierCount <= kEarlierImagesRestored)) {
      restored = store.chatImage(threadID, url->substr(kImageReferencePrefix.size()));
    }
    if (restored) {
      out.push_back(JSONValue::object(
          {{"type", "image_url"}, {"image_url", JSONValue::object({{"url", *restored}})}}));
    } else if (url->starts_with("data:image/") || url->starts_with("https://")) {
      out.push_back(part);
    } else {
      out.push_back(placeholder);
    }
  }
  message.content = JSONValue(std::move(out));
}

std::size_t lastHumanIndex(const std::vector<AgentMessage>& messages) {
  for (std::size_t i = messages.size(); i-- > 0;) {
    if (messages[i].role == AgentMessage::Role::human) return i;
  }
  return 0;
}

std::vector<AgentMessage> restoreImages(const std::vector<AgentMessage>& messages,
                                        RuntimeStore& store, const std::string& threadID) {
  const std::size_t boundary = lastHumanIndex(messages);
  std::vector<AgentMessage> kept;
  kept.reserve(messages.size());
  for (const AgentMessage& m : messages) {
    if (!m.requestOnly) kept.push_back(m);
  }
  std::size_t earlierCount = 0;
  for (std::size_t i = kept.size(); i-- > 0;) {
    restoreImageParts(kept[i], i < boundary, earlierCount, store, threadID);
  }
  return kept;
}

}  // namespace corvane::agent::runner
