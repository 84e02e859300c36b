// The command manager: validation, approvals (single use, the time-out on
// a manual clock, remembered choices, cancellation), output and its limit,
// the time limit, escape removal, local servers, the sandboxed launch and
// shutdown.
#include "corvane/commands/command_manager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <fstream>
#include <sstream>
#include <thread>

#include "corvane/agent/environment/approval_center.h"
#include "corvane/agent/runtime/runtime_store.h"
#include "corvane/core/data_protection.h"
#include "corvane/agent/model/tool_failure.h"
#include "corvane/testing/temp_dir.h"

namespace corvane::commands {
namespace {

using agent::CommandEvent;
using agent::CommandStatus;
using agent::DesktopCommand;
using namespace std::chrono_literals;

// Each test gets a fresh folder, approval center and event list. Managers are locals of the test
// bodies, so they are destroyed before the fixture members that their callbacks and runs refer to.
// eventsMutex guards events, since a command may run on another thread than the one that reads the
// list.
class CommandManagerTest : public ::testing::Test {
 protected:
  // The override fixes the answer about the sandbox, so a test does not depend on whether bwrap
  // works on the machine, and the login shell is not asked for its PATH. SECRET_TOKEN is there to
  // be filtered out again.
  CommandManagerConfiguration config(bool sandbox = false) {
    CommandManagerConfiguration c;
    c.environment = {{"PATH", "/usr/bin:/bin"}, {"HOME", home.string()}, {"SECRET_TOKEN", "x"}};
    c.readLoginShellPath = false;
    c.sandboxOverride = sandbox ? agent::SandboxInfo{true, "linux-bwrap", std::nullopt}
                                : agent::SandboxInfo{false, std::nullopt, "not_working"};
    return c;
  }

  CommandRequest request(const std::string& command, std::int64_t timeout = 30) {
    CommandRequest r;
    r.scope = scope;
    r.chatberichtId = "m1";
    r.workspace = work.string();
    r.command = command;
    r.timeoutSeconds = timeout;
    return r;
  }

  // With this plan run starts the command at once. A default CommandRunPlan has no approval yet,
  // so run blocks until resolveApproval, cancel or the time-out.
  static CommandRunPlan autoPlan() {
    CommandRunPlan p;
    p.autoApproval = DesktopCommand::Approval::rule;
    return p;
  }

  CommandManager::EmitFunction recorder() {
    return [this](const CommandEvent& e) {
      std::lock_guard lock(eventsMutex);
      events.push_back(e);
      eventsChanged.notify_all();
    };
  }

  // Blocks until some output event carried `text`.
  void waitForOutput(const std::string& text) {
    std::unique_lock lock(eventsMutex);
    // The predicate goes through all events recorded so far, so output that came before the call
    // counts as well. The text must lie within one event; pieces are not joined.
    eventsChanged.wait(lock, [&] {
      for (const auto& e : events) {
        if (const auto* o = std::get_if<CommandEvent::Output>(&e.value); o && o->text.find(text) != std::string::npos) {
          return true;
        }
      }
      return false;
    });
  }

  DesktopCommand runPlain(CommandManager& m, const CommandRequest& r, const CommandRunPlan& p = autoPlan(),
                          bool server = false) {
    // The two nulls are the preparation step and the callback for remembered choices; the last
    // argument is empty for a shell command and holds the task for a builtin one. A server run
    // returns once it is ready, other runs when the command has ended.
    return m.run(r, p, approvals, recorder(), nullptr, nullptr, server, std::nullopt);
  }

  void SetUp() override {
    work = std::filesystem::canonical(dir.path());
    home = work / "home";
    std::filesystem::create_directories(home);
  }

