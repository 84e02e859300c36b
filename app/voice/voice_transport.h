#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "corvane/core/bytes.h"
#include "corvane/core/json_value.h"

namespace corvane::voice {

// A set-up failure the transport detects itself.
struct TransportFailure : std::runtime_error {
  TransportFailure() : std::runtime_error("voice transport connection failed") {}
};

// The microphone kept a conversation from starting: it would not open, or
// the computer has none (`noMicrophone`).
struct MicrophoneFailure : std::runtime_error {
  explicit MicrophoneFailure(bool none)
      : std::runtime_error(none ? "no microphone was found" : "the microphone could not be opened"), noMicrophone(none) {}
  bool noMicrophone;
};

// Whether the transport holds the desktop's audio for the conversation.
struct NativeVoiceAudioSession {
  bool active = false;
};

// One live voice conversation's connection. Everything is called, and every
// callback arrives, on the main thread. Events in both directions are the
// realtime interface's JSON events.
class NativeVoiceTransport {
 public:
  using Done = std::function<void(std::exception_ptr)>;  // null on success

  virtual ~NativeVoiceTransport() = default;

  std::function<void()> onOpen;
  std::function<void(const core::JSONValue&)> onEvent;
  std::function<void()> onFailure;
  std::function<void(double)> onLevel;  // microphone level 0..1

  // Opens the connection; `done` says once whether the transport's own
  // set-up completed. A newer connect() or close() overtakes an attempt.
  virtual void connect(const std::string& secret, Done done) = 0;
  virtual bool send(const core::JSONValue& event) = 0;
  virtual void setMicrophoneEnabled(bool enabled) = 0;
  virtual void close() = 0;
};

// The microphone and the speaker of a conversation: capture in 16 kHz
// 16-bit mono, playback of 24 kHz 16-bit mono. The real one (Qt Multimedia)
// is loaded on first use; tests give synthetic audio.
class VoiceAudio {
 public:
  virtual ~VoiceAudio() = default;
  // Starts the microphone and the speaker; `captured` may be called on any
  // thread. False (with `error`) when a device cannot be opened.
  virtual bool start(std::function<void(core::Bytes)> captured, std::string& error) = 0;
  // After a refused start: the device that kept it from running.
  enum class Refusal { microphone, noMicrophone, speaker };
  virtual Refusal refusal() const { return Refusal::microphone; }
  // Called on the main thread when the devices changed while running and
  // the audio could not go on with them (a restart failed, or they kept
  // changing beyond the restart budget).
  std::function<void()> failed;
  // Queues model audio; returns its length in seconds.
  virtual double play(const core::Bytes& pcm24k) = 0;
  // Drops the queued model audio.
  virtual void interrupt() = 0;
  virtual void stop() = 0;
};

using VoiceAudioFactory = std::function<std::unique_ptr<VoiceAudio>()>;

}  // namespace corvane::voice
