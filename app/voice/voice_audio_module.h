#pragma once

#include <memory>
#include <string>

#include "corvane/core/json_value.h"
#include "voice/voice_transport.h"

namespace corvane::voice {

// The table libcorvane_app_voice_audio.so gives: the microphone and speaker
// through Qt Multimedia, which (with the sound server's client) loads with
// the first conversation, never at start-up.
struct VoiceAudioModule {
  std::unique_ptr<VoiceAudio> (*makeAudio)();
};

// Audio of the desktop's default devices, the module loaded on first use;
// a factory that gives nothing when the module cannot be loaded (the
// conversation then reports the audio failure).
VoiceAudioFactory desktopVoiceAudio();

// The assistant catalogue's voice part shipped with the application: the
// "realtime" section (models, tools, default settings) and "voices". Read
// once per process, from whichever thread asks first (the start reads it
// beside the application's set-up).
core::JSONValue voiceCatalogue();

}  // namespace corvane::voice
