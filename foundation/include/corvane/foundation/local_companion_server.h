#pragma once

#include <memory>
#include <string>
#include <thread>

namespace httplib {
class Server;
}

namespace corvane::foundation {

class LocalSignIn;

// The web companion of the embedded backend, on 127.0.0.1 only:
//  - GET /listPublicLoginTenants?env=production: the environment list;
//  - GET /desktop-koppelen?port&state&challenge[&tenant]: the sign-in page
//    (on first start the form that creates the local account);
//  - POST /desktop-koppelen: signs in (or creates the account), binds a
//    one-time code to the challenge and sends the browser to
//    http://127.0.0.1:<port>/callback?state=<state>&code=<code>;
//  - GET /desktop-koppelen?status=done|cancelled: the closing page.
// The server thread belongs to this object and ends in its destructor.
class LocalCompanionServer {
 public:
  // Listens on a free port of 127.0.0.1 (or `port`). Throws
  // FoundationError-free std::runtime_error when it cannot bind.
  explicit LocalCompanionServer(LocalSignIn& signIn, int port = 0);
  ~LocalCompanionServer();
  LocalCompanionServer(const LocalCompanionServer&) = delete;
  LocalCompanionServer& operator=(const LocalCompanionServer&) = delete;

  int port() const noexcept { return port_; }
  // "http://127.0.0.1:<port>"
  std::string origin() const;
  std::string tenantListURL() const;

 private:
  void waitUntilServing() const;

  LocalSignIn& signIn_;
  std::unique_ptr<httplib::Server> server_;
  int port_ = 0;
  std::jthread thread_;
};

}  // namespace corvane::foundation
