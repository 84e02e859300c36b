/*
 * Turns the JSON answers of the group-chat callable into typed records, builds the JSON bodies of
 * its requests, and prepares text for display. Decoding is lenient: small helpers read one field
 * each and fall back to an empty value, so a record is refused only when its id (for a
 * conversation, that of its chat) is missing or empty. A conversation or list decodes its nested
 * records through recordList, which calls each record's own fromMap. The request builders and text
 * helpers keep no state between calls; error texts come from the shared translation catalogues.
 */
#include "groupchats/group_chat_records.h"

#include <cmath>

#include <QDateTime>
#include <QString>
#include <QTextBoundaryFinder>

#include "corvane/backend/functions.h"
#include "corvane/foundation/file_failure.h"
#include "corvane/foundation/l10n.h"
#include "corvane/foundation/translation_catalogs.h"

namespace corvane::groupchats {

using core::JSONValue;

namespace {

// A field counts only when it is there with the expected kind.
std::string textOr(const JSONValue& map, std::string_view key, std::string fallback = {}) {
  const JSONValue* value = map.member(key);
  return value != nullptr && value->isString() ? *value->stringValue() : fallback;
}

std::optional<std::string> optionalText(const JSONValue& map, std::string_view key) {
  const JSONValue* value = map.member(key);
  if (value == nullptr || !value->isString()) return std::nullopt;
  return *value->stringValue();
}

// A missing field, or one that yields no boolean, reads as false, so rights such as canCreate or
// isManager have to be granted explicitly.
bool flagOr(const JSONValue& map, std::string_view key) {
  const JSONValue* value = map.member(key);
  return value != nullptr && value->boolValue().value_or(false);
}

std::optional<std::int64_t> wholeNumber(const JSONValue& map, std::string_view key) {
  const JSONValue* value = map.member(key);
  if (value == nullptr || !value->isNumber()) return std::nullopt;
  return value->intValue();
}

// Checks the kind of the value itself, so a record's fromMap can be handed any JSON value.
std::optional<std::string> requiredId(const JSONValue& map) {
  if (!map.isObject()) return std::nullopt;
  auto id = optionalText(map, "id");
  if (!id || id->empty()) return std::nullopt;
  return id;
}

// A list of maps as a whole (anything else counts as absent), each decoded
// by itself; maps that give no record are skipped.
template <typename Record>
std::vector<Record> recordList(const JSONValue& map, std::string_view key) {
  std::vector<Record> out;
  const JSONValue* value = map.member(key);
  if (value == nullptr || value->arrayValue() == nullptr) return out;
  for (const JSONValue& element : *value->arrayValue()) {
    // This pass runs before any decoding, so one stray element empties the result: [{"id":"a"}, 5]
    // gives no records, while [{"id":"a"}, {}] gives one.
    if (!element.isObject()) return {};
  }
  for (const JSONValue& element : *value->arrayValue()) {
    if (auto record = Record::fromMap(element)) out.push_back(std::move(*record));
  }
  return out;
}

std::vector<std::string> textList(const JSONValue& map, std::string_view key) {
  std::vector<std::string> out;
  const JSONValue* value = map.member(key);
  if (value == nullptr || value->arrayValue() == nullptr) return out;
  for (const JSONValue& element : *value->arrayValue()) {
    // One element that is not text also discards those already collected: ["a", 3] gives an empty
    // list, not ["a"].
    if (!element.isString()) return {};
    out.push_back(*element.stringValue());
  }
  return out;
}

JSONValue textArray(const std::vector<std::string>& texts) {
  JSONValue out = JSONValue::array();
  for (const auto& text : texts) out.push_back(JSONValue(text));
  return out;
}

// Keeps the fraction down to the clock's tick, where the cast cuts towards zero: 1.5 becomes 1500
// ms after 1970.
Time fromSeconds(double seconds) {
  return Time{std::chrono::duration_cast<Time::duration>(std::chrono::duration<double>(seconds))};
}

}  // namespace

std::optional<Time> backendDate(const JSONValue* value) {
  if (value == nullptr) return std::nullopt;
  if (value->isObject()) {
    // "_seconds" wins when both are numbers. No other member is read, and a map with neither gives
    // none.
    for (const char* key : {"_seconds", "seconds"}) {
      if (const auto seconds = value->number(key)) return fromSeconds(*seconds);
    }
    return std::nullopt;
  }
  if (const auto millis = value->numberValue()) {
    // NaN and infinity have no tick count, and converting them to the clock's integer would be
    // undefined.
    if (!std::isfinite(*millis)) return std::nullopt;
    return fromSeconds(*millis / 1000.0);
  }
  if (const auto* text = value->stringValue()) {
    const QString q = QString::fromStdString(*text);
    // The first format that parses wins. Qt takes a text without a UTC offset as local time;
    // toMSecsSinceEpoch then puts both kinds on the same UTC scale.
    for (const auto format : {Qt::ISODateWithMs, Qt::ISODate}) {
      const QDateTime parsed = QDateTime::fromString(q, format);
      if (parsed.isValid()) return Time{std::chrono::milliseconds(parsed.toMSecsSinceEpoch())};
    }
  }
  return std::nullopt;
}

std::optional<GroupChatSummary> GroupChatSummary::fromMap(const JSONValue& map) {
  auto id = requiredId(map);
  if (!id) return std::nullopt;
  GroupChatSummary chat;
  chat.id = std::move(*id);
  chat.name = textOr(map, "name");
  chat.teacher = textOr(map, "teacher");
  chat.groupIDs = textList(map, "groupIds");
  chat.activity = textOr(map, "activity");
  chat.archived = flagOr(map, "archived");
  chat.isAnonymous = flagOr(map, "isAnonymous");
  chat.sequence = wholeNumber(map, "sequence").value_or(0);
  return chat;
}

std::optional<GroupChatMessage> GroupChatMessage::fromMap(const JSONValue& map) {
  auto id = requiredId(map);
  if (!id) return std::nullopt;
  GroupChatMessage message;
  message.id = std::move(*id);
  message.sequence = wholeNumber(map, "sequence").value_or(0);
  // Only the exact text "ai" marks an AI message; an absent or different kind reads as one from a
  // person.
  message.isAI = textOr(map, "kind") == "ai";
  message.isOwn = flagOr(map, "isOwn");
  message.author = textOr(map, "author");
  message.text = textOr(map, "text");
  message.createdAt = backendDate(map.member("createdAt"));
  message.expiresAt = backendDate(map.member("expiresAt"));
  // Author and text are read separately, so a reply may have one without the other. Without a
  // reply map both stay none.
  if (const JSONValue* reply = map.member("reply"); reply != nullptr && reply->isObject()) {
    message.replyAuthor = optionalText(*reply, "author");
    message.replyText = optionalText(*reply, "text");
  }
  // An empty question is dropped here, which keeps the promise made at the field; "help" has no
  // such check and may be empty.
  if (auto question = optionalText(map, "aiQuestion"); question && !question->empty()) message.aiQuestion = question;
  message.help = optionalText(map, "help");
  return message;
}

std::optional<GroupChatStudent> GroupChatStudent::fromMap(const JSONValue& map) {
  auto id = requiredId(map);
  if (!id) return std::nullopt;
  GroupChatStudent student;
  // Must come before the id is moved away on the next line, since the id is the fallback name. An
  // empty "name" is still text and stays empty.
  student.name = textOr(map, "name", *id);
  student.id = std::move(*id);
  // "aiAllowed" is tested first, so a student with both flags true gets always, not once.
  student.access = flagOr(map, "aiAllowed") ? Access::always : flagOr(map, "aiOnce") ? Access::once : Access::off;
  return student;
}

std::string_view rawValue(GroupChatStudent::Access access) noexcept {
  switch (access) {
    case GroupChatStudent::Access::once: return "once";
    case GroupChatStudent::Access::always: return "always";
    case GroupChatStudent::Access::off: break;
  }
  return "off";
}

// Compares with what rawValue gives, so the spellings live in one place. A new access value must
// be added to kAllAccess too, or it is never found here. The match is case-sensitive: "Always"
// gives none.
std::optional<GroupChatStudent::Access> accessFromRaw(std::string_view raw) noexcept {
  for (const auto access : kAllAccess) {
    if (rawValue(access) == raw) return access;
  }
  return std::nullopt;
}

std::optional<GroupChatConversation> GroupChatConversation::fromMap(const JSONValue& map) {
  if (!map.isObject()) return std::nullopt;
  const JSONValue* group = map.member("group");
  if (group == nullptr) return std::nullopt;
  auto chat = GroupChatSummary::fromMap(*group);
  if (!chat) return std::nullopt;
  GroupChatConversation conversation;
  conversation.chat = std::move(*chat);
  conversation.isManager = flagOr(map, "isManager");
  conversation.canRequestAI = flagOr(map, "canRequestAi");
  conversation.aiBusy = flagOr(map, "aiBusy");
  conversation.aiFailed = flagOr(map, "aiFailed");
  conversation.students = recordList<GroupChatStudent>(map, "students");
  // recordList keeps the order of the answer and nothing sorts here, so oldest first relies on the
  // backend sending it that way.
  conversation.messages = recordList<GroupChatMessage>(map, "messages");
  conversation.pinned = recordList<GroupChatMessage>(map, "pinned");
  conversation.hasOlder = flagOr(map, "hasOlder");
  // Stays none when absent, unlike sequence, which becomes 0; requests::read leaves out "before"
  // for none but would send a 0.
  conversation.nextBefore = wholeNumber(map, "nextBefore");
  return conversation;
}

bool GroupChatConversation::isPinned(const std::string& messageId) const {
  for (const auto& message : pinned) {
    if (message.id == messageId) return true;
  }
  return false;
}

// Cannot report failure: an answer that is not a map looks the same as an empty list without the
// right to create.
GroupChatList GroupChatList::fromAnswer(const JSONValue& answer) {
  GroupChatList list;
  if (!answer.isObject()) return list;
  list.chats = recordList<GroupChatSummary>(answer, "groups");
  list.availableGroups = recordList<GroupChatSummary>(answer, "availableGroups");
  list.canCreate = flagOr(answer, "canCreate");
  return list;
}

std::string_view defaultHelp(std::string_view activity) noexcept {
  if (activity == "hint") return "hint";
  if (activity == "feedback") return "feedback";
  if (activity == "debate") return "counterargument";
  if (activity == "reflection") return "reflect";
  // Covers "discussion", "check" and any unknown activity. Every result of this function is one of
  // kHelpKinds.
  return "question";
}

namespace requests {

JSONValue list() { return JSONValue::object({{"action", "list"}}); }

JSONValue read(const std::string& chatId, std::optional<std::int64_t> before) {
  JSONValue request = JSONValue::object({{"action", "read"}, {"groupId", chatId}});
  // Tests presence, not value, so a `before` of 0 is still sent.
  if (before) request["before"] = JSONValue(*before);
  return request;
}

// The text goes out as given, neither trimmed nor held to kMessageLimit here.
JSONValue send(const std::string& chatId, const std::string& text, const std::string& requestId,
               const std::optional<std::string>& replyTo) {
  JSONValue request =
      JSONValue::object({{"action", "send"}, {"groupId", chatId}, {"text", text}, {"requestId", requestId}});
  if (replyTo) request["replyTo"] = JSONValue(*replyTo);
  return request;
}

// The question is trimmed only in the body. GroupChatAIDraft::sameRequest compares it untrimmed,
// so "why" and "why " count as different drafts though they send the same question.
JSONValue requestAI(const std::string& chatId, const std::string& requestId, const GroupChatAIDraft& draft) {
  return JSONValue::object({{"action", "requestAi"},
                            {"groupId", chatId},
                            {"requestId", requestId},
                            {"question", trimmed(draft.question)},
                            {"help", draft.help},
                            {"contextIds", textArray(draft.contextIDs)}});
}

// Unlike read, send and requestAI, the bodies of pin, archive and setAccess carry no "groupId".
JSONValue pin(const std::string& messageId, bool pinned) {
  return JSONValue::object({{"action", "pin"}, {"messageId", messageId}, {"pinned", pinned}});
}

JSONValue archive(bool archived) { return JSONValue::object({{"action", "archive"}, {"archived", archived}}); }

// Once sends both flags true, always sends only "allowed", off sends neither. This differs from
// the pair GroupChatStudent::fromMap reads, where "aiAllowed" alone decides for always.
JSONValue setAccess(const std::string& studentId, GroupChatStudent::Access access) {
  return JSONValue::object({{"action", "setAi"},
                            {"studentId", studentId},
                            {"allowed", access != GroupChatStudent::Access::off},
                            {"once", access == GroupChatStudent::Access::once}});
}

// Neither usableChatName nor kMaxGroups is applied here; the name is sent with any outer spaces it
// has.
JSONValue create(const std::string& name, const std::vector<std::string>& groupIds, const std::string& activity,
                 const std::string& requestId) {
  return JSONValue::object({{"action", "create"},
                            {"name", name},
                            {"groupIds", textArray(groupIds)},
                            {"activity", activity},
                            {"requestId", requestId}});
}

}  // namespace requests

std::string groupChatErrorMessage(const std::exception& error, const std::string& language) {
  using backend::FunctionsErrorCode;
  if (const auto* call = dynamic_cast<const backend::FunctionsError*>(&error)) {
    // These two codes mean that no answer came rather than a refusal, so they skip the block and
    // reach the shared mapping at the end.
    if (call->code() != FunctionsErrorCode::deadlineExceeded && call->code() != FunctionsErrorCode::unavailable) {
      const std::string message = call->what();
      // The whole message has to be the key. One with extra words after it passes this test but is
      // found in no catalogue, and so ends at GROUP_CHAT.ERROR.
      if (message.starts_with("GROUP_CHAT.")) {
        auto& catalogs = foundation::TranslationCatalogs::shared();
        for (const std::string& code : {language, std::string("nl")}) {
          const auto catalog = catalogs.catalog(code);
          if (catalog && catalog->find(message) != nullptr) return catalogs.text(message, language);
        }
      }
      return foundation::TranslationCatalogs::shared().text("GROUP_CHAT.ERROR", language);
    }
  }
  return foundation::nativeErrorMessage(error);
}

std::string groupChatErrorMessage(const std::exception_ptr& error, const std::string& language) {
  try {
    // Rethrowing is the way to get at the stored exception. Catching it by reference keeps its
    // real type, which the dynamic_cast in the other overload needs. A null pointer, or something
    // not derived from std::exception, ends at the general text below.
    if (error) std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return groupChatErrorMessage(e, language);
  } catch (...) {
  }
  return foundation::TranslationCatalogs::shared().text("GROUP_CHAT.ERROR", language);
}

int characterCount(std::string_view text) {
  const QString q = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  // Starts at position 0 and steps to the end of each cluster, then gives -1: "ab" stops at 1 and
  // 2, so the count is 2. An "e" followed by a combining accent counts once, and an empty text
  // gives 0.
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, q);
  int count = 0;
  while (finder.toNextBoundary() != -1) ++count;
  return count;
}

