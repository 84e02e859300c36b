/*
 * Checks the work around a run: taking in instructions the user added, closing the run, and
 * gathering links from answers. mergeInstructions appends what the store holds as pending for the
 * request's thread and message, then marks it applied. closeRun ends one registration in
 * ActiveRuns and stops further instructions for that message. collectLinks walks JSON values or a
 * whole answer and adds what it finds to the caller's list.
 */
#include "corvane/agent/runner/run_bookkeeping.h"

#include <gtest/gtest.h>

#include "support.h"

namespace corvane::agent::runner {
namespace {

using core::JSONValue;
using testing::MemoryStore;

// Ties the request to the store's thread and to "msg-1". Instructions are looked up by that pair,
// so a test must add them under the same two values to see them merged.
class RunBookkeeping : public ::testing::Test {
 protected:
  RunBookkeeping() {
    request.threadID = memory.thread;
    request.chatberichtId = "msg-1";
  }
  MemoryStore memory;
  AgentRunRequest request;
};

TEST_F(RunBookkeeping, MergesPendingInstructionsInCreationOrderAndMarksThemApplied) {
  const std::string first = memory.store.addRunInstruction(memory.thread, "msg-1", "eerst");
  const std::string second = memory.store.addRunInstruction(memory.thread, "msg-1", "daarna");
  memory.store.addRunInstruction(memory.thread, "other-msg", "not mine");
  std::vector<AgentMessage> conversation{AgentMessage::human("start", "h0")};
  mergeInstructions(conversation, request, memory.store);
  // The start message plus two instructions make three; the one stored for "other-msg" is left
  // out.
  ASSERT_EQ(conversation.size(), 3u);
  // The message takes over the id of the instruction, which lets a later merge see that it is
  // already there.
  EXPECT_EQ(conversation[1].id, first);
  EXPECT_EQ(conversation[1].text(), "eerst");
  EXPECT_EQ(conversation[1].role, AgentMessage::Role::human);
  EXPECT_TRUE(conversation[1].content.isString());
  EXPECT_FALSE(conversation[1].requestOnly);
  EXPECT_EQ(conversation[2].id, second);
  EXPECT_TRUE(memory.store.pendingInstructions(memory.thread, "msg-1").empty());
}

TEST_F(RunBookkeeping, AnInstructionAlreadyInTheConversationIsOnlyMarked) {
  const std::string id = memory.store.addRunInstruction(memory.thread, "msg-1", "eerst");
  std::vector<AgentMessage> conversation{AgentMessage::human("eerst", id)};
  // The conversation already has a message with this id, so appending would repeat it. The
  // instruction must still be marked, or it would stay pending for each later merge.
  mergeInstructions(conversation, request, memory.store);
  EXPECT_EQ(conversation.size(), 1u);
  EXPECT_TRUE(memory.store.pendingInstructions(memory.thread, "msg-1").empty());
}

TEST_F(RunBookkeeping, AStoreFailureLeavesTheConversationUnchanged) {
  // Without its table the store fails on any access to instructions. The merge must absorb that
  // error and add nothing, so that a run can go on.
  memory.store.db().exec("DROP TABLE run_instructions");
  std::vector<AgentMessage> conversation{AgentMessage::human("start", "h0")};
  const auto before = conversation;
  EXPECT_NO_THROW(mergeInstructions(conversation, request, memory.store));
  EXPECT_EQ(conversation, before);
}

TEST_F(RunBookkeeping, ClosingARunStopsInstructionsAndEndsOneRegistration) {
  ActiveRuns active;
  active.begin(memory.thread);
  active.begin(memory.thread);
  active.openInstructions("msg-1", memory.thread);
  // Registrations are counted: two begins need two closes before the thread stops being active.
  // Instructions, however, are closed by the first one.
  closeRun(active, request, memory.thread);
  EXPECT_FALSE(active.instructionThread("msg-1"));
  EXPECT_TRUE(active.isActive(memory.thread));
  closeRun(active, request, memory.thread);
  EXPECT_FALSE(active.isActive(memory.thread));
  // Closing again, or a thread never registered, changes nothing.
  EXPECT_NO_THROW(closeRun(active, request, memory.thread));
  EXPECT_TRUE(active.activeThreadIDs().empty());
}

TEST(CollectLinks, CollectsHttpValuesOfLinkMembersAtAnyDepth) {
  struct Case {
    const char* name;
    const char* json;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"url member", R"({"url": "https://a.example"})", {"https://a.example"}},
      {"mail address", R"({"url": "mailto:a@b.c"})", {}},
      {"relative path", R"({"url": "/docs/a"})", {}},
      {"other name itself", R"({"link": "https://a.example"})", {}},
      {"nested under other name", R"({"link": {"url": "https://n.example"}})", {"https://n.example"}},
      {"source prefix only", R"({"source": "httpfoo"})", {"httpfoo"}},
      {"capitals", R"({"uri": "HTTPS://A.EXAMPLE"})", {}},
      {"list with duplicates",
       R"([{"uri": "http://x"}, {"url": "http://x"}, 3, "http://not-a-member"])",
       {"http://x", "http://x"}},
      {"non-string value", R"({"url": {"source": "http://inner"}})", {"http://inner"}},
  };
  for (const Case& c : cases) {
    // collectLinks appends, so each case needs a fresh list.
    std::vector<std::string> links;
    collectLinks(*JSONValue::tryParse(c.json), links);
    EXPECT_EQ(links, c.expected) << c.name;
  }
}

TEST(CollectLinks, ReadsContentListKwargsAndMetadataOfAnAnswer) {
  AgentMessage answer = AgentMessage::ai("text");
  std::vector<std::string> links;
  collectLinks(answer, links);
  // Content that is a plain string adds no links.
  EXPECT_TRUE(links.empty());
  answer.content = *JSONValue::tryParse(R"([{"type": "text", "text": "t", "url": "http://c"}])");
  answer.additionalKwargs = *JSONValue::tryParse(R"({"citations": [{"url": "http://k"}]})");
  answer.responseMetadata = *JSONValue::tryParse(R"({"source": "http://m"})");
  collectLinks(answer, links);
  // The order is fixed: content first, then additionalKwargs, then responseMetadata.
  EXPECT_EQ(links, (std::vector<std::string>{"http://c", "http://k", "http://m"}));
}

}  // namespace
}  // namespace corvane::agent::runner
