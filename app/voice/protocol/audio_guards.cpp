/*
 * Decides which microphone audio may go out while the model's voice plays, measures sample peaks
 * and limits audio restarts. The gate passes playback, turn ends and interruptions to its echo
 * guard under a lock and hands out snapshots. The stream then judges captured chunks against such
 * a snapshot, without the lock, and returns the pieces to send.
 */
#include "voice/protocol/audio_guards.h"

#include <algorithm>
#include <cstdlib>
#include <numeric>

namespace corvane::voice {
namespace {

AudioTime plus(AudioTime time, Seconds duration) {
  return time + std::chrono::duration_cast<AudioTime::duration>(duration);
}

}  // namespace

void NativeEchoGuard::notePlayback(AudioTime now, Seconds duration) {
  if (!turnHasPlayed) {
    if (!finishedFirstAnswer) {
      protectsPlayback = true;
    } else if (now - start < std::chrono::duration_cast<AudioTime::duration>(warmup)) {
      protectsPlayback = true;
    } else {
      // Past the warm-up, protection is only inherited: with protected sound ending at 10.0 s and
      // a 0.3 s tail, an answer starting at 10.2 s stays protected, one at 10.4 s does not.
      protectsPlayback = protectsPlayback && now < plus(speakingUntil, tail);
    }
  }
  turnHasPlayed = true;
  // Chunks can arrive faster than they play, so durations add up: 2 s noted at 0 s and 2 s at 1 s
  // end at 4 s.
  speakingUntil = plus(std::max(now, speakingUntil), duration);
}

bool NativeAudioRestartPolicy::allow(AudioTime now) {
  const auto span = std::chrono::duration_cast<AudioTime::duration>(window);
  std::erase_if(recent, [&](AudioTime t) { return !(now - t < span); });
  // A refused attempt is not recorded, so retrying does not prolong the wait. Without the clamp a
  // negative limit would become huge in the cast.
  if (recent.size() >= static_cast<std::size_t>(std::max(limit, 0))) return false;
  recent.push_back(now);
  return true;
}

double peakLevel(const core::Bytes& pcm) {
  int peak = 0;
  for (std::size_t i = 0; i + 1 < pcm.size(); i += 2) {
    const auto value = static_cast<std::int16_t>(static_cast<std::uint16_t>(pcm[i]) |
                                                 static_cast<std::uint16_t>(pcm[i + 1] << 8));
    peak = std::max(peak, std::min(32767, std::abs(static_cast<int>(value))));
  }
  return static_cast<double>(peak) / 32767.0;
}

bool NativeEchoGuard::blocks(AudioTime now) const { return protectsPlayback && now < plus(speakingUntil, tail); }

void NativeEchoGuard::turnEnded() {
  if (turnHasPlayed) finishedFirstAnswer = true;
  turnHasPlayed = false;
}

void NativeEchoGuard::interrupted(AudioTime now) {
  // The tail counts from here, so a protected playback still blocks briefly after the cut.
  speakingUntil = now;
  turnHasPlayed = false;
}

NativeGeminiCaptureGate::Snapshot NativeGeminiCaptureGate::snapshot(AudioTime now) const {
  std::lock_guard guard(lock_);
  return Snapshot{epoch_, enabled_, everEnabled_, !echo_.blocks(now)};
}

void NativeGeminiCaptureGate::setEnabled(bool enabled) {
  std::lock_guard guard(lock_);
  // The first enabling keeps the epoch, or accept() would clear the pre-roll just before sending
  // it.
  if (everEnabled_ && enabled_ != enabled) ++epoch_;
  enabled_ = enabled;
  if (enabled) everEnabled_ = true;
}

void NativeGeminiCaptureGate::resetEcho(AudioTime now) {
  std::lock_guard guard(lock_);
  echo_ = NativeEchoGuard(now);
}

void NativeGeminiCaptureGate::notePlayback(AudioTime now, Seconds duration) {
  std::lock_guard guard(lock_);
  echo_.notePlayback(now, duration);
}

void NativeGeminiCaptureGate::turnEnded() {
  std::lock_guard guard(lock_);
  echo_.turnEnded();
}

void NativeGeminiCaptureGate::interrupted(AudioTime now) {
  std::lock_guard guard(lock_);
  echo_.interrupted(now);
}

std::vector<core::Bytes> MicrophoneStream::accept(const NativeCapturedAudio& chunk, const NativeGeminiCaptureGate::Snapshot& gate) {
  if (gate.epoch != seenEpoch_) {
    preRoll_.clear();
    seenEpoch_ = gate.epoch;
  }
  if (chunk.epoch != gate.epoch || !gate.accepts()) return {};
  if (!gate.everEnabled) {
    bufferPreRoll(chunk.data);
    return {};
  }
  std::vector<core::Bytes> pieces;
  if (!flushed_) {
    pieces.emplace_back(kLeadSilenceBytes, std::uint8_t{0});
    for (auto& held : preRoll_) pieces.push_back(std::move(held));
    preRoll_.clear();
    flushed_ = true;
  }
  pieces.push_back(chunk.data);
  return pieces;
}

void MicrophoneStream::bufferPreRoll(const core::Bytes& chunk) {
  if (flushed_) return;
  // Whole chunks go, oldest first: a third chunk of 20000 bytes makes 60000, so the first is
  // dropped and 40000 remain.
  preRoll_.push_back(chunk);
  while (preRollBytes() > kPreRollBytes) preRoll_.pop_front();
}

std::size_t MicrophoneStream::preRollBytes() const {
  return std::accumulate(preRoll_.begin(), preRoll_.end(), std::size_t{0},
                         [](std::size_t sum, const core::Bytes& chunk) { return sum + chunk.size(); });
}

}  // namespace corvane::voice
