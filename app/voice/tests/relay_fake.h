/*
 * Runs a plain WebSocket server on the loopback interface inside the test's own event loop. The
 * first text message of a connection is read as the greeting: its ticket is kept and firstAnswer
 * goes back. Later text messages collect in texts and binary ones in frames, which tests poll
 * until the expected amount has arrived. Through say and drop a test speaks to the latest client
 * or cuts it off.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QWebSocket>
#include <QWebSocketServer>

#include "corvane/core/json_value.h"
#include "voice/protocol/gemini_live.h"

namespace corvane::voice::voicetest {

// The backend's voice relay on 127.0.0.1: takes the ticket, answers as
// told, and keeps what the application sent.
class RelayFake : public QObject {

 public:
  explicit RelayFake(QObject* parent = nullptr) : QObject(parent), server_("relay", QWebSocketServer::NonSecureMode) {
    // Port 0 lets the system pick a free port; url() and trust() read the chosen one back.
    server_.listen(QHostAddress::LocalHost, 0);
    connect(&server_, &QWebSocketServer::newConnection, this, [this] {
      QWebSocket* socket = server_.nextPendingConnection();
      socket->setParent(this);
      client_ = socket;
      origin = socket->request().rawHeader("Origin").toStdString();
      authorization = socket->request().rawHeader("Authorization").toStdString();
      connect(socket, &QWebSocket::textMessageReceived, this, [this](const QString& text) {
        const std::string message = text.toStdString();
        // An empty ticket means the greeting is still to come, so the "?" also marks a greeting
        // without a ticket as received.
        if (ticket.empty()) {
          greeting = core::JSONValue::parse(message);
          ticket = greeting.string("ticket").value_or("?");
          if (!firstAnswer.empty()) client_->sendTextMessage(QString::fromStdString(firstAnswer));
          return;
        }
        texts.push_back(core::JSONValue::parse(message));
      });
      connect(socket, &QWebSocket::binaryMessageReceived, this,
              [this](const QByteArray& frame) { frames.push_back(frame); });
      connect(socket, &QWebSocket::disconnected, this, [this, socket] { closeCode = socket->closeCode(); });
    });
  }

  std::string url() const { return "ws://127.0.0.1:" + std::to_string(server_.serverPort()) + "/voice"; }
  // The trust that names this relay and nothing else.
  RelayTrust trust() const { return RelayTrust{"ws", {"127.0.0.1"}, {}, server_.serverPort()}; }
  void say(const std::string& json) {
    if (client_) client_->sendTextMessage(QString::fromStdString(json));
  }
  void drop() {
    // abort skips the closing handshake, so the client sees a lost connection instead of an
    // orderly close.
    if (client_) client_->abort();
  }
  std::size_t audioBytes() const {
    std::size_t sum = 0;
    for (const auto& frame : frames) sum += static_cast<std::size_t>(frame.size());
    return sum;
  }
  // Stays true after a disconnect, because the socket object lives on as a child of the relay.
  bool connected() const { return client_ != nullptr; }

  // Read when the greeting arrives, so change it before the client connects; empty leaves the
  // greeting unanswered.
  std::string firstAnswer = R"({"type":"ready","model":"relay-model"})";
  std::string ticket;  // "?" when the first message had none
  core::JSONValue greeting;  // the first message
  std::string origin;
  std::string authorization;
  std::vector<core::JSONValue> texts;
  std::vector<QByteArray> frames;
  int closeCode = -1;

 private:
  QWebSocketServer server_;
  QPointer<QWebSocket> client_;
};

}  // namespace corvane::voice::voicetest
