#include "rendering/speech_module.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "rendering/read_aloud_player.h"
#include "shell/qml_registration.h"
#include "testing/view_harness.h"
#include "corvane/testing/temp_dir.h"

namespace corvane::rendering {
namespace {

// The player's view of a library that is not where it is looked for:
// loaded for real from an empty folder; counts the asks.
int gAsked = 0;
const SpeechModuleLoad& missingModule() {
  ++gAsked;
  static const corvane::testing::TempDir dir;
  static const SpeechModuleLoad load = loadSpeechModule({QString::fromStdString(dir.path().string())});
  return load;
}

TEST(SpeechModule, TheBuildsLibraryLoadsOnce) {
  const SpeechModuleLoad& load = speechModule();
  EXPECT_NE(load.module, nullptr) << load.problem;
  EXPECT_EQ(&speechModule(), &load);
}

// The player a view makes has no engine until its first speak, which loads
// the library (QtTextToSpeech) from the build.
TEST(SpeechModule, ThePlayerLoadsTheLibraryOnItsFirstSpeak) {
  ReadAloudPlayer player;
  EXPECT_FALSE(player.unavailable());
  player.speak("Hallo", "nl");
  EXPECT_FALSE(player.unavailable()) << player.problem();
  EXPECT_TRUE(player.speaking());
  player.stop();
  EXPECT_FALSE(player.speaking());
}

TEST(SpeechModule, WithoutItsLibraryThePlayerStaysIdleAndSaysSo) {
  gAsked = 0;
  ReadAloudPlayer player(missingModule);
  QSignalSpy changed(&player, &ReadAloudPlayer::stateChanged);
  QSignalSpy finished(&player, &ReadAloudPlayer::finished);
  EXPECT_FALSE(player.unavailable());  // nothing is loaded before the first speak
  EXPECT_EQ(gAsked, 0);
  player.speak("Hallo", "nl");
  EXPECT_FALSE(player.speaking());
  EXPECT_TRUE(player.unavailable());
  EXPECT_EQ(changed.count(), 1);
  EXPECT_NE(player.problem().find("libcorvane_app_speech.so"), std::string::npos) << player.problem();
  player.togglePause();
  EXPECT_FALSE(player.paused());
  player.speak("Nog eens", "nl");  // the library is not looked for again
  player.stop();
  EXPECT_EQ(gAsked, 1);
  EXPECT_FALSE(player.speaking());
  EXPECT_EQ(finished.count(), 0);
}

TEST(SpeechModule, TheSheetShowsItsMessageWhenSpeechIsUnavailable) {
  ReadAloudPlayer player(missingModule);
  player.speak("first", "nl");  // logs the missing library outside the view's warning check
  ASSERT_TRUE(player.unavailable());
  app::testing::WarningCollector warnings;
  app::testing::ViewHarness harness;
  app::registerQmlModules(harness.engine());
  ASSERT_NE(harness.load(QUrl("qrc:/Corvane/Rendering/ReadAloudSheet.qml"),
                         {{"player", QVariant::fromValue<QObject*>(&player)},
                          {"markdown", "An answer."},
                          {"title", "Read aloud"}, {"pauseText", "Pause"}, {"resumeText", "Resume"},
                          {"cancelText", "Cancel"}, {"unavailableText", "Reading aloud is not available."}},
                         {560, 400}),
            nullptr)
      << harness.errors().join("\n").toStdString();
  auto* message = harness.find("unavailableMessage");
  ASSERT_NE(message, nullptr);
  EXPECT_TRUE(message->property("visible").toBool());
  EXPECT_EQ(message->property("text").toString(), QStringLiteral("Reading aloud is not available."));
  auto* pause = harness.find("pauseButton");
  ASSERT_NE(pause, nullptr);
  EXPECT_FALSE(pause->property("enabled").toBool());
  EXPECT_TRUE(warnings.warnings().isEmpty()) << warnings.warnings().join("\n").toStdString();
}

}  // namespace
}  // namespace corvane::rendering
