#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// The recognisers behind dictation, as plain interfaces: audio is 16 kHz,
// 16-bit, mono. A recogniser is made for one dictation language; it opens
// one request per stretch of speech.
namespace corvane::composer {

inline constexpr int kDictationSampleRate = 16000;

struct RecognitionResult {
  std::string text;                   // the whole hypothesis of the request
  std::optional<double> start;        // seconds of its first word, when known
  bool isFinal = false;               // the request ended (the speaker paused)
  friend bool operator==(const RecognitionResult&, const RecognitionResult&) = default;
};

// Fed from one worker thread at a time.
class RecognitionRequest {
 public:
  virtual ~RecognitionRequest() = default;
  // A result when the hypothesis changed or the request ended with this audio.
  virtual std::optional<RecognitionResult> append(std::span<const std::int16_t> samples) = 0;
  // Ends the audio; the final hypothesis.
  virtual RecognitionResult finish() = 0;
};

class SpeechRecognizer {
 public:
  virtual ~SpeechRecognizer() = default;
  virtual bool onDevice() const = 0;
  virtual std::unique_ptr<RecognitionRequest> beginRequest() = 0;
};

// The microphone: 16 kHz 16-bit mono samples, delivered on any thread.
class AudioInput {
 public:
  using Sink = std::function<void(std::span<const std::int16_t>)>;
  virtual ~AudioInput() = default;
  // False when there is no usable input device.
  virtual bool start(Sink sink) = 0;
  // Also forgets the device-change callback.
  virtual void stop() = 0;
  // Called on the GUI thread when the input device in use went away or
  // another became the default while recording. An input that cannot tell
  // never calls it.
  virtual void onDeviceChange(std::function<void()> changed) { (void)changed; }
};

// Chooses the recogniser for a language; none when no engine serves it.
class SpeechEngines {
 public:
  virtual ~SpeechEngines() = default;
  virtual std::unique_ptr<SpeechRecognizer> recognizerFor(std::string_view language) = 0;
};

}  // namespace corvane::composer
