/*
 * Checks the pure functions that decide which earlier messages a run is shown, how those turn into
 * human and AI messages, and which checkpoints a chat still refers to. Small builders make message
 * lists with ids m1, m2 and so on, so an expected window can be written as a list of ids.
 */
#include "chatrun/chat_history.h"

#include <gtest/gtest.h>

namespace corvane::chatrun {
namespace {

using chatmodel::ChatMessage;

// The defaults describe a finished, answered message, so a test spells out just the fields that
// deviate from that.
ChatMessage message(std::string id, std::string prompt = "vraag", std::string status = "afgerond",
                    std::string response = "antwoord") {
  ChatMessage m;
  m.id = std::move(id);
  m.prompt = std::move(prompt);
  m.status = std::move(status);
  m.response = std::move(response);
  return m;
}

std::vector<ChatMessage> chat(int count) {
  std::vector<ChatMessage> out;
  for (int i = 1; i <= count; ++i) out.push_back(message("m" + std::to_string(i)));
  return out;
}

std::vector<std::string> ids(const std::vector<ChatMessage>& messages) {
  std::vector<std::string> out;
  for (const auto& m : messages) out.push_back(m.id);
  return out;
}

struct WindowCase {
  const char* name;
  std::vector<ChatMessage> messages;
  std::string messageId;
  std::optional<std::string> regenerateFrom;
  std::vector<std::string> expected;
};

// Without the loop m7 points to m6 and m6 to m5. With it m6 points back to m7, so following the
// links without remembering visited ids would not end.
std::vector<ChatMessage> regenerationChain(bool loop) {
  auto messages = chat(8);
  messages[6].regeneratedFromChatberichtId = "m6";  // m7 from m6
  messages[5].regeneratedFromChatberichtId = loop ? "m7" : "m5";
  return messages;
}

class HistoryWindowTest : public ::testing::TestWithParam<WindowCase> {};

TEST_P(HistoryWindowTest, ChoosesTheEarlierMessages) {
  const auto& c = GetParam();
  EXPECT_EQ(ids(historyWindow(c.messages, c.messageId, c.regenerateFrom)), c.expected);
}

// The window holds at most five messages. For a regeneration it ends before the oldest message the
// links lead to: m7, m6, m5 leaves m1 to m4, while the loop stops at m6 and leaves m1 to m5. An
// unknown source m0 drops just m8 itself and takes the last five others.
INSTANTIATE_TEST_SUITE_P(
    Table, HistoryWindowTest,
    ::testing::Values(
        WindowCase{"LastFiveBeforeTheMessage", chat(20), "m20", std::nullopt, {"m15", "m16", "m17", "m18", "m19"}},
        WindowCase{"FirstMessageHasNone", chat(3), "m1", std::nullopt, {}},
        WindowCase{"FewerThanFive", chat(3), "m3", std::nullopt, {"m1", "m2"}},
        WindowCase{"FollowsTheRegenerationChain", regenerationChain(false), "m8", "m7", {"m1", "m2", "m3", "m4"}},
        WindowCase{"ALoopStopsAtAVisitedId", regenerationChain(true), "m8", "m7", {"m1", "m2", "m3", "m4", "m5"}},
        WindowCase{"SourceNotReadTakesTheLastOthers", chat(8), "m8", "m0", {"m3", "m4", "m5", "m6", "m7"}},
        WindowCase{"MessageNotReadTakesAllOthers", chat(3), "m9", std::nullopt, {"m1", "m2", "m3"}}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(HistoryMessages, PromptsAlwaysAnswersOnlyWhenFinished) {
  // Messages b and c are unfinished, so they give their prompt without the answer. Message d has a
  // blank prompt and gives its answer alone, and e has an empty answer and gives its prompt alone.
  const std::vector<ChatMessage> earlier{message("a", "eerste"), message("b", "tweede", "streaming", "half"),
                                         message("c", "derde", "error", "fout"), message("d", "  \n", "afgerond", "los"),
                                         message("e", "vijfde", "afgerond", "")};
  core::SequenceUuidSource uuids;
  const auto out = historyMessages(earlier, uuids);
  std::vector<std::pair<agent::AgentMessage::Role, std::string>> got;
  for (const auto& m : out) got.emplace_back(m.role, m.text());
  using R = agent::AgentMessage::Role;
  EXPECT_EQ(got, (std::vector<std::pair<R, std::string>>{{R::human, "eerste"},
                                                          {R::ai, "antwoord"},
                                                          {R::human, "tweede"},
                                                          {R::human, "derde"},
                                                          {R::ai, "los"},
                                                          {R::human, "vijfde"}}));
  // Entries 0 and 2 are the prompts of two different messages, and must not share an id.
  EXPECT_NE(out[0].id, out[2].id);
}

TEST(ReferencedCheckpointIds, ListsEachOnceInputBeforeOutput) {
  auto a = message("a");
  a.deepAgent = agent::CheckpointMetadata{};
  a.deepAgent->inputCheckpointId = "c1";
  a.deepAgent->outputCheckpointId = "c2";
  auto b = message("b");
  b.deepAgent = agent::CheckpointMetadata{};
  b.deepAgent->inputCheckpointId = "c2";
  b.deepAgent->outputCheckpointId = "c3";
  // c2 is the output of a and the input of b, and is listed at its first place. The message x has
  // no deepAgent and adds nothing.
  EXPECT_EQ(referencedCheckpointIds({a, message("x"), b}), (std::vector<std::string>{"c1", "c2", "c3"}));
}

}  // namespace
}  // namespace corvane::chatrun
