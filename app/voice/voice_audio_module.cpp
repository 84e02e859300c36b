/*
 * Hands out the desktop's voice audio and the shipped voice catalogue, each read at first use and
 * then kept in a function-local static.
 */
#include "voice/voice_audio_module.h"

#include <mutex>

#include <QFile>

#include "ui/module_library.h"

namespace corvane::voice {

VoiceAudioFactory desktopVoiceAudio() {
  return []() -> std::unique_ptr<VoiceAudio> {
    // A failed load is kept as well, so the module is not tried again while the process runs.
    static const auto load = app::loadModuleTable<VoiceAudioModule>(
        QStringLiteral("libcorvane_app_voice_audio.so"), "corvane_voice_audio_module",
        app::moduleFolders(QStringLiteral(CORVANE_VOICE_AUDIO_MODULE_DIR)),
        [](const VoiceAudioModule& m) { return m.makeAudio != nullptr; });
    if (load.module == nullptr) {
      static std::once_flag once;
      std::call_once(once, [] { qWarning("Voice audio is unavailable: %s", load.problem.c_str()); });
      return nullptr;
    }
    return load.module->makeAudio();
  };
}

core::JSONValue voiceCatalogue() {
  // The resource does not change while the process runs: read once.
  static const core::JSONValue catalogue = [] {
    QFile file(QStringLiteral(":/Corvane/Voice/voice_catalogue.json"));
    if (!file.open(QIODevice::ReadOnly)) return core::JSONValue(core::JSONObject{});
    auto parsed = core::JSONValue::tryParse(file.readAll().toStdString());
    // A missing resource, a parse failure or a top level that is no object gives an empty object,
    // so callers can look up members without a check first.
    return parsed && parsed->isObject() ? *parsed : core::JSONValue(core::JSONObject{});
  }();
  return catalogue;
}

}  // namespace corvane::voice
