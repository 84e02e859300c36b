/*
 * Derives what a detail view shows from a record's loosely typed fields: creator, lesson facts,
 * attachments, tools, sharing, chats and workflow steps. The functions keep no state and return
 * new values, except sortChats, which reorders the caller's list. Missing or wrongly typed fields
 * mostly lead to an empty result, a default or zero instead of an exception. For chats, itemChat
 * first picks the date that sortChats then orders by.
 */
#include "assistants/assistant_detail.h"

#include <algorithm>
#include <cmath>

#include "assistants/file_library.h"
#include "assistants/record_fields.h"
#include "assistants/tool_catalogue.h"

namespace corvane::assistants {

using backend::DocumentData;
using backend::DocumentValue;

namespace {

// A missing text and an empty one look the same to callers, so a single empty() test covers both.
std::string nonEmpty(const DocumentData& data, std::string_view key) {
  const std::string* text = textField(data, key);
  return text != nullptr ? *text : std::string();
}

// The ids of a list of references; empty unless every element is one.
std::vector<std::string> referenceIds(const DocumentData& data, std::string_view key) {
  std::vector<std::string> out;
  const DocumentValue* value = field(data, key);
  if (value == nullptr || value->arrayValue() == nullptr) return out;
  for (const auto& element : *value->arrayValue()) {
    const auto* reference = element.referenceValue();
    if (reference == nullptr) return {};
    // Keeps the part after the last slash: "people/p7" gives "p7". Without a slash the search
    // returns npos, and adding 1 wraps to 0, so the whole path is kept.
    out.push_back(reference->path.substr(reference->path.find_last_of('/') + 1));
  }
  return out;
}

bool isTrue(const DocumentData& data, std::string_view key) {
  const DocumentValue* value = field(data, key);
  return value != nullptr && value->boolValue() == std::optional<bool>(true);
}

}  // namespace

CreatedBy createdBy(const AssistantItem& item, const std::string& uid, const std::optional<std::string>& creatorName,
                    bool schoolEdition) {
  // Being the creator comes before ownership, so a user's own record reads as theirs even when the
  // school owns it. A role reads that way whoever created it.
  if (recordCreatedBy(item.data) == uid || item.kind == ItemKind::role) return {"ASSISTANTS.DETAILS.YOU", {}};
  const std::string ownership = recordOwnership(item.data);
  if (ownership == "school" || ownership == "board") return {ownershipLabelKey(ownership, schoolEdition), {}};
  return {{}, creatorName.value_or("\u2014")};
}

std::optional<std::string> recordedCreatorName(const DocumentData& data) {
  const std::string name = nonEmpty(data, "gemaaktDoor");
  // When the field holds the same value as the creator's id, it is no readable name, and returning
  // it would show the id to the user.
  if (name.empty() || name == recordCreatedBy(data)) return std::nullopt;
  return name;
}

std::optional<std::string> accountName(const DocumentData& account) {
  std::string name = nonEmpty(account, "displayName");
  // The second field is tried when the first is empty as well as when it is missing.
  if (name.empty()) name = nonEmpty(account, "naam");
  if (name.empty()) return std::nullopt;
  return name;
}

std::vector<LessonFact> lessonFacts(const DocumentData& data) {
  std::vector<LessonFact> out;
  const auto text = [&](const char* key, const char* label) {
    if (const std::string value = nonEmpty(data, key); !value.empty()) out.push_back({label, value});
  };
  text("vakNaam", "LESSONS.BUILDER.SUBJECT");
  text("niveau", "LESSONS.BUILDER.LEVEL");
  if (const DocumentValue* minutes = field(data, "lesduurMinuten"); minutes != nullptr && minutes->isNumber()) {
    const double value = *minutes->numberValue();
    // Fractions are cut off, not rounded: 49.9 minutes shows as "49".
    out.push_back({"LESSONS.BUILDER.DURATION", std::to_string(static_cast<long long>(std::trunc(value)))});
  }
  text("leerdoel", "LESSONS.BUILDER.GOAL");
  bool worksheet = false;
  bool digital = true;
  if (const DocumentData* form = mapField(data, "lesvorm")) {
    worksheet = isTrue(*form, "werkblad");
    const DocumentValue* flag = field(*form, "digitaal");
    // Switching digital off counts only beside a worksheet, so a lesson never ends up without a
    // form. Both flags false gives digital; worksheet true with digital false gives worksheet
    // only; worksheet true with no digital flag gives both.
    digital = flag == nullptr || flag->boolValue() != std::optional<bool>(false) || !worksheet;
  }
  const char* format = worksheet && digital    ? "LESSONS.WORKSHEET.CHIP_BOTH"
                       : worksheet && !digital ? "LESSONS.WORKSHEET.CHIP_ONLY"
                                               : "LESSONS.BUILDER.FORMAT_DIGITAL";
  // The value here is itself a translation key, unlike the record's own texts above, and only this
  // row sets the third member.
  out.push_back({"LESSONS.BUILDER.FORMAT", format, true});
  return out;
}

std::string attachmentShownName(const DocumentData& data, const std::string& stored) {
  if (const DocumentData* names = mapField(data, "attachmentDisplayNames")) {
    // One entry that is no text rules out the whole map, so even a good entry for this file is
    // passed over and the name is derived from the stored one.
    const bool allTexts =
        std::all_of(names->begin(), names->end(), [](const auto& entry) { return entry.second.stringValue() != nullptr; });
    if (allTexts) {
      if (const auto found = names->find(stored); found != names->end()) return *found->second.stringValue();
    }
  }
  return strippedStoredFileName(stored);
}

std::vector<AttachmentRow> attachmentRows(const DocumentData& data) {
  std::vector<AttachmentRow> out;
  for (const auto& name : textList(data, "bestandsNamen")) out.push_back({"doc.text", attachmentShownName(data, name)});
  for (const auto& name : textList(data, "afbeeldingNamen")) out.push_back({"photo", attachmentShownName(data, name)});
  return out;
}

std::vector<std::string> enabledToolIds(const DocumentData& data) {
  // Entries whose state is no text are left out, so enabledIds treats them like tools without a
  // setting. A record without the map passes on empty settings.
  tools::ToolSettings settings;
  if (const DocumentData* map = mapField(data, "toolSettings")) {
    for (const auto& [id, state] : *map)
      if (state.stringValue() != nullptr) settings.emplace(id, *state.stringValue());
  }
  return tools::enabledIds(settings);
}

SharingSummary sharingSummary(const DocumentData& data, const std::optional<std::string>& ownProfileId) {
  SharingSummary out;
  // The viewer's own profile is not counted as someone shared with. With staff p1 and p2, own
  // profile p1 and three students, the total is 1 + 3 = 4. A list holding anything but references
  // counts as empty.
  for (const auto& id : referenceIds(data, "gedeeldMetMedewerkers"))
    if (!ownProfileId || id != *ownProfileId) ++out.people;
  out.people += static_cast<int>(referenceIds(data, "gedeeldMetLeerlingen").size());
  out.groups = static_cast<int>(referenceIds(data, "gedeeldMetGroepen").size());
  out.organisation = isTrue(data, "isBestuurBreedGedeeldMetMedewerkers") || isTrue(data, "isBestuurBreedGedeeldMetLeerlingen");
  // Asked after the counts and the organisation flag are filled in; the names stay empty for a
  // record that is not shared.
  if (out.shared()) out.names = textList(data, "gedeeldMetNamen");
  return out;
}

ItemChat itemChat(const std::string& id, const DocumentData& chat) {
  ItemChat out{id, nonEmpty(chat, "titel"), std::nullopt};
  if (const DocumentData* meta = mapField(chat, "_fl_meta_")) {
    out.date = recordDate(field(*meta, "lastModifiedDate"));
    // The creation date is used only when no last-modified date could be read.
    if (!out.date) out.date = recordDate(field(*meta, "createdDate"));
  }
  return out;
}

void sortChats(std::vector<ItemChat>& chats) {
  std::stable_sort(chats.begin(), chats.end(), [](const ItemChat& a, const ItemChat& b) {
    // Newest first, undated chats last. This test has to precede the next one: for two undated
    // chats it answers false both ways, as a sort comparison must, whereas the reverse order would
    // put each before the other. Ties keep their earlier order.
    if (!a.date) return false;
    if (!b.date) return true;
    return a.date->toUnixMillis() > b.date->toUnixMillis();
  });
}

std::string chatLinkField(const AssistantItem& item) {
  switch (item.kind) {
    case ItemKind::role: return "rolId";
    case ItemKind::lesson: return "lesId";
    case ItemKind::workflow: return "workflowId";
    case ItemKind::assistant: break;
  }
  // Only assistants get here, and the flag picks which of two link fields their chats use.
  return isTrue(item.data, "isSpraakChatBot") ? "spraakId" : "assistentId";
}

int workflowStepCount(const DocumentData& data) {
  const auto nodes = [](const DocumentData& map) -> std::optional<int> {
    const DocumentValue* list = field(map, "nodes");
    if (list == nullptr || list->arrayValue() == nullptr) return std::nullopt;
    return static_cast<int>(list->arrayValue()->size());
  };
  // The last version decides: versions with 2 and then 5 nodes give 5. The record's own nodes are
  // used when there are no versions, when one of them is no map, or when the last has no node
  // list. An empty node list in the last version counts as 0 and does not fall back.
  if (const DocumentValue* versions = field(data, "workflowVersions");
      versions != nullptr && versions->arrayValue() != nullptr && !versions->arrayValue()->empty()) {
    const bool allMaps = std::all_of(versions->arrayValue()->begin(), versions->arrayValue()->end(),
                                     [](const DocumentValue& v) { return v.mapValue() != nullptr; });
    if (allMaps) {
      if (auto count = nodes(*versions->arrayValue()->back().mapValue())) return *count;
    }
  }
  return nodes(data).value_or(0);
}

}  // namespace corvane::assistants
