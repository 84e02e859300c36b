/*
 * Checks what the voice panel shows and two choices behind it. The status line, the tool labels
 * and the level meter are plain functions of their input and are run through tables. The retention
 * and chat record tests use a real local backend in a temporary folder, where the controller has
 * to fail on a chat that does not exist. The last test picks the language of the session's
 * messages from a settings file and compares with the shared translation catalogues.
 */
#include <cmath>

#include <gtest/gtest.h>

#include <QTest>

#include "corvane/backend/local_backend.h"
#include "corvane/backend/write_batch.h"
#include "corvane/foundation/file_failure.h"
#include "corvane/foundation/flamelink_store.h"
#include "corvane/testing/temp_dir.h"
#include "corvane/foundation/settings_store.h"
#include "corvane/foundation/translation_catalogs.h"
#include "voice/live_voice_controller.h"
#include "voice/live_voice_setup.h"

namespace corvane::voice {
namespace {

// The status line's phases in their order: connecting wins, then not
// connected, then speaking over muted over thinking.
TEST(VoicePanelIndicators, TheStatusIsTheFirstPhaseThatHolds) {
  struct Case {
    VoicePanelState state;
    const char* key;
  };
  // The flags go by position: preparing, live, speaking, muted, thinking. A flag added in between
  // would shift the rows without a compile error. Rows with several flags set show which one wins:
  // with speaking and muted both on, the line says speaking.
  const Case cases[] = {
      {{true, true, true, true, true}, "FEATURES.TRANSCRIPTIE.CONNECTING"},  // preparing over an old live session
      {{false, false, true, true, true}, "FEATURES.TRANSCRIPTIE.CLICK_TO_START"},
      {{}, "FEATURES.TRANSCRIPTIE.CLICK_TO_START"},
      {{false, true, true, true, false}, "FEATURES.TRANSCRIPTIE.AI_SPEAKING"},
      {{false, true, false, true, true}, "NATIVE.VOICE.MUTED"},
      {{false, true, false, false, true}, "NATIVE.VOICE.THINKING"},
      {{false, true, false, false, false}, "FEATURES.TRANSCRIPTIE.ACTIVE_RECORDING"},
  };
  for (const auto& c : cases) EXPECT_STREQ(voiceStatusKey(c.state), c.key) << c.key;
}

TEST(VoicePanelIndicators, ToolsWithALabelOfTheirOwnAndTheRest) {
  // Names are matched exactly, so "Get_Weather" gets the general label, as do a tool without a
  // label of its own and an empty name.
  const std::pair<const char*, const char*> cases[] = {
      {"openai_web_search", "CHAT.TRACKED_CHANGES.TOOL_INTERNET_SEARCH"},
      {"get_weather", "CHAT.TRACKED_CHANGES.TOOL_GET_WEATHER"},
      {"wikipedia_search", "CHAT.TRACKED_CHANGES.TOOL_WIKIPEDIA_SEARCH"},
      {"wolfram_alpha", "CHAT.TRACKED_CHANGES.TOOL_WOLFRAM_ALPHA"},
      {"Get_Weather", "PENDING_MESSAGE.USING_TOOLS"},
      {"personal_knowledge", "PENDING_MESSAGE.USING_TOOLS"},
      {"", "PENDING_MESSAGE.USING_TOOLS"},
  };
  for (const auto& [tool, key] : cases) EXPECT_STREQ(voiceToolLabelKey(tool), key) << tool;
}

TEST(VoicePanelIndicators, TheMeterShowsTheRootOfTheLevel) {
  struct Case {
    double level;
    bool muted;
    double gauge;
    int percent;
  };
  // The root lifts soft sounds: a level of 0.25 already fills half the meter. The percentage is
  // cut off and not rounded, since the root of 0.5 is 0.7071 and gives 70. A level above 1 stops
  // at full, and one below 0 gives 0, where a bare square root would give NaN. Muted shows 0
  // whatever the level.
  const Case cases[] = {
      {0, false, 0, 0},       {0.25, false, 0.5, 50}, {0.5, false, std::sqrt(0.5), 70},
      {0.0025, false, 0.05, 5}, {1.7, false, 1, 100},  {0.8, true, 0, 0},
      {-0.1, false, 0, 0},
  };
  for (const auto& c : cases) {
    const VoiceLevelMeter meter{c.level, c.muted};
    EXPECT_DOUBLE_EQ(meter.gauge(), c.gauge) << c.level;
    EXPECT_EQ(meter.percent(), c.percent) << c.level;
  }
}

// The retention a voice chat's messages get: the "chatberichten" entry of
// the tenant's retention record, as text; none without record or entry.
TEST(VoiceChatRetention, TheChatMessagesEntryOfTheTenantsRetentionRecord) {
  // A number is turned into text, so 12 becomes "12", but a boolean is not and gives none. A value
  // that is not a list counts as having no entry and does not raise an error.
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {R"([{"collectie":"bestanden","retentie":"3"},{"collectie":"chatberichten","retentie":"summer"}])", "summer"},
      {R"([{"collectie":"chatberichten","retentie":12}])", "12"},
      {R"([{"collectie":"chatberichten","retentie":true}])", std::nullopt},
      {R"([{"collectie":"chatberichten"}])", std::nullopt},
      {R"([{"collectie":"bestanden","retentie":"3"}])", std::nullopt},
      {R"("not a list")", std::nullopt},
      {nullptr, std::nullopt},  // no retention record at all
  };
  for (const auto& [entries, expected] : cases) {
    corvane::testing::TempDir folder;
    backend::BackendConfig config;
    config.dataFolder = folder.path() / "backend";
    auto local = backend::LocalBackend::open(config);
    local->auth().signInWithCustomToken(local->createCustomToken("u1"));
    foundation::FlamelinkStore records(*local, "u1", "school1");
    // Null means that no record is written at all, a different case from a record whose content is
    // of no use.
    if (entries != nullptr) {
      records.create("dataRetentie", "r1",
                     {{"bewaartermijn", backend::DocumentValue::fromJSON(core::JSONValue::parse(entries))}});
    }
    // Read through a second store, so the answer has to come from the backend and not from the
    // object that wrote it.
    foundation::FlamelinkStore reader(*local, "u1", "school1");
    EXPECT_EQ(chatMessageRetention(reader), expected) << (entries ? entries : "none");
  }
}

// A chat whose record cannot be switched to voice mode (it is gone) ends the
// preparation with the backend's own line for that error, not a fixed text.
TEST(VoiceChatRecords, ASwitchThatFailsShowsTheErrorsOwnMessage) {
  corvane::testing::TempDir folder;
  backend::BackendConfig config;
  config.dataFolder = folder.path() / "backend";
  auto local = backend::LocalBackend::open(config);
  local->auth().signInWithCustomToken(local->createCustomToken("u1"));
  LiveVoiceController::Services services;
  services.voice = std::make_shared<NativeVoiceServices>();
  // Access is granted and any other call gets an empty object, so the preparation gets as far as
  // the chat record, the step meant to fail here.
  services.voice->call = [](const std::string& name, const core::JSONValue&, std::stop_token) {
    return name == "checkRealtimeAccess" ? core::JSONValue::object({{"allowed", true}}) : core::JSONValue::object();
  };
  services.voice->backend = local.get();
  services.voice->uid = "u1";
  services.voice->tenant = "school1";
  // The prefix makes a text looked up by key recognisable, so the fixed error text can be ruled
  // out below.
  services.voice->text = [](const std::string& key) { return QString::fromStdString("text:" + key); };
  services.providers = std::vector<std::string>{"openai"};
  LiveVoiceController controller(std::move(services));

  // What the backend says for the same write.
  std::string expected;
  // The same update is made directly on the same absent chat, and the message of its error is what
  // the controller must show. The test thus depends on no particular wording.
  try {
    foundation::FlamelinkStore records(*local, "u1", "school1");
    records.database("chats").commit(backend::WriteBatch().update(
        backend::DocumentPath::fromSegments({"chats", "gone-1"}),
        {{backend::FieldPath("inputMode"), backend::DocumentValue(std::string("spraakchat"))}}));
  } catch (const std::exception& error) {
    expected = foundation::nativeErrorMessage(error);
  }
  // Stays empty if the update above did not throw; the comparison below would then prove nothing,
  // so the test stops here.
  ASSERT_FALSE(expected.empty());

  controller.start(std::string("gone-1"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !controller.preparing(); }, 10000));
  EXPECT_EQ(controller.notice().toStdString(), expected);
  EXPECT_NE(controller.notice(), "text:CHAT.GENERIC_ERROR");
  EXPECT_EQ(controller.noticeText(), controller.notice());
  EXPECT_EQ(controller.session(), nullptr);  // no session was made
  EXPECT_FALSE(controller.active());
}

