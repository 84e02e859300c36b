#pragma once

#include <chrono>
#include <exception>
#include <stdexcept>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QObject>
#include <QNetworkRequest>
#include <QTimer>

#include "voice/protocol/gemini_live.h"
#include "voice/relay_socket.h"

namespace corvane::voice {

// Why a Gemini conversation ended.
struct GeminiFailure : std::runtime_error {
  // audio: the speaker did not open; microphone: the microphone did not
  // open; noMicrophone: the computer has no microphone at all.
  enum class Kind { audio, context, relay, microphone, noMicrophone };
  explicit GeminiFailure(Kind failureKind)
      : std::runtime_error(failureKind == Kind::audio          ? "voice audio could not start"
                           : failureKind == Kind::context      ? "voice context could not be sent"
                           : failureKind == Kind::microphone   ? "the microphone could not be opened"
                           : failureKind == Kind::noMicrophone ? "no microphone was found"
                                                               : "voice relay refused the conversation"),
        kind(failureKind) {}
  Kind kind;
};

// The socket under a channel failed before the handshake ended: it could
// not connect, broke, or the handshake wait ran out (the socket is then
// closed with code 1001); or the socket's library could not be loaded.
struct GeminiSocketError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A websocket to the backend's voice relay, which holds the Gemini session:
// the one-time ticket first, then audio as binary frames and content and
// tool responses as JSON text; the relay's messages come back as events.
// The direct live channel (gemini_direct_channel.h) is the same socket
// speaking the live service's own messages.
class GeminiRelayChannel : public QObject {
  Q_OBJECT

 public:
  using Opened = std::function<void(std::exception_ptr)>;

  explicit GeminiRelayChannel(QObject* parent = nullptr);
  ~GeminiRelayChannel() override;

  // Opens `url` with the "Origin" header, sends the ticket and waits for the
  // relay's ready message (at most `handshake`; the request's own time-out
  // is 30 s). `opened` is called once.
  void open(const QUrl& url, const QString& origin, const std::string& ticket, Opened opened,
            std::chrono::milliseconds handshake = std::chrono::seconds(30));

  // The time-out of the request that opened the socket.
  std::chrono::milliseconds requestTimeout() const { return requestTimeout_; }

  // After the handshake: each event, then once the end (null on a normal
  // close by this side, else why).
  std::function<void(const GeminiLiveEvent&)> onEvent;
  std::function<void(std::exception_ptr)> onEnd;

  virtual void sendAudio(const core::Bytes& pcm16k);
  virtual void sendContent(const std::vector<relay::Turn>& turns, bool turnComplete);
  virtual void sendToolResponse(const std::string& name, const std::string& id, const std::string& output);
  void close();

 protected:
  // Opens the socket with `request`; `greeting` is sent first and the
  // channel is open once a ready message came back.
  void openRequest(QNetworkRequest request, std::string greeting, Opened opened, std::chrono::milliseconds handshake,
                   std::chrono::milliseconds requestTimeout);
  virtual relay::Message decode(const std::string& text) const;
  virtual void logReady(const relay::Message& ready) const;
  // Sends while open (after the ready message, before the end).
  bool sendText(const std::string& text);

 private:
  void fail(std::exception_ptr error, int closeCode);
  void received(const QString& text);
  void end(std::exception_ptr error);
  // Closes the socket with `code` unless it is (or never was) open.
  void closeSocket(int code);

  // Made by the first open (its library loads then).
  std::unique_ptr<RelaySocket> socket_;
  QTimer watchdog_;
  std::string greeting_;
  Opened opened_;
  std::chrono::milliseconds requestTimeout_{0};
  bool ready_ = false;
  bool closing_ = false;
  bool ended_ = false;
};

}  // namespace corvane::voice
