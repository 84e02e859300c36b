/*
 * Runs a small HTTP/1.1 server on the loopback interface that answers with scripted handlers. One
 * thread accepts connections and gives each client its own thread, which reads one request,
 * records it, runs the matching handler and closes the socket. Handlers answer through a writer
 * that remembers what was started, so the connection thread can finish what they left undone. The
 * mutex guards the routes, recorded requests, handler errors and connection list. The destructor
 * writes once to an eventfd that nothing here reads, so it stays readable and wakes all polling
 * threads.
 */
#include "corvane/testing/loopback_http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <system_error>

namespace corvane::testing {
namespace {

// Bounds the request line and headers together at 1,048,576 bytes, not counting line ends; the
// body is not included.
constexpr std::size_t kMaxRequestHead = 1u << 20;

[[noreturn]] void throwErrno(const char* what) {
  throw std::system_error(errno, std::generic_category(), what);
}

char toLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// The size check must come first, because std::equal takes only the start of b and would read past
// a shorter one.
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return toLower(x) == toLower(y);
         });
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
    text.remove_suffix(1);
  }
  return text;
}

// The first match wins when a name is repeated.
std::optional<std::string> findHeader(const core::HttpHeaders& headers, std::string_view name) {
  for (const auto& [key, value] : headers) {
    if (equalsIgnoringCase(key, name)) return value;
  }
  return std::nullopt;
}

const char* reasonPhrase(int status) {
  switch (status) {
    case 100:
      return "Continue";
    case 200:
      return "OK";
    case 201:
      return "Created";
    case 204:
      return "No Content";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 304:
      return "Not Modified";
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 409:
      return "Conflict";
    case 413:
      return "Payload Too Large";
    case 429:
      return "Too Many Requests";
    case 500:
      return "Internal Server Error";
    case 502:
      return "Bad Gateway";
    case 503:
      return "Service Unavailable";
    default:
      // An unlisted code still gives a complete status line, for example "HTTP/1.1 418 Status".
      return "Status";
  }
}

// Reads from a client socket; gives up when the peer closes or the server
// shuts down (the wake descriptor becomes readable).
class SocketReader {
 public:
  SocketReader(int socket, int wakeFd) : socket_(socket), wakeFd_(wakeFd) {}

