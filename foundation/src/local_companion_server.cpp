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

#include "companion/companion_server_table.h"
#include "corvane/core/own_module.h"
#include "corvane/backend/backend_error.h"
#include "corvane/foundation/local_sign_in.h"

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

std::string page(const std::string& title, const std::string& body) {
  return "<!doctype html><html lang=\"nl\"><head><meta charset=\"utf-8\"><title>" + escaped(title) +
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
};

std::string form(const Wait& wait, bool create, const std::string& error) {
  std::string body;
  if (!error.empty()) body += "<p class=\"error\" id=\"error\">" + escaped(error) + "</p>";
  body += create ? "<p>Maak het lokale account van deze computer aan.</p>" : "<p>Log in met je lokale account.</p>";
  body += "<form method=\"post\" action=\"/desktop-koppelen\" id=\"signin\">";
  body += "<input type=\"hidden\" name=\"port\" value=\"" + escaped(wait.port) + "\">";
  body += "<input type=\"hidden\" name=\"state\" value=\"" + escaped(wait.state) + "\">";
  body += "<input type=\"hidden\" name=\"challenge\" value=\"" + escaped(wait.challenge) + "\">";
  body += "<input type=\"hidden\" name=\"tenant\" value=\"" + escaped(wait.tenant) + "\">";
  if (create) body += "<label for=\"name\">Naam</label><input id=\"name\" name=\"name\" required>";
  body += "<label for=\"email\">E-mailadres</label><input id=\"email\" name=\"email\" type=\"email\" required>";
  body += "<label for=\"password\">Wachtwoord</label><input id=\"password\" name=\"password\" type=\"password\" minlength=\"6\" required>";
  body += std::string("<button type=\"submit\" id=\"signInButton\">") + (create ? "Account aanmaken en inloggen" : "Inloggen") +
          "</button></form>";
  body += "<p><a id=\"cancel\" href=\"http://127.0.0.1:" + escaped(wait.port) + "/callback?state=" + escaped(wait.state) +
          "\">Annuleren</a></p>";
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

std::string messageFor(const backend::BackendError& error) {
  switch (error.code()) {
    case backend::BackendErrorCode::alreadyExists: return "Er bestaat al een account met dit e-mailadres.";
    case backend::BackendErrorCode::invalidArgument: return "Voer een geldig e-mailadres en een wachtwoord van minstens 6 tekens in.";
    case backend::BackendErrorCode::unauthenticated: return "Het e-mailadres of wachtwoord is onjuist.";
    default: return "Inloggen is niet gelukt. Probeer opnieuw.";
  }
}

// The app's wait from the request; nothing, with a 400 answer, when the
// request did not come from the app.
std::optional<Wait> waitOf(Exchange& exchange) {
  Wait wait{exchange.param("port"), exchange.param("state"), exchange.param("challenge"), exchange.param("tenant")};
  if (!isPort(wait.port) || !isToken(wait.state) || !isToken(wait.challenge)) {
    exchange.status(400);
    exchange.html(page("Ongeldige aanvraag", "<p>Open deze pagina vanuit de app.</p>"));
    return std::nullopt;
  }
  return wait;
}

void showSignInPage(LocalSignIn& signIn, Exchange& exchange) {
  exchange.header("Cache-Control", "no-store");
  const std::string status = exchange.param("status");
  if (status == "done") {
    exchange.html(page("Ingelogd", "<p id=\"status\">Je bent ingelogd. Je kunt dit venster sluiten en teruggaan naar de app.</p>"));
    return;
  }
  if (status == "cancelled") {
    exchange.html(page("Geannuleerd", "<p id=\"status\">Het inloggen is geannuleerd. Je kunt dit venster sluiten.</p>"));
    return;
  }
  const auto checked = waitOf(exchange);
  if (!checked) return;
  const Wait& wait = *checked;
  const bool create = !signIn.hasUsers();
  exchange.html(page(create ? "Lokaal account aanmaken" : "Inloggen", form(wait, create, {})));
}

void signInFromPage(LocalSignIn& signIn, Exchange& exchange) {
  exchange.header("Cache-Control", "no-store");
  const auto checked = waitOf(exchange);
  if (!checked) return;
  const Wait& wait = *checked;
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
    exchange.html(page(create ? "Lokaal account aanmaken" : "Inloggen", form(wait, create, messageFor(error))));
    return;
  }
  const std::string code = signIn.issueCode(uid, wait.challenge);
  exchange.status(302);
  exchange.header("Location", "http://127.0.0.1:" + wait.port + "/callback?state=" + wait.state + "&code=" + code);
}

