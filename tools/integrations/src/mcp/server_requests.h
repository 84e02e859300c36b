#pragma once

// What the MCP clients answer to the requests a server sends them, and the
// thread the remote transports answer on.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>

#include "corvane/integrations/mcp/ordered_json.h"

namespace corvane::integrations::detail {

// The JSON-RPC answer to a message that is a request of the server (an
// object with a text "method" and an "id" that is not null): an empty
// result for "ping", error -32601 "Method not found" for anything else, as
// the client offers no other capability. Absent for any other message.
inline std::optional<OrderedJSON> answerToServerRequest(const OrderedJSON& message) {
  if (!message.objectValue()) return std::nullopt;
  const OrderedJSON* method = message.member("method");
  const std::string* name = method ? method->stringValue() : nullptr;
  const OrderedJSON* id = message.member("id");
  if (name == nullptr || !id || id->isNull()) return std::nullopt;
  const bool ping = name->compare("ping") == 0;
  OrderedJSON::Object answer{{"jsonrpc", OrderedJSON("2.0")}, {"id", *id}};
  if (ping) {
    answer.emplace_back("result", OrderedJSON(OrderedJSON::Object{}));
  } else {
    answer.emplace_back("error", OrderedJSON::object({{"code", OrderedJSON(-32601)}, {"message", OrderedJSON("Method not found")}}));
  }
  return OrderedJSON(std::move(answer));
}

// Sends the answers to a server's requests in order on a thread of its own
// (started with the first), so that the thread reading a stream never waits
// for a POST. At most kMaxQueued answers wait; more are dropped, as are
// answers whose send fails (the server's request then times out on its
// side). The destructor stops a send under way and joins; declare it after
// everything `send` uses.
class ServerRequestAnswers {
 public:
  using Send = std::function<void(const OrderedJSON& answer, std::stop_token stop)>;
  static constexpr std::size_t kMaxQueued = 64;

  explicit ServerRequestAnswers(Send send) : send_(std::move(send)) {}
  ~ServerRequestAnswers() {
    if (!worker_.joinable()) return;
    worker_.request_stop();
    ready_.notify_all();
    worker_.join();
  }
  ServerRequestAnswers(const ServerRequestAnswers&) = delete;
  ServerRequestAnswers& operator=(const ServerRequestAnswers&) = delete;

  // Answers `message` when it is a server request; true when it was one.
  bool answer(const OrderedJSON& message) {
    std::optional<OrderedJSON> reply = answerToServerRequest(message);
    if (!reply) return false;
    {
      std::lock_guard lock(mutex_);
      if (queue_.size() >= kMaxQueued) return true;
      queue_.push_back(std::move(*reply));
      if (!worker_.joinable()) worker_ = std::jthread([this](std::stop_token stop) { run(stop); });
    }
    ready_.notify_all();
    return true;
  }

 private:
  void run(const std::stop_token& stop) {
    for (;;) {
      OrderedJSON next;
      {
        std::unique_lock lock(mutex_);
        if (!ready_.wait(lock, stop, [&] { return !queue_.empty(); })) return;
        next = std::move(queue_.front());
        queue_.pop_front();
      }
      try {
        send_(next, stop);
      } catch (...) {
        // The server's request goes unanswered; nothing of ours waits on it.
      }
    }
  }

  const Send send_;
  std::mutex mutex_;
  std::condition_variable_any ready_;
  std::deque<OrderedJSON> queue_;
  std::jthread worker_;  // last: ends before the fields it reads
};

}  // namespace corvane::integrations::detail
