// Clone, push and pull through the git tools against a git server over
// HTTPS on loopback (git http-backend behind a small TLS front), with the
// source-host token handed to git only through the askpass script and only
// for the source host.
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <sstream>
#include <thread>

#include "corvane/agent/environment/approval_center.h"
#include "corvane/agent/runtime/runtime_store.h"
#include "corvane/agent/environment/tool_context.h"
#include "corvane/commands/child_process.h"
#include "corvane/core/base64.h"
#include "corvane/core/data_protection.h"
#include "corvane/git/git_tools.h"
#include "corvane/testing/loopback_http_server.h"
#include "git_test_support.h"

namespace corvane::git {
namespace {

using core::JSONValue;
using testsupport::GitFixture;
using testsupport::readFile;
using testsupport::writeFile;
namespace fs = std::filesystem;

// Given both to the server and to the account in the tool options, so that the two sides agree.
const std::string kToken = "tok-good-123";

// Gives each test its own HTTPS git server, served repository and tool options. A test takes a
// context from context() and passes it to call(), which runs one tool and returns its parsed
// answer; authLines() and tokenFilesLeft() then show what became of the token. Events from running
// tools land in cards, which the mutex guards.
class GitHttpsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server = f.temp.path() / "server";
    fs::create_directories(server / "srv/team");
    const auto cert = (server / "cert.pem").string();
    const auto key = (server / "key.pem").string();
    const auto made = commands::ChildProcess::run(
        "/usr/bin/openssl",
        {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", key,
         "-out", cert, "-days", "1", "-subj", "/CN=localhost", "-addext",
         "subjectAltName=DNS:localhost,IP:127.0.0.1"},
        {{"PATH", "/usr/bin:/bin"}}, server.string(), std::chrono::seconds(60));
    ASSERT_EQ(made.exitCode, 0) << made.stderrText;
    // The served repository, with one commit.
    const auto bare = server / "srv/team/quiz.git";
    f.plainGit(server, {"init", "-q", "--bare", bare.string()});
    f.plainGit(server, {"clone", "-q", bare.string(), (server / "seed").string()});
    writeFile(server / "seed/README.md", "quiz\n");
    f.plainGit(server / "seed", {"add", "README.md"});
    f.plainGit(server / "seed", {"commit", "-qm", "seed"});
    // "HEAD:main" names the target branch itself, so the seed clone's local branch may have any
    // name.
    f.plainGit(server / "seed", {"push", "-q", "origin", "HEAD:main"});
    // A clone checks out the branch the remote's HEAD points to; without this, HEAD could name a
    // branch that does not exist in the bare repository.
    f.plainGit(server, {"--git-dir", bare.string(), "symbolic-ref", "HEAD", "refs/heads/main"});

    log = server / "auth.log";
    const auto portFile = server / "port";
    // The server gets the token to expect, the file in which to report its port and the file in
    // which to log credentials. Its output is dropped by the empty callback.
    httpd = commands::ChildProcess::spawn(
        "/usr/bin/python3",
        {CORVANE_GIT_TEST_DATA "/https_git_server.py", cert, key, (server / "srv").string(), kToken,
         portFile.string(), log.string()},
        {{"PATH", "/usr/bin:/bin"}}, server.string(), [](commands::ChildProcess::Stream, std::string_view) {});
    // Waits about ten seconds at most (1000 times 10 ms) for the port file. The assertion after it
    // stops the test when the server did not come up.
    for (int i = 0; i < 1000 && !fs::exists(portFile); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(fs::exists(portFile));
    port = readFile(portFile);

    host = "localhost:" + port;
    support = std::make_shared<GitSupportFolder>(f.runtime, host);
    store.approveRoot(f.work.string());
    options.support = support;
    options.installation = f.runner.installation;
    options.githubHost = host;
    // The certificate is self-signed, so git can verify it only when told to trust it.
    options.trustedCertificates = cert;
    options.account = [] { return GitHubAccount{kToken, "ann", 7}; };
  }

