/*
 * Runs one WebRTC voice connection at a time: it makes a peer, takes its offer, has that exchanged
 * for an answer by the backend, a supplied function or an HTTP post, and sets the answer on the
 * peer. Each attempt has an operation number, which later steps compare with the running one, so
 * an overtaken attempt ends as cancelled and leaves its successor alone. Peer callbacks hop to the
 * main thread before they touch the transport's state. The completion given to connect() says only
 * that the answer was set; the open data channel is reported apart, through onOpen.
 */
#include "voice/native_realtime_transport.h"

#include <memory>

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QUrl>

#include "corvane/core/cancellation.h"
#include "ui/background_jobs.h"
#include "voice/protocol/realtime_endpoint.h"

namespace corvane::voice {
namespace {

using core::JSONValue;

std::exception_ptr cancelled() { return std::make_exception_ptr(core::CancelledError("voice connection superseded")); }
std::exception_ptr connectionFailure() { return std::make_exception_ptr(TransportFailure()); }
std::exception_ptr peerFailure(const std::string& why) {
  return std::make_exception_ptr(std::runtime_error("voice peer connection: " + why));
}

}  // namespace

NativeRealtimeTransport::NativeRealtimeTransport(WebRtcPeerOptions options, QObject* parent)
    : QObject(parent), options_(std::move(options)) {
  levelTimer_.setInterval(200);
}

NativeRealtimeTransport::~NativeRealtimeTransport() {
  // close() ends by reporting a level of 0, which must not reach an owner that is itself being
  // destroyed. A pending completion is still told of its cancellation.
  onLevel = nullptr;
  close();
}

void NativeRealtimeTransport::connect(const std::string& secret, Done reported) {
  std::string endpoint;
  try {
    endpoint = realtime_endpoint::callsURL(baseURL);
  } catch (...) {
    return reported(std::current_exception());  // nothing changed yet
  }
  // Has to come before attempt_ and operation_ are replaced: close() cancels whatever they hold,
  // so a later call would cancel the new attempt.
  close();
  attempt_ = std::make_shared<Done>(std::move(reported));
  // All copies of `done` share one slot. The first call empties it, so a late network answer after
  // close() finds nothing left to report to.
  Done done = [once = attempt_](std::exception_ptr error) {
    if (Done pending = std::exchange(*once, nullptr)) pending(error);
  };
  callID_.reset();
  // lastOperation_ grows while operation_ falls back to 0 on close(), so numbers do not come back:
  // after attempt 1 the next is 2, and a late step of 1 fails current(1).
  const std::uint64_t op = ++lastOperation_;
  operation_ = op;

  std::string problem;
  const WebRtcModule* module = webRtcModule(&problem);
  if (module == nullptr) {
    qWarning("Voice: no WebRTC: %s", problem.c_str());
    return done(connectionFailure());
  }
  WebRtcPeerProblem refused;
  std::shared_ptr<WebRtcPeer> peer(module->makePeer(options_, refused));
  if (!peer) {
    qWarning("Voice: no peer connection: %s", refused.text.c_str());
    if (refused.device == WebRtcPeerProblem::Device::none) return done(connectionFailure());
    return done(std::make_exception_ptr(MicrophoneFailure(refused.device == WebRtcPeerProblem::Device::noMicrophone)));
  }
  peer_ = peer;
  // The microphone stays off until the owner enables it, which the voice model does in
  // markConnected(), so nothing is said into a session that is still being set up.
  microphoneEnabled_ = false;
  peer->setMicrophoneEnabled(false);
  wire(peer);

  QPointer<NativeRealtimeTransport> self(this);
  // Used to compare identity with peer_ in the callback; it does not keep a replaced peer alive.
  WebRtcPeer* const raw = peer.get();
  // The peer's callbacks arrive on GStreamer's threads, where the guard is
  // not read: each hop to the main thread checks it there.
  peer->createOffer([self, t = this, op, raw, endpoint, secret, done](std::optional<std::string> offer, std::string error) {
    app::postGuarded(self, [t, op, raw, endpoint, secret, done, offer = std::move(offer),
                            error = std::move(error)]() mutable {
      if (!error.empty()) return done(peerFailure(error));
      if (!offer) return done(connectionFailure());
      if (!t->current(op) || t->peer_.get() != raw) return done(cancelled());
      t->offered(op, endpoint, secret, std::move(done), std::move(*offer));
    });
  });
}

QNetworkRequest NativeRealtimeTransport::offerRequest(const std::string& endpoint, const std::string& secret) {
  QNetworkRequest request{QUrl(QString::fromStdString(endpoint))};
  request.setTransferTimeout(30000);
  // Qt follows a redirect to any https address with the request's headers.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  request.setRawHeader("Authorization", QByteArray("Bearer ") + QByteArray::fromStdString(secret));
  request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/sdp"));
  return request;
}

// Picks the exchange: liveExchange if set, else providerExchange, else the HTTP post. Only the
// first waits for ICE gathering, and it sends the peer's local description as it is by then
// instead of the `offer` passed in.
void NativeRealtimeTransport::offered(std::uint64_t op, const std::string& endpoint, const std::string& secret,
                                      Done done, std::string offer) {
  QPointer<NativeRealtimeTransport> self(this);
  if (liveExchange) {
    waitForIceGathering([self, op, done] {
      NativeRealtimeTransport* const t = self.data();
      if (t == nullptr) return done(cancelled());
      const auto local = t->peer_ ? t->peer_->localDescription() : std::nullopt;
      // close() also ends the wait and runs this step, with operation_ already 0, so the attempt
      // stops here. After a mere time-out it goes on with the description as far as it has come.
      if (!t->current(op) || !local) return done(cancelled());
      // The exchanges may answer on any thread.
      t->liveExchange(*local, [self, t, op, done](std::optional<std::string> answer, std::exception_ptr error) {
        app::postGuarded(self, [t, op, done, answer = std::move(answer), error] {
          t->exchanged(op, done, answer, error, true);
        });
      });
    });
    return;
  }
  // The direct exchange posts the offer at once, without its candidates.
  if (providerExchange) {
    providerExchange(secret, offer, [self, me = this, op, done](std::optional<std::string> answer, std::exception_ptr error) {
      app::postGuarded(self, [me, op, done, answer = std::move(answer), error] {
        if (!error && !me->current(op)) return done(cancelled());
        me->exchanged(op, done, answer, error, false);
      });
    });
    return;
  }
  if (network_ == nullptr) network_ = new QNetworkAccessManager(this);
  QNetworkReply* reply = network_->post(offerRequest(endpoint, secret), QByteArray::fromStdString(offer));
  // An answer larger than any SDP answer is not read to its end.
  auto oversized = std::make_shared<bool>(false);
  // Both the bytes received and the announced size are tested, so a large announced size stops the
  // transfer early; an unknown size is given as -1 and passes. The flag is set before abort(),
  // because that leads to the finished handler, which reads it.
  QObject::connect(reply, &QNetworkReply::downloadProgress, this, [reply, oversized](qint64 received, qint64 total) {
    if (*oversized) return;
    if (received > qint64(realtime_endpoint::kLargestSDPAnswer) || total > qint64(realtime_endpoint::kLargestSDPAnswer)) {
      *oversized = true;
      reply->abort();
    }
  });
  QObject::connect(reply, &QNetworkReply::finished, this, [self, op, done, reply, oversized] {
    // The reply is still emitting its signal here, so it is deleted later by the event loop.
    reply->deleteLater();
    NativeRealtimeTransport* const t = self.data();
    if (t == nullptr) return;
    if (*oversized) {
      qWarning("Voice answer refused: larger than %zu bytes", realtime_endpoint::kLargestSDPAnswer);
      return done(connectionFailure());
    }
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Status 0 means that no HTTP response came, and the network's own error text is passed on.
    // With a status the range test below decides: a 302, not being followed, ends as a connection
    // failure.
    if (reply->error() != QNetworkReply::NoError && status == 0) {
      return done(std::make_exception_ptr(std::runtime_error(reply->errorString().toStdString())));
    }
    if (!t->current(op)) return done(cancelled());
    const QByteArray body = reply->readAll();
    if (status < 200 || status > 299) return done(connectionFailure());
    const QString location = QString::fromUtf8(reply->rawHeader("Location"));
    // Stored before the answer is applied, because the completion of connect() reads callID() to
    // have the call watched.
    t->callID_ = realtime_endpoint::callID(reply->hasRawHeader("Location") ? std::optional<std::string>(location.toStdString())
                                                                            : std::nullopt);
    t->exchanged(op, done, body.toStdString(), nullptr, false);
  });
}

void NativeRealtimeTransport::exchanged(std::uint64_t op, Done done, std::optional<std::string> answer,
                                        std::exception_ptr error, bool fromBackend) {
  if (error) return done(error);
  // The number changes only through close(), which has then already emptied the completion's slot
  // with a cancellation, so this second word is not heard.
  if (!current(op)) return done(fromBackend ? connectionFailure() : cancelled());
  if (!answer) return done(connectionFailure());
  if (const auto problem = realtime_endpoint::sdpAnswerProblem(*answer)) {
    qWarning("Voice answer refused: %s", problem->c_str());
    return done(connectionFailure());
  }
  QPointer<NativeRealtimeTransport> self(this);
  WebRtcPeer* const raw = peer_.get();
  peer_->setRemoteAnswer(*answer, [self, t = this, op, raw, done](std::string problem) {
    app::postGuarded(self, [t, op, raw, done, problem = std::move(problem)] {
      if (!problem.empty()) return done(peerFailure(problem));
      // The peer may have been dropped since the answer was set; levels are then not polled for
      // it.
      if (t->peer_.get() == raw) t->startLevelPolling(op);
      done(nullptr);
    });
  });
}

// Runs `then` once: immediately if gathering is over, otherwise on the peer's signal, on the time
// limit or in close(), whichever comes first.
void NativeRealtimeTransport::waitForIceGathering(std::function<void()> then) {
  if (peer_ && peer_->gatheringDone()) return then();
  iceGatheringDone_ = std::move(then);
  QPointer<NativeRealtimeTransport> self(this);
  // Not stopped when gathering ends first: it then ends whatever wait is
  // pending at that moment, if any.
  QTimer::singleShot(iceGatheringWait, this, [self] {
    if (NativeRealtimeTransport* t = self.data()) t->finishIceGatheringWait();
  });
}

void NativeRealtimeTransport::finishIceGatheringWait() {
  // Emptied before the call, so the timer or the peer's signal coming second finds nothing to run.
  if (auto then = std::exchange(iceGatheringDone_, nullptr)) then();
}

void NativeRealtimeTransport::wire(const std::shared_ptr<WebRtcPeer>& peer) {
  QPointer<NativeRealtimeTransport> self(this);
  WebRtcPeer* const raw = peer.get();
  // Each hop to the main thread first checks there that the transport
  // lives and the peer is still ours.
  auto onMain = [self, t = this, raw](std::function<void(NativeRealtimeTransport&)> act) {
    app::postGuarded(self, [t, raw, act = std::move(act)] {
      // Events that a closed peer had already queued fail this test and do not reach the handlers
      // as if they came from the new connection.
      if (t->peer_.get() == raw) act(*t);
    });
  };
  WebRtcPeer::Callbacks callbacks;
  callbacks.channelState = [onMain](WebRtcPeer::ChannelState state) {
    if (state == WebRtcPeer::ChannelState::open) {
      onMain([](NativeRealtimeTransport& t) {
        if (t.onOpen) t.onOpen();
      });
    } else if (state == WebRtcPeer::ChannelState::closed) {
      onMain([](NativeRealtimeTransport& t) {
        if (t.onFailure) t.onFailure();
      });
    }
  };
  callbacks.message = [onMain](std::string text) {
    // Parsed on the calling thread, so only a finished JSON object crosses over; an array or a
    // bare number ends here.
    auto parsed = JSONValue::tryParse(text);
    if (!parsed || !parsed->isObject()) return;  // dropped without a report
    onMain([event = std::move(*parsed)](NativeRealtimeTransport& t) {
      if (t.onEvent) t.onEvent(event);
    });
  };
  callbacks.iceConnection = [onMain](WebRtcPeer::IceConnection state) {
    // Disconnected counts as a failure just like failed: ICE is given no time to recover.
    if (state != WebRtcPeer::IceConnection::failed && state != WebRtcPeer::IceConnection::disconnected) return;
    onMain([](NativeRealtimeTransport& t) {
      if (t.onFailure) t.onFailure();
    });
  };
  callbacks.gatheringComplete = [onMain] { onMain([](NativeRealtimeTransport& t) { t.finishIceGatheringWait(); }); };
  peer->setCallbacks(std::move(callbacks));
}

void NativeRealtimeTransport::startLevelPolling(std::uint64_t op) {
  // Removes the previous attempt's handler; otherwise each new connection would add one and the
  // level would be reported several times per tick.
  levelTimer_.disconnect();
  QObject::connect(&levelTimer_, &QTimer::timeout, this, [this, op] {
    if (!current(op) || !peer_) {
      levelTimer_.stop();
      return;
    }
    if (onLevel) onLevel(microphoneEnabled_ ? peer_->inputLevel() : 0.0);
  });
  levelTimer_.start();
}

bool NativeRealtimeTransport::send(const JSONValue& event) {
  if (!peer_) return false;
  std::string text;
  try {
    text = event.jsonString();
  } catch (...) {
    return false;
  }
  return peer_->sendText(text);
}

void NativeRealtimeTransport::setMicrophoneEnabled(bool enabled) {
  // Without a peer the wish is dropped, not remembered, and connect() starts with the microphone
  // off.
  if (!peer_) return;
  microphoneEnabled_ = enabled;
  peer_->setMicrophoneEnabled(enabled);
}

void NativeRealtimeTransport::close() {
  // Cleared first, so that the wait and the completion ended below already see an attempt that is
  // no longer current.
  operation_ = 0;
  finishIceGatheringWait();
  if (std::shared_ptr<Done> attempt = std::exchange(attempt_, nullptr)) {
    if (Done pending = std::exchange(*attempt, nullptr)) pending(cancelled());
  }
  if (std::shared_ptr<WebRtcPeer> peer = std::exchange(peer_, nullptr)) {
    peer->setMicrophoneEnabled(false);
    // Removed before the peer closes, so that the channel's own closing is not reported as a
    // failure.
    peer->setCallbacks({});
    peer->close();
  }
  microphoneEnabled_ = false;
  levelTimer_.stop();
  if (onLevel) onLevel(0.0);
  audioSession_.active = false;
}

}  // namespace corvane::voice
