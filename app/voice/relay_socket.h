#pragma once

#include <functional>
#include <memory>
#include <string>

#include <QByteArray>
#include <QNetworkRequest>
#include <QString>
#include <QtGlobal>

namespace corvane::voice {

// The websocket under a relay channel (gemini_relay_channel.h), made by
// libcorvane_app_voice_socket.so: Qt WebSockets loads with the first
// conversation, not at every start. Calls and events on the thread that
// made it.
class RelaySocket {
 public:
  // The socket's signals; none is called after detach().
  struct Events {
    std::function<void()> connected;
    std::function<void(const QString&)> text;
    std::function<void()> binary;
    std::function<void(const QString& why)> failed;
    std::function<void()> disconnected;
  };

  // The close codes the channel sends (RFC 6455).
  static constexpr int kNormal = 1000;
  static constexpr int kGoingAway = 1001;
  static constexpr int kPolicyViolated = 1008;
  static constexpr int kAbnormalDisconnection = 1006;

  virtual ~RelaySocket() = default;
  virtual void open(const QNetworkRequest& request) = 0;
  virtual void sendText(const QString& text) = 0;
  virtual void sendBinary(const QByteArray& data) = 0;
  // Whether the socket is neither connecting, connected nor closing.
  virtual bool unconnected() const = 0;
  virtual void close(int code) = 0;
  virtual void abort() = 0;
  virtual void detach() = 0;
};

// The table libcorvane_app_voice_socket.so gives.
struct RelaySocketModule {
  std::unique_ptr<RelaySocket> (*makeSocket)(RelaySocket::Events events, qint64 largestMessage);
};

// A socket from the module, loaded on the first call; null when the module
// cannot be loaded, with `problem` naming the library and why.
std::unique_ptr<RelaySocket> makeRelaySocket(RelaySocket::Events events, qint64 largestMessage, std::string& problem);

}  // namespace corvane::voice
