// Arbitrary bytes as a request to the local sign-in page, which anyone on
// this computer can send. The first byte picks the form: the text after it
// as the query of a GET of the page, as the form-encoded body of a POST to
// it, or as the whole request as it is. The real companion server answers
// it over loopback while a sign-in of the app is under way (one local
// account exists, so a good password signs in).
//
// Whatever is asked, the answer must be one the browser can be given: a
// redirect only ever goes back to the app on this computer
// (http://127.0.0.1:<port>/callback?state=<token>&code=<code>), and a page
// holds only the elements the page itself writes, so nothing a request
// carries can add markup to it.

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include "corvane/backend/local_backend.h"
#include "corvane/foundation/local_companion_server.h"
#include "corvane/foundation/local_sign_in.h"

namespace {

namespace backend = corvane::backend;
namespace foundation = corvane::foundation;

[[noreturn]] void broken(const char* what, std::string_view answer) {
  std::fprintf(stderr, "sign_in_page_fuzz: %s\n%.*s\n", what, static_cast<int>(answer.size()), answer.data());
  std::abort();
}

struct Installation {
  Installation() {
    char pattern[] = "/tmp/corvane-sign-in-fuzz-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) std::abort();
    folder = pattern;
    backend::BackendConfig config;
    config.dataFolder = folder / "data";
    localBackend = backend::LocalBackend::open(config);
    signIn = std::make_unique<foundation::LocalSignIn>(*localBackend);
    signIn->seed();
    signIn->createAccount("Docent", "docent@school.example", "geheim123");
    server = std::make_unique<foundation::LocalCompanionServer>(*signIn);
    // A sign-in of the app under way: the page listens, and the fuzzed
    // values come before the app's own, so they are the ones looked at
    // wherever they name them.
    const std::string token(43, 'a');
    const std::string secret = server->beginSignIn(foundation::CompanionSignIn{4567, token, token});
    appsValues = "&port=4567&state=" + token + "&challenge=" + token + "&secret=" + secret;
    host = "127.0.0.1:" + std::to_string(server->port());
  }
  ~Installation() {
    server.reset();
    signIn.reset();
    localBackend.reset();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }

  std::filesystem::path folder;
  std::unique_ptr<backend::LocalBackend> localBackend;
  std::unique_ptr<foundation::LocalSignIn> signIn;
  std::unique_ptr<foundation::LocalCompanionServer> server;
  std::string appsValues;
  std::string host;
};

// The whole answer to `request`, read until the server closes.
std::string exchange(int port, std::string_view request) {
  const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
  if (socket < 0) std::abort();
  // An incomplete request gets no answer: half a second is long enough to
  // wait for one that does (a password check included).
  timeval wait{0, 500 * 1000};
  ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) std::abort();
  std::size_t sent = 0;
  while (sent < request.size()) {
    const ssize_t n = ::send(socket, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) break;
    sent += static_cast<std::size_t>(n);
  }
  // Until the server closes, or the first answer is complete (a raw request
  // may ask to keep the connection open).
  std::string answer;
  char buffer[8192];
  for (;;) {
    const ssize_t n = ::recv(socket, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    answer.append(buffer, static_cast<std::size_t>(n));
    const std::size_t headEnd = answer.find("\r\n\r\n");
    if (headEnd == std::string::npos) continue;
    const std::size_t field = answer.find("\r\nContent-Length: ");
    if (field != std::string::npos && field < headEnd &&
        answer.size() >= headEnd + 4 + std::stoul(answer.substr(field + 18)))
      break;
  }
  ::close(socket);
  return answer;
}

bool isTokenChar(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '-';
}

bool allToken(std::string_view text) {
  for (const char c : text)
    if (!isTokenChar(c)) return false;
  return !text.empty();
}

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// The value of the answer's header `name` (lower case), if any.
std::optional<std::string_view> headerOf(std::string_view head, std::string_view name) {
  std::size_t start = head.find("\r\n");
  while (start != std::string_view::npos && start + 2 < head.size()) {
    start += 2;
    const std::size_t end = std::min(head.find("\r\n", start), head.size());
    const std::string_view line = head.substr(start, end - start);
    if (line.size() > name.size() && line[name.size()] == ':') {
      bool same = true;
      for (std::size_t i = 0; i < name.size(); ++i) same = same && lower(line[i]) == name[i];
      if (same) {
        std::string_view value = line.substr(name.size() + 1);
        while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
        return value;
      }
    }
    start = end;
  }
  return std::nullopt;
}

// http://127.0.0.1:<port>/callback?state=<43 token characters>&code=<token>
void checkRedirect(std::string_view location, std::string_view answer) {
  constexpr std::string_view kOrigin = "http://127.0.0.1:";
  if (!location.starts_with(kOrigin)) broken("a redirect away from this computer", answer);
  location.remove_prefix(kOrigin.size());
  const std::size_t slash = location.find('/');
  const std::string_view port = location.substr(0, slash);
  if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string_view::npos ||
      port.front() == '0' || std::stoi(std::string(port)) > 65535)
    broken("a redirect to no port of the app", answer);
  location.remove_prefix(port.size());
  constexpr std::string_view kPath = "/callback?state=";
  if (!location.starts_with(kPath)) broken("a redirect to another page", answer);
  location.remove_prefix(kPath.size());
  const std::size_t amp = location.find("&code=");
  if (amp != 43 || !allToken(location.substr(0, 43)) || !allToken(location.substr(amp + 6)))
    broken("a redirect with another state or code", answer);
}

