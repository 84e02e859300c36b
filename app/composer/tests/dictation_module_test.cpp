/*
 * Runs dictation with its shared library present, absent and broken. The loads are real: the
 * build's own library, an empty folder and a file that is no library. The failed load is handed as
 * a function to InstalledSpeechEngines and SystemMicrophone, and a DictationController runs on top
 * of them, with scripted or hand-driven parts filling the half that a case leaves working.
 */
#include "composer/dictation_module.h"

#include <gtest/gtest.h>

#include <fstream>

#include "composer/dictation_controller.h"
#include "composer/pocketsphinx_engine.h"
#include "composer/tests/composer_fakes.h"
#include "corvane/testing/temp_dir.h"

namespace corvane::composer {
namespace {

using fakes::waitFor;

// What the dictation parts get when the library is not where it is looked
// for: loaded for real from an empty folder.
const DictationModuleLoad& missingModule() {
  // Both statics are made on the first call and kept until the program ends, so callers share one
  // failed load. The folder comes first because the load takes its path.
  static const corvane::testing::TempDir dir;
  static const DictationModuleLoad load = loadDictationModule({QString::fromStdString(dir.path().string())});
  return load;
}

TEST(DictationModuleTest, TheBuildsLibraryLoadsOnceAndMakesTheEnglishRecogniser) {
  const DictationModuleLoad& load = dictationModule();
  ASSERT_NE(load.module, nullptr) << load.problem;
  // The same address from a second call shows that the result is kept, not loaded anew.
  EXPECT_EQ(&dictationModule(), &load);
  EXPECT_NE(load.module->makeEnglishRecognizer(), nullptr);  // pocketsphinx-en-us is installed
}

TEST(DictationModuleTest, AMissingOrBrokenLibraryIsNamed) {
  EXPECT_EQ(missingModule().module, nullptr);
  EXPECT_NE(missingModule().problem.find("libcorvane_app_dictation.so"), std::string::npos) << missingModule().problem;
  corvane::testing::TempDir dir;
  // The stream is a temporary: it is flushed and closed when this statement ends, before the load
  // below looks at the file.
  std::ofstream(dir.path() / "libcorvane_app_dictation.so") << "cut short";
  const auto broken = loadDictationModule({QString::fromStdString(dir.path().string())});
  EXPECT_EQ(broken.module, nullptr);
  EXPECT_NE(broken.problem.find("libcorvane_app_dictation.so"), std::string::npos) << broken.problem;
}

// Without the library, the recogniser or the microphone is missing: either
// way dictation shows its own "unavailable" state, records nothing and can
// be started again.
struct MissingCase {
  const char* name;
  bool engineFromLibrary;      // else a scripted recogniser
  bool microphoneFromLibrary;  // else the hand-driven one
};

class DictationWithoutItsLibrary : public ::testing::TestWithParam<MissingCase> {};

TEST_P(DictationWithoutItsLibrary, IsUnavailable) {
  fakes::ScriptedSpeechEngines scripted;
  scripted.requests = {{{"hello", std::nullopt, true}}};
  InstalledSpeechEngines installed(missingModule);
  fakes::FakeAudio fakeAudio;
  SystemMicrophone microphone(missingModule);
  // The cast gives both arms the base type, so the result refers to one of the two objects instead
  // of copying it.
  SpeechEngines& engines = GetParam().engineFromLibrary ? static_cast<SpeechEngines&>(installed) : scripted;
  AudioInput& audio = GetParam().microphoneFromLibrary ? static_cast<AudioInput&>(microphone) : fakeAudio;
  DictationController dictation(engines, audio);
  for (int attempt = 0; attempt < 2; ++attempt) {
    dictation.start("en", [](const std::string&) { FAIL() << "nothing is dictated"; });
    ASSERT_TRUE(waitFor([&] { return !dictation.starting(); }));
    EXPECT_FALSE(dictation.recording());
    EXPECT_EQ(dictation.errorKey(), QStringLiteral("CHAT.SPEECH_RECOGNITION_UNAVAILABLE"));
  }
  // This matters in the Recogniser case, where the working microphone is the fake one: a missing
  // recogniser must not leave it running.
  EXPECT_FALSE(fakeAudio.running());
}

INSTANTIATE_TEST_SUITE_P(Cases, DictationWithoutItsLibrary,
                         ::testing::Values(MissingCase{"Recogniser", true, false}, MissingCase{"Microphone", false, true},
                                           MissingCase{"Both", true, true}),
                         [](const ::testing::TestParamInfo<MissingCase>& row) { return std::string(row.param.name); });

TEST(DictationModuleTest, AMicrophoneThatNeverStartedStopsAndIgnoresDeviceChanges) {
  SystemMicrophone microphone(missingModule);
  // Neither registering the handler, nor stop() without a start, nor the failing start() may call
  // it.
  microphone.onDeviceChange([] { FAIL() << "no device to change"; });
  microphone.stop();
  EXPECT_FALSE(microphone.start([](std::span<const std::int16_t>) {}));
}

}  // namespace
}  // namespace corvane::composer
