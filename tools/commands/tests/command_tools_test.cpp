// The command tools: the order of checks and their messages, the whole
// number reader, results and instructions for denied and sandboxed runs,
// serve_folder end to end, check and stop, and the admin's switch (which
// stops commands, not a served folder).
#include "corvane/commands/command_tools.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "corvane/agent/environment/approval_center.h"
#include "corvane/agent/runtime/runtime_store.h"
#include "corvane/agent/model/tool_failure.h"
#include "corvane/commands/command_settings_store.h"
#include "corvane/core/data_protection.h"
#include "corvane/testing/temp_dir.h"

namespace corvane::commands {
namespace {

using agent::ToolFailure;
using core::JSONValue;
namespace fs = std::filesystem;

// A small blocking client that returns the raw response, headers included. It takes the port from
// the text after the last colon, so the url must end in a port, and reads until the server closes
// the connection or a read fails. If connecting fails, the result is an empty string and the
// caller's search for the page text fails.
std::string httpGet(const std::string& url, const std::string& path) {
  const auto port = static_cast<std::uint16_t>(std::stoi(url.substr(url.rfind(':') + 1)));
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // The five seconds bound each recv call, not the whole request. A server that keeps the
  // connection open delays the return by that time, but the data received so far is kept.
  timeval tv{5, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(port);
  ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  const std::string request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n\r\n";
  ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  std::string out;
  char buffer[4096];
  for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) out.append(buffer, static_cast<std::size_t>(n));
  ::close(fd);
  return out;
}

class CommandToolsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The temporary folder may be reached through a symlink. Resolving it first keeps the approved
    // root, the workspace and the settings key on one spelling of the path.
    work = fs::canonical(dir.path()) / "work";
    fs::create_directories(work / "site");
    std::ofstream(work / "site" / "index.html") << "<p>hi</p>";
    // This link lies inside the workspace but points out of it, for the serve_folder test that
    // must refuse it.
    fs::create_symlink("/etc", work / "outside");
    store.approveRoot(work.string());
    CommandManagerConfiguration c;
    // A fixed search path, together with not asking the login shell, keeps the results independent
    // of the environment of whoever runs the tests.
    c.environment = {{"PATH", "/usr/bin:/bin"}};
    c.readLoginShellPath = false;
    // The probe looks at the real machine, so whether a sandbox is available differs between
    // hosts, and a test that depends on it has to check first.
    c.sandboxOverride = SandboxDetector::probe({});
    manager = std::make_unique<CommandManager>(c);
  }

  // Builds a context for one run in which the event callback plays the user. When a command
  // reports that it waits for approval, the callback at once resolves that command's id with the
  // approve flag. Without this answer a command that needs approval would have nobody to decide on
  // it. The callback captures the fixture, so the context must not outlive it.
  std::unique_ptr<agent::ToolContext> context(agent::CommandAdminPolicy policy = {}, bool withWorkspace = true,
                                              bool approve = true) {
    return std::make_unique<agent::ToolContext>(
        agent::ChatScope{{"u", "nl", ""}, "chat"}, "m1", "en", false,
        withWorkspace ? std::optional<agent::Workspace>(agent::Workspace(work)) : std::nullopt, store, nullptr,
        std::nullopt, policy, approvals, agent::ThreadState{}, [this, approve](agent::AgentEvent event) {
          // Other events, and command events that are not a state change, also arrive here and
          // need no answer.
          const auto* command = event.get<agent::AgentEvent::Command>();
          if (command == nullptr) return;
          const auto* state = std::get_if<agent::CommandEvent::State>(&command->event.value);
          if (state != nullptr && state->command.status == agent::CommandStatus::approval) {
            approvals.resolve(state->command.id, agent::ApprovalCenter::Decision{approve, std::nullopt});
          }
        });
  }

  // Finds the tool by name, runs it and parses the text it returns as JSON. A ToolFailure is not
  // caught, so a refused call ends in an exception while a run that merely failed comes back as a
  // normal result; failure() relies on this difference.
  JSONValue call(const std::string& name, const JSONValue& args, agent::ToolContext& ctx) {
    for (const auto& tool : CommandTools::commandTools(*manager)) {
      if (tool->name() == name) return JSONValue::parse(*tool->run(args, ctx).content.stringValue());
    }
    ADD_FAILURE() << "no tool " << name;
    return {};
  }

  // Returns the message of the ToolFailure, or an empty string if the call went through, so
  // comparing with an expected message also fails when nothing was refused.
  std::string failure(const std::string& name, const JSONValue& args, agent::ToolContext& ctx) {
    try {
      call(name, args, ctx);
    } catch (const ToolFailure& e) {
      return e.message();
    }
    return "";
  }

