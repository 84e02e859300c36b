#pragma once

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QNetworkRequest>
#include <QObject>
#include <QTimer>

#include "voice/voice_transport.h"
#include "voice/webrtc_peer.h"

class QNetworkAccessManager;

namespace corvane::voice {

// The realtime transport over WebRTC: the microphone as an Opus track, the
// model's voice played by the peer connection, and the "oai-events" data
// channel carrying the realtime events unchanged in both directions. The
// offer and answer go to the provider's calls endpoint with the client
// secret, or through `liveExchange` (the backend) when it is set. The peer
// connection (GStreamer) is loaded with the first connect().
class NativeRealtimeTransport final : public QObject, public NativeVoiceTransport {
  Q_OBJECT

 public:
  // The backend's SDP exchange: the offer (with its candidates) in, the
  // answer out, or the failure.
  using Answered = std::function<void(std::optional<std::string> answer, std::exception_ptr error)>;
  using Exchange = std::function<void(const std::string& offer, Answered answered)>;

  explicit NativeRealtimeTransport(WebRtcPeerOptions options = {}, QObject* parent = nullptr);
  ~NativeRealtimeTransport() override;

  std::optional<std::string> baseURL;  // none: the provider's default
  Exchange liveExchange;               // none: the direct exchange
  // Stands in for the provider's endpoint on the direct exchange (tests).
  std::function<void(const std::string& secret, const std::string& offer, Answered answered)> providerExchange;
  // How long the backend path waits for the candidates.
  std::chrono::milliseconds iceGatheringWait = std::chrono::seconds(10);

  // The provider's call, from the direct exchange's "Location".
  const std::optional<std::string>& callID() const { return callID_; }
  const NativeVoiceAudioSession& audioSession() const { return audioSession_; }
  // The current peer connection (tests read what reached it).
  WebRtcPeer* peer() const { return peer_.get(); }

  // The direct exchange's request: the offer goes to `endpoint` with the
  // client secret as its bearer and no redirect is followed, so the secret
  // reaches no other address (an answer that redirects fails the exchange).
  static QNetworkRequest offerRequest(const std::string& endpoint, const std::string& secret);

  void connect(const std::string& secret, Done done) override;
  bool send(const core::JSONValue& event) override;
  void setMicrophoneEnabled(bool enabled) override;
  void close() override;

 private:
  bool current(std::uint64_t op) const { return op != 0 && operation_ == op; }
  void offered(std::uint64_t op, const std::string& endpoint, const std::string& secret, Done done, std::string offer);
  void waitForIceGathering(std::function<void()> then);
  void finishIceGatheringWait();
  void exchanged(std::uint64_t op, Done done, std::optional<std::string> answer, std::exception_ptr error,
                 bool fromBackend);
  void startLevelPolling(std::uint64_t op);
  void wire(const std::shared_ptr<WebRtcPeer>& peer);

  WebRtcPeerOptions options_;
  std::optional<std::string> callID_;
  std::shared_ptr<WebRtcPeer> peer_;
  std::uint64_t operation_ = 0;
  std::uint64_t lastOperation_ = 0;
  std::function<void()> iceGatheringDone_;
  // The attempt's completion, said once: by its last step, or as a
  // cancellation by close() or a newer connect().
  std::shared_ptr<Done> attempt_;
  QTimer levelTimer_;
  bool microphoneEnabled_ = false;
  NativeVoiceAudioSession audioSession_;
  QNetworkAccessManager* network_ = nullptr;
};

}  // namespace corvane::voice
