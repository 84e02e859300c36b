/*
 * Decodes one chat record into a ChatSummary. Small helpers look up each field by key and turn a
 * missing or wrongly typed value into a default instead of an error. The id and the offline flag
 * come from the caller, not from the record.
 */
#include "workspace/chat_summary.h"

namespace corvane::workspace {

namespace {

using backend::DocumentData;
using backend::DocumentValue;

std::string textOf(const DocumentData& data, std::string_view key) {
  const auto it = data.find(key);
  if (it == data.end()) return {};
  const std::string* text = it->second.stringValue();
  return text ? *text : std::string();
}

bool flagOf(const DocumentData& data, std::string_view key) {
  const auto it = data.find(key);
  return it != data.end() && it->second.boolValue().value_or(false);
}

// A timestamp inside "_fl_meta_", else a number of milliseconds at the top.
std::optional<ChatSummary::Time> dateOf(const DocumentData& data, std::string_view metaKey, std::string_view millisKey) {
  // Each failed step falls through to the number below, so a metadata map without a usable
  // timestamp does not hide a valid one.
  if (const auto meta = data.find("_fl_meta_"); meta != data.end()) {
    if (const auto* map = meta->second.mapValue()) {
      if (const auto at = map->find(metaKey); at != map->end()) {
        if (auto stamp = at->second.timestampValue()) return stamp->toTimePoint();
      }
    }
  }
  if (const auto millis = data.find(millisKey); millis != data.end() && millis->second.isNumber()) {
    const double value = *millis->second.numberValue();
    // The value counts from the clock's epoch: 1500 gives a time one and a half seconds after it.
    // Fractions are kept until the cast to the clock's own unit.
    return ChatSummary::Time{} + std::chrono::duration_cast<ChatSummary::Time::duration>(
                                     std::chrono::duration<double, std::milli>(value));
  }
  return std::nullopt;
}

}  // namespace

ChatSummary ChatSummary::fromDocument(std::string id, const DocumentData& data, bool offline) {
  ChatSummary s;
  s.id = std::move(id);
  s.offline = offline;
  s.titel = textOf(data, "titel");
  // An empty folder leaves the optional unset, so readers have one form of "no folder" to check.
  if (std::string folder = textOf(data, "workingDirectory"); !folder.empty()) s.workingDirectory = std::move(folder);
  s.pinned = flagOf(data, "pinned");
  s.archived = flagOf(data, "archived");
  s.lastModified = dateOf(data, "lastModifiedDate", "updatedAt").value_or(kDistantPast);
  s.zoekTekst = textOf(data, "zoekTekst");
  s.createdDate = dateOf(data, "createdDate", "createdAt");
  s.modelIdentifier = textOf(data, "modelIdentifier");
  s.assistentId = textOf(data, "assistentId");
  s.rolId = textOf(data, "rolId");
  s.lesId = textOf(data, "lesId");
  s.workflowId = textOf(data, "workflowId");
  // Only a timestamp counts here; unlike the dates above, a number leaves the chat without an
  // expiry.
  if (const auto expiry = data.find("vervaltOp"); expiry != data.end()) {
    if (auto stamp = expiry->second.timestampValue()) s.expiresAt = stamp->toTimePoint();
  }
  return s;
}

}  // namespace corvane::workspace
