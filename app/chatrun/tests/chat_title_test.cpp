/*
 * Checks how a chat gets its title and search text, from a model answer, a backend reply or the
 * prompt, and what is then written to the chat document. Stored fields are first read into a title
 * state, and that state decides which fields the next write carries. The request tests cover the
 * two bodies that ask for a title, one for a local model and one for the backend.
 */
#include "chatrun/chat_title.h"

#include <gtest/gtest.h>

namespace corvane::chatrun {
namespace {

using backend::DocumentData;
using backend::DocumentValue;
using core::JSONValue;

ChatRunJob job(std::string prompt = "Hoe werkt fotosynthese in planten en bomen precies?") {
  ChatRunJob j;
  j.chatId = "c1";
  j.messageId = "m1";
  j.prompt = std::move(prompt);
  j.model.identifier = "qwen3";
  return j;
}

struct ModelTitleCase {
  // Becomes part of the gtest test name, so it has to be unique in its table and hold just
  // letters, digits or underscores.
  const char* name;
  std::string answer;
  std::optional<std::string> title;
};

class ModelTitleTest : public ::testing::TestWithParam<ModelTitleCase> {};

TEST_P(ModelTitleTest, CleansAndCuts) { EXPECT_EQ(modelTitleText(GetParam().answer), GetParam().title); }

// An answer with nothing left after cleaning gives no title at all, not an empty one. The long
// answer ends after "veel", its 29th character, because a cut falls back to the last space instead
// of splitting a word.
INSTANTIATE_TEST_SUITE_P(
    Table, ModelTitleTest,
    ::testing::Values(ModelTitleCase{"Quoted", "\u201CFotosynthese uitgelegd\u201D", "Fotosynthese uitgelegd"},
                      ModelTitleCase{"Bold", "**Titel**", "Titel"},
                      ModelTitleCase{"OnlyQuotes", "\"\"", std::nullopt},
                      ModelTitleCase{"Blank", "  \n", std::nullopt},
                      ModelTitleCase{"Long", "Een hele lange titel die veel te lang is voor de lijst", "Een hele lange titel die veel"}),
    [](const auto& param) { return std::string(param.param.name); });

// The title must be a string at data.title: a number there, a title at the top level or a bare
// string all give nothing.
TEST(BackendTitle, ReadsOnlyDataTitleStrings) {
  EXPECT_EQ(backendTitle(JSONValue::object({{"data", JSONValue::object({{"title", "T"}})}})), "T");
  EXPECT_EQ(backendTitle(JSONValue::object({{"data", JSONValue::object({{"title", 3}})}})), std::nullopt);
  EXPECT_EQ(backendTitle(JSONValue::object({{"title", "T"}})), std::nullopt);
  EXPECT_EQ(backendTitle(JSONValue("T")), std::nullopt);
}

TEST(TitleState, ReadsFlagsOnlyOfTheRightType) {
  EXPECT_FALSE(titleState(DocumentData{}).exists);
  // The string "true" does not count as the flag, and the number 5 does not count as search text;
  // both read as if the field were absent.
  const auto s = titleState(DocumentData{{"heeftTitel", "true"}, {"titel", "X"}, {"zoekTekst", 5}});
  EXPECT_TRUE(s.exists);
  EXPECT_FALSE(s.hasModelTitle);
  EXPECT_EQ(s.searchText, std::nullopt);
  const auto local = titleState(agent::LocalDocument{{"heeftTitel", true}, {"titel", "X"}, {"zoekTekst", "oud"}});
  EXPECT_TRUE(local.hasModelTitle);
  EXPECT_EQ(local.title, "X");
  EXPECT_EQ(local.searchText, "oud");
}

// With no new title passed in, titel and heeftTitel stay out of the write. The search text is
// built from the old words, the stored title, the prompt and the answer, in that order and in
// lower case.
TEST(ChatTitleFields, AKeptTitleWritesOnlyTheSearchText) {
  const auto state = titleState(DocumentData{{"heeftTitel", true}, {"titel", "Bomen"}, {"zoekTekst", "oud"}});
  const auto fields = chatTitleFields(job("Vraag"), state, std::nullopt, "Antwoord");
  EXPECT_EQ(fields, (DocumentData{{"id", "c1"}, {"zoekTekst", "oud bomen vraag antwoord"}}));
}

TEST(ChatTitleFields, ANewTitleIsWrittenWithItsFlag) {
  const auto fields = chatTitleFields(job(""), ChatTitleState{true, false, "", std::nullopt},
                                      ChatTitle{"Chat", false}, "");
  EXPECT_EQ(fields, (DocumentData{{"id", "c1"}, {"zoekTekst", "chat"}, {"titel", "Chat"}, {"heeftTitel", false}}));
}

// Of a 5000-character prompt the local request sends 4000, while the backend payload keeps all
// 5000.
TEST(TitleRequests, CarryTheTurnAndAClippedPrompt) {
  auto j = job(std::string(5000, 'x'));
  const JSONValue body = localTitleRequest(j);
  EXPECT_EQ(*body.member("model")->stringValue(), "qwen3");
  EXPECT_EQ(*body.member("stream"), JSONValue(false));
  const auto* user = body.member("messages")->arrayValue();
  ASSERT_NE(user, nullptr);
  EXPECT_EQ(user->at(1).member("content")->stringValue()->size(), 4000u);

  // The language "es" is passed in, yet the payload carries "nl".
  const JSONValue payload = titleRequestPayload(j, "i1", "r1", "tenant", "es");
  EXPECT_EQ(*payload.member("mode")->stringValue(), "chat-title");
  EXPECT_EQ(*payload.member("language")->stringValue(), "nl");
  EXPECT_EQ(*payload.member("turn")->member("interactionId")->stringValue(), "i1");
  EXPECT_EQ(payload.member("prompt")->stringValue()->size(), 5000u);
}

}  // namespace
}  // namespace corvane::chatrun
