/*
 * Two things are checked: which earlier messages go along with a request, and which translation
 * key describes a document's progress. The history cases build messages from little more than an
 * id and an optional link to the message they were regenerated from, then compare the chosen ids
 * in order. A link may be broken or circular, and the walk along it must still end.
 */
#include "chatscreen/request_history.h"
#include "chatrun/chat_history.h"

#include <gtest/gtest.h>

namespace corvane::chatscreen {
namespace {

chatmodel::ChatMessage message(std::string id, std::optional<std::string> regeneratedFrom = std::nullopt) {
  chatmodel::ChatMessage m;
  m.id = std::move(id);
  // The link that the walk follows from a regenerated message to its predecessor.
  m.regeneratedFromChatberichtId = std::move(regeneratedFrom);
  return m;
}

std::vector<std::string> ids(const std::vector<chatmodel::ChatMessage>& messages) {
  std::vector<std::string> out;
  for (const auto& m : messages) out.push_back(m.id);
  return out;
}

struct HistoryCase {
  const char* name;
  std::vector<chatmodel::ChatMessage> messages;
  std::string messageId;
  // Where the walk along the chain starts; absent for an ordinary request.
  std::optional<std::string> regenerateFrom;
  std::vector<std::string> expected;
};

class RequestHistoryTest : public ::testing::TestWithParam<HistoryCase> {};

TEST_P(RequestHistoryTest, ChoosesTheEarlierMessages) {
  const auto& c = GetParam();
  EXPECT_EQ(ids(chatrun::historyWindow(c.messages, c.messageId, c.regenerateFrom)), c.expected) << c.name;
}

std::vector<chatmodel::ChatMessage> seven() {
  std::vector<chatmodel::ChatMessage> out;
  for (int i = 1; i <= 7; ++i) out.push_back(message("m" + std::to_string(i)));
  return out;
}

// For the chain, "c" leads back to "b", so "b", "c" and "d" are left out and "a" remains. In the
// cycle "c" leads to "b" and back to "c", where the walk ends. Without a chain the window is the
// last five before the message: for m7 that is m2 to m6.
INSTANTIATE_TEST_SUITE_P(
    Cases, RequestHistoryTest,
    ::testing::Values(
        HistoryCase{"fresh request keeps the last five before it", seven(), "m7", std::nullopt,
                    {"m2", "m3", "m4", "m5", "m6"}},
        HistoryCase{"first message has no history", seven(), "m1", std::nullopt, {}},
        HistoryCase{"regeneration walks back its chain",
                    {message("a"), message("b"), message("c", "b"), message("d")},
                    "d",
                    "c",
                    {"a"}},
        HistoryCase{"a cycle stops at the second visit", {message("a"), message("b", "c"), message("c", "b")}, "x", "c",
                    {"a"}},
        HistoryCase{"an unknown parent ends the walk", {message("a"), message("b", "zzz")}, "b", std::nullopt, {"a"}},
        HistoryCase{"a message not yet in the list sees the whole list", seven(), "new", std::nullopt,
                    {"m3", "m4", "m5", "m6", "m7"}},
        HistoryCase{"ids compare exactly", {message("A"), message("a")}, "a", std::nullopt, {"A"}}),
    [](const auto& testInfo) {
      // Test names may hold only letters, digits and underscores, and must stay different from one
      // another after the replacement.
      std::string name = testInfo.param.name;
      for (char& c : name) {
        if (c == ' ') c = '_';
      }
      return name;
    });

TEST(DocumentProgressTest, BuildsTheKeyAndParameters) {
  EXPECT_EQ(documentProgressKey("a.pdf", "ocr", 3, 12),
            (LocalizedText{"LOCAL.DOCUMENT_PROGRESS.OCR_PAGE", {{"file", "a.pdf"}, {"page", "3"}, {"total", "12"}}}));
  EXPECT_EQ(documentProgressKey("a.pdf", "vision", 1, 2).key, "LOCAL.DOCUMENT_PROGRESS.VISION_PAGE");
  // Without a page the page key is not used, and the total is dropped too.
  EXPECT_EQ(documentProgressKey("a.pdf", "ocr", std::nullopt, 12),
            (LocalizedText{"LOCAL.DOCUMENT_PROGRESS.OCR", {{"file", "a.pdf"}}}));
  // A phase other than "ocr" and "vision" ignores the page even when it is given.
  EXPECT_EQ(documentProgressKey("a.pdf", "reading", 3, 12),
            (LocalizedText{"LOCAL.DOCUMENT_PROGRESS.READING", {{"file", "a.pdf"}}}));
  // The phase test is case-sensitive, before upper-casing.
  EXPECT_EQ(documentProgressKey("a.pdf", "OCR", 3, 12).key, "LOCAL.DOCUMENT_PROGRESS.OCR");
}

}  // namespace
}  // namespace corvane::chatscreen
