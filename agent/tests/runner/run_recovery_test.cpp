#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <latch>
#include <thread>

#include <gtest/gtest.h>

#include "corvane/core/cancellation.h"
#include "runner_test_support.h"

namespace corvane::agent::test {
namespace {

using core::JSONValue;

class RunRecoveryTest : public RunnerFixture {
 protected:
  // "append_slow" (tracked): announces its effect, then waits until the run
  // is stopped, as a tool interrupted in its side effect.
  std::shared_ptr<const AgentTool> blockingTool() {
    return std::make_shared<FunctionTool>(
        definitionOf("append_slow"), ToolKind::tracked, [this](const JSONValue&, ToolContext& context) {
          context.prepareSideEffect();
          entered_.count_down();
          std::mutex m;
          std::condition_variable_any cv;
          std::unique_lock lock(m);
          cv.wait(lock, context.stopToken(), [] { return false; });
          throw core::CancelledError();
          return ToolOutput::text("unreachable");
        });
  }

  AgentRunRequest interruptedRequest() {
    return request("Append twice", {appendTool(runs_, file_), blockingTool()});
  }

  // Runs a batch of [append_line, append_slow] and stops it inside the
  // second call's side effect.
  AgentRunResult interrupt() {
    ScriptedModel model({ScriptedTurn::toolCalls(
        {call("c1", "append_line", JSONValue::object({{"line", "first"}})),
         call("c2", "append_slow", JSONValue::object({{"line", "second"}}))})});
    std::stop_source stop;
    AgentRunResult result;
    EventLog log;
    std::thread worker([&] { result = run(interruptedRequest(), model, log, stop.get_token()); });
    entered_.wait();
    stop.request_stop();
    worker.join();
    return result;
  }