  testing::TempDir dir;
  std::filesystem::path work, home;
  agent::ChatScope scope{{"u", "nl", ""}, "chat"};
  agent::ApprovalCenter approvals;
  std::mutex eventsMutex;
  std::condition_variable eventsChanged;
  std::vector<CommandEvent> events;
};

TEST_F(CommandManagerTest, RunsAnApprovedCommandAndPublishesItsLife) {
  CommandManager m(config());
  const auto r = runPlain(m, request("echo hi; echo oops >&2; exit 3"));
  // A program that ran to its end with a code other than 0 counts as failed, and the result still
  // carries the code and the output of both streams.
  EXPECT_EQ(r.status, CommandStatus::failed);
  EXPECT_EQ(r.exitCode, 3);
  EXPECT_NE(r.output.find("hi\n"), std::string::npos);
  EXPECT_NE(r.output.find("oops\n"), std::string::npos);
  ASSERT_TRUE(r.startedAt && r.endedAt);
  std::lock_guard lock(eventsMutex);
  ASSERT_GE(events.size(), 3U);
  // std::get throws when the event holds another kind, so this also checks that the life of a
  // command begins and ends with a State event, with output only in between.
  const auto& first = std::get<CommandEvent::State>(events.front().value).command;
  EXPECT_EQ(first.status, CommandStatus::queued);
  EXPECT_EQ(std::get<CommandEvent::State>(events.back().value).command.status, CommandStatus::failed);
  EXPECT_TRUE(m.allCommands().empty());
}

TEST_F(CommandManagerTest, OnlyTheBaseEnvironmentReachesCommands) {
  CommandManager m(config());
  CommandRunPlan p = autoPlan();
  // Variables from the plan are filtered too: the npm setting gets through, but LD_PRELOAD, which
  // makes the dynamic loader pull a library into programs, does not. NO_COLOR is in neither the
  // plan nor the configuration, so the manager adds it.
  p.env = std::map<std::string, std::string>{{"npm_config_ignore_scripts", "true"}, {"LD_PRELOAD", "/x.so"}};
  const auto r = runPlain(m, request("env | sort"), p);
  EXPECT_EQ(r.output.find("SECRET_TOKEN"), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("LD_PRELOAD"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("npm_config_ignore_scripts=true"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("NO_COLOR=1"), std::string::npos) << r.output;
}

struct InvalidCase {
  std::string command;
  std::int64_t timeout;
};

class CommandManagerInvalidTest : public CommandManagerTest, public ::testing::WithParamInterface<InvalidCase> {};

TEST_P(CommandManagerInvalidTest, IsRefused) {
  CommandManager m(config());
  try {
    // The plan is already approved, so the refusal can only come from the validation, and it comes
    // as an exception instead of a failed result.
    runPlain(m, request(GetParam().command, GetParam().timeout));
    FAIL();
  } catch (const agent::ToolFailure& e) {
    EXPECT_EQ(e.message(), "Invalid command or timeout.");
  }
}

// The cases are blank text, 8001 bytes, limits of 0 and 301 seconds, and a null byte inside the
// text. The last one needs its length of 8 spelled out, because a string built from the bare
// literal would stop at the null and be the valid "echo a".
INSTANTIATE_TEST_SUITE_P(Cases, CommandManagerInvalidTest,
                         ::testing::Values(InvalidCase{"   \n", 10}, InvalidCase{std::string(8001, 'a'), 10},
                                           InvalidCase{"echo", 0}, InvalidCase{"echo", 301},
                                           InvalidCase{std::string("echo a\0b", 8), 10}));

TEST_F(CommandManagerTest, ApprovalTimesOutAfterTheConfiguredTimeOnTheClock) {
  core::ManualClock clock;
  CommandManager m(config(), clock);
  // run blocks while it waits for approval, so it needs its own thread; the test thread moves the
  // clock.
  auto done = std::async(std::launch::async, [&] { return runPlain(m, request("echo never"), CommandRunPlan{}); });
  // The clock may move only after the manager sleeps on it. If it moved earlier, the time-out
  // would be counted from the later time and the 600 seconds below would not reach it.
  clock.waitForSleepers(1);
  clock.advance(599s);
  // After 599 s the run must still be waiting, and one more second ends it. The 50 ms are real
  // time, a chance for an end that comes too early to show itself.
  EXPECT_EQ(done.wait_for(50ms), std::future_status::timeout);
  clock.advance(1s);
  const auto r = done.get();
  EXPECT_EQ(r.status, CommandStatus::timeout);
  // No start time: the command was never launched.
  EXPECT_FALSE(r.startedAt);
  EXPECT_EQ(r.output, "");
}

TEST_F(CommandManagerTest, ApprovalIsSingleUse) {
  CommandManager m(config());
  auto done = std::async(std::launch::async, [&] { return runPlain(m, request("echo ok"), CommandRunPlan{}); });
  std::string id;
  // The id is made inside run, so the test polls the manager until the waiting command shows up.
  while (id.empty()) {
    for (const auto& c : m.allCommands()) id = c.id;
    std::this_thread::yield();
  }
  agent::ChatScope other = scope;
  other.chatId = "other";
  // An approval belongs to its chat. The right id from another chat is refused, and the refusal
  // must not use up the approval, since it is still granted below.
  EXPECT_FALSE(m.resolveApproval(id, other, true, std::nullopt));
  // No rule option to remember: refused, still waiting.
  EXPECT_FALSE(m.resolveApproval(id, scope, true, agent::CommandRemember::exact));
  EXPECT_TRUE(m.resolveApproval(id, scope, true, std::nullopt));
  // The first answer used up the approval, so a later no is refused and cannot turn the decision
  // around.
  EXPECT_FALSE(m.resolveApproval(id, scope, false, std::nullopt));
  const auto r = done.get();
  EXPECT_EQ(r.status, CommandStatus::completed);
  EXPECT_EQ(r.approval, DesktopCommand::Approval::user);
  EXPECT_EQ(r.output, "ok\n");
}

TEST_F(CommandManagerTest, CancellingAWaitingApprovalIsCancelledNotDenied) {
  CommandManager m(config());
  auto done = std::async(std::launch::async, [&] { return runPlain(m, request("echo x"), CommandRunPlan{}); });
  std::string id;
  while (id.empty()) {
    for (const auto& c : m.allCommands()) id = c.id;
    std::this_thread::yield();
  }
  EXPECT_TRUE(m.cancel(id, scope));
  EXPECT_EQ(done.get().status, CommandStatus::cancelled);
  // The command is finished by now, so there is nothing left to cancel.
  EXPECT_FALSE(m.cancel(id, scope));
}

TEST_F(CommandManagerTest, DecliningWithATrustOfferStoresThatItWasAsked) {
  CommandManager m(config());
  std::vector<std::size_t> choices;
  CommandRunPlan p;
  p.trustOffer = DesktopCommand::TrustOffer::available;
  auto done = std::async(std::launch::async, [&] {
    // The choice callback writes to choices from the thread of the run. The test reads it only
    // after done.get(), which puts that write before the read.
    return m.run(request("echo x"), p, approvals, nullptr, nullptr,
                 [&](const CommandChoice& c) { choices.push_back(c.value.index()); }, false, std::nullopt);
  });
  std::string id;
  while (id.empty()) {
    for (const auto& c : m.allCommands()) id = c.id;
    std::this_thread::yield();
  }
  // The plan offers trust but not the sandbox mode, so remembering that mode is refused and the
  // command goes on waiting for the plain no.
  EXPECT_FALSE(m.resolveApproval(id, scope, true, agent::CommandRemember::sandboxAuto));
  EXPECT_TRUE(m.resolveApproval(id, scope, false, std::nullopt));
  EXPECT_EQ(done.get().status, CommandStatus::denied);
  // The number is the position of the alternative in the CommandChoice variant, so reordering the
  // alternatives changes it. The comparison also proves that the callback ran exactly once.
  EXPECT_EQ(choices, std::vector<std::size_t>{3});
}

TEST_F(CommandManagerTest, OutputIsCutAtTheLimit) {
  CommandManager m(config());
  // tr turns the null bytes into 100000 letters, more than the limit. The sleep keeps the shell
  // alive, so the run ends by the limit and not by the command's own exit.
  const auto r = runPlain(m, request("head -c 100000 /dev/zero | tr '\\0' a; sleep 5"));
  EXPECT_EQ(r.status, CommandStatus::outputLimit);
  // The size must match exactly: a chunk that crosses the limit is cut, neither kept whole nor
  // dropped.
  EXPECT_EQ(r.output.size(), CommandManager::kOutputByteLimit);
}

TEST_F(CommandManagerTest, EscapeSequencesAreRemoved) {
  CommandManager m(config());
  // The euro sign is split over two printf calls, E2 82 in the first and AC in the second, so its
  // bytes may arrive in separate chunks and must still be joined. The colour codes around "red"
  // disappear.
  const auto r = runPlain(m, request("printf '\\033[31mred\\033[0m \\342\\202'; printf '\\254\\n'"));
  EXPECT_EQ(r.output, "red \xE2\x82\xAC\n");
}

TEST_F(CommandManagerTest, TimeLimitStopsTheCommand) {
  core::ManualClock clock;
  CommandManager m(config(), clock);
  auto done = std::async(std::launch::async, [&] { return runPlain(m, request("echo start; sleep 30", 1)); });
  clock.waitForSleepers(1);
  // Two things must hold before the clock moves: the time limit is sleeping on it, and the output
  // has arrived. Otherwise the stop could come before "start" was recorded.
  waitForOutput("start");
  clock.advance(1s);
  const auto r = done.get();
  EXPECT_EQ(r.status, CommandStatus::timeout);
  // The command was stopped before it could exit by itself, so there is no code to report.
  EXPECT_FALSE(r.exitCode);
  EXPECT_EQ(r.output, "start\n");
}

TEST_F(CommandManagerTest, ServerReturnsWhenReadyAndKeepsRunning) {
  CommandManager m(config());
  const auto r = runPlain(m, request("echo 'Local: http://0.0.0.0:5173/'; exec sleep 30", 60), autoPlan(), true);
  EXPECT_EQ(r.status, CommandStatus::running);
  EXPECT_EQ(r.url, "http://localhost:5173/");
  EXPECT_EQ(m.servers(scope).size(), 1U);
  EXPECT_TRUE(m.cancel(r.id, scope));
  // cancel may return before the process has ended, so the status is polled, at most 500 times 10
  // ms.
  for (int i = 0; i < 500 && m.server(r.id, scope) && m.server(r.id, scope)->status == CommandStatus::running; ++i) {
    std::this_thread::sleep_for(10ms);
  }
  // An ended server can still be looked up by its id, while servers no longer lists it.
  const auto ended = m.server(r.id, scope);
  ASSERT_TRUE(ended);
  EXPECT_EQ(ended->status, CommandStatus::cancelled);
  EXPECT_TRUE(m.servers(scope).empty());
}

TEST_F(CommandManagerTest, AtMostFourServers) {
  CommandManager m(config());
  for (int i = 0; i < 4; ++i) {
    // Each run returns once its address is seen, here ports 3000 to 3003, and leaves the server
    // running, so all four are up when the fifth is tried.
    runPlain(m, request("echo http://127.0.0.1:300" + std::to_string(i) + "; exec sleep 30", 60), autoPlan(), true);
  }
  try {
    runPlain(m, request("echo x", 5), autoPlan(), true);
    FAIL();
  } catch (const agent::ToolFailure& e) {
    EXPECT_EQ(e.message(), "At most 4 local servers can run at once. Stop one first.");
  }
  // The limit is for servers only, and running servers do not hold back a plain command in the
  // same folder either.
  EXPECT_EQ(runPlain(m, request("echo fine")).status, CommandStatus::completed);
}

TEST_F(CommandManagerTest, FailedPreparationFailsTheCommandWithItsMessage) {
  CommandManager m(config());
  // The preparation step runs before the launch. Its ToolFailure does not leave run but turns into
  // a failed result, with the message as output.
  const auto r = m.run(request("echo never"), autoPlan(), approvals, nullptr,
                       [] { throw agent::ToolFailure("Workspace permission is no longer available."); }, nullptr,
                       false, std::nullopt);
  EXPECT_EQ(r.status, CommandStatus::failed);
  EXPECT_EQ(r.output, "Workspace permission is no longer available.");
}

TEST_F(CommandManagerTest, SandboxedRunGetsItsOwnTemporaryFolder) {
  if (!SandboxDetector::probe({}).available) GTEST_SKIP() << "bubblewrap does not work here";
  CommandManager m(config(true));
  CommandRunPlan p = autoPlan();
  p.sandboxed = true;
  p.network = false;
  // /proc/net/dev has one line with a colon for each network interface, so a count of 1 means that
  // only the loopback is left when the network is off.
  const auto r = runPlain(m, request("echo $TMPDIR; echo x > $TMPDIR/f && echo wrote; cat /proc/net/dev | grep -c :"), p);
  EXPECT_EQ(r.status, CommandStatus::completed) << r.output;
  const auto temp = r.output.substr(0, r.output.find('\n'));
  EXPECT_NE(temp.find("velmora-command-"), std::string::npos);
  EXPECT_NE(r.output.find("wrote"), std::string::npos);
  EXPECT_NE(r.output.find("\n1\n"), std::string::npos) << r.output;
  // The temporary folder is already removed when run returns, so nothing may rely on its files
  // afterwards.
  EXPECT_FALSE(std::filesystem::exists(temp));
}

// The command's control group goes when the command ends, and not before:
// its removal ends whatever is still in it.
TEST_F(CommandManagerTest, SandboxedRunKeepsItsLimitsUntilItEnds) {
  if (!SandboxDetector::probe({}).available) GTEST_SKIP() << "bubblewrap does not work here";
  CommandManager m(config(true));
  CommandRunPlan p = autoPlan();
  p.sandboxed = true;
  p.network = false;
  // The limit is read after half a second, so it must still hold late in the run. ulimit -d prints
  // KiB, hence the division by 1024.
  const auto r = runPlain(m, request("sleep 0.5; ulimit -d; echo still-here"), p);
  EXPECT_EQ(r.status, CommandStatus::completed) << r.output;
  EXPECT_NE(r.output.find(std::to_string(CommandSandbox::kMemoryBytes / 1024)), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("still-here"), std::string::npos) << r.output;
}

TEST_F(CommandManagerTest, SandboxRequiredButMissingFails) {
  CommandManager m(config(false));
  CommandRunPlan p = autoPlan();
  p.sandboxed = true;
  // A plan that asks for the sandbox must never fall back to a run without it, even when the
  // command is approved.
  const auto r = runPlain(m, request("echo x"), p);
  EXPECT_EQ(r.status, CommandStatus::failed);
  EXPECT_EQ(r.output, "The command sandbox is not available on this computer.");
}

TEST_F(CommandManagerTest, BuiltinTaskServerReportsItsAddress) {
  CommandManager m(config());
  BuiltinTask task;
  // A builtin task is a function inside the application and not a process. Calling ready with an
  // address is what lets run return, while the function itself goes on until it is told to stop.
  task.run = [](BuiltinTaskContext& c) {
    c.append("Serving / at http://127.0.0.1:1/\n");
    c.ready(std::string("http://127.0.0.1:1/"));
    std::mutex mx;
    std::condition_variable_any cv;
    std::unique_lock lock(mx);
    // The predicate is always false and nobody notifies, so only a stop request ends this wait.
    // The overload with a stop token exists on condition_variable_any, not on the plain
    // condition_variable.
    cv.wait(lock, c.stop, [] { return false; });
    return 0;
  };
  const auto r = m.run(request("serve_folder /"), CommandRunPlan::builtinDefault(), approvals, nullptr, nullptr,
                       nullptr, true, task);
  EXPECT_EQ(r.status, CommandStatus::running);
  EXPECT_EQ(r.url, "http://127.0.0.1:1/");
  EXPECT_EQ(r.builtin, DesktopCommand::Builtin::staticServer);
  EXPECT_TRUE(m.cancel(r.id, scope));
}

TEST_F(CommandManagerTest, CommandsOfOneFolderRunOneAfterTheOther) {
  CommandManager m(config());
  const auto marker = (work / "order.txt").string();
  auto first = std::async(std::launch::async, [&] {
    // The pause between the two writes leaves a gap of 0.3 s in which "b" would land if both
    // commands ran at once.
    return runPlain(m, request("echo started; echo a-start >> " + marker + "; sleep 0.3; echo a-end >> " + marker));
  });
  // Makes sure the first command is already running; otherwise the second could get the folder
  // first and the order would be down to chance.
  waitForOutput("started");
  const auto second = runPlain(m, request("echo b >> " + marker));
  first.get();
  std::ifstream in(marker);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "a-start\na-end\nb\n");
}

TEST_F(CommandManagerTest, ShutdownRefusesNewRuns) {
  CommandManager m(config());
  m.shutdown();
  try {
    // Approval does not help after shutdown: the run is refused with an exception before any
    // command is queued for a result.
    runPlain(m, request("echo x"));
    FAIL();
  } catch (const agent::ToolFailure& e) {
    EXPECT_EQ(e.message(), "Local runtime is shutting down.");
  }
}

TEST(LocalURLTest, RecognisesAndNormalises) {
  EXPECT_EQ(LocalURL::fromOutput("Server running at http://0.0.0.0:3000/."), "http://localhost:3000/");
  // 80 is the default port of http and is left out, as is 443 for https further down; the host
  // name goes to lower case and a missing path becomes "/".
  EXPECT_EQ(LocalURL::fromOutput("see http://LOCALHOST:80"), "http://localhost/");
  EXPECT_FALSE(LocalURL::fromOutput("see http://example.com:80"));
  // An address with a user name and password is refused even though its host is local.
  EXPECT_FALSE(LocalURL::normalized("http://user:pw@localhost:1/"));
  EXPECT_FALSE(LocalURL::normalized("ftp://localhost/"));
  EXPECT_EQ(LocalURL::normalized("  HTTP://127.0.0.1:5173 "), "http://127.0.0.1:5173/");
  EXPECT_EQ(LocalURL::origin("https://localhost:443/app"), "https://localhost");
  EXPECT_EQ(LocalURL::origin("http://[::1]:8000/x"), "http://[::1]:8000");
  EXPECT_FALSE(LocalURL::isLocal(std::nullopt));
  EXPECT_TRUE(LocalURL::isLocal("http://[::1]:8000/x"));
}

}  // namespace
}  // namespace corvane::commands

namespace corvane::commands {
namespace {

// Only the project folder is approved in the store. Its subfolder exists on disk but has no
// approval of its own, which lets a test tell the two conditions apart.
class FolderSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = std::filesystem::canonical(dir.path()) / "project";
    std::filesystem::create_directories(folder / "sub");
    store.approveRoot(folder.string());
  }
  // deviceMode is the administrator's setting. The sandbox answer holds either a kind or a reason
  // why there is none, never both.
  CommandManager manager(const std::string& deviceMode, bool sandbox) {
    CommandManagerConfiguration c;
    c.managedCommands = deviceMode;
    c.readLoginShellPath = false;
    c.sandboxOverride = agent::SandboxInfo{sandbox, sandbox ? std::optional<std::string>("linux-bwrap") : std::nullopt,
                                           sandbox ? std::nullopt : std::optional<std::string>("not_working")};
    // The manager is built directly in the caller's variable, so this works without copying or
    // moving it.
    return CommandManager(c);
  }
  // Gives the message of the CommandSettingsError, or an empty text if the body did not throw.
  // Exceptions of other types pass through and fail the test.
  static std::string code(const std::function<void()>& body) {
    try {
      body();
    } catch (const CommandSettingsError& e) {
      return e.what();
    }
    return "";
  }

