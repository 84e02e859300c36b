// Which voice providers an organisation offers a user: those of the
// tenant's model configuration that are "openai" or "google"; none when it
// disables both, and then live voice is not offered.
#include <gtest/gtest.h>

#include <QTest>

#include <algorithm>
#include <string>
#include <vector>

#include "voice/live_voice_controller.h"
#include "voice/native_voice_model.h"
#include "voice/voice_audio_module.h"

namespace corvane::voice {
namespace {

using core::JSONValue;

TEST(VoiceProviders, TheTenantsModelConfigurationDecidesWhichProvidersOfferVoice) {
  const struct {
    const char* tenant;
    std::vector<std::string> roles;
    std::vector<std::string> providers;
  } cases[] = {
      {R"({})", {"medewerker"}, {"openai", "google"}},
      {R"({"aiModelConfig": "broken"})", {"medewerker"}, {"openai", "google"}},
      {R"({"aiModelConfig": {"providerOrder": ["google", "openai"]}})", {"medewerker"}, {"google", "openai"}},
      {R"({"aiModelConfig": {"providerSelections": [{"provider": "openai", "quality": "disabled"}]}})",
       {"medewerker"},
       {"google"}},
      {R"({"aiModelConfig": {"providerSelections": [{"provider": "openai", "quality": "disabled"},
                                                     {"provider": "google", "quality": "disabled"}]}})",
       {"medewerker"},
       {}},
      // The students' own selections count for a student alone.
      {R"({"aiModelConfig": {"students": {"providerSelections": [{"provider": "openai", "quality": "disabled"},
                                                                  {"provider": "google", "quality": "disabled"}]}}})",
       {"leerling"},
       {}},
      {R"({"aiModelConfig": {"students": {"providerSelections": [{"provider": "openai", "quality": "disabled"},
                                                                  {"provider": "google", "quality": "disabled"}]}}})",
       {"medewerker"},
       {"openai", "google"}},
  };
  for (const auto& c : cases) {
    const auto providers = voiceProviders(JSONValue::parse(c.tenant), c.roles);
    EXPECT_EQ(providers, c.providers) << c.tenant;
    for (const auto& provider : providers) EXPECT_TRUE(provider == "openai" || provider == "google") << provider;
  }
}

// Access granted, the window online: voice is offered exactly when the
// provider list holds one; an absent list is no list.
TEST(VoiceProviders, VoiceIsOfferedOnlyWithAnEnabledProvider) {
  const struct {
    std::optional<std::vector<std::string>> providers;
    bool offered;
  } cases[] = {{std::nullopt, false}, {std::vector<std::string>{}, false}, {std::vector<std::string>{"google"}, true}};
  for (const auto& c : cases) {
    LiveVoiceController::Services services;
    services.voice = std::make_shared<NativeVoiceServices>();
    services.voice->call = [](const std::string& name, const JSONValue&, std::stop_token) {
      return name == "checkRealtimeAccess" ? JSONValue::object({{"allowed", true}}) : JSONValue::object();
    };
    services.providers = c.providers;
    LiveVoiceController controller(std::move(services));
    controller.refreshAccess(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller.accessAllowed().has_value(); }, 10000));
    EXPECT_EQ(controller.accessAllowed(), std::optional<bool>(true));
    EXPECT_EQ(controller.available(), c.offered) << (c.providers ? c.providers->size() : 99);
  }
}

