#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "corvane/core/json_value.h"

namespace corvane::voice {

// The settings of one live voice conversation, decoded once from the voice
// record and the catalogue's "realtime" section. Decoding never fails: a
// missing or mistyped value takes its default.
struct NativeVoiceConfiguration {
  std::string model;
  std::string voice;
  std::string geminiVoice;
  std::vector<std::string> images;
  std::string language;
  std::string prompt;
  std::vector<std::string> files;
  std::vector<core::JSONValue> tools;  // objects with at least a "name"
  core::JSONValue toolSettings = core::JSONValue(core::JSONObject{});
  std::string transcriptionModel;

  friend bool operator==(const NativeVoiceConfiguration&, const NativeVoiceConfiguration&) = default;

  // `record` the voice record, `realtime` the catalogue section; `providers`
  // absent means no restriction.
  static NativeVoiceConfiguration decode(const core::JSONValue& record, std::string prompt, std::vector<std::string> files,
                                   const std::string& defaultLanguage, const core::JSONValue& realtime,
                                   const std::optional<std::vector<std::string>>& providers);
  static std::string resolveModel(const std::string& chosen, const std::string& fallback,
                                  const std::optional<std::vector<std::string>>& providers);

  // The English paragraph that pins the conversation language, a blank line
  // and the prompt.
  std::string sessionInstruction() const;
  // The "session.update" event of a realtime session.
  core::JSONValue realtimeSessionUpdate() const;
  // What the backend builds a Gemini session (or relay) from.
  core::JSONValue geminiSetupPayload(const std::string& locale, const std::string& supportLanguage) const;
  // "personal_knowledge", "search_documents", in that order, as far as
  // `tools` names them.
  std::vector<std::string> geminiFunctionNames() const;
};

inline constexpr const char* kFallbackRealtimeModel = "gpt-realtime-2.1";
inline constexpr const char* kGeminiModel = "gemini-live";
inline constexpr const char* kLiveTurnModel = "gpt-live-1";
inline constexpr const char* kDefaultVoice = "marin";
inline constexpr const char* kDefaultGeminiVoice = "Puck";
inline constexpr const char* kDefaultTranscriptionModel = "gpt-4o-transcribe";

// The English name of a language code; "Dutch" for a code without one.
std::string englishLanguageName(const std::string& code);

// The declaration of one Gemini function.
core::JSONValue voiceFunctionDeclaration(const std::string& name);

// The ids of the owner's processed file records named by `names`: at most
// one per name, for the first 20 distinct names; a name matched by none or
// by several records gives nothing.
std::vector<std::string> resolveVoiceFileIDs(const std::vector<std::string>& names, const std::string& owner,
                                             const std::string& tenant,
                                             const std::vector<std::pair<std::string, core::JSONValue>>& records);

// A string of at least one character, else absent.
std::optional<std::string> nonEmptyString(const core::JSONValue* value);

}  // namespace corvane::voice
