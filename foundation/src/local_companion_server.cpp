#include "corvane/foundation/local_companion_server.h"

#include <optional>
#include <regex>
#include <stdexcept>

#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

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

bool isToken(const std::string& value) {
  static const std::regex pattern("^[A-Za-z0-9_-]{43}$");
  return std::regex_match(value, pattern);
}

bool isPort(const std::string& value) {
  static const std::regex pattern("^[0-9]{1,5}$");
  if (!std::regex_match(value, pattern)) return false;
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

std::string formValue(const httplib::Request& request, const char* name) {
  return request.has_param(name) ? request.get_param_value(name) : std::string();
}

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
std::optional<Wait> waitOf(const httplib::Request& request, httplib::Response& response) {
  Wait wait{formValue(request, "port"), formValue(request, "state"), formValue(request, "challenge"),
            formValue(request, "tenant")};
  if (!isPort(wait.port) || !isToken(wait.state) || !isToken(wait.challenge)) {
    response.status = 400;
    response.set_content(page("Ongeldige aanvraag", "<p>Open deze pagina vanuit de app.</p>"), "text/html; charset=utf-8");
    return std::nullopt;
  }
  return wait;
}

}  // namespace

LocalCompanionServer::LocalCompanionServer(LocalSignIn& signIn, int port)
    : signIn_(signIn), server_(std::make_unique<httplib::Server>()) {
  auto& server = *server_;
  server.Get("/listPublicLoginTenants", [this](const httplib::Request&, httplib::Response& response) {
    response.set_header("Cache-Control", "no-store");
    response.set_content(signIn_.publicTenants().jsonString(), "application/json");
  });
  server.Get("/desktop-koppelen", [this](const httplib::Request& request, httplib::Response& response) {
    response.set_header("Cache-Control", "no-store");
    const std::string status = formValue(request, "status");
    if (status == "done") {
      response.set_content(page("Ingelogd", "<p id=\"status\">Je bent ingelogd. Je kunt dit venster sluiten en teruggaan naar de app.</p>"),
                           "text/html; charset=utf-8");
      return;
    }
    if (status == "cancelled") {
      response.set_content(page("Geannuleerd", "<p id=\"status\">Het inloggen is geannuleerd. Je kunt dit venster sluiten.</p>"),
                           "text/html; charset=utf-8");
      return;
    }
    const auto checked = waitOf(request, response);
    if (!checked) return;
    const Wait& wait = *checked;
    const bool create = !signIn_.hasUsers();
    response.set_content(page(create ? "Lokaal account aanmaken" : "Inloggen", form(wait, create, {})),
                         "text/html; charset=utf-8");
  });
  server.Post("/desktop-koppelen", [this](const httplib::Request& request, httplib::Response& response) {
    response.set_header("Cache-Control", "no-store");
    const auto checked = waitOf(request, response);
    if (!checked) return;
    const Wait& wait = *checked;
    const bool create = !signIn_.hasUsers();
    std::string uid;
    try {
      const std::string email = formValue(request, "email");
      const std::string password = formValue(request, "password");
      if (create) {
        const std::string name = formValue(request, "name");
        uid = signIn_.createAccount(name.empty() ? email : name, email, password);
      } else {
        uid = signIn_.verifyPassword(email, password);
      }
    } catch (const backend::BackendError& error) {
      response.set_content(page(create ? "Lokaal account aanmaken" : "Inloggen", form(wait, create, messageFor(error))),
                           "text/html; charset=utf-8");
      return;
    }
    const std::string code = signIn_.issueCode(uid, wait.challenge);
    response.status = 302;
    response.set_header("Location", "http://127.0.0.1:" + wait.port + "/callback?state=" + wait.state + "&code=" + code);
  });

  port_ = port == 0 ? server.bind_to_any_port("127.0.0.1") : (server.bind_to_port("127.0.0.1", port) ? port : -1);
  if (port_ <= 0) throw std::runtime_error("the local sign-in page cannot listen on 127.0.0.1");
  thread_ = std::jthread([&server] { server.listen_after_bind(); });
  waitUntilServing();
}

// The server's stop() does nothing before its loop has started, so a
// destructor that came too early would wait for ever. One request answered
// proves the loop runs (it waits in the socket's backlog until then).
void LocalCompanionServer::waitUntilServing() const {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port_));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
    static constexpr std::string_view kProbe = "HEAD /ready HTTP/1.0\r\nConnection: close\r\n\r\n";
    if (::send(fd, kProbe.data(), kProbe.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(kProbe.size())) {
      char buffer[512];
      while (::recv(fd, buffer, sizeof buffer, 0) > 0) {
      }
    }
  }
  ::close(fd);
}

LocalCompanionServer::~LocalCompanionServer() {
  server_->stop();
  thread_ = {};
}

std::string LocalCompanionServer::origin() const { return "http://127.0.0.1:" + std::to_string(port_); }
std::string LocalCompanionServer::tenantListURL() const { return origin() + "/listPublicLoginTenants?env=production"; }

}  // namespace corvane::foundation
