/*
 * Checks how an oversized human message is moved out of the conversation into the files of the
 * thread state, and what is left in its place. The tests build a state with stateWith, let
 * evictOversizedHumanMessage change it in place, and compare messages and files with the input.
 * The token limit passed to that call decides the threshold: the tests that pass 100 work with 25
 * tokens, while a missing limit means 50000.
 */
#include "corvane/agent/runner/message_eviction.h"

#include <gtest/gtest.h>

#include <regex>

namespace corvane::agent::runner {
namespace {

using core::JSONValue;

ThreadState stateWith(std::vector<AgentMessage> messages) {
  ThreadState state;
  state.messages = std::move(messages);
  return state;
}

TEST(HumanMessageEviction, ThresholdIsAQuarterOfTheLimitCappedAt50000) {
  // The cap decides from a limit of 200000 up: a quarter of 400000 would be 100000, so 50000 is
  // returned. An unknown limit also gives the cap, and 10001 / 4 = 2500.25 is rounded down.
  EXPECT_EQ(evictionThreshold(100000), 25000);
  EXPECT_EQ(evictionThreshold(400000), 50000);
  EXPECT_EQ(evictionThreshold(std::nullopt), 50000);
  EXPECT_EQ(evictionThreshold(10001), 2500);
}

TEST(HumanMessageEviction, WhichMessageIsConsidered) {
  // No limit is passed below, so this text has to exceed the 50000 token cap to be evicted.
  const std::string huge(1'000'000, 'x');
  struct Case {
    const char* name;
    std::vector<AgentMessage> messages;
    bool enabled;
    std::optional<std::size_t> evicted;  // index
  };
  AgentMessage requestOnly = AgentMessage::human("nudge", "r");
  requestOnly.requestOnly = true;
  // Only the newest human message that is not request-only is weighed. An older huge one stays
  // when a small one follows it, and nothing moves when the flag is false, as the notice tells the
  // model to use read_file.
  const std::vector<Case> cases = {
      {"no read_file", {AgentMessage::human(huge, "h")}, false, std::nullopt},
      {"newest small, older huge",
       {AgentMessage::human(huge, "old"), AgentMessage::ai("a"), AgentMessage::human("small", "new")},
       true, std::nullopt},
      {"request-only skipped", {AgentMessage::human(huge, "h"), requestOnly}, true, 0},
      {"newest huge", {AgentMessage::human("small", "old"), AgentMessage::human(huge, "h")}, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ThreadState state = stateWith(c.messages);
    evictOversizedHumanMessage(state, std::nullopt, c.enabled);
    for (std::size_t i = 0; i < c.messages.size(); ++i) {
      // An empty optional equals no index, so in the cases without eviction each message must come
      // back unchanged.
      if (c.evicted == i) {
        EXPECT_NE(state.messages[i], c.messages[i]);
        EXPECT_EQ(state.messages[i].id, c.messages[i].id);
      } else {
        EXPECT_EQ(state.messages[i], c.messages[i]);
      }
    }
    EXPECT_EQ(state.files.size(), c.evicted ? 1u : 0u);
  }
}

TEST(HumanMessageEviction, MovesTheTextOnceAndLeavesANoticeWithAPreview) {
  std::string text;
  // The alphabet repeats every 26 characters, so a preview cut one position off would show
  // different letters and fail the comparison.
  for (int i = 0; i < 4000; ++i) text += static_cast<char>('a' + i % 26);
  ThreadState state = stateWith({AgentMessage::human(text, "h")});
  evictOversizedHumanMessage(state, 100, true);  // threshold 25 tokens
  ASSERT_EQ(state.files.size(), 1u);
  const auto& [path, stored] = *state.files.begin();
  EXPECT_TRUE(std::regex_match(path, std::regex("/conversation_history/[0-9a-f]{12}")));
  EXPECT_EQ(stored, text);
  const AgentMessage& m = state.messages[0];
  // The message itself records where its text went, under the same path as the key in files.
  EXPECT_EQ(*m.additionalKwargs->member("lc_evicted_to")->stringValue(), path);
  ASSERT_TRUE(m.content.isString());
  // The preview keeps the first 2000 and the last 1000 of the 4000 characters, with an ellipsis
  // line for the 1000 between them.
  const std::string expected =
      "Message content too large and was saved to the filesystem at: " + path +
      "\n\nYou can read the full content using the read_file tool with pagination (offset and "
      "limit parameters).\n\nHere is a preview showing the head and tail of the content:\n\n" +
      text.substr(0, 2000) + "\n\u2026\n" + text.substr(3000);
  EXPECT_EQ(*m.content.stringValue(), expected);

  const ThreadState once = state;
  // The notice is over 3000 characters, more than the 2500 evicted at this same limit in the next
  // test. A second pass must therefore leave it alone for another reason than its length, or the
  // notice would be filed as well.
  evictOversizedHumanMessage(state, 100, true);
  EXPECT_EQ(state.messages, once.messages);
  EXPECT_EQ(state.files, once.files);
}

TEST(HumanMessageEviction, MidSizedTextHasNoTailAndImagePartsStay) {
  const std::string text(2500, 'y');
  AgentMessage withImage = AgentMessage::human("", "h");
  withImage.content = JSONValue(JSONValue::Array{
      JSONValue::object({{"type", "text"}, {"text", text}}),
      JSONValue::object({{"type", "image_url"}, {"image_url", JSONValue::object({{"url", "u"}})}}),
      JSONValue::object({{"kind", "untyped"}})});
  withImage.additionalKwargs = JSONValue::object({{"keep", JSONValue(true)}});
  ThreadState state = stateWith({withImage});
  evictOversizedHumanMessage(state, 100, true);
  const AgentMessage& m = state.messages[0];
  const auto* parts = m.content.arrayValue();
  ASSERT_NE(parts, nullptr);
  // Three parts go in and two come out: the notice replaces the text, the image stays behind it,
  // and the part without a type is dropped.
  ASSERT_EQ(parts->size(), 2u);
  const std::string notice = *(*parts)[0].member("text")->stringValue();
  // The leading colon and blank line pin the preview to exactly 2000 characters, which a run of
  // equal letters would not show by itself.
  EXPECT_TRUE(notice.ends_with(":\n\n" + text.substr(0, 2000)));
  EXPECT_EQ(notice.find("\u2026"), std::string::npos);
  EXPECT_EQ(*(*parts)[1].member("type")->stringValue(), "image_url");
  EXPECT_EQ(*m.additionalKwargs->member("keep"), JSONValue(true));

  AgentMessage textParts = AgentMessage::human("", "t");
  textParts.content = JSONValue(JSONValue::Array{JSONValue::object({{"type", "text"}, {"text", text}}),
                                                 JSONValue::object({{"type", "text"}, {"text", text}})});
  ThreadState plain = stateWith({textParts});
  evictOversizedHumanMessage(plain, 100, true);
  // With no image to keep, the list of parts collapses into one plain string.
  EXPECT_TRUE(plain.messages[0].content.isString());
}

}  // namespace
}  // namespace corvane::agent::runner
