#include "corvane/foundation/local_companion_server.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <latch>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "corvane/backend/local_backend.h"
#include "corvane/core/clock.h"
#include "corvane/core/http_client.h"
#include "corvane/foundation/l10n.h"
#include "corvane/foundation/local_sign_in.h"
#include "corvane/foundation/settings_store.h"
#include "corvane/foundation/translation_catalogs.h"
#include "corvane/testing/temp_dir.h"

namespace corvane::foundation {
namespace {

class CompanionServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    backend::BackendConfig config;
    config.dataFolder = dir_.path() / "data";
    config.clock = &clock_;
    backend_ = backend::LocalBackend::open(config);
    signIn_ = std::make_unique<LocalSignIn>(*backend_, clock_);
    signIn_->seed();
  }

  core::HttpResponse get(const std::string& url) {
    core::HttpRequest request;
    request.url = url;
    return http_.send(request);
  }

  // A sign-in of the app under way on `server`; its secret.
  std::string begin(LocalCompanionServer& server) { return server.beginSignIn(CompanionSignIn{4567, kState, kChallenge}); }
  std::string appsPage(const LocalCompanionServer& server, const std::string& secret) const {
    return server.origin() + "/desktop-koppelen?port=4567&state=" + kState + "&challenge=" + kChallenge +
           "&secret=" + secret;
  }

  const std::string kState = std::string(43, 's');
  const std::string kChallenge = std::string(43, 'c');
  core::ManualClock clock_;
  corvane::testing::TempDir dir_;
  std::unique_ptr<backend::LocalBackend> backend_;
  std::unique_ptr<LocalSignIn> signIn_;
  core::HttpClient http_;
};

// Threads starting servers together share one load of the library.
TEST(CompanionServerModule, IsLoadedOnceAcrossThreads) {
  constexpr int kThreads = 8;
  std::latch start(kThreads);
  std::vector<const CompanionServerModule*> seen(kThreads, nullptr);
  {
    std::vector<std::jthread> threads;
    for (int i = 0; i < kThreads; ++i) {
      threads.emplace_back([&, i] {
        start.arrive_and_wait();
        seen[static_cast<std::size_t>(i)] = &companionServerModule();
      });
    }
  }
  ASSERT_NE(seen[0], nullptr);
  EXPECT_NE(seen[0]->table, nullptr) << seen[0]->problem;
  for (const auto* module : seen) EXPECT_EQ(module, seen[0]);
}

// A server ended straight after it was made (its thread may still be
// loading the library, or not yet serving) ends, and its port is free again.
TEST_F(CompanionServerTest, EndsAtOnceAtAnyPointOfItsStart) {
  for (int round = 0; round < 20; ++round) {
    int port = 0;
    {
      LocalCompanionServer first(*signIn_);
      port = first.port();
      begin(first);
    }
    EXPECT_GT(port, 0);
    LocalCompanionServer again(*signIn_, port);
    EXPECT_EQ(again.port(), port);
    begin(again);
  }
}

bool mapped(const std::filesystem::path& file) {
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);) {
    if (line.find(file.string()) != std::string::npos) return true;
  }
  return false;
}

// The HTTP library is loaded by the first connection, not by making the
// server: a start that never shows the sign-in page never loads it.
TEST_F(CompanionServerTest, LoadsItsLibraryWithTheFirstConnection) {
  std::optional<std::filesystem::path> library;
  for (const auto& folder : companionServerFolders()) {
    if (std::filesystem::exists(folder / kCompanionServerLibrary)) library = folder / kCompanionServerLibrary;
    if (library) break;
  }
  ASSERT_TRUE(library) << "the library is built beside the tests";
  // A copy of its own, so that another test's load does not count.
  const auto folder = dir_.path() / "modules";
  std::filesystem::create_directories(folder);
  std::filesystem::copy_file(*library, folder / kCompanionServerLibrary);
  LocalCompanionServer server(*signIn_, 0, {folder});
  begin(server);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(mapped(folder / kCompanionServerLibrary)) << "loaded before anyone connected";
  const auto response = get(server.tenantListURL());
  EXPECT_EQ(response.status, 200) << response.body;
  EXPECT_TRUE(mapped(folder / kCompanionServerLibrary));
}