  // Builds a context that answers its own approval requests: the callback records each command
  // state and approves one that waits for approval, so an online action runs without a person. The
  // callback captures the fixture, so the context must not outlive it.
  std::unique_ptr<agent::ToolContext> context() {
    return std::make_unique<agent::ToolContext>(
        agent::ChatScope{{"u", "nl", ""}, "chat"}, "m1", "en", false,
        std::optional<agent::Workspace>(agent::Workspace(f.work)), store, nullptr, std::nullopt,
        agent::CommandAdminPolicy{}, approvals, agent::ThreadState{}, [this](agent::AgentEvent event) {
          const auto* command = event.get<agent::AgentEvent::Command>();
          if (command == nullptr) return;
          std::lock_guard lock(mutex);
          if (const auto* state = std::get_if<agent::CommandEvent::State>(&command->event.value)) {
            cards.push_back(state->command);
            // The lock is still held while the approval is resolved, so nothing that resolve runs
            // directly may take this mutex again.
            if (state->command.status == agent::CommandStatus::approval) {
              approvals.resolve(state->command.id, agent::ApprovalCenter::Decision{true, std::nullopt});
            }
          }
        });
  }

  // The tool set is built anew from options on each call, so a test can change options up to the
  // moment it calls. An unknown name records a failure and returns an empty value, and the test
  // goes on.
  JSONValue call(const std::string& name, const JSONValue& args, agent::ToolContext& ctx) {
    for (const auto& tool : GitToolSet(options).tools(false)) {
      if (tool->name() == name) return JSONValue::parse(*tool->run(args, ctx).content.stringValue());
    }
    ADD_FAILURE() << "no tool " << name;
    return {};
  }

