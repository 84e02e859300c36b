#pragma once

#include <chrono>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/core/error.h"
#include "corvane/core/json_value.h"

namespace corvane::groupchats {

// The one callable of the group chats and the names its requests use. The
// group detail of the teacher groups calls the same function.
namespace protocol {
inline constexpr std::string_view kFunction = "groupChat";
inline constexpr double kTimeoutSeconds = 200;
inline constexpr std::string_view kEnvironment = "production";
// The user-preferences key of the seen markers, followed by the user's uid.
inline constexpr std::string_view kSeenKeyPrefix = "velmora:groepschats:gezien:";
// The user-preferences key of the messages on their way, followed by the
// user's uid: per chat id the text, request id and reply target of the send
// the backend has not confirmed yet.
inline constexpr std::string_view kUnsentKeyPrefix = "velmora:groepschats:onverzonden:";
// The width of the chat list in points (only read).
inline constexpr std::string_view kListWidthKey = "native.groupChats.listWidth";
inline constexpr double kDefaultListWidth = 260;
inline constexpr int kMessageLimit = 4000;
inline constexpr int kQuestionLimit = 2000;
inline constexpr int kNameLimit = 100;
inline constexpr int kMaxGroups = 20;
inline constexpr int kMaxContext = 20;
inline constexpr int kPinLimit = 5;
// The characters of a message (or of a quotation of one) a view lays out;
// a longer text shows its start, and Copy gives all of it.
inline constexpr int kShownLimit = 10'000;
}  // namespace protocol

using Time = std::chrono::system_clock::time_point;

// One chat of the list, and also one group a new chat can be made for.
struct GroupChatSummary {
  std::string id;
  std::string name;
  std::string teacher;
  std::vector<std::string> groupIDs;
  std::string activity;
  bool archived = false;
  bool isAnonymous = false;
  std::int64_t sequence = 0;

  // None without a non-empty "id".
  static std::optional<GroupChatSummary> fromMap(const core::JSONValue& map);
  friend bool operator==(const GroupChatSummary&, const GroupChatSummary&) = default;
};

struct GroupChatMessage {
  std::string id;
  std::int64_t sequence = 0;
  bool isAI = false;
  bool isOwn = false;
  std::string author;
  std::string text;
  std::optional<Time> createdAt;
  std::optional<Time> expiresAt;
  std::optional<std::string> replyAuthor;
  std::optional<std::string> replyText;
  std::optional<std::string> aiQuestion;  // never the empty string
  std::optional<std::string> help;

  static std::optional<GroupChatMessage> fromMap(const core::JSONValue& map);
  friend bool operator==(const GroupChatMessage&, const GroupChatMessage&) = default;
};

struct GroupChatStudent {
  enum class Access { off, once, always };

  std::string id;
  std::string name;
  Access access = Access::off;

  static std::optional<GroupChatStudent> fromMap(const core::JSONValue& map);
  friend bool operator==(const GroupChatStudent&, const GroupChatStudent&) = default;
};

// "off", "once", "always".
std::string_view rawValue(GroupChatStudent::Access access) noexcept;
std::optional<GroupChatStudent::Access> accessFromRaw(std::string_view raw) noexcept;
inline constexpr GroupChatStudent::Access kAllAccess[] = {GroupChatStudent::Access::off, GroupChatStudent::Access::once,
                                                          GroupChatStudent::Access::always};

// The open chat as "read" answers it.
struct GroupChatConversation {
  GroupChatSummary chat;
  bool isManager = false;
  bool canRequestAI = false;
  bool aiBusy = false;
  bool aiFailed = false;
  std::vector<GroupChatStudent> students;
  std::vector<GroupChatMessage> messages;  // oldest first
  std::vector<GroupChatMessage> pinned;
  bool hasOlder = false;
  std::optional<std::int64_t> nextBefore;