TEST_F(CompanionServerTest, AnswersOnlyItsOwnPages) {
  LocalCompanionServer server(*signIn_);
  begin(server);
  struct Case {
    std::string path;
    int status;
  };
  const Case cases[] = {
      {"/listPublicLoginTenants?env=production", 200},
      {"/desktop-koppelen?status=done", 200},
      {"/desktop-koppelen?status=cancelled", 200},
      {"/desktop-koppelen", 400},
      {"/elsewhere", 404},
      {"/desktop-koppelen/more", 404},
  };
  for (const Case& c : cases) {
    const auto response = get(server.origin() + c.path);
    EXPECT_EQ(response.status, c.status) << c.path;
    if (c.status == 200) {
      EXPECT_EQ(response.header("Cache-Control").value_or(""), "no-store") << c.path;
    }
  }
}

TEST_F(CompanionServerTest, SignInPageOpensOnlyForTheAppsOwnRequest) {
  LocalCompanionServer server(*signIn_);
  const std::string secret = begin(server);
  const std::string token(43, 'a');
  const std::string longValue(1000, '7');  // well past any real value, well within the server's address limit
  const auto ask = [&](const std::string& port, const std::string& state, const std::string& key) {
    return "/desktop-koppelen?port=" + port + "&state=" + state + "&challenge=" + kChallenge + "&secret=" + key;
  };
  struct Case {
    std::string path;
    int status;
  };
  const Case cases[] = {
      {ask("4567", kState, secret), 200},
      // Of the app's form but not its sign-in's.
      {ask("5000", kState, secret), 403},
      {ask("4567", token, secret), 403},
      {ask("4567", kState, token), 403},
      {ask("4567", kState, ""), 403},
      {"/desktop-koppelen?port=4567&state=" + kState + "&challenge=" + kChallenge, 403},
      // Not of the app's form.
      {ask("0", token, secret), 400},
      {ask("65536", token, secret), 400},
      {ask("050000", token, secret), 400},
      {ask(longValue, token, secret), 400},
      {ask("4567", kState + "a", secret), 400},
      {ask("4567", std::string(42, 'a') + ".", secret), 400},
      {ask("4567", longValue, secret), 400},
  };
  for (const Case& c : cases) EXPECT_EQ(get(server.origin() + c.path).status, c.status) << c.path.substr(0, 60);
}

// The whole answer to a request as it is sent, read until the server
// closes (or 10 s pass without a byte: an answer that never comes).
std::string companionExchange(int port, const std::string& request) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const timeval wait{10, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string reply;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    char buffer[4096];
    for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) reply.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return reply;
}

bool companionAccepts(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return connected;
}

// Nothing answers on the page's port unless the app's sign-in is under
// way; the port stays the page's in between, so its origin never changes,
// and the closing page is still served once when the browser is on its
// way to it.
TEST_F(CompanionServerTest, ListensOnlyWhileASignInIsUnderWay) {
  LocalCompanionServer server(*signIn_);
  EXPECT_FALSE(companionAccepts(server.port()));
  EXPECT_FALSE(server.listening());
  std::string secret = begin(server);
  EXPECT_EQ(get(appsPage(server, secret)).status, 200);
  server.endSignIn(false);
  EXPECT_FALSE(companionAccepts(server.port()));

  secret = begin(server);
  EXPECT_EQ(get(appsPage(server, secret)).status, 200);
  const int port = server.port();
  server.endSignIn(true);
  EXPECT_EQ(get(appsPage(server, secret)).status, 403) << "the ended sign-in's form is refused";
  EXPECT_EQ(get(server.origin() + "/desktop-koppelen?status=done").status, 200);
  EXPECT_FALSE(server.listening());
  EXPECT_FALSE(companionAccepts(server.port()));
  EXPECT_EQ(server.port(), port);

  const std::string next = begin(server);
  EXPECT_NE(next, secret);
  EXPECT_EQ(get(appsPage(server, secret)).status, 403) << "an earlier sign-in's secret";
  EXPECT_EQ(get(appsPage(server, next)).status, 200);
}

