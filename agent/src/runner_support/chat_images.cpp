#include "corvane/agent/runner/chat_images.h"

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

std::vector<AgentMessage> restoreImages(const std::vector<AgentMessage>& messages,
                                        RuntimeStore& store, const std::string& threadID) {
  std::size_t boundary = 0;
  for (std::size_t i = messages.size(); i-- > 0;) {
    if (messages[i].role == AgentMessage::Role::human) {
      boundary = i;
      break;
    }
  }
  std::vector<AgentMessage> kept;
  kept.reserve(messages.size());
  for (const AgentMessage& m : messages) {
    if (!m.requestOnly) kept.push_back(m);
  }

  const JSONValue placeholder =
      JSONValue::object({{"type", "text"}, {"text", std::string(kImageUnavailableText)}});
  std::size_t earlierCount = 0;
  for (std::size_t i = kept.size(); i-- > 0;) {
    AgentMessage& message = kept[i];
    const auto* parts = message.content.arrayValue();
    if (parts == nullptr) continue;
    bool hasImage = false;
    for (const JSONValue& part : *parts) hasImage = hasImage || isType(part, "image_url");
    if (!hasImage) continue;
    const bool earlier = i < boundary;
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
  return kept;
}

}  // namespace corvane::agent::runner
