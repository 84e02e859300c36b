/*
 * Checks how messagePayload turns a conversation into the JSON messages for a local model. Text
 * goes into content and image data into a separate images list, taken from data URIs only. Images
 * in tool results are held back and sent together in one user message once the run of results
 * ends, or not at all when the second argument turns images off.
 */
#include "corvane/agent/runner/local_model_messages.h"

#include <gtest/gtest.h>

#include "support.h"

namespace corvane::agent::runner {
namespace {

using core::JSONValue;

// The payload carries only what follows the comma, so AAAA and BBBB show which image ended up
// where.
const std::string kPngA = "data:image/png;base64,AAAA";
const std::string kPngB = "data:image/png;base64,BBBB";

using testing::imagePart;

AgentMessage toolWithImage(const std::string& callID, const std::string& url) {
  AgentMessage m = AgentMessage::tool("", callID, "screenshot", false);
  m.content = JSONValue(JSONValue::Array{JSONValue::object({{"type", "text"}, {"text", "shot"}}),
                                         imagePart(url)});
  return m;
}

// The results follow in the order of the calls; one call has arguments and the other none, which
// must still give an empty object.
std::vector<AgentMessage> twoCallsWithImages() {
  AgentMessage ai = AgentMessage::ai(
      "looking", {{"c1", "screenshot", JSONValue::object({{"page", JSONValue(1)}})},
                  {"c2", "screenshot", JSONValue::object()}});
  return {ai, toolWithImage("c1", kPngA), toolWithImage("c2", kPngB)};
}

TEST(LocalModelMessages, EmptyConversation) { EXPECT_TRUE(messagePayload({}, true).empty()); }

TEST(LocalModelMessages, ToolImagesAreCarriedIntoOneUserMessageAfterTheResults) {
  const auto out = messagePayload(twoCallsWithImages(), true);
  // The assistant message, two tool results and the one user message that carries both images.
  ASSERT_EQ(out.size(), 4u);
  EXPECT_EQ(out[0], *JSONValue::tryParse(R"({"role": "assistant", "content": "looking",
      "tool_calls": [{"function": {"name": "screenshot", "arguments": {"page": 1}}},
                     {"function": {"name": "screenshot", "arguments": {}}}]})"));
  EXPECT_EQ(out[1], *JSONValue::tryParse(R"({"role": "tool", "content": "shot", "tool_name": "screenshot"})"));
  EXPECT_EQ(out[3], *JSONValue::tryParse(R"({"role": "user", "content": "Images from the tool results above:",
      "images": ["AAAA", "BBBB"]})"));
  // The same without image support: no carried-images message at all.
  EXPECT_EQ(messagePayload(twoCallsWithImages(), false).size(), 3u);
}

TEST(LocalModelMessages, CarriedImagesAreFlushedBeforeTheNextMessage) {
  auto conversation = twoCallsWithImages();
  conversation.push_back(AgentMessage::ai("done"));
  const auto out = messagePayload(conversation, true);
  // The held images go out at index 3, before "done"; sent only at the end of the conversation
  // they would land after a reply that already used them.
  ASSERT_EQ(out.size(), 5u);
  EXPECT_EQ(*out[3].member("role")->stringValue(), "user");
  EXPECT_EQ(*out[4].member("role")->stringValue(), "assistant");
  // Without calls the key is left out rather than sent as an empty list.
  EXPECT_EQ(out[4].member("tool_calls"), nullptr);
}

TEST(LocalModelMessages, UserImagesOnlyFromDataURIs) {
  AgentMessage human = AgentMessage::human("see", "h");
  human.content = JSONValue(JSONValue::Array{JSONValue::object({{"type", "text"}, {"text", "see"}}),
                                             imagePart(kPngA), imagePart("https://x.example/a.png")});
  AgentMessage web = AgentMessage::human("web", "w");
  web.content = JSONValue(JSONValue::Array{imagePart("https://x.example/a.png")});
  // The web address is dropped from the first message, and the second, which has nothing else,
  // gets no images key.
  const auto out = messagePayload({human, web}, true);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0], *JSONValue::tryParse(R"({"role": "user", "content": "see", "images": ["AAAA"]})"));
  EXPECT_EQ(out[1].member("images"), nullptr);
}

TEST(LocalModelMessages, EmptyToolTextAndMissingName) {
  AgentMessage tool = AgentMessage::tool("", "c", "", false);
  tool.name.reset();
  const auto out = messagePayload({AgentMessage::system("sys"), tool}, true);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0], *JSONValue::tryParse(R"({"role": "system", "content": "sys"})"));
  // An empty result gets a fixed text, and a missing name becomes an empty string. The raw string
  // needs its j delimiter because the text contains a parenthesis followed by a quote, which would
  // end a plain one.
  EXPECT_EQ(out[1], *JSONValue::tryParse(R"j({"role": "tool", "content": "(no text output)", "tool_name": ""})j"));
}

}  // namespace
}  // namespace corvane::agent::runner
