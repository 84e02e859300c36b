/*
 * Speaks the live service's own messages over the socket, handshake and end handling of the base
 * class. open puts the credentials in the request headers and passes the setup message as the
 * greeting, sent once the socket connects. The first answer must decode to the ready kind; until
 * then, and after the end, sendText drops what it is given.
 */
#include "voice/gemini_direct_channel.h"

#include <QNetworkRequest>

#include "voice/protocol/gemini_direct.h"

namespace corvane::voice {

// The same address check runs again in open, since an endpoint can also be built without this
// function.
std::optional<GeminiDirectEndpoint> userDirectEndpoint(const QUrl& address, const std::string& idToken) {
  if (idToken.empty() || !address.isValid() ||
      !direct::endpointIsSecure(address.scheme().toStdString(), address.host().toStdString())) {
    return std::nullopt;
  }
  return GeminiDirectEndpoint{address, {{"Authorization", "Bearer " + QByteArray::fromStdString(idToken)}}};
}

void GeminiDirectChannel::open(const GeminiDirectEndpoint& endpoint, const NativeVoiceConfiguration& configuration,
                               Opened opened, std::chrono::milliseconds handshake) {
  // Here opened is called before open returns, and no socket is made.
  if (!endpoint.url.isValid() ||
      !direct::endpointIsSecure(endpoint.url.scheme().toStdString(), endpoint.url.host().toStdString())) {
    // The credentials in the headers go to no other place.
    opened(std::make_exception_ptr(GeminiFailure(GeminiFailure::Kind::relay)));
    return;
  }
  QNetworkRequest request(endpoint.url);
  for (const auto& [name, value] : endpoint.headers) request.setRawHeader(name, value);
  openRequest(std::move(request), direct::setupMessage(configuration), std::move(opened), handshake, kDirectRequestTimeout);
}

void GeminiDirectChannel::sendAudio(const core::Bytes& pcm16k) {
  if (pcm16k.empty()) return;
  sendText(direct::audioMessage(pcm16k));
}

void GeminiDirectChannel::sendContent(const std::vector<relay::Turn>& turns, bool turnComplete) {
  if (turns.empty()) return;
  sendText(direct::contentMessage(turns, turnComplete));
}

void GeminiDirectChannel::sendToolResponse(const std::string& name, const std::string& id, const std::string& output) {
  // The message takes the id before the name, the reverse of this method's order.
  sendText(direct::toolResponseMessage(id, name, output));
}

relay::Message GeminiDirectChannel::decode(const std::string& text) const { return direct::parse(text); }

void GeminiDirectChannel::logReady(const relay::Message&) const { qInfo("Gemini setup complete"); }

}  // namespace corvane::voice
