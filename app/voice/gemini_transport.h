#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include "corvane/core/json_value.h"
#include "ui/background_jobs.h"
#include "voice/gemini_direct_channel.h"
#include "voice/gemini_relay_channel.h"
#include "voice/protocol/audio_guards.h"
#include "voice/protocol/voice_configuration.h"
#include "voice/voice_transport.h"

namespace corvane::voice {

// Where a relayed Gemini conversation connects, and the origin it shows.
struct GeminiRelay {
  QUrl url;
  QString origin;
};

// The Gemini live transport: the relay channel or the direct live channel,
// the microphone through the capture gate (echo guard, epochs, pre-roll) and
// the speaker, and the translation of the model's messages into the realtime
// events the voice session understands. Without a relay it opens a direct
// session at `direct`; with neither, connect() fails and the session
// reports it.
class NativeGeminiTransport final : public QObject, public NativeVoiceTransport {
  Q_OBJECT

 public:
  NativeGeminiTransport(NativeVoiceConfiguration configuration, std::vector<core::JSONValue> history,
                        std::optional<GeminiRelay> relay, VoiceAudioFactory audio, QObject* parent = nullptr);
  ~NativeGeminiTransport() override;

  const std::optional<GeminiRelay>& relay() const { return relay_; }
  // Where a session without relay goes; none: the direct session is
  // unavailable on this desktop.
  std::optional<GeminiDirectEndpoint> direct;
  // The bytes of one of the session's documents (`image` false) or images
  // (blocking, on a worker thread; throws when it cannot be read); none: a
  // document the user's files do not hold, which is left out.
  std::function<std::optional<core::Bytes>(const std::string& name, bool image)> fetchDocument;
  bool microphoneEnabled() const { return microphoneEnabled_; }
  const NativeVoiceAudioSession& audioSession() const { return audioSession_; }

  void connect(const std::string& secret, Done done) override;
  bool send(const core::JSONValue& event) override;
  void setMicrophoneEnabled(bool enabled) override;
  void close() override;

  // The usage of a direct session; none through a relay (the relay counts).
  std::optional<core::JSONValue> usageEstimate() const;

 private:
  void opened(std::uint64_t operation);
  void handle(const GeminiLiveEvent& event);
  void captured(NativeCapturedAudio chunk);
  void giveDocuments(std::uint64_t operation, Done next);
  void sendContext();
  void openAudio(std::uint64_t operation, const Done& done);
  void reportLevel(double level);

  NativeVoiceConfiguration configuration_;
  std::vector<core::JSONValue> history_;
  std::optional<GeminiRelay> relay_;
  VoiceAudioFactory audioFactory_;
  std::unique_ptr<VoiceAudio> audio_;
  NativeVoiceAudioSession audioSession_;
  std::shared_ptr<NativeGeminiCaptureGate> gate_;
  MicrophoneStream stream_;
  std::unique_ptr<GeminiEventTranslator> translator_;
  QPointer<GeminiRelayChannel> channel_;
  std::uint64_t operation_ = 0;  // 0: no connection
  std::uint64_t lastOperation_ = 0;
  bool microphoneEnabled_ = false;
  bool playing_ = false;
  QTimer playbackEnd_;
  std::int64_t sentAudioBytes_ = 0;
  std::int64_t contextCharacters_ = 0;
  QDateTime usageStartedAt_;  // the start of this connection's usage period
  double level_ = -1;
  // The microphone's log line: chunks taken, pieces sent, the loudest
  // sample since the last line.
  std::int64_t micChunks_ = 0;
  std::int64_t micSent_ = 0;
  double micPeak_ = 0;
  // The documents' fetches from the session's backend (last: the transport
  // going asks them to stop and waits for them, while the backend is there).
  app::BackgroundJobs jobs_;
};

}  // namespace corvane::voice