// Before the first account exists, a form that is not the app's own
// sign-in's creates nothing: from another origin (a web page), without an
// origin (a local program), without or with another secret, for other
// values, or through another host name.
TEST_F(CompanionServerTest, OnlyTheAppsOwnSignInCreatesTheFirstAccount) {
  LocalCompanionServer server(*signIn_);
  const std::string secret = begin(server);
  const std::string own = server.origin();
  const std::string host = own.substr(std::string("http://").size());
  const auto form = [&](const std::string& state, const std::string& key) {
    return "port=4567&state=" + state + "&challenge=" + kChallenge + (key.empty() ? "" : "&secret=" + key) +
           "&name=Mallory&email=mallory%40evil.example&password=hunter22";
  };
  struct Case {
    const char* label;
    std::string host;
    std::optional<std::string> origin;
    std::string body;
    int status;
  };
  const Case cases[] = {
      {"another site", host, "https://evil.example", form(kState, secret), 403},
      {"another site, no secret", host, "https://evil.example", form(kState, ""), 403},
      {"a sandboxed page", host, "null", form(kState, secret), 403},
      {"another port of this computer", host, "http://127.0.0.1:9999", form(kState, secret), 403},
      {"localhost", host, "http://localhost:" + std::to_string(server.port()), form(kState, secret), 403},
      {"no origin", host, std::nullopt, form(kState, secret), 403},
      {"no secret", host, own, form(kState, ""), 403},
      {"another secret", host, own, form(kState, std::string(43, 'x')), 403},
      {"another sign-in", host, own, form(std::string(43, 'x'), secret), 403},
      {"a rebound name", "evil.example:" + std::to_string(server.port()), own, form(kState, secret), 403},
      {"no host", "", own, form(kState, secret), 403},
  };
  for (const Case& c : cases) {
    std::string request = "POST /desktop-koppelen HTTP/1.1\r\n";
    if (!c.host.empty()) request += "Host: " + c.host + "\r\n";
    if (c.origin) request += "Origin: " + *c.origin + "\r\n";
    request += "Content-Type: application/x-www-form-urlencoded\r\nConnection: close\r\nContent-Length: " +
               std::to_string(c.body.size()) + "\r\n\r\n" + c.body;
    const std::string reply = companionExchange(server.port(), request);
    EXPECT_EQ(reply.substr(0, 12), "HTTP/1.1 " + std::to_string(c.status)) << c.label << "\n" << reply.substr(0, 200);
    EXPECT_EQ(reply.find("Location:"), std::string::npos) << c.label;
    EXPECT_FALSE(signIn_->hasUsers()) << c.label;
  }
  // The app's own: the account is the user's.
  core::HttpRequest post;
  post.method = "POST";
  post.url = own + "/desktop-koppelen";
  post.headers = {{"Content-Type", "application/x-www-form-urlencoded"}, {"Origin", own}};
  post.body = "port=4567&state=" + kState + "&challenge=" + kChallenge + "&secret=" + secret +
              "&name=Anna&email=anna%40example.org&password=geheim123";
  EXPECT_EQ(http_.send(post).status, 302);
  EXPECT_TRUE(signIn_->hasUsers());
  EXPECT_NO_THROW(signIn_->verifyPassword("anna@example.org", "geheim123"));
}