  // The order of these members fixes the teardown: manager is destroyed first, while the
  // approvals, the store and the folder still exist, and dir goes last.
  testing::TempDir dir;
  fs::path work;
  agent::RuntimeStore store{std::nullopt, core::DataProtection()};
  agent::ApprovalCenter approvals;
  std::unique_ptr<CommandManager> manager;
};

TEST_F(CommandToolsTest, PolicyIsCheckedBeforeTheFolder) {
  const agent::CommandAdminPolicy off(false, false, std::nullopt, false);
  // Both reasons to refuse apply here, commands switched off and no workspace. The administrator's
  // message shows which check comes first.
  auto ctx = context(off, false);
  EXPECT_EQ(failure("run_local_command", JSONValue::object({{"command", "ls"}, {"purpose", "p"}}), *ctx),
            "Local commands are disabled by the administrator.");
  // Serving a folder runs no program: the switch leaves it alone.
  auto offWithFolder = context(off);
  EXPECT_EQ(call("serve_folder", JSONValue::object({{"folder", "/site"}}), *offWithFolder).string("status"), "running");
  auto noFolder = context({}, false);
  EXPECT_EQ(failure("run_local_command", JSONValue::object({{"command", "ls"}, {"purpose", "p"}}), *noFolder),
            "No local folder has been approved for this chat.");
}

struct ArgumentCase {
  JSONValue args;
  std::string message;
};

// Deriving from the fixture gives the parameterised test the same workspace, context() and
// failure() as the others.
class CommandToolsArgumentTest : public CommandToolsTest, public ::testing::WithParamInterface<ArgumentCase> {};

TEST_P(CommandToolsArgumentTest, RefusesWithTheExactMessage) {
  auto ctx = context();
  EXPECT_EQ(failure("run_local_command", GetParam().args, *ctx), GetParam().message);
}

// A value of the wrong type, such as an array for command, counts as missing, while an empty
// string is present and fails on its length. The numbers 0 and 301 lie just outside the range.
// Text is read strictly: a leading space or a fraction is refused, and true is not taken as a
// number.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandToolsArgumentTest,
    ::testing::Values(
        ArgumentCase{JSONValue::object({{"purpose", "p"}}), "Missing required argument 'command' (a string)."},
        ArgumentCase{JSONValue::object({{"command", JSONValue::array({})}, {"purpose", "p"}}),
                     "Missing required argument 'command' (a string)."},
        ArgumentCase{JSONValue::object({{"command", ""}, {"purpose", "p"}}), "'command' must be 1 to 8000 characters long."},
        ArgumentCase{JSONValue::object({{"command", "ls"}}), "Missing required argument 'purpose' (a string)."},
        ArgumentCase{JSONValue::object({{"command", "ls"}, {"purpose", std::string(201, 'p')}}),
                     "'purpose' must be 1 to 200 characters long."},
        ArgumentCase{JSONValue::object({{"command", "ls"}, {"purpose", "p"}, {"timeoutSeconds", 0.0}}),
                     "'timeoutSeconds' must be a whole number from 1 to 300."},
        ArgumentCase{JSONValue::object({{"command", "ls"}, {"purpose", "p"}, {"timeoutSeconds", 301.0}}),
                     "'timeoutSeconds' must be a whole number from 1 to 300."},
        ArgumentCase{JSONValue::object({{"command", "ls"}, {"purpose", "p"}, {"timeoutSeconds", "90.5"}}),
                     "'timeoutSeconds' must be a whole number from 1 to 300."},
        ArgumentCase{JSONValue::object({{"command", "ls"}, {"purpose", "p"}, {"timeoutSeconds", " 90"}}),
                     "'timeoutSeconds' must be a whole number from 1 to 300."},
        ArgumentCase{JSONValue::object({{"command", "ls"}, {"purpose", "p"}, {"timeoutSeconds", true}}),
                     "'timeoutSeconds' must be a whole number from 1 to 300."}));

TEST(IntegerArgumentTest, AcceptsWholeNumbersInTextAndDefaults) {
  EXPECT_EQ(CommandTools::integerArgument("t", JSONValue::object({{"t", "90"}}), 1, 300, 120), 90);
  // Text with a zero fraction still counts as whole, unlike the "90.5" refused above.
  EXPECT_EQ(CommandTools::integerArgument("t", JSONValue::object({{"t", "90.0"}}), 1, 300, 120), 90);
  // An explicit null is treated like an absent argument, and both give the default of 120.
  EXPECT_EQ(CommandTools::integerArgument("t", JSONValue::object({{"t", JSONValue()}}), 1, 300, 120), 120);
  EXPECT_EQ(CommandTools::integerArgument("t", JSONValue::object(), 1, 300, 120), 120);
}

