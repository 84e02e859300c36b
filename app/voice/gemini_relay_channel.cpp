/*
 * Runs one voice session over a socket, from handshake to end. openRequest connects and sends the
 * greeting, and the first message received decides the outcome: ready reports success through
 * opened_, anything else fails. From then on events go to onEvent, and the end goes to onEnd.
 * Three flags steer this: ready_ picks which callback hears of a failure, ended_ stops sending and
 * a second end, and closing_ marks a disconnection as wanted. None is set back here, so a channel
 * serves a single session.
 */
#include "voice/gemini_relay_channel.h"

#include <QNetworkRequest>

namespace corvane::voice {

GeminiRelayChannel::GeminiRelayChannel(QObject* parent) : QObject(parent) {
  watchdog_.setSingleShot(true);
  connect(&watchdog_, &QTimer::timeout, this, [this] {
    fail(std::make_exception_ptr(GeminiSocketError("voice relay: the handshake timed out")), RelaySocket::kGoingAway);
  });
}

GeminiRelayChannel::~GeminiRelayChannel() {
  // Cleared first, so nothing that happens during the teardown calls back into an owner.
  onEvent = nullptr;
  onEnd = nullptr;
  opened_ = nullptr;
  if (socket_) {
    socket_->detach();
    socket_->abort();
  }
}

void GeminiRelayChannel::open(const QUrl& url, const QString& origin, const std::string& ticket, Opened opened,
                              std::chrono::milliseconds handshake) {
  QNetworkRequest request(url);
  request.setRawHeader("Origin", origin.toUtf8());
  openRequest(std::move(request), relay::ticketMessage(ticket), std::move(opened), handshake, std::chrono::seconds(30));
}

void GeminiRelayChannel::openRequest(QNetworkRequest request, std::string greeting, Opened opened,
                                     std::chrono::milliseconds handshake, std::chrono::milliseconds requestTimeout) {
  greeting_ = std::move(greeting);
  opened_ = std::move(opened);
  requestTimeout_ = requestTimeout;
  // The timeout is given in milliseconds: the 30 seconds of a relay session become 30000.
  request.setTransferTimeout(static_cast<int>(requestTimeout.count()));
  if (!socket_) {
    RelaySocket::Events events;
    // Reads greeting_ when the connection stands, not when the handler is made, so the text must
    // stay a member until then.
    events.connected = [this] { socket_->sendText(QString::fromStdString(greeting_)); };
    events.text = [this](const QString& text) { received(text); };
    events.binary = [this] {
      // Binary frames from the relay mean nothing, except as a first answer.
      if (!ready_) fail(std::make_exception_ptr(GeminiFailure(GeminiFailure::Kind::relay)), RelaySocket::kPolicyViolated);
    };
    // Once ready, a socket error alone ends nothing; the disconnection does that.
    events.failed = [this](const QString& why) {
      if (!ready_) {
        fail(std::make_exception_ptr(GeminiSocketError("voice relay: " + why.toStdString())),
             RelaySocket::kAbnormalDisconnection);
      }
    };
    events.disconnected = [this] {
      if (!ready_) {
        fail(std::make_exception_ptr(GeminiFailure(GeminiFailure::Kind::relay)), RelaySocket::kNormal);
      } else {
        end(closing_ ? nullptr : std::make_exception_ptr(std::runtime_error("voice relay connection dropped")));
      }
    };
    std::string problem;
    socket_ = makeRelaySocket(std::move(events), static_cast<qint64>(relay::kLargestMessage), problem);
    if (!socket_) {
      // Reported as a socket's failure would be: from the event loop.
      qWarning("Voice relay is unavailable: %s", problem.c_str());
      // The delay lets open return before opened runs, and with this as context the call is
      // dropped if the channel is destroyed first.
      QTimer::singleShot(0, this, [this, problem] {
        fail(std::make_exception_ptr(GeminiSocketError("voice relay: " + problem)), RelaySocket::kNormal);
      });
      return;
    }
  }
  // Covers connecting, the greeting and the first answer together; received stops it when ready
  // arrives.
  watchdog_.start(handshake);
  socket_->open(request);
}

void GeminiRelayChannel::logReady(const relay::Message& ready) const {
  qInfo("Gemini relay ready (%s)", ready.model.value_or("unknown").c_str());
}

relay::Message GeminiRelayChannel::decode(const std::string& text) const { return relay::parse(text); }

bool GeminiRelayChannel::sendText(const std::string& text) {
  if (!ready_ || ended_) return false;
  socket_->sendText(QString::fromStdString(text));
  return true;
}

void GeminiRelayChannel::closeSocket(int code) {
  if (socket_ && !socket_->unconnected()) socket_->close(code);
}

// Before ready the error goes to opened, afterwards to onEnd, so a caller hears of it through one
// of the two.
void GeminiRelayChannel::fail(std::exception_ptr error, int closeCode) {
  watchdog_.stop();
  if (ready_) {
    end(error);
    return;
  }
  // Closing may report the disconnection at once: the first reason wins.
  Opened opened = std::exchange(opened_, nullptr);
  closeSocket(closeCode);
  if (opened) opened(error);
}

void GeminiRelayChannel::received(const QString& text) {
  const auto message = decode(text.toStdString());
  if (!ready_) {
    if (message.kind != relay::Message::Kind::ready) {
      fail(std::make_exception_ptr(GeminiFailure(GeminiFailure::Kind::relay)), RelaySocket::kPolicyViolated);
      return;
    }
    watchdog_.stop();
    // Set before opened runs, so the callback can already send; sendText would drop its text
    // otherwise.
    ready_ = true;
    logReady(message);
    if (auto opened = std::exchange(opened_, nullptr)) opened(nullptr);
    return;
  }
  switch (message.kind) {
    case relay::Message::Kind::event:
      if (onEvent) onEvent(message.event);
      break;
    case relay::Message::Kind::failure:
      // Ended before the socket closes, so the disconnection that follows cannot report a dropped
      // connection over this failure.
      end(std::make_exception_ptr(GeminiFailure(GeminiFailure::Kind::relay)));
      socket_->close(RelaySocket::kNormal);
      break;
    case relay::Message::Kind::ignored:
      // Only the kind's name: the payload stays out of the log.
      if (message.otherKind) qInfo("Gemini message %s", message.otherKind->c_str());
      break;
    case relay::Message::Kind::ready:
      break;
  }
}

void GeminiRelayChannel::end(std::exception_ptr error) {
  // The first end wins: onEnd runs at most once, whichever of a failure, a disconnection or close
  // comes first.
  if (ended_) return;
  ended_ = true;
  // Called through a copy, so the handler may replace or clear onEnd while it runs.
  if (auto handler = onEnd) handler(error);
}

void GeminiRelayChannel::sendAudio(const core::Bytes& pcm16k) {
  if (!ready_ || ended_) return;
  // One call may send several binary frames, in order, as audioFrames divides the samples.
  for (const auto& frame : relay::audioFrames(pcm16k)) {
    socket_->sendBinary(QByteArray(reinterpret_cast<const char*>(frame.data()), static_cast<qsizetype>(frame.size())));
  }
}

void GeminiRelayChannel::sendContent(const std::vector<relay::Turn>& turns, bool turnComplete) {
  if (!ready_ || ended_) return;
  for (const auto& message : relay::contentMessages(turns, turnComplete)) {
    socket_->sendText(QString::fromStdString(message));
  }
}

void GeminiRelayChannel::sendToolResponse(const std::string& name, const std::string& id, const std::string& output) {
  if (!ready_ || ended_) return;
  // toolResponseMessage may give no message, and then nothing is sent.
  if (auto message = relay::toolResponseMessage(id, name, output)) socket_->sendText(QString::fromStdString(*message));
}

void GeminiRelayChannel::close() {
  // Set before the socket closes, because the disconnection may be reported during that call and
  // must count as a normal end, with no error.
  closing_ = true;
  watchdog_.stop();
  closeSocket(RelaySocket::kNormal);
  end(nullptr);
}

}  // namespace corvane::voice
