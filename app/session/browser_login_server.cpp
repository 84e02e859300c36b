/*
 * Waits on a loopback port for the browser to return from the sign-in page and gives the caller
 * the code with its verifier. start() blocks while one thread accepts connections and another
 * counts down the timeout. The first end of the wait, through finish() or fail(), clears pending_
 * under the mutex, stores its result and wakes start(); later ones change nothing. tearDown()
 * joins both threads before it closes the descriptors they use. Callbacks are called without the
 * mutex held, so they may call back into the getters.
 */
#include "session/browser_login_server.h"

#include <utility>

#include <cerrno>
#include <system_error>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include "session/browser_login_protocol.h"

namespace corvane::app::session {
namespace {

constexpr std::size_t kMaxRequest = 16384;
// A connection that sends nothing is given up after this long, so a stray
// client cannot hold the listener.
constexpr int kReceiveWaitMillis = 10'000;

void closeQuietly(int fd) {
  if (fd >= 0) ::close(fd);
}

void sendAll(int fd, const std::string& data) {
  std::size_t sent = 0;
  while (sent < data.size()) {
    // MSG_NOSIGNAL turns a connection the browser has already closed into an error instead of a
    // SIGPIPE, whose default action ends the process. send may take part of the data, hence the
    // loop.
    const auto n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    sent += static_cast<std::size_t>(n);
  }
}

}  // namespace

BrowserLoginServer::BrowserLoginServer(Services services) : services_(std::move(services)) {
  if (services_.clock == nullptr) services_.clock = &core::Clock::system();
}

BrowserLoginServer::~BrowserLoginServer() {
  cancel();
  tearDown();
}

BrowserLoginServer::Failure BrowserLoginServer::failure(FailureCase failure) const {
  // A bad origin has its own text; the other cases share the expired message, fetched when the
  // failure is built.
  if (failure == FailureCase::invalidOrigin)
    return Failure(failure, "Ongeldig webadres voor inloggen via de browser.");
  return Failure(failure, services_.expiredMessage ? services_.expiredMessage() : "LOGIN.DESKTOP.ERRORS.EXPIRED");
}

BrowserLoginServer::Outcome BrowserLoginServer::start(const std::string& webOrigin,
                                                      const std::optional<std::string>& tenant) {
  // Ends an earlier wait and joins its threads before the members are used again, or its timer
  // could end the new wait.
  cancel();
  tearDown();
  const auto origin = browser_login::normalizedOrigin(webOrigin);
  if (!origin) throw failure(FailureCase::invalidOrigin);
  const std::string verifier = browser_login::randomToken();
  const std::string state = browser_login::randomToken();
  const std::string challenge = browser_login::codeChallenge(verifier);
  {
    std::lock_guard lock(mutex_);
    origin_ = *origin;
    verifier_ = verifier;
    state_ = state;
  }

  const int listenFD = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listenFD < 0) throw std::system_error(errno, std::generic_category(), "socket");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  // Bound to loopback, so other machines cannot connect. Port 0 lets the kernel choose a free one,
  // which getsockname reads back below.
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  if (::bind(listenFD, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listenFD, 8) != 0) {
    // Kept because closing the socket may overwrite errno.
    const int error = errno;
    closeQuietly(listenFD);
    throw std::system_error(error, std::generic_category(), "listen");
  }
  socklen_t length = sizeof address;
  if (::getsockname(listenFD, reinterpret_cast<sockaddr*>(&address), &length) != 0 || ntohs(address.sin_port) == 0) {
    closeQuietly(listenFD);
    throw failure(FailureCase::listenerFailed);
  }
  const int port = ntohs(address.sin_port);
  const int wakeFD = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  {
    std::lock_guard lock(mutex_);
    listenFD_ = listenFD;
    wakeFD_ = wakeFD;
    port_ = port;
    // Set before the threads start: with pending_ still false, a returning browser would get a 400
    // and finish() would drop its result.
    pending_ = true;
    browserReturned_ = false;
    outcome_.reset();
    failure_.reset();
  }
  server_ = std::jthread([this, listenFD, wakeFD](std::stop_token stop) { serve(stop, listenFD, wakeFD); });
  timer_ = std::jthread([this](std::stop_token stop) {
    // sleepFor gives false when it was stopped, so the join in tearDown() does not record a
    // timeout.
    if (services_.clock->sleepFor(services_.timeout, stop)) finish(Outcome{Outcome::Kind::timeout, {}, {}});
  });

