// Arbitrary bytes as the streamed answer of the local model server to a
// chat request: lines of JSON as the server sends them, read over a real
// loopback connection by the model client and turned into chunks and a
// final answer by the local chat model. The turn must end in chunks
// followed by exactly one final message, or in an AgentError (the server's
// error line) or the HTTP client's error (a line or an answer past its cap):
// nothing else may leave it.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "corvane/agent/model/agent_error.h"
#include "corvane/agent/model/chat_model.h"
#include "corvane/agent/model/model_request.h"
#include "corvane/agent/model/ollama_chat_model.h"
#include "corvane/agent/model/ollama_client.h"
#include "corvane/core/http_client.h"
#include "corvane/core/uuid.h"

namespace {

// One connection at a time on 127.0.0.1: reads a request and answers it
// with the current body, then closes.
class AnswerServer {
 public:
  AnswerServer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(listener_, 8) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      std::abort();
    port_ = ntohs(address.sin_port);
    std::thread([this] { serve(); }).detach();
  }

  int port() const { return port_; }

  void answerWith(std::string_view body) {
    std::lock_guard lock(mutex_);
    body_ = body;
  }

 private:
  void serve() {
    for (;;) {
      const int connection = ::accept(listener_, nullptr, nullptr);
      if (connection < 0) continue;
      readRequest(connection);
      std::string answer;
      {
        std::lock_guard lock(mutex_);
        answer = "HTTP/1.1 200 OK\r\nContent-Type: application/x-ndjson\r\nConnection: close\r\nContent-Length: " +
                 std::to_string(body_.size()) + "\r\n\r\n" + body_;
      }
      std::size_t sent = 0;
      while (sent < answer.size()) {
        const ssize_t n = ::send(connection, answer.data() + sent, answer.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
      }
      ::close(connection);
    }
  }

  // The head, then as many body bytes as it announces.
  static void readRequest(int connection) {
    std::string request;
    char buffer[4096];
    std::size_t expected = std::string::npos;
    while (expected == std::string::npos || request.size() < expected) {
      const ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
      if (n <= 0) return;
      request.append(buffer, static_cast<std::size_t>(n));
      if (expected == std::string::npos) {
        const std::size_t headEnd = request.find("\r\n\r\n");
        if (headEnd == std::string::npos) continue;
        std::size_t bodyLength = 0;
        const std::size_t field = request.find("Content-Length: ");
        if (field != std::string::npos && field < headEnd) bodyLength = std::stoul(request.substr(field + 16));
        expected = headEnd + 4 + bodyLength;
      }
    }
  }

  int listener_ = -1;
  int port_ = 0;
  std::mutex mutex_;
  std::string body_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace agent = corvane::agent;
  static AnswerServer server;
  static const auto client = [] {
    agent::OllamaClient::Options options;
    options.maxLineBytes = 16u << 10;
    options.maxResponseBytes = 1u << 20;
    return std::make_shared<agent::OllamaClient>("http://127.0.0.1:" + std::to_string(server.port()), options);
  }();
  server.answerWith(std::string_view(reinterpret_cast<const char*>(data), size));

  corvane::core::SequenceUuidSource ids;
  const agent::OllamaChatModel model("ollama:llama3", client, 8192, true, true, ids);
  agent::ModelRequest request;
  request.messages = {agent::AgentMessage::human("hallo", "h1")};

  int finals = 0;
  bool chunkAfterFinal = false;
  try {
    model.stream(request, [&](agent::ModelEvent event) {
      if (event.isFinal()) ++finals;
      else if (finals > 0) chunkAfterFinal = true;
    });
    if (finals != 1) std::abort();
  } catch (const agent::AgentError&) {
    if (finals != 0) std::abort();
  } catch (const corvane::core::HttpError&) {
    if (finals != 0) std::abort();
  }
  if (chunkAfterFinal) std::abort();
  return 0;
}
