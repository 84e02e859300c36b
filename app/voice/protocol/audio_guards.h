#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include "corvane/core/bytes.h"

namespace corvane::voice {

using AudioTime = std::chrono::steady_clock::time_point;
using Seconds = std::chrono::duration<double>;

// Keeps the model from hearing its own voice: while it protects a playback
// the microphone is held back until `tail` after the playback ends. The
// first answer, answers within `warmup` after audio started and answers
// that start while a protected one still plays are protected.
struct NativeEchoGuard {
  Seconds warmup{8.0};
  Seconds tail{0.3};
  AudioTime start;
  AudioTime speakingUntil;
  bool finishedFirstAnswer = false;
  bool turnHasPlayed = false;
  bool protectsPlayback = false;

  explicit NativeEchoGuard(AudioTime now) : start(now), speakingUntil(now) {}

  void notePlayback(AudioTime now, Seconds duration);
  bool blocks(AudioTime now) const;
  void turnEnded();
  void interrupted(AudioTime now);
};

// The microphone's enabled state, the epoch that moves whenever that state
// changes after the first enabling, and the echo guard, behind one lock:
// the capture thread and the main thread both use them.
class NativeGeminiCaptureGate {
 public:
  struct Snapshot {
    std::int64_t epoch = 0;
    bool enabled = false;
    bool everEnabled = false;
    bool echoClear = true;
    // The acceptance condition of a captured chunk.
    bool accepts() const { return echoClear && (!everEnabled || enabled); }
  };

  explicit NativeGeminiCaptureGate(AudioTime now) : echo_(now) {}

  Snapshot snapshot(AudioTime now) const;
  void setEnabled(bool enabled);
  void resetEcho(AudioTime now);
  void notePlayback(AudioTime now, Seconds duration);
  void turnEnded();
  void interrupted(AudioTime now);

 private:
  mutable std::mutex lock_;
  NativeEchoGuard echo_;
  bool enabled_ = false;
  bool everEnabled_ = false;
  std::int64_t epoch_ = 0;
};

// How often the audio may be restarted after the devices changed: at most
// `limit` restarts within any `window`.
struct NativeAudioRestartPolicy {
  int limit = 5;
  Seconds window{10.0};
  std::vector<AudioTime> recent;  // the restarts allowed within the window

  // Whether a restart may happen now; records it when it may. A restart
  // exactly `window` old no longer counts.
  bool allow(AudioTime now);
};

// The level of a chunk of 16-bit PCM: its largest absolute sample over
// 32767 (-32768 counts as 32767), 0 for an empty chunk.
double peakLevel(const core::Bytes& pcm);

// One converted microphone chunk (16-bit mono PCM at 16 kHz) stamped with
// the gate's epoch at capture.
struct NativeCapturedAudio {
  core::Bytes data;
  std::int64_t epoch = 0;
};

// What the streaming side does with delivered chunks: audio captured before
// the microphone is first enabled waits in a pre-roll of at most 1.5 s; the
// first enabled chunk goes out after 0.6 s of silence and the pre-roll.
class MicrophoneStream {
 public:
  static constexpr std::size_t kPreRollBytes = 48000;
  static constexpr std::size_t kLeadSilenceBytes = 19200;

  // The pieces to send for `chunk`, in order (empty when it is dropped or
  // held in the pre-roll).
  std::vector<core::Bytes> accept(const NativeCapturedAudio& chunk, const NativeGeminiCaptureGate::Snapshot& gate);
  std::size_t preRollBytes() const;

 private:
  void bufferPreRoll(const core::Bytes& chunk);

  std::int64_t seenEpoch_ = 0;
  bool flushed_ = false;
  std::deque<core::Bytes> preRoll_;
};

}  // namespace corvane::voice
