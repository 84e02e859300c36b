// The entry of libcorvane_app_dictation.so (dictation_module.h).
#include <QtGlobal>

#include "composer/dictation_module.h"
#include "composer/pocketsphinx_recognizer.h"
#include "composer/qt_microphone.h"

namespace corvane::composer {
namespace {

std::unique_ptr<AudioInput> makeMicrophone() { return std::make_unique<QtMicrophone>(); }

std::unique_ptr<SpeechRecognizer> makeEnglishRecognizer() {
  // Looked up anew on each call, so a model installed later is found without loading the library
  // again.
  const auto model = PocketSphinxModel::installed();
  if (!model) return nullptr;
  return makePocketSphinxRecognizer(*model);
}

// The initialisers follow the field order of DictationModule. Static storage keeps the returned
// pointer valid while the library is loaded.
const DictationModule kModule{&makeMicrophone, &makeEnglishRecognizer};

}  // namespace
}  // namespace corvane::composer

// C linkage keeps the symbol's name unmangled, as the loader looks it up by that plain string.
extern "C" Q_DECL_EXPORT const corvane::composer::DictationModule* corvane_dictation_module() {
  return &corvane::composer::kModule;
}