TEST_F(CommandToolsTest, DeniedCommandHasNoExitCodeNorSandbox) {
  CommandSettingsPatch noSandbox;
  noSandbox.useSandbox = false;
  // A second settings store over the same runtime store writes the setting. It takes effect
  // because the account and the folder text are the same ones context() uses.
  CommandSettingsStore(store).update({"u", "nl", ""}, work.string(), noSandbox);
  auto ctx = context({}, true, false);
  const auto r = call("run_local_command", JSONValue::object({{"command", "printf x > f"}, {"purpose", "p"}}), *ctx);
  // Comparing the complete text also proves what is absent: an added exit code or sandbox member
  // would break the match.
  EXPECT_EQ(r.jsonString(false),
            "{\"instruction\":\"Do not retry this command unless the user asks.\",\"output\":\"\",\"status\":\"denied\"}");
}

// A program on the search path named like the app's Python helper is an
// ordinary program: with every approval denied it never runs, whatever its
// arguments, also where automatic runs are off.
TEST_F(CommandToolsTest, HelperNamedCommandNeedsApprovalLikeAnyOther) {
  fs::create_directories(work / "bin");
  const fs::path helper = work / "bin" / "velmora-python";
  // The script leaves a file named after its process id in the current folder, so a run can be
  // detected even if the result claims otherwise.
  std::ofstream(helper) << "#!/bin/sh\necho ran > \"$PWD/ran-$$\"\necho ran\n";
  fs::permissions(helper, fs::perms::owner_all);
  std::ofstream(work / "make_report.py") << "print('x')\n";
  CommandManagerConfiguration c;
  c.environment = {{"PATH", (work / "bin").string() + ":/usr/bin:/bin"}};
  c.readLoginShellPath = false;
  c.sandboxOverride = SandboxDetector::probe({});
  // The manager from SetUp does not have the bin folder on its search path, so it is replaced
  // before a context is made.
  manager = std::make_unique<CommandManager>(c);
  // Looks for a name starting with "ran-" directly in the workspace folder, without descending, so
  // it depends on commands starting there.
  const auto ranAtAll = [&] {
    for (const auto& entry : fs::directory_iterator(work)) {
      if (entry.path().filename().string().rfind("ran-", 0) == 0) return true;
    }
    return false;
  };
  // The first argument leaves commands switched on, unlike the policy in the first test, so a
  // denial here comes from the user's answer and not from the administrator's switch.
  const agent::CommandAdminPolicy noAutoRuns(true, false, std::nullopt, false);
  for (const auto& policy : {agent::CommandAdminPolicy{}, noAutoRuns}) {
    for (const char* command : {"velmora-python make_report.py", "velmora-python make_report.PY",
                                "velmora-python --version"}) {
      auto ctx = context(policy, true, false);
      const auto r = call("run_local_command", JSONValue::object({{"command", command}, {"purpose", "p"}}), *ctx);
      EXPECT_EQ(r.string("status"), "denied") << command << " " << r.jsonString(false);
      // Checked after each command, so a failure names the one that slipped through.
      EXPECT_FALSE(ranAtAll()) << command;
    }
  }
  // The same program runs once the user approves it.
  auto approving = context();
  const auto r =
      call("run_local_command", JSONValue::object({{"command", "velmora-python make_report.py"}, {"purpose", "p"}}),
           *approving);
  EXPECT_EQ(r.string("status"), "completed") << r.jsonString(false);
  // This also proves that the marker works. Without a run that leaves the file, the checks above
  // would pass even if the script could never write it.
  EXPECT_TRUE(ranAtAll());
}

TEST_F(CommandToolsTest, SandboxedFailureGetsTheSandboxInstruction) {
  if (!manager->sandboxInfo().available) GTEST_SKIP() << "bubblewrap does not work here";
  auto ctx = context();
  // The file simply does not exist, so the sandbox is not the cause of this failure. The
  // instruction is added all the same, which is why its text says "if it failed for that reason".
  const auto r = call("run_local_command", JSONValue::object({{"command", "cat missing"}, {"purpose", "p"}}), *ctx);
  EXPECT_EQ(r.string("status"), "failed");
  EXPECT_EQ(r.member("sandbox")->jsonString(false), "{\"network\":false}");
  EXPECT_EQ(r.string("instruction"),
            "The command ran in a sandbox (writes only inside the workspace, never .git, no network). If it failed for "
            "that reason, tell the user instead of working around it.");
}

