/*
 * Builds a voice session's settings from a stored record and the shared realtime settings, and
 * turns them into the messages that start a session. Control begins at decode, which fills every
 * later input: model, voices, language, tools and prompt. From that object realtimeSessionUpdate
 * makes the realtime message and geminiSetupPayload the Gemini one, the latter drawing on
 * sessionInstruction and geminiFunctionNames. The free functions for function declarations and
 * file ids work without a configuration object.
 */
#include "voice/protocol/voice_configuration.h"

#include <algorithm>
#include <array>
#include <regex>
#include <set>
#include <string_view>

namespace corvane::voice {
namespace {

using core::JSONObject;
using core::JSONValue;

constexpr std::array<std::string_view, 10> kAllowedVoices = {"alloy", "ash",     "ballad", "coral", "echo",
                                                              "sage",  "shimmer", "verse",  "marin", "cedar"};

bool contains(const std::vector<std::string>& list, std::string_view value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

// Absent for a missing value, a value that is no list, or a list with even one element that is not
// text; an empty list gives an empty result, so callers can tell the two apart.
std::optional<std::vector<std::string>> stringList(const JSONValue* value) {
  if (value == nullptr || !value->isArray()) return std::nullopt;
  std::vector<std::string> out;
  for (const auto& element : *value->arrayValue()) {
    if (!element.isString()) return std::nullopt;
    out.push_back(*element.stringValue());
  }
  return out;
}

const JSONValue* member(const JSONValue& object, std::string_view key) { return object.member(key); }

}  // namespace

std::optional<std::string> nonEmptyString(const JSONValue* value) {
  if (value == nullptr || !value->isString() || value->stringValue()->empty()) return std::nullopt;
  return *value->stringValue();
}

// Changes the choice only when the provider list has the other provider and lacks the one needed.
// With just "openai", a chosen Gemini model becomes the fallback; with just "google", another
// model becomes Gemini. With both, neither or no list at all, the choice stands.
std::string NativeVoiceConfiguration::resolveModel(const std::string& chosen, const std::string& fallback,
                                             const std::optional<std::vector<std::string>>& providers) {
  if (!providers) return chosen;
  const bool google = contains(*providers, "google");
  const bool openai = contains(*providers, "openai");
  if (chosen == kGeminiModel) return google || !openai ? chosen : fallback;
  return google && !openai ? std::string(kGeminiModel) : chosen;
}

NativeVoiceConfiguration NativeVoiceConfiguration::decode(const JSONValue& record, std::string prompt,
                                              std::vector<std::string> files, const std::string& defaultLanguage,
                                              const JSONValue& realtime,
                                              const std::optional<std::vector<std::string>>& providers) {
  NativeVoiceConfiguration c;
  const JSONValue* fallbackValue = member(realtime, "model");
  const std::string fallback =
      fallbackValue && fallbackValue->isString() ? *fallbackValue->stringValue() : kFallbackRealtimeModel;
  const JSONValue* defaultValue = member(realtime, "defaultVoiceModel");
  const std::string defaultModel = defaultValue && defaultValue->isString() ? *defaultValue->stringValue() : fallback;
  // The record's "voiceModel" wins over its "model", and the shared default comes last. Empty
  // texts are passed over like missing ones.
  std::string chosen = nonEmptyString(member(record, "voiceModel"))
                           .value_or(nonEmptyString(member(record, "model")).value_or(defaultModel));
  // A retired model is replaced by the fallback, not by the default voice model. This comes before
  // resolveModel, so the replacement is also matched to the available providers.
  if (const auto legacy = stringList(member(realtime, "legacyModels")); legacy && contains(*legacy, chosen)) {
    chosen = fallback;
  }
  c.model = resolveModel(chosen, fallback, providers);

  const JSONValue* voice = member(record, "voice");
  c.voice = voice && voice->isString() ? *voice->stringValue() : kDefaultVoice;
  // A voice outside the list becomes the default voice instead of failing the decode. The Gemini
  // voice below is taken as given when it is text.
  if (std::find(kAllowedVoices.begin(), kAllowedVoices.end(), c.voice) == kAllowedVoices.end()) c.voice = kDefaultVoice;
  const JSONValue* geminiVoice = member(record, "geminiVoice");
  c.geminiVoice = geminiVoice && geminiVoice->isString() ? *geminiVoice->stringValue() : kDefaultGeminiVoice;
  c.images = stringList(member(record, "afbeeldingNamen")).value_or(std::vector<std::string>{});

  std::optional<std::string> language;
  // Tests the resolved model, so it must stay after resolveModel: a record whose model was
  // switched to Gemini also uses its Gemini language code. Other models ignore that code and go on
  // to the general keys.
  if (c.model == kGeminiModel) language = nonEmptyString(member(record, "geminiLanguageCode"));
  if (!language) language = nonEmptyString(member(record, "language"));
  if (!language) language = nonEmptyString(member(record, "spraakLanguage"));
  c.language = language.value_or(defaultLanguage);

  JSONObject settings;
  if (const JSONValue* defaults = member(realtime, "defaults"); defaults && defaults->isObject()) {
    settings = *defaults->objectValue();
  }
  // Written after the shared defaults so that the record's own value has the last word for a key,
  // while defaults it does not name remain.
  if (const JSONValue* own = member(record, "toolSettings"); own && own->isObject()) {
    for (const auto& [key, value] : *own->objectValue()) settings.set(key, value);
  }
  c.toolSettings = JSONValue(settings);

  if (const JSONValue* tools = member(realtime, "tools"); tools && tools->isArray()) {
    // All or nothing: a single element that is not an object leaves the session without tools.
    bool allObjects = std::all_of(tools->arrayValue()->begin(), tools->arrayValue()->end(),
                                  [](const JSONValue& tool) { return tool.isObject(); });
    if (allObjects) {
      for (const auto& tool : *tools->arrayValue()) {
        const std::string name = tool.string("name").value_or("");
        const JSONValue* setting = settings.find(name);
        // A tool is left out only by the text "disabled" under its own name. No setting, another
        // text or a value of another type keeps it.
        if (setting && setting->isString() && *setting->stringValue() == "disabled") continue;
        c.tools.push_back(tool);
      }
    }
  }
  const JSONValue* transcription = member(realtime, "transcriptionModel");
  c.transcriptionModel =
      transcription && transcription->isString() ? *transcription->stringValue() : kDefaultTranscriptionModel;
  c.prompt = std::move(prompt);
  c.files = std::move(files);
  return c;
}

// The region is cut off and case ignored: "pt-BR" becomes "pt" and gives "Portuguese". An unknown
// or empty code gives "Dutch", so the instruction built from it always names a language.
std::string englishLanguageName(const std::string& code) {
  static const std::array<std::pair<std::string_view, std::string_view>, 40> names = {{
      {"nl", "Dutch"},      {"en", "English"},    {"de", "German"},     {"fr", "French"},    {"es", "Spanish"},
      {"it", "Italian"},    {"pt", "Portuguese"}, {"pl", "Polish"},     {"ro", "Romanian"},  {"da", "Danish"},
      {"no", "Norwegian"},  {"nb", "Norwegian Bokmål"}, {"nn", "Norwegian Nynorsk"}, {"sv", "Swedish"},
      {"tr", "Turkish"},    {"ru", "Russian"},    {"uk", "Ukrainian"},  {"ar", "Arabic"},    {"fa", "Persian"},
      {"hi", "Hindi"},      {"zh", "Chinese"},    {"ja", "Japanese"},   {"ko", "Korean"},    {"fi", "Finnish"},
      {"el", "Greek"},      {"cs", "Czech"},      {"sk", "Slovak"},     {"hu", "Hungarian"}, {"bg", "Bulgarian"},
      {"hr", "Croatian"},   {"sr", "Serbian"},    {"sl", "Slovenian"},  {"et", "Estonian"},  {"lv", "Latvian"},
      {"lt", "Lithuanian"}, {"he", "Hebrew"},     {"id", "Indonesian"}, {"vi", "Vietnamese"}, {"th", "Thai"},
      {"so", "Somali"},
  }};
  std::string base = code.substr(0, code.find_first_of("-_"));
  // The lambda takes unsigned char because tolower is undefined for negative char values.
  std::transform(base.begin(), base.end(), base.begin(), [](unsigned char ch) { return std::tolower(ch); });
  for (const auto& [key, name] : names) {
    if (key == base) return std::string(name);
  }
  return "Dutch";
}

// The language rules stand before the prompt, separated by a blank line, and the prompt follows
// unchanged.
std::string NativeVoiceConfiguration::sessionInstruction() const {
  const std::string n = englishLanguageName(language);
  return "Conversation language: " + n + ". Assume the user speaks " + n + ": transcribe and reply in " + n +
         " from the very first words. Greetings, names and short or unclear utterances are " + n +
         ", even when they sound like a related language. Switch only when the user speaks at least one full, "
         "clear sentence in another language or asks you to switch; then keep that language until the user "
         "switches again. Do not translate unless the user asks for it.\n\n" +
         prompt;
}

// Carries model, tools, voice, transcription and turn detection, but neither the prompt nor the
// language, so those have to reach the session another way.
JSONValue NativeVoiceConfiguration::realtimeSessionUpdate() const {
  JSONValue::Array toolList(tools.begin(), tools.end());
  JSONValue turnDetection = JSONValue::object({{"type", "semantic_vad"},
                                               {"eagerness", "medium"},
                                               {"create_response", true},
                                               {"interrupt_response", true}});
  JSONValue audio = JSONValue::object(
      {{"input", JSONValue::object({{"transcription", JSONValue::object({{"model", transcriptionModel}})},
                                    {"turn_detection", turnDetection}})},
       {"output", JSONValue::object({{"voice", voice}})}});
  return JSONValue::object({{"type", "session.update"},
                            {"session", JSONValue::object({{"type", "realtime"},
                                                           {"model", model},
                                                           {"tools", JSONValue(toolList)},
                                                           {"tool_choice", tools.empty() ? "none" : "auto"},
                                                           {"output_modalities", JSONValue::array({"audio"})},
                                                           {"audio", audio}})}});
}

// Gives the functions in the fixed order of the list below, each at most once, whatever the order
// or repetition in the tools. Tools with other names do not reach Gemini through this list.
std::vector<std::string> NativeVoiceConfiguration::geminiFunctionNames() const {
  std::set<std::string> named;
  for (const auto& tool : tools) {
    if (auto name = nonEmptyString(tool.member("name"))) named.insert(*name);
  }
  std::vector<std::string> out;
  for (const char* name : {"personal_knowledge", "search_documents"}) {
    if (named.count(name)) out.emplace_back(name);
  }
  return out;
}

// Sends the Gemini model constant and not the decoded model, so a caller should first check that
// the decoded model is Gemini. Functions go as bare names, without descriptions or parameters.
JSONValue NativeVoiceConfiguration::geminiSetupPayload(const std::string& locale, const std::string& supportLanguage) const {
  return JSONValue::object({{"model", kGeminiModel},
                            {"locale", locale},
                            {"supportsGeminiLiveRelay", true},
                            {"geminiVoice", geminiVoice},
                            {"systemInstruction", sessionInstruction()},
                            {"supportLanguage", supportLanguage},
                            {"geminiFunctions", JSONValue(geminiFunctionNames())}});
}

// Any name other than "personal_knowledge" gets the document search description, so a new function
// needs its own case here. Each declaration takes one required text, "query".
JSONValue voiceFunctionDeclaration(const std::string& name) {
  const char* description = name == "personal_knowledge"
                                ? "Search the signed-in user's personal knowledge and notes."
                                : "Search published school and board knowledge available to the signed-in user.";
  JSONValue parameters = JSONValue::object(
      {{"type", "object"},
       {"properties",
        JSONValue::object({{"query", JSONValue::object({{"type", "string"},
                                                        {"description", "What to find in the knowledge bank."}})}})},
       {"required", JSONValue::array({"query"})}});
  return JSONValue::object({{"name", name}, {"description", description}, {"parameters", parameters}});
}

// Finds the record id for each file name, in the order the names first appear. A name without
// exactly one fitting record is left out silently, so the result can be shorter than the input and
// positions do not correspond.
std::vector<std::string> resolveVoiceFileIDs(const std::vector<std::string>& names, const std::string& owner,
                                             const std::string& tenant,
                                             const std::vector<std::pair<std::string, JSONValue>>& records) {
  std::vector<std::string> out;
  // Without an owner nothing is matched, so records with an empty "createdBy" are not picked up.
  if (owner.empty()) return out;
  static const std::regex idPattern("^[A-Za-z0-9_-]{1,160}$");
  std::vector<std::string> distinct;
  for (const auto& name : names) {
    if (!contains(distinct, name)) distinct.push_back(name);
    // The limit counts distinct names: repeats use up no place, and names after the twentieth
    // distinct one are ignored.
    if (distinct.size() == 20) break;
  }
  for (const auto& name : distinct) {
    // Points into `records`, which outlives the loop, so the id is copied once, when it is
    // accepted.
    const std::string* match = nullptr;
    int count = 0;
    for (const auto& [id, data] : records) {
      const JSONValue* meta = data.member("_fl_meta_");
      if (meta == nullptr || !meta->isObject()) continue;
      // A missing "file" or "status" is an absent optional, which equals no text, so such a record
      // is skipped even for an empty name.
      if (data.string("file") != name || data.string("status") != std::optional<std::string>("afgerond")) continue;
      if (meta->string("createdBy") != owner || meta->string("locale") != tenant) continue;
      const JSONValue* env = meta->member("env");
      // A record without "env" counts as production; one with another text, or a value that is not
      // text, is skipped.
      if (env != nullptr && !(env->isString() && *env->stringValue() == "production")) continue;
      match = &id;
      ++count;
    }
    // Two fitting records leave it open which file is meant, so neither is used. The count is
    // tested first because `match` is null when nothing fitted. The id must also be 1 to 160
    // letters, digits, "_" or "-".
    if (count == 1 && std::regex_match(*match, idPattern)) out.push_back(*match);
  }
  return out;
}

}  // namespace corvane::voice
