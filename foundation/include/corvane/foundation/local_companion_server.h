#pragma once

#include <atomic>
#include <cstddef>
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

// One sign-in of the app through the browser: the port of the app's
// listener, the state it expects back and the PKCE challenge of its
// verifier.
struct CompanionSignIn {
  int port = 0;
  std::string state;
  std::string challenge;
  // The app's interface language: the pages of this sign-in speak it (the
  // catalogues' "LOCAL_SIGN_IN" texts, with the edition's product name).
  std::string language = "nl";
};

// The web companion of the embedded backend, on 127.0.0.1 only:
//  - GET /listPublicLoginTenants?env=production: the environment list;
//  - GET /desktop-koppelen?port&state&challenge&secret[&tenant]: the sign-in
//    page (on first start the form that creates the local account);
//  - POST /desktop-koppelen: signs in (or creates the account), binds a
//    one-time code to the challenge and sends the browser to
//    http://127.0.0.1:<port>/callback?state=<state>&code=<code>;
//  - GET /desktop-koppelen?status=done|cancelled: the closing page.
// It listens only while the app's sign-in is under way (beginSignIn() to
// endSignIn()); its port is held from when the object is made, so the
// origin stays the same (unless another program took the port while
// nothing listened), and connections meanwhile are refused. Every
// request must name this address as its Host (no other name reaches it,
// so a rebound DNS name does not); a POST must come from this origin and
// carry the sign-in's port, state, challenge and the secret of this
// sign-in, which only the app's own address for the page holds; a body
// over kMaxBody is refused before it is read. Failed passwords are
// throttled by LocalSignIn.
// The server's library is loaded on its own thread when the first
// connection arrives; that thread belongs to this object and ends with
// the sign-in or the destructor. Without the library every request is
// answered 503 with the reason.
class LocalCompanionServer {
 public:
  static constexpr std::size_t kMaxBody = 16 * 1024;

  // Holds a free port of 127.0.0.1 (or `port`). Throws std::runtime_error
  // when it cannot bind.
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

  // Starts listening for `signIn` (an earlier one ends) and returns its
  // secret: 43 random URL-safe characters, the "secret" of the page's
  // address; origin() is the page's origin from now on. Throws
  // std::runtime_error when no socket can listen.
  std::string beginSignIn(const CompanionSignIn& signIn);
  // Ends the sign-in: its form is refused from now on. With
  // `closingPageFollows` the browser is on its way to the closing page,
  // which is served once before listening stops; otherwise it stops now.
  void endSignIn(bool closingPageFollows);
  bool listening() const;

 private:
  enum class Phase { idle, open, closing };
  LocalCompanionServer(LocalSignIn& signIn, int port, std::function<CompanionServerModule()> load);
  void run();
  // Stops listening and waits for the server's thread.
  void stopListening();
  // Under mutex_: ends the server (or the wait for its first connection).
  void stopLocked();
  // Waits for a connection; false when the server is ending first.
  bool awaitFirstConnection();
  void refuseAll(const std::string& problem);
  static int answer(void* self, const ::CorvaneCompanionRequest* request, ::CorvaneCompanionAnswer* reply);

  LocalSignIn& signIn_;
  std::function<CompanionServerModule()> load_;
  int socket_ = -1;  // ours until the destructor; the library serves a duplicate
  std::atomic<int> port_ = 0;
  const CorvaneCompanionServerTable* table_ = nullptr;
  mutable std::mutex mutex_;  // guards the ones below
  bool serving_ = false;
  Phase phase_ = Phase::idle;
  CompanionSignIn attempt_{};
  std::string language_ = "nl";  // the last sign-in's, also for its closing page
  std::string secret_;
  CorvaneCompanionServer* server_ = nullptr;
  std::jthread thread_;
};

}  // namespace corvane::foundation
