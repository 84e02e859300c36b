#include "corvane/foundation/local_companion_server.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "companion/companion_server_table.h"
#include "corvane/core/base64.h"
#include "corvane/core/own_module.h"
#include "corvane/core/secure_bytes.h"
#include "corvane/backend/backend_error.h"
#include "corvane/foundation/l10n.h"
#include "corvane/foundation/local_sign_in.h"
#include "corvane/foundation/translation_catalogs.h"

namespace corvane::foundation {
namespace {

std::string escaped(std::string_view text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }

bool isTokenChar(char c) {
  return isAsciiDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '-';
}

// The values come from a request anyone on this computer can send; plain
// checks, no pattern engine on them.
bool isToken(const std::string& value) {
  return value.size() == 43 && std::all_of(value.begin(), value.end(), isTokenChar);
}

bool isPort(const std::string& value) {
  if (value.empty() || value.size() > 5 || !std::all_of(value.begin(), value.end(), isAsciiDigit)) return false;
  const int port = std::stoi(value);
  return port > 0 && port < 65536;
}

// The page's texts in one language.
class PageTexts {
 public:
  explicit PageTexts(std::string language) : language_(std::move(language)) {}
  const std::string& language() const { return language_; }
  std::string operator()(std::string_view key, const TextParams& params = {}) const {
    return TranslationCatalogs::shared().text(key, language_, params);
  }

 private:
  std::string language_;
};

std::string page(const PageTexts& text, const std::string& title, const std::string& body) {
  return "<!doctype html><html lang=\"" + escaped(text.language()) + "\"><head><meta charset=\"utf-8\"><title>" +
         escaped(text("LOCAL_SIGN_IN.DOCUMENT_TITLE", {{"title", title}})) +
         "</title><style>body{font-family:sans-serif;background:#E3F2FD;margin:0;padding:48px}"
         "main{max-width:420px;margin:auto;background:#fff;border-radius:14px;padding:24px;"
         "box-shadow:0 8px 18px rgba(0,0,0,.08)}label{display:block;margin:12px 0 4px}"
         "input{width:100%;box-sizing:border-box;padding:8px}button{margin-top:16px;padding:10px 16px}"
         ".error{color:#b00020}</style></head><body><main><h1>" +
         escaped(title) + "</h1>" + body + "</main></body></html>";
}

struct Wait {
  std::string port;
  std::string state;
  std::string challenge;
  std::string tenant;
  std::string secret;
};

std::string form(const PageTexts& text, const Wait& wait, bool create, const std::string& error) {
  std::string body;
  if (!error.empty()) body += "<p class=\"error\" id=\"error\">" + escaped(error) + "</p>";
  body += "<p>" + escaped(text(create ? "LOCAL_SIGN_IN.CREATE_INTRO" : "LOCAL_SIGN_IN.SIGN_IN_INTRO")) + "</p>";
  body += "<form method=\"post\" action=\"/desktop-koppelen\" id=\"signin\">";
  body += "<input type=\"hidden\" name=\"port\" value=\"" + escaped(wait.port) + "\">";
  body += "<input type=\"hidden\" name=\"state\" value=\"" + escaped(wait.state) + "\">";
  body += "<input type=\"hidden\" name=\"challenge\" value=\"" + escaped(wait.challenge) + "\">";
  body += "<input type=\"hidden\" name=\"tenant\" value=\"" + escaped(wait.tenant) + "\">";
  body += "<input type=\"hidden\" name=\"secret\" value=\"" + escaped(wait.secret) + "\">";
  if (create)
    body += "<label for=\"name\">" + escaped(text("LOCAL_SIGN_IN.NAME")) + "</label><input id=\"name\" name=\"name\" required>";
  body += "<label for=\"email\">" + escaped(text("LOCAL_SIGN_IN.EMAIL")) +
          "</label><input id=\"email\" name=\"email\" type=\"email\" required>";
  body += "<label for=\"password\">" + escaped(text("LOCAL_SIGN_IN.PASSWORD")) +
          "</label><input id=\"password\" name=\"password\" type=\"password\" minlength=\"6\" required>";
  body += "<button type=\"submit\" id=\"signInButton\">" + escaped(text(create ? "LOCAL_SIGN_IN.CREATE_BUTTON" : "LOCAL_SIGN_IN.SIGN_IN_BUTTON")) +
          "</button></form>";
  body += "<p><a id=\"cancel\" href=\"http://127.0.0.1:" + escaped(wait.port) + "/callback?state=" + escaped(wait.state) +
          "\">" + escaped(text("LOCAL_SIGN_IN.CANCEL")) + "</a></p>";
  return body;
}

// One request and its answer, through the library's table.
class Exchange {
 public:
  Exchange(const CorvaneCompanionServerTable& table, const CorvaneCompanionRequest& request,
           CorvaneCompanionAnswer* answer)
      : table_(table), request_(request), answer_(answer) {}

