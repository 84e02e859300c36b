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
