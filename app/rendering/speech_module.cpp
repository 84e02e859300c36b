/*
 * Loads the speech library through one process-wide static, so that callers of speechModule()
 * share a single load, and answers speechModuleInstalled() from a plain file check over the same
 * folders.
 */
#include "rendering/speech_module.h"

#include <QFileInfo>

#include "ui/module_library.h"

namespace corvane::rendering {

SpeechModuleLoad loadSpeechModule(const QStringList& folders) {
  return app::loadModuleTable<SpeechModule>(QStringLiteral("libcorvane_app_speech.so"), "corvane_speech_module", folders,
                                            [](const SpeechModule& m) { return m.makeEngine != nullptr; });
}

const SpeechModuleLoad& speechModule() {
  // A function-local static: the first caller loads, any other waits for it.
  static const SpeechModuleLoad load = loadSpeechModule(app::moduleFolders(QStringLiteral(CORVANE_SPEECH_MODULE_DIR)));
  return load;
}

bool speechModuleInstalled() {
  // Kept for the run like the load itself: a library put in place after the first call goes
  // unnoticed until a restart.
  static const bool installed = [] {
    for (const QString& folder : app::moduleFolders(QStringLiteral(CORVANE_SPEECH_MODULE_DIR))) {
      if (QFileInfo::exists(folder + QStringLiteral("/libcorvane_app_speech.so"))) return true;
    }
    return false;
  }();
  return installed;
}

}  // namespace corvane::rendering
