// The static web server: one poll loop per server over its listener, its
// connections, a wake-up descriptor and the folder's inotify watch.
#include "corvane/commands/static_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <limits.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <list>
#include <map>
#include <optional>
#include <vector>

#include "corvane/agent/environment/workspace.h"
#include "corvane/commands/child_process.h"
#include "path_and_text.h"

namespace corvane::commands {

namespace {

using Clock = std::chrono::steady_clock;

// A client that has sent more bytes than this without the blank line that ends a request head is
// dropped without a response.
constexpr std::size_t kMaxHead = 65536;
constexpr std::size_t kFileChunk = 262144;

using detail::realPath;

using detail::lower;

std::string trim(const std::string& s) {
  const auto first = s.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return "";
  return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

// Empty parts are skipped, so "/a//b/" gives a and b. Callers rely on that: they read p.front()
// without checking for an empty piece.
std::vector<std::string> pieces(const std::string& path) {
  std::vector<std::string> out;
  std::size_t at = 0;
  while (at <= path.size()) {
    const auto slash = path.find('/', at);
    const auto end = slash == std::string::npos ? path.size() : slash;
    if (end > at) out.push_back(path.substr(at, end - at));
    if (slash == std::string::npos) break;
    at = slash + 1;
  }
  return out;
}

// Prefix comparisons need the closing slash: without it "/srv/site2" would count as lying under
// "/srv/site". A root of "/" stays as it is, since "//" would match no canonical path.
std::string withSlash(const std::string& root) { return !root.empty() && root.back() == '/' ? root : root + "/"; }

// Compares text, so both paths must be canonical. Leading dots count below the root alone: the
// served folder may itself lie in a hidden folder, while "/srv/site/.git/config" is refused for
// root "/srv/site".
bool isInsideRoot(const std::string& root, const std::string& path) {
  if (path == root) return true;
  const std::string prefix = withSlash(root);
  if (path.compare(0, prefix.size(), prefix) != 0) return false;
  for (const auto& p : pieces(path.substr(prefix.size()))) {
    if (p.front() == '.') return false;
  }
  return true;
}

// Turns %XX into single bytes, so "%41b" becomes "Ab"; a plus sign stays a plus. A cut-off or
// non-hex escape such as "%4" or "%zz" refuses the whole text, and so does a result that validUTF8
// would change.
std::optional<std::string> percentDecode(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    if (i + 2 >= text.size() || !std::isxdigit(static_cast<unsigned char>(text[i + 1])) ||
        !std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
      return std::nullopt;
    }
    out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
    i += 2;
  }
  if (validUTF8(out) != out) return std::nullopt;
  return out;
}

// True for whatever is not a folder, pipes included; openServedFile makes the stricter test once
// the file is open.
bool isFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool isDirectory(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Returns the canonical path of the file, or of a folder's index.html. Decoding comes before
// splitting, so an escaped "%2e%2e%2f" is seen as "../" and refused for its leading dot.
std::optional<std::string> resolvePath(const std::string& root, std::string path) {
  path = path.substr(0, path.find('?'));
  path = path.substr(0, path.find('#'));
  const auto decoded = percentDecode(path);
  if (!decoded || decoded->find('\0') != std::string::npos || decoded->find('\\') != std::string::npos) {
    return std::nullopt;
  }
  std::string joined = root;
  for (const auto& p : pieces(*decoded)) {
    if (p.front() == '.') return std::nullopt;
    joined = withSlash(joined) + p;
  }
  if (joined != root && joined.compare(0, withSlash(root).size(), withSlash(root)) != 0) return std::nullopt;
  const auto real = realPath(joined);
  // The root test is made after links are resolved, because a link with an ordinary name can lead
  // outside the folder or to a hidden entry. index.html may be a link too, so it goes through the
  // same two steps below.
  if (!real || !isInsideRoot(root, *real)) return std::nullopt;
  if (isFile(*real)) return real;
  if (!isDirectory(*real)) return std::nullopt;
  const auto index = realPath(withSlash(*real) + "index.html");
  if (!index || !isInsideRoot(root, *index) || !isFile(*index)) return std::nullopt;
  return index;
}

std::string contentType(const std::string& path) {
  static const std::map<std::string, std::string> types{
      {"html", "text/html; charset=utf-8"}, {"htm", "text/html; charset=utf-8"}, {"css", "text/css; charset=utf-8"},
      {"js", "text/javascript; charset=utf-8"}, {"mjs", "text/javascript; charset=utf-8"},
      {"json", "application/json; charset=utf-8"}, {"map", "application/json; charset=utf-8"},
      {"txt", "text/plain; charset=utf-8"}, {"md", "text/markdown; charset=utf-8"}, {"csv", "text/csv; charset=utf-8"},
      {"xml", "application/xml; charset=utf-8"}, {"svg", "image/svg+xml"}, {"png", "image/png"},
      {"jpg", "image/jpeg"}, {"jpeg", "image/jpeg"}, {"gif", "image/gif"}, {"webp", "image/webp"},
      {"avif", "image/avif"}, {"ico", "image/x-icon"}, {"bmp", "image/bmp"}, {"woff", "font/woff"},
      {"woff2", "font/woff2"}, {"ttf", "font/ttf"}, {"otf", "font/otf"}, {"mp3", "audio/mpeg"}, {"wav", "audio/wav"},
      {"ogg", "audio/ogg"}, {"m4a", "audio/mp4"}, {"mp4", "video/mp4"}, {"webm", "video/webm"},
      {"pdf", "application/pdf"}, {"wasm", "application/wasm"}, {"webmanifest", "application/manifest+json"}};
  // Cutting off the folders first keeps their dots from counting: "/site/v1.2/LICENSE" has no
  // extension.
  const std::string name = path.substr(path.rfind('/') + 1);
  const auto dot = name.rfind('.');
  if (dot == std::string::npos) return "application/octet-stream";
  const auto it = types.find(lower(name.substr(dot + 1)));
  return it == types.end() ? "application/octet-stream" : it->second;
}

// The event name must match the "event: reload" text that loop() sends, or open pages would not
// refresh.
const std::string& liveReloadScript() {
  static const std::string script = std::string("<script>(()=>{const s=new EventSource(\"") +
                                    StaticServer::kLiveReloadPath +
                                    "\");s.addEventListener('reload',()=>location.reload());})();</script>";
  return script;
}

using Headers = std::vector<std::pair<std::string, std::string>>;

// no-store makes the browser fetch afresh, so a reload shows the edited file; nosniff holds it to
// the Content-Type that contentType chose.
const Headers& commonHeaders() {
  static const Headers headers{{"Cache-Control", "no-store"}, {"X-Content-Type-Options", "nosniff"}};
  return headers;
}

// Keeps a Content-Length the caller has set, matched by exact spelling, and otherwise adds
// bodySize. Connection: close agrees with loop(), which closes an ordinary connection after its
// one response.
std::string responseHead(int status, Headers headers, std::size_t bodySize) {
  static const std::map<int, std::string> reasons{{200, "OK"},        {301, "Moved Permanently"},
                                                  {403, "Forbidden"}, {404, "Not Found"},
                                                  {405, "Method Not Allowed"}, {500, "Internal Server Error"},
                                                  {503, "Service Unavailable"}};
  const auto reason = reasons.find(status);
  std::string head = "HTTP/1.1 " + std::to_string(status) + " " + (reason == reasons.end() ? "OK" : reason->second) + "\r\n";
  if (std::none_of(headers.begin(), headers.end(), [](const auto& h) { return h.first == "Content-Length"; })) {
    headers.emplace_back("Content-Length", std::to_string(bodySize));
  }
  headers.emplace_back("Connection", "close");
  for (const auto& [name, value] : headers) head += name + ": " + value + "\r\n";
  return head + "\r\n";
}

// The resolved file `real` opened beneath the served folder one name at a
// time, following no link, so a folder swapped for a link since the path
// was resolved is refused. Only a regular file without other names (a hard
// link may be a name for a file outside) is served, and the open does not
// wait, so a pipe put in place of a page cannot hold the server. -1 when
// refused.
int openServedFile(const std::string& root, const std::string& real) {
  if (real == root || real.compare(0, withSlash(root).size(), withSlash(root)) != 0) return -1;
  try {
    const agent::Workspace::OpenFile file =
        agent::Workspace::openBeneath(root, real.substr(withSlash(root).size()), O_RDONLY | O_NONBLOCK);
    // Tested on the open descriptor, so the result holds for the very file that will be read,
    // whatever the path names by now.
    struct stat st {};
    if (::fstat(file.fd(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink > 1) return -1;
    // The caller gets a descriptor of its own, which it must close and which does not depend on
    // the lifetime of `file`.
    return ::fcntl(file.fd(), F_DUPFD_CLOEXEC, 0);
  } catch (const std::exception&) {
    return -1;
  }
}

// The whole file behind `fd` (which stays open).
std::optional<std::string> readWhole(int fd) {
  std::string out;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) break;
    out.append(buffer, static_cast<std::size_t>(n));
  }
  return out;
}

}  // namespace

// The constructor fills in the watches before the thread starts; from then until the destructor
// has joined it, loop() alone touches this state, which is why no lock guards it.
struct StaticServer::Impl {
  // One client from accept to close: it collects `in`, is answered once, then sends `out` followed
  // by the contents of `file`. An fd of -1 marks a closed entry that waits to be taken off the
  // list.
  struct Connection {
    int fd = -1;
    std::string in;
    std::string out;
    int file = -1;
    bool answered = false;
    bool reloadClient = false;
    // Moved on by received bytes and by successful sends, so a slow download lives on while a
    // stalled one times out.
    Clock::time_point lastActivity;
  };
  // A list, because loop() holds pointers to its elements while newly accepted clients are
  // appended; a vector could move them.
  std::list<Connection> connections;
  int inotifyFd = -1;
  // An inotify event carries a watch descriptor and a bare name, so the path of a new sub-folder
  // is put together from this map.
  std::map<int, std::string> watches;
  std::optional<Clock::time_point> reloadAt;
};

// The socket is bound and listening before the object exists, so the port is known when this
// returns. Port 0 lets the system choose a free one, and getsockname reads it back. The listener
// must not block, because loop() accepts until accept4 fails.
std::unique_ptr<StaticServer> StaticServer::start(const std::string& root, bool liveReload, LogFunction log,
                                                  Limits limits) {
  const auto canonical = realPath(root);
  if (!canonical || !isDirectory(*canonical)) throw ToolFailureMessage("The folder to serve does not exist.");
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) throw ToolFailureMessage("The web server could not start.");
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  socklen_t length = sizeof addr;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 64) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &length) != 0) {
    ::close(fd);
    throw ToolFailureMessage("The web server could not start.");
  }
  return std::unique_ptr<StaticServer>(
      new StaticServer(*canonical, liveReload, std::move(log), limits, fd, ntohs(addr.sin_port)));
}