// The elements the pages write; anything else came from the request.
bool isOwnElement(std::string_view name) {
  static constexpr std::string_view kOwn[] = {"!doctype", "html", "head", "meta", "title", "style", "body", "main",
                                              "h1",       "p",    "form", "input", "label", "button", "a"};
  for (const auto own : kOwn)
    if (name == own) return true;
  return false;
}

void checkPage(std::string_view body, std::string_view answer) {
  for (std::size_t at = body.find('<'); at != std::string_view::npos; at = body.find('<', at + 1)) {
    std::size_t end = at + 1;
    if (end < body.size() && body[end] == '/') ++end;
    const std::size_t nameStart = end;
    while (end < body.size() && (std::isalnum(static_cast<unsigned char>(body[end])) || body[end] == '!')) ++end;
    std::string name(body.substr(nameStart, end - nameStart));
    for (char& c : name) c = lower(c);
    if (!isOwnElement(name)) broken("markup on the page that the page did not write", answer);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  static Installation installation;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  std::string request;
  switch (data[0] % 3) {
    case 0:
      request = "GET /desktop-koppelen?" + std::string(text) + installation.appsValues + " HTTP/1.1\r\nHost: " +
                installation.host + "\r\nConnection: close\r\n\r\n";
      break;
    case 1: {
      const std::string body = std::string(text) + installation.appsValues;
      request = "POST /desktop-koppelen HTTP/1.1\r\nHost: " + installation.host + "\r\nOrigin: http://" +
                installation.host + "\r\nConnection: close\r\n"
                "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                std::to_string(body.size()) + "\r\n\r\n" + body;
      break;
    }
    default:
      request = std::string(text);
  }
  const std::string answer = exchange(installation.server->port(), request);
  const std::size_t headEnd = answer.find("\r\n\r\n");
  if (headEnd == std::string::npos) return 0;  // no answer at all to a broken request
  const std::string_view head = std::string_view(answer).substr(0, headEnd);
  if (const auto location = headerOf(head, "location")) checkRedirect(*location, answer);
  const auto type = headerOf(head, "content-type");
  if (type && type->starts_with("text/html")) checkPage(std::string_view(answer).substr(headEnd + 4), answer);
  return 0;
}
