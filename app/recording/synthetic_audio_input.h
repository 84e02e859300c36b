#pragma once

#include <cmath>
#include <numbers>
#include <vector>

#include "recording/audio_input.h"

namespace corvane::recording_app {

// A microphone for tests: 48 kHz stereo float frames of a tone (or of
// silence), delivered when the test pushes them.
class SyntheticAudioInput final : public AudioInput {
 public:
  struct Shared {
    SyntheticAudioInput* current = nullptr;
    int starts = 0;
    bool refuse = false;
    bool noDevice = false;  // with refuse: the desktop has no input device at all
  };

  explicit SyntheticAudioInput(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
  ~SyntheticAudioInput() override {
    if (shared_->current == this) shared_->current = nullptr;
  }

  bool start(Buffers onBuffer, std::string& error) override {
    if (shared_->refuse) {
      error = "no microphone";
      return false;
    }
    onBuffer_ = std::move(onBuffer);
    shared_->current = this;
    ++shared_->starts;
    return true;
  }
  void stop() override { onBuffer_ = nullptr; }
  bool noDevice() const override { return shared_->refuse && shared_->noDevice; }
  bool running() const { return static_cast<bool>(onBuffer_); }

  // `seconds` of a 440 Hz tone at half scale (amplitude 0: silence), in
  // device-sized buffers of 4096 frames.
  void push(double seconds, double amplitude = 0.5) {
    const auto total = static_cast<std::size_t>(seconds * kRate);
    for (std::size_t done = 0; done < total && onBuffer_; done += 4096) {
      const std::size_t frames = std::min<std::size_t>(4096, total - done);
      std::vector<float> samples(frames * 2);
      for (std::size_t f = 0; f < frames; ++f) {
        const auto v = static_cast<float>(amplitude * std::sin(2 * std::numbers::pi * 440 * double(phase_++) / kRate));
        samples[2 * f] = samples[2 * f + 1] = v;
      }
      onBuffer_({{kRate, 2, recording::SampleType::float32}, samples.data(), frames});
    }
  }

  static AudioInputFactory factory(std::shared_ptr<Shared> shared) {
    return [shared] { return std::make_unique<SyntheticAudioInput>(shared); };
  }

 private:
  static constexpr int kRate = 48000;
  std::shared_ptr<Shared> shared_;
  Buffers onBuffer_;
  std::size_t phase_ = 0;
};

}  // namespace corvane::recording_app
