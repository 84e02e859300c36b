/*
 * Puts off loading the dictation library until a microphone is first started. SystemMicrophone
 * then asks its source for the function table, makes the real input from it and passes later calls
 * on to that input. With the default source the result of the first load, even a failed one, is
 * kept for the whole run.
 */
#include "composer/dictation_module.h"

#include <mutex>

#include <QtGlobal>

#include "ui/module_library.h"

namespace corvane::composer {

void reportMissingDictationModule(const DictationModuleLoad& load) {
  static std::once_flag once;
  // Later calls log nothing, even for a load with another problem.
  std::call_once(once, [&] { qWarning("Dictation is unavailable: %s", load.problem.c_str()); });
}

DictationModuleLoad loadDictationModule(const QStringList& folders) {
  return app::loadModuleTable<DictationModule>(
      QStringLiteral("libcorvane_app_dictation.so"), "corvane_dictation_module", folders,
      [](const DictationModule& m) { return m.makeMicrophone != nullptr && m.makeEnglishRecognizer != nullptr; });
}

const DictationModuleLoad& dictationModule() {
  // A function-local static: the first caller loads, any other waits for it.
  static const DictationModuleLoad load = loadDictationModule(app::moduleFolders(QStringLiteral(CORVANE_DICTATION_MODULE_DIR)));
  return load;
}

SystemMicrophone::SystemMicrophone(DictationModuleSource source) : source_(std::move(source)) {}

SystemMicrophone::~SystemMicrophone() { stop(); }

bool SystemMicrophone::start(Sink sink) {
  // The input is kept after stop() and reused; if making it failed, the next start tries again.
  if (!microphone_) {
    const DictationModuleLoad& load = source_();
    if (load.module == nullptr) {
      reportMissingDictationModule(load);
      return false;
    }
    microphone_ = load.module->makeMicrophone();
    if (!microphone_) return false;
  }
  return microphone_->start(std::move(sink));
}

void SystemMicrophone::stop() {
  if (microphone_) microphone_->stop();
}

void SystemMicrophone::onDeviceChange(std::function<void()> changed) {
  // Only a started microphone can report; start() made it.
  if (microphone_) microphone_->onDeviceChange(std::move(changed));
}

}  // namespace corvane::composer
