/*
 * Tests the voice conversation button in two layers. The rule cases pass plain values to
 * liveVoiceButton and check the form, text key and symbol that come back. The model tests put a
 * LiveVoiceButtonModel on FakeVoice, a host that records what it is asked and keeps its state in
 * public fields, with real settings and catalogues supplying the texts. When a test changes a host
 * field by itself, it calls refresh() so that the model looks again.
 */
#include <QSignalSpy>
#include <gtest/gtest.h>

#include "composer/composer_model.h"
#include "composer/composer_texts.h"
#include "composer/live_voice_button_model.h"
#include "composer/tests/composer_fakes.h"
#include "corvane/foundation/l10n.h"
#include "corvane/foundation/settings_store.h"
#include "corvane/foundation/translation_catalogs.h"
#include "corvane/testing/temp_dir.h"

namespace corvane::composer {
namespace {

// One row of the rule table: chat up to dictating are the arguments, in the order liveVoiceButton
// takes them, and shown up to key are the expected answer. A chat of nullopt is the start screen.
struct VoiceCase {
  const char* name;
  std::optional<std::string> chat;
  bool available;
  bool active;
  std::optional<std::string> session;
  std::size_t chatbots;
  bool running;
  bool dictating;
  bool shown;
  bool menu;
  bool thisChat;
  const char* key;
};

class LiveVoiceRuleTest : public ::testing::TestWithParam<VoiceCase> {};

TEST_P(LiveVoiceRuleTest, FormVisibilityAndText) {
  const auto& c = GetParam();
  const auto button = liveVoiceButton(c.chat, c.available, c.active, c.session, c.chatbots, c.running, c.dictating);
  EXPECT_EQ(button.shown, c.shown);
  EXPECT_EQ(button.menuForm, c.menu);
  EXPECT_EQ(button.isThisChat, c.thisChat);
  EXPECT_EQ(button.textKey, c.key);
  // The symbol has no column of its own: it is filled exactly when the session counts as this
  // chat's.
  EXPECT_EQ(button.symbol, c.thisChat ? "waveform.circle.fill" : "waveform");
}

// The menu form needs the start screen and more than one chatbot: two give a menu, one gives the
// plain button, and three inside a chat still give the plain button. Without a session, an offline
// chat, no availability, running and dictating each hide the button. With a session it is shown
// even when available is false, and on the start screen the session in c2 counts as this chat.
INSTANTIATE_TEST_SUITE_P(
    Cases, LiveVoiceRuleTest,
    ::testing::Values(
        VoiceCase{"chatIdle", "c1", true, false, std::nullopt, 3, false, false, true, false, false, "NATIVE.VOICE.START"},
        VoiceCase{"startScreenMenu", std::nullopt, true, false, std::nullopt, 2, false, false, true, true, false,
                  "NATIVE.VOICE.START"},
        VoiceCase{"startScreenOneBot", std::nullopt, true, false, std::nullopt, 1, false, false, true, false, false,
                  "NATIVE.VOICE.START"},
        VoiceCase{"sessionHere", "c1", true, true, "c1", 0, false, false, true, false, true, "NATIVE.VOICE.END"},
        VoiceCase{"sessionElsewhere", "c1", true, true, "c2", 0, false, false, true, false, false, "NATIVE.VOICE.END"},
        VoiceCase{"startScreenDuringASession", std::nullopt, false, true, "c2", 3, false, false, true, false, true,
                  "NATIVE.VOICE.END"},
        VoiceCase{"offlineChat", "offline-1", true, false, std::nullopt, 0, false, false, false, false, false,
                  "NATIVE.VOICE.START"},
        VoiceCase{"unavailable", "c1", false, false, std::nullopt, 0, false, false, false, false, false,
                  "NATIVE.VOICE.START"},
        VoiceCase{"running", "c1", true, false, std::nullopt, 0, true, false, false, false, false,
                  "NATIVE.VOICE.START"},
        VoiceCase{"dictating", "c1", true, false, std::nullopt, 0, false, true, false, false, false,
                  "NATIVE.VOICE.START"}),
    [](const auto& param) { return std::string(param.param.name); });

// A host without sound: starting and stopping only change fields, which a test can read or set.
// available() is fixed at true, so the unavailable case is covered by the rule table alone.
class FakeVoice : public LiveVoiceHost {
 public:
  bool available() const override { return true; }
  bool active() const override { return isActive; }
  std::optional<std::string> sessionChatId() const override { return session; }
  std::vector<core::JSONValue> voiceChatbots() const override { return bots; }
  // A start without a chat is noted as "(new)" so that it stands out in the list, while session
  // keeps the nullopt.
  void start(const std::optional<std::string>& chatId) override {
    started.push_back(chatId.value_or("(new)"));
    isActive = true;
    session = chatId;
  }
  // Unlike start(), this leaves session as it was: the host becomes active without a chat id of
  // its own.
  void startVoiceChat(const core::JSONValue& chatbot) override {
    started.push_back(chatbot.string("naam").value_or(""));
    isActive = true;
  }
  // Counts each call, also one made while nothing is active, so a superfluous stop shows up in the
  // number.
  void stop() override {
    ++stops;
    isActive = false;
    session.reset();
  }
  bool isActive = false;
  std::optional<std::string> session;
  std::vector<core::JSONValue> bots;
  std::vector<std::string> started;
  int stops = 0;
};

class LiveVoiceModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    settings_ = std::make_unique<foundation::SettingsStore>(dir_.path() / "settings.json");
    // Set before L10n is built, so the English texts the tests expect do not depend on the
    // machine's own language.
    settings_->set("native.language", core::JSONValue("en"));
    catalogs_ = std::make_unique<foundation::TranslationCatalogs>(CORVANE_TEST_RESOURCES_DIR, "Corvane");
    l10n_ = std::make_unique<foundation::L10n>(*settings_, *catalogs_);
    texts_ = std::make_unique<ComposerTexts>(*l10n_);
  }
  // The order matters: members are destroyed from the bottom up, so the texts go before the L10n
  // they were made from, L10n before the settings and catalogues, and the folder after the
  // settings whose file it holds.
  corvane::testing::TempDir dir_;
  std::unique_ptr<foundation::SettingsStore> settings_;
  std::unique_ptr<foundation::TranslationCatalogs> catalogs_;
  std::unique_ptr<foundation::L10n> l10n_;
  std::unique_ptr<ComposerTexts> texts_;
  FakeVoice voice_;
};

