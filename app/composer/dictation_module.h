#pragma once

#include <functional>
#include <memory>
#include <string>

#include <QStringList>

#include "composer/speech_engine.h"
#include "ui/module_library.h"

namespace corvane::composer {

// The microphone (Qt Multimedia, and with it the sound server's client and
// the codecs) and the PocketSphinx recogniser live in a shared library of
// their own, libcorvane_app_dictation.so, loaded the first time someone
// dictates: linked into the executable they loaded with every start.
//
// Its entry, "corvane_dictation_module", returns this table.
struct DictationModule {
  // The default input device; made and used on the GUI thread.
  std::unique_ptr<AudioInput> (*makeMicrophone)();
  // The US English recogniser from the installed model files; none without
  // them. Any thread.
  std::unique_ptr<SpeechRecognizer> (*makeEnglishRecognizer)();
};
using DictationModuleEntry = const DictationModule* (*)();

using DictationModuleLoad = app::LoadedModule<DictationModule>;

// Loads the library from the first of `folders` that has it; each call
// loads again.
DictationModuleLoad loadDictationModule(const QStringList& folders);

// The library beside the executable, else where the build put it: loaded
// by the first caller, once for the run. Any thread.
const DictationModuleLoad& dictationModule();

// Logs, once per run, why the library is missing: where dictation fails
// the user reads its own message, this says which file is missing or broken.
void reportMissingDictationModule(const DictationModuleLoad& load);

// Where the dictation parts find the library (tests hand in another).
using DictationModuleSource = std::function<const DictationModuleLoad&()>;

// The default microphone through the library, loaded on the first start();
// a library that cannot be loaded is a microphone that cannot start.
// Lives on the GUI thread.
class SystemMicrophone : public AudioInput {
 public:
  explicit SystemMicrophone(DictationModuleSource source = dictationModule);
  ~SystemMicrophone() override;
  bool start(Sink sink) override;
  void stop() override;
  void onDeviceChange(std::function<void()> changed) override;

 private:
  DictationModuleSource source_;
  std::unique_ptr<AudioInput> microphone_;
};

}  // namespace corvane::composer
