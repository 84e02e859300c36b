/*
 * Offers a recogniser for English alone: the language is checked before source_() is called, so
 * other languages never fetch the dictation module, and a missing module is reported and gives
 * nullptr.
 */
#include "composer/pocketsphinx_engine.h"

#include "composer/composer_rules.h"

namespace corvane::composer {

InstalledSpeechEngines::InstalledSpeechEngines(DictationModuleSource source) : source_(std::move(source)) {}

std::unique_ptr<SpeechRecognizer> InstalledSpeechEngines::recognizerFor(std::string_view language) {
  if (dictationLocaleCandidates(language).language != "en") return nullptr;
  const DictationModuleLoad& load = source_();
  if (load.module == nullptr) {
    reportMissingDictationModule(load);
    return nullptr;
  }
  return load.module->makeEnglishRecognizer();
}

}  // namespace corvane::composer