std::string trimmed(std::string_view text) {
  // The detour through QString also removes Unicode spaces such as the no-break space; bytes that
  // are not valid UTF-8 come back as replacement characters.
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).trimmed().toStdString();
}

bool usableChatName(std::string_view name) {
  // Blankness is judged on the trimmed name but length on the full one: 99 letters and two spaces
  // make 101 and are refused.
  return !trimmed(name).empty() && characterCount(name) <= protocol::kNameLimit;
}

std::string shownText(std::string_view text, bool* shortened) {
  if (shortened != nullptr) *shortened = false;
  // A text never has more code points than bytes, so one this short needs no counting.
  if (text.size() <= static_cast<std::size_t>(protocol::kShownLimit)) return std::string(text);
  int characters = 0;
  std::size_t end = 0;
  // Stops on the first byte of code point 10,001, when `characters` was already 10,000, so `end`
  // never splits a UTF-8 sequence. A text of 6,000 two-byte letters has 12,000 bytes but runs to
  // the end uncut.
  while (end < text.size()) {
    // A code point starts at every byte that is not a continuation byte.
    if ((static_cast<unsigned char>(text[end]) & 0xC0) != 0x80 && characters++ == protocol::kShownLimit) break;
    ++end;
  }
  if (end >= text.size()) return std::string(text);
  if (shortened != nullptr) *shortened = true;
  // The ellipsis comes on top of the limit, so a cut text holds 10,001 code points.
  return std::string(text.substr(0, end)) + "\u2026";
}

std::string isolated(std::string_view text) {
  // U+202A to U+202E and U+2066 to U+2069 in UTF-8.
  bool directional = false;
  // Written as i + 2 < size because size() - 2 would wrap around for texts under two bytes. In
  // valid UTF-8, 0xE2 only ever begins a character, so a match cannot start inside another one.
  for (std::size_t i = 0; i + 2 < text.size() && !directional; ++i) {
    if (static_cast<unsigned char>(text[i]) != 0xE2) continue;
    const auto second = static_cast<unsigned char>(text[i + 1]);
    const auto third = static_cast<unsigned char>(text[i + 2]);
    // U+202E is E2 80 AE and matches the first range. The plain right-to-left mark U+200F, E2 80
    // 8F, lies outside it and causes no wrapping.
    directional = (second == 0x80 && third >= 0xAA && third <= 0xAE) || (second == 0x81 && third >= 0xA6 && third <= 0xA9);
  }
  if (!directional) return std::string(text);
  // U+2068 takes its direction from the first strongly directional character of the text, so
  // right-to-left and left-to-right texts both keep their own.
  return "\u2068" + std::string(text) + "\u2069";
}

}  // namespace corvane::groupchats
