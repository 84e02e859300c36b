#include "rendering/speech_module.h"

#include "ui/module_library.h"

namespace corvane::rendering {

SpeechModuleLoad loadSpeechModule(const QStringList& folders) {
  const auto loaded = app::loadModuleEntry(QStringLiteral("libcorvane_app_speech.so"), "corvane_speech_module", folders);
  if (loaded.entry == nullptr) return {nullptr, loaded.problem.toStdString()};
  const SpeechModule* module = reinterpret_cast<SpeechModuleEntry>(loaded.entry)();
  if (module == nullptr || module->makeEngine == nullptr) {
    return {nullptr, "libcorvane_app_speech.so gave an incomplete entry"};
  }
  return {module, {}};
}

const SpeechModuleLoad& speechModule() {
  // A function-local static: the first caller loads, any other waits for it.
  static const SpeechModuleLoad load = loadSpeechModule(app::moduleFolders(QStringLiteral(CORVANE_SPEECH_MODULE_DIR)));
  return load;
}

}  // namespace corvane::rendering
