/*
 * Handles the data side of naming a chat: reading what its record already holds, building the
 * request for a title, taking the title out of the answer and building the fields to write back.
 * Both titleState overloads reduce their kind of record to the same ChatTitleState, so the later
 * steps need not know which one it came from. A title is asked for through localTitleRequest or
 * titleRequestPayload, and chatTitleFields joins the result with the state read earlier. The
 * functions keep no state between calls and leave sending and storing to their caller.
 */
#include "chatrun/chat_title.h"

#include "chatrun/chat_title_text.h"

namespace corvane::chatrun {

using backend::DocumentData;
using core::JSONValue;

namespace {

constexpr std::string_view kTitleInstruction =
    "Give a short title (max 5 words) for this chat. Reply with the title only.";

// The match is exact and case-sensitive: "de" stays "de", while "de-DE", "EN" or an empty code
// becomes "nl".
std::string supportedLanguage(const std::string& code) {
  return code == "nl" || code == "en" || code == "de" || code == "fr" ? code : std::string("nl");
}

}  // namespace

ChatTitleState titleState(const DocumentData& record) {
  ChatTitleState state;
  state.exists = !record.empty();
  const auto flag = record.find("heeftTitel");
  if (flag != record.end()) {
    state.hasModelTitle = flag->second.boolValue().value_or(false);
  }
  // The title is taken whatever the flag above says; a missing or non-string value leaves it
  // empty.
  if (const auto title = record.find("titel"); title != record.end() && title->second.stringValue() != nullptr) {
    state.title = *title->second.stringValue();
  }
  // Stays unset without a stored string, which keeps "no search text yet" apart from an empty one.
  if (const auto search = record.find("zoekTekst"); search != record.end() && search->second.stringValue() != nullptr) {
    state.searchText = *search->second.stringValue();
  }
  return state;
}

ChatTitleState titleState(const agent::LocalDocument& record) {
  ChatTitleState state;
  state.exists = !record.empty();
  if (const auto flag = record.find("heeftTitel"); flag != record.end()) {
    const bool* value = flag->second.get<bool>();
    // A value of another type counts as no model title, just like a missing field.
    state.hasModelTitle = value != nullptr && *value;
  }
  if (const auto title = record.find("titel"); title != record.end() && title->second.get<std::string>() != nullptr) {
    state.title = *title->second.get<std::string>();
  }
  if (const auto search = record.find("zoekTekst");
      search != record.end() && search->second.get<std::string>() != nullptr) {
    state.searchText = *search->second.get<std::string>();
  }
  return state;
}

std::optional<std::string> modelTitleText(std::string_view answer) {
  // Cleaning comes first, so characters it removes do not use up the length limit.
  std::string title = truncateAtWordBoundary(cleanTitleText(answer), kTitleLimit);
  if (title.empty()) return std::nullopt;
  return title;
}

// A missing or non-string step on the path gives none; a string is returned as it came, uncleaned
// and possibly empty.
std::optional<std::string> backendTitle(const JSONValue& answer) {
  const JSONValue* data = answer.member("data");
  const JSONValue* title = data != nullptr ? data->member("title") : nullptr;
  const std::string* text = title != nullptr ? title->stringValue() : nullptr;
  if (text == nullptr) return std::nullopt;
  return *text;
}

// Only the start of the prompt is sent, up to kTitlePromptLimit, whereas titleRequestPayload
// passes it whole.
JSONValue localTitleRequest(const ChatRunJob& job) {
  return JSONValue::object({
      {"model", job.model.identifier},
      {"stream", false},
      {"think", false},
      {"messages", JSONValue::array({
                       JSONValue::object({{"role", "system"}, {"content", std::string(kTitleInstruction)}}),
                       JSONValue::object({{"role", "user"}, {"content", firstCharacters(job.prompt, kTitlePromptLimit)}}),
                   })},
  });
}

JSONValue titleRequestPayload(const ChatRunJob& job, const std::string& interactionId, const std::string& requestId,
                              const std::string& locale, const std::string& language) {
  return JSONValue::object({
      {"mode", "chat-title"},
      {"requestId", requestId},
      {"locale", locale},
      {"env", "production"},
      {"language", supportedLanguage(language)},
      {"turn", JSONValue::object({{"chatId", job.chatId},
                                  {"chatberichtId", job.messageId},
                                  {"interactionId", interactionId}})},
      {"prompt", job.prompt},
  });
}

DocumentData chatTitleFields(const ChatRunJob& job, const ChatTitleState& state,
                             const std::optional<ChatTitle>& newTitle, std::string_view answer) {
  // Without a new title the stored one still goes into the search text, but the title fields are
  // left out of the result.
  const std::string title = newTitle ? newTitle->text : state.title;
  DocumentData fields{{"id", job.chatId},
                      {"zoekTekst", chatSearchText(state.searchText, title, job.prompt, answer)}};
  if (newTitle) {
    fields["titel"] = newTitle->text;
    fields["heeftTitel"] = newTitle->fromModel;
  }
  return fields;
}

}  // namespace corvane::chatrun
