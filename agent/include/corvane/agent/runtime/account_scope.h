#pragma once

#include <string>

#include "corvane/core/json_value.h"

namespace corvane::agent {

// The account key of runtime rows: bound to SQL as uid, locale, environment.
struct AccountScope {
  std::string uid{};
  std::string locale{};  // the tenant key
  std::string env{};     // the backend environment; callers pass "production"

  // First 16 hex characters of SHA-256(locale or "default", NUL, uid or
  // "anonymous"): keeps uid and tenant out of thread ids. Computed per call.
  std::string identityHash() const;
  // "desktop:" + (env or "production") + ":" + identityHash() + ":" + chatId.
  std::string threadID(const std::string& chatId) const;

  core::JSONValue toJSON() const;
  // Requires "uid", "locale" and "env" as texts; throws DecodeError.
  static AccountScope fromJSON(const core::JSONValue& value);

  friend bool operator==(const AccountScope&, const AccountScope&) = default;
};

// The chat key of chat-bound runtime rows.
struct ChatScope {
  AccountScope account{};
  std::string chatId{};

  std::string threadID() const { return account.threadID(chatId); }

  core::JSONValue toJSON() const;
  static ChatScope fromJSON(const core::JSONValue& value);

  friend bool operator==(const ChatScope&, const ChatScope&) = default;
};

}  // namespace corvane::agent