TEST_F(LiveVoiceModelTest, ClickStartsInThisChatAndASecondClickEndsAnySession) {
  LiveVoiceButtonModel button(voice_, *texts_, std::string("c1"));
  EXPECT_EQ(button.text(), QStringLiteral("Start voice conversation"));
  EXPECT_EQ(button.tooltip(), QStringLiteral("Start voice conversation (Ctrl+Shift+V)"));
  QSignalSpy changed(&button, &LiveVoiceButtonModel::changed);
  button.toggle();
  EXPECT_EQ(voice_.started, std::vector<std::string>{"c1"});
  EXPECT_TRUE(button.isThisChat());
  EXPECT_EQ(button.text(), QStringLiteral("End voice conversation"));
  voice_.session = "c9";  // the session moved to another chat
  button.refresh();
  EXPECT_FALSE(button.isThisChat());
  // The session now belongs to c9, yet the click ends it and does not start one in c1.
  button.toggle();
  EXPECT_EQ(voice_.stops, 1);
  // One signal each for the start, the refresh and the end. The spy was attached after
  // construction, so nothing earlier is counted.
  EXPECT_EQ(changed.count(), 3);
}

TEST_F(LiveVoiceModelTest, StartScreenOffersTheChatbotsAndFollowsTheComposer) {
  // The second chatbot has a number for a name. It stays in the list with an empty title, so menu
  // positions still match the host's list.
  voice_.bots = {core::JSONValue::object({{"naam", "Tutor"}, {"language", "en"}}),
                 core::JSONValue::object({{"naam", 3}})};
  LiveVoiceButtonModel button(voice_, *texts_, std::nullopt);
  EXPECT_TRUE(button.menuForm());
  EXPECT_EQ(button.chatbots(), (QVariantList{QStringLiteral("Tutor"), QString()}));
  button.startWithChatbot(5);  // no such entry
  EXPECT_TRUE(voice_.started.empty());
  button.startWithChatbot(0);
  EXPECT_EQ(voice_.started, std::vector<std::string>{"Tutor"});
  EXPECT_FALSE(button.menuForm());  // active: the plain button ends it
  // Ends the session at the host itself, so the checks below see the button with nothing active.
  voice_.stop();
  fakes::FakeAttachmentStore store;
  fakes::FakeDraftStore drafts;
  ComposerModel composer(store, drafts, std::nullopt);
  // From here the test does not call refresh(): shown() has to follow setRunning() through the
  // composer alone.
  composer.setLiveVoice(&button);
  EXPECT_TRUE(button.shown());
  composer.setRunning(true);
  EXPECT_FALSE(button.shown());
  composer.setRunning(false);
  EXPECT_TRUE(button.shown());
}

}  // namespace
}  // namespace corvane::composer
