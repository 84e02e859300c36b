/*
 * Runs an MCP server as a child process and exchanges JSON-RPC messages with it, one per line. A
 * caller's thread registers its request, queues the text and waits on changed_, while a writer
 * thread drains the queue into the child's input. Output is cut into lines, and dispatch matches
 * each answer to its request by id. A watcher thread fails whatever is still open once the process
 * ends. mutex_ guards the state these threads share, and start has to run before other requests,
 * since it launches the process.
 */
#include "corvane/integrations/mcp/mcp_stdio_connection.h"

#include <signal.h>

#include <cerrno>
#include <cmath>
#include <cstring>

#include "corvane/commands/child_process.h"
#include "corvane/core/cancellation.h"
#include "corvane/core/secret_names.h"
#include "corvane/core/unicode.h"
#include "jsonrpc_reading.h"
#include "server_requests.h"
#include "tool_listing.h"
#include "mcp_support.h"

namespace corvane::integrations {

namespace {

// Lower bound for a request's wait, so a zero or negative time-out still gives the server 10 ms.
constexpr auto kShortestTimeout = std::chrono::milliseconds(10);

// Without an id the message is a notification, which gets no answer.
OrderedJSON message(std::optional<OrderedJSON> id, const std::string& method, const std::optional<OrderedJSON>& params) {
  OrderedJSON::Object members{{"jsonrpc", OrderedJSON("2.0")}};
  if (id) members.emplace_back("id", std::move(*id));
  members.emplace_back("method", OrderedJSON(method));
  if (params) members.emplace_back("params", *params);
  return OrderedJSON(std::move(members));
}


// White space other than line breaks: a line of only these is empty.
bool blankLine(std::string_view line) {
  std::size_t i = 0;
  while (i < line.size()) {
    const auto c = static_cast<unsigned char>(line[i]);
    if (c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f') {
      ++i;
      continue;
    }
    // U+00A0 and the U+2000 block of space separators, U+3000.
    if (c == 0xC2 && i + 1 < line.size() && static_cast<unsigned char>(line[i + 1]) == 0xA0) {
      i += 2;
      continue;
    }
    // E2 80 80 to E2 80 8A are U+2000 to U+200A, and E2 80 AF is U+202F.
    if (c == 0xE2 && i + 2 < line.size() && static_cast<unsigned char>(line[i + 1]) == 0x80 &&
        (static_cast<unsigned char>(line[i + 2]) <= 0x8A || static_cast<unsigned char>(line[i + 2]) == 0xAF)) {
      i += 3;
      continue;
    }
    if (c == 0xE3 && i + 2 < line.size() && static_cast<unsigned char>(line[i + 1]) == 0x80 &&
        static_cast<unsigned char>(line[i + 2]) == 0x80) {
      i += 3;
      continue;
    }
    return false;
  }
  return true;
}

// Rounds to whole seconds for error texts: 2.5 becomes "3" and 0.4 becomes "0".
std::string secondsText(double seconds) { return std::to_string(static_cast<long long>(std::round(seconds))); }

// Names only the first fault. The damage must hold at least one, so callers test empty()
// beforehand.
std::string unusableAnswer(const std::string& method, const OrderedJSON::Damage& damage) {
  return "The MCP server's answer to \"" + method + "\" cannot be used: it " +
         OrderedJSON::describe(damage.faults.front());
}

}  // namespace

bool MCPToolInfo::readOnly() const {
  // Absent annotations, a missing hint or one that is not a boolean all count as not read-only;
  // the server has to say true outright.
  if (!annotations || !annotations->objectValue()) return false;
  const OrderedJSON* hint = annotations->member("readOnlyHint");
  return hint && hint->kind() == OrderedJSON::Kind::boolean && hint->asBool();
}

// One request waiting for its answer; done once, under the connection's lock.
struct MCPStdioConnection::Waiting {
  bool done = false;
  OrderedJSON result;
  // Filled only for an answer without a failure; see the end of dispatch.
  OrderedJSON::Damage damage;
  std::optional<Failure> failure;
};

void MCPStdioConnection::Failure::raise() const {
  // Cancellation takes precedence: the message and code are then dropped, and callers can tell it
  // from an error by its type.
  if (cancelled) throw core::CancelledError();
  throw MCPClientError(message, code);
}

namespace {

using detail::clientFailure;

}  // namespace

MCPStdioConnection::MCPStdioConnection(Launch launch) : launch_(std::move(launch)) {}

MCPStdioConnection::~MCPStdioConnection() {
  // The kill comes first because the watcher sits in waitForExit and could not be joined while the
  // process lives. Both threads hold a bare pointer to the child, so child_ is released only after
  // both joins.
  if (child_) child_->signal(SIGKILL);
  if (exitWatcher_.joinable()) exitWatcher_.join();
  // With the process gone a write under way fails, so the writer is free.
  if (writer_.joinable()) {
    writer_.request_stop();
    writer_.join();
  }
  child_.reset();
}

void MCPStdioConnection::setNotificationHandler(NotificationHandler handler) {
  std::lock_guard lock(mutex_);
  notificationHandler_ = std::move(handler);
}

void MCPStdioConnection::setExitHandler(ExitHandler handler) {
  std::lock_guard lock(mutex_);
  exitHandler_ = std::move(handler);
}

void MCPStdioConnection::launchProcess() {
  {
    std::lock_guard lock(mutex_);
    // Nothing clears pid_ after an exit, so a connection launches its process at most once. After
    // a failed spawn both are still unset, and a launch can be tried again.
    if (pid_ != 0 || child_) throw MCPClientError("Server already running");
  }
  std::unique_ptr<commands::ChildProcess> child;
  try {
    child = commands::ChildProcess::spawn(
        launch_.executable, launch_.arguments, launch_.environment, launch_.workingDirectory,
        [this](commands::ChildProcess::Stream stream, std::string_view chunk) {
          onOutput(stream == commands::ChildProcess::Stream::out ? 1 : 2, chunk);
        },
        {}, true);
  } catch (const commands::SpawnError& e) {
    // "spawn <path> failed: <reason>" -> the system's reason.
    std::string reason = e.what();
    // The last ": " is used, so a path that contains one does not spoil the reason: "spawn /opt/a:
    // b failed: Permission denied" gives "Permission denied".
    if (const auto colon = reason.rfind(": "); colon != std::string::npos) reason = reason.substr(colon + 2);
    const auto slash = launch_.executable.rfind('/');
    const std::string name = slash == std::string::npos ? launch_.executable : launch_.executable.substr(slash + 1);
    throw MCPClientError("Could not start " + name + ": " + reason);
  }
  {
    std::lock_guard lock(mutex_);
    pid_ = child->pid();
    child_ = std::move(child);
  }
  // Both threads read child_ once as they begin, so they may start only after it is set.
  exitWatcher_ = std::jthread([this] { watchExit(); });
  writer_ = std::jthread([this](std::stop_token stop) { writeLoop(stop); });
}

// Does the handshake in its fixed order: the initialized notification goes out only after the
// initialize answer has arrived and agreedProtocolVersion has let it pass. The time-out applies to
// the request and to the notification separately, so the two together can take about twice as
// long.
OrderedJSON MCPStdioConnection::start(Seconds timeout, std::stop_token stop) {
  launchProcess();
  OrderedJSON params = OrderedJSON::object(
      {{"protocolVersion", OrderedJSON(kProtocolVersion)},
       {"capabilities", OrderedJSON::object({{"tools", OrderedJSON(OrderedJSON::Object{})}})},
       {"clientInfo", OrderedJSON::object({{"name", OrderedJSON("velmora-desktop")}, {"version", OrderedJSON("1.0.0")}})}});
  OrderedJSON result = request("initialize", params, timeout, stop);
  detail::agreedProtocolVersion(result, kProtocolVersion);
  notifyWithin("notifications/initialized", std::nullopt, timeout);
  return result;
}

// One message for the server's input and how its write went.
struct MCPStdioConnection::Outgoing {
  std::string bytes;
  std::optional<std::int64_t> requestID;  // a request of ours fails with its write
  // Set by writeLoop under the lock; error stays empty when the write succeeded.
  bool done = false;
  std::optional<std::string> error;
};

std::shared_ptr<MCPStdioConnection::Outgoing> MCPStdioConnection::queue(const OrderedJSON& value,
                                                                        std::optional<std::int64_t> requestID) {
  auto item = std::make_shared<Outgoing>();
  // Serialised before the lock is taken, so a large message does not hold up the other threads.
  // The line break added next is what ends the message for the server.
  item->bytes = value.compactText();
  item->bytes += '\n';
  item->requestID = requestID;
  std::lock_guard lock(mutex_);
  if (!child_ || inputClosing_) throw MCPClientError("Server not running");
  // The message being written has already left both counts, so these limits cover what waits
  // behind it. A server that stops reading thus makes callers fail here instead of letting the
  // queue grow without end.
  if (outbox_.size() >= kMaxQueuedMessages || outboxBytes_ + item->bytes.size() > kMaxQueuedInputBytes)
    throw MCPClientError("Could not write to the MCP server: it does not read its input");
  outboxBytes_ += item->bytes.size();
  outbox_.push_back(item);
  writable_.notify_all();
  return item;
}

// Running out of time ends only the wait: the item stays queued and may still be written later.
void MCPStdioConnection::awaitWritten(const std::shared_ptr<Outgoing>& item, Seconds timeout) {
  std::unique_lock lock(mutex_);
  if (!changed_.wait_for(lock, std::chrono::duration_cast<std::chrono::steady_clock::duration>(timeout),
                         [&] { return item->done; }))
    throw MCPClientError("Could not write to the MCP server: it does not read its input");
  if (item->error) throw MCPClientError(*item->error);
}

void MCPStdioConnection::writeLoop(std::stop_token stop) {
  commands::ChildProcess* child = nullptr;
  {
    std::lock_guard lock(mutex_);
    child = child_.get();
  }
  for (;;) {
    std::shared_ptr<Outgoing> item;
    {
      std::unique_lock lock(mutex_);
      // Wakes for a message, for closing input or for a stop request. With inputClosing_ set and
      // messages left, the loop goes on writing, and it closes the input only when the queue is
      // empty.
      writable_.wait(lock, stop, [&] { return !outbox_.empty() || inputClosing_; });
      if (stop.stop_requested()) {
        // Each message left is marked done with an error, so a caller in awaitWritten wakes now
        // rather than at its time-out.
        for (const auto& left : outbox_) {
          left->done = true;
          left->error = "Server not running";
        }
        outbox_.clear();
        outboxBytes_ = 0;
        changed_.notify_all();
        return;
      }
      if (outbox_.empty()) {
        // Whatever was queued before the stop has been written first.
        lock.unlock();
        child->closeInput();
        lock.lock();
        inputClosed_ = true;
        changed_.notify_all();
        return;
      }
      item = outbox_.front();
      outbox_.pop_front();
      outboxBytes_ -= item->bytes.size();
    }
    // Cleared so that an old value is not reported as the cause of this write; if it is still 0
    // after a failure, EPIPE stands in.
    errno = 0;
    std::optional<std::string> error;
    if (!child->writeInput(item->bytes)) {
      const int code = errno != 0 ? errno : EPIPE;
      error = std::string("Could not write to the MCP server: ") + std::strerror(code);
    }
    {
      std::lock_guard lock(mutex_);
      item->done = true;
      item->error = error;
      changed_.notify_all();
    }
    // failOne locks mutex_ itself, so it runs after the block above. A message without a request
    // id reports its error only through the item.
    if (error && item->requestID) failOne(*item->requestID, clientFailure(*error));
  }
}

void MCPStdioConnection::notifyWithin(const std::string& method, const std::optional<OrderedJSON>& params,
                                      Seconds timeout) {
  // Waits until the bytes are written, not for any reaction of the server.
  awaitWritten(queue(message(std::nullopt, method, params)), timeout);
}

// Ends one request early. False means it was no longer in flight, so an answer or another failure
// got there first and nothing changes.
bool MCPStdioConnection::failOne(std::int64_t id, Failure failure) {
  std::lock_guard lock(mutex_);
  if (!inFlight_.count(id)) return false;
  const auto it = pending_.find(id);
  // In flight but not yet pending: exchange has taken the id and not yet registered its Waiting.
  // The failure is parked under the id, and exchange raises it when it gets there.
  if (it == pending_.end()) {
    abandoned_[id] = std::move(failure);
    return true;
  }
  inFlight_.erase(id);
  it->second->done = true;
  it->second->failure = std::move(failure);
  pending_.erase(it);
  changed_.notify_all();
  return true;
}

void MCPStdioConnection::failAll(const Failure& failure) {
  std::lock_guard lock(mutex_);
  for (auto& [id, waiting] : pending_) {
    waiting->done = true;
    waiting->failure = failure;
  }
  // Has to run before pending_ is cleared, because the test against it picks out the ids that have
  // no Waiting yet. Afterwards every id would look like one of those.
  for (const std::int64_t id : inFlight_)
    if (!pending_.count(id)) abandoned_[id] = failure;
  pending_.clear();
  inFlight_.clear();
  changed_.notify_all();
}

// The strict form of exchange: damage anywhere in the answer fails the request. listTools calls
// exchange directly, so that a damaged page can still yield tools.
OrderedJSON MCPStdioConnection::request(const std::string& method, const std::optional<OrderedJSON>& params,
                                        Seconds timeout, std::stop_token stop) {
  Answer answer = exchange(method, params, timeout, stop);
  if (!answer.damage.empty()) throw MCPClientError(unusableAnswer(method, answer.damage));
  return std::move(answer.result);
}

MCPStdioConnection::Answer MCPStdioConnection::exchange(const std::string& method,
                                                        const std::optional<OrderedJSON>& params, Seconds timeout,
                                                        std::stop_token stop) {
  if (stop.stop_requested()) throw core::CancelledError();
  std::int64_t id = 0;
  {
    std::lock_guard lock(mutex_);
    // failure_ lasts: once an overflow, an unreadable message or stop has set it, each later
    // request fails here with the same error.
    if (failure_) failure_->raise();
    if (!runningLocked()) throw MCPClientError("Server not running");
    id = ++nextID_;
    // Entered under the same lock as the checks above, so a failAll that comes before the request
    // is registered still finds the id.
    inFlight_.insert(id);
  }
  // A double holds whole numbers exactly up to 2^53, so the id comes back unchanged.
  const OrderedJSON outgoing = message(OrderedJSON(static_cast<double>(id)), method, params);
  auto waiting = std::make_shared<Waiting>();
  {
    std::lock_guard lock(mutex_);
    if (const auto it = abandoned_.find(id); it != abandoned_.end()) {
      const Failure failure = it->second;
      abandoned_.erase(it);
      inFlight_.erase(id);
      failure.raise();
    }
    pending_[id] = waiting;
  }
  // A refused message ends the request through failOne instead of throwing from here. That clears
  // the id from both maps, and the wait below returns at once with the error.
  try {
    queue(outgoing, id);
  } catch (const MCPClientError& e) {
    failOne(id, clientFailure(e.message()));
  }
  // The time runs from the moment the message is queued, so waiting behind other messages counts
  // against it.
  const auto wait = std::max<std::chrono::steady_clock::duration>(
      std::chrono::duration_cast<std::chrono::steady_clock::duration>(timeout), kShortestTimeout);
  const auto deadline = std::chrono::steady_clock::now() + wait;
  bool finished = false;
  {
    std::unique_lock lock(mutex_);
    finished = changed_.wait_until(lock, stop, deadline, [&] { return waiting->done; });
  }
  if (!finished) {
    if (stop.stop_requested()) {
      // The server is told of the cancellation only if the request was still open; one that has
      // just been answered needs no notice.
      if (failOne(id, Failure{true, "cancelled", std::nullopt})) {
        try {
          queue(message(std::nullopt, "notifications/cancelled",
                        OrderedJSON::object({{"requestId", OrderedJSON(static_cast<double>(id))},
                                             {"reason", OrderedJSON("Task stopped")}})));
        } catch (const std::exception&) {
          // The server may be gone; the request fails either way.
        }
      }
    } else {
      // An answer that arrives after this finds no pending entry, and dispatch drops it.
      failOne(id, clientFailure("MCP request \"" + method + "\" timed out after " + secondsText(timeout.count()) + " seconds"));
    }
  }
  // dispatch takes the request out of both maps before it sets done, so failOne may find nothing
  // while the answer is still being filled in. This wait covers that gap and needs no deadline.
  std::unique_lock lock(mutex_);
  // A failure may have come between the wait and here; take whichever ended it.
  changed_.wait(lock, [&] { return waiting->done; });
  if (waiting->failure) waiting->failure->raise();
  return Answer{std::move(waiting->result), std::move(waiting->damage)};
}

void MCPStdioConnection::onOutput(int stream, std::string_view chunk) {
  if (stream == 2) {
    std::lock_guard lock(mutex_);
    stderrData_.append(chunk);
    // Keeps the newest bytes. The cut may fall inside a character, which stderrText then replaces.
    if (stderrData_.size() > kKeptStderrBytes) stderrData_.erase(0, stderrData_.size() - kKeptStderrBytes);
    return;
  }
  std::vector<std::string> lines;
  bool overflow = false;
  {
    std::lock_guard lock(mutex_);
    buffer_.append(chunk);
    // Tested before the split, so the limit covers the kept remainder plus the whole new chunk,
    // complete lines included.
    if (buffer_.size() > kMaxBufferedOutput) {
      buffer_.clear();
      overflow = true;
    } else {
      // Takes out the finished lines and keeps the rest for the next chunk: with {"a":1}, a line
      // break and {"b" in the buffer, the first part becomes a line and {"b" stays.
      std::size_t from = 0;
      for (;;) {
        const auto newline = buffer_.find('\n', from);
        if (newline == std::string::npos) break;
        lines.emplace_back(buffer_.substr(from, newline - from));
        from = newline + 1;
      }
      buffer_.erase(0, from);
    }
  }
  if (overflow) {
    const Failure error = clientFailure("MCP stdio output exceeded the safety limit");
    commands::ChildProcess* child = nullptr;
    bool running = false;
    {
      std::lock_guard lock(mutex_);
      // Set before failAll so that no request slips between: one that started earlier is in
      // inFlight_ and fails there, and one that starts later meets failure_.
      failure_ = error;
      child = child_.get();
      running = runningLocked();
    }
    // Comes before the kill, so the open requests report the overflow and not the exit code that
    // follows from it.
    failAll(error);
    if (running && child) child->signal(SIGKILL);
    return;
  }
  // Handled without the lock, because dispatch and failOne take mutex_ themselves.
  for (const std::string& line : lines) {
    if (blankLine(line)) continue;
    // Read leniently: an answer with bad UTF-8 or too deep nesting must
    // still reach its request, which fails at once instead of waiting out
    // its time-out.
    detail::IncomingMessage incoming = detail::readIncoming(line);
    if (incoming.unreadable) {
      // A line that meantAsMessage turns down is skipped, so stray text in the output fails no
      // request.
      if (!detail::meantAsMessage(line)) continue;
      rejectUnreadable(*incoming.unreadable, incoming.ids);
      continue;
    }
    dispatch(incoming.value, std::move(incoming.damage));
  }
}

void MCPStdioConnection::rejectUnreadable(const std::string& fault, const std::vector<std::int64_t>& ids) {
  if (!ids.empty()) {
    // The requests it names fail; an answer to one no longer waited for
    // changes nothing.
    for (const std::int64_t id : ids) failOne(id, clientFailure("The MCP server's answer cannot be used: it " + fault));
    return;
  }
  // Nothing tells which request it answers: none can be trusted to get its
  // own answer, so the server is taken as faulty.
  const Failure error = clientFailure("The MCP server sent a message that cannot be read: it " + fault);
  {
    std::lock_guard lock(mutex_);
    // The first lasting failure is kept, as later ones tend to follow from it. The process is not
    // signalled here, but no new request is accepted.
    if (!failure_) failure_ = error;
  }
  failAll(error);
}

// Sorts a message by its members, and the order matters: requests of the server carry a method and
// an id, so they are taken out before notifications, which are known by their method alone. Only
// what has no method is read as an answer.
void MCPStdioConnection::dispatch(const OrderedJSON& incoming, OrderedJSON::Damage damage) {
  if (!incoming.objectValue()) return;
  const OrderedJSON* methodValue = incoming.member("method");
  const std::string* method = methodValue && methodValue->kind() == OrderedJSON::Kind::string ? &methodValue->asString() : nullptr;
  const OrderedJSON* id = incoming.member("id");
  if (std::optional<OrderedJSON> answer = detail::answerToServerRequest(incoming)) {
    // A request of the server: only ping is answered with a result.
    try {
      // Queued without waiting for the write, so reading goes on even when the server is not
      // taking input.
      queue(*answer);
    } catch (const std::exception&) {
      // Not written when the server does not read what it asked for.
    }
    return;
  }
  if (method) {
    // Parameters that could not be read are not passed on as if they could.
    if (!damage.empty()) return;
    NotificationHandler handler;
    {
      std::lock_guard lock(mutex_);
      // Copied under the lock and called outside it, so a handler can call methods that lock
      // mutex_ without a deadlock.
      handler = notificationHandler_;
    }
    if (handler) {
      const OrderedJSON* params = incoming.member("params");
      handler(*method, params ? std::optional<OrderedJSON>(*params) : std::nullopt);
    }
    return;
  }
  if (!id) return;
  const auto number = detail::answerID(incoming);
  if (!number) return;
  std::shared_ptr<Waiting> waiting;
  {
    std::lock_guard lock(mutex_);
    inFlight_.erase(*number);
    // Whoever removes the entry from pending_ completes the request. A late or repeated answer
    // finds none and ends here, so done is set once.
    const auto it = pending_.find(*number);
    if (it == pending_.end()) return;
    waiting = it->second;
    pending_.erase(it);
  }
  std::optional<Failure> error;
  OrderedJSON result;
  // "error": null counts as no error, and the result is then read as usual.
  if (const OrderedJSON* failed = incoming.member("error"); failed && !failed->isNull()) {
    if (!failed->objectValue()) {
      error = clientFailure("MCP request failed");
    } else {
      const OrderedJSON* text = failed->member("message");
      const OrderedJSON* code = failed->member("code");
      // A text that is not a string is replaced by a general one, so the caller always gets a
      // message; the code is passed on only if it reads as an integer.
      error = clientFailure(text && text->kind() == OrderedJSON::Kind::string ? text->asString() : "MCP request failed",
                          code ? code->integerValue() : std::nullopt);
    }
  } else if (const OrderedJSON* value = incoming.member("result")) {
    result = *value;
  }
  std::lock_guard lock(mutex_);
  waiting->done = true;
  waiting->failure = std::move(error);
  waiting->result = std::move(result);
  if (!waiting->failure) waiting->damage = std::move(damage);
  changed_.notify_all();
}

std::vector<MCPToolInfo> MCPStdioConnection::listTools(Seconds timeout, std::stop_token stop,
                                                       std::vector<std::string>* refused) {
  std::vector<MCPToolInfo> tools;
  OrderedJSON params = OrderedJSON(OrderedJSON::Object{});
  // Follows nextCursor until it is missing, empty or not a string. Pages count from 1, so at most
  // kMaxToolPages requests are sent, each with the full time-out.
  for (int page = 1;; ++page) {
    Answer answer = exchange("tools/list", params, timeout, stop);
    const OrderedJSON& result = answer.result;
    detail::appendListedTools(result, answer.damage,
                              answer.damage.empty() ? std::string() : unusableAnswer("tools/list", answer.damage), tools,
                              refused);
    const OrderedJSON* cursor = result.member("nextCursor");
    if (!cursor || cursor->kind() != OrderedJSON::Kind::string || cursor->asString().empty() || page >= kMaxToolPages)
      break;
    params = OrderedJSON::object({{"cursor", *cursor}});
  }
  return tools;
}

OrderedJSON MCPStdioConnection::callTool(const std::string& name, const core::JSONValue& arguments, Seconds timeout,
                                         std::stop_token stop) {
  // Null arguments are sent as an empty object, so "arguments" is present in each call.
  const OrderedJSON args = arguments.isNull() ? OrderedJSON(OrderedJSON::Object{}) : OrderedJSON(arguments);
  if (args.compactText().size() > kMaxArgumentBytes) throw MCPClientError("MCP tool arguments exceeded the safety limit");
  OrderedJSON result =
      request("tools/call", OrderedJSON::object({{"name", OrderedJSON(name)}, {"arguments", args}}), timeout, stop);
  // By now the tool has run: the error withholds the result but undoes nothing.
  if (result.compactText().size() > kMaxResultBytes) throw MCPClientError("MCP tool result exceeded the safety limit");
  return result;
}

void MCPStdioConnection::watchExit() {
  commands::ChildProcess* child = nullptr;
  {
    std::lock_guard lock(mutex_);
    child = child_.get();
  }
  const commands::ChildProcess::Exit exit = child->waitForExit(std::chrono::milliseconds(500));
  // Follows the shell's convention for signals: a server ended by SIGKILL (9) gives 137.
  const int code = exit.signaled ? 128 + exit.signal : exit.code;
  ExitHandler handler;
  {
    std::lock_guard lock(mutex_);
    exitCode_ = code;
    handler = exitHandler_;
  }
  failAll(clientFailure("MCP server stopped with code " + std::to_string(code)));
  {
    std::lock_guard lock(mutex_);
    changed_.notify_all();
  }
  // Called last and without the lock, when the open requests have already failed. It runs on
  // exitWatcher_, which the destructor joins, so a handler must not destroy the connection.
  if (handler) handler(code);
}

void MCPStdioConnection::stop(Seconds grace) {
  const auto now = std::chrono::steady_clock::now();
  const auto graceTime = std::chrono::duration_cast<std::chrono::steady_clock::duration>(grace);
  // Both waits count from the same start. With a grace of 4 seconds, closing the input gets at
  // most 2, SIGTERM follows, and SIGKILL comes no later than about 4 seconds in.
  const auto deadline = now + graceTime;
  commands::ChildProcess* child = nullptr;
  {
    std::unique_lock lock(mutex_);
    if (!runningLocked()) return;
    child = child_.get();
    // A server that reads to the end of its input can finish by itself. One
    // that stopped reading holds the writer, so its close is waited for
    // only half the grace: the signals come in time either way.
    inputClosing_ = true;
    writable_.notify_all();
    changed_.wait_until(lock, now + graceTime / 2, [&] { return inputClosed_ || exitCode_.has_value(); });
  }
  child->signal(SIGTERM);
  {
    std::unique_lock lock(mutex_);
    changed_.wait_until(lock, deadline, [&] { return exitCode_.has_value(); });
  }
  child->signal(SIGKILL);
  waitForExit();
  std::lock_guard lock(mutex_);
  // An earlier failure is kept, since it tells more about the cause than the stop does.
  if (!failure_) failure_ = clientFailure("Server not running");
}

void MCPStdioConnection::waitForExit() {
  std::unique_lock lock(mutex_);
  // Without a launch no exit code would ever come, and the wait below would not end.
  if (pid_ == 0) return;
  changed_.wait(lock, [&] { return exitCode_.has_value(); });
}

std::string MCPStdioConnection::stderrText() const {
  std::lock_guard lock(mutex_);
  std::string out;
  std::size_t i = 0;
  const std::string& s = stderrData_;
  while (i < s.size()) {
    const std::size_t start = i;
    const auto lead = static_cast<unsigned char>(s[i]);
    // The lead byte gives the expected length; continuation bytes, C0 and C1 give 0. Each bad byte
    // becomes one U+FFFD and reading resumes at the next, so "a", FF, "b" keeps both letters.
    std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
    if (length == 0 || start + length > s.size() || !core::isValidUTF8(std::string_view(s).substr(start, length))) {
      out += "\xEF\xBF\xBD";
      i = start + 1;
      continue;
    }
    out.append(s, start, length);
    i = start + length;
  }
  // A server that prints its configured password or key hands it on to no
  // status line, error text or model: the values of the launch's
  // secret-named variables are hidden wherever they appear.
  for (const auto& [name, value] : launch_.environment) {
    // Very short values are left alone, since they would match ordinary text by chance and make
    // the output unreadable.
    if (value.size() < kShortestHiddenValue || !core::isSecretName(name)) continue;
    // The search resumes behind the inserted placeholder, so a value that occurs within the
    // placeholder cannot loop forever.
    for (auto at = out.find(value); at != std::string::npos; at = out.find(value, at + core::kHiddenSecret.size()))
      out.replace(at, value.size(), core::kHiddenSecret);
  }
  return out;
}

bool MCPStdioConnection::isRunning() const {
  std::lock_guard lock(mutex_);
  return runningLocked();
}

std::optional<int> MCPStdioConnection::runningPID() const {
  std::lock_guard lock(mutex_);
  // pid_ keeps its number after the exit, when the system may give it to another process, so it is
  // handed out only while the server runs.
  return runningLocked() ? std::optional<int>(pid_) : std::nullopt;
}

}  // namespace corvane::integrations
