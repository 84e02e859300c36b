#pragma once

#include <functional>
#include <memory>
#include <string>

#include "corvane/recording/capture_pipeline.h"

namespace corvane::recording_app {

// The microphone as the recorder sees it: buffers in the device's own
// format (rate, channels, sample type), which the capture sink down-mixes
// and resamples itself. The desktop's default input comes through Qt
// Multimedia in a library of its own, loaded with the first recording;
// tests give a synthetic input.
class AudioInput {
 public:
  using Buffers = std::function<void(const recording::CaptureBuffer&)>;

  virtual ~AudioInput() = default;
  // Starts delivering buffers (on any thread). False, with `error`, when no
  // input can be opened.
  virtual bool start(Buffers onBuffer, std::string& error) = 0;
  virtual void stop() = 0;
  // The device changed (a headset plugged in): called on the GUI thread;
  // the recorder restarts the input.
  std::function<void()> onConfigurationChange;
};

using AudioInputFactory = std::function<std::unique_ptr<AudioInput>()>;

// The table libcorvane_app_recording_audio.so gives.
struct RecordingAudioModule {
  std::unique_ptr<AudioInput> (*makeInput)();
};

// The desktop's default input, the module loaded on first use; the factory
// gives nothing when the module cannot be loaded.
AudioInputFactory desktopAudioInput();

}  // namespace corvane::recording_app
