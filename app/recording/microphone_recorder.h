#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include <QObject>
#include <QString>
#include <QTimer>

#include "corvane/recording/capture_pipeline.h"
#include "corvane/recording/local_recording_store.h"
#include "recording/audio_input.h"

namespace corvane::recording_app {

// The recorder could not start: an input that would not open, no input
// device at all, or no permission.
class RecorderError : public std::runtime_error {
 public:
  enum class Code { noInput, noMicrophone, permission };
  RecorderError(Code code, const std::string& message) : std::runtime_error(message), code_(code) {}
  Code code() const noexcept { return code_; }
  std::string_view messageKey() const noexcept {
    switch (code_) {
      case Code::noInput: return "FEATURES.TRANSCRIPTIE.START_RECORDING_ERROR";
      case Code::noMicrophone: return "FEATURES.TRANSCRIPTIE.NO_MICROPHONE";
      case Code::permission: return "FEATURES.TRANSCRIPTIE.MICROPHONE_PERMISSION_REQUIRED";
    }
    return "FEATURES.TRANSCRIPTIE.START_RECORDING_ERROR";
  }

 private:
  Code code_;
};

// Captures the default input for one recording at a time into the open
// encrypted recording file, and publishes for the recorder panel the
// level, the recorded time without pauses, a warning after 30 s without
// sound, the bytes written and the free space. Holds the keep-awake lock
// while it records. GUI thread; the audio path runs in the capture sink.
class MicrophoneRecorder final : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool isRecording READ isRecording NOTIFY changed)
  Q_PROPERTY(bool isPaused READ isPaused NOTIFY changed)
  Q_PROPERTY(double level READ level NOTIFY changed)
  Q_PROPERTY(double elapsed READ elapsed NOTIFY changed)
  Q_PROPERTY(bool silenceWarning READ silenceWarning NOTIFY changed)
  Q_PROPERTY(double byteCount READ byteCountValue NOTIFY changed)
  Q_PROPERTY(QString diskState READ diskStateName NOTIFY changed)
  // Free bytes of the recordings' volume; 0 when unknown.
  Q_PROPERTY(double freeBytes READ freeBytesValue NOTIFY changed)

 public:
  struct Services {
    AudioInputFactory input;
    // Free bytes of the recordings volume.
    std::function<std::optional<std::int64_t>()> freeBytes;
    // The login manager's idle inhibitor (no-ops where there is none).
    std::function<void(const std::string& reason)> holdAwake;
    std::function<void()> releaseAwake;
    std::function<std::chrono::steady_clock::time_point()> now;
  };

  explicit MicrophoneRecorder(Services services, QObject* parent = nullptr);
  ~MicrophoneRecorder() override;

  bool isRecording() const { return isRecording_; }
  bool isPaused() const { return isPaused_; }
  double level() const { return level_; }
  double elapsed() const { return elapsed_; }
  bool silenceWarning() const { return silenceWarning_; }
  std::uint64_t byteCount() const { return byteCount_; }
  double byteCountValue() const { return static_cast<double>(byteCount_); }
  std::optional<std::int64_t> freeBytes() const { return freeBytes_; }
  double freeBytesValue() const { return freeBytes_ ? static_cast<double>(*freeBytes_) : 0.0; }
  recording::DiskState diskState() const { return diskState_; }
  QString diskStateName() const;

  // Told why writing stopped (GUI thread).
  std::function<void(recording::WriteFailure)> onWriteFailure;

  // Opens the default input before there is a file to record into, so
  // that a refused microphone is known first; its sound is dropped until
  // start(). Throws RecorderError (noMicrophone: no input device at all;
  // permission: one that is there but does not open); the recorder is then
  // idle. Nothing happens while recording or when the input is open.
  void openInput();
  // Closes an input that openInput() opened and start() did not take.
  void closeInput();
  // Records into `writer` through the input openInput() opened, else opens
  // it first. Throws RecorderError as openInput() (noInput while already
  // recording); the recorder is then idle and the writer untouched.
  void start(std::unique_ptr<recording::EncryptedAudioWriter> writer, std::uint64_t maxBytes);
  Q_INVOKABLE void pause();
  Q_INVOKABLE void resume();
  // The PCM bytes written; when idle, byteCount and nothing changes.
  std::uint64_t stop();
  // The device changed: the input restarts into the same file.
  void handleConfigurationChange();
  // The 0.5 s tick (public for tests that run their own clock).
  void tick();

 Q_SIGNALS:
  void changed();

 private:
  void handleAppended(std::uint64_t written, std::optional<recording::WriteFailure> failure);
  void handleLevel(double value);
  // False when the input did not start; noDevice_ then says whether there
  // was no input device at all.
  bool startInput();
  bool noDevice_ = false;
  std::chrono::steady_clock::time_point now() const { return services_.now(); }

  // Where the input's buffers go, read on the audio thread: none until a
  // recording starts.
  struct SinkSlot {
    std::mutex mutex;
    std::weak_ptr<recording::CaptureSink> sink;
  };

  Services services_;
  std::unique_ptr<AudioInput> input_;
  std::shared_ptr<recording::CaptureSink> sink_;
  std::shared_ptr<SinkSlot> slot_ = std::make_shared<SinkSlot>();
  QTimer timer_;
  bool isRecording_ = false;
  bool isPaused_ = false;
  double level_ = 0;
  double elapsed_ = 0;
  bool silenceWarning_ = false;
  std::uint64_t byteCount_ = 0;
  std::optional<std::int64_t> freeBytes_;
  recording::DiskState diskState_ = recording::DiskState::ok;
  std::optional<std::chrono::steady_clock::time_point> startedClock_;
  double accumulated_ = 0;
  std::chrono::steady_clock::time_point lastSound_;
  std::chrono::steady_clock::time_point lastDiskCheck_ = std::chrono::steady_clock::time_point::min();
  bool awake_ = false;
};

}  // namespace corvane::recording_app
