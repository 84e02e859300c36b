#include "recording/audio_input.h"

#include <mutex>

#include "ui/module_library.h"

namespace corvane::recording_app {

AudioInputFactory desktopAudioInput() {
  return []() -> std::unique_ptr<AudioInput> {
    static const auto load = app::loadModuleTable<RecordingAudioModule>(
        QStringLiteral("libcorvane_app_recording_audio.so"), "corvane_recording_audio_module",
        app::moduleFolders(QStringLiteral(CORVANE_RECORDING_AUDIO_MODULE_DIR)),
        [](const RecordingAudioModule& m) { return m.makeInput != nullptr; });
    if (load.module == nullptr) {
      static std::once_flag once;
      std::call_once(once, [] { qWarning("Recording audio is unavailable: %s", load.problem.c_str()); });
      return nullptr;
    }
    return load.module->makeInput();
  };
}

}  // namespace corvane::recording_app
