#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "corvane/core/error.h"
#include "corvane/core/json_value.h"

namespace corvane::agent {

// An unsent composer draft: typed text and attachments of one chat.
struct StoredDraft {
  std::string text{};
  std::vector<core::JSONValue> attachments{};  // objects may carry "dataURI" inline
  std::optional<std::string> pendingChatId{};
  std::int64_t updatedAt = 0;  // ms since 1970
  std::int64_t version = 1;

  // Blank text (white space and newlines only) and no attachments.
  bool isEmpty() const;

  core::JSONValue toJSON() const;
  // Throws DecodeError on a missing or mistyped required key.
  static StoredDraft fromJSON(const core::JSONValue& value);

  friend bool operator==(const StoredDraft&, const StoredDraft&) = default;
};

// "unavailable" (no key to seal with) or "too large".
class DraftError : public Error {
 public:
  explicit DraftError(const std::string& message) : Error(message) {}
  std::string message() const { return what(); }
};

}  // namespace corvane::agent
