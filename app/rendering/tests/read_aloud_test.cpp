/*
 * Tests reading an answer aloud without making a sound. The helpers come first: locale and voice
 * choice, the text to be spoken and the marking of the spoken part. ReadAloudPlayer then runs
 * against FakeSpeech, which logs the commands it receives, while the tests call onRange and
 * onFinished themselves to play the engine's part. Speaking, pausing, stopping and finishing are
 * checked as a state machine, step by step.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "rendering/read_aloud_player.h"

namespace corvane::rendering {
namespace {

// Stands in for the speech engine. onRange and onFinished come from the base class, and nothing
// fires unless a test calls them, so the order of events is fully under the test's control.
class FakeSpeech : public SpeechEngine {
 public:
  std::vector<SpeechVoice> voices() override { return installed; }
  void say(const QString& text, const std::optional<SpeechVoice>& voice) override {
    // The voice is logged by name, or as "default" when the player passes none.
    calls.push_back("say:" + text.toStdString() + ":" + (voice ? voice->name : "default"));
    speaking = true;
  }
  void pause() override { calls.push_back("pause"); }
  void resume() override { calls.push_back("resume"); }
  void stop() override {
    calls.push_back("stop");
    speaking = false;
  }
  bool isSpeaking() const override { return speaking; }

  std::vector<SpeechVoice> installed;
  std::vector<std::string> calls;
  bool speaking = false;
};

TEST(SpeechLocale, FromLanguageCodes) {
  EXPECT_EQ(speechLocaleIdentifier("nl"), "nl-NL");
  EXPECT_EQ(speechLocaleIdentifier("EN"), "en-US");
  // The code "no" maps to Bokmål, and a code without a known region, such as "eo", comes back
  // unchanged.
  EXPECT_EQ(speechLocaleIdentifier("no"), "nb-NO");
  EXPECT_EQ(speechLocaleIdentifier("eo"), "eo");
}

TEST(SpeechLocale, ChoosesTheBestVoice) {
  // The fields are name, locale and quality. For nl-SR there is no exact match, so the best Dutch
  // voice wins: "a" with 2 over 1. The English voice with 5 is not considered.
  const std::vector<SpeechVoice> voices{{"a", "nl-BE", 2}, {"b", "nl-NL", 1}, {"c", "nl-nl", 1}, {"d", "en-US", 5}};
  EXPECT_EQ(chooseVoice(voices, "nl-NL")->name, "b");  // exact matches win over better ones of the language
  EXPECT_EQ(chooseVoice(voices, "nl-SR")->name, "a");
  EXPECT_FALSE(chooseVoice(voices, "fr-FR"));
}

TEST(ReadAloud, TextWithoutSyntaxAndWithReadableFormulas) {
  EXPECT_EQ(readAloudText("# Title\n\n- **one** $\\frac{1}{2}$\n- two"), "Title\n\u2022 one 1/2\n\u2022 two");
}

TEST(ReadAloud, SpokenRangeIsMarkedOnlyWhenItFits) {
  EXPECT_EQ(spokenTextHtml("one two", 4, 3, "#00f"), "one <b><span style=\"color:#00f;\">two</span></b>");
  EXPECT_EQ(spokenTextHtml("one & two", 4, 20, "#00f"), "one &amp; two");
  EXPECT_EQ(spokenTextHtml("one", -1, 0, "#00f"), "one");
}

// One action together with the state the player must be in right after it.
struct Step {
  const char* action;  // "speak", "pause", "stop", "finish", "range"
  bool speaking;
  bool paused;
};

class PlayerStates : public ::testing::TestWithParam<std::vector<Step>> {};

TEST_P(PlayerStates, FollowTheMachine) {
  FakeSpeech speech;
  ReadAloudPlayer player(speech);
  QSignalSpy finished(&player, &ReadAloudPlayer::finished);
  int finishes = 0;
  for (const Step& step : GetParam()) {
    const std::string action = step.action;
    if (action == "speak") player.speak("Hallo", "nl");
    if (action == "pause") player.togglePause();
    if (action == "stop") player.stop();
    // Progress reports must leave both flags alone.
    if (action == "range") speech.onRange(0, 5);
    if (action == "finish") {
      // The fake does not clear its own speaking flag here, so the player has to end on this
      // callback.
      speech.onFinished();
      ++finishes;
    }
    EXPECT_EQ(player.speaking(), step.speaking) << action;
    EXPECT_EQ(player.paused(), step.paused) << action;
  }
  // The finished signal belongs to a natural end: the rows with "stop" expect none.
  EXPECT_EQ(finished.count(), finishes);
}

// Stopping or speaking anew clears a pause, and stopping before anything was said does no harm.
INSTANTIATE_TEST_SUITE_P(
    Machine, PlayerStates,
    ::testing::Values(std::vector<Step>{{"speak", true, false}, {"finish", false, false}},
                    std::vector<Step>{{"speak", true, false}, {"pause", true, true}, {"pause", true, false}},
                    std::vector<Step>{{"speak", true, false}, {"pause", true, true}, {"stop", false, false}},
                    std::vector<Step>{{"speak", true, false}, {"pause", true, true}, {"speak", true, false}},
                    // Finishing leaves the pause flag as it was.
                    std::vector<Step>{{"speak", true, false}, {"pause", true, true}, {"finish", false, true}},
                    std::vector<Step>{{"stop", false, false}, {"speak", true, false}, {"range", true, false}}));

TEST(ReadAloudPlayer, SpeaksWithTheChosenVoiceAndClearsTheRange) {
  FakeSpeech speech;
  speech.installed = {{"anna", "nl-NL", 0}};
  ReadAloudPlayer player(speech);
  player.speak("Hallo", "nl");
  EXPECT_EQ(speech.calls.back(), "say:Hallo:anna");
  speech.onRange(2, 3);
  EXPECT_EQ(player.spokenStart(), 2);
  EXPECT_EQ(player.spokenLength(), 3);
  // Stopping resets the start to -1, so that no old range stays marked in the text.
  player.stop();
  EXPECT_EQ(player.spokenStart(), -1);
  EXPECT_EQ(speech.calls.back(), "stop");
  player.speak("Hello", "en");  // no English voice: the default speaks
  EXPECT_EQ(speech.calls.back(), "say:Hello:default");
}

}  // namespace
}  // namespace corvane::rendering
