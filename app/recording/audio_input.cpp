/*
 * Both functions reach audio through one module table that is loaded once per process, and they
 * turn a failed load into an empty result: no input, or no duration.
 */
#include "recording/audio_input.h"

#include <mutex>

#include "ui/module_library.h"

namespace corvane::recording_app {

namespace {

// The static keeps a failed load too, so a missing library is not tried again and later calls get
// null at once.
const RecordingAudioModule* audioModule() {
  static const auto load = app::loadModuleTable<RecordingAudioModule>(
      QStringLiteral("libcorvane_app_recording_audio.so"), "corvane_recording_audio_module",
      app::moduleFolders(QStringLiteral(CORVANE_RECORDING_AUDIO_MODULE_DIR)),
      [](const RecordingAudioModule& m) { return m.makeInput != nullptr && m.probeDuration != nullptr; });
  if (load.module == nullptr) {
    static std::once_flag once;
    std::call_once(once, [] { qWarning("Recording audio is unavailable: %s", load.problem.c_str()); });
  }
  return load.module;
}

}  // namespace

AudioInputFactory desktopAudioInput() {
  return []() -> std::unique_ptr<AudioInput> {
    const RecordingAudioModule* module = audioModule();
    return module != nullptr ? module->makeInput() : nullptr;
  };
}

void desktopMediaDuration(const std::filesystem::path& file, std::function<void(std::optional<double>)> done) {
  const RecordingAudioModule* module = audioModule();
  if (module == nullptr) return done(std::nullopt);
  module->probeDuration(QString::fromStdString(file.string()), [done = std::move(done)](double seconds) {
    // NaN fails the first comparison, so it becomes none just as -1 and 2.0e9 do, while 12.5
    // passes through.
    done(seconds >= 0 && seconds <= 1.0e9 ? std::optional<double>(seconds) : std::nullopt);
  });
}

}  // namespace corvane::recording_app