StaticServer::StaticServer(std::string root, bool liveReload, LogFunction log, Limits limits, int listenFd,
                           std::uint16_t port)
    : root_(std::move(root)), liveReload_(liveReload), log_(std::move(log)), limits_(limits), listenFd_(listenFd),
      port_(port), impl_(std::make_unique<Impl>()) {
  wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (liveReload_) {
    impl_->inotifyFd = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (impl_->inotifyFd >= 0) {
      // Watch the folder and its visible sub-folders; hidden folders and
      // node_modules never cause a reload, so they are not watched.
      std::vector<std::string> folders{root_};
      // Each folder is watched before it is listed, so a sub-folder made in between turns up in
      // the listing or as an event.
      while (!folders.empty()) {
        const std::string folder = folders.back();
        folders.pop_back();
        const int wd = ::inotify_add_watch(impl_->inotifyFd, folder.c_str(),
                                           IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE | IN_CREATE |
                                               IN_ONLYDIR);
        if (wd < 0) continue;
        impl_->watches[wd] = folder;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
          const std::string name = entry.path().filename().string();
          // is_directory follows links, hence the separate link test: a link back to a parent
          // folder would otherwise be walked again and again.
          if (entry.is_directory(ec) && !entry.is_symlink(ec) && name.front() != '.' && name != "node_modules") {
            folders.push_back(entry.path().string());
          }
        }
      }
    }
  }
  // Started last, because loop() uses the descriptors and watches right away.
  thread_ = std::jthread([this] { loop(); });
}

