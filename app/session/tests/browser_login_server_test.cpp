/*
 * Runs BrowserLoginServer over real local sockets, with the test playing the browser. begin()
 * starts the blocking start() on another thread, waits until the server asks for the page to be
 * opened, and reads the port from that address. The test then sends raw requests to the port,
 * cancels, or moves the manual clock, and collects the outcome or exception through result_. A
 * case that waits twice must replace opened_ before the second begin(), because a promise can be
 * fulfilled only once.
 */
#include "session/browser_login_server.h"

#include <atomic>
#include <chrono>
#include <future>
#include <regex>
#include <thread>

#include <gtest/gtest.h>

#include "raw_http.h"
#include "session/browser_login_protocol.h"

namespace corvane::app::session {
namespace {

using testing::canConnect;
using testing::rawExchange;
using Kind = BrowserLoginServer::Outcome::Kind;

const std::string kNotFound =
    "HTTP/1.1 404 Not Found\r\nCache-Control: no-store\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
const std::string kBadRequest =
    "HTTP/1.1 400 Bad Request\r\nCache-Control: no-store\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";

// A missing item gives an empty string. Without a "?" the position wraps from npos to 0, so the
// whole text is read as the query.
std::string queryValue(const std::string& url, const std::string& name) {
  const auto question = url.find('?');
  return browser_login::queryItem(url.substr(question + 1), name).value_or("");
}

// A listener whose start() runs on its own thread; `opened` receives the
// page address once the listener is ready.
class ListenerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    BrowserLoginServer::Services services;
    // Runs during start(), on its thread. The address is handed over before the result is
    // returned, so the test can already be running while the server has yet to learn that the
    // browser refused.
    services.openURL = [this](const std::string& url) {
      opened_.set_value(url);
      return openSucceeds_;
    };
    services.activate = [this] { ++activations_; };
    services.clock = &clock_;
    services.expiredMessage = [] { return std::string("expired"); };
    server_ = std::make_unique<BrowserLoginServer>(std::move(services));
  }

  // The defaults carry a path, a query and blanks around the tenant, so that an ordinary case also
  // shows the origin being cut down and the tenant trimmed.
  void begin(const std::string& origin = "https://web.example/app?x=1", std::optional<std::string> tenant = " lokaal ") {
    // Origin and tenant are captured by value because begin() returns while start() is still using
    // them.
    result_ = std::async(std::launch::async, [this, origin, tenant] { return server_->start(origin, tenant); });
    url_ = opened_.get_future().get();
    port_ = std::stoi(queryValue(url_, "port"));
  }