  std::string_view method() const { return request_.method; }
  std::string_view path() const { return request_.path; }
  std::string_view host() const { return request_.host; }
  std::string_view origin() const { return request_.origin; }
  // The first value of that name; empty when there is none.
  std::string param(std::string_view name) const {
    for (std::size_t i = 0; i < request_.paramCount; ++i) {
      const CorvaneCompanionParam& p = request_.params[i];
      if (std::string_view(p.name, p.nameSize) == name) return std::string(p.value, p.valueSize);
    }
    return {};
  }
  void status(int status) { table_.setStatus(answer_, status); }
  void header(const char* name, const std::string& value) { table_.setHeader(answer_, name, value.c_str()); }
  void html(const std::string& body) { content(body, "text/html; charset=utf-8"); }
  void content(const std::string& body, const char* type) { table_.setContent(answer_, body.data(), body.size(), type); }

 private:
  const CorvaneCompanionServerTable& table_;
  const CorvaneCompanionRequest& request_;
  CorvaneCompanionAnswer* answer_;
};

std::string messageFor(const PageTexts& text, const backend::BackendError& error) {
  switch (error.code()) {
    case backend::BackendErrorCode::alreadyExists: return text("LOCAL_SIGN_IN.ERRORS.EXISTS");
    case backend::BackendErrorCode::invalidArgument: return text("LOCAL_SIGN_IN.ERRORS.INVALID");
    case backend::BackendErrorCode::unauthenticated: return text("LOCAL_SIGN_IN.ERRORS.WRONG_PASSWORD");
    case backend::BackendErrorCode::permissionDenied: return text("LOCAL_SIGN_IN.ERRORS.DISABLED");
    case backend::BackendErrorCode::resourceExhausted: return text("LOCAL_SIGN_IN.ERRORS.TOO_MANY_ATTEMPTS");
    default: return text("LOCAL_SIGN_IN.ERRORS.FAILED");
  }
}

bool sameSecret(std::string_view a, std::string_view b) {
  return !a.empty() && core::equalInConstantTime(core::byteView(a), core::byteView(b));
}

void refuse(const PageTexts& text, Exchange& exchange, int status) {
  exchange.status(status);
  exchange.html(page(text, text("LOCAL_SIGN_IN.INVALID_TITLE"), "<p>" + escaped(text("LOCAL_SIGN_IN.INVALID_BODY")) + "</p>"));
}

// The app's wait from the request; nothing, with a 400 answer, when its
// values are not of the app's form and a 403 answer when they are not the
// current sign-in's (`expected`, with its secret) or there is none.
std::optional<Wait> waitOf(const PageTexts& text, Exchange& exchange, const std::optional<CompanionSignIn>& expected,
                           const std::string& secret) {
  Wait wait{exchange.param("port"), exchange.param("state"), exchange.param("challenge"), exchange.param("tenant"),
            exchange.param("secret")};
  if (!isPort(wait.port) || !isToken(wait.state) || !isToken(wait.challenge)) {
    refuse(text, exchange, 400);
    return std::nullopt;
  }
  bool own = expected.has_value();
  if (own) {
    // All four are compared, whatever the first says.
    const bool port = wait.port == std::to_string(expected->port);
    const bool state = sameSecret(wait.state, expected->state);
    const bool challenge = sameSecret(wait.challenge, expected->challenge);
    const bool key = sameSecret(wait.secret, secret);
    own = port && state && challenge && key;
  }
  if (!own) {
    refuse(text, exchange, 403);
    return std::nullopt;
  }
  return wait;
}

void showClosingPage(const PageTexts& text, Exchange& exchange, bool done) {
  exchange.html(page(text, text(done ? "LOCAL_SIGN_IN.DONE_TITLE" : "LOCAL_SIGN_IN.CANCELLED_TITLE"),
                     "<p id=\"status\">" + escaped(text(done ? "LOCAL_SIGN_IN.DONE_BODY" : "LOCAL_SIGN_IN.CANCELLED_BODY")) + "</p>"));
}

void showSignInPage(const PageTexts& text, LocalSignIn& signIn, Exchange& exchange, const Wait& wait) {
  const bool create = !signIn.hasUsers();
  exchange.html(page(text, text(create ? "LOCAL_SIGN_IN.CREATE_TITLE" : "LOCAL_SIGN_IN.SIGN_IN_TITLE"), form(text, wait, create, {})));
}

void signInFromPage(const PageTexts& text, LocalSignIn& signIn, Exchange& exchange, const Wait& wait) {
  const bool create = !signIn.hasUsers();
  std::string uid;
  try {
    const std::string email = exchange.param("email");
    const std::string password = exchange.param("password");
    if (create) {
      const std::string name = exchange.param("name");
      uid = signIn.createAccount(name.empty() ? email : name, email, password);
    } else {
      uid = signIn.verifyPassword(email, password);
    }
  } catch (const backend::BackendError& error) {
    exchange.html(page(text, text(create ? "LOCAL_SIGN_IN.CREATE_TITLE" : "LOCAL_SIGN_IN.SIGN_IN_TITLE"), form(text, wait, create, messageFor(text, error))));
    return;
  }
  const std::string code = signIn.issueCode(uid, wait.challenge);
  exchange.status(302);
  exchange.header("Location", "http://127.0.0.1:" + wait.port + "/callback?state=" + wait.state + "&code=" + code);
}

std::string randomSecret() {
  std::uint8_t bytes[32];
  if (!core::fillSecureRandom(bytes)) throw std::runtime_error("the local sign-in page has no random bytes");
  return core::base64Encode(std::string_view(reinterpret_cast<const char*>(bytes), sizeof bytes),
                            core::Base64Alphabet::urlSafe, core::Base64Padding::unpadded);
}

// Holds a port of 127.0.0.1 without listening on it: bound by its number
// (a free one is found first when `port` is 0), so that stopping to listen
// keeps it this socket's. The address is reused, so that the port listens
// again while connections it served wait out their close (and a server
// that just ended leaves its port free).
std::optional<std::pair<int, int>> holdLoopbackPort(int port) {
  for (int attempt = 0; attempt < 16; ++attempt) {
    int wanted = port;
    if (wanted == 0) {
      const int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      if (probe < 0) return std::nullopt;
      sockaddr_in address{};
      address.sin_family = AF_INET;
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      socklen_t length = sizeof address;
      const bool found = ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                         ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) == 0;
      ::close(probe);
      if (!found) return std::nullopt;
      wanted = ntohs(address.sin_port);
    }
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return std::nullopt;
    const int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(wanted));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return std::pair{fd, wanted};
    ::close(fd);
    // A free port taken by another in the moment between: another one.
    if (port != 0 || errno != EADDRINUSE) return std::nullopt;
  }
  return std::nullopt;
}

