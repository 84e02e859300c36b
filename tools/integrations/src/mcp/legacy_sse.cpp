/*
 * Carries MCP messages over a long-lived GET event stream and separate POSTs. A reader thread
 * parses the stream; its first usable endpoint event supplies the address that post writes to, and
 * start blocks until that address is known. A request registers a slot in pending_, is posted, and
 * sleeps until the reader fills the slot by id or fails it. mutex_ guards the stream state and
 * pending_, changed_ wakes those waiting on them, and readerMutex_ guards the thread handle. start
 * has to succeed before send, because post throws without an endpoint.
 */
#include "corvane/integrations/mcp/legacy_sse.h"

#include <cctype>
#include <cmath>
#include <limits>

#include "corvane/core/cancellation.h"
#include "corvane/core/curl_library.h"
#include "corvane/integrations/mcp/sse_parser.h"
#include "jsonrpc_reading.h"
#include "request_deadline.h"
#include "server_requests.h"
#include "mcp_support.h"

namespace corvane::integrations {
namespace {

std::string describe(std::int64_t status, const std::string& body) {
  std::string text = "The MCP server answered HTTP " + std::to_string(status);
  if (body.empty()) return text;
  // The first 500 characters (code points) of the body.
  std::size_t end = 0;
  // UTF-8 continuation bytes have the form 10xxxxxx and are carried along with their lead byte, so
  // the cut cannot split a character. A two-byte "é" counts as one.
  for (std::size_t n = 0; n < 500 && end < body.size(); ++n) {
    ++end;
    while (end < body.size() && (static_cast<unsigned char>(body[end]) & 0xC0) == 0x80) ++end;
  }
  return text + ": " + body.substr(0, end);
}

using detail::UrlDeleter;
// Owns a text that libcurl allocated and that has to go back through libcurl's own free, also when
// part returns early.
struct CurlText {
  char* text = nullptr;
  ~CurlText() { core::curlLibrary().free(text); }
};

struct Origin {
  std::string scheme;
  std::optional<std::string> host;
  std::optional<long> port;
  friend bool operator==(const Origin&, const Origin&) = default;
};

using detail::lowered;

std::optional<std::string> part(CURLU* url, CURLUPart which) {
  CurlText text;
  if (core::curlLibrary().urlGet(url, which, &text.text, 0) != CURLUE_OK || !text.text) return std::nullopt;
  return std::string(text.text);
}

Origin originOf(CURLU* url) {
  Origin origin;
  origin.scheme = lowered(part(url, CURLUPART_SCHEME).value_or(""));
  if (auto host = part(url, CURLUPART_HOST)) origin.host = lowered(*host);
  if (auto port = part(url, CURLUPART_PORT)) {
    origin.port = std::stol(*port);
  } else if (origin.scheme == "https") {
    origin.port = 443;
  } else if (origin.scheme == "http") {
    origin.port = 80;
  }
  return origin;
}

using detail::clientFailure;

}  // namespace

HTTPStatusError::HTTPStatusError(std::int64_t status, std::string body)
    : Error(describe(status, body)), status_(status), body_(std::move(body)) {}

// The result slot of one request, shared between send and pending_. Whoever fills it removes it
// from pending_ under the same lock, so a slot is filled at most once, and send's own share keeps
// it alive after that.
struct LegacySSE::Waiting {
  std::optional<OrderedJSON> answer;
  std::optional<MCPStdioConnection::Failure> failure;
};

LegacySSE::LegacySSE(std::string url, std::map<std::string, std::string> headers,
                     std::shared_ptr<core::HttpClient> client)
    : url_(std::move(url)),
      headers_(std::move(headers)),
      client_(std::move(client)),
      answers_(std::make_unique<detail::ServerRequestAnswers>(
          [this](const OrderedJSON& answer, std::stop_token stop) { post(answer, stop); })) {}

LegacySSE::~LegacySSE() { cancelReader(); }

// The caller must not hold mutex_, because the reader takes it on its way out and the join would
// then wait forever. The id check covers a call from the reader itself, which cannot join itself.
// A second caller finds the thread no longer joinable.
void LegacySSE::cancelReader() {
  std::lock_guard lock(readerMutex_);
  reader_.request_stop();
  if (reader_.joinable() && reader_.get_id() != std::this_thread::get_id()) reader_.join();
}

std::optional<std::string> LegacySSE::endpoint() const {
  std::lock_guard lock(mutex_);
  return endpoint_;
}

std::optional<std::string> LegacySSE::sameOriginEndpoint(const std::string& base, std::string_view data) {
  const auto first = data.find_first_not_of(" \t");
  if (first == std::string_view::npos) return std::nullopt;
  const std::string trimmed(data.substr(first, data.find_last_not_of(" \t") - first + 1));
  std::unique_ptr<CURLU, UrlDeleter> baseUrl(core::curlLibrary().url());
  std::unique_ptr<CURLU, UrlDeleter> target(core::curlLibrary().url());
  if (!baseUrl || !target) return std::nullopt;
  if (core::curlLibrary().urlSet(baseUrl.get(), CURLUPART_URL, base.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
    return std::nullopt;
  const auto whole = part(baseUrl.get(), CURLUPART_URL);
  if (!whole || core::curlLibrary().urlSet(target.get(), CURLUPART_URL, whole->c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
    return std::nullopt;
  // Setting a relative text on a handle that holds a URL resolves it.
  if (core::curlLibrary().urlSet(target.get(), CURLUPART_URL, trimmed.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
    return std::nullopt;
  if (!(originOf(baseUrl.get()) == originOf(target.get()))) return std::nullopt;
  return part(target.get(), CURLUPART_URL);
}

void LegacySSE::start(Seconds timeout, std::stop_token stop) {
  detail::RequestDeadline deadline(stop, timeout);
  {
    std::lock_guard lock(readerMutex_);
    reader_ = std::jthread([this](std::stop_token own) { read(own); });
  }
  // The conditions are tested under mutex_ before sleeping, so whatever the reader recorded before
  // this point is not missed.
  std::unique_lock lock(mutex_);
  const std::stop_token token = deadline.token();
  // The stream's head and the endpoint announcement have one time-out each.
  if (changed_.wait(lock, token, [&] { return headStatus_ || endpoint_ || streamEnded_ || refused_; }))
    deadline.rearm(timeout);
  changed_.wait(lock, token, [&] { return endpoint_ || streamEnded_ || refused_; });
  // Tested before streamEnded_, since a refused stream sets both and the HTTP status says more.
  // The error is copied under the lock, which has to be released before cancelReader joins the
  // reader.
  if (refused_) {
    const HTTPStatusError refused = *refused_;
    lock.unlock();
    cancelReader();
    throw refused;
  }
  // An endpoint counts even when the stream has ended since; the next send then raises the
  // recorded failure.
  if (endpoint_) return;
  if (streamEnded_) {
    lock.unlock();
    cancelReader();
    throw MCPClientError("The MCP server did not announce its message endpoint");
  }
  // The time-out or the caller: this transport is not used further.
  lock.unlock();
  cancelReader();
  deadline.throwIfStopped();
  throw MCPClientError("Request timed out");
}

void LegacySSE::read(std::stop_token stop) {
  core::HttpRequest request;
  request.method = "GET";
  request.url = url_;
  for (const auto& [name, value] : headers_) detail::setHeader(request.headers, name, value);
  detail::setHeader(request.headers, "Accept", "text/event-stream");
  request.idleTimeout = std::chrono::milliseconds(static_cast<std::int64_t>(kStreamIdleTimeout * 1000));
  // A refused stream is not read.
  request.maxErrorBodyBytes = 0;

  SSEParser parser;
  bool success = false;
  core::HttpBodySink sink;
  sink.onHead = [&](const core::HttpResponse& head) {
    success = head.ok();
    {
      std::lock_guard lock(mutex_);
      // Lets start finish its first wait and give the endpoint announcement a fresh time-out.
      headStatus_ = head.status;
    }
    changed_.notify_all();
  };
  sink.onData = [&](std::string_view chunk) {
    if (!success) return false;
    for (const auto& event : parser.feed(chunk)) handleEvent(event.name, event.data);
    return !stop.stop_requested();
  };
  std::optional<MCPStdioConnection::Failure> ended;
  try {
    const core::HttpResponse response = client_->stream(request, sink, stop);
    if (!response.ok()) {
      {
        std::lock_guard lock(mutex_);
        refused_ = HTTPStatusError(response.status, "");
      }
      ended = clientFailure(describe(response.status, ""));
    } else {
      // Events the parser gives at the end are handled before failWith runs, so an answer among
      // them still reaches its request.
      for (const auto& event : parser.finish()) handleEvent(event.name, event.data);
      ended = clientFailure("The MCP server closed the event stream");
    }
  } catch (const core::HttpError& failure) {
    ended = failure.code() == core::HttpErrorCode::cancelled ? clientFailure("The MCP connection was closed")
                                                             : clientFailure(failure.what());
  } catch (const std::exception& failure) {
    ended = clientFailure(failure.what());
  }
  // Each way through the try block above has set ended. Failing the requests before setting
  // streamEnded_ means that whoever sees the end also finds failure_ set.
  failWith(*ended);
  {
    std::lock_guard lock(mutex_);
    streamEnded_ = true;
  }
  changed_.notify_all();
}

void LegacySSE::handleEvent(const std::string& name, const std::string& data) {
  if (name == "endpoint") {
    const auto resolved = sameOriginEndpoint(url_, data);
    // An unusable address is ignored, and start goes on waiting for another announcement until its
    // time-out.
    if (!resolved) return;
    {
      std::lock_guard lock(mutex_);
      // Only the first announced address is ever used.
      if (endpoint_) return;
      endpoint_ = *resolved;
    }
    changed_.notify_all();
    return;
  }
  // Read leniently: an answer that cannot be used still names its request,
  // which then fails at once instead of waiting out its time-out.
  detail::IncomingMessage incoming = detail::readIncoming(data);
  if (!incoming.unreadable) return handleMessage(incoming.value, incoming.damage);
  if (!detail::meantAsMessage(data)) return;
  if (incoming.ids.empty()) {
    // Nothing tells which request it answers: every one waiting fails.
    failWith(clientFailure("The MCP server sent a message that cannot be read: it " + *incoming.unreadable));
    return;
  }
  {
    std::lock_guard lock(mutex_);
    for (const std::int64_t id : incoming.ids) {
      const auto it = pending_.find(id);
      // An id that is no longer waited for, because it was answered or given up, is passed over.
      if (it == pending_.end()) continue;
      it->second->failure = clientFailure("The MCP server's answer cannot be used: it " + *incoming.unreadable);
      pending_.erase(it);
    }
  }
  changed_.notify_all();
}

void LegacySSE::handleMessage(const OrderedJSON& message, const OrderedJSON::Damage& damage) {
  // A server's request is answered at once, from the answering thread.
  if (answers_->answer(message)) return;
  // A message with a method is a notification or a request, so its id must not be matched against
  // our own requests.
  if (!message.objectValue() || message.member("method")) return;
  const auto id = detail::answerID(message);
  if (!id) return;
  {
    std::lock_guard lock(mutex_);
    const auto it = pending_.find(*id);
    if (it == pending_.end()) return;
    // An answer with damaged parts is not handed on in part; its request fails with the first
    // fault named.
    if (damage.empty()) {
      it->second->answer = message;
    } else {
      it->second->failure =
          clientFailure("The MCP server's answer cannot be used: it " + OrderedJSON::describe(damage.faults.front()));
    }
    pending_.erase(it);
  }
  changed_.notify_all();
}

void LegacySSE::fail(const std::string& message) { failWith(clientFailure(message)); }

void LegacySSE::failWith(MCPStdioConnection::Failure failure) {
  {
    std::lock_guard lock(mutex_);
    // The first failure is kept and refuses later sends, while the requests waiting now get the
    // present one. This also holds for an unreadable message without ids, which leaves the stream
    // itself open.
    if (!failure_) failure_ = failure;
    for (auto& [id, waiting] : pending_) waiting->failure = failure;
    pending_.clear();
  }
  changed_.notify_all();
}

void LegacySSE::post(const OrderedJSON& message, std::stop_token stop) {
  // endpoint() copies the address under mutex_, so the lock is free during the POST and the reader
  // can go on delivering.
  std::optional<std::string> target = endpoint();
  if (!target) throw MCPClientError("No MCP message endpoint");
  core::HttpRequest request;
  request.method = "POST";
  request.url = *target;
  for (const auto& [name, value] : headers_) detail::setHeader(request.headers, name, value);
  detail::setHeader(request.headers, "Content-Type", "application/json");
  request.body = message.compactText();
  request.timeout = std::chrono::milliseconds(static_cast<std::int64_t>(kPostTimeout * 1000));
  // The answer travels on the event stream; what the POST answers is only
  // kept for an error message.
  request.maxResponseBytes = kMaxErrorBodyBytes;
  request.maxErrorBodyBytes = kMaxErrorBodyBytes;
  core::HttpBodySink sink;
  sink.onData = [](std::string_view) { return false; };
  core::HttpResponse response;
  try {
    response = client_->stream(request, sink, stop);
  } catch (const core::HttpError& failure) {
    // Only a cancellation asked for through stop becomes CancelledError; other transport errors
    // keep their type.
    if (failure.code() == core::HttpErrorCode::cancelled && stop.stop_requested()) throw core::CancelledError();
    throw;
  }
  if (!response.ok())
    throw HTTPStatusError(response.status, utf8WithReplacement(std::string_view(response.body).substr(
                                               0, std::min(response.body.size(), kMaxErrorBodyBytes))));
}

OrderedJSON LegacySSE::send(const OrderedJSON& message, std::int64_t id, Seconds timeout, std::stop_token stop) {
  detail::RequestDeadline deadline(stop, timeout);
  auto waiting = std::make_shared<Waiting>();
  {
    // Registered before the POST, because the answer may arrive on the stream before the POST
    // returns. Testing failure_ under the same lock keeps failWith from running in between and
    // leaving a slot that nobody fills.
    std::lock_guard lock(mutex_);
    if (failure_) failure_->raise();
    pending_[id] = waiting;
  }
  const auto forget = [&] {
    std::lock_guard lock(mutex_);
    // The slot is compared as well as the id, so a newer request under the same id is not removed.
    if (auto it = pending_.find(id); it != pending_.end() && it->second == waiting) pending_.erase(it);
  };
  try {
    post(message, deadline.token());
  } catch (const core::CancelledError&) {
    forget();
    deadline.throwIfStopped();
    throw;
  } catch (...) {
    forget();
    throw;
  }
  std::unique_lock lock(mutex_);
  const std::stop_token token = deadline.token();
  changed_.wait(lock, token, [&] { return waiting->answer || waiting->failure; });
  // Looked at before the stop, so an answer that arrived together with the time-out is still
  // returned.
  if (waiting->answer) return std::move(*waiting->answer);
  if (waiting->failure) waiting->failure->raise();
  // Stopped: a later answer for this id is dropped.
  if (auto it = pending_.find(id); it != pending_.end() && it->second == waiting) pending_.erase(it);
  lock.unlock();
  deadline.throwIfStopped();
  throw MCPClientError("Request timed out");
}

}  // namespace corvane::integrations
