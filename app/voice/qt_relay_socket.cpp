// The entry of libcorvane_app_voice_socket.so (relay_socket.h): the relay
// channel's websocket through Qt WebSockets.
#include <QWebSocket>

#include <memory>

#include "voice/relay_socket.h"

namespace corvane::voice {
namespace {

// Passes the socket's signals on to the handlers in Events, skipping an empty handler. Every
// connection has context_ as its receiver, which is what lets them all be cut in one call.
class QtRelaySocket final : public RelaySocket {
 public:
  QtRelaySocket(Events events, qint64 largestMessage) : events_(std::move(events)) {
    // A message can come as one frame or spread over several, so the same limit goes to both
    // settings.
    socket_.setMaxAllowedIncomingMessageSize(static_cast<quint64>(largestMessage));
    socket_.setMaxAllowedIncomingFrameSize(static_cast<quint64>(largestMessage));
    QObject::connect(&socket_, &QWebSocket::connected, &context_, [this] {
      if (events_.connected) events_.connected();
    });
    QObject::connect(&socket_, &QWebSocket::textMessageReceived, &context_, [this](const QString& text) {
      if (events_.text) events_.text(text);
    });
    // Only the arrival is passed on; the bytes are dropped.
    QObject::connect(&socket_, &QWebSocket::binaryMessageReceived, &context_, [this](const QByteArray&) {
      if (events_.binary) events_.binary();
    });
    QObject::connect(&socket_, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), &context_,
                     [this](QAbstractSocket::SocketError) {
                       if (events_.failed) events_.failed(socket_.errorString());
                     });
    QObject::connect(&socket_, &QWebSocket::disconnected, &context_, [this] {
      if (events_.disconnected) events_.disconnected();
    });
  }

  void open(const QNetworkRequest& request) override { socket_.open(request); }
  void sendText(const QString& text) override { socket_.sendTextMessage(text); }
  void sendBinary(const QByteArray& data) override { socket_.sendBinaryMessage(data); }
  bool unconnected() const override { return socket_.state() == QAbstractSocket::UnconnectedState; }
  void close(int code) override { socket_.close(static_cast<QWebSocketProtocol::CloseCode>(code)); }
  void abort() override { socket_.abort(); }
  // Ends the events without touching the connection itself: the socket stays in the state it has,
  // and closing it still takes close() or abort().
  void detach() override { socket_.disconnect(&context_); }

 private:
  Events events_;
  // The receiver of the socket's signals; declared before the socket, so the
  // socket (and its last signals) goes first.
  QObject context_;
  QWebSocket socket_;
};

std::unique_ptr<RelaySocket> makeSocket(RelaySocket::Events events, qint64 largestMessage) {
  return std::make_unique<QtRelaySocket>(std::move(events), largestMessage);
}

const RelaySocketModule kModule{&makeSocket};

}  // namespace
}  // namespace corvane::voice

// C linkage keeps the symbol's name unmangled, so makeRelaySocket() can find it by the string
// "corvane_voice_socket_module". The table is a static object of this library and must not be used
// after the library is unloaded.
extern "C" Q_DECL_EXPORT const corvane::voice::RelaySocketModule* corvane_voice_socket_module() {
  return &corvane::voice::kModule;
}