TEST_F(CommandToolsTest, ServeFolderCheckAndStop) {
  auto ctx = context();
  // A path that climbs out of the workspace is refused with an exception before anything starts.
  // The link below has an acceptable form, so it gets as far as a result with status failed, and
  // its target outside is reported as a folder that does not exist.
  EXPECT_EQ(failure("serve_folder", JSONValue::object({{"folder", "../x"}}), *ctx),
            "The folder must be inside the workspace, e.g. / or /quiz.");
  const auto link = call("serve_folder", JSONValue::object({{"folder", "/outside"}}), *ctx);
  EXPECT_EQ(link.string("status"), "failed");
  EXPECT_NE(link.string("output")->find("The folder /outside does not exist in the workspace."), std::string::npos);

  // In C++ this text is \site/. The backslash and the trailing slash are accepted when the folder
  // is looked up, but the output repeats the folder as the caller wrote it.
  const auto served = call("serve_folder", JSONValue::object({{"folder", "\\site/"}, {"liveReload", false}}), *ctx);
  // Must be an ASSERT: the lines below dereference url and id, which a failed result may lack.
  ASSERT_EQ(served.string("status"), "running") << served.jsonString(false);
  const std::string url = *served.string("url");
  EXPECT_NE(httpGet(url, "/").find("<p>hi</p>"), std::string::npos);
  EXPECT_EQ(*served.string("output"), "Serving \\site/ at " + url + "\n");
  const std::string id = *served.string("id");
  EXPECT_EQ(call("check_local_server", JSONValue::object({{"id", id}}), *ctx).string("status"), "running");
  EXPECT_EQ(call("stop_local_server", JSONValue::object({{"id", id}}), *ctx).jsonString(false), "{\"stopped\":true}");
  // Stopping only requests the end, and the status changes later. The loop waits at most 500 times
  // 10 ms, about five seconds, and the check after it reports a server that never stopped.
  for (int i = 0; i < 500; ++i) {
    const auto state = call("check_local_server", JSONValue::object({{"id", id}}), *ctx);
    if (state.string("status") != "running") break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(call("check_local_server", JSONValue::object({{"id", id}}), *ctx).string("status"), "cancelled");
  // The stopped server can still be looked up, but it cannot be stopped twice. That, like an
  // unknown id, is answered with an error member in a normal result, not with a ToolFailure.
  EXPECT_EQ(call("stop_local_server", JSONValue::object({{"id", id}}), *ctx).jsonString(false),
            "{\"error\":\"No running local server with this id in this chat.\",\"stopped\":false}");
  EXPECT_EQ(call("check_local_server", JSONValue::object({{"id", "nope"}}), *ctx).jsonString(false),
            "{\"error\":\"No local server with this id in this chat.\"}");
}

TEST_F(CommandToolsTest, ServerEventsAfterTheCallStayAwayFromTheEndedRun) {
  auto ctx = context();
  const auto served = call("serve_folder", JSONValue::object({{"folder", "/site"}}), *ctx);
  ASSERT_EQ(served.string("status"), "running");
  const std::string id = *served.string("id");
  // The scope is copied because the context is destroyed on the next line, and the manager needs
  // it to find the server.
  const agent::ChatScope scope = ctx->scope();
  ctx.reset();  // the run is over; its context is gone
  // Cancelling makes the server change state after its context is gone. Events from then on must
  // not reach the old context or its callback, and the test must get through this without a crash.
  EXPECT_TRUE(manager->cancel(id, scope));
  // The entry is dereferenced on each pass, so the manager has to keep a server that has ended
  // available under its id.
  for (int i = 0; i < 500 && manager->server(id, scope)->status == agent::CommandStatus::running; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(manager->server(id, scope)->status, agent::CommandStatus::cancelled);
}

TEST_F(CommandToolsTest, SchemasHaveNoEmptyRequiredList) {
  for (const auto& tool : CommandTools::commandTools(*manager)) {
    const auto& p = tool->definition().parameters;
    EXPECT_EQ(p.member("additionalProperties")->boolValue(), false) << tool->name();
    if (tool->name() == "serve_folder") {
      // With no mandatory argument the member is left out altogether, so the lookup gives a null
      // pointer and not an empty array.
      EXPECT_EQ(p.member("required"), nullptr);
    }
  }
}

}  // namespace
}  // namespace corvane::commands