// Default voices are the school edition's, less the languages the user
// turned off; a voice without a language goes only when "" is listed.
TEST(VoiceCatalogue, DefaultVoicesBelongToTheSchoolEditionLessTheDisabledLanguages) {
  const JSONValue catalogue = JSONValue::parse(
      R"({"voices":[{"id":"nl-1","language":"nl"},{"id":"en-1","language":"en"},{"id":"x"},"not a voice"]})");
  struct Case {
    const char* edition;
    std::vector<std::string> disabled;
    std::vector<std::string> ids;
  };
  const std::vector<Case> cases = {
      {"school", {}, {"nl-1", "en-1", "x"}},
      {"school", {"en"}, {"nl-1", "x"}},
      {"school", {""}, {"nl-1", "en-1"}},
      {"corporate", {}, {}},
      {"public", {}, {}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> ids;
    for (const auto& voice : defaultVoices(catalogue, c.edition, c.disabled)) ids.push_back(voice.string("id").value_or(""));
    EXPECT_EQ(ids, c.ids) << c.edition;
  }
  EXPECT_TRUE(defaultVoices(JSONValue::parse(R"({"voices":{}})"), "school", {}).empty());
}

// The application ships one default voice per language that the voice
// settings tab can switch off (nl, en, de, fr, es, in that order): each with
// its own id, a name, an instruction, and a voice of its own that the
// configuration keeps, speaking its own language.
TEST(VoiceCatalogue, TheBundledCatalogueHasOneVoiceForEachLanguageOfTheVoiceSettings) {
  const JSONValue catalogue = voiceCatalogue();
  ASSERT_NE(catalogue.member("realtime"), nullptr);
  const auto voices = defaultVoices(catalogue, "school", {});
  std::vector<std::string> languages, ids;
  for (const auto& voice : voices) {
    const std::string id = voice.string("id").value_or("");
    SCOPED_TRACE(id);
    languages.push_back(voice.string("language").value_or(""));
    EXPECT_EQ(std::count(ids.begin(), ids.end(), id), 0);
    ids.push_back(id);
    EXPECT_FALSE(id.empty());
    EXPECT_FALSE(voice.string("naam").value_or("").empty());
    EXPECT_FALSE(voice.string("beschrijving").value_or("").empty());
    EXPECT_FALSE(voice.string("systeemPrompt").value_or("").empty());
    const JSONValue* files = voice.member("bestandsNamen");
    ASSERT_TRUE(files != nullptr && files->isArray());
    const auto configuration = NativeVoiceConfiguration::decode(
        voice, *voice.string("systeemPrompt"), {}, "nl", *catalogue.member("realtime"), std::nullopt);
    EXPECT_EQ(configuration.language, languages.back());
    EXPECT_EQ(configuration.voice, voice.string("voice"));
    EXPECT_EQ(configuration.geminiVoice, voice.string("geminiVoice"));
  }
  EXPECT_EQ(languages, (std::vector<std::string>{"nl", "en", "de", "fr", "es"}));
  // Switched off in the settings, or in an organisation's edition: not offered.
  EXPECT_EQ(defaultVoices(catalogue, "school", {"nl", "en", "de", "fr", "es"}).size(), 0u);
  EXPECT_TRUE(defaultVoices(catalogue, "corporate", {}).empty());
}

// Resuming a chat lays the chat over the catalogue voice it was made with:
// the chat wins except with empty texts; no match leaves the chat alone.
TEST(VoiceCatalogue, AResumedChatIsLaidOverItsCatalogueVoice) {
  const JSONValue catalogue = JSONValue::parse(
      R"({"voices":[{"id":"nl-1","titel":"Spraakmaatje","systeemPrompt":"Wees vriendelijk.","voice":"Puck"},)"
      R"({"titel":"Zonder id","systeemPrompt":"Geen id."}]})");
  const JSONValue merged = chatVoiceRecord(
      catalogue, JSONValue::parse(R"({"spraakId":"nl-1","titel":"","voice":"Kore","inputMode":"spraakchat"})"));
  EXPECT_EQ(merged.string("titel"), "Spraakmaatje");
  EXPECT_EQ(merged.string("systeemPrompt"), "Wees vriendelijk.");
  EXPECT_EQ(merged.string("voice"), "Kore");
  EXPECT_EQ(merged.string("inputMode"), "spraakchat");
  // Two absent ids match: a chat without "spraakId" takes the voice without "id".
  EXPECT_EQ(chatVoiceRecord(catalogue, JSONValue::parse(R"({"titel":"Mijn chat"})")).string("systeemPrompt"), "Geen id.");
  const JSONValue unmatched = JSONValue::parse(R"({"spraakId":"gone","titel":"Oud"})");
  EXPECT_EQ(chatVoiceRecord(catalogue, unmatched).jsonString(), unmatched.jsonString());
}

}  // namespace
}  // namespace corvane::voice