  std::string callback(const std::string& state, const std::string& code) {
    return rawExchange(port_, "GET /callback?state=" + state + "&code=" + code + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
  }

  // Declared before server_, which holds a pointer to it, so the clock is destroyed after the
  // server.
  core::ManualClock clock_;
  std::promise<std::string> opened_;
  bool openSucceeds_ = true;
  int activations_ = 0;
  std::unique_ptr<BrowserLoginServer> server_;
  // A future from std::async blocks in its destructor until the task ends. It is destroyed before
  // server_, which keeps the server alive for start(), but a case that leaves the wait open would
  // hang here.
  std::future<BrowserLoginServer::Outcome> result_;
  std::string url_;
  int port_ = 0;
};

// 20 + 2 + 21 = 43 characters, including both special characters of the token alphabet.
const std::string kCode = std::string(20, 'a') + "-_" + std::string(21, '7');

TEST_F(ListenerTest, OpensThePageAndRedirectsAValidCallback) {
  begin();
  const std::regex page(R"(^https://web\.example/desktop-koppelen\?port=\d+&state=[A-Za-z0-9_-]{43}&challenge=[A-Za-z0-9_-]{43}&tenant=lokaal$)");
  EXPECT_TRUE(std::regex_match(url_, page)) << url_;
  const std::string state = queryValue(url_, "state");
  // These four requests must not end the wait; the valid callback further down still has to find
  // the listener open.
  EXPECT_EQ(rawExchange(port_, "GET /elsewhere HTTP/1.1\r\n\r\n"), kNotFound);
  EXPECT_EQ(rawExchange(port_, "POST /callback?state=" + state + " HTTP/1.1\r\n\r\n"), kNotFound);
  // Replaces the last character with one that is sure to differ, keeping the length, so just the
  // comparison of the value can refuse it.
  EXPECT_EQ(callback(state.substr(0, 42) + (state.back() == 'A' ? "B" : "A"), kCode), kBadRequest);
  EXPECT_EQ(callback("", kCode), kBadRequest);
  EXPECT_EQ(callback(state, kCode),
            "HTTP/1.1 302 Found\r\nCache-Control: no-store\r\nContent-Length: 0\r\nConnection: close\r\n"
            "Location: https://web.example/desktop-koppelen?status=done\r\n\r\n");
  // get() returns once start() has ended, so the closed port can be checked afterwards without a
  // race.
  const auto outcome = result_.get();
  EXPECT_EQ(outcome.kind, Kind::code);
  EXPECT_EQ(outcome.code, kCode);
  // The page was given only the challenge; the outcome carries the verifier that hashes to it.
  EXPECT_EQ(browser_login::codeChallenge(outcome.verifier), queryValue(url_, "challenge"));
  EXPECT_EQ(activations_, 1);
  EXPECT_FALSE(canConnect(port_)) << "one shot: the listener is closed";
}

TEST_F(ListenerTest, MalformedCodeEndsTheWaitAsCancelled) {
  begin();
  EXPECT_NE(callback(queryValue(url_, "state"), "abc").find("Location: https://web.example/desktop-koppelen?status=cancelled\r\n"),
            std::string::npos);
  EXPECT_EQ(result_.get().kind, Kind::cancelled);
}

TEST_F(ListenerTest, CancelAndTimeOutEndTheWait) {
  begin();
  server_->cancel();
  EXPECT_EQ(result_.get().kind, Kind::cancelled);
  EXPECT_FALSE(server_->waiting());
  server_->cancel();  // nothing pending: nothing happens

  opened_ = {};
  begin("http://localhost:8080", std::string("   "));
  EXPECT_EQ(url_.find("http://localhost:8080/desktop-koppelen?port="), 0u);
  EXPECT_EQ(url_.find("tenant="), std::string::npos);
  // Waits for the sleep to begin before moving the clock, so the 300 seconds cannot pass before
  // there is a sleep to end. No real time is spent.
  clock_.waitForSleepers(1);
  clock_.advance(std::chrono::seconds(300));
  EXPECT_EQ(result_.get().kind, Kind::timeout);
  EXPECT_FALSE(canConnect(port_));
}

TEST_F(ListenerTest, RefusedOriginsAndBrowserFailures) {
  for (const char* origin : {"http://example.com", "ftp://web.example", "nonsense"}) {
    try {
      // Called directly, as a refused origin throws at once. The browser is not asked, which
      // leaves opened_ unused for the begin() below.
      server_->start(origin, std::nullopt);
      ADD_FAILURE() << origin;
    } catch (const BrowserLoginServer::Failure& failure) {
      EXPECT_EQ(failure.code(), BrowserLoginServer::FailureCase::invalidOrigin);
      EXPECT_STREQ(failure.what(), "Ongeldig webadres voor inloggen via de browser.");
    }
  }
  // With no address observer set, a refused browser ends the wait with an exception whose text
  // comes from expiredMessage.
  openSucceeds_ = false;
  begin();
  try {
    result_.get();
    ADD_FAILURE() << "a refused browser fails the wait";
  } catch (const BrowserLoginServer::Failure& failure) {
    EXPECT_EQ(failure.code(), BrowserLoginServer::FailureCase::browserFailed);
    EXPECT_STREQ(failure.what(), "expired");
  }
}

TEST_F(ListenerTest, WithoutABrowserTheAddressIsShownAndTheWaitGoesOnUntilItExpires) {
  std::atomic<int> told{0};
  // Having an observer changes what a refusal means: the address is offered instead and the wait
  // goes on. The counter is atomic because the test polls it while start() runs on another thread.
  server_->setAddressObserver([&] { ++told; });
  openSucceeds_ = false;
  begin();
  // The address is told once the browser's refusal is in, just after the
  // page was asked for.
  for (int i = 0; i < 500 && told.load() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(told.load(), 1);
  EXPECT_EQ(server_->browserAddress(), url_);
  EXPECT_TRUE(server_->waiting());
  // The page opened elsewhere comes back as usual.
  EXPECT_NE(callback(queryValue(url_, "state"), kCode).find("302 Found"), std::string::npos);
  const auto outcome = result_.get();
  EXPECT_EQ(outcome.kind, Kind::code);
  EXPECT_EQ(outcome.code, kCode);
  EXPECT_EQ(told.load(), 2);  // the address goes with the wait
  EXPECT_TRUE(server_->browserAddress().empty());

  // Unused, it expires at the usual time.
  opened_ = {};
  begin();
  // The count stands at 2 after the first wait, one call for showing the address and one for
  // clearing it, so a change from 2 means the second wait has told its address.
  for (int i = 0; i < 500 && told.load() == 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_FALSE(server_->browserAddress().empty());
  clock_.waitForSleepers(1);
  clock_.advance(std::chrono::seconds(300));
  EXPECT_EQ(result_.get().kind, Kind::timeout);
  EXPECT_TRUE(server_->browserAddress().empty());
  // A later report of a refusal, after the wait, changes nothing.
  server_->reportBrowserFailure();
  EXPECT_TRUE(server_->browserAddress().empty());
}

}  // namespace
}  // namespace corvane::app::session
