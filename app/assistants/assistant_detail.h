#pragma once

// What the detail window of a library item shows, read from its stored
// record: who made it, a lesson's facts, its files and images, its tools,
// with whom it is shared, and the user's own chats with it. Plain functions
// (no Qt); the detail model (assistant_detail_model.h) draws them.

#include <optional>
#include <string>
#include <vector>

#include "assistants/library_items.h"
#include "corvane/backend/document_value.h"

namespace corvane::assistants {

// The created-by value: a translation key ("ASSISTANTS.DETAILS.YOU",
// "ASSISTANTS.OWNERSHIP.SCHOOL", "ASSISTANTS.OWNERSHIP.BOARD", outside the
// school edition their "_ORGANISATIE" forms), else the creator's name,
// else "—".
struct CreatedBy {
  std::string key;   // empty when `name` is the value
  std::string name;
};
CreatedBy createdBy(const AssistantItem& item, const std::string& uid, const std::optional<std::string>& creatorName,
                    bool schoolEdition = true);

// The creator's name from the record before the account is read: a
// "gemaaktDoor" that is not the creator's uid.
std::optional<std::string> recordedCreatorName(const backend::DocumentData& data);
// From the creator's account record: its "displayName", else its "naam".
std::optional<std::string> accountName(const backend::DocumentData& account);

// A lesson's facts: label keys with the stored value, or with a value key
// (the format row).
struct LessonFact {
  std::string labelKey;
  std::string value;
  bool valueIsKey = false;
  friend bool operator==(const LessonFact&, const LessonFact&) = default;
};
std::vector<LessonFact> lessonFacts(const backend::DocumentData& data);

// The name shown for a stored file name of this record: its
// "attachmentDisplayNames" entry, else the name without its generated id.
std::string attachmentShownName(const backend::DocumentData& data, const std::string& stored);
struct AttachmentRow {
  std::string icon;  // "doc.text" or "photo"
  std::string name;
  friend bool operator==(const AttachmentRow&, const AttachmentRow&) = default;
};
// The files, then the images.
std::vector<AttachmentRow> attachmentRows(const backend::DocumentData& data);

// The ids of the record's tools that are on, sorted.
std::vector<std::string> enabledToolIds(const backend::DocumentData& data);

// With whom the item is shared. The user's own staff record is not
// counted; a list that holds anything but references counts as empty.
struct SharingSummary {
  int people = 0;
  int groups = 0;
  bool organisation = false;
  std::vector<std::string> names;
  bool shared() const { return people > 0 || groups > 0 || organisation; }
};
SharingSummary sharingSummary(const backend::DocumentData& data, const std::optional<std::string>& ownProfileId);

// One of the user's chats with the item.
struct ItemChat {
  std::string id;
  std::string title;  // empty: the new-chat text
  std::optional<backend::Timestamp> date;
};
ItemChat itemChat(const std::string& id, const backend::DocumentData& chat);
// Newest first; chats without a date last; equal dates keep their order.
void sortChats(std::vector<ItemChat>& chats);
// The field of a chat that names the item: "assistentId" ("spraakId" for a
// voice assistant), "rolId", "lesId", "workflowId".
std::string chatLinkField(const AssistantItem& item);
// The chats read per load.
inline constexpr int kItemChatLimit = 25;

// The steps of a workflow: its last version's nodes, else its own.
int workflowStepCount(const backend::DocumentData& data);

}  // namespace corvane::assistants
