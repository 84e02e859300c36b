#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "chatrun/assistant_chats.h"
#include "corvane/backend/document_value.h"
#include "corvane/foundation/record_fields.h"

namespace corvane::assistants {

using ItemKind = chatrun::AssistantChatContext::Kind;

// A library item: an assistant, role, lesson or workflow record.
struct LibraryItem {
  ItemKind kind = ItemKind::assistant;
  std::string recordID;
  backend::DocumentData data;
};

// The kind a listed record is: a workflow when it says so or carries
// workflow versions, else an assistant.
ItemKind listedKind(const backend::DocumentData& record);

// Why an item cannot be started; each has its translation key.
enum class StartFailure { offline, worksheetOnly, notPublished, voiceUnavailable };
std::string_view startFailureKey(StartFailure failure) noexcept;
std::optional<StartFailure> startFailure(ItemKind kind, const backend::DocumentData& record, bool offline);

// What a chat of an item shows and runs with.
struct LibraryChatContext {
  chatrun::AssistantChatContext run;
  std::string name;
  std::string summary;
  std::string firstPrompt;
};

// The context from the item's source record and the chat record.
LibraryChatContext buildContext(ItemKind kind, const std::string& recordID, const backend::DocumentData& record,
                                const backend::DocumentData& chat);

// For a workflow, its active version's entry (else the record itself).
backend::DocumentData sourceRecord(ItemKind kind, const backend::DocumentData& record);

// Who starts the chat, as the chat record needs it.
struct StartUser {
  std::vector<std::string> roles;
  std::optional<std::string> profileId;
  std::optional<std::string> schoolID;
  std::vector<std::string> lessonGroupIDs;
  std::vector<std::string> memberGroupIDs;

  bool studentOnly() const;
  bool employee() const;
};

// The chat id: random, but the same one each time for a student's lesson.
std::string chatIdFor(const LibraryItem& item, const StartUser& user, const std::string& randomId);

// Where and with what the chat is made.
struct StartPlace {
  std::string defaultModel;                     // the window's model for a new chat ("" when none)
  std::optional<std::string> workingDirectory;  // the current place's folder
};

// The chat record written at the start.
foundation::RecordFields chatDocument(const LibraryItem& item, const std::string& chatId, const StartUser& user,
                                      const StartPlace& place);

// What reading a chat's item needs of the backend; each throws on failure.
struct LibraryReads {
  // The chat record; none when it does not exist.
  std::function<std::optional<backend::DocumentData>(const std::string& chatId, std::stop_token)> chat;
  // A library record by id (the "read" action).
  std::function<backend::DocumentData(const std::string& id, std::stop_token)> record;
  // A lesson record; none when it does not exist.
  std::function<std::optional<backend::DocumentData>(const std::string& id, std::stop_token)> lesson;
  // The "rollen" maps of the user's account record.
  std::function<std::vector<backend::DocumentData>()> accountRoles;
};

// The contexts of the chats of library items, one table per process and
// shared by every window. Each context also goes to the run coordinator's
// table, so the chat's runs carry the item's prompt, files and tool
// settings. Safe from any thread.
class LibraryChats {
 public:
  explicit LibraryChats(chatrun::AssistantChats& runs = chatrun::AssistantChats::shared());

  static LibraryChats& shared();

  std::optional<LibraryChatContext> cached(const std::string& chatId) const;
  void remember(const std::string& chatId, LibraryChatContext context);

  // The item of a chat: the cached one, else read from the chat record
  // (assistant, workflow, lesson, then role). Never throws: any failure is
  // none, and a chat whose record names no readable item is remembered as
  // having none. Blocks on the reads.
  std::optional<LibraryChatContext> context(const std::string& chatId, const LibraryReads& reads,
                                            std::stop_token stop = {});

 private:
  chatrun::AssistantChats& runs_;
  mutable std::mutex mutex_;
  std::map<std::string, LibraryChatContext> contexts_;
  std::set<std::string> withoutItem_;
};

}  // namespace corvane::assistants
