#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "chatmodel/record_values.h"
#include "corvane/core/json_value.h"

namespace corvane::chatmodel {

// A user's comment on a passage of an earlier message, sent with a prompt.
struct ChatTextAnnotation {
  std::string sourceMessageId;
  std::string sourceField = "response";
  std::string sourceContent;
  std::optional<std::int64_t> sourceIndex;
  std::string text;
  // Characters of the source before the passage, whitespace not counted.
  std::int64_t start = 0;
  std::string prefix;
  std::string suffix;
  std::string comment;

  // sourceMessageId|sourceIndex|start|text: the same passage at the same
  // place shares one id.
  std::string id() const;

  // Lenient record reading; none without a text "sourceMessageId" and "text".
  static std::optional<ChatTextAnnotation> fromRecord(const backend::DocumentData& record);
  // The map written into a message record; reads back equal.
  backend::DocumentData recordData() const;

  // Strict JSON form: every key but "sourceIndex" required; throws
  // agent::DecodeError.
  static ChatTextAnnotation fromJSON(const core::JSONValue& value);
  core::JSONValue toJSON() const;

  friend bool operator==(const ChatTextAnnotation&, const ChatTextAnnotation&) = default;
};

// The text without any Unicode whitespace (line breaks included).
std::string removingWhitespace(std::string_view text);

// The prompt followed by the annotation block the model reads.
std::string annotatedPrompt(std::string_view prompt, const std::vector<ChatTextAnnotation>& annotations);

// Each element of "textAnnotations" that reads, in order.
std::vector<ChatTextAnnotation> readTextAnnotations(const backend::DocumentData& record);

}  // namespace corvane::chatmodel