// Why a module's table is not the one this program was built with.
std::optional<std::string> otherServer(const CorvaneCompanionServerTable* table) {
  if (table != nullptr && table->version == CORVANE_COMPANION_SERVER_VERSION) return std::nullopt;
  const int version = table != nullptr ? table->version : 0;
  return "another version of the server (" + std::to_string(version) + ", this program needs " +
         std::to_string(CORVANE_COMPANION_SERVER_VERSION) + ")";
}

}  // namespace

CompanionServerModule loadCompanionServerModule(const std::vector<std::filesystem::path>& folders) {
  const auto found = core::loadOwnModule<CorvaneCompanionServerTable>(
      folders, kCompanionServerLibrary, CORVANE_COMPANION_SERVER_ENTRY, otherServer);
  return CompanionServerModule{found.table, found.problem};
}

std::vector<std::filesystem::path> companionServerFolders() {
#ifdef CORVANE_FOUNDATION_COMPANION_DIR
  return core::ownModuleFolders(CORVANE_FOUNDATION_COMPANION_DIR);
#else
  return core::ownModuleFolders(nullptr);
#endif
}

const CompanionServerModule& companionServerModule() {
  // A function-local static: the first caller loads, concurrent callers
  // wait for it.
  static const CompanionServerModule loaded = loadCompanionServerModule(companionServerFolders());
  return loaded;
}

LocalCompanionServer::LocalCompanionServer(LocalSignIn& signIn, int port)
    : LocalCompanionServer(signIn, port, std::function<CompanionServerModule()>([] { return companionServerModule(); })) {}

