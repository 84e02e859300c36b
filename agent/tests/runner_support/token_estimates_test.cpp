#include "corvane/agent/runner/token_estimates.h"

#include <gtest/gtest.h>

#include "support.h"

namespace corvane::agent::runner {
namespace {

using core::JSONValue;

TEST(TokenEstimate, TextTable) {
  struct Case {
    std::string text;
    std::int64_t tokens;
  } cases[] = {{"", 0}, {"hello", 2}, {"2024", 4}, {"\u00e9", 2}, {"\U0001F600", 4}, {"a1", 2}};
  for (const auto& c : cases) EXPECT_EQ(TokenEstimate::text(c.text), c.tokens) << c.text;
}

TEST(TokenEstimate, ImagePartsCostAFixedAmount) {
  const std::string url = "data:image/png;base64," + std::string(4000, 'A');
  AgentMessage m = AgentMessage::human("x", "h");
  m.content = JSONValue::array(
      {JSONValue::object({{"type", "text"}, {"text", "hi"}}),
       JSONValue::object({{"type", "image_url"}, {"image_url", JSONValue::object({{"url", url}})}})});
  const std::int64_t share =
      std::max<std::int64_t>(TokenEstimate::text(m.content.jsonString()) - TokenEstimate::text(url), 0);
  EXPECT_EQ(TokenEstimate::message(m), share + 1500);

  AgentMessage call = AgentMessage::ai("", {{"id", "name", JSONValue::object({{"k", "v"}})}});
  EXPECT_EQ(TokenEstimate::message(call), TokenEstimate::text("{\"k\":\"v\"}"));
}

std::vector<AgentMessage> history(int n) {
  std::vector<AgentMessage> out;
  for (int i = 0; i < n; ++i) out.push_back(AgentMessage::human("m" + std::to_string(i), "h" + std::to_string(i)));
  return out;
}

// A conversation of varied messages: texts of several lengths, calls with
// arguments, results, a multi-byte text.
std::vector<AgentMessage> mixed(int n, const std::string& tag) {
  std::vector<AgentMessage> out;
  for (int i = 0; i < n; ++i) {
    const std::string id = tag + std::to_string(i);
    const std::string text = std::string(static_cast<std::size_t>(i % 7) * 13, 'x') + "\u00e9" + std::to_string(i);
    if (i % 3 == 0) {
      out.push_back(AgentMessage::human(text, id));
    } else if (i % 3 == 1) {
      AgentMessage m = AgentMessage::ai(text, {{"c" + id, "lookup", JSONValue::object({{"q", text}})}});
      m.id = id;
      out.push_back(std::move(m));
    } else {
      AgentMessage m = AgentMessage::tool(text, "c" + tag + std::to_string(i - 1), "lookup", false);
      m.id = id;
      out.push_back(std::move(m));
    }
  }
  return out;
}

// The running tally always equals measuring the whole conversation: as it
// grows, after an edit, after a compaction, after another conversation
// replaced it (regeneration from an earlier checkpoint), and when the
// caller's count is wrong about an edit at its boundary.
TEST(TokenTally, EqualsTheWholeEstimateThroughGrowthEditsAndCompaction) {
  TokenTally tally;
  std::vector<AgentMessage> conversation;
  std::size_t unchanged = 0;
  const auto check = [&](const std::string& what) {
    EXPECT_EQ(tally.total(conversation, unchanged), TokenEstimate::messages(conversation)) << what;
    unchanged = conversation.size();
  };
  check("empty");
  for (const AgentMessage& m : mixed(40, "a")) {
    conversation.push_back(m);
    check("appended " + m.id);
  }

  // An edit in the middle (a message's content replaced), told by index.
  conversation[17].content = JSONValue(std::string(500, 'y'));
  unchanged = 17;
  check("edited 17");

  // A compaction drops the oldest messages.
  conversation.erase(conversation.begin(), conversation.begin() + 25);
  unchanged = 0;
  check("compacted");
  conversation.push_back(AgentMessage::human("after compaction", "z1"));
  check("grew after compaction");

  // Regeneration: another conversation of the same length, the caller
  // still saying nothing changed. The ids at the boundary differ.
  const std::size_t length = conversation.size();
  conversation = mixed(static_cast<int>(length), "b");
  unchanged = length;
  check("replaced by another conversation");

  // The last message edited in place and removed, told by index.
  conversation.back().content = JSONValue(std::string("short"));
  unchanged = conversation.size() - 1;
  check("last edited");
  conversation.pop_back();
  unchanged = conversation.size();
  check("last removed");
}

TEST(ContextLimits, CutTable) {
  EXPECT_EQ(ContextLimits::cost(AgentMessage::human("hello", "h")), 7);
  struct Case {
    int size;
    std::optional<std::int64_t> maxMessages, maxTokens;
    std::size_t kept;
    bool truncated;
  } cases[] = {{10, 0, std::nullopt, 10, false}, {10, 3, std::nullopt, 3, true},
               {3, std::nullopt, 1, 0, true},    {3, 10, 1000, 3, false},
               {4, std::nullopt, 14, 2, true}};
  for (const auto& c : cases) {
    const auto h = history(c.size);
    const auto r = ContextLimits::apply(h, c.maxMessages, c.maxTokens);
    EXPECT_EQ(r.messages.size(), c.kept);
    EXPECT_EQ(r.truncated, c.truncated);
    if (r.messages.size() == h.size()) {
      EXPECT_EQ(r.messages, h);
    }
    if (!r.messages.empty()) {
      EXPECT_EQ(r.messages.back(), h.back());
    }
  }
}

TEST(ContextLimits, NeverStartsWithToolResultsOfACutCall) {
  std::vector<AgentMessage> h{AgentMessage::human("q", "h"),
                              AgentMessage::ai("", {{"c1", "ls", JSONValue::object()},
                                                    {"c2", "ls", JSONValue::object()}}),
                              AgentMessage::tool("r1", "c1", "ls", false),
                              AgentMessage::tool("r2", "c2", "ls", false),
                              AgentMessage::ai("done")};
  const auto r = ContextLimits::apply(h, 3, std::nullopt);
  ASSERT_EQ(r.messages.size(), 1u);
  EXPECT_EQ(r.messages[0].role, AgentMessage::Role::ai);
  EXPECT_TRUE(r.truncated);
}

}  // namespace
}  // namespace corvane::agent::runner