  Services::PageWait pageWait{*origin, {}};
  if (services_.pageWaitBegins) {
    std::optional<std::string> pageOrigin;
    // An exception and an unusable origin are treated alike: the wait is undone, pageWaitEnds
    // hears false and the caller gets listenerFailed.
    try {
      pageWait = services_.pageWaitBegins(port, state, challenge);
      pageOrigin = browser_login::normalizedOrigin(pageWait.origin);
    } catch (...) {
    }
    if (!pageOrigin) {
      cancel();
      tearDown();
      if (services_.pageWaitEnds) services_.pageWaitEnds(false);
      throw failure(FailureCase::listenerFailed);
    }
    pageWait.origin = *pageOrigin;
    std::lock_guard lock(mutex_);
    // Updated before the browser opens, because handle() builds its redirect from origin_.
    origin_ = pageWait.origin;
  }
  const std::string page =
      browser_login::signInPageURL(pageWait.origin, port, state, challenge, tenant, pageWait.secret);
  {
    std::lock_guard lock(mutex_);
    page_ = page;
    shownAddress_.clear();
  }
  // A missing opener counts as one that failed.
  if (!services_.openURL || !services_.openURL(page)) reportBrowserFailure();

  std::optional<Outcome> outcome;
  std::optional<FailureCase> failed;
  {
    std::unique_lock lock(mutex_);
    // The predicate also covers a wait that ended before this line, for instance by a browser
    // failure just above.
    cv_.wait(lock, [&] { return !pending_; });
    outcome = outcome_;
    failed = failure_;
  }
  tearDown();
  bool returned = false;
  {
    std::lock_guard lock(mutex_);
    // Final by now: handle() sets it while the wait is pending and before it calls finish().
    returned = browserReturned_;
  }
  if (services_.pageWaitEnds) services_.pageWaitEnds(returned);
  if (failed) throw failure(*failed);
  return outcome.value_or(Outcome{});
}

void BrowserLoginServer::serve(std::stop_token stop, int listenFD, int wakeFD) {
  while (!stop.stop_requested()) {
    pollfd fds[2] = {{listenFD, POLLIN, 0}, {wakeFD, POLLIN, 0}};
    // Waits without a time limit, so a stop request alone would not end it; tearDown() writes to
    // wakeFD for that.
    const int ready = ::poll(fds, 2, -1);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) {
      fail(FailureCase::listenerFailed);
      return;
    }
    // The eventfd is not read, so it stays readable and a handle() in progress and this loop both
    // notice it.
    if (fds[1].revents != 0) return;
    // Also the way out after finish() has shut the listener down; fail() then finds pending_ false
    // and records nothing.
    if ((fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
      fail(FailureCase::listenerFailed);
      return;
    }
    const int connection = ::accept4(listenFD, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) continue;
    handle(connection, stop, wakeFD);
  }
}

void BrowserLoginServer::handle(int connection, std::stop_token stop, int wakeFD) {
  // One receive is the whole request; nothing more is read.
  std::string request;
  // The wake descriptor is watched here too, so a silent client does not hold up tearDown() for
  // the full ten seconds.
  pollfd fds[2] = {{connection, POLLIN, 0}, {wakeFD, POLLIN, 0}};
  int ready = 0;
  do {
    ready = ::poll(fds, 2, kReceiveWaitMillis);
  } while (ready < 0 && errno == EINTR);
  if (stop.stop_requested() || fds[1].revents != 0) {
    closeQuietly(connection);
    return;
  }
  if (ready > 0 && (fds[0].revents & POLLIN) != 0) {
    char buffer[kMaxRequest];
    const auto n = ::recv(connection, buffer, sizeof buffer, 0);
    // After a timeout or an empty receive the request stays empty, and decide() answers "not
    // found".
    if (n > 0) request.assign(buffer, static_cast<std::size_t>(n));
  }
  std::optional<std::string> expected;
  std::string origin;
  {
    std::lock_guard lock(mutex_);
    // Without a pending wait no state is expected, so a late callback gets a 400.
    if (pending_) expected = state_;
    origin = origin_;
  }
  const auto decision = browser_login::decide(request, expected, origin);
  // Answered before finish(), so the browser has its redirect before start() is woken and begins
  // to tear down.
  sendAll(connection, browser_login::reply(decision.status, decision.location));
  ::shutdown(connection, SHUT_WR);
  closeQuietly(connection);
  if (!decision.endsWait) return;
  if (services_.activate) services_.activate();
  std::string verifier;
  {
    std::lock_guard lock(mutex_);
    verifier = verifier_;
    // Sent on to the sign-in page's closing page, unless the wait had
    // ended before.
    if (pending_) browserReturned_ = true;
  }
  finish(decision.code ? Outcome{Outcome::Kind::code, *decision.code, verifier} : Outcome{Outcome::Kind::cancelled, {}, {}});
}