  // One entry per line of the server's log, oldest first; "-" stands for a request without
  // credentials.
  std::vector<std::string> authLines() {
    std::vector<std::string> lines;
    std::istringstream in(readFile(log));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  // Looks for files starting with "token-" in the support folder. The tests expect none once an
  // online action has ended, whether it completed, failed or was cancelled.
  bool tokenFilesLeft() const {
    for (const auto& e : fs::directory_iterator(support->folder())) {
      if (e.path().filename().string().rfind("token-", 0) == 0) return true;
    }
    return false;
  }

  // Declared first and so destroyed last: the members below use paths inside its temporary folder.
  GitFixture f;
  fs::path server;
  fs::path log;
  std::string port;
  std::string host;
  std::unique_ptr<commands::ChildProcess> httpd;
  std::shared_ptr<GitSupportFolder> support;
  GitToolOptions options;
  agent::RuntimeStore store{std::nullopt, core::DataProtection()};
  agent::ApprovalCenter approvals;
  std::mutex mutex;
  std::vector<agent::DesktopCommand> cards;
};

// Two clones of one repository play two computers: what is committed and pushed from "/quiz" must
// arrive in "/copy" by a pull. Then the remote moves to the server's other name, and the same push
// must go out without the token.
TEST_F(GitHttpsTest, CloneCommitPushPullWithTheTokenForTheSourceHostOnly) {
  auto ctx = context();
  const std::string url = "https://" + host + "/team/quiz.git";
  const auto cloned = call("git_clone", JSONValue::object({{"url", url}, {"folder", "/quiz"}, {"purpose", "Ophalen"}}), *ctx);
  ASSERT_EQ(cloned.string("status"), "completed") << cloned.jsonString();
  EXPECT_EQ(readFile(f.work / "quiz/README.md"), "quiz\n");
  const auto copy = call("git_clone", JSONValue::object({{"url", url}, {"folder", "/copy"}, {"purpose", "Kopie"}}), *ctx);
  ASSERT_EQ(copy.string("status"), "completed") << copy.jsonString();

  writeFile(f.work / "quiz/index.html", "<p>1</p>\n");
  EXPECT_EQ(call("git_commit", JSONValue::object({{"folder", "/quiz"}, {"message", "Pagina"}}), *ctx).flag("committed"), true);
  const auto pushed = call("git_push", JSONValue::object({{"folder", "/quiz"}, {"purpose", "Online zetten"}}), *ctx);
  ASSERT_EQ(pushed.string("status"), "completed") << pushed.jsonString();
  const auto pulled = call("git_pull", JSONValue::object({{"folder", "/copy"}, {"purpose", "Bijwerken"}}), *ctx);
  ASSERT_EQ(pulled.string("status"), "completed") << pulled.jsonString();
  // The copy can have this page only by way of the server, so this checks the push as well as the
  // pull.
  EXPECT_EQ(readFile(f.work / "copy/index.html"), "<p>1</p>\n");

  // The server saw only the expected credentials (or none, for the first
  // request of each call), and the cards carried no notice.
  const std::string expected = "Basic " + core::base64Encode(std::string_view("x-access-token:" + kToken));
  // This snapshot also marks a place in the log: its size is the index at which the requests of
  // the second half begin.
  const auto before = authLines();
  ASSERT_FALSE(before.empty());
  for (const auto& line : before) EXPECT_TRUE(line == "-" || line == expected) << line;
  EXPECT_FALSE(tokenFilesLeft());

  // The same server under another name is another host: no token.
  const std::string other = "https://127.0.0.1:" + port + "/team/quiz.git";
  const auto set = call("git_set_remote", JSONValue::object({{"folder", "/quiz"}, {"url", other}, {"purpose", "Andere"}}), *ctx);
  EXPECT_EQ(set.string("status"), "completed") << set.jsonString();
  writeFile(f.work / "quiz/index.html", "<p>2</p>\n");
  call("git_commit", JSONValue::object({{"folder", "/quiz"}, {"message", "Twee"}}), *ctx);
  const auto refused = call("git_push", JSONValue::object({{"folder", "/quiz"}, {"purpose", "Online zetten"}}), *ctx);
  // The server wants the token and git has none to give for this host, so the push fails.
  EXPECT_EQ(refused.string("status"), "failed") << refused.jsonString();
  {
    // The block releases the lock before the rest of the test. The last card belongs to the push
    // just made.
    std::lock_guard lock(mutex);
    EXPECT_EQ(cards.back().notices, std::vector<std::string>{"other_host"});
  }
  const auto after = authLines();
  // Without a new request, the loop below would have nothing to check and would pass; this makes
  // sure the push did reach the server.
  ASSERT_GT(after.size(), before.size());
  for (std::size_t i = before.size(); i < after.size(); ++i) EXPECT_EQ(after[i], "-");
  EXPECT_FALSE(tokenFilesLeft());
}

// The command lines of this user's processes that mention `needle`.
std::vector<std::string> processesMentioning(const std::string& needle) {
  std::vector<std::string> found;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const auto name = entry.path().filename().string();
    // In /proc, the folders with only digits in their name are processes; the rest is skipped.
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::string cmdline = readFile(entry.path() / "cmdline");
    // The arguments in cmdline are separated by NUL bytes; as spaces, they read as one command
    // line.
    std::replace(cmdline.begin(), cmdline.end(), '\0', ' ');
    if (cmdline.find(needle) != std::string::npos) found.push_back(cmdline);
  }
  return found;
}

// The clone blocks in its own thread while the test thread watches the process list and then asks
// it to stop. result is written by that thread and read only after join, so it needs no lock.
TEST_F(GitHttpsTest, CancellingAnOnlineActionLeavesNoProcessBehind) {
  auto ctx = context();
  std::stop_source stop;
  ctx->setStopToken(stop.get_token());
  const std::string url = "https://" + host + "/stall/quiz.git";
  JSONValue result;
  std::thread tool([&] {
    result = call("git_clone", JSONValue::object({{"url", url}, {"folder", "/stalled"}, {"purpose", "Ophalen"}}), *ctx);
  });
  // Wait until git's HTTPS helper is talking to the stalled server.
  bool helperSeen = false;
  // Stopping before the helper runs would prove little, as there would be no child process to
  // clean up. The wait sleeps 10 ms a round, for 1000 rounds at most.
  for (int i = 0; i < 1000 && !helperSeen; ++i) {
    for (const auto& line : processesMentioning(url)) helperSeen = helperSeen || line.find("remote-https") != std::string::npos;
    if (!helperSeen) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // This must not become an ASSERT: returning early would destroy a thread that is still joinable,
  // which ends the whole test program.
  EXPECT_TRUE(helperSeen);
  stop.request_stop();
  tool.join();
  EXPECT_EQ(result.string("status"), "cancelled") << result.jsonString();
  EXPECT_EQ(result.string("instruction"), "Do not retry unless the user asks.");
  // The address holds this server's port, which keeps the search to processes of this clone.
  EXPECT_TRUE(processesMentioning(url).empty());
  EXPECT_FALSE(fs::exists(f.work / "stalled"));
  EXPECT_FALSE(tokenFilesLeft());
}

TEST_F(GitHttpsTest, CreateRepositoryOnTheSourceHostConnectsAndPushes) {
  // The source host's API on loopback: makes the served repository.
  testing::LoopbackServer api;
  std::mutex apiMutex;
  std::vector<std::string> apiAuth;
  // The bare repository must exist before the answer goes out, because the tool pushes to
  // clone_url next. It is placed under "ann", the login of the account in options, inside the
  // folder the HTTPS server serves.
  api.route("POST", "/user/repos", [&](const testing::LoopbackRequest& request, testing::LoopbackResponseWriter& w) {
    {
      std::lock_guard lock(apiMutex);
      apiAuth.push_back(request.header("Authorization").value_or(""));
    }
    const auto body = JSONValue::parse(request.body);
    const auto name = body.string("name").value_or("");
    f.plainGit(server, {"init", "-q", "--bare", (server / "srv/ann" / (name + ".git")).string()});
    w.sendResponse(201, {{"Content-Type", "application/json"}},
                   JSONValue::object({{"clone_url", "https://" + host + "/ann/" + name + ".git"},
                                      {"html_url", "https://" + host + "/ann/" + name},
                                      {"private", true}})
                       .jsonString());
  });
  // Has to be set before the first call, which copies nothing from later changes.
  options.githubApiBase = api.url("");
  auto ctx = context();
  call("git_init", JSONValue::object({{"folder", "/quiz"}}), *ctx);
  writeFile(f.work / "quiz/index.html", "<p>q</p>\n");
  call("git_commit", JSONValue::object({{"folder", "/quiz"}, {"message", "Begin"}}), *ctx);
  const auto made = call("github_create_repository",
                         JSONValue::object({{"folder", "/quiz"}, {"name", "rekenquiz"}, {"purpose", "Op GitHub zetten"}}), *ctx);
  ASSERT_EQ(made.string("status"), "completed") << made.jsonString();
  EXPECT_EQ(made.string("repository"), "https://" + host + "/ann/rekenquiz");
  EXPECT_EQ(made.flag("private"), true);
  EXPECT_EQ(made.string("remote"), "https://" + host + "/ann/rekenquiz.git");
  EXPECT_NE(made.string("output").value_or("").find("Created https://" + host + "/ann/rekenquiz\n"), std::string::npos);
  // Exactly one API request, with the token as a Bearer header; git itself sends the same token as
  // Basic credentials.
  EXPECT_EQ(apiAuth, std::vector<std::string>{"Bearer " + kToken});
  const auto request = api.requests().front();
  // The repository is private although the call did not ask for it, and the purpose is not sent
  // along.
  EXPECT_EQ(request.body, "{\"name\":\"rekenquiz\",\"private\":true}");
  EXPECT_EQ(request.header("X-GitHub-Api-Version"), "2022-11-28");
  // The pushed version is on the server.
  EXPECT_NE(f.plainGit(server, {"--git-dir", (server / "srv/ann/rekenquiz.git").string(), "log", "--format=%s", "main"}).find("Begin"),
            std::string::npos);
  EXPECT_FALSE(tokenFilesLeft());
}

// The same stalled address as in the cancelling test, now ended by the limit of one second. The
// status must say "timeout" and not "cancelled", with no process or half-made folder left.
TEST_F(GitHttpsTest, AGitCallPastItsTimeLimitEndsAsTimeout) {
  options.runTimeout = std::chrono::seconds(1);
  auto ctx = context();
  const std::string url = "https://" + host + "/stall/quiz.git";
  const auto result = call("git_clone", JSONValue::object({{"url", url}, {"folder", "/slow"}, {"purpose", "Ophalen"}}), *ctx);
  EXPECT_EQ(result.string("status"), "timeout") << result.jsonString();
  EXPECT_TRUE(processesMentioning(url).empty());
  EXPECT_FALSE(fs::exists(f.work / "slow"));
}

}  // namespace
}  // namespace corvane::git
