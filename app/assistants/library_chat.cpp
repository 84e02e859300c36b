/*
 * Turns library records into what a chat is started and run with. For a start, startFailure says
 * why an item can't run, chatIdFor picks the id and chatDocument builds the chat record. For a
 * chat that already exists, LibraryChats::context reads that record back, follows the item id in
 * it and hands both records to buildContext. The field names chatDocument writes are therefore the
 * ones context() looks for. Found contexts and the ids of chats without an item sit in two tables
 * under one mutex, which is held for table access and not during the reads.
 */
#include "assistants/library_chat.h"

#include <algorithm>

#include "assistants/assistant_backend.h"
#include "assistants/assistant_constants.h"
#include "assistants/record_fields.h"

namespace corvane::assistants {

using backend::DocumentData;
using backend::DocumentValue;
using foundation::FieldValue;
using foundation::RecordFields;

namespace {

// An empty text counts as missing, so a record with an empty "naam" is shown by its id.
std::string nonEmptyText(const DocumentData& data, std::string_view key, std::string fallback) {
  const std::string* text = textField(data, key);
  return text != nullptr && !text->empty() ? *text : fallback;
}

// A number's integer value (a double is cut toward zero).
std::optional<std::int64_t> integerField(const DocumentData& data, std::string_view key) {
  const auto it = data.find(key);
  if (it == data.end() || !it->second.isNumber()) return std::nullopt;
  if (const auto integer = it->second.integerValue()) return integer;
  // The isNumber check above is what makes this dereference valid. 2.9 gives 2 and -2.9 gives -2.
  return static_cast<std::int64_t>(*it->second.numberValue());
}

// The paths of the group references the item is shared with.
std::vector<std::string> sharedGroupPaths(const DocumentData& record) {
  std::vector<std::string> paths;
  const auto it = record.find("gedeeldMetGroepen");
  if (it == record.end() || it->second.arrayValue() == nullptr) return paths;
  for (const auto& element : *it->second.arrayValue()) {
    // Entries that are not references are skipped, and the record's order is kept because
    // chatDocument takes the first match.
    if (const auto* reference = element.referenceValue()) paths.push_back(reference->path);
  }
  return paths;
}

// The "school" reference wins over the "ownerSchoolId" text. The id is the last part of the
// reference's path: "x/abc" gives "abc", and a path without a slash is taken whole.
std::optional<std::string> owningSchoolID(const DocumentData& record) {
  const auto it = record.find("school");
  if (it != record.end()) {
    if (const auto* reference = it->second.referenceValue()) {
      const auto slash = reference->path.find_last_of('/');
      return slash == std::string::npos ? reference->path : reference->path.substr(slash + 1);
    }
  }
  const std::string* owner = textField(record, "ownerSchoolId");
  if (owner != nullptr && !owner->empty()) return *owner;
  return std::nullopt;
}

FieldValue fieldOf(const DocumentValue& value) { return FieldValue(value); }

}  // namespace

ItemKind listedKind(const DocumentData& record) {
  const std::string* type = textField(record, "type");
  if (type != nullptr && *type == "workflow") return ItemKind::workflow;
  // A record whose type says nothing about workflows still counts as one when it has a text
  // "workflowKind" or a "workflowVersions" field of whatever type.
  if (textField(record, "workflowKind") != nullptr || record.contains("workflowVersions")) return ItemKind::workflow;
  return ItemKind::assistant;
}

std::string_view startFailureKey(StartFailure failure) noexcept {
  switch (failure) {
    case StartFailure::offline: return "OFFLINE_MODE.CLOUD_FEATURE_UNAVAILABLE";
    case StartFailure::worksheetOnly: return "LESSONS.WORKSHEET.CHIP_ONLY";
    case StartFailure::notPublished: return "SHARED.WORKFLOW.VERSION_NOT_FOUND";
    case StartFailure::voiceUnavailable: return "CHAT.VOICE_CHAT_CONNECTION_ERROR";
  }
  // Reached for a value outside the enum. voiceUnavailable has a key above, although startFailure
  // does not return it.
  return "ERRORS.GENERIC";
}

std::optional<StartFailure> startFailure(ItemKind kind, const DocumentData& record, bool offline) {
  // Being offline outranks the other reasons and applies to every kind.
  if (offline) return StartFailure::offline;
  if (kind == ItemKind::lesson) {
    // Without a "lesvorm" map a lesson counts as digital. It is refused just when "digitaal" is
    // off and "werkblad" is on; with both off it can still be started.
    bool digital = true;
    bool worksheet = false;
    if (const DocumentData* form = mapField(record, "lesvorm")) {
      digital = flagField(*form, "digitaal").value_or(true);
      worksheet = flagField(*form, "werkblad").value_or(false);
    }
    if (!digital && worksheet) return StartFailure::worksheetOnly;
  }
  if (kind == ItemKind::workflow) {
    const std::string* workflowKind = textField(record, "workflowKind");
    // An "n8n" workflow can start without an active version. Other workflows need a numeric
    // "activeVersion", and 0 counts as one.
    if (workflowKind != nullptr && *workflowKind == "n8n") return std::nullopt;
    if (integerField(record, "activeVersion")) return std::nullopt;
    return StartFailure::notPublished;
  }
  return std::nullopt;
}

DocumentData sourceRecord(ItemKind kind, const DocumentData& record) {
  if (kind != ItemKind::workflow) return record;
  const auto active = integerField(record, "activeVersion");
  const auto it = record.find("workflowVersions");
  // Without a usable active version or version list the whole record stands in, so callers get
  // something to read in each case.
  if (!active || it == record.end() || it->second.arrayValue() == nullptr) return record;
  for (const auto& entry : *it->second.arrayValue()) {
    const DocumentData* version = entry.mapValue();
    if (version == nullptr) continue;
    // Both sides are optionals, but `active` is set here, so an entry without a number can't
    // match. With activeVersion 3 and entries 1 and 3 the second is returned; among duplicates the
    // first wins.
    if (integerField(*version, "version") == active) return *version;
  }
  return record;
}

// Merges the two records: the chat's own prompt and tool settings go before the item's, while
// name, summary, first prompt, files and image model come from the item.
LibraryChatContext buildContext(ItemKind kind, const std::string& recordID, const DocumentData& record,
                                const DocumentData& chat) {
  LibraryChatContext context;
  context.run.kind = kind;
  context.run.recordID = recordID;
  context.name = nonEmptyText(record, "naam", recordID);
  if (const std::string* summary = textField(record, "beschrijving")) context.summary = *summary;
  // An empty prompt in the chat does not hide the item's. chatDocument writes an empty text when
  // the item had none at the start, so a prompt added to the item later is picked up.
  if (const std::string* prompt = textField(chat, "systeemPrompt"); prompt != nullptr && !prompt->empty()) {
    context.run.systemPrompt = *prompt;
  } else if (const std::string* own = textField(record, "systeemPrompt")) {
    context.run.systemPrompt = *own;
  } else {
    context.run.systemPrompt = std::string();
  }
  if (const std::string* first = textField(record, "eerstePrompt")) context.firstPrompt = *first;
  context.run.fileNames = textList(record, "bestandsNamen");
  context.run.imageNames = textList(record, "afbeeldingNamen");
  // The settings are taken whole from one record and not merged key by key. With neither present
  // the run gets an empty JSON object.
  const DocumentData* tools = mapField(chat, "toolSettings");
  if (tools == nullptr) tools = mapField(record, "toolSettings");
  context.run.toolSettings = tools != nullptr ? backend::documentDataToJSON(*tools) : core::JSONValue::object();
  if (const std::string* image = textField(record, "beeldModelIdentifier"); image != nullptr && !image->empty()) {
    context.run.imageModel = *image;
  }
  return context;
}

// Here "medewerker" alone cancels "leerling". isStudentOnly in library_items.cpp also counts
// admin, badmin and super as staff, so {leerling, admin} is a student here and not there.
bool StartUser::studentOnly() const { return contains(roles, "leerling") && !contains(roles, "medewerker"); }
bool StartUser::employee() const { return contains(roles, "medewerker"); }

std::string chatIdFor(const LibraryItem& item, const StartUser& user, const std::string& randomId) {
  if (item.kind == ItemKind::lesson && user.studentOnly() && user.profileId) {
    // The name is the lesson id followed directly by the profile id. Changing that order or the
    // namespace would give a student's lesson a different chat id than before. Without a profile
    // id the random one is used.
    return nameBasedUUID(kTenantNamespace, item.recordID + *user.profileId);
  }
  return randomId;
}

RecordFields chatDocument(const LibraryItem& item, const std::string& chatId, const StartUser& user,
                          const StartPlace& place) {
  // Name, model, prompt and tools come from `source`, which for a workflow can be one version's
  // entry. Version number, school and sharing are read from item.data, the outer record.
  const DocumentData source = sourceRecord(item.kind, item.data);
  const std::string model = nonEmptyText(source, "model", place.defaultModel);
  const std::string* prompt = textField(source, "systeemPrompt");
  // At most one of the three id fields is filled and the others are empty texts, which context()
  // treats as missing. A workflow leaves all three empty and gets "workflowId" below.
  auto idFor = [&](ItemKind kind) { return DocumentValue(item.kind == kind ? item.recordID : std::string()); };
  RecordFields chat{
      {"id", DocumentValue(chatId)},
      {"titel", DocumentValue(nonEmptyText(source, "naam", item.recordID))},
      {"modelIdentifier", DocumentValue(model)},
      {"assistentId", idFor(ItemKind::assistant)},
      {"lesId", idFor(ItemKind::lesson)},
      {"rolId", idFor(ItemKind::role)},
      {"spraakId", DocumentValue(std::string())},
      {"systeemPrompt", DocumentValue(prompt != nullptr ? *prompt : std::string())},
      {"heeftTitel", DocumentValue(false)},
      {"inputMode", DocumentValue(std::string("tekst"))},
  };
  if (const DocumentData* tools = mapField(source, "toolSettings"); tools != nullptr && !tools->empty()) {
    chat.emplace("toolSettings", fieldOf(DocumentValue(*tools)));
  }
  if (item.kind == ItemKind::workflow) {
    chat.emplace("workflowId", DocumentValue(item.recordID));
    // Stored so that context() can give a reopened chat the version it was started with, even
    // after another one becomes active.
    if (const auto version = integerField(item.data, "activeVersion")) {
      chat.emplace("workflowVersion", DocumentValue(*version));
    }
  }
  if (user.employee() && user.profileId) chat.emplace("medewerkerId", DocumentValue(*user.profileId));

  std::optional<std::string> school;
  // A lesson started by anyone but a student belongs to the lesson's school when it names one. All
  // other chats, and lessons without a school, take the user's.
  if (item.kind == ItemKind::lesson && !user.studentOnly()) school = owningSchoolID(item.data);
  if (!school) school = user.schoolID;
  if (school && !school->empty()) chat.emplace("schoolId", DocumentValue(*school));

  const std::vector<std::string> shared = sharedGroupPaths(item.data);
  if (item.kind == ItemKind::assistant) {
    // The prefixes keep a lesson group and a member group with the same id apart when compared
    // with the item's paths.
    std::vector<std::string> own;
    for (const auto& id : user.lessonGroupIDs) own.push_back("lesgroepen/" + id);
    for (const auto& id : user.memberGroupIDs) own.push_back("groepen/" + id);
    std::optional<std::string> group;
    // The item's sharing order decides, not the user's: the first shared group the user is in
    // wins.
    for (const auto& path : shared) {
      if (contains(own, path)) {
        // Cuts the 8 characters of "groepen/", so "groepen/g1" becomes "g1", while "lesgroepen/g1"
        // is stored in full.
        group = path.starts_with("groepen/") ? path.substr(8) : path;
        break;
      }
    }
    std::string scope = "person";
    if (group) {
      chat.emplace("groepId", DocumentValue(*group));
      // A group match goes before organization-wide sharing, so that flag is read just when no
      // group matched.
      scope = "group";
    } else if (flagField(item.data, user.studentOnly() ? "isBestuurBreedGedeeldMetLeerlingen"
                                                       : "isBestuurBreedGedeeldMetMedewerkers")
                   .value_or(false)) {
      scope = "organization";
    }
    chat.emplace("assistantUsageScope", DocumentValue(scope));
  } else if (item.kind == ItemKind::lesson && user.studentOnly()) {
    std::optional<std::string> group;
    for (const auto& path : shared) {
      for (const auto& id : user.lessonGroupIDs) {
        if (path == "lesgroepen/" + id) group = path;
      }
      if (group) break;
    }
    // A student who shares no lesson group with the lesson gets the first member group. It is
    // stored as a bare id, unlike the full path of a match above.
    if (!group && !user.memberGroupIDs.empty()) group = user.memberGroupIDs.front();
    if (group) chat.emplace("groepId", DocumentValue(*group));
  }
  if (place.workingDirectory) chat.emplace("workingDirectory", DocumentValue(*place.workingDirectory));
  return chat;
}

LibraryChats::LibraryChats(chatrun::AssistantChats& runs) : runs_(runs) {}

LibraryChats& LibraryChats::shared() {
  // Built on first use; C++ makes sure this happens once even when several threads call at the
  // same time.
  static LibraryChats chats;
  return chats;
}

// Returns a copy, so the caller holds nothing inside the table once the lock is released.
std::optional<LibraryChatContext> LibraryChats::cached(const std::string& chatId) const {
  std::lock_guard lock(mutex_);
  const auto it = contexts_.find(chatId);
  if (it == contexts_.end()) return std::nullopt;
  return it->second;
}

void LibraryChats::remember(const std::string& chatId, LibraryChatContext context) {
  // Runs before the lock, so mutex_ is not held inside the other object, and before the move
  // below, which empties `context`.
  runs_.remember(chatId, context.run);
  std::lock_guard lock(mutex_);
  // Keeps the two tables disjoint when a chat that was found to have no item gets one.
  withoutItem_.erase(chatId);
  contexts_.insert_or_assign(chatId, std::move(context));
}

std::optional<LibraryChatContext> LibraryChats::context(const std::string& chatId, const LibraryReads& reads,
                                                        std::stop_token stop) {
  if (auto known = cached(chatId)) return known;
  {
    // The lock ends with this block. Two threads may then read the same chat at once; the later
    // remember() replaces the earlier entry.
    std::lock_guard lock(mutex_);
    if (withoutItem_.contains(chatId)) return std::nullopt;
  }
  // Ids with this prefix get no backend read and are not entered in withoutItem_.
  if (chatId.starts_with("offline-")) return std::nullopt;
  std::optional<DocumentData> chat;
  try {
    chat = reads.chat(chatId, stop);
  } catch (const std::exception&) {
    return std::nullopt;  // unreadable now: asked again next time
  }
  // A missing or empty record is not remembered either, so a chat written later is found on the
  // next call.
  if (!chat || chat->empty()) return std::nullopt;

  std::optional<LibraryChatContext> found;
  auto idAt = [&](std::string_view key) -> std::optional<std::string> {
    const std::string* id = textField(*chat, key);
    if (id == nullptr || id->empty()) return std::nullopt;
    return *id;
  };
  if (auto id = idAt("assistentId")) {
    // A failed read leaves `found` empty, and the next kind of id is tried.
    try {
      found = buildContext(ItemKind::assistant, *id, reads.record(*id, stop), *chat);
    } catch (const std::exception&) {
    }
  }
  if (!found) {
    if (auto id = idAt("workflowId")) {
      try {
        const DocumentData record = reads.record(*id, stop);
        found = buildContext(ItemKind::workflow, *id, record, *chat);
        // The chat's own version goes first; the workflow's active one fills in when the chat has
        // none.
        found->run.workflowVersion = integerField(*chat, "workflowVersion");
        if (!found->run.workflowVersion) found->run.workflowVersion = integerField(record, "activeVersion");
      } catch (const std::exception&) {
      }
    }
  }
  // `lesson` and `accountRoles` may be left unset, in which case their step is skipped.
  if (!found && reads.lesson) {
    if (auto id = idAt("lesId")) {
      try {
        if (auto lesson = reads.lesson(*id, stop)) found = buildContext(ItemKind::lesson, *id, *lesson, *chat);
      } catch (const std::exception&) {
      }
    }
  }
  if (!found && reads.accountRoles) {
    if (auto id = idAt("rolId")) {
      for (const auto& role : reads.accountRoles()) {
        const std::string* roleId = textField(role, "id");
        if (roleId != nullptr && *roleId == *id) {
          found = buildContext(ItemKind::role, *id, role, *chat);
          break;
        }
      }
    }
  }
  if (!found) {
    std::lock_guard lock(mutex_);
    // Reached after the chat record itself was read. The id stays here, and later calls return
    // none without reading, until remember() removes it.
    withoutItem_.insert(chatId);
    return std::nullopt;
  }
  remember(chatId, *found);
  return found;
}

}  // namespace corvane::assistants