  // None when "group" yields no chat.
  static std::optional<GroupChatConversation> fromMap(const core::JSONValue& map);
  bool isPinned(const std::string& messageId) const;
};

// A question for the AI being composed.
struct GroupChatAIDraft {
  std::string question;
  std::string help = "question";
  std::vector<std::string> contextIDs;

  bool sameRequest(const GroupChatAIDraft& other) const {
    return question == other.question && help == other.help && contextIDs == other.contextIDs;
  }
};

// The "list" answer.
struct GroupChatList {
  std::vector<GroupChatSummary> chats;
  std::vector<GroupChatSummary> availableGroups;
  bool canCreate = false;

  static GroupChatList fromAnswer(const core::JSONValue& answer);
};

// The activities a chat can have, in the order the new-chat sheet offers them.
inline constexpr std::string_view kActivities[] = {"discussion", "hint", "check", "debate", "feedback", "reflection"};
// The help kinds of an AI request, in the order the ask-AI sheet offers them.
inline constexpr std::string_view kHelpKinds[] = {"question", "hint", "feedback", "counterargument", "reflect"};
// The help kind a new AI draft starts with for a chat's activity.
std::string_view defaultHelp(std::string_view activity) noexcept;

// The request bodies, without the tenant, language and environment fields
// the model adds to every request.
namespace requests {
core::JSONValue list();
core::JSONValue read(const std::string& chatId, std::optional<std::int64_t> before = std::nullopt);
core::JSONValue send(const std::string& chatId, const std::string& text, const std::string& requestId,
                     const std::optional<std::string>& replyTo);
core::JSONValue requestAI(const std::string& chatId, const std::string& requestId, const GroupChatAIDraft& draft);
core::JSONValue pin(const std::string& messageId, bool pinned);
core::JSONValue archive(bool archived);
core::JSONValue setAccess(const std::string& studentId, GroupChatStudent::Access access);
core::JSONValue create(const std::string& name, const std::vector<std::string>& groupIds, const std::string& activity,
                       const std::string& requestId);
}  // namespace requests

// A "create" answer without a chat id.
enum class GroupChatErrorCode { missingId = 1 };
class GroupChatError : public TypedError<GroupChatErrorCode> {
 public:
  using TypedError::TypedError;
  static constexpr std::string_view kDomain = "VelmoraGroupChat";
};

// The user text of a failed group-chat call. A refusal of the callable
// whose message is a "GROUP_CHAT." key known to the catalogue of
// `language` (or the Dutch one) shows that key's text; other refusals show
// "GROUP_CHAT.ERROR"; a time-out, an unreachable backend and every other
// error get the shared mapping (the no-connection text among them).
std::string groupChatErrorMessage(const std::exception& error, const std::string& language);
std::string groupChatErrorMessage(const std::exception_ptr& error, const std::string& language);

// The number of user-perceived characters (grapheme clusters) of a text.
int characterCount(std::string_view text);
// The text without white space and line breaks at either end.
std::string trimmed(std::string_view text);
// A name a new chat can be given: not blank, and at most
// protocol::kNameLimit characters as typed (leading and trailing spaces
// count). The group chats screen and the group page both ask this.
bool usableChatName(std::string_view name);
// The start of `text` a view shows: at most protocol::kShownLimit
// characters (code points), followed by "…" when something was left out,
// which `shortened` then tells.
std::string shownText(std::string_view text, bool* shortened = nullptr);
// Someone's text for a line that goes on after it: when it holds a
// direction override, embedding or isolate, it comes wrapped in an isolate
// (U+2068 ... U+2069), so that what it opens ends with it and cannot turn
// the rest of the line around; other texts come back as they are.
std::string isolated(std::string_view text);

// A stored field value as a date: a map with "_seconds" (or "seconds"), a
// number of milliseconds since 1970, or an ISO-8601 text with or without
// fractional seconds; none otherwise.
std::optional<Time> backendDate(const core::JSONValue* value);

}  // namespace corvane::groupchats
