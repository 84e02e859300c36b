/*
 * Exercises how images travel through a chat. humanMessage and storeInlineImages take data URIs
 * out of message parts, keep the data in the chat_images table of the thread and leave short
 * desktop-image references. restoreImages goes the other way on a whole conversation: it turns
 * references back into data URIs, within a limit for earlier turns, and puts a placeholder text
 * where it has no image to give. The tests share one in-memory store per fixture, so a reference
 * resolves only if the same test stored it first.
 */
#include "corvane/agent/runner/chat_images.h"

#include <gtest/gtest.h>

#include "support.h"

namespace corvane::agent::runner {
namespace {

using core::JSONValue;
using testing::MemoryStore;

// Tests append a digit to this string to get distinct images, so what comes back from the store
// has to match it character for character.
const std::string kPng = "data:image/png;base64,iVBORw0KGgo=";
const std::string kJpeg = "data:image/jpeg;base64,/9j/4AAQ";

using testing::imagePart;

// Dereferences without checks: the part must be an image part. On a text part, such as the
// placeholder, member("image_url") is null.
std::string urlOf(const JSONValue& part) {
  return *part.member("image_url")->member("url")->stringValue();
}

// Starts from a human message to get the id set, then overwrites role and content, so parts can be
// given to any role.
AgentMessage withParts(AgentMessage::Role role, JSONValue::Array parts, std::string id) {
  AgentMessage m = AgentMessage::human("", std::move(id));
  m.role = role;
  m.content = JSONValue(std::move(parts));
  return m;
}

class ChatImages : public ::testing::Test {
 protected:
  // Must stay the first member: the two references below bind to its fields, and members are
  // initialised in declaration order.
  MemoryStore memory;
  RuntimeStore& store = memory.store;
  const std::string& thread = memory.thread;
};

TEST_F(ChatImages, PromptWithoutImagesIsPlainText) {
  const AgentMessage m = humanMessage("Hallo", {}, store, thread);
  EXPECT_TRUE(m.content.isString());
  EXPECT_EQ(m.text(), "Hallo");
  EXPECT_FALSE(m.requestOnly);
}

TEST_F(ChatImages, AttachedImagesBecomeNamedReferencesStoredOnce) {
  const AgentMessage m =
      humanMessage("Kijk", {{"a.png", kPng}, {"b.png", kPng}}, store, thread);
  const auto* parts = m.content.arrayValue();
  ASSERT_NE(parts, nullptr);
  // One part for the prompt and two per image, a text naming the file and then the image itself: 1
  // + 2 * 2 = 5, with the images at index 2 and 4.
  ASSERT_EQ(parts->size(), 5u);
  EXPECT_EQ(*(*parts)[0].member("text")->stringValue(), "Kijk");
  EXPECT_EQ(*(*parts)[1].member("text")->stringValue(), "Attached image: a.png");
  EXPECT_EQ(*(*parts)[3].member("text")->stringValue(), "Attached image: b.png");
  const std::string ref = urlOf((*parts)[2]);
  EXPECT_TRUE(ref.starts_with("desktop-image:"));
  EXPECT_EQ(ref.size(), std::string("desktop-image:").size() + 64);
  // Equal data gives an equal reference even under another file name, which is why the count below
  // finds one row for two attachments.
  EXPECT_EQ(ref, urlOf((*parts)[4]));
  const auto rows = store.db().queryOne("SELECT COUNT(*) AS n FROM chat_images WHERE thread_id = ?",
                                        {core::SQLValue(thread)});
  ASSERT_TRUE(rows);
  EXPECT_EQ(rows->integer("n"), 1);
}

TEST_F(ChatImages, StoringReplacesOnlyInlineImageParts) {
  JSONValue detailed = imagePart(kPng);
  // An extra field on the inline part shows that storing builds a new part rather than editing the
  // url: detail is gone afterwards.
  detailed["image_url"]["detail"] = JSONValue("high");
  const JSONValue content(JSONValue::Array{JSONValue::object({{"type", "text"}, {"text", "t"}}),
                                           detailed, imagePart("https://example.org/x.png")});
  const JSONValue out = storeInlineImages(content, store, thread);
  const auto& parts = *out.arrayValue();
  ASSERT_EQ(parts.size(), 3u);
  EXPECT_EQ(parts[0], (*content.arrayValue())[0]);
  EXPECT_TRUE(urlOf(parts[1]).starts_with("desktop-image:"));
  EXPECT_EQ(parts[1].member("image_url")->member("detail"), nullptr);
  EXPECT_EQ(parts[2], (*content.arrayValue())[2]);
  // String content has no parts to replace and comes back as it was.
  EXPECT_EQ(storeInlineImages(JSONValue("plain"), store, thread), JSONValue("plain"));
}

TEST_F(ChatImages, RestoresTheCurrentTurnAndTheFourNewestEarlierImages) {
  // Six earlier references, oldest first, then the current turn's prompt.
  std::vector<AgentMessage> conversation;
  std::vector<std::string> refs;
  for (int i = 0; i < 6; ++i) {
    // The index makes each image different; equal data would give six equal references.
    const std::string data = kPng + std::to_string(i);
    const JSONValue stored = storeInlineImages(JSONValue(JSONValue::Array{imagePart(data)}), store, thread);
    refs.push_back(urlOf((*stored.arrayValue())[0]));
    conversation.push_back(withParts(AgentMessage::Role::ai, *stored.arrayValue(), "m" + std::to_string(i)));
  }
  // This prompt starts the current turn, so the six messages before it count as earlier and fall
  // under the limit.
  conversation.push_back(AgentMessage::human("now", "h"));
  AgentMessage nudge = AgentMessage::human("request only", "r");
  nudge.requestOnly = true;
  conversation.push_back(nudge);

  const auto out = restoreImages(conversation, store, thread);
  ASSERT_EQ(out.size(), 7u);  // the request-only message is gone
  for (int i = 0; i < 6; ++i) {
    const JSONValue& part = (*out[static_cast<std::size_t>(i)].content.arrayValue())[0];
    // Six earlier images less the four newest leaves index 0 and 1 with the placeholder, while 2
    // to 5 get their data back.
    if (i < 2) {
      EXPECT_EQ(*part.member("text")->stringValue(), kImageUnavailableText) << i;
    } else {
      EXPECT_EQ(urlOf(part), kPng + std::to_string(i)) << i;
    }
  }
}

TEST_F(ChatImages, PartsThatCannotBeRestored) {
  struct Case {
    const char* name;
    std::string url;
    // Puts the part before four newer images and a prompt; otherwise it stands after the prompt,
    // in the current turn.
    bool earlierBeyondLimit;
    std::string expectedURL;  // empty: the placeholder
  };
  const std::vector<Case> cases = {
      {"web address kept", "https://example.org/a.png", false, "https://example.org/a.png"},
      {"inline beyond the limit kept", kJpeg, true, kJpeg},
      {"reference without a row", "desktop-image:" + std::string(64, 'a'), false, ""},
      {"other scheme", "file:///tmp/a.png", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<AgentMessage> conversation;
    if (c.earlierBeyondLimit) {
      conversation.push_back(withParts(AgentMessage::Role::ai, {imagePart(c.url)}, "old"));
      // Four newer images are as many as the limit restores, so the part under test is the fifth
      // newest. It is kept all the same, because an inline part needs no lookup.
      for (int i = 0; i < 4; ++i) {
        conversation.push_back(withParts(AgentMessage::Role::ai, {imagePart(kPng)}, "n" + std::to_string(i)));
      }
      conversation.push_back(AgentMessage::human("now", "h"));
    } else {
      conversation.push_back(AgentMessage::human("now", "h"));
      // In the current turn the limit plays no part, so a placeholder here can only come from the
      // url itself: a scheme that is not accepted, or a reference without a row.
      conversation.push_back(withParts(AgentMessage::Role::tool, {imagePart(c.url)}, "t"));
    }
    const auto out = restoreImages(conversation, store, thread);
    const std::size_t at = c.earlierBeyondLimit ? 0 : 1;
    const JSONValue& part = (*out[at].content.arrayValue())[0];
    if (c.expectedURL.empty()) {
      EXPECT_EQ(*part.member("text")->stringValue(), kImageUnavailableText);
    } else {
      EXPECT_EQ(urlOf(part), c.expectedURL);
    }
  }
}

// The same six images that lose two behind a prompt all come back here: with no human message
// there is no earlier turn to limit.
TEST_F(ChatImages, WithoutHumanMessageEverythingIsTheCurrentTurn) {
  std::vector<AgentMessage> conversation;
  for (int i = 0; i < 6; ++i) {
    const JSONValue stored = storeInlineImages(
        JSONValue(JSONValue::Array{imagePart(kPng + std::to_string(i))}), store, thread);
    conversation.push_back(withParts(AgentMessage::Role::tool, *stored.arrayValue(), "t" + std::to_string(i)));
  }
  const auto out = restoreImages(conversation, store, thread);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(urlOf((*out[static_cast<std::size_t>(i)].content.arrayValue())[0]), kPng + std::to_string(i));
  }
}

}  // namespace
}  // namespace corvane::agent::runner