LocalCompanionServer::LocalCompanionServer(LocalSignIn& signIn, int port,
                                           std::vector<std::filesystem::path> moduleFolders)
    : LocalCompanionServer(signIn, port, std::function<CompanionServerModule()>([folders = std::move(moduleFolders)] {
                             return loadCompanionServerModule(folders);
                           })) {}

LocalCompanionServer::LocalCompanionServer(LocalSignIn& signIn, int port, std::function<CompanionServerModule()> load)
    : signIn_(signIn), load_(std::move(load)) {
  // The port is known at once (the sign-in's addresses are made from it)
  // and held; listening, loading the HTTP library and serving wait for a
  // sign-in.
  const auto held = holdLoopbackPort(port);
  if (!held) throw std::runtime_error("the local sign-in page cannot bind 127.0.0.1");
  socket_ = held->first;
  port_ = held->second;
}

std::string LocalCompanionServer::beginSignIn(const CompanionSignIn& signIn) {
  stopListening();
  std::lock_guard lock(mutex_);
  if (::listen(socket_, SOMAXCONN) != 0) {
    // Another took the port while nothing listened on it: the page moves
    // to another one.
    const auto held = holdLoopbackPort(0);
    if (!held || ::listen(held->first, SOMAXCONN) != 0) {
      if (held) ::close(held->first);
      throw std::runtime_error("the local sign-in page cannot listen on 127.0.0.1: " + std::string(std::strerror(errno)));
    }
    ::close(socket_);
    socket_ = held->first;
    port_ = held->second;
  }
  attempt_ = signIn;
  language_ = signIn.language;
  secret_ = randomSecret();
  phase_ = Phase::open;
  serving_ = true;
  thread_ = std::jthread([this] { run(); });
  return secret_;
}

void LocalCompanionServer::endSignIn(bool closingPageFollows) {
  {
    std::lock_guard lock(mutex_);
    if (phase_ == Phase::idle) return;
    secret_.clear();
    attempt_ = {};
    if (closingPageFollows && serving_) {
      phase_ = Phase::closing;
      return;
    }
    phase_ = Phase::idle;
    stopLocked();
  }
  thread_ = {};
}

bool LocalCompanionServer::listening() const {
  std::lock_guard lock(mutex_);
  return serving_;
}

void LocalCompanionServer::stopLocked() {
  // Shut down once only: a second shutdown, or one of a socket that does
  // not listen, leaves it unable to accept when it listens again.
  if (!serving_) return;
  serving_ = false;
  if (server_ != nullptr) {
    // The library shuts its duplicate down, which is the same socket.
    table_->stop(server_);
  } else {
    // Ends the wait for a first connection and the 503 answers.
    ::shutdown(socket_, SHUT_RDWR);
  }
  // The socket keeps its port but no longer listens.
}

void LocalCompanionServer::stopListening() {
  {
    std::lock_guard lock(mutex_);
    phase_ = Phase::idle;
    secret_.clear();
    attempt_ = {};
    stopLocked();
  }
  thread_ = {};
}

void LocalCompanionServer::run() {
  // The HTTP library (and OpenSSL, Brotli) is loaded when the first
  // browser connects: most runs never show the sign-in page, and loading
  // it at once competed with the window's start. Until then connections
  // wait in the socket's queue.
  if (!awaitFirstConnection()) return;
  const CompanionServerModule module = load_();
  if (module.table == nullptr) {
    refuseAll(module.problem);
    return;
  }
  CorvaneCompanionServer* server = nullptr;
  {
    std::lock_guard lock(mutex_);
    if (!serving_) return;
    table_ = module.table;
    const int copy = ::fcntl(socket_, F_DUPFD_CLOEXEC, 0);
    server = copy >= 0 ? table_->create(copy, &LocalCompanionServer::answer, this, kMaxBody) : nullptr;
    if (server == nullptr) {
      if (copy >= 0) ::close(copy);
    }
    server_ = server;
  }
  if (server == nullptr) {
    refuseAll("the local sign-in page's server could not be made");
    return;
  }
  table_->serve(server);
  std::lock_guard lock(mutex_);
  table_->destroy(server);
  server_ = nullptr;
}