// The session's messages speak the chosen language, Dutch when none was chosen.
TEST(VoiceSessionTexts, TheChosenLanguageElseDutch) {
  auto& catalogs = foundation::TranslationCatalogs::shared();
  const std::string key = "SPRAAKCHAT.MIC_PERMISSION_REQUIRED";
  // If both languages had the same text, the checks below could not tell which one was used.
  ASSERT_NE(catalogs.text(key, "en"), catalogs.text(key, "nl"));
  corvane::testing::TempDir folder;
  foundation::SettingsStore settings(folder.path() / "settings.json");
  // No settings at all and settings without a chosen language both give Dutch.
  EXPECT_EQ(voiceSessionText(nullptr, key).toStdString(), catalogs.text(key, "nl"));
  EXPECT_EQ(voiceSessionText(&settings, key).toStdString(), catalogs.text(key, "nl"));
  // The same settings object is changed between the calls, so the language has to be looked up on
  // each call and not remembered.
  settings.set("native.language", core::JSONValue("en"));
  EXPECT_EQ(voiceSessionText(&settings, key).toStdString(), catalogs.text(key, "en"));
  settings.set("native.language", core::JSONValue("fr"));
  EXPECT_EQ(voiceSessionText(&settings, key).toStdString(), catalogs.text(key, "fr"));
}

}  // namespace
}  // namespace corvane::voice
