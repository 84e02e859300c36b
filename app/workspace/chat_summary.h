#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "corvane/backend/document_value.h"

namespace corvane::workspace {

// One entry of the chat list: the fields of a chat record the lists, the
// palette and the workspace read, decoded from a cloud chat document or a
// local chat record by the one decoder.
struct ChatSummary {
  using Time = std::chrono::system_clock::time_point;
  // Chats without a modification date sort last (the earliest day the
  // clock's nanoseconds can hold comfortably).
  static constexpr Time kDistantPast = std::chrono::sys_days{std::chrono::year{1700} / 1 / 1};

  std::string id;
  std::string titel;
  std::optional<std::string> workingDirectory;
  bool pinned = false;
  bool archived = false;
  Time lastModified = kDistantPast;
  bool offline = false;
  std::string zoekTekst;
  std::optional<Time> createdDate;
  std::string modelIdentifier;
  std::string assistentId;
  std::string rolId;
  std::string lesId;
  std::string workflowId;
  std::optional<Time> expiresAt;

  // Never fails: a missing or mistyped value takes its default.
  static ChatSummary fromDocument(std::string id, const backend::DocumentData& data, bool offline);

  friend bool operator==(const ChatSummary&, const ChatSummary&) = default;
};

}  // namespace corvane::workspace