void BrowserLoginServer::finish(Outcome outcome) {
  std::function<void()> observer;
  {
    std::lock_guard lock(mutex_);
    // The first end wins: a timeout that comes just after a code is dropped here.
    if (!pending_) return;
    pending_ = false;
    outcome_ = std::move(outcome);
    // New connections are refused from here on.
    if (listenFD_ >= 0) ::shutdown(listenFD_, SHUT_RDWR);
    // Clears the address and picks the observer if one was being shown. The observer is copied
    // under the lock and called after it, as browserAddress() takes the same mutex.
    if (!std::exchange(shownAddress_, std::string()).empty()) observer = addressObserver_;
  }
  cv_.notify_all();
  if (observer) observer();
}

// The counterpart of finish() for ends that start() throws; as both test pending_, a wait stores
// an outcome or a failure, not both.
void BrowserLoginServer::fail(FailureCase failure) {
  std::function<void()> observer;
  {
    std::lock_guard lock(mutex_);
    if (!pending_) return;
    pending_ = false;
    failure_ = failure;
    if (listenFD_ >= 0) ::shutdown(listenFD_, SHUT_RDWR);
    if (!std::exchange(shownAddress_, std::string()).empty()) observer = addressObserver_;
  }
  cv_.notify_all();
  if (observer) observer();
}

void BrowserLoginServer::reportBrowserFailure() {
  std::function<void()> observer;
  {
    std::lock_guard lock(mutex_);
    // The wait may have timed out or been cancelled while the browser was being opened; then there
    // is nothing to show.
    if (!pending_) return;
    if (addressObserver_) {
      // No browser on this desktop: the address is shown instead and the
      // listener keeps waiting for it until the wait expires.
      shownAddress_ = page_;
      observer = addressObserver_;
    }
  }
  if (observer) {
    observer();
  } else {
    // Called outside the block above because fail() locks mutex_ itself.
    fail(FailureCase::browserFailed);
  }
}

void BrowserLoginServer::setAddressObserver(std::function<void()> observer) {
  std::lock_guard lock(mutex_);
  addressObserver_ = std::move(observer);
}

std::string BrowserLoginServer::browserAddress() const {
  std::lock_guard lock(mutex_);
  return pending_ ? shownAddress_ : std::string();
}

// Does nothing without a pending wait; a start() that is waiting returns the cancelled outcome
// rather than throwing.
void BrowserLoginServer::cancel() { finish(Outcome{Outcome::Kind::cancelled, {}, {}}); }

void BrowserLoginServer::tearDown() {
  int wake = -1;
  {
    std::lock_guard lock(mutex_);
    wake = wakeFD_;
  }
  if (wake >= 0) {
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(wake, &one, sizeof one);
  }
  // Assigning an empty jthread requests a stop and joins the old thread. It is done without the
  // mutex, which a thread in finish() may still need, and must not happen on either of the two
  // threads, as a thread cannot join itself.
  server_ = {};
  timer_ = {};
  std::lock_guard lock(mutex_);
  closeQuietly(listenFD_);
  closeQuietly(wakeFD_);
  // -1 lets a second call, such as the one in the destructor, pass without closing a number that
  // may belong to another file by then.
  listenFD_ = -1;
  wakeFD_ = -1;
}

bool BrowserLoginServer::waiting() const {
  std::lock_guard lock(mutex_);
  return pending_;
}
// The state, verifier, origin and port are not cleared when a wait ends, so these getters go on
// giving the values of the last one.
std::string BrowserLoginServer::state() const {
  std::lock_guard lock(mutex_);
  return state_;
}
std::string BrowserLoginServer::verifier() const {
  std::lock_guard lock(mutex_);
  return verifier_;
}
std::string BrowserLoginServer::origin() const {
  std::lock_guard lock(mutex_);
  return origin_;
}
int BrowserLoginServer::port() const {
  std::lock_guard lock(mutex_);
  return port_;
}

}  // namespace corvane::app::session
