#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "corvane/core/clock.h"
#include "corvane/core/error.h"

namespace corvane::app::session {

// The desktop end of the browser sign-in: a one-shot HTTP listener on
// 127.0.0.1. start() makes a fresh verifier and state, listens on a free
// port, opens the web companion's "/desktop-koppelen" in the browser and
// blocks until the browser comes back to "/callback" with the state and a
// code, until cancel(), or until the time-out (300 s of clock time).
// Reused for every browser sign-in; call start() from a worker thread.
class BrowserLoginServer {
 public:
  struct Outcome {
    enum class Kind { code, cancelled, timeout };
    Kind kind = Kind::cancelled;
    std::string code;
    std::string verifier;
  };

  enum class FailureCase { invalidOrigin, listenerFailed, browserFailed };
  class Failure : public TypedError<FailureCase> {
   public:
    using TypedError::TypedError;
  };

  struct Services {
    // Opens the address in the default browser; false when refused.
    std::function<bool(const std::string& url)> openURL;
    // Brings the application to the front after the callback.
    std::function<void()> activate;
    core::Clock* clock = nullptr;  // the system clock when null
    std::chrono::seconds timeout{300};
    // The description of listenerFailed and browserFailed.
    std::function<std::string()> expiredMessage;
    // A sign-in page of this computer (the embedded backend's) listens
    // only during a wait: told of each wait (the listener's port, the
    // state, the challenge) before the browser opens the page, it returns
    // its origin for the wait (in place of start()'s) and the wait's
    // secret, which the page's address carries; told again when the wait
    // ends, with whether the browser is on its way back to the page's
    // closing page. None: a page on the web.
    struct PageWait {
      std::string origin;
      std::string secret;
    };
    std::function<PageWait(int port, const std::string& state, const std::string& challenge)> pageWaitBegins;
    std::function<void(bool closingPageFollows)> pageWaitEnds;
  };

  explicit BrowserLoginServer(Services services);
  ~BrowserLoginServer();
  BrowserLoginServer(const BrowserLoginServer&) = delete;
  BrowserLoginServer& operator=(const BrowserLoginServer&) = delete;

  // Throws Failure, or std::system_error when the listener cannot be made.
  Outcome start(const std::string& webOrigin, const std::optional<std::string>& tenant);
  // Ends a pending wait as cancelled; nothing when none is pending.
  void cancel();
  // For openers that hand the address on without waiting: the system
  // refused to open it after all. With an address observer installed the
  // wait goes on with the address shown (browserAddress); without one it
  // ends as browserFailed.
  void reportBrowserFailure();
  // Called (from any thread) when the sign-in page could not be opened and
  // its address is shown instead, and when a wait ends; the user opens or
  // copies the address, and the wait goes on until it expires.
  void setAddressObserver(std::function<void()> observer);
  // The sign-in page of the pending wait when no browser opened it; empty
  // otherwise.
  std::string browserAddress() const;

  bool waiting() const;
  // The values of the current (or last) wait.
  std::string state() const;
  std::string verifier() const;
  std::string origin() const;
  int port() const;

 private:
  void serve(std::stop_token stop, int listenFD, int wakeFD);
  void handle(int connection, std::stop_token stop, int wakeFD);
  void finish(Outcome outcome);
  void fail(FailureCase failure);
  Failure failure(FailureCase failure) const;
  void tearDown();

  Services services_;
  mutable std::mutex mutex_;
  std::condition_variable cv_;
  bool pending_ = false;
  std::optional<Outcome> outcome_;
  std::optional<FailureCase> failure_;
  std::string state_;
  std::string verifier_;
  std::string origin_;
  std::string page_;
  std::string shownAddress_;
  bool browserReturned_ = false;
  std::function<void()> addressObserver_;
  int port_ = 0;
  int listenFD_ = -1;
  int wakeFD_ = -1;
  std::jthread server_;
  std::jthread timer_;
};

}  // namespace corvane::app::session
