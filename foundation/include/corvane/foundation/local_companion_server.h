#pragma once

#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct CorvaneCompanionAnswer;
struct CorvaneCompanionRequest;
struct CorvaneCompanionServer;
struct CorvaneCompanionServerTable;

namespace corvane::foundation {

class LocalSignIn;

// The library that speaks HTTP for the companion (cpp-httplib, which brings
// OpenSSL and Brotli with it): built beside the executable and loaded by the
// first server, so they are not bound at every start.
inline constexpr const char* kCompanionServerLibrary = "libcorvane_foundation_companion.so";

// The library's table, or why there is none.
struct CompanionServerModule {
  const CorvaneCompanionServerTable* table = nullptr;
  std::string problem;
};

// Loads the library from the first of `folders` that has a usable one.
CompanionServerModule loadCompanionServerModule(const std::vector<std::filesystem::path>& folders);
// Beside the executable, then the build's folder.
std::vector<std::filesystem::path> companionServerFolders();
// The process's library, loaded on the first call from any thread, once.
const CompanionServerModule& companionServerModule();

// The web companion of the embedded backend, on 127.0.0.1 only:
//  - GET /listPublicLoginTenants?env=production: the environment list;
//  - GET /desktop-koppelen?port&state&challenge[&tenant]: the sign-in page
//    (on first start the form that creates the local account);
//  - POST /desktop-koppelen: signs in (or creates the account), binds a
//    one-time code to the challenge and sends the browser to
//    http://127.0.0.1:<port>/callback?state=<state>&code=<code>;
//  - GET /desktop-koppelen?status=done|cancelled: the closing page.
// The port is bound when the object is made; the server's library is
// loaded on its own thread when the first connection arrives (until then
// connections wait in the socket's queue). The thread belongs to this object
// and ends in its destructor. Without the library
// every request is answered 503 with the reason.
class LocalCompanionServer {
 public:
  // Listens on a free port of 127.0.0.1 (or `port`). Throws
  // std::runtime_error when it cannot bind.
  explicit LocalCompanionServer(LocalSignIn& signIn, int port = 0);
  // With the library looked for in `moduleFolders` instead of the process's.
  LocalCompanionServer(LocalSignIn& signIn, int port, std::vector<std::filesystem::path> moduleFolders);
  ~LocalCompanionServer();
  LocalCompanionServer(const LocalCompanionServer&) = delete;
  LocalCompanionServer& operator=(const LocalCompanionServer&) = delete;

  int port() const noexcept { return port_; }
  // "http://127.0.0.1:<port>"
  std::string origin() const;
  std::string tenantListURL() const;

 private:
  LocalCompanionServer(LocalSignIn& signIn, int port, std::function<CompanionServerModule()> load);
  void run(const std::function<CompanionServerModule()>& load);
  // Waits for a connection; false when the server is ending first.
  bool awaitFirstConnection();
  void refuseAll(const std::string& problem);
  static int answer(void* self, const ::CorvaneCompanionRequest* request, ::CorvaneCompanionAnswer* reply);

  LocalSignIn& signIn_;
  int socket_ = -1;  // ours until the destructor; the library serves a duplicate
  int port_ = 0;
  const CorvaneCompanionServerTable* table_ = nullptr;
  std::mutex mutex_;  // guards the two below
  bool stopping_ = false;
  CorvaneCompanionServer* server_ = nullptr;
  std::jthread thread_;
};

}  // namespace corvane::foundation