// A fresh installation's first account is made on the page in the
// interface language: its title, labels, button and a refused address's
// message, with no Dutch left.
TEST_F(CompanionServerTest, TheFirstAccountsPageSpeaksTheInterfaceLanguage) {
  TranslationCatalogs catalogs(CORVANE_TEST_RESOURCES_DIR, "Velmora");
  SettingsStore settings(dir_.path() / "settings.json");
  for (const char* language : {"en", "de", "fr"}) {
    SCOPED_TRACE(language);
    settings.set("native.language", core::JSONValue(language));
    L10n l10n(settings, catalogs);
    ASSERT_EQ(l10n.language(), language);
    L10n::setShared(&l10n);
    LocalCompanionServer server(*signIn_);
    const std::string secret = server.beginSignIn(CompanionSignIn{4567, kState, kChallenge, language});
    const core::HttpResponse shown = get(appsPage(server, secret));
    ASSERT_EQ(shown.status, 200) << shown.body;
    for (const char* key : {"CREATE_INTRO", "NAME", "EMAIL", "PASSWORD", "CREATE_BUTTON", "CANCEL"}) {
      const std::string text = l10n.text(std::string("LOCAL_SIGN_IN.") + key);
      EXPECT_NE(shown.body.find(text.substr(0, text.find('\''))), std::string::npos) << key;
    }
    EXPECT_NE(shown.body.find(std::string("lang=\"") + language + "\""), std::string::npos);
    for (const char* dutch : {"Lokaal account aanmaken", "Wachtwoord", "Annuleren", "Account aanmaken en inloggen"})
      EXPECT_EQ(shown.body.find(dutch), std::string::npos) << dutch;
    // A refused address: the page says why in the same language.
    core::HttpRequest post;
    post.method = "POST";
    post.url = server.origin() + "/desktop-koppelen";
    post.headers = {{"Content-Type", "application/x-www-form-urlencoded"}, {"Origin", server.origin()}};
    post.body = "port=4567&state=" + kState + "&challenge=" + kChallenge + "&secret=" + secret +
                "&name=Anna&email=geen-adres&password=geheim123";
    const core::HttpResponse refused = http_.send(post);
    const std::string why = l10n.text("LOCAL_SIGN_IN.ERRORS.INVALID");
    EXPECT_NE(refused.body.find(why.substr(0, why.find('\''))), std::string::npos) << refused.body;
    EXPECT_FALSE(signIn_->hasUsers());
    L10n::setShared(nullptr);
  }
}

// Guessing a password through the page: after a few failures the page
// says to wait, and checks no password, the right one included, until the
// account's wait is over.
TEST_F(CompanionServerTest, ThePageMakesGuessedPasswordsWait) {
  signIn_->createAccount("Anna", "anna@example.org", "geheim123");
  LocalCompanionServer server(*signIn_);
  const std::string secret = begin(server);
  const auto post = [&](const std::string& password) {
    core::HttpRequest request;
    request.method = "POST";
    request.url = server.origin() + "/desktop-koppelen";
    request.headers = {{"Content-Type", "application/x-www-form-urlencoded"}, {"Origin", server.origin()}};
    request.body = "port=4567&state=" + kState + "&challenge=" + kChallenge + "&secret=" + secret +
                   "&email=anna%40example.org&password=" + password;
    return http_.send(request);
  };
  for (int i = 0; i <= LocalSignIn::kFreeFailures; ++i) {
    const auto guessed = post("raden" + std::to_string(i));
    EXPECT_EQ(guessed.status, 200);
    EXPECT_NE(guessed.body.find("onjuist"), std::string::npos) << i;
  }
  const auto held = post("geheim123");
  EXPECT_EQ(held.status, 200);
  EXPECT_NE(held.body.find("Te veel mislukte pogingen"), std::string::npos) << held.body;
  clock_.advance(std::chrono::seconds(1));
  EXPECT_EQ(post("geheim123").status, 302);
}

