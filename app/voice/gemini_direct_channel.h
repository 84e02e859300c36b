#pragma once

#include <utility>
#include <vector>

#include <QByteArray>
#include <QUrl>

#include "voice/gemini_relay_channel.h"
#include "voice/protocol/voice_configuration.h"

namespace corvane::voice {

// Where a direct live session with the Gemini model is opened, and the
// request headers that admit it (the signed-in user's credentials).
struct GeminiDirectEndpoint {
  QUrl url;
  std::vector<std::pair<QByteArray, QByteArray>> headers;
};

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
            std::chrono::milliseconds handshake = std::chrono::seconds(30));

  void sendAudio(const core::Bytes& pcm16k) override;
  void sendContent(const std::vector<relay::Turn>& turns, bool turnComplete) override;
  void sendToolResponse(const std::string& name, const std::string& id, const std::string& output) override;

 protected:
  relay::Message decode(const std::string& text) const override;
  void logReady(const relay::Message& ready) const override;
};

}  // namespace corvane::voice