  // Appends more bytes to the buffer; false on end of stream or shutdown.
  bool fill() {
    // Waiting on both descriptors lets shutdown interrupt a read from a silent client. The wake
    // descriptor is checked first, so shutdown wins even when request bytes are waiting.
    pollfd fds[2] = {{socket_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    while (true) {
      const int ready = ::poll(fds, 2, -1);
      if (ready < 0 && errno == EINTR) continue;
      if (ready < 0 || (fds[1].revents & POLLIN) != 0) return false;
      break;
    }
    char chunk[16 * 1024];
    const ssize_t got = ::recv(socket_, chunk, sizeof chunk, 0);
    if (got <= 0) return false;
    buffer.append(chunk, static_cast<std::size_t>(got));
    return true;
  }

  // Takes one "\r\n"-ended line (ending dropped) off the buffer.
  std::optional<std::string> line(std::size_t cap) {
    while (true) {
      if (const auto end = buffer.find("\r\n"); end != std::string::npos) {
        std::string result = buffer.substr(0, end);
        buffer.erase(0, end + 2);
        return result;
      }
      // The cap is tested only between reads, so the buffer can pass it by up to one 16 KiB chunk
      // before the line is given up.
      if (buffer.size() > cap || !fill()) return std::nullopt;
    }
  }

  // Returns exactly count bytes, using what earlier line() calls read ahead before touching the
  // socket. A count of zero gives an empty string without waiting.
  std::optional<std::string> take(std::size_t count) {
    while (buffer.size() < count) {
      if (!fill()) return std::nullopt;
    }
    std::string result = buffer.substr(0, count);
    buffer.erase(0, count);
    return result;
  }

  // Bytes received but not yet consumed. One recv may bring headers and body together, so a
  // request must be read through a single reader from start to end.
  std::string buffer;

 private:
  int socket_;
  int wakeFd_;
};

std::optional<std::size_t> parseSize(std::string_view text, int base) {
  // Fifteen hex digits reach at most 2^60 - 1, so neither the loop nor the caller's "+ 2" can
  // overflow a 64-bit size.
  if (text.empty() || text.size() > 15) return std::nullopt;
  std::size_t value = 0;
  for (const char c : text) {
    int digit = -1;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    if (digit < 0) return std::nullopt;
    // In base 16, "1a" becomes 1 and then 1 * 16 + 10 = 26. Signs and inner spaces have no digit
    // value and reject the whole text.
    value = value * static_cast<std::size_t>(base) + static_cast<std::size_t>(digit);
  }
  return value;
}

// Each line of the data needs its own "data: " prefix, since a bare newline would end the field.
// Data "a\nb" becomes "data: a\ndata: b\n" plus the blank line that ends the event; empty data
// still yields one "data: " line.
std::string formatEvent(const LoopbackServer::SseEvent& event) {
  std::string text;
  if (!event.event.empty()) text += "event: " + event.event + "\n";
  if (!event.id.empty()) text += "id: " + event.id + "\n";
  std::size_t start = 0;
  while (true) {
    const auto end = event.data.find('\n', start);
    text +=
        "data: " + event.data.substr(start, end == std::string::npos ? end : end - start) + "\n";
    if (end == std::string::npos) break;
    start = end + 1;
  }
  text += "\n";
  return text;
}

}  // namespace

std::optional<std::string> LoopbackRequest::header(std::string_view name) const {
  return findHeader(headers, name);
}

// ---------------------------------------------------------------------------

LoopbackResponseWriter::LoopbackResponseWriter(int socket, int wakeFd)
    : socket_(socket), wakeFd_(wakeFd) {}

bool LoopbackResponseWriter::writeAll(std::string_view bytes) {
  // Set even when the send fails, so that serve() does not try a 500 answer on top of a partly
  // written one.
  started_ = true;
  if (socket_ < 0 || failed_) return false;
  while (!bytes.empty()) {
    // send() may accept only part of the bytes, hence the loop. MSG_NOSIGNAL turns a vanished peer
    // into an error return instead of a SIGPIPE that would end the process.
    const ssize_t sent = ::send(socket_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) {
      // The failure is sticky: later writes return false at once, which lets handlers stop at the
      // first false result.
      failed_ = true;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

bool LoopbackResponseWriter::sendResponse(int status, const core::HttpHeaders& headers,
                                          std::string_view body) {
  std::string head = "HTTP/1.1 " + std::to_string(status) + " " + reasonPhrase(status) + "\r\n";
  for (const auto& [name, value] : headers) head += name + ": " + value + "\r\n";
  // A handler may set its own (even a wrong) length to script broken answers.
  if (!findHeader(headers, "Content-Length")) {
    head += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  }
  // Added to each full answer because serve() handles one request per connection and then closes
  // it.
  head += "Connection: close\r\n\r\n";
  return writeAll(head) && writeAll(body);
}

bool LoopbackResponseWriter::startChunked(int status, const core::HttpHeaders& headers) {
  std::string head = "HTTP/1.1 " + std::to_string(status) + " " + reasonPhrase(status) + "\r\n";
  for (const auto& [name, value] : headers) head += name + ": " + value + "\r\n";
  head += "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
  // Tells serve() that a terminating chunk is still owed if the handler returns or throws before
  // finishChunked().
  chunkedOpen_ = true;
  return writeAll(head);
}

bool LoopbackResponseWriter::writeChunk(std::string_view text) {
  if (text.empty()) return socket_ >= 0 && !failed_;  // an empty chunk would end the body
  char size[32];
  // The chunk size is written in hex: 26 bytes of text give "1a\r\n", the text and a closing
  // "\r\n". The size line needs at most 16 digits, two line-end characters and a NUL, which fits
  // the array.
  const int length = std::snprintf(size, sizeof size, "%zx\r\n", text.size());
  return writeAll(std::string_view(size, static_cast<std::size_t>(length))) && writeAll(text) &&
         writeAll("\r\n");
}

bool LoopbackResponseWriter::finishChunked() {
  // Cleared before writing, so serve() does not end the body a second time.
  chunkedOpen_ = false;
  return writeAll("0\r\n\r\n");
}

// Sends bytes without any framing, for answers that are deliberately not valid HTTP. It counts as
// a started answer, so serve() adds no 500 afterwards.
bool LoopbackResponseWriter::writeRaw(std::string_view bytes) { return writeAll(bytes); }

void LoopbackResponseWriter::closeConnection() {
  started_ = true;
  chunkedOpen_ = false;
  if (socket_ >= 0) {
    // The descriptor itself is closed by the server, which also tracks it for
    // shutdown; here the peer only sees the connection end.
    ::shutdown(socket_, SHUT_RDWR);
    // Only the writer forgets the descriptor. serve() holds its own copy and still closes it.
    socket_ = -1;
  }
}

// Returns false when the full duration passed, and true when the server is stopping, the client
// left or poll failed. Handlers use it as an interruptible sleep and should return on true.
bool LoopbackResponseWriter::waitForStop(std::chrono::milliseconds duration) {
  const auto deadline = std::chrono::steady_clock::now() + duration;
  while (true) {
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd fds[2] = {{wakeFd_, POLLIN, 0}, {socket_, POLLIN | POLLRDHUP, 0}};
    const nfds_t count = socket_ >= 0 ? 2 : 1;
    const int ready =
        ::poll(fds, count, static_cast<int>(std::min<long long>(left.count(), 60'000)));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return true;
    if (ready == 0) continue;
    if ((fds[0].revents & POLLIN) != 0) return true;
    if (count == 2 && fds[1].revents != 0) {
      if ((fds[1].revents & (POLLHUP | POLLERR | POLLRDHUP)) != 0) return true;
      // Stray bytes from the client are dropped; only its leaving matters.
      char scratch[4096];
      const ssize_t got = ::recv(socket_, scratch, sizeof scratch, MSG_DONTWAIT);
      // A result of zero is an orderly close by the client. The excluded errno values only mean
      // that nothing could be read just now, so the wait goes on.
      if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
        return true;
      }
    }
  }
}

// ---------------------------------------------------------------------------

LoopbackServer::LoopbackServer() {
  wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wakeFd_ < 0) throwErrno("eventfd");
  listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // The destructor does not run when a constructor throws, so each failure path closes the
  // descriptors already open.
  if (listenFd_ < 0) {
    ::close(wakeFd_);
    throwErrno("socket");
  }
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel pick a free port, so servers can run side by side. getsockname() below
  // writes the chosen port back into address.
  address.sin_port = 0;
  socklen_t length = sizeof address;
  if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listenFd_, 64) != 0 ||
      ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    // Saved first, because the close() calls may overwrite errno.
    const int saved = errno;
    ::close(listenFd_);
    ::close(wakeFd_);
    throw std::system_error(saved, std::generic_category(), "loopback listen");
  }
  port_ = ntohs(address.sin_port);
  // Started last, since the loop uses both descriptors at once.
  acceptThread_ = std::thread([this] { acceptLoop(); });
}

LoopbackServer::~LoopbackServer() {
  {
    // The flag and the shutdowns share one lock with the accept loop. A client accepted before
    // this block is in the list and gets shut down; one accepted after it sees the flag and is
    // closed there.
    std::lock_guard lock(mutex_);
    stopping_ = true;
    for (auto& connection : connections_) {
      if (connection.socket >= 0) ::shutdown(connection.socket, SHUT_RDWR);
    }
  }
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t written = ::write(wakeFd_, &one, sizeof one);
  // The joins run without the mutex, because serve() needs it to finish. A handler blocked on
  // something other than its writer holds up destruction.
  if (acceptThread_.joinable()) acceptThread_.join();
  // No connection is added once the accept thread has ended.
  for (auto& connection : connections_) {
    if (connection.thread.joinable()) connection.thread.join();
  }
  ::close(listenFd_);
  ::close(wakeFd_);
}

std::string LoopbackServer::baseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }

std::string LoopbackServer::url(std::string_view path) const {
  return baseUrl() + std::string(path);
}

void LoopbackServer::route(std::string method, std::string path, Handler handler) {
  std::lock_guard lock(mutex_);
  // Registering the same method and path again replaces the handler. The path must match exactly
  // and carries no query, since readRequest() splits that off.
  routes_[{std::move(method), std::move(path)}] = std::move(handler);
}

void LoopbackServer::setFallback(Handler handler) {
  std::lock_guard lock(mutex_);
  fallback_ = std::move(handler);
}

std::vector<LoopbackRequest> LoopbackServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

std::size_t LoopbackServer::requestCount() const {
  std::lock_guard lock(mutex_);
  return requests_.size();
}

// Counts the requests received since the server started, so it returns at once if enough are
// already there. They are recorded before their handler runs, so true does not mean that an answer
// was sent.
bool LoopbackServer::waitForRequests(std::size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  return requestArrived_.wait_for(lock, timeout, [&] { return requests_.size() >= count; });
}

std::vector<std::string> LoopbackServer::handlerErrors() const {
  std::lock_guard lock(mutex_);
  return handlerErrors_;
}

// The caller must hold the mutex. Joining under it cannot deadlock, because serve() sets done as
// its last step under the same mutex and needs no lock after that.
void LoopbackServer::reapFinished() {
  for (auto it = connections_.begin(); it != connections_.end();) {
    if (it->done) {
      it->thread.join();
      it = connections_.erase(it);
    } else {
      ++it;
    }
  }
}

void LoopbackServer::acceptLoop() {
  pollfd fds[2] = {{listenFd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
  while (true) {
    const int ready = ::poll(fds, 2, -1);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0 || (fds[1].revents & POLLIN) != 0) return;
    if ((fds[0].revents & POLLIN) == 0) continue;
    const int client = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    std::lock_guard lock(mutex_);
    if (stopping_) {
      ::close(client);
      return;
    }
    reapFinished();
    // The new thread keeps this reference, so the container must not move its elements when others
    // are added or erased.
    Connection& connection = connections_.emplace_back();
    connection.socket = client;
    // The mutex is still held here, so even a very short connection cannot be marked done before
    // its thread member is assigned.
    connection.thread = std::thread([this, &connection] { serve(connection); });
  }
}

std::optional<LoopbackRequest> LoopbackServer::readRequest(int socket) {
  SocketReader reader(socket, wakeFd_);
  auto requestLine = reader.line(kMaxRequestHead);
  if (!requestLine) return std::nullopt;
  LoopbackRequest request;
  const auto firstSpace = requestLine->find(' ');
  // Without a first space, npos + 1 wraps to 0 and this search finds nothing either; the next line
  // then rejects the request before any substr.
  const auto secondSpace = requestLine->find(' ', firstSpace + 1);
  if (firstSpace == std::string::npos || secondSpace == std::string::npos) return std::nullopt;
  request.method = requestLine->substr(0, firstSpace);
  // For "GET /a?x=1 HTTP/1.1" the spaces are at 3 and 10, so the target is "/a?x=1", split into
  // path "/a" and query "x=1". Nothing is percent-decoded.
  const std::string target = requestLine->substr(firstSpace + 1, secondSpace - firstSpace - 1);
  if (const auto question = target.find('?'); question != std::string::npos) {
    request.path = target.substr(0, question);
    request.query = target.substr(question + 1);
  } else {
    request.path = target;
  }

  std::size_t headBytes = requestLine->size();
  while (true) {
    auto line = reader.line(kMaxRequestHead);
    if (!line) return std::nullopt;
    if (line->empty()) break;
    headBytes += line->size();
    // The reader's cap bounds a single line; this running total bounds many short ones.
    if (headBytes > kMaxRequestHead) return std::nullopt;
    const auto colon = line->find(':');
    if (colon == std::string::npos) return std::nullopt;
    request.headers.emplace_back(std::string(trim(std::string_view(*line).substr(0, colon))),
                                 std::string(trim(std::string_view(*line).substr(colon + 1))));
  }

  // A client that sent this header may hold its body back until it sees the interim answer, so it
  // goes out before any body byte is awaited. It bypasses the writer and does not count as the
  // handler's answer.
  if (auto expect = request.header("Expect");
      expect && equalsIgnoringCase(*expect, "100-continue")) {
    static constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
    if (::send(socket, kContinue.data(), kContinue.size(), MSG_NOSIGNAL) < 0) return std::nullopt;
  }

  const auto encoding = request.header("Transfer-Encoding");
  // Chunked encoding takes precedence over Content-Length. With neither header the body stays
  // empty and nothing more is read.
  if (encoding && equalsIgnoringCase(*encoding, "chunked")) {
    while (true) {
      auto sizeLine = reader.line(1024);
      if (!sizeLine) return std::nullopt;
      // Drops a chunk extension: "1a;x=y" leaves "1a". Without a semicolon, find gives npos and
      // the whole line is kept.
      const std::string_view sizeText = std::string_view(*sizeLine).substr(0, sizeLine->find(';'));
      const auto size = parseSize(trim(sizeText), 16);
      if (!size) return std::nullopt;
      if (*size == 0) {
        while (true) {  // trailers up to the blank line
          auto trailer = reader.line(kMaxRequestHead);
          if (!trailer) return std::nullopt;
          if (trailer->empty()) break;
        }
        break;
      }
      // The two extra bytes are the line end after the data. For "3\r\nabc\r\n" this takes
      // "abc\r\n", checks the ending and appends only "abc"; a wrong size shows up as a missing
      // line end.
      auto data = reader.take(*size + 2);
      if (!data || !data->ends_with("\r\n")) return std::nullopt;
      request.body.append(*data, 0, *size);
    }
  } else if (auto length = request.header("Content-Length")) {
    const auto size = parseSize(trim(*length), 10);
    if (!size) return std::nullopt;
    auto data = reader.take(*size);
    if (!data) return std::nullopt;
    request.body = std::move(*data);
  }
  return request;
}

LoopbackServer::Handler LoopbackServer::findHandler(const LoopbackRequest& request) const {
  std::lock_guard lock(mutex_);
  if (auto it = routes_.find({request.method, request.path}); it != routes_.end()) {
    // Returns a copy, so the handler runs without the mutex and stays valid if its route is
    // replaced meanwhile. Handlers may therefore call back into the server.
    return it->second;
  }
  return fallback_;
}

void LoopbackServer::serve(Connection& connection) {
  const int socket = connection.socket;
  LoopbackResponseWriter writer(socket, wakeFd_);
  try {
    if (auto request = readRequest(socket)) {
      {
        std::lock_guard lock(mutex_);
        requests_.push_back(*request);
      }
      requestArrived_.notify_all();
      Handler handler = findHandler(*request);
      try {
        if (handler) {
          handler(*request, writer);
        } else {
          writer.sendResponse(404, {{"Content-Type", "text/plain"}},
                              "no route for " + request->method + " " + request->path);
        }
      } catch (const std::exception& error) {
        // The error is kept for handlerErrors() instead of ending the thread, and the code below
        // still completes the answer.
        std::lock_guard lock(mutex_);
        handlerErrors_.emplace_back(error.what());
      } catch (...) {
        std::lock_guard lock(mutex_);
        handlerErrors_.emplace_back("unknown exception");
      }
      if (!writer.closed()) {
        // A handler that sent nothing gets a 500, and an open chunked body gets its final chunk.
        // Complete or raw answers are left alone.
        if (!writer.started()) {
          writer.sendResponse(500, {{"Content-Type", "text/plain"}}, "the handler sent no answer");
        } else if (writer.chunkedOpen()) {
          writer.finishChunked();
        }
      }
    } else if (!writer.closed()) {
      writer.sendResponse(400, {{"Content-Type", "text/plain"}}, "malformed request");
    }
  } catch (...) {
    // Nothing may leave the connection thread; the client sees the close.
  }
  ::shutdown(socket, SHUT_WR);
  // Closing, clearing the socket and setting done happen under one lock, so the destructor cannot
  // shut down a descriptor number that has since been reused.
  std::lock_guard lock(mutex_);
  ::close(socket);
  connection.socket = -1;
  connection.done = true;
}

// ---------------------------------------------------------------------------

LoopbackServer::Handler LoopbackServer::respond(int status, std::string body,
                                                core::HttpHeaders headers) {
  return [status, body = std::move(body), headers = std::move(headers)](
             const LoopbackRequest&, LoopbackResponseWriter& writer) {
    writer.sendResponse(status, headers, body);
  };
}

LoopbackServer::Handler LoopbackServer::ndjson(std::vector<std::string> lines,
                                               std::chrono::milliseconds gap) {
  return [lines = std::move(lines), gap](const LoopbackRequest&, LoopbackResponseWriter& writer) {
    if (!writer.startChunked(200, {{"Content-Type", "application/x-ndjson"}})) return;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      // The gap falls between lines, not before the first, and a zero gap skips the wait.
      // Returning early leaves the body open, and serve() then tries to end it.
      if (i > 0 && gap.count() > 0 && writer.waitForStop(gap)) return;
      if (!writer.writeChunk(lines[i] + "\n")) return;
    }
    writer.finishChunked();
  };
}

LoopbackServer::Handler LoopbackServer::sse(std::vector<SseEvent> events,
                                            std::chrono::milliseconds gap) {
  return [events = std::move(events), gap](const LoopbackRequest&, LoopbackResponseWriter& writer) {
    if (!writer.startChunked(
            200, {{"Content-Type", "text/event-stream"}, {"Cache-Control", "no-cache"}})) {
      return;
    }
    for (std::size_t i = 0; i < events.size(); ++i) {
      if (i > 0 && gap.count() > 0 && writer.waitForStop(gap)) return;
      if (!writer.writeChunk(formatEvent(events[i]))) return;
    }
    writer.finishChunked();
  };
}

LoopbackServer::Handler LoopbackServer::stall(std::chrono::milliseconds stall,
                                              std::function<void()> onStalled) {
  return [stall, onStalled = std::move(onStalled)](const LoopbackRequest&,
                                                   LoopbackResponseWriter& writer) {
    if (!writer.startChunked(200, {{"Content-Type", "application/x-ndjson"}})) return;
    // Called on the connection thread once the response head is sent, so a test can act while the
    // client waits for a body.
    if (onStalled) onStalled();
    writer.waitForStop(stall);
  };
}

}  // namespace corvane::testing