// Every page answers only to its own address as the Host: a name of
// another site made to point at 127.0.0.1 (DNS rebinding) is refused.
TEST_F(CompanionServerTest, RefusesForeignHostNames) {
  LocalCompanionServer server(*signIn_);
  begin(server);
  const std::string port = std::to_string(server.port());
  struct Case {
    std::string host;
    int status;
  };
  const Case cases[] = {{"127.0.0.1:" + port, 200},   {"evil.example:" + port, 403}, {"localhost:" + port, 403},
                        {"127.0.0.1", 403},            {"127.0.0.1:1", 403},          {"127.0.0.1:" + port + ".evil", 403},
                        {"[::1]:" + port, 403}};
  for (const Case& c : cases) {
    const std::string reply = companionExchange(
        server.port(), "GET /listPublicLoginTenants?env=production HTTP/1.1\r\nHost: " + c.host + "\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(reply.substr(0, 12), "HTTP/1.1 " + std::to_string(c.status)) << c.host;
    EXPECT_EQ(reply.find("lokaal") != std::string::npos, c.status == 200) << c.host;
  }
}

// A body over the limit, or of no stated length, is refused from its
// headers: the answer comes without a byte of it being sent.
TEST_F(CompanionServerTest, RefusesALargeBodyBeforeReadingIt) {
  LocalCompanionServer server(*signIn_);
  begin(server);
  const std::string head = "POST /desktop-koppelen HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.port()) +
                           "\r\nOrigin: " + server.origin() + "\r\nContent-Type: application/x-www-form-urlencoded\r\n";
  struct Case {
    std::string headers;
    const char* status;
  };
  const Case cases[] = {
      {"Content-Length: 400000000\r\n", "HTTP/1.1 413"},
      {"Content-Length: " + std::to_string(LocalCompanionServer::kMaxBody + 1) + "\r\n", "HTTP/1.1 413"},
      {"Content-Length: 99999999999999999999999\r\n", "HTTP/1.1 411"},
      {"Transfer-Encoding: chunked\r\n", "HTTP/1.1 411"},
  };
  for (const Case& c : cases) {
    const std::string reply = companionExchange(server.port(), head + c.headers + "\r\n");
    EXPECT_EQ(reply.substr(0, 12), c.status) << c.headers << reply.substr(0, 200);
  }
}

struct MissingLibrary {
  const char* label;
  enum { noFolder, emptyFolder, otherLibrary } where;  // otherLibrary: a file of that name that is not it
  const char* says;
};

class MissingCompanionLibrary : public CompanionServerTest, public ::testing::WithParamInterface<MissingLibrary> {};

// Without its library the server still listens, and every request gets a
// clear answer instead of waiting for ever.
TEST_P(MissingCompanionLibrary, EveryRequestIsAnsweredWithTheReason) {
  const auto folder = dir_.path() / "modules";
  std::filesystem::create_directories(folder);
  if (GetParam().where == MissingLibrary::otherLibrary)
    std::filesystem::create_symlink(CORVANE_TEST_OTHER_LIBRARY, folder / kCompanionServerLibrary);
  std::vector<std::filesystem::path> folders;
  if (GetParam().where != MissingLibrary::noFolder) folders.push_back(folder);
  LocalCompanionServer server(*signIn_, 0, folders);
  begin(server);
  for (const std::string& url : {server.tenantListURL(), server.origin() + "/desktop-koppelen"}) {
    const auto response = get(url);
    EXPECT_EQ(response.status, 503) << url;
    EXPECT_NE(response.body.find("the local sign-in page is unavailable"), std::string::npos) << response.body;
    EXPECT_NE(response.body.find(kCompanionServerLibrary), std::string::npos) << response.body;
    EXPECT_NE(response.body.find(GetParam().says), std::string::npos) << response.body;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, MissingCompanionLibrary,
                         ::testing::Values(MissingLibrary{"NowhereToLook", MissingLibrary::noFolder, "not found"},
                                           MissingLibrary{"NotThere", MissingLibrary::emptyFolder,
                                                          "cannot open shared object file"},
                                           MissingLibrary{"AnotherLibrary", MissingLibrary::otherLibrary,
                                                          "no entry point"}),
                         [](const ::testing::TestParamInfo<MissingLibrary>& named) {
                           return std::string(named.param.label);
                         });

}  // namespace
}  // namespace corvane::foundation
