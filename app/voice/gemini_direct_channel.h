#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QUrl>

#include "voice/gemini_relay_channel.h"
#include "voice/protocol/voice_configuration.h"

namespace corvane::voice {

// Where a direct live session with the Gemini model is opened, and the
// request headers that admit it (the signed-in user's credentials).
// The time-out of the request that opens a direct live session.
inline constexpr std::chrono::seconds kDirectRequestTimeout{180};

struct GeminiDirectEndpoint {
  QUrl url;
  std::vector<std::pair<QByteArray, QByteArray>> headers;
};

// The signed-in user's direct session: `address` (the live service's own,
// kLiveServiceAddress; tests give one on this computer) with the user's ID
// token from the backend as its credential. None for an empty token or an
// address that may not carry it (neither "wss" nor this computer).
std::optional<GeminiDirectEndpoint> userDirectEndpoint(const QUrl& address, const std::string& idToken);

// A direct live session: the application sets the session up itself (model,
// voice, instruction, tools, transcriptions) and speaks the live service's
// messages; audio goes as realtime input, content as one client content
// message, tool outputs whole.
class GeminiDirectChannel final : public GeminiRelayChannel {
  Q_OBJECT

 public:
  explicit GeminiDirectChannel(QObject* parent = nullptr) : GeminiRelayChannel(parent) {}

  // Fails at once for an endpoint that is neither "wss" nor on this computer.
  void open(const GeminiDirectEndpoint& endpoint, const NativeVoiceConfiguration& configuration, Opened opened,
            std::chrono::milliseconds handshake = kDirectRequestTimeout);

  void sendAudio(const core::Bytes& pcm16k) override;
  void sendContent(const std::vector<relay::Turn>& turns, bool turnComplete) override;
  void sendToolResponse(const std::string& name, const std::string& id, const std::string& output) override;

 protected:
  relay::Message decode(const std::string& text) const override;
  void logReady(const relay::Message& ready) const override;
};

}  // namespace corvane::voice
