/*
 * Turns an alert record into the messages of the chat it points at. Loading works as a chain of
 * gates: the alert's own fields are checked first, then the chat document is fetched and its
 * metadata compared with the tenant and the alert's user, and only then are the messages queried.
 * Each document found goes through one converter, which leaves a text empty when its field is
 * missing or of another kind.
 */
#include "admin/monitoring/alert_conversation.h"

#include "admin/values/alert_rules.h"
#include "chatmodel/native_attachment.h"
#include "corvane/backend/document_value.h"
#include "corvane/foundation/flamelink_store.h"

namespace corvane::app::monitoring {
namespace {

using backend::DocumentValue;
using backend::FieldPath;
using core::JSONValue;

constexpr std::string_view kResponseSeparator = "\n\n";

}  // namespace

bool isAlertChatID(std::string_view id) {
  if (id.empty() || id.size() > 128) return false;
  for (const char c : id) {
    // Explicit ranges keep the test independent of the locale. They also shut out "/" and ".", so
    // the id stays a single segment when it becomes part of a document path.
    const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                         c == '-';
    if (!allowed) return false;
  }
  return true;
}

std::vector<AlertMessage> loadAlertConversation(backend::Backend& backend, const std::string& viewerUID,
                                                const std::string& tenant, const JSONValue& alert,
                                                std::stop_token stop) {
  const std::string chatID = admin::recordString("chatId", alert);
  if (!isAlertChatID(chatID))
    throw AlertConversationError(AlertConversationErrorCode::invalidAlert, "The alert names no valid chat.");
  const std::string owner = admin::recordString("uid", alert);
  // The owner must be non-empty for the later ownership test to mean anything: a chat without
  // "createdBy" reads as "", which would equal an empty owner.
  if (owner.empty()) throw AlertConversationError(AlertConversationErrorCode::invalidAlert, "The alert names no user.");

  foundation::FlamelinkStore records(backend, viewerUID, tenant);
  backend::DocumentDatabase& chats = records.database("chats");
  const backend::DocumentPath chatPath = backend::CollectionPath("chats").document(chatID);
  const backend::DocumentSnapshot chat = chats.get(chatPath, backend::Source::server, stop);
  // A missing field and one that is no text both read as "", which can't match "production" or
  // "publish".
  const auto metaText = [&](std::string_view key) -> std::string {
    const DocumentValue* value = chat.get(FieldPath("_fl_meta_." + std::string(key)));
    const std::string* text = value ? value->stringValue() : nullptr;
    return text ? *text : std::string();
  };
  // The order matters: a missing chat or one without a metadata map stops at the null tests,
  // before the fields are compared.
  const DocumentValue* meta = chat.exists() ? chat.get(FieldPath("_fl_meta_")) : nullptr;
  if (!meta || !meta->mapValue() || metaText("locale") != tenant || metaText("env") != "production" ||
      metaText("status") != "publish" || metaText("createdBy") != owner)
    throw AlertConversationError(AlertConversationErrorCode::foreignChat, "The chat is not the alerted user's.");

  // Messages hold their chat as a document reference, not as a text id, so the filter value is
  // built from the database name and the full path.
  const backend::Query query =
      records.query("chatberichten")
          .whereEqualTo(FieldPath("chat"), DocumentValue(backend::DocumentReference{chats.name(), chatPath.string()}))
          .orderBy(FieldPath("_fl_meta_.createdDate"));
  const auto messages = records.database("chatberichten").query(query, backend::Source::server, stop);
  std::vector<AlertMessage> out;
  out.reserve(messages.documents.size());
  for (const auto& document : messages.documents) out.push_back(alertConversationMessage(document));
  return out;
}

AlertMessage alertConversationMessage(const backend::DocumentSnapshot& document) {
  AlertMessage message;
  message.id = document.id();
  const auto text = [&](std::string_view key) -> std::string {
    const DocumentValue* value = document.get(FieldPath(std::string(key)));
    const std::string* found = value ? value->stringValue() : nullptr;
    return found ? *found : std::string();
  };
  message.prompt = text("prompt");
  message.status = text("status");
  // The attachment reader takes JSON, so the document is converted first; only the file names are
  // kept.
  if (document.data)
    for (const auto& attachment : chatmodel::NativeAttachment::fromMessageData(backend::documentDataToJSON(*document.data)))
      message.attachments.push_back(attachment.fileName);
  // The response may be one text or a list of texts; another kind leaves it empty.
  if (const DocumentValue* response = document.get(FieldPath("response"))) {
    if (const std::string* whole = response->stringValue()) {
      message.response = *whole;
    } else if (const DocumentValue::Array* parts = response->arrayValue()) {
      std::string joined;
      // One part that is no text drops the whole response, so a partial answer can't pass for a
      // complete one: "a", 5, "c" gives "".
      bool allText = true;
      for (std::size_t i = 0; i < parts->size() && allText; ++i) {
        const std::string* part = (*parts)[i].stringValue();
        if (!part) {
          allText = false;
          break;
        }
        if (i > 0) joined += kResponseSeparator;
        joined += *part;
      }
      if (allText) message.response = std::move(joined);
    }
  }
  return message;
}

}  // namespace corvane::app::monitoring
