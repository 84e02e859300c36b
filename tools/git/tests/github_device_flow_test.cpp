#include "corvane/git/github_device_flow.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

#include "corvane/testing/loopback_http_server.h"

namespace corvane::git {
namespace {

using testing::LoopbackRequest;
using testing::LoopbackResponseWriter;
using testing::LoopbackServer;

class MemoryCredentials final : public GitHubCredentialStore {
 public:
  std::optional<std::string> load() override { return bytes; }
  void save(const std::string& b) override {
    if (unavailable) throw Error("no keyring");
    bytes = b;
  }
  void remove() noexcept override { bytes.reset(); }
  std::optional<std::string> bytes;
  bool unavailable = false;
};

// A fake sign-in service on loopback: a device code, then the scripted
// token answers in order, then the user.
struct FakeHost {
  LoopbackServer server;
  std::mutex mutex;
  std::vector<std::string> tokenAnswers;
  std::size_t next = 0;

  explicit FakeHost(std::vector<std::string> answers, int expiresIn = 900) : tokenAnswers(std::move(answers)) {
    server.route("POST", "/login/device/code",
                 LoopbackServer::respond(200, "{\"device_code\":\"dc\",\"user_code\":\"ABCD-1234\","
                                              "\"verification_uri\":\"https://github.com/login/device\","
                                              "\"interval\":3,\"expires_in\":" + std::to_string(expiresIn) + "}"));
    server.route("POST", "/login/oauth/access_token", [this](const LoopbackRequest&, LoopbackResponseWriter& w) {
      std::string body;
      {
        std::lock_guard lock(mutex);
        body = next < tokenAnswers.size() ? tokenAnswers[next++] : "{\"error\":\"authorization_pending\"}";
      }
      // "!" scripts a broken answer: a server error page, no JSON.
      if (!body.empty() && body.front() == '!') {
        w.sendResponse(500, {{"Content-Type", "text/html"}}, "<html>busy</html>");
        return;
      }
      w.sendResponse(200, {{"Content-Type", "application/json"}}, body);
    });
    server.route("GET", "/user", LoopbackServer::respond(200, "{\"login\":\"ann\",\"id\":42}"));
  }
  GitHubDeviceFlow::Endpoints endpoints() {
    return {server.url("/login/device/code"), server.url("/login/oauth/access_token"), server.url("/user"),
            "github.com", "https"};
  }
};

struct FlowRun {
  MemoryCredentials store;
  std::vector<std::int64_t> waits;
  std::chrono::system_clock::time_point now{std::chrono::seconds(1'700'000'000)};
  std::mutex mutex;
  std::vector<GitHubAuthState> states;

  std::unique_ptr<GitHubDeviceFlow> make(FakeHost& host, std::int64_t advancePerWait = 0) {
    return std::make_unique<GitHubDeviceFlow>(
        GitHubDeviceFlow::kBuiltInClientID, store, [](const std::string&) {},
        [this](const GitHubAuthState& s) {
          std::lock_guard lock(mutex);
          states.push_back(s);
        },
        host.endpoints(), GitHubDeviceFlow::Transport{},
        [this, advancePerWait](std::chrono::seconds d, std::stop_token stop) {
          std::lock_guard lock(mutex);
          waits.push_back(d.count());
          now += std::chrono::seconds(advancePerWait);
          return !stop.stop_requested();
        },
        [this] {
          std::lock_guard lock(mutex);
          return now;
        });
  }
};

TEST(GitHubDeviceFlowTest, PendingThenSlowDownThenConnected) {
  FakeHost host({"{\"error\":\"authorization_pending\"}", "{\"error\":\"slow_down\"}",
                 "{\"access_token\":\"gho_tok\",\"scope\":\"repo\"}"});
  FlowRun run;
  auto flow = run.make(host);
  const auto pending = flow->connect();
  EXPECT_EQ(pending.kind, GitHubAuthState::Kind::pending);
  EXPECT_EQ(pending.userCode, "ABCD-1234");
  flow->waitForPoll();
  EXPECT_EQ(flow->state().kind, GitHubAuthState::Kind::connected);
  EXPECT_EQ(flow->state().login, "ann");
  EXPECT_EQ(flow->account(), (GitHubAccount{"gho_tok", "ann", 42}));
  EXPECT_EQ(run.waits, (std::vector<std::int64_t>{5, 5, 10}));
  EXPECT_EQ(run.store.bytes, "{\"id\":42,\"login\":\"ann\",\"scopes\":\"repo\",\"token\":\"gho_tok\",\"version\":1}");
  const auto requests = host.server.requests();
  ASSERT_GE(requests.size(), 2u);
  EXPECT_EQ(requests[0].body, "client_id=Gx7kTq2mWz9pLr4vNb8s&scope=repo");
  EXPECT_EQ(requests[1].body, "client_id=Gx7kTq2mWz9pLr4vNb8s&device_code=dc&grant_type=urn%3Aietf%3Aparams%3Aoauth%3Agrant-type%3Adevice_code");
  EXPECT_EQ(flow->disconnect().kind, GitHubAuthState::Kind::disconnected);
  EXPECT_FALSE(run.store.bytes);
}

TEST(GitHubDeviceFlowTest, DenialExpiryAndStorage) {
  {
    FakeHost host({"{\"error\":\"access_denied\"}"});
    FlowRun run;
    auto flow = run.make(host);
    flow->connect();
    flow->waitForPoll();
    EXPECT_EQ(flow->state().error, GitHubAuthError::denied);
  }
  {
    FakeHost host({}, 60);
    FlowRun run;
    auto flow = run.make(host, 30);  // each wait moves the clock 30 s
    flow->connect();
    flow->waitForPoll();
    EXPECT_EQ(flow->state().error, GitHubAuthError::expired);
  }
  {
    FakeHost host({"{\"access_token\":\"t\"}"});
    FlowRun run;
    run.store.unavailable = true;
    auto flow = run.make(host);
    flow->connect();
    flow->waitForPoll();
    EXPECT_EQ(flow->state().error, GitHubAuthError::storageUnavailable);
  }
}

std::size_t tokenRequests(FakeHost& host) {
  std::size_t n = 0;
  for (const auto& r : host.server.requests()) n += r.path == "/login/oauth/access_token" ? 1 : 0;
  return n;
}

struct RetryCase {
  const char* name;
  std::vector<std::string> answers;
  std::optional<GitHubAuthError> error;  // none: connected
  std::size_t requests;
  std::size_t waits;
};

std::ostream& operator<<(std::ostream& out, const RetryCase& c) { return out << c.name; }

class GitHubDeviceFlowRetryTest : public ::testing::TestWithParam<RetryCase> {};

TEST_P(GitHubDeviceFlowRetryTest, FailedTokenRequestsInARow) {
  const auto& c = GetParam();
  FakeHost host(c.answers);
  FlowRun run;
  auto flow = run.make(host, 1);  // the injected clock moves 1 s per wait
  flow->connect();
  flow->waitForPoll();
  const auto state = flow->state();
  if (c.error) {
    EXPECT_EQ(state.kind, GitHubAuthState::Kind::disconnected);
    EXPECT_EQ(state.error, c.error);
    EXPECT_FALSE(run.store.bytes);
  } else {
    EXPECT_EQ(state.kind, GitHubAuthState::Kind::connected);
    EXPECT_EQ(state.login, "ann");
  }
  EXPECT_EQ(tokenRequests(host), c.requests);
  std::lock_guard lock(run.mutex);
  // One wait before each request; every wait is the starting interval.
  EXPECT_EQ(run.waits, std::vector<std::int64_t>(c.waits, 5));
}

const std::string kBroken = "!";
const std::string kTokenAnswer = "{\"access_token\":\"gho_tok\"}";
const std::string kPending = "{\"error\":\"authorization_pending\"}";

INSTANTIATE_TEST_SUITE_P(
    Table, GitHubDeviceFlowRetryTest,
    ::testing::Values(
        RetryCase{"FiveFailuresAreRetried", {kBroken, kBroken, kBroken, kBroken, kBroken, kTokenAnswer}, std::nullopt, 6, 6},
        RetryCase{"TheSixthEndsThePoll", {kBroken, kBroken, kBroken, kBroken, kBroken, kBroken, kTokenAnswer},
                  GitHubAuthError::failed, 6, 6},
        RetryCase{"APendingAnswerRestartsTheCount",
                  {kBroken, kBroken, kBroken, kBroken, kBroken, kPending, kBroken, kBroken, kBroken, kBroken, kBroken,
                   kTokenAnswer},
                  std::nullopt, 12, 12}));

TEST(GitHubDeviceFlowTest, ClientIdResolution) {
  EXPECT_EQ(GitHubDeviceFlow::resolveClientID(std::nullopt, {}, true), GitHubDeviceFlow::kBuiltInClientID);
  EXPECT_EQ(GitHubDeviceFlow::resolveClientID(std::string("abc"), {}, true), "");
  EXPECT_EQ(GitHubDeviceFlow::resolveClientID(std::string("a b cdefgh"), {}, true), "");
  // The bounds and the characters, at the edges.
  EXPECT_EQ(GitHubDeviceFlow::resolveClientID(std::string("Ab3._-x9"), {}, true), "Ab3._-x9");
  EXPECT_EQ(GitHubDeviceFlow::resolveClientID(std::string("Ab3._-x"), {}, true), "");
  EXPECT_EQ(GitHubDeviceFlow::resolveClientID(std::string(64, 'z'), {}, true), std::string(64, 'z'));
  EXPECT_EQ(GitHubDeviceFlow::resolveClientID(std::string(65, 'z'), {}, true), "");
  EXPECT_EQ(GitHubDeviceFlow::resolveClientID(std::string("abcdefg\xc3\xa9"), {}, true), "");
  EXPECT_EQ(GitHubDeviceFlow::resolveClientID(std::string("abcdefgh/"), {}, true), "");
  EXPECT_EQ(GitHubDeviceFlow::resolveClientID(std::string("configured1"), {{"VELMORA_GITHUB_CLIENT_ID", " fromenv12 "}}, false),
            "fromenv12");
  EXPECT_EQ(GitHubDeviceFlow::resolveClientID(std::string("configured1"), {{"VELMORA_GITHUB_CLIENT_ID", " fromenv12 "}}, true),
            "configured1");
}

}  // namespace
}  // namespace corvane::git