bool LocalCompanionServer::awaitFirstConnection() {
  pollfd waiting{.fd = socket_, .events = POLLIN, .revents = 0};
  while (::poll(&waiting, 1, -1) < 0 && errno == EINTR) {
  }
  // A connection, the shutdown that ends listening (a hang-up) or a fault
  // of the socket: serving goes on (and meets the fault) unless it ends.
  std::lock_guard lock(mutex_);
  return serving_;
}

// Without the library: every request is answered 503 with the reason, one
// at a time, until listening ends.
void LocalCompanionServer::refuseAll(const std::string& problem) {
  const std::string body = "the local sign-in page is unavailable: " + problem + "\n";
  const std::string refusal = "HTTP/1.1 503 Service Unavailable\r\nContent-Type: text/plain; charset=utf-8\r\n"
                             "Cache-Control: no-store\r\nConnection: close\r\nContent-Length: " +
                             std::to_string(body.size()) + "\r\n\r\n" + body;
  while (true) {
    const int client = ::accept4(socket_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return;  // shut down: listening ended
    }
    // The request is read (up to its blank line, briefly) so that closing
    // with it unread does not reset the connection before the answer.
    const timeval wait{1, 0};
    ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    ::setsockopt(client, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
    std::string head;
    char buffer[1024];
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < 16 * 1024) {
      const ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
      if (got <= 0) break;
      head.append(buffer, static_cast<std::size_t>(got));
    }
    ::send(client, refusal.data(), refusal.size(), MSG_NOSIGNAL);
    ::shutdown(client, SHUT_WR);
    while (::recv(client, buffer, sizeof buffer, 0) > 0) {
    }
    ::close(client);
  }
}

int LocalCompanionServer::answer(void* self, const CorvaneCompanionRequest* request, CorvaneCompanionAnswer* reply) {
  auto& server = *static_cast<LocalCompanionServer*>(self);
  Exchange exchange(*server.table_, *request, reply);
  const PageTexts text([&server] {
    std::lock_guard lock(server.mutex_);
    return server.language_;
  }());
  // Nothing may leave through the library's C frames.
  try {
    exchange.header("Cache-Control", "no-store");
    // Not "no-referrer": a browser then sends its forms with the origin "null".
    exchange.header("Referrer-Policy", "same-origin");
    exchange.header("Content-Security-Policy", "frame-ancestors 'none'");
    // Only this address reaches the page: a name of another site that was
    // made to point here (DNS rebinding) does not, nor a page of another
    // origin (a form or script of a web page).
    const std::string own = server.origin();
    if (exchange.host() != own.substr(std::string_view("http://").size()) ||
        (!exchange.origin().empty() && exchange.origin() != own)) {
      refuse(text, exchange, 403);
      return 1;
    }
    const bool get = exchange.method() == "GET" || exchange.method() == "HEAD";
    if (get && exchange.path() == "/listPublicLoginTenants") {
      exchange.content(server.signIn_.publicTenants().jsonString(), "application/json");
      return 1;
    }
    if (exchange.path() != "/desktop-koppelen") return 0;
    const std::string status = exchange.param("status");
    if (get && (status == "done" || status == "cancelled")) {
      showClosingPage(text, exchange, status == "done");
      std::lock_guard lock(server.mutex_);
      // The browser has come back from the app: listening ends here.
      if (server.phase_ == Phase::closing) {
        server.phase_ = Phase::idle;
        server.stopLocked();
      }
      return 1;
    }
    std::optional<CompanionSignIn> expected;
    std::string secret;
    {
      std::lock_guard lock(server.mutex_);
      if (server.phase_ == Phase::open) {
        expected = server.attempt_;
        secret = server.secret_;
      }
    }
    // A form is sent by the browser with its origin; one without is not
    // the page's own.
    if (!get && exchange.origin().empty()) {
      refuse(text, exchange, 403);
      return 1;
    }
    const auto wait = waitOf(text, exchange, expected, secret);
    if (!wait) return 1;
    if (get) {
      showSignInPage(text, server.signIn_, exchange, *wait);
    } else {
      signInFromPage(text, server.signIn_, exchange, *wait);
    }
  } catch (...) {
    exchange.status(500);
  }
  return 1;
}

LocalCompanionServer::~LocalCompanionServer() {
  stopListening();
  ::close(socket_);
}

std::string LocalCompanionServer::origin() const { return "http://127.0.0.1:" + std::to_string(port_); }
std::string LocalCompanionServer::tenantListURL() const { return origin() + "/listPublicLoginTenants?env=production"; }

}  // namespace corvane::foundation
