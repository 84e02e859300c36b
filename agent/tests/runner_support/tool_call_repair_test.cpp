/*
 * Checks the repair of tool calls in a conversation: calls without an answer get a cancellation
 * result, and repeated call ids are renamed. The same questions can be answered by scanning the
 * whole message list or by a ToolCallIndex that is updated as the list grows. The scanning
 * functions serve as the reference, and the index has to agree with them after every message.
 */
#include "corvane/agent/runner/tool_call_repair.h"

#include <gtest/gtest.h>

#include <set>

namespace corvane::agent::runner {
namespace {

using core::JSONValue;
using Role = AgentMessage::Role;

// Builds an assistant message with one call per id, each without arguments and named after its id:
// "a" becomes a call to tool_a.
AgentMessage ai(std::vector<std::string> ids) {
  std::vector<ToolCall> calls;
  for (auto& id : ids) calls.push_back({id, "tool_" + id, JSONValue::object()});
  return AgentMessage::ai("", std::move(calls));
}

TEST(ToolCallRepair, CancelsOnlyUnansweredCallsRightAfterTheirMessage) {
  core::SequenceUuidSource ids;
  const std::vector<AgentMessage> input{ai({"a", "b"}), AgentMessage::tool("B", "b", "tool_b", false)};
  const auto out = cancelPendingToolCalls(input, ids);
  ASSERT_EQ(out.size(), 3u);
  // The result for "a" goes between the calling message and the existing answer to "b", so the
  // order becomes call, cancelled a, answered b.
  EXPECT_EQ(out[1].toolCallID, "a");
  EXPECT_EQ(out[1].status, "error");
  EXPECT_EQ(out[1].name, "tool_a");
  EXPECT_EQ(*out[1].content.stringValue(),
            "Tool call tool_a with id a was cancelled - another message came in before it could "
            "be completed.");
  EXPECT_EQ(out[2], input[1]);
  // Repairing a repaired conversation changes nothing, since the cancellation counts as an answer.
  EXPECT_EQ(cancelPendingToolCalls(out, ids), out);
}

TEST(ToolCallRepair, LaterAnswersAndRequestOnlyMessagesCount) {
  AgentMessage note = AgentMessage::human("nudge", "n");
  note.requestOnly = true;
  const std::vector<AgentMessage> later{ai({"a"}), AgentMessage::human("more", "h"),
                                        AgentMessage::tool("A", "a", "tool_a", false)};
  // An answer counts even when a user message came in between, so the call isn't cancelled.
  EXPECT_EQ(cancelPendingToolCalls(later), later);
  const std::vector<AgentMessage> withNote{ai({"a"}), note, AgentMessage::tool("A", "a", "tool_a", false)};
  EXPECT_EQ(cancelPendingToolCalls(withNote), withNote);
  const auto tail = cancelPendingToolCalls({ai({"x", "y"})});
  // Both calls at the end of the conversation are open; their results follow in the order of the
  // calls.
  ASSERT_EQ(tail.size(), 3u);
  EXPECT_EQ(tail[1].toolCallID, "x");
  EXPECT_EQ(tail[2].toolCallID, "y");
}

// The runner asks first and copies the conversation only when something is
// to be cancelled: the answer must be "cancelling changes it", in every case.
TEST(ToolCallRepair, PendingCallsAreToldWithoutCopying) {
  AgentMessage note = AgentMessage::human("nudge", "n");
  note.requestOnly = true;
  AgentMessage earlyAnswer = AgentMessage::tool("A", "a", "tool_a", false);
  const std::vector<std::vector<AgentMessage>> conversations{
      {},
      {AgentMessage::human("hi", "h")},
      {ai({"a", "b"}), AgentMessage::tool("B", "b", "tool_b", false)},
      {ai({"a"}), AgentMessage::tool("A", "a", "tool_a", false)},
      {ai({"a"}), AgentMessage::human("more", "h"), AgentMessage::tool("A", "a", "tool_a", false)},
      {ai({"a"}), note, AgentMessage::tool("A", "a", "tool_a", false)},
      {earlyAnswer, ai({"a"})},
      {ai({"x", "y"})},
      {ai({"a"}), AgentMessage::tool("A", "a", "tool_a", false), ai({"a"})},
  };
  for (std::size_t i = 0; i < conversations.size(); ++i) {
    // The expected value isn't written out per case but taken from the repair itself, so the two
    // functions can't drift apart unnoticed.
    const bool changes = cancelPendingToolCalls(conversations[i]) != conversations[i];
    EXPECT_EQ(hasPendingToolCalls(conversations[i]), changes) << "conversation " << i;
  }
}

TEST(ToolCallIDs, DuplicatesAcrossTheConversationAreRenamed) {
  core::SequenceUuidSource ids;
  const std::vector<AgentMessage> conversation{ai({"call_1"}),
                                               AgentMessage::tool("r", "call_1", "t", false)};
  AgentMessage answer = ai({"call_1", "call_2", "call_2", ""});
  EXPECT_TRUE(ensureUniqueToolCallIDs(conversation, answer, ids));
  // Starts with the id already used in the conversation. An insert fails on any id seen before, so
  // call_1 and the second call_2 must both have been renamed.
  std::set<std::string> seen{"call_1"};
  for (const auto& call : answer.toolCalls) EXPECT_TRUE(seen.insert(call.id).second) << call.id;
  // The first use of a new id is kept; only the repeat after it changes.
  EXPECT_EQ(answer.toolCalls[1].id, "call_2");
  AgentMessage fine = ai({"call_9"});
  EXPECT_FALSE(ensureUniqueToolCallIDs(conversation, fine, ids));
}

// The index kept as a conversation grows answers both questions as the
// functions do on the whole conversation, message by message, and after an
// edit or another conversation: the cases above joined into one, with the
// ids a model repeats.
TEST(ToolCallIndex, AnswersAsTheWholeConversationDoes) {
  AgentMessage note = AgentMessage::human("nudge", "n");
  note.requestOnly = true;
  std::vector<AgentMessage> all;
  for (const auto& part : std::vector<std::vector<AgentMessage>>{
           {AgentMessage::tool("early", "a", "tool_a", false)},
           {ai({"a", "b"}), AgentMessage::tool("B", "b", "tool_b", false)},
           {AgentMessage::human("more", "h"), AgentMessage::tool("A", "a", "tool_a", false)},
           {ai({"call_0"}), note, AgentMessage::tool("0", "call_0", "tool_call_0", false)},
           {ai({"call_0", ""}), AgentMessage::tool("0", "call_0", "tool_call_0", false)},
           {ai({"x", "y"})},
           {AgentMessage::tool("Y", "y", "tool_y", false), ai({"a"})}}) {
    all.insert(all.end(), part.begin(), part.end());
  }
  ToolCallIndex index;
  std::vector<AgentMessage> c;
  for (const AgentMessage& m : all) {
    const std::size_t before = c.size();
    c.push_back(m);
    // The second argument is the number of leading messages that haven't changed, here all but the
    // one just added.
    index.update(c, before);
    EXPECT_EQ(index.hasPending(), hasPendingToolCalls(c)) << "after " << c.size();
    for (const auto& calls : std::vector<std::vector<std::string>>{{"call_0", "call_0", ""}, {"a"}, {"new"}}) {
      // Two separate sources that start at the same point, so both ways of renaming draw the same
      // new ids and the messages can be compared whole.
      core::SequenceUuidSource first;
      core::SequenceUuidSource second;
      AgentMessage byIndex = ai(calls);
      // Copied rather than built again, so that both start out equal in every field.
      AgentMessage byScan = byIndex;
      EXPECT_EQ(index.ensureUnique(byIndex, first), ensureUniqueToolCallIDs(c, byScan, second));
      EXPECT_EQ(byIndex, byScan) << "after " << c.size();
    }
  }
  // Edited: the last answer's call answered by a result put before it.
  c.insert(c.end() - 1, AgentMessage::tool("A", "a", "tool_a", false));
  // The list grows from 13 to 14 messages with the new one at index 12, so 14 - 2 = 12 leading
  // messages are unchanged.
  index.update(c, c.size() - 2);
  EXPECT_EQ(index.hasPending(), hasPendingToolCalls(c));
  // Another conversation, told nothing changed.
  const std::vector<AgentMessage> other{ai({"q"}), AgentMessage::tool("Q", "q", "tool_q", false)};
  // The count is wrong on purpose: both messages are claimed to be unchanged though they are new.
  // The old conversation still had the open call "x", so a false answer shows that its state was
  // dropped.
  index.update(other, other.size());
  EXPECT_FALSE(index.hasPending());
}

}  // namespace
}  // namespace corvane::agent::runner