  testing::TempDir dir;
  std::filesystem::path folder;
  agent::RuntimeStore store{std::nullopt, core::DataProtection()};
  agent::AccountScope scope{"u", "nl", ""};
};

TEST_F(FolderSettingsTest, ApprovedFoldersOnlyAndTheScopeFirst) {
  auto m = manager("tenant", true);
  // The slash at the end is removed before the folder is compared with the approved ones, and the
  // answer holds the plain path.
  EXPECT_EQ(m.folderSettings(scope, folder.string() + "/", store).settings.workspace, folder.string());
  EXPECT_EQ(code([&] { m.folderSettings(scope, (folder / "sub").string(), store); }), "Folder is not approved.");
  // The scope and the folder are both wrong here, and the message is about the scope, so the scope
  // must be checked first.
  EXPECT_EQ(code([&] { m.folderSettings({"", "nl", ""}, "/nonexistent", store); }), "Invalid command settings scope");
  EXPECT_EQ(m.folderSettings(scope, folder.string(), store).sandbox.kind, "linux-bwrap");
}

TEST_F(FolderSettingsTest, AutomaticModesNeedTheAdministratorAndASandbox) {
  CommandSettingsPatch trusted;
  trusted.mode = agent::CommandApprovalMode::trusted;
  CommandSettingsPatch sandboxAuto;
  sandboxAuto.mode = agent::CommandApprovalMode::sandboxAuto;
  CommandSettingsPatch network;
  network.allowNetwork = true;
  auto ask = manager("ask", true);
  EXPECT_EQ(code([&] { ask.updateFolderSettings(scope, folder.string(), trusted, {}, store); }),
            "Automatic commands are not allowed by the administrator.");
  // Network access is no automatic mode, so the administrator's "ask" does not block it.
  EXPECT_TRUE(ask.updateFolderSettings(scope, folder.string(), network, {}, store).settings.allowNetwork);
  auto noSandbox = manager("tenant", false);
  EXPECT_EQ(code([&] { noSandbox.updateFolderSettings(scope, folder.string(), sandboxAuto, {}, store); }),
            "No sandbox is available on this computer.");
  // trusted works without a sandbox; only sandboxAuto needs one.
  EXPECT_EQ(noSandbox.updateFolderSettings(scope, folder.string(), trusted, {}, store).settings.mode,
            agent::CommandApprovalMode::trusted);
}

TEST_F(FolderSettingsTest, DeletingARuleTwice) {
  auto m = manager("tenant", true);
  // The rule is added through a separate CommandSettingsStore on the same RuntimeStore. The
  // manager can delete it, so rules live in that store and not in the manager.
  const auto rule = CommandSettingsStore(store).addRule(scope, folder.string(), agent::CommandRuleKind::exact, {"ls"});
  EXPECT_TRUE(m.deleteFolderRule(scope, folder.string(), rule.id, store).settings.rules.empty());
  // Deleting is not silently repeatable: an id that is already gone is an error.
  EXPECT_EQ(code([&] { m.deleteFolderRule(scope, folder.string(), rule.id, store); }), "Rule not found.");
}

}  // namespace
}  // namespace corvane::commands
