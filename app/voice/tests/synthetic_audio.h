#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "voice/voice_transport.h"

namespace corvane::voice::voicetest {

// Audio of a test: what speak() gets is captured microphone audio, what the
// conversation plays is kept. `refuse` makes the devices fail to open.
class SyntheticAudio {
 public:
  VoiceAudioFactory factory() {
    return [this]() -> std::unique_ptr<VoiceAudio> {
      auto made = std::make_unique<Device>(*this);
      device = made.get();
      return made;
    };
  }
  // The devices changed and could not be restarted.
  void loseDevices() {
    if (device != nullptr && device->failed) device->failed();
  }
  void speak(const core::Bytes& pcm16k) {
    if (captured) captured(pcm16k);
  }

  bool refuse = false;
  VoiceAudio* device = nullptr;  // the latest one made
  VoiceAudio::Refusal refusedWith = VoiceAudio::Refusal::microphone;
  bool running = false;
  std::function<void(core::Bytes)> captured;
  std::vector<core::Bytes> played;

 private:
  class Device : public VoiceAudio {
   public:
    explicit Device(SyntheticAudio& owner) : owner_(owner) {}
    bool start(std::function<void(core::Bytes)> captured, std::string& error) override {
      if (owner_.refuse) {
        error = "no device";
        return false;
      }
      owner_.captured = std::move(captured);
      owner_.running = true;
      return true;
    }
    Refusal refusal() const override { return owner_.refusedWith; }
    double play(const core::Bytes& pcm) override {
      owner_.played.push_back(pcm);
      return static_cast<double>(pcm.size()) / 48000.0;
    }
    void interrupt() override {}
    void stop() override {
      owner_.captured = nullptr;
      owner_.running = false;
    }

   private:
    SyntheticAudio& owner_;
  };
};

}  // namespace corvane::voice::voicetest
