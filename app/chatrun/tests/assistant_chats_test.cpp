/*
 * Checks how an item's file and image names are merged into a composer submission, and how a
 * per-chat store of such items behaves when a chat is remembered twice and then forgotten. Both
 * tests work on plain values, with no run or backend behind them.
 */
#include "chatrun/assistant_chats.h"

#include <gtest/gtest.h>

namespace corvane::chatrun {
namespace {

using core::JSONValue;

TEST(AssistantChatContext, ApplyAddsTheItemsFilesOnceAndOneContextAttachmentEach) {
  AssistantChatContext item;
  item.fileNames = {"les.pdf", "werkblad.docx"};
  item.imageNames = {"kaart.png"};
  ComposerSubmission submission = ComposerSubmission::plainText("Vraag");
  submission.fileNames = {"eigen.txt", "les.pdf"};
  const auto merged = item.apply(submission);
  // The submission's own names keep their place in front and the item's follow. les.pdf is in both
  // lists but appears once.
  EXPECT_EQ(merged.fileNames, (std::vector<std::string>{"eigen.txt", "les.pdf", "werkblad.docx"}));
  // Two files and one image give three attachments. les.pdf gets one as well, although its name
  // was already in the submission.
  ASSERT_EQ(merged.attachments.size(), 3u);
  EXPECT_EQ(merged.attachments[0], JSONValue::object({{"type", "file"}, {"role", "context"}, {"fileName", "les.pdf"},
                                                      {"source", "user"}}));
  EXPECT_EQ(merged.attachments[2].string("type"), "image");
  EXPECT_EQ(merged.attachments[2].string("fileName"), "kaart.png");
  EXPECT_EQ(merged.text, "Vraag");
  EXPECT_EQ(AssistantChatContext{}.apply(submission).fileNames, submission.fileNames);
}

TEST(AssistantChats, KeepsOneItemPerChatUntilForgotten) {
  AssistantChats chats;
  EXPECT_FALSE(chats.cachedContext("c"));
  AssistantChatContext item;
  item.recordID = "a-1";
  chats.remember("c", item);
  // A second remember under the same chat replaces the first item, so the lookup below must give
  // a-2.
  item.recordID = "a-2";
  chats.remember("c", item);
  ASSERT_TRUE(chats.cachedContext("c"));
  EXPECT_EQ(chats.cachedContext("c")->recordID, "a-2");
  chats.forget("c");
  EXPECT_FALSE(chats.cachedContext("c"));
}

}  // namespace
}  // namespace corvane::chatrun
