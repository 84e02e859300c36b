/*
 * Tests how RuntimeStore lets an interrupted agent run continue without blindly repeating tool
 * calls. A run is registered for a thread and message with a baseline checkpoint; each tool call
 * then leaves a receipt that goes from started, through effect, to complete. On recovery the store
 * compares checkpoints and decides per receipt whether the call may run again, has a stored
 * answer, or has an uncertain outcome the caller must accept first. User instructions queued for a
 * run are kept by thread and message as well. The helpers read the tables directly, because a
 * check can itself remove a receipt.
 */
#include <gtest/gtest.h>

#include <thread>

#include "corvane/agent/model/agent_error.h"
#include "corvane/agent/runtime/runtime_store.h"
#include "runtime_test_support.h"

namespace corvane::agent {
namespace {

using core::JSONValue;
using Check = RuntimeStore::ReceiptCheck::Kind;
using testing::chatScope;
using testing::StoreFixture;

// Each test starts with a fresh fixture and thread "t" already open.
class RecoverableRunTest : public ::testing::Test {
 protected:
  StoreFixture fx;
  std::unique_ptr<RuntimeStore> store = fx.open();

  void SetUp() override { store->openThread("t", chatScope()); }

  // Equal arguments build equal calls, so call("c1") made later is recognized as the call recorded
  // earlier under that id.
  ToolCall call(std::string id, std::string name = "write_file",
                JSONValue args = JSONValue::object({{"path", "/w/a.txt"}})) {
    return ToolCall{std::move(id), std::move(name), std::move(args)};
  }
  // Gives nullopt both when there is no run row and when the row has a null baseline.
  std::optional<std::string> baseline() {
    const auto row = store->db().queryOne(
        "SELECT baseline_checkpoint_id FROM recoverable_runs WHERE thread_id = 't'");
    return row ? row->string("baseline_checkpoint_id") : std::nullopt;
  }
  // Here nullopt means the receipt has been removed.
  std::optional<std::string> receiptState(const std::string& callID, const std::string& message = "m") {
    const auto row = store->db().queryOne(
        "SELECT state FROM tool_receipts WHERE thread_id = 't' AND message_id = ? AND call_id = ?",
        {message, callID});
    return row ? row->string("state") : std::nullopt;
  }
  // Attempts a recovery of "m", the fourth argument being true, and returns the code of its
  // failure.
  AgentErrorCode failureOf(const std::optional<std::string>& base, const std::set<std::string>& accept = {}) {
    try {
      store->beginRecoverableRun("t", "m", base, true, false, accept);
    } catch (const AgentError& error) {
      return error.code();
    }
    // Reached only when no AgentError was thrown. The failure is already recorded; the value below
    // just satisfies the return type.
    ADD_FAILURE() << "recovery did not fail";
    return AgentErrorCode::model;
  }
  // An interrupted run of "m" started at checkpoint cp0 with two write calls
  // that had begun changing files.
  std::string interruptedRunWithTwoUncertainCalls() {
    // The baseline of the run. Recovery needs a later checkpoint than this one.
    const auto cp0 = store->saveCheckpoint("t", std::nullopt, ThreadState{});
    store->beginRecoverableRun("t", "m", cp0, false, false, {});
    for (const char* id : {"c1", "c2"}) {
      store->startToolReceipt("t", "m", call(id), ToolKind::tracked);
      store->markToolReceiptEffect("t", "m", id);
    }
    // Started but harmless to repeat, so it must not show up among the uncertain calls.
    store->startToolReceipt("t", "m", call("c3", "read_file"), ToolKind::readOnly);
    // Progress saved after the baseline; its id is what the tests pass in to recover.
    return store->saveCheckpoint("t", cp0, ThreadState{});
  }
};

// Goes through the reasons for refusal one at a time, each step removing the previous one: no run,
// a run of another message, no checkpoint given, and a checkpoint equal to the baseline.
TEST_F(RecoverableRunTest, RecoveryWithoutAnythingToRecoverIsUnavailable) {
  EXPECT_EQ(failureOf(std::string("cp")), AgentErrorCode::recoveryUnavailable);  // no row
  const auto cp0 = store->saveCheckpoint("t", std::nullopt, ThreadState{});
  store->beginRecoverableRun("t", "other", cp0, false, false, {});
  EXPECT_EQ(failureOf(std::string("cp1")), AgentErrorCode::recoveryUnavailable);  // other message
  store->beginRecoverableRun("t", "m", cp0, false, false, {});
  EXPECT_EQ(failureOf(std::nullopt), AgentErrorCode::recoveryUnavailable);  // no checkpoint
  EXPECT_EQ(failureOf(cp0), AgentErrorCode::recoveryUnavailable);  // nothing saved since
}

// With a null baseline any saved checkpoint counts as progress. The return value false means the
// run still has work to do, and the baseline stays null instead of becoming the new checkpoint.
TEST_F(RecoverableRunTest, RecoveryFromNullBaselineGoesOn) {
  store->beginRecoverableRun("t", "m", std::nullopt, false, false, {});
  const auto cp = store->saveCheckpoint("t", std::nullopt, ThreadState{});
  EXPECT_FALSE(store->beginRecoverableRun("t", "m", cp, true, false, {}));
  EXPECT_EQ(store->recoverableRunStatus("t"), "running");
  EXPECT_FALSE(baseline());
}

// Accepting c1 alone is not enough while c2 is open. The error names both calls, so the caller can
// present the full set again.
TEST_F(RecoverableRunTest, PartlyAcceptedUncertainCallsListAll) {
  const auto latest = interruptedRunWithTwoUncertainCalls();
  try {
    store->beginRecoverableRun("t", "m", latest, true, false, {"c1"});
    FAIL();
  } catch (const AgentError& error) {
    ASSERT_EQ(error.code(), AgentErrorCode::recoveryUncertain);
    std::set<std::string> ids;
    for (const auto& c : error.uncertainCalls()) {
      ids.insert(c.callId);
      EXPECT_EQ(c.name, "write_file");
      EXPECT_EQ(c.summary, R"({"path":"/w/a.txt"})");
    }
    EXPECT_EQ(ids, (std::set<std::string>{"c1", "c2"}));
  }
  EXPECT_EQ(receiptState("c1"), "effect");
  // The refused recovery changed nothing: even the read-only receipt, which a successful recovery
  // removes, is still there.
  EXPECT_EQ(receiptState("c3"), "started");
}

TEST_F(RecoverableRunTest, AcceptedCallsCompleteWithUnknownOutcome) {
  const auto latest = interruptedRunWithTwoUncertainCalls();
  const auto oldBaseline = baseline();
  // Any unfinished status will do for recovery, which sets it back to running.
  store->setRecoverableRunStatus("t", "finishing");
  EXPECT_FALSE(store->beginRecoverableRun("t", "m", latest, true, false, {"c1", "c2"}));
  EXPECT_EQ(store->recoverableRunStatus("t"), "running");
  EXPECT_EQ(baseline(), oldBaseline);
  // The read-only receipt is dropped, so that call can simply run again.
  EXPECT_FALSE(receiptState("c3"));
  // An accepted call is not run again. Its receipt now holds a substitute result, marked as an
  // error, that says the outcome is unknown.
  const auto check = store->checkToolReceipt("t", "m", call("c1"));
  ASSERT_EQ(check.kind, Check::stored);
  EXPECT_EQ(check.result->content, JSONValue(std::string(RuntimeStore::kUncertainOutcomeText)));
  EXPECT_TRUE(check.result->isError);
  EXPECT_FALSE(check.result->endsRun);
  // Pins the length in bytes, so an accidental change of the fixed text is noticed.
  EXPECT_EQ(RuntimeStore::kUncertainOutcomeText.size(), 305u);
}

// True tells the caller that the run had already finished. The status is not set back to running,
// but the receipts are settled as in any other recovery.
TEST_F(RecoverableRunTest, RecoveringCompletedRunReturnsTrueAndKeepsRow) {
  const auto latest = interruptedRunWithTwoUncertainCalls();
  store->setRecoverableRunStatus("t", "complete");
  EXPECT_TRUE(store->beginRecoverableRun("t", "m", latest, true, false, {"c1", "c2"}));
  EXPECT_EQ(store->recoverableRunStatus("t"), "complete");
  EXPECT_FALSE(receiptState("c3"));
  EXPECT_EQ(receiptState("c1"), "complete");
  EXPECT_FALSE(store->hasUnfinishedRun("m"));
}

// A new turn, with both flags false, wipes the instructions and receipts of its own message,
// including those already applied or completed.
TEST_F(RecoverableRunTest, NewTurnClearsOnlyThatMessage) {
  store->beginRecoverableRun("t", "m", std::nullopt, false, false, {});
  for (const char* message : {"m", "other"}) {
    store->addRunInstruction("t", message, "x");
    store->startToolReceipt("t", message, call("c"), ToolKind::tracked);
  }
  // Applied instructions no longer count as pending, which is why the check below queries the
  // table itself.
  store->markInstructionsApplied({store->pendingInstructions("t", "m").at(0).first});
  store->completeToolReceipt("t", "m", "c", {JSONValue("ok"), false, false});
  const auto cp = store->saveCheckpoint("t", std::nullopt, ThreadState{});
  store->beginRecoverableRun("t", "m", cp, false, false, {});
  EXPECT_FALSE(store->db().queryOne("SELECT 1 AS x FROM run_instructions WHERE message_id = 'm'"));
  EXPECT_FALSE(receiptState("c"));
  EXPECT_EQ(store->pendingInstructions("t", "other").size(), 1u);
  EXPECT_EQ(receiptState("c", "other"), "started");
  EXPECT_EQ(baseline(), cp);
  EXPECT_TRUE(store->hasUnfinishedRun("m"));
}

// The fifth argument marks a resumed turn. For the same message it keeps baseline b0 and the
// queued instruction and ignores b1; for m2 there is nothing to resume, so b2 is taken.
TEST_F(RecoverableRunTest, ResumedTurnKeepsBaselineOfSameMessageOnly) {
  store->beginRecoverableRun("t", "m", std::string("b0"), false, false, {});
  store->addRunInstruction("t", "m", "keep");
  store->beginRecoverableRun("t", "m", std::string("b1"), false, true, {});
  EXPECT_EQ(baseline(), "b0");
  EXPECT_EQ(store->pendingInstructions("t", "m").size(), 1u);
  store->beginRecoverableRun("t", "m2", std::string("b2"), false, true, {});
  EXPECT_EQ(baseline(), "b2");
}

// Clearing the old state and registering the new run must succeed or fail together.
TEST_F(RecoverableRunTest, FailingNewTurnLeavesOldState) {
  store->beginRecoverableRun("t", "m", std::string("b0"), false, false, {});
  store->addRunInstruction("t", "m", "bewaar");
  store->startToolReceipt("t", "m", call("c"), ToolKind::tracked);
  // Blocks the new run row, so any clearing done in the same call has to be rolled back.
  store->db().exec(
      "CREATE TRIGGER fail_register BEFORE INSERT ON recoverable_runs "
      "BEGIN SELECT RAISE(ABORT, 'injected'); END;");
  EXPECT_THROW(store->beginRecoverableRun("t", "m", std::string("b1"), false, false, {}),
               core::SQLiteError);
  EXPECT_EQ(store->pendingInstructions("t", "m").size(), 1u);
  EXPECT_EQ(receiptState("c"), "started");
  EXPECT_EQ(baseline(), "b0");
}

// One receipt left by an interruption, and what checking it must answer.
struct ReceiptCase {
  const char* name;
  ToolKind kind;
  // Whether the call had reported that it began changing things.
  bool effect;
  Check expected;
  // Whether the check also deletes the receipt.
  bool removed;
};

// Read-only and repeatable calls may run again even after an effect. A tracked call may do so only
// before its effect, and an unknown kind never, because nothing vouches for it.
TEST_F(RecoverableRunTest, InterruptedReceiptFollowsToolKind) {
  const ReceiptCase cases[] = {
      {"read-only started", ToolKind::readOnly, false, Check::rerun, true},
      {"repeatable effect", ToolKind::repeatable, true, Check::rerun, true},
      {"tracked started", ToolKind::tracked, false, Check::rerun, true},
      {"tracked effect", ToolKind::tracked, true, Check::uncertain, false},
      {"unknown started", ToolKind::unknown, false, Check::uncertain, false},
  };
  int n = 0;
  for (const ReceiptCase& c : cases) {
    const std::string id = "c" + std::to_string(n++);
    store->startToolReceipt("t", "m", call(id), c.kind);
    if (c.effect) store->markToolReceiptEffect("t", "m", id);
    EXPECT_EQ(store->checkToolReceipt("t", "m", call(id)).kind, c.expected) << c.name;
    // Must follow the check, which is what removes the receipt. A rerun clears the way for a new
    // one, while an uncertain receipt stays until someone decides.
    EXPECT_EQ(receiptState(id).has_value(), !c.removed) << c.name;
  }
  EXPECT_EQ(store->checkToolReceipt("t", "m", call("never")).kind, Check::none);
}

// The stored text is matched exactly. A spelling that is not recognized falls to the cautious
// side: the call becomes uncertain, although it started as read-only and had no effect.
TEST_F(RecoverableRunTest, UnknownStoredKindCountsAsUnknown) {
  store->startToolReceipt("t", "m", call("c"), ToolKind::readOnly);
  store->db().exec("UPDATE tool_receipts SET kind = 'READ_ONLY'");
  EXPECT_EQ(store->uncertainToolCalls("t", "m").size(), 1u);
  EXPECT_EQ(store->checkToolReceipt("t", "m", call("c")).kind, Check::uncertain);
}

TEST_F(RecoverableRunTest, CompleteReceiptAnswersStoredOnlyForSameCall) {
  store->startToolReceipt("t", "m", call("c"), ToolKind::tracked);
  store->markToolReceiptEffect("t", "m", "c");
  const RuntimeStore::StoredToolResult result{JSONValue::array({JSONValue("x")}), false, true};
  store->completeToolReceipt("t", "m", "c", result);
  // An effect reported late must not pull a completed receipt back to an earlier state.
  store->markToolReceiptEffect("t", "m", "c");
  EXPECT_EQ(receiptState("c"), "complete");
  const auto same = store->checkToolReceipt("t", "m", call("c"));
  ASSERT_EQ(same.kind, Check::stored);
  EXPECT_EQ(*same.result, result);
  // Same call id and tool but another path: the stored answer belongs to a different call, so it
  // is not handed out.
  EXPECT_EQ(store->checkToolReceipt("t", "m", call("c", "write_file", JSONValue::object({{"path", "/b"}}))).kind,
            Check::uncertain);
  // The mismatch above left the completed receipt as it was, so nothing is listed as uncertain.
  EXPECT_TRUE(store->uncertainToolCalls("t", "m").empty());
}

// Runs the same two steps for a failing tool in both situations. Before the effect, discarding
// removes the receipt and completing then finds nothing and creates nothing. After the effect,
// discarding leaves it alone and the error is stored as its result.
TEST_F(RecoverableRunTest, FailedToolDiscardsOnlyReplayableReceipts) {
  store->startToolReceipt("t", "m", call("before"), ToolKind::tracked);
  store->startToolReceipt("t", "m", call("after"), ToolKind::tracked);
  store->markToolReceiptEffect("t", "m", "after");
  for (const char* id : {"before", "after"}) {
    store->discardReplayableReceipt("t", "m", id);
    store->completeToolReceipt("t", "m", id, {JSONValue("Error: boom"), true, false});
  }
  EXPECT_FALSE(receiptState("before"));
  EXPECT_EQ(receiptState("after"), "complete");
}

// Sorted keys make the fingerprint independent of the order in which arguments arrive: b before a
// in the input still gives a first.
TEST_F(RecoverableRunTest, FingerprintIsCompactSortedAndUnescaped) {
  EXPECT_EQ(RuntimeStore::toolFingerprint("t", JSONValue::parse(R"({"b":1,"a":"x/y"})")),
            R"(["t",{"a":"x/y","b":1}])");
}

// Characters such as U+202E can change how surrounding text is displayed without being seen, so
// the summary spells them out as escapes.
TEST(ArgumentSummaryTest, EscapesInvisibleCharactersAndCuts) {
  struct Case {
    std::string text;  // the string argument; the JSON adds two quotes
    std::string expected;
  };
  // The limit is 240 characters with the quotes included. 238 x's plus two quotes fit exactly; 239
  // make 241, so the first 239 characters, quote and 238 x's, are kept and an ellipsis brings the
  // total back to 240.
  const std::string x238(238, 'x');
  const std::string x239(239, 'x');
  const Case cases[] = {
      {"a\u202Eb", "\"a\\u202eb\""},
      {"\u200B\uFEFF\u061C", "\"\\u200b\\ufeff\\u061c\""},
      {x238, "\"" + x238 + "\""},                        // 240: whole
      {x239, "\"" + std::string(238, 'x') + "\u2026"},  // 241: cut
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RuntimeStore::argumentSummary(JSONValue(c.text)), c.expected);
  }
}

TEST_F(RecoverableRunTest, InstructionsComeBackInArrivalOrder) {
  std::vector<std::string> ids;
  for (const char* text : {"een", "twee", "drie"}) ids.push_back(store->addRunInstruction("t", "m", text));
  const auto pending = store->pendingInstructions("t", "m");
  ASSERT_EQ(pending.size(), 3u);
  EXPECT_EQ(pending[0].second, "een");
  EXPECT_EQ(pending[2].second, "drie");
  EXPECT_EQ(pending[1].first, ids[1]);
  // Marks the outer two, which shows that applying works by id and not by taking everything up to
  // a point.
  store->markInstructionsApplied({ids[0], ids[2]});
  const auto rest = store->pendingInstructions("t", "m");
  ASSERT_EQ(rest.size(), 1u);
  EXPECT_EQ(rest[0].second, "twee");
}

// Setting a status updates an existing run and does not create one, so the thread still has no
// status afterwards.
TEST_F(RecoverableRunTest, StatusWithoutRowDoesNothing) {
  EXPECT_NO_THROW(store->setRecoverableRunStatus("t", "complete"));
  EXPECT_FALSE(store->recoverableRunStatus("t"));
  EXPECT_FALSE(store->hasUnfinishedRun("m"));
}

// Two OS threads write through one store at once. They use the same message and the same call ids,
// so the records are kept apart by the thread name alone.
TEST_F(RecoverableRunTest, TwoThreadsShareTheStore) {
  store->openThread("t2", chatScope("chat-2"));
  constexpr int kCount = 60;
  auto work = [&](const std::string& thread) {
    for (int i = 0; i < kCount; ++i) {
      const std::string id = "c" + std::to_string(i);
      store->startToolReceipt(thread, "m", call(id), ToolKind::tracked);
      store->markToolReceiptEffect(thread, "m", id);
      store->completeToolReceipt(thread, "m", id, {JSONValue(i), false, false});
      store->addRunInstruction(thread, "m", std::to_string(i));
      // Mixes in checkpoints at steps 0, 20 and 40, so the writes are not all of one kind.
      if (i % 20 == 0) store->saveCheckpoint(thread, std::nullopt, ThreadState{});
    }
  };
  std::thread a(work, "t");
  std::thread b(work, "t2");
  // Both must end before the checks, which count finished work; the lambda also refers to local
  // variables of this test.
  a.join();
  b.join();
  for (const char* thread : {"t", "t2"}) {
    EXPECT_EQ(store->pendingInstructions(thread, "m").size(), static_cast<std::size_t>(kCount));
    // Step 7 stored the number 7 as its result, so a mixed-up or lost receipt would show here.
    const auto check = store->checkToolReceipt(thread, "m", call("c7"));
    ASSERT_EQ(check.kind, Check::stored);
    EXPECT_EQ(check.result->content, JSONValue(7));
  }
}

}  // namespace
}  // namespace corvane::agent