  std::filesystem::path file_ = dir_.path() / "lines.txt";
  std::latch entered_{1};
};

TEST_F(RunRecoveryTest, RecoveredRunReplaysTheBatchWithoutRepeatingSideEffects) {
  const AgentRunResult stopped = interrupt();
  ASSERT_EQ(stopped.status, RunStatus::gestopt) << stopped.message;
  EXPECT_EQ(readFile(file_), "first\n");

  AgentRunRequest recover = interruptedRequest();
  recover.recoverInterruptedRun = true;
  ScriptedModel unused({ScriptedTurn::answer("never")});
  EventLog log;
  const AgentRunResult uncertain = run(recover, unused, log);
  EXPECT_FALSE(uncertain.success);
  EXPECT_EQ(uncertain.errorCode, "RECOVERY_UNCERTAIN");
  EXPECT_EQ(uncertain.message,
            "A previous tool execution has an uncertain outcome. Inspect its result before "
            "starting a new task.");
  ASSERT_EQ(uncertain.uncertainTools.size(), 1u);
  EXPECT_EQ(uncertain.uncertainTools[0].callId, "c2");
  EXPECT_EQ(uncertain.uncertainTools[0].name, "append_slow");
  EXPECT_NE(uncertain.uncertainTools[0].summary.find("second"), std::string::npos);
  EXPECT_EQ(unused.callCount(), 0u);

  recover.acceptUncertainCallIDs = {"c2"};
  ScriptedModel model({ScriptedTurn::answer("Recovered.")});
  EventLog log2;
  const AgentRunResult done = run(recover, model, log2);
  ASSERT_TRUE(done.success) << done.message;
  EXPECT_EQ(done.response, "Recovered.");
  // The model is asked once, after the batch: it sees the first call's
  // stored result and the accepted call's uncertain outcome.
  ASSERT_EQ(model.callCount(), 1u);
  const auto sent = model.requests()[0].messages;
  ASSERT_GE(sent.size(), 2u);
  EXPECT_EQ(sent[sent.size() - 2].content, JSONValue("appended"));
  EXPECT_EQ(sent.back().toolCallID, "c2");
  EXPECT_EQ(sent.back().status, "error");
  EXPECT_EQ(runs_.appended, 1);
  EXPECT_EQ(readFile(file_), "first\n");
  EXPECT_EQ(store_->recoverableRunStatus(scope_.threadID()), "complete");
}

// A call's result reaches the disk with the next durable commit (the next
// call's start or the batch's checkpoint). A run stopped between the two
// still writes it, and its recovery answers the call from that result.
TEST_F(RunRecoveryTest, StopRightAfterACallReturnedKeepsItsResult) {
  std::stop_source stop;
  const auto appendThenStop = std::make_shared<FunctionTool>(
      definitionOf("append_then_stop"), ToolKind::tracked, [&](const JSONValue&, ToolContext& context) {
        context.prepareSideEffect();
        std::ofstream(file_, std::ios::app) << "first\n";
        ++runs_.appended;
        stop.request_stop();
        return ToolOutput::text("appended once");
      });
  AgentRunRequest first = request("Append and look up", {appendThenStop, lookupTool(runs_)});
  ScriptedModel model({ScriptedTurn::toolCalls(
      {call("c1", "append_then_stop"), call("c2", "lookup", JSONValue::object({{"query", "x"}}))})});
  EventLog log;
  const AgentRunResult stopped = run(first, model, log, stop.get_token());
  ASSERT_EQ(stopped.status, RunStatus::gestopt) << stopped.message;
  EXPECT_EQ(runs_.lookup, 0);

  AgentRunRequest recover = first;
  recover.recoverInterruptedRun = true;
  ScriptedModel after({ScriptedTurn::answer("Done.")});
  EventLog log2;
  const AgentRunResult done = run(recover, after, log2);
  ASSERT_TRUE(done.success) << done.message;
  EXPECT_EQ(done.response, "Done.");
  // Not uncertain, not run again: answered from its stored result; the
  // call that never started runs now.
  EXPECT_EQ(runs_.appended, 1);
  EXPECT_EQ(readFile(file_), "first\n");
  EXPECT_EQ(runs_.lookup, 1);
  ASSERT_EQ(after.callCount(), 1u);
  const auto sent = after.requests()[0].messages;
  ASSERT_GE(sent.size(), 2u);
  EXPECT_EQ(sent[sent.size() - 2].content, JSONValue("appended once"));
  EXPECT_EQ(sent.back().content, JSONValue("found x"));
}

// Each call of a run commits twice, its receipt's start and its result, and
// the run's checkpoints ride along: after every commit the file holds a
// state a crash can resume from. Read back after the run: every receipt is
// complete and the last checkpoint holds every result.
TEST_F(RunRecoveryTest, EveryCallOfABatchEndsCompleteWithItsResultInTheLastCheckpoint) {
  ScriptedModel model({ScriptedTurn::toolCalls({call("a", "lookup", JSONValue::object({{"query", "1"}})),
                                                call("b", "lookup", JSONValue::object({{"query", "2"}})),
                                                call("c", "lookup", JSONValue::object({{"query", "3"}}))}),
                       ScriptedTurn::toolCalls({call("d", "lookup", JSONValue::object({{"query", "4"}}))}),
                       ScriptedTurn::answer("Done.")});
  AgentRunRequest first = request("Look up", {lookupTool(runs_)});
  EventLog log;
  const AgentRunResult done = run(first, model, log);
  ASSERT_TRUE(done.success) << done.message;
  const auto rows = store_->db().query("SELECT call_id, state FROM tool_receipts ORDER BY call_id");
  ASSERT_EQ(rows.size(), 4u);
  for (const auto& row : rows) EXPECT_EQ(row.string("state"), "complete") << *row.string("call_id");
  const auto latest = store_->checkpoint(scope_.threadID());
  ASSERT_TRUE(latest);
  std::vector<std::string> answered;
  for (const AgentMessage& message : latest->state.messages) {
    if (message.role == AgentMessage::Role::tool) answered.push_back(*message.toolCallID);
  }
  EXPECT_EQ(answered, (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_EQ(runs_.lookup, 4);
}

TEST_F(RunRecoveryTest, RunKilledAfterItsFinalAnswerWasSavedFinishesWithThatAnswer) {
  ScriptedModel model({ScriptedTurn::answer("The saved answer.")});
  EventLog log;
  const AgentRunResult first = run(request("Hi"), model, log);
  ASSERT_TRUE(first.success) << first.message;
  // What a kill between saving the answer's checkpoint and marking the run
  // complete leaves behind.
  store_->setRecoverableRunStatus(scope_.threadID(), "finishing");

  AgentRunRequest recover = request("Hi");
  recover.recoverInterruptedRun = true;
  ScriptedModel unused({ScriptedTurn::answer("A second, different answer.")});
  EventLog log2;
  const AgentRunResult recovered = run(recover, unused, log2);
  ASSERT_TRUE(recovered.success) << recovered.message;
  EXPECT_EQ(recovered.response, "The saved answer.");
  EXPECT_EQ(unused.callCount(), 0u);
  EXPECT_EQ(store_->recoverableRunStatus(scope_.threadID()), "complete");
}

TEST_F(RunRecoveryTest, FinishingRunWithoutItsAnswerSavedAsksTheModel) {
  const AgentRunResult stopped = interrupt();
  ASSERT_EQ(stopped.status, RunStatus::gestopt) << stopped.message;
  store_->setRecoverableRunStatus(scope_.threadID(), "finishing");
  AgentRunRequest recover = interruptedRequest();
  recover.recoverInterruptedRun = true;
  recover.acceptUncertainCallIDs = {"c2"};
  ScriptedModel model({ScriptedTurn::answer("Recovered.")});
  EventLog log;
  const AgentRunResult done = run(recover, model, log);
  ASSERT_TRUE(done.success) << done.message;
  EXPECT_EQ(done.response, "Recovered.");
  EXPECT_EQ(model.callCount(), 1u);
}

TEST_F(RunRecoveryTest, RecoveryWithNothingSavedIsUnavailable) {
  ScriptedModel model({ScriptedTurn::answer("Done.")});
  EventLog log;
  AgentRunRequest recover = request("Hi");
  recover.recoverInterruptedRun = true;
  recover.language = "de";
  const AgentRunResult result = run(recover, model, log);
  EXPECT_EQ(result.errorCode, "RECOVERY_UNAVAILABLE");
  EXPECT_EQ(model.callCount(), 0u);
  EXPECT_EQ(result.message, "Diese Aufgabe kann nicht fortgesetzt werden: Seit dem Start wurde nichts gespeichert.");
}

// ---- A real kill (SIGKILL) of the process in the middle of a run

// Where the run's process is killed: in the batch [append_line c1,
// append_line c2, lookup c3] or in the model's next turn.
enum class KillPoint { beforeSecondEffect, afterSecondEffect, inReadOnlyCall, inNextModelTurn };

struct KillCase {
  const char* name;
  KillPoint point;
  bool uncertain;             // the recovery reports c2 as uncertain
  int appendsInRecovery;      // append_line runs in the recovered run
  std::size_t lookupsInRecovery;
};

// A model whose second turn kills the process.
class KillingModel final : public ChatModel {
 public:
  explicit KillingModel(std::vector<ToolCall> batch) : batch_(std::move(batch)) {}
  std::string identifier() const override { return "killing-model"; }
  std::string provider() const override { return "Scripted"; }
  bool isLocal() const override { return false; }
  std::optional<int> maxInputTokens() const override { return std::nullopt; }
  void stream(const ModelRequest&, const ModelEventSink& onEvent, std::stop_token) const override {
    if (turns_++ > 0) ::raise(SIGKILL);
    onEvent(ModelEvent::finalMessage(AgentMessage::ai("", batch_)));
  }

 private:
  std::vector<ToolCall> batch_;
  mutable int turns_ = 0;
};

class RunKillTest : public ::testing::TestWithParam<KillCase> {
 protected:
  std::unique_ptr<RuntimeStore> open() {
    return std::make_unique<RuntimeStore>(dir_.path() / "runtime", core::DataProtection(key_));
  }

  AgentRunRequest request(AgentRunRequest::ToolList tools) const {
    return AgentRunRequest::make(scope_, "message-1", "Append twice, then look up", "You are a test.",
                                 std::move(tools), scope_.threadID());
  }

  // The batch's tools; `kill` says where the process dies (never in the
  // recovering parent, which passes std::nullopt).
  AgentRunRequest::ToolList tools(ToolRuns& runs, std::optional<KillPoint> kill) const {
    const auto file = file_;
    auto append = std::make_shared<FunctionTool>(
        definitionOf("append_line"), ToolKind::tracked, [&runs, file, kill](const JSONValue& args, ToolContext& context) {
          const std::string line = args.string("line").value_or("");
          if (kill == KillPoint::beforeSecondEffect && line == "second") ::raise(SIGKILL);
          context.prepareSideEffect();
          std::ofstream(file, std::ios::app) << line << "\n" << std::flush;
          if (kill == KillPoint::afterSecondEffect && line == "second") ::raise(SIGKILL);
          ++runs.appended;
          return ToolOutput::text("appended " + line);
        });
    auto lookup = std::make_shared<FunctionTool>(definitionOf("lookup"), ToolKind::readOnly,
                                                 [&runs, kill](const JSONValue&, ToolContext&) {
                                                   if (kill == KillPoint::inReadOnlyCall) ::raise(SIGKILL);
                                                   ++runs.lookup;
                                                   return ToolOutput::text("found");
                                                 });
    return {append, lookup};
  }

  static std::vector<ToolCall> batch() {
    return {call("c1", "append_line", JSONValue::object({{"line", "first"}})),
            call("c2", "append_line", JSONValue::object({{"line", "second"}})),
            call("c3", "lookup", JSONValue::object({{"query", "x"}}))};
  }

  testing::TempDir dir_;
  core::SymmetricKey key_ = core::SymmetricKey::random();
  ChatScope scope_{AccountScope{"user-1", "default", "production"}, "chat-1"};
  std::filesystem::path file_ = dir_.path() / "lines.txt";
  ApprovalCenter approvals_;
};

TEST_P(RunKillTest, TheReopenedStoreResumesOrReportsAndRunsNoWriteTwice) {
  const KillCase& c = GetParam();
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    try {
      auto store = open();
      ActiveRuns active;
      AgentRunner runner(*store, active);
      ToolRuns runs;
      KillingModel model(batch());
      ToolContext context(scope_, "message-1", "en", false, std::nullopt, *store, nullptr, std::nullopt,
                          CommandAdminPolicy{}, approvals_, ThreadState{}, [](AgentEvent) {});
      runner.run(request(tools(runs, c.point)), model, context);
    } catch (...) {
      ::_exit(2);
    }
    ::_exit(3);  // the run ended without reaching its kill
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the run's process ended with " << status;
  const std::string afterKill = readFile(file_);

  auto store = open();
  // The checkpoint file opens and holds the batch's answer, whole.
  const auto latest = store->checkpoint(scope_.threadID());
  ASSERT_TRUE(latest);
  std::size_t answers = 0;
  for (const AgentMessage& message : latest->state.messages) answers += message.toolCalls.empty() ? 0 : 1;
  EXPECT_EQ(answers, 1u);

  ActiveRuns active;
  AgentRunner runner(*store, active);
  ToolRuns runs;
  AgentRunRequest recover = request(tools(runs, std::nullopt));
  recover.recoverInterruptedRun = true;
  ScriptedModel model({ScriptedTurn::answer("Recovered.")});
  const auto runRecovery = [&] {
    ToolContext context(scope_, "message-1", "en", false, std::nullopt, *store, nullptr, std::nullopt,
                        CommandAdminPolicy{}, approvals_, ThreadState{}, [](AgentEvent) {});
    return runner.run(recover, model, context);
  };
  AgentRunResult result = runRecovery();
  if (c.uncertain) {
    // Reported, not run again: the user decides.
    EXPECT_EQ(result.errorCode, "RECOVERY_UNCERTAIN") << result.message;
    ASSERT_EQ(result.uncertainTools.size(), 1u);
    EXPECT_EQ(result.uncertainTools[0].callId, "c2");
    EXPECT_EQ(model.callCount(), 0u);
    EXPECT_EQ(readFile(file_), afterKill);
    recover.acceptUncertainCallIDs = {"c2"};
    result = runRecovery();
  }
  ASSERT_TRUE(result.success) << result.message;
  EXPECT_EQ(result.response, "Recovered.");
  EXPECT_EQ(model.callCount(), 1u);
  EXPECT_EQ(runs.appended, c.appendsInRecovery);
  EXPECT_EQ(static_cast<std::size_t>(runs.lookup), c.lookupsInRecovery);
  // Every line was appended exactly once, across the kill.
  EXPECT_EQ(readFile(file_), "first\nsecond\n");

  // No step twice: each call of the batch has exactly one result, and the
  // batch's answer is there once.
  const auto final = store->checkpoint(scope_.threadID());
  ASSERT_TRUE(final);
  std::map<std::string, int> results;
  answers = 0;
  for (const AgentMessage& message : final->state.messages) {
    if (message.toolCallID) ++results[*message.toolCallID];
    answers += message.toolCalls.empty() ? 0 : 1;
  }
  EXPECT_EQ(answers, 1u);
  EXPECT_EQ(results, (std::map<std::string, int>{{"c1", 1}, {"c2", 1}, {"c3", 1}}));
  EXPECT_EQ(store->recoverableRunStatus(scope_.threadID()), "complete");
}

INSTANTIATE_TEST_SUITE_P(
    KillPoints, RunKillTest,
    ::testing::Values(KillCase{"BeforeTheSecondWritesEffect", KillPoint::beforeSecondEffect, false, 1, 1},
                      KillCase{"AfterTheSecondWritesEffect", KillPoint::afterSecondEffect, true, 0, 1},
                      KillCase{"InTheReadOnlyCall", KillPoint::inReadOnlyCall, false, 0, 1},
                      KillCase{"InTheNextModelTurn", KillPoint::inNextModelTurn, false, 0, 0}),
    [](const ::testing::TestParamInfo<KillCase>& point) { return std::string(point.param.name); });

}  // namespace
}  // namespace corvane::agent::test
