#pragma once

#include <stop_token>
#include <string>
#include <vector>

#include "corvane/backend/backend.h"
#include "corvane/backend/document_snapshot.h"
#include "corvane/core/error.h"
#include "corvane/core/json_value.h"

namespace corvane::app::monitoring {

// One message of an alerted conversation, read-only.
struct AlertMessage {
  std::string id;
  std::string prompt;
  std::string response;
  std::string status;
  std::string type = "tekst";
  // The names of the message's attachments, in the message's order.
  std::vector<std::string> attachments;
  friend bool operator==(const AlertMessage&, const AlertMessage&) = default;
};

enum class AlertConversationErrorCode {
  invalidAlert = 1,  // no well-formed chat id, or no user
  foreignChat = 2,   // missing, of another tenant or environment, or not the user's
};

class AlertConversationError : public TypedError<AlertConversationErrorCode> {
 public:
  using TypedError::TypedError;
};

// A chat id: 1 to 128 ASCII letters, digits, "_" or "-".
bool isAlertChatID(std::string_view id);

// The messages of the chat an alert names, oldest first, read from the
// server for the reviewing user `viewerUID` of `tenant`. The chat must lie
// in the tenant's published production data and have been made by the
// alert's user ("uid"); otherwise AlertConversationError before any message is read.
// Database errors pass unchanged. Blocks: call from a worker thread.
std::vector<AlertMessage> loadAlertConversation(backend::Backend& backend, const std::string& viewerUID,
                                                const std::string& tenant, const core::JSONValue& alert,
                                                std::stop_token stop = {});

// A message document: "prompt", "response" (a list of texts joined with
// two line breaks), "status", its attachments (as a chat message names
// them) and the type "tekst"; empty texts for what is missing.
AlertMessage alertConversationMessage(const backend::DocumentSnapshot& document);

}  // namespace corvane::app::monitoring
