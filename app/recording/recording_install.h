#pragma once

#include "workspace/signed_in_services.h"

namespace corvane::recording_app {

// Makes the transcription screen's model of the signed-in user: the
// recordings on this computer and the transcripts. It goes with the
// workspace that owns it; the microphone's library loads with the first
// recording.
workspace::AreaInstall installRecording(const workspace::SharedSignedInServices& shared);

}  // namespace corvane::recording_app
