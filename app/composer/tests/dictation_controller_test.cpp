/*
 * Runs the dictation controller against scripted engines, a fake microphone and a clock moved by
 * hand. Starting is asynchronous: start() leaves the controller in its starting state, and the
 * tests pump the Qt event loop until it records or fails. From then on each speak() on the open
 * microphone brings out the next scripted result, and a final result ends one request and begins
 * another. Text reaches the fixture's updates_ or, in the last test, a composer model. Stopping by
 * any route must close the microphone and cut off later results.
 */
#include "composer/dictation_controller.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include "composer/composer_model.h"
#include "composer/composer_texts.h"
#include "composer/tests/composer_fakes.h"
#include "corvane/foundation/l10n.h"
#include "corvane/foundation/settings_store.h"
#include "corvane/foundation/translation_catalogs.h"
#include "corvane/testing/temp_dir.h"

namespace corvane::composer {
namespace {

using fakes::waitFor;

RecognitionResult partial(std::string text) { return {std::move(text), std::nullopt, false}; }
// "final" is special to C++ only in certain positions, so it is a legal function name here.
RecognitionResult final(std::string text) { return {std::move(text), std::nullopt, true}; }

class DictationControllerTest : public ::testing::Test {
 protected:
  // The controller is built from these members and its callback captures the fixture. Tests hold
  // the controller in a local variable, so it is destroyed before any of them.
  fakes::ScriptedSpeechEngines engines_;
  fakes::FakeAudio audio_;
  core::ManualClock clock_;
  std::vector<std::string> updates_;
  std::unique_ptr<DictationController> make() {
    return std::make_unique<DictationController>(engines_, audio_, clock_);
  }
  void start(DictationController& dictation) {
    dictation.start("en", [this](const std::string& text) { updates_.push_back(text); });
  }
};

TEST_F(DictationControllerTest, DeliversTheWholeTextAcrossRequests) {
  engines_.requests = {{partial("go"), partial("go forward"), final("go forward")}, {final("ten meters")}};
  auto dictation = make();
  start(*dictation);
  EXPECT_TRUE(dictation->starting());
  ASSERT_TRUE(waitFor([&] { return dictation->recording(); }));
  EXPECT_FALSE(dictation->starting());
  for (int i = 0; i < 4; ++i) audio_.speak();
  ASSERT_TRUE(waitFor([&] { return updates_.size() == 4; }));
  // Each update carries the whole dictation so far, not just the new piece: the first request's
  // final text is kept and the second request's is appended.
  EXPECT_EQ(updates_.back(), "go forward ten meters");
  // One begin at the start and one after each of the two final results, so a third request is open
  // although only two were scripted.
  EXPECT_EQ(*engines_.begun, 3);  // restarted after each final result
  dictation->stop();
  EXPECT_FALSE(dictation->recording());
  EXPECT_FALSE(audio_.running());
}

TEST_F(DictationControllerTest, ADeviceChangeEndsTheDictationWithoutAMessageAndLateResultsAreDropped) {
  engines_.requests = {{partial("go"), partial("go left"), final("go left")}};
  auto dictation = make();
  EXPECT_TRUE(dictation->onDevice().isNull());
  start(*dictation);
  ASSERT_TRUE(waitFor([&] { return dictation->recording(); }));
  // The value has three states: null while not recording, otherwise true or false. It returns to
  // null once the device change ends the dictation.
  EXPECT_EQ(dictation->onDevice(), QVariant(true));
  audio_.speak();
  ASSERT_TRUE(waitFor([&] { return updates_.size() == 1; }));
  audio_.unplug();
  ASSERT_TRUE(waitFor([&] { return !dictation->recording(); }));
  EXPECT_TRUE(dictation->errorKey().isEmpty());
  EXPECT_FALSE(dictation->permissionDenied());
  EXPECT_FALSE(audio_.running());
  EXPECT_TRUE(dictation->onDevice().isNull());
  audio_.speak();
  // An absent event cannot be waited for, so the loop is pumped twenty times, up to about 5 ms a
  // round, to give a stray result the chance to show up.
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  EXPECT_EQ(updates_.size(), 1u);
  audio_.unplug();  // the callback went with the stop
  // A new start records again on the (new) default device.
  start(*dictation);
  ASSERT_TRUE(waitFor([&] { return dictation->recording(); }));
  dictation->stop();
}

TEST_F(DictationControllerTest, AStopWhileStartingMakesTheLateAnswerInert) {
  engines_.requests = {{partial("hello")}};
  auto dictation = make();
  start(*dictation);
  start(*dictation);  // ignored: already starting
  dictation->stop();
  EXPECT_FALSE(dictation->starting());
  QCoreApplication::processEvents();
  // Waits until the engine has really been made. Without this the checks below could pass merely
  // because nothing had happened yet.
  ASSERT_TRUE(waitFor([&] { return engines_.made == 1; }));
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  EXPECT_FALSE(dictation->recording());
  EXPECT_FALSE(audio_.running());
  EXPECT_EQ(*engines_.begun, 0);
  // Still one engine, which shows that the second start() did not launch an attempt of its own.
  EXPECT_EQ(engines_.made, 1);
}

TEST_F(DictationControllerTest, ResultsAfterStopAreDropped) {
  engines_.requests = {{partial("one"), partial("one two")}};
  auto dictation = make();
  start(*dictation);
  ASSERT_TRUE(waitFor([&] { return dictation->recording(); }));
  audio_.speak();
  ASSERT_TRUE(waitFor([&] { return updates_.size() == 1; }));
  dictation->stop();
  audio_.speak();  // the microphone is closed; nothing reaches the engine
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  // The scripted "one two" stays undelivered, so the count remains at the single update from
  // before the stop.
  EXPECT_EQ(updates_.size(), 1u);
}

// Counts empty requests in a row. The first two give 1 and 2, "words" sets the count back to 0,
// the next three give 1, 2 and 3 with recording still on, and the fourth ends it. The clock stands
// still, so each request counts as short.
TEST_F(DictationControllerTest, GivesUpAfterTheFourthEmptyRequestInARow) {
  engines_.requests = {{final("")}, {final("")}, {final("words")}, {final("")}, {final("")},
                       {final("")}, {final("")}};
  auto dictation = make();
  start(*dictation);
  ASSERT_TRUE(waitFor([&] { return dictation->recording(); }));
  for (int i = 0; i < 3; ++i) audio_.speak();
  // Empty final results also call the callback, which is why three results give three updates
  // although only one has words.
  ASSERT_TRUE(waitFor([&] { return updates_.size() == 3; }));
  EXPECT_EQ(dictation->emptyRestarts(), 0);  // speech resets the count
  for (int i = 0; i < 3; ++i) audio_.speak();
  ASSERT_TRUE(waitFor([&] { return updates_.size() == 6; }));
  EXPECT_TRUE(dictation->recording());
  EXPECT_EQ(dictation->emptyRestarts(), 3);
  audio_.speak();
  ASSERT_TRUE(waitFor([&] { return !dictation->recording(); }));
  EXPECT_TRUE(dictation->errorKey().isEmpty());  // ended quietly
}

TEST_F(DictationControllerTest, ALongSilentRequestIsNotEmpty) {
  engines_.requests = {{final("")}, {final("")}, {final("")}, {final("")}, {final("")}};
  auto dictation = make();
  start(*dictation);
  ASSERT_TRUE(waitFor([&] { return dictation->recording(); }));
  for (int i = 0; i < 3; ++i) audio_.speak();
  // The clock may move only after these three results are handled; otherwise one of them could be
  // measured as a long request too.
  ASSERT_TRUE(waitFor([&] { return updates_.size() == 3; }));
  clock_.advance(std::chrono::seconds(6));
  audio_.speak();
  ASSERT_TRUE(waitFor([&] { return updates_.size() == 4; }));
  // The fourth empty request lasted six seconds by the manual clock, so it resets the count from 3
  // to 0. Had it counted as empty, it would have been the fourth in a row and ended the dictation.
  EXPECT_EQ(dictation->emptyRestarts(), 0);
  EXPECT_TRUE(dictation->recording());
}

// True means the part is present. Both cases must end in the same error key.
struct FailureCase {
  bool engine;
  bool microphone;
};

class DictationFailureTest : public DictationControllerTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(DictationFailureTest, NoEngineOrNoMicrophoneIsUnavailable) {
  engines_.available = GetParam().engine;
  audio_.present = GetParam().microphone;
  auto dictation = make();
  start(*dictation);
  // start() sets the starting state before it returns, so this wait cannot succeed before the
  // attempt has been made.
  ASSERT_TRUE(waitFor([&] { return !dictation->starting(); }));
  EXPECT_FALSE(dictation->recording());
  EXPECT_EQ(dictation->errorKey(), QStringLiteral("CHAT.SPEECH_RECOGNITION_UNAVAILABLE"));
  EXPECT_FALSE(audio_.running());
}

TEST_F(DictationControllerTest, TheFailureReadsInTheUsersLanguage) {
  corvane::testing::TempDir dir;
  foundation::SettingsStore settings(dir.path() / "settings.json");
  settings.set("native.language", core::JSONValue("nl"));
  foundation::TranslationCatalogs catalogs(CORVANE_TEST_RESOURCES_DIR, "Corvane");
  foundation::L10n l10n(settings, catalogs);
  ComposerTexts texts(l10n);
  engines_.available = false;
  // Created after the texts it is given by pointer, so it is destroyed before them.
  auto dictation = make();
  dictation->setTexts(&texts);
  EXPECT_TRUE(dictation->error().isEmpty());
  start(*dictation);
  ASSERT_TRUE(waitFor([&] { return !dictation->starting(); }));
  EXPECT_EQ(dictation->error(), QString::fromStdString(l10n.text("CHAT.SPEECH_RECOGNITION_UNAVAILABLE")));
  // If the lookup merely handed back the key, the comparison above would still hold. This one
  // proves that a translation was found.
  EXPECT_NE(dictation->error(), QStringLiteral("CHAT.SPEECH_RECOGNITION_UNAVAILABLE"));
}

// The parameterised test runs once per value listed here, each with exactly one part missing.
INSTANTIATE_TEST_SUITE_P(Cases, DictationFailureTest,
                         ::testing::Values(FailureCase{false, true}, FailureCase{true, false}));

TEST_F(DictationControllerTest, TheSpokenSendWordSendsOnceEvenWhenAFinalResultFollows) {
  engines_.requests = {{partial("check the plan"), partial("check the plan send")}};
  fakes::FakeAttachmentStore store;
  fakes::FakeDraftStore drafts;
  auto dictation = make();
  ComposerModel model(store, drafts, std::string("chat-1"));
  model.setDictation(dictation.get(), "en");
  QSignalSpy submitted(&model, &ComposerModel::submitRequested);
  model.startDictation();
  ASSERT_TRUE(waitFor([&] { return dictation->recording(); }));
  audio_.speak();
  // Lets the first partial arrive alone, showing that ordinary words fill the text; only the
  // second, ending in "send", triggers the submit.
  ASSERT_TRUE(waitFor([&] { return model.text() == QStringLiteral("check the plan"); }));
  audio_.speak();
  ASSERT_TRUE(waitFor([&] { return submitted.count() == 1; }));
  EXPECT_FALSE(dictation->recording());
  // The recogniser's late final text of the same dictation changes nothing.
  model.applyDictatedText("check the plan send", 1);
  // Pumps the loop so that a second submit, if one had been queued, would be counted.
  for (int i = 0; i < 10; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  EXPECT_EQ(submitted.count(), 1);
}

}  // namespace
}  // namespace corvane::composer
