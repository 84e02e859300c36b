#pragma once

#include <filesystem>
#include <memory>
#include <optional>

#include "composer/speech_engine.h"

// Part of libcorvane_app_dictation.so (dictation_module.h), not of the
// composer's own library: PocketSphinx loads with the first dictation.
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

// None when the model does not load.
std::unique_ptr<SpeechRecognizer> makePocketSphinxRecognizer(const PocketSphinxModel& model);

}  // namespace corvane::composer
