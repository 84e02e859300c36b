#pragma once

#include <memory>
#include <string_view>

#include "composer/dictation_module.h"
#include "composer/speech_engine.h"

namespace corvane::composer {

// The engines on this machine: PocketSphinx for English (through the
// dictation library, loaded when English is first asked for). A Vosk model
// is not bundled, so other languages have no recogniser.
class InstalledSpeechEngines : public SpeechEngines {
 public:
  explicit InstalledSpeechEngines(DictationModuleSource source = dictationModule);
  std::unique_ptr<SpeechRecognizer> recognizerFor(std::string_view language) override;

 private:
  DictationModuleSource source_;
};

}  // namespace corvane::composer
