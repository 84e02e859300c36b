#include <fstream>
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

}  // namespace
}  // namespace corvane::agent::test
