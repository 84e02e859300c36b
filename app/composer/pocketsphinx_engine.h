#pragma once

#include <filesystem>
#include <memory>
#include <optional>

#include "composer/speech_engine.h"

namespace corvane::composer {

// The offline US English recogniser from the distribution's PocketSphinx
// model files.
struct PocketSphinxModel {
  std::filesystem::path acousticModel;  // "-hmm" folder
  std::filesystem::path languageModel;  // "-lm"
  std::filesystem::path dictionary;     // "-dict"

  // /usr/share/pocketsphinx/model/en-us, when its files are there.
  static std::optional<PocketSphinxModel> installed();
};

std::unique_ptr<SpeechRecognizer> makePocketSphinxRecognizer(const PocketSphinxModel& model);

// The engines on this machine: PocketSphinx for English. A Vosk model is
// not bundled, so other languages have no recogniser.
class InstalledSpeechEngines : public SpeechEngines {
 public:
  std::unique_ptr<SpeechRecognizer> recognizerFor(std::string_view language) override;
};

}  // namespace corvane::composer
