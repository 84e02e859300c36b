#include "corvane/integrations/mcp/remote_mcp_connection.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <condition_variable>
#include <future>
#include <mutex>
#include <limits>

#include "corvane/core/cancellation.h"
#include "corvane/core/unicode.h"
#include "corvane/integrations/mcp/sse_parser.h"
#include "jsonrpc_reading.h"
#include "request_deadline.h"
#include "server_requests.h"
#include "tool_listing.h"
#include "mcp_support.h"

namespace corvane::integrations {
namespace {

using detail::RequestDeadline;

// An answer that names its request but cannot be used; it keeps what was
// read, so that a listing can still offer the tools that could be.
class UnusableAnswer : public MCPClientError {
 public:
  UnusableAnswer(const std::string& text, OrderedJSON answer, OrderedJSON::Damage damage)
      : MCPClientError(text), answer_(std::move(answer)), damage_(std::move(damage)) {}
  const OrderedJSON& answer() const noexcept { return answer_; }
  const OrderedJSON::Damage& damage() const noexcept { return damage_; }

 private:
  OrderedJSON answer_;
  OrderedJSON::Damage damage_;
};

using detail::lowered;

std::chrono::milliseconds millis(double seconds) {
  return std::chrono::milliseconds(static_cast<std::int64_t>(seconds * 1000));
}

// JSON-RPC error code as a 64-bit integer, fraction dropped; absent for a
// number that is not finite or does not fit.
std::optional<std::int64_t> errorCode(const OrderedJSON* code) {
  if (!code || !code->numberValue()) return std::nullopt;
  const double value = std::trunc(*code->numberValue());
  if (!std::isfinite(value) || value < -9.2233720368547758e18 || value >= 9.2233720368547758e18) return std::nullopt;
  return static_cast<std::int64_t>(value);
}

OrderedJSON extractResult(const OrderedJSON& answer) {
  if (const OrderedJSON* error = answer.member("error"); error && error->objectValue()) {
    const OrderedJSON* message = error->member("message");
    throw MCPClientError(message && message->stringValue() ? *message->stringValue() : "MCP error",
                         errorCode(error->member("code")));
  }
  if (const OrderedJSON* result = answer.member("result")) return *result;
  return OrderedJSON(OrderedJSON::Object{});
}

}  // namespace

bool isAnswerTo(const OrderedJSON& message, std::int64_t id) {
  if (!message.objectValue() || message.member("method")) return false;
  const OrderedJSON* value = message.member("id");
  if (!value) return false;
  if (value->numberValue()) return value->integerValue() == id;
  if (const std::string* text = value->stringValue()) return *text == std::to_string(id);
  return false;
}

RemoteMCPConnection::RemoteMCPConnection(std::string url, std::map<std::string, std::string> headers,
                                         std::shared_ptr<core::HttpClient> client)
    : url_(std::move(url)),
      headers_(std::move(headers)),
      client_(client ? std::move(client) : std::make_shared<core::HttpClient>()),
      answers_(std::make_unique<detail::ServerRequestAnswers>([this](const OrderedJSON& answer, std::stop_token stop) {
        post(answer, 0, true, Seconds(kCloseTimeout), stop);
      })) {}

RemoteMCPConnection::~RemoteMCPConnection() = default;

std::optional<std::string> RemoteMCPConnection::sessionID() const {
  std::lock_guard lock(mutex_);
  return sessionID_;
}

std::optional<std::string> RemoteMCPConnection::negotiatedVersion() const {
  std::lock_guard lock(mutex_);
  return negotiatedVersion_;
}

bool RemoteMCPConnection::usesLegacyTransport() const {
  std::lock_guard lock(mutex_);
  return legacy_ != nullptr;
}

OrderedJSON RemoteMCPConnection::initialize(Seconds timeout, std::stop_token stop) {
  try {
    return handshake(timeout, stop);
  } catch (const HTTPStatusError& refused) {
    if (refused.status() != 400 && refused.status() != 404 && refused.status() != 405) throw;
  }
  auto legacy = std::make_shared<LegacySSE>(url_, headers_, client_);
  legacy->start(timeout, stop);
  {
    std::lock_guard lock(mutex_);
    legacy_ = std::move(legacy);
  }
  return handshake(timeout, stop);
}

OrderedJSON RemoteMCPConnection::handshake(Seconds timeout, const std::stop_token& stop) {
  const OrderedJSON params = OrderedJSON::object(
      {{"protocolVersion", OrderedJSON(kProtocolVersion)},
       {"capabilities", OrderedJSON(OrderedJSON::Object{})},
       {"clientInfo", OrderedJSON::object({{"name", OrderedJSON(kClientName)}, {"version", OrderedJSON(kClientVersion)}})}});
  OrderedJSON result = request("initialize", params, timeout, false, stop);
  // A version the client does not speak is refused before it is ever sent.
  if (const std::optional<std::string> version = detail::agreedProtocolVersion(result, kProtocolVersion)) {
    std::lock_guard lock(mutex_);
    negotiatedVersion_ = *version;
  }
  notify("notifications/initialized", stop);
  return result;
}

OrderedJSON RemoteMCPConnection::request(const std::string& method, const OrderedJSON& params, Seconds timeout,
                                         bool retry, const std::stop_token& stop) {
  std::int64_t id = 0;
  std::shared_ptr<LegacySSE> legacy;
  {
    std::lock_guard lock(mutex_);
    id = nextID_++;
    legacy = legacy_;
  }
  const OrderedJSON message = OrderedJSON::object({{"jsonrpc", OrderedJSON("2.0")},
                                                   {"id", OrderedJSON(id)},
                                                   {"method", OrderedJSON(method)},
                                                   {"params", params}});
  // A request the caller stops goes on at the server until it is told.
  const auto cancelled = [&] {
    if (method != "initialize") tellCancelled(id);
  };
  if (legacy) {
    try {
      return extractResult(legacy->send(message, id, timeout, stop));
    } catch (const core::CancelledError&) {
      cancelled();
      throw;
    } catch (const HTTPStatusError& failure) {
      // The server forgot the session (404): a new event stream, a new
      // handshake and the request once more; a second loss fails the call.
      if (failure.status() != 404 || method == "initialize") throw;
      if (retry)
        throw MCPClientError("The MCP server lost the session again after one reconnect: " + std::string(failure.what()));
      reconnectLegacy(legacy, timeout, stop);
      return request(method, params, timeout, true, stop);
    }
  }
  OrderedJSON answer;
  try {
    answer = post(message, id, false, timeout, stop);
  } catch (const core::CancelledError&) {
    cancelled();
    throw;
  } catch (const HTTPStatusError& failure) {
    bool recover = false;
    if (failure.status() == 404 && method != "initialize" && !retry) {
      std::lock_guard lock(mutex_);
      if (sessionID_) {
        // The server forgot the session: open a new one and try once more.
        sessionID_.reset();
        recover = true;
      }
    }
    if (!recover) throw;
    handshake(timeout, stop);
    return request(method, params, timeout, true, stop);
  }
  return extractResult(answer);
}

void RemoteMCPConnection::reconnectLegacy(const std::shared_ptr<LegacySSE>& lost, Seconds timeout,
                                          const std::stop_token& stop) {
  {
    std::lock_guard lock(mutex_);
    // Another call has reconnected already: its stream is used.
    if (legacy_ != lost) return;
  }
  lost->fail("The MCP server forgot the session");
  lost->cancelReader();
  auto fresh = std::make_shared<LegacySSE>(url_, headers_, client_);
  fresh->start(timeout, stop);
  {
    std::lock_guard lock(mutex_);
    legacy_ = fresh;
  }
  handshake(timeout, stop);
}

void RemoteMCPConnection::notify(const std::string& method, const std::stop_token& stop,
                                 std::optional<OrderedJSON> params, Seconds timeout) {
  OrderedJSON message = OrderedJSON::object({{"jsonrpc", OrderedJSON("2.0")}, {"method", OrderedJSON(method)}});
  if (params) message = OrderedJSON::object({{"jsonrpc", OrderedJSON("2.0")}, {"method", OrderedJSON(method)},
                                            {"params", std::move(*params)}});
  std::shared_ptr<LegacySSE> legacy;
  {
    std::lock_guard lock(mutex_);
    legacy = legacy_;
  }
  if (legacy) return legacy->post(message, stop);
  post(message, 0, true, timeout, stop);
}

void RemoteMCPConnection::tellCancelled(std::int64_t id) noexcept {
  try {
    // The caller's token has stopped; this notice has a short wait of its own.
    notify("notifications/cancelled", {},
           OrderedJSON::object({{"requestId", OrderedJSON(id)}, {"reason", OrderedJSON("Task stopped")}}),
           Seconds(kCloseTimeout));
  } catch (...) {
    // The server may be gone; the request has failed either way.
  }
}

void RemoteMCPConnection::rememberSession(const core::HttpResponse& response) {
  if (const auto session = response.header("Mcp-Session-Id"); session && !session->empty()) {
    std::lock_guard lock(mutex_);
    sessionID_ = *session;
  }
}

core::HttpRequest RemoteMCPConnection::sessionRequest(const char* method, const char* accept) const {
  core::HttpRequest request;
  request.method = method;
  request.url = url_;
  for (const auto& [name, value] : headers_) detail::setHeader(request.headers, name, value);
  detail::setHeader(request.headers, "Accept", accept);
  std::lock_guard lock(mutex_);
  if (sessionID_) detail::setHeader(request.headers, "Mcp-Session-Id", *sessionID_);
  if (negotiatedVersion_) detail::setHeader(request.headers, "MCP-Protocol-Version", *negotiatedVersion_);
  return request;
}

OrderedJSON RemoteMCPConnection::post(const OrderedJSON& message, std::int64_t id, bool notification, Seconds timeout,
                                      const std::stop_token& stop) {
  core::HttpRequest request = sessionRequest("POST", "application/json, text/event-stream");
  detail::setHeader(request.headers, "Content-Type", "application/json");
  request.body = message.compactText();
  request.maxErrorBodyBytes = kMaxErrorBodyBytes;
  request.connectTimeout = std::min(request.connectTimeout, std::max(millis(timeout.count()), std::chrono::milliseconds(1)));

  // The head and the answer have one time-out each: the race is armed again
  // when the head is in.
  RequestDeadline deadline(stop, timeout);
  bool eventStream = false;
  bool success = false;
  SSEParser parser(kMaxAnswerBytes);
  std::string body;
  std::optional<OrderedJSON> answer;
  // An answer that cannot be used fails the request as it comes (read
  // leniently, so its id is still known) instead of the stream running on
  // to the time-out.
  const auto methodName = [&] {
    const OrderedJSON* method = message.member("method");
    return method && method->stringValue() ? *method->stringValue() : std::string();
  };
  const auto unusable = [&](const OrderedJSON& answered, const OrderedJSON::Damage& damage) {
    return UnusableAnswer("The MCP server's answer to \"" + methodName() + "\" cannot be used: it " +
                              OrderedJSON::describe(damage.faults.front()),
                          answered, damage);
  };
  std::optional<OrderedJSON::Damage> answerDamage;
  const auto take = [&](const std::vector<SSEParser::Event>& events) {
    for (const auto& event : events) {
      detail::IncomingMessage incoming = detail::readIncoming(event.data);
      if (incoming.unreadable) {
        if (!detail::meantAsMessage(event.data)) continue;
        // One that names this request, or names none (this stream answers
        // this request alone), ends it now; one for another id is dropped.
        const bool ours = incoming.ids.empty() ||
                          std::find(incoming.ids.begin(), incoming.ids.end(), id) != incoming.ids.end();
        if (ours) throw MCPClientError("The MCP server's answer to \"" + methodName() + "\" cannot be used: it " +
                                       *incoming.unreadable);
        continue;
      }
      // A server's request is answered at once (ping with an empty result,
      // anything else with "Method not found"); its notifications and
      // answers to other ids are dropped.
      if (answers_->answer(incoming.value)) continue;
      if (isAnswerTo(incoming.value, id)) {
        if (!incoming.damage.empty()) answerDamage = std::move(incoming.damage);
        answer = std::move(incoming.value);
        return true;
      }
    }
    return false;
  };
  core::HttpBodySink sink;
  sink.onHead = [&](const core::HttpResponse& head) {
    rememberSession(head);
    success = head.ok();
    eventStream = lowered(head.header("Content-Type").value_or("")).find("text/event-stream") != std::string::npos;
    deadline.rearm(timeout);
  };
  sink.onData = [&](std::string_view chunk) {
    if (notification || !success) return false;
    if (eventStream) return !take(parser.feed(chunk));
    if (body.size() + chunk.size() > kMaxAnswerBytes)
      throw MCPClientError("The MCP server's answer exceeded the safety limit");
    body.append(chunk);
    return true;
  };

  // An answer's event stream that ends (or breaks off) before the answer,
  // after an event with an id, is resumed once from there: a GET with
  // "Last-Event-ID", after the delay the stream's "retry" asked for.
  const auto resume = [&]() -> OrderedJSON {
    const std::string lastID = parser.lastEventID();
    const std::string ended = "The MCP server's event stream ended before the answer to \"" + methodName() + "\"";
    if (const std::optional<long> retry = parser.retryMillis()) {
      std::mutex pause;
      std::condition_variable_any never;
      std::unique_lock lock(pause);
      never.wait_for(lock, deadline.token(), std::chrono::milliseconds(std::min(*retry, kMaxResumeDelayMillis)),
                     [] { return false; });
      deadline.throwIfStopped();
    }
    core::HttpRequest again = sessionRequest("GET", "text/event-stream");
    detail::setHeader(again.headers, "Last-Event-ID", lastID);
    again.maxErrorBodyBytes = kMaxErrorBodyBytes;
    again.connectTimeout = request.connectTimeout;
    SSEParser resumed(kMaxAnswerBytes);
    bool resumedStream = false;
    core::HttpBodySink resumedSink;
    resumedSink.onHead = [&](const core::HttpResponse& head) {
      resumedStream = head.ok() &&
                      lowered(head.header("Content-Type").value_or("")).find("text/event-stream") != std::string::npos;
      deadline.rearm(timeout);
    };
    resumedSink.onData = [&](std::string_view chunk) { return resumedStream && !take(resumed.feed(chunk)); };
    core::HttpResponse head;
    try {
      head = client_->stream(again, resumedSink, deadline.token());
    } catch (const core::HttpError& failure) {
      if (failure.code() == core::HttpErrorCode::cancelled) deadline.throwIfStopped();
      if (!answer) throw MCPClientError(ended + ", and broke off again when resumed: " + failure.what());
    }
    if (!answer && head.status != 0 && !head.ok())
      throw MCPClientError(ended + " and could not be resumed: " +
                           HTTPStatusError(head.status, utf8WithReplacement(std::string_view(head.body).substr(
                                                            0, std::min(head.body.size(), kMaxErrorBodyBytes))))
                               .what());
    if (answer || (resumedStream && take(resumed.finish()))) {
      if (answerDamage) throw unusable(*answer, *answerDamage);
      return std::move(*answer);
    }
    throw MCPClientError(ended + ", also when resumed once");
  };

  core::HttpResponse response;
  try {
    response = client_->stream(request, sink, deadline.token());
  } catch (const core::HttpError& failure) {
    if (failure.code() == core::HttpErrorCode::cancelled) deadline.throwIfStopped();
    // A stream that broke off after an event with an id is resumed.
    if (!notification && eventStream && success && !answer && !parser.lastEventID().empty() &&
        failure.code() != core::HttpErrorCode::responseTooLarge && failure.code() != core::HttpErrorCode::timedOut)
      return resume();
    throw;
  }
  if (response.status == 0) throw MCPClientError("No HTTP response from the MCP server");
  rememberSession(response);
  if (!response.ok())
    throw HTTPStatusError(response.status, utf8WithReplacement(std::string_view(response.body).substr(
                                               0, std::min(response.body.size(), kMaxErrorBodyBytes))));
  if (notification) return OrderedJSON();
  if (answer || take(parser.finish())) {
    if (answerDamage) throw unusable(*answer, *answerDamage);
    return std::move(*answer);
  }
  const std::string contentType = lowered(response.header("Content-Type").value_or(""));
  if (contentType.find("text/event-stream") != std::string::npos) {
    if (!parser.lastEventID().empty()) return resume();
    throw MCPClientError("The MCP server closed the stream without an answer");
  }
  OrderedJSON::Damage damage;
  OrderedJSON value;
  try {
    value = OrderedJSON::parse(body, damage);
  } catch (const OrderedJSON::ParseError& fault) {
    throw MCPClientError("The MCP server's answer to \"" + methodName() + "\" cannot be used: it is not valid JSON (at byte " +
                         std::to_string(fault.offset()) + ")");
  }
  const OrderedJSON* found = nullptr;
  if (const auto* batch = value.arrayValue()) {
    for (const auto& element : *batch)
      if (isAnswerTo(element, id)) {
        found = &element;
        break;
      }
  } else if (isAnswerTo(value, id)) {
    found = &value;
  }
  if (!found) throw MCPClientError("Unexpected answer from the MCP server");
  if (!damage.empty()) throw unusable(*found, damage);
  return *found;
}

std::vector<MCPToolInfo> RemoteMCPConnection::listTools(Seconds timeout, std::stop_token stop,
                                                        std::vector<std::string>* refused) {
  std::vector<MCPToolInfo> tools;
  int pages = 0;
  OrderedJSON params(OrderedJSON::Object{});
  for (;;) {
    OrderedJSON result;
    OrderedJSON::Damage damage;
    std::string unusable;
    try {
      result = request("tools/list", params, timeout, false, stop);
    } catch (const UnusableAnswer& failure) {
      // Only a result can be partly used; a failure stays one.
      const OrderedJSON* error = failure.answer().member("error");
      const OrderedJSON* value = failure.answer().member("result");
      if ((error && error->objectValue()) || !value) throw;
      result = *value;
      damage = failure.damage();
      unusable = failure.what();
    }
    if (!result.objectValue()) return tools;
    detail::appendListedTools(result, damage, unusable, tools, refused);
    const OrderedJSON* cursor = result.member("nextCursor");
    if (!cursor || !cursor->stringValue() || cursor->stringValue()->empty()) return tools;
    if (++pages == kMaxToolPages) return tools;
    params = OrderedJSON::object({{"cursor", *cursor}});
  }
}

OrderedJSON RemoteMCPConnection::callTool(const std::string& name, const core::JSONValue& arguments, Seconds timeout,
                                          std::stop_token stop) {
  const OrderedJSON converted = arguments.isNull() ? OrderedJSON(OrderedJSON::Object{}) : OrderedJSON(arguments);
  return request("tools/call", OrderedJSON::object({{"name", OrderedJSON(name)}, {"arguments", converted}}), timeout,
                 false, stop);
}

void RemoteMCPConnection::listenForServerRequests() noexcept {
  try {
    {
      std::lock_guard lock(mutex_);
      if (legacy_) return;
    }
    std::lock_guard lock(listenerMutex_);
    if (listener_.joinable()) return;
    // Told once the stream's head is in (or the stream failed), so that the
    // server's requests after this call find the stream open.
    auto headIn = std::make_shared<std::promise<void>>();
    auto told = std::make_shared<std::once_flag>();
    const auto tell = [headIn, told] { std::call_once(*told, [&] { headIn->set_value(); }); };
    std::future<void> opened = headIn->get_future();
    listener_ = std::jthread([this, tell](std::stop_token stop) {
      core::HttpRequest request = sessionRequest("GET", "text/event-stream");
      // A refused stream is not read.
      request.maxErrorBodyBytes = 0;
      SSEParser parser(kMaxAnswerBytes);
      bool open = false;
      core::HttpBodySink sink;
      sink.onHead = [&](const core::HttpResponse& head) {
        open = head.ok() &&
               lowered(head.header("Content-Type").value_or("")).find("text/event-stream") != std::string::npos;
        tell();
      };
      sink.onData = [&](std::string_view chunk) {
        if (!open) return false;
        for (const auto& event : parser.feed(chunk)) {
          detail::IncomingMessage incoming = detail::readIncoming(event.data);
          // Only the server's requests count here; nothing of ours waits on
          // this stream.
          if (!incoming.unreadable) answers_->answer(incoming.value);
        }
        return !stop.stop_requested();
      };
      try {
        client_->stream(request, sink, stop);
      } catch (...) {
        // The stream ended: the calls go on without it.
      }
      tell();
    });
    opened.wait_for(std::chrono::milliseconds(millis(kCloseTimeout)));
  } catch (...) {
    // Without a thread the calls go on; the server's own requests wait.
  }
}

void RemoteMCPConnection::close() noexcept {
  {
    std::lock_guard lock(listenerMutex_);
    if (listener_.joinable()) {
      listener_.request_stop();
      listener_.join();
    }
  }
  std::optional<std::string> session;
  std::shared_ptr<LegacySSE> legacy;
  {
    std::lock_guard lock(mutex_);
    session = sessionID_;
    legacy = legacy_;
  }
  try {
    if (legacy) {
      // Closing is the reason every later request fails, however the
      // stream's reader happens to end once it is stopped.
      legacy->fail("The MCP connection was closed");
      legacy->cancelReader();
      return;
    }
    if (!session) return;
    core::HttpRequest request;
    request.method = "DELETE";
    request.url = url_;
    for (const auto& [name, value] : headers_) detail::setHeader(request.headers, name, value);
    detail::setHeader(request.headers, "Mcp-Session-Id", *session);
    request.timeout = millis(kCloseTimeout);
    request.connectTimeout = millis(kCloseTimeout);
    request.maxResponseBytes = 64 * 1024;
    client_->send(request);
  } catch (...) {
    // The server's side of closing is best effort: its status and any
    // failure change nothing here.
  }
}

}  // namespace corvane::integrations
