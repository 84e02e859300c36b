/*
 * Sends a recording through the real English recogniser and follows the words into the composer.
 * FakeAudio takes the microphone's place: the test pushes samples into it, the DictationController
 * has them recognised, and the text ends up in the ComposerModel that started the dictation. The
 * controller has to be recording before the first samples are pushed.
 */
#include "composer/pocketsphinx_engine.h"

#include <cstring>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "composer/composer_model.h"
#include "composer/dictation_controller.h"
#include "composer/tests/composer_fakes.h"

namespace corvane::composer {
namespace {

// Reads the file as 16-bit samples in the machine's own byte order; an odd last byte is dropped,
// so 7 bytes give 3 samples. A file that cannot be opened gives an empty vector, which the
// caller's size check catches.
std::vector<std::int16_t> recordedSpeech() {
  std::ifstream in(std::string(CORVANE_POCKETSPHINX_TESTDATA) + "/goforward.raw", std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::int16_t> samples(bytes.size() / 2);
  std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
  return samples;
}

TEST(PocketSphinxEngineTest, OnlyEnglishHasAnEngine) {
  InstalledSpeechEngines engines;
  EXPECT_EQ(engines.recognizerFor("nl"), nullptr);
  EXPECT_EQ(engines.recognizerFor("de-DE"), nullptr);
}

TEST(PocketSphinxEngineTest, RecordedSpeechLandsInTheComposer) {
  const auto samples = recordedSpeech();
  ASSERT_GT(samples.size(), 16000u);
  InstalledSpeechEngines engines;
  fakes::FakeAudio audio;
  DictationController dictation(engines, audio);
  fakes::FakeAttachmentStore store;
  fakes::FakeDraftStore drafts;
  ComposerModel model(store, drafts, std::string("chat-1"));
  model.setDictation(&dictation, "en");
  model.startDictation();
  ASSERT_TRUE(fakes::waitFor([&] { return dictation.recording(); }, 60000));
  // 1024-sample buffers, then a second of silence so the utterance ends.
  const std::size_t step = 1024;
  for (std::size_t at = 0; at < samples.size(); at += step) {
    // min() keeps the last buffer inside the recording, since subspan() past the end is undefined:
    // 2500 samples would go as 1024, 1024 and 452.
    audio.speak(std::span<const std::int16_t>(samples).subspan(at, std::min(step, samples.size() - at)));
  }
  const std::vector<std::int16_t> silence(step, 0);
  for (int i = 0; i < 16; ++i) audio.speak(silence);
  // The text is polled for because it need not be there when the last buffer has been pushed.
  ASSERT_TRUE(fakes::waitFor([&] { return model.text() == QStringLiteral("go forward ten meters"); }, 60000))
      << model.text().toStdString();
  dictation.stop();
}

}  // namespace
}  // namespace corvane::composer
