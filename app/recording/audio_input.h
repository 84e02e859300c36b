#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <memory>
#include <string>

#include <QString>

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
  // Whether the last failed start found no input device at all (rather than
  // one that would not open).
  virtual bool noDevice() const { return false; }
  // The device changed (a headset plugged in): called on the GUI thread;
  // the recorder restarts the input.
  std::function<void()> onConfigurationChange;
};

using AudioInputFactory = std::function<std::unique_ptr<AudioInput>()>;

// The table libcorvane_app_recording_audio.so gives.
struct RecordingAudioModule {
  std::unique_ptr<AudioInput> (*makeInput)();
  // Reads the seconds of a local media file with the media framework and
  // hands them to `done` (a negative value when it cannot), at most five
  // seconds later. GUI thread; `done` runs there too.
  void (*probeDuration)(const QString& path, std::function<void(double)> done);
};

// The desktop's default input, the module loaded on first use; the factory
// gives nothing when the module cannot be loaded.
AudioInputFactory desktopAudioInput();

// The media framework's duration of a local file (the module loaded on
// first use), to `done` on the GUI thread; none when it cannot be read or
// the module is missing.
void desktopMediaDuration(const std::filesystem::path& file, std::function<void(std::optional<double>)> done);

}  // namespace corvane::recording_app