// The thread is told to end and joined before anything is closed, since loop() would otherwise go
// on using closed descriptors. Ordinary connections that loop() left open are closed here, with
// their files.
StaticServer::~StaticServer() {
  stop();
  if (thread_.joinable()) thread_.join();
  for (auto& c : impl_->connections) {
    if (c.fd >= 0) ::close(c.fd);
    if (c.file >= 0) ::close(c.file);
  }
  if (impl_->inotifyFd >= 0) ::close(impl_->inotifyFd);
  ::close(listenFd_);
  if (wakeFd_ >= 0) ::close(wakeFd_);
}

std::string StaticServer::url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

// Only signals: the count makes wakeFd_ readable, so poll returns, and the loop ends after
// finishing that pass. wait() tells when this has happened.
void StaticServer::stop() {
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t ignored = ::write(wakeFd_, &one, sizeof one);
}

// True once loop() has ended, false when `stop` was requested while the server was still running.
// It does not end the server itself.
bool StaticServer::wait(std::stop_token stop) {
  std::unique_lock lock(mutex_);
  return closedChanged_.wait(lock, stop, [this] { return closed_; });
}

void StaticServer::loop() {
  auto& impl = *impl_;
  using Connection = Impl::Connection;
  // Closes without erasing, because the current pass still holds pointers into the list. Setting
  // both numbers to -1 keeps a later call from closing a descriptor that has been reused in the
  // meantime.
  const auto closeConnection = [](Connection& c) {
    if (c.fd >= 0) ::close(c.fd);
    if (c.file >= 0) ::close(c.file);
    c.fd = c.file = -1;
  };
  const auto answer = [&](Connection& c, int status, Headers headers, const std::string& body, bool head,
                          int file = -1, std::size_t fileSize = 0) {
    c.out = responseHead(status, std::move(headers), file >= 0 ? fileSize : body.size());
    if (!head) c.out += body;
    c.file = file;
    c.answered = true;
  };
  // Answers one request head, given without its closing blank line. Each way out sets `answered`,
  // which ends the reading of requests on this connection.
  const auto handle = [&](Connection& c, const std::string& headText) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at <= headText.size()) {
      const auto crlf = headText.find("\r\n", at);
      lines.push_back(headText.substr(at, crlf == std::string::npos ? std::string::npos : crlf - at));
      if (crlf == std::string::npos) break;
      at = crlf + 2;
    }
    // The request line splits at spaces; a target never holds one.
    std::vector<std::string> words;
    {
      std::size_t p = 0;
      const std::string& l = lines.front();
      while (p < l.size()) {
        const auto space = l.find(' ', p);
        const auto end = space == std::string::npos ? l.size() : space;
        if (end > p) words.push_back(l.substr(p, end - p));
        p = end + 1;
      }
    }
    const std::string method = words.empty() ? "" : words[0];
    const std::string target = words.size() > 1 ? words[1] : "/";
    std::string host;
    for (std::size_t i = 1; i < lines.size(); ++i) {
      const auto colon = lines[i].find(':');
      if (colon == std::string::npos) continue;
      // Splitting at the first colon leaves the port in the value: "Host: LocalHost:5000" gives
      // "localhost:5000". When the header is repeated, the last one counts.
      if (lower(trim(lines[i].substr(0, colon))) == "host") host = lower(trim(lines[i].substr(colon + 1)));
    }
    const std::string portText = std::to_string(port_);
    if (host != "127.0.0.1:" + portText && host != "localhost:" + portText) return answer(c, 403, {}, "", false);
    if (method != "GET" && method != "HEAD") return answer(c, 405, {{"Allow", "GET, HEAD"}}, "", false);
    const bool head = method == "HEAD";
    const std::string path = target.substr(0, target.find('?'));
    if (liveReload_ && path == kLiveReloadPath) {
      const auto streams = std::count_if(impl.connections.begin(), impl.connections.end(),
                                         [](const Connection& x) { return x.fd >= 0 && x.reloadClient; });
      if (static_cast<std::size_t>(streams) >= limits_.maxReloadClients) {
        return answer(c, 503, commonHeaders(), "", false);
      }
      // From here on the connection is exempt from the idle timeout, no longer counts against
      // maxConnections, and stays open after `out` has been sent.
      c.reloadClient = true;
      c.answered = true;
      // Written by hand, since responseHead would add a Content-Length and Connection: close to a
      // stream that has no end. The line starting with a colon is a comment that EventSource
      // ignores.
      c.out =
          "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nCache-Control: no-store\r\nConnection: "
          "keep-alive\r\n\r\n: connected\n\n";
      return;
    }
    const auto file = resolvePath(root_, path);
    const int opened = file ? openServedFile(root_, *file) : -1;
    if (opened < 0) {
      if (log_) log_("404 " + path);
      Headers h = commonHeaders();
      h.emplace_back("Content-Type", "text/plain; charset=utf-8");
      return answer(c, 404, h, "Not found", false);
    }
    const std::string name = file->substr(file->rfind('/') + 1);
    // Without the closing slash, relative links in the index page would resolve one level too
    // high: from "/docs", "a.css" means "/a.css"; from "/docs/", it means "/docs/a.css". A path
    // ending in "/index.html", which is 11 characters, needs no redirect.
    if (!path.empty() && path.back() != '/' && name == "index.html" &&
        !(lower(path).size() >= 11 && lower(path).compare(lower(path).size() - 11, 11, "/index.html") == 0)) {
      ::close(opened);
      Headers h = commonHeaders();
      h.emplace_back("Location", path + "/");
      return answer(c, 301, h, "", false);
    }
    const std::string type = contentType(*file);
    // HTML is read whole because the added script changes its length, which must be known before
    // the head is written.
    if (liveReload_ && type.rfind("text/html", 0) == 0) {
      const auto bytes = readWhole(opened);
      ::close(opened);
      if (!bytes) return answer(c, 500, commonHeaders(), "", false);
      std::string text = validUTF8(*bytes);
      const std::string lowered = lower(text);
      const auto close = lowered.rfind("</body>");
      if (close == std::string::npos) {
        text += liveReloadScript();
      } else {
        // Lower-casing keeps the length, so an offset found in `lowered` fits `text`. For
        // "<p>Hi</p></BODY>" close is 9, and close + 7 skips the tag, which comes back in lower
        // case after the script.
        text = text.substr(0, close) + liveReloadScript() + "</body>" + text.substr(close + 7);
      }
      Headers h = commonHeaders();
      h.emplace_back("Content-Type", type);
      h.emplace_back("Content-Length", std::to_string(text.size()));
      return answer(c, 200, h, text, head);
    }
    struct stat st {};
    const std::size_t size = ::fstat(opened, &st) == 0 ? static_cast<std::size_t>(st.st_size) : 0;
    Headers h = commonHeaders();
    h.emplace_back("Content-Type", type);
    h.emplace_back("Content-Length", std::to_string(size));
    // HEAD announces the size but sends no data, so the file is closed here; for GET the
    // connection takes it over and loop() closes it.
    if (head) ::close(opened);
    c.out = responseHead(200, h, size);
    c.file = head ? -1 : opened;
    c.answered = true;
  };

  bool closing = false;
  while (!closing) {
    // Slots 0 to 2 are fixed, so the result for polled[i] is in fds[3 + i]. poll ignores a
    // negative descriptor, which keeps this numbering the same without an inotify watch.
    std::vector<pollfd> fds;
    fds.push_back({wakeFd_, POLLIN, 0});
    fds.push_back({listenFd_, POLLIN, 0});
    fds.push_back({impl.inotifyFd, static_cast<short>(impl.inotifyFd >= 0 ? POLLIN : 0), 0});
    std::vector<Connection*> polled;
    auto deadline = Clock::time_point::max();
    for (auto& c : impl.connections) {
      short events = 0;
      if (!c.answered) events |= POLLIN;
      // Asked for just while something waits to be sent; an idle socket is usually writable and
      // would keep poll from sleeping.
      if (!c.out.empty() || c.file >= 0) events |= POLLOUT;
      if (c.reloadClient) events |= POLLIN;
      fds.push_back({c.fd, events, 0});
      polled.push_back(&c);
      if (!c.reloadClient) deadline = std::min(deadline, c.lastActivity + limits_.idleTimeout);
    }
    if (impl.reloadAt) deadline = std::min(deadline, *impl.reloadAt);
    int timeout = -1;
    if (deadline != Clock::time_point::max()) {
      // The cast drops fractions, so 1 is added to avoid waking too early: 2.4 ms left gives 2,
      // then a wait of 3. A deadline in the past becomes 0, and a wait cut off at 60000 is simply
      // computed anew in the next pass.
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      timeout = static_cast<int>(std::clamp<long long>(left + 1, 0, 60000));
    }
    const int ready = ::poll(fds.data(), fds.size(), timeout);
    if (ready < 0 && errno != EINTR) break;
    const auto now = Clock::now();
    if (fds[0].revents != 0) closing = true;
    if (fds[1].revents & POLLIN) {
      for (;;) {
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) break;
        const auto open = std::count_if(impl.connections.begin(), impl.connections.end(),
                                        [](const Connection& x) { return !x.reloadClient; });
        // Over the limit, a client is still accepted and then closed; left in the queue, it would
        // make the listener readable again at once.
        if (static_cast<std::size_t>(open) >= limits_.maxConnections) {
          ::close(fd);
          continue;
        }
        Connection c;
        c.fd = fd;
        c.lastActivity = now;
        impl.connections.push_back(std::move(c));
      }
    }
    if (impl.inotifyFd >= 0 && (fds[2].revents & POLLIN)) {
      alignas(inotify_event) char buffer[8192];
      bool relevant = false;
      for (;;) {
        const ssize_t n = ::read(impl.inotifyFd, buffer, sizeof buffer);
        if (n <= 0) break;
        for (ssize_t off = 0; off < n;) {
          const auto* e = reinterpret_cast<const inotify_event*>(buffer + off);
          // Records vary in length: a fixed part of 16 bytes plus e->len, which includes the
          // padding after the name. A name field of 16 bytes thus moves `off` by 32.
          off += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
          const std::string name = e->len > 0 ? std::string(e->name) : "";
          if (!name.empty() && (name.front() == '.' || name == "node_modules")) continue;
          // Events without a name get here too, so a queue overflow, which hides what changed,
          // still leads to a reload.
          relevant = true;
          // inotify does not descend into sub-folders by itself, so a folder that is made or moved
          // in gets its own watch.
          if ((e->mask & IN_ISDIR) && (e->mask & (IN_CREATE | IN_MOVED_TO)) && impl.watches.count(e->wd)) {
            const std::string folder = impl.watches[e->wd] + "/" + name;
            const int wd = ::inotify_add_watch(impl.inotifyFd, folder.c_str(),
                                               IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE | IN_CREATE |
                                                   IN_ONLYDIR);
            if (wd >= 0) impl.watches[wd] = folder;
          }
        }
      }
      // Each relevant batch pushes the moment back, so a burst of saves ends in one reload: with a
      // delay of 100 ms, changes at 0, 40 and 90 give one at 190.
      if (relevant) impl.reloadAt = now + limits_.reloadDelay;
    }
    if (impl.reloadAt && now >= *impl.reloadAt) {
      impl.reloadAt.reset();
      for (auto& c : impl.connections) {
        if (c.reloadClient && c.fd >= 0) c.out += "event: reload\ndata: {}\n\n";
      }
    }
    for (std::size_t i = 0; i < polled.size(); ++i) {
      Connection& c = *polled[i];
      const short revents = fds[3 + i].revents;
      if (c.fd < 0) continue;
      if (revents & (POLLERR | POLLNVAL)) {
        closeConnection(c);
        continue;
      }
      if ((revents & (POLLIN | POLLHUP)) && !c.answered) {
        char buffer[65536];
        const ssize_t n = ::recv(c.fd, buffer, sizeof buffer, 0);
        if (n <= 0) {
          if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
          closeConnection(c);
          continue;
        }
        c.lastActivity = now;
        c.in.append(buffer, static_cast<std::size_t>(n));
        const auto blank = c.in.find("\r\n\r\n");
        if (blank == std::string::npos) {
          if (c.in.size() > kMaxHead) closeConnection(c);
          continue;
        }
        handle(c, validUTF8(c.in.substr(0, blank)));
        // Whatever followed the blank line is dropped, as the connection gets a single response.
        c.in.clear();
      } else if ((revents & (POLLIN | POLLHUP)) && c.reloadClient) {
        // A reload client says nothing; anything but data means it left.
        char buffer[1024];
        const ssize_t n = ::recv(c.fd, buffer, sizeof buffer, 0);
        if (n <= 0 && !(n < 0 && (errno == EAGAIN || errno == EINTR))) {
          closeConnection(c);
          continue;
        }
      }
      // Tried whatever revents says: the socket does not block, and EAGAIN leaves `out` for a
      // later pass. A response or reload event can therefore go out in the pass that queued it.
      if (c.fd >= 0 && (!c.out.empty() || c.file >= 0)) {
        // The next chunk is read once the previous one is gone, so a large file does not fill
        // memory. At its end `file` becomes -1, and the test below closes the connection.
        if (c.out.empty() && c.file >= 0) {
          std::string chunk(kFileChunk, '\0');
          const ssize_t n = ::read(c.file, chunk.data(), chunk.size());
          if (n <= 0) {
            ::close(c.file);
            c.file = -1;
          } else {
            chunk.resize(static_cast<std::size_t>(n));
            c.out = std::move(chunk);
          }
        }
        if (!c.out.empty()) {
          const ssize_t n = ::send(c.fd, c.out.data(), c.out.size(), MSG_NOSIGNAL);
          if (n > 0) {
            c.out.erase(0, static_cast<std::size_t>(n));
            c.lastActivity = now;
          } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
            closeConnection(c);
            continue;
          }
        }
      }
      if (c.fd >= 0 && c.answered && !c.reloadClient && c.out.empty() && c.file < 0) closeConnection(c);
      if (c.fd >= 0 && !c.reloadClient && now - c.lastActivity >= limits_.idleTimeout) closeConnection(c);
    }
    // Entries may be erased now that the pointers in `polled` are no longer used.
    impl.connections.remove_if([](const Connection& c) { return c.fd < 0; });
  }
  for (auto& c : impl.connections) {
    if (c.reloadClient) closeConnection(c);
  }
  impl.connections.remove_if([](const Connection& c) { return c.fd < 0; });
  {
    // Set under the mutex, so wait() cannot test the flag and then miss the notification that
    // follows.
    std::lock_guard lock(mutex_);
    closed_ = true;
  }
  closedChanged_.notify_all();
}

}  // namespace corvane::commands