// A listening socket on 127.0.0.1 and its port; nothing when it cannot be
// bound. Only the address is reused (a port of a server that just ended),
// never shared with another live socket.
std::optional<std::pair<int, int>> listenOnLoopback(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::nullopt;
  const int yes = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, SOMAXCONN) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ::close(fd);
    return std::nullopt;
  }
  return std::pair{fd, static_cast<int>(ntohs(address.sin_port))};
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
    : signIn_(signIn) {
  // The port is known at once (the sign-in's addresses are made from it);
  // loading the HTTP library and serving happen on the server's thread.
  const auto listening = listenOnLoopback(port);
  if (!listening) throw std::runtime_error("the local sign-in page cannot listen on 127.0.0.1");
  socket_ = listening->first;
  port_ = listening->second;
  thread_ = std::jthread([this, load = std::move(load)] { run(load); });
}

void LocalCompanionServer::run(const std::function<CompanionServerModule()>& load) {
  // The HTTP library (and OpenSSL, Brotli) is loaded when the first
  // browser connects: most runs never show the sign-in page, and loading
  // it at once competed with the window's start. Until then connections
  // wait in the socket's queue.
  if (!awaitFirstConnection()) return;
  const CompanionServerModule module = load();
  if (module.table == nullptr) {
    refuseAll(module.problem);
    return;
  }
  CorvaneCompanionServer* server = nullptr;
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    table_ = module.table;
    const int copy = ::fcntl(socket_, F_DUPFD_CLOEXEC, 0);
    server = copy >= 0 ? table_->create(copy, &LocalCompanionServer::answer, this) : nullptr;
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
  // A connection, the destructor's shutdown (a hang-up) or a fault of the
  // socket: serving goes on (and meets the fault) unless the server ends.
  std::lock_guard lock(mutex_);
  return !stopping_;
}

// Without the library: every request is answered 503 with the reason, one
// at a time, until the destructor shuts the socket.
void LocalCompanionServer::refuseAll(const std::string& problem) {
  const std::string body = "the local sign-in page is unavailable: " + problem + "\n";
  const std::string refusal = "HTTP/1.1 503 Service Unavailable\r\nContent-Type: text/plain; charset=utf-8\r\n"
                             "Cache-Control: no-store\r\nConnection: close\r\nContent-Length: " +
                             std::to_string(body.size()) + "\r\n\r\n" + body;
  while (true) {
    const int client = ::accept4(socket_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return;  // shut down by the destructor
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
  // Nothing may leave through the library's C frames.
  try {
    const bool get = exchange.method() == "GET" || exchange.method() == "HEAD";
    if (get && exchange.path() == "/listPublicLoginTenants") {
      exchange.header("Cache-Control", "no-store");
      exchange.content(server.signIn_.publicTenants().jsonString(), "application/json");
      return 1;
    }
    if (exchange.path() != "/desktop-koppelen") return 0;
    if (get) {
      showSignInPage(server.signIn_, exchange);
    } else {
      signInFromPage(server.signIn_, exchange);
    }
  } catch (...) {
    exchange.status(500);
  }
  return 1;
}

LocalCompanionServer::~LocalCompanionServer() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    if (server_ != nullptr) table_->stop(server_);
  }
  // Ends the 503 answers, or a loop that has not begun.
  ::shutdown(socket_, SHUT_RDWR);
  thread_ = {};
  ::close(socket_);
}

std::string LocalCompanionServer::origin() const { return "http://127.0.0.1:" + std::to_string(port_); }
std::string LocalCompanionServer::tenantListURL() const { return origin() + "/listPublicLoginTenants?env=production"; }

}  // namespace corvane::foundation
