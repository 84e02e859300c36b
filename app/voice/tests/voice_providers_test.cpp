// Which voice providers an organisation offers a user: those of the
// tenant's model configuration that are "openai" or "google"; none when it
// disables both, and then live voice is not offered.
#include <gtest/gtest.h>

#include <QTest>

#include <string>
#include <vector>

#include "voice/live_voice_controller.h"
#include "voice/native_voice_model.h"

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

}  // namespace
}  // namespace corvane::voice
