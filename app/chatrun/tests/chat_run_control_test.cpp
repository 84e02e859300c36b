#include <QTest>
#include <gtest/gtest.h>

#include "chat_run_harness.h"
#include "chatrun/chat_run_texts.h"
#include "corvane/backend/document_value.h"

namespace corvane::chatrun::testing {
namespace {

using backend::DocumentData;
using backend::DocumentValue;
using core::JSONValue;

std::string stringAt(const DocumentData& data, const char* key) {
  const auto it = data.find(key);
  return it != data.end() && it->second.stringValue() ? *it->second.stringValue() : std::string("<missing>");
}

ScriptedTurn writeNotes() {
  return ScriptedTurn::tool(JSONValue::object(
      {{"name", "write_file"},
       {"arguments", JSONValue::object({{"file_path", "/notes.txt"}, {"content", "hallo\n"}})}}));
}

class ChatRunControlTest : public ::testing::Test {
 protected:
  ChatRunHarness h;

  std::string onlyMessageId(const std::string& chatId) {
    const auto messages = h.messagesOfChat(chatId);
    return messages.size() == 1 ? stringAt(messages[0], "id") : std::string();
  }

  // A chat with one finished answer; its message id.
  std::string answered(const std::string& chatId, const std::string& answer) {
    h.createChat(chatId);
    h.script({ScriptedTurn::answer(answer)});
    const int before = h.endedRuns();
    EXPECT_TRUE(h.coordinator().submit(ComposerSubmission::plainText("Vraag"), chatId, h.model(), h.folder()));
    EXPECT_TRUE(h.waitForRuns(before + 1));
    return onlyMessageId(chatId);
  }
};

TEST_F(ChatRunControlTest, StopKeepsTheStreamedTextWithItsReasonAndShowsTheNotice) {
  h.createChat("chat-stop");
  h.script({ScriptedTurn::stalling()});
  ASSERT_TRUE(h.coordinator().submit(ComposerSubmission::plainText("Lang"), "chat-stop", h.model(), h.folder()));
  ASSERT_TRUE(QTest::qWaitFor([&] { return h.chatRequests() == 1; }, 10000));
  h.coordinator().stop("chat-stop", "goal_paused");
  EXPECT_FALSE(h.coordinator().isRunning("chat-stop"));
  EXPECT_EQ(h.coordinator().liveRun("chat-stop"), nullptr);
  ASSERT_TRUE(h.waitForRuns(1));
  ASSERT_TRUE(QTest::qWaitFor([&] { return h.coordinator().notice().has_value(); }, 10000));
  EXPECT_EQ(h.coordinator().notice(), std::string(keys::kGenerationStopped));
  const auto record = *h.message(onlyMessageId("chat-stop"));
  EXPECT_EQ(stringAt(record, "status"), "gestopt");
  EXPECT_EQ(stringAt(record, "stopReason"), "goal_paused");
  EXPECT_EQ(stringAt(record, "response"), "");
  EXPECT_EQ(h.coordinator().lastError(), std::nullopt);
}

TEST_F(ChatRunControlTest, StoppingAnIdleChatChangesNothing) {
  h.coordinator().stop("chat-idle", "user");
  EXPECT_FALSE(h.coordinator().isRunning("chat-idle"));
  EXPECT_FALSE(h.coordinator().isStopping("chat-idle"));
  EXPECT_EQ(h.coordinator().notice(), std::nullopt);
  EXPECT_TRUE(h.workspace().tracker.empty());
}

TEST_F(ChatRunControlTest, SteeringReachesTheRunningAgentBeforeItsNextStep) {
  h.createChat("chat-steer");
  h.script({writeNotes().heldBack(), ScriptedTurn::answer("Kort gedaan.")});
  ASSERT_TRUE(h.coordinator().submit(ComposerSubmission::plainText("Schrijf notes"), "chat-steer", h.model(), h.folder()));
  ASSERT_TRUE(QTest::qWaitFor([&] { return h.chatRequests() == 1 && h.coordinator().liveRun("chat-steer"); }, 10000));
  EXPECT_TRUE(h.coordinator().steer("chat-steer", "  Houd het kort\n"));
  EXPECT_EQ(h.coordinator().notice(), std::string(keys::kSteeringQueued));
  h.release();
  ASSERT_TRUE(h.waitForRuns(1));
  const auto bodies = h.chatRequestBodies();
  ASSERT_EQ(bodies.size(), 2u);
  EXPECT_EQ(bodies[0].jsonString().find("Houd het kort"), std::string::npos);
  EXPECT_NE(bodies[1].jsonString().find("Houd het kort"), std::string::npos);
  EXPECT_EQ(stringAt(*h.message(onlyMessageId("chat-steer")), "response"), "Kort gedaan.");
}

struct SteerRefusal {
  const char* name;
  std::string text;
};

class SteerRefusalTest : public ChatRunControlTest, public ::testing::WithParamInterface<SteerRefusal> {};

TEST_P(SteerRefusalTest, IsRefusedWithTheFailureNotice) {
  h.createChat("chat-refuse");
  h.script({ScriptedTurn::answer("").heldBack(), ScriptedTurn::answer("Klaar.")});
  ASSERT_TRUE(h.coordinator().submit(ComposerSubmission::plainText("Iets"), "chat-refuse", h.model(), h.folder()));
  ASSERT_TRUE(QTest::qWaitFor([&] { return h.chatRequests() == 1 && h.coordinator().liveRun("chat-refuse"); }, 10000));
  EXPECT_FALSE(h.coordinator().steer("chat-refuse", GetParam().text));
  EXPECT_EQ(h.coordinator().notice(), std::string(keys::kSteeringFailed));
  h.release();
  ASSERT_TRUE(h.waitForRuns(1));
}

INSTANTIATE_TEST_SUITE_P(Texts, SteerRefusalTest,
                         ::testing::Values(SteerRefusal{"Blank", " \n\t \n"},
                                           SteerRefusal{"TooLong", std::string(16001, 'a')}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(ChatRunControlTest, SteeringAChatWithoutARunIsRefusedSilently) {
  EXPECT_FALSE(h.coordinator().steer("chat-none", "Verder"));
  EXPECT_EQ(h.coordinator().notice(), std::nullopt);
}

TEST_F(ChatRunControlTest, RegenerateArchivesTheAnswerAndAnswersTheSameRecordAgain) {
  const std::string id = answered("chat-regen", "Eerste antwoord.");
  ASSERT_FALSE(id.empty());
  h.script({ScriptedTurn::answer("Tweede antwoord.")});
  chatmodel::DesktopModel other = chatmodel::DesktopModel::local("llama3:8b");
  other.label = "Llama";
  h.coordinator().regenerate("chat-regen", id, other, h.folder());
  EXPECT_TRUE(h.coordinator().isRunning("chat-regen"));
  ASSERT_TRUE(h.waitForRuns(2));
  EXPECT_EQ(h.coordinator().lastError(), std::nullopt);
  ASSERT_EQ(h.messagesOfChat("chat-regen").size(), 1u);
  const auto record = *h.message(id);
  EXPECT_EQ(stringAt(record, "status"), "afgerond");
  EXPECT_EQ(stringAt(record, "response"), "Tweede antwoord.");
  EXPECT_EQ(stringAt(record, "modelIdentifier"), "llama3:8b");
  EXPECT_EQ(stringAt(record, "label"), "Llama");
  const auto* versions = record.at("versies").arrayValue();
  ASSERT_NE(versions, nullptr);
  ASSERT_EQ(versions->size(), 1u);
  EXPECT_EQ(stringAt(*versions->front().mapValue(), "response"), "Eerste antwoord.");
  // The run asked the model the message's own prompt again.
  EXPECT_NE(h.chatRequestBodies().back().jsonString().find("Vraag"), std::string::npos);
}

TEST_F(ChatRunControlTest, ClosedModeRegeneratesIntoANewRecordAndLeavesTheOldOne) {
  h.putLimits(JSONValue::object({{"geslotenModus", true}}));
  const std::string id = answered("chat-closed", "Oud antwoord.");
  ASSERT_FALSE(id.empty());
  const auto before = *h.message(id);
  h.script({ScriptedTurn::answer("Nieuw antwoord.")});
  h.coordinator().regenerate("chat-closed", id, h.model(), h.folder());
  ASSERT_TRUE(h.waitForRuns(2));
  EXPECT_EQ(h.coordinator().lastError(), std::nullopt);
  EXPECT_EQ(h.coordinator().notice(), std::string(keys::kClosedModeNewVersion));
  EXPECT_EQ(*h.message(id), before);
  const auto messages = h.messagesOfChat("chat-closed");
  ASSERT_EQ(messages.size(), 2u);
  const auto& copy = stringAt(messages[0], "id") == id ? messages[1] : messages[0];
  EXPECT_EQ(stringAt(copy, "regeneratedFromChatberichtId"), id);
  EXPECT_EQ(stringAt(copy, "regenerationAction"), "regenerate");
  EXPECT_EQ(copy.at("immutableInClosedMode"), DocumentValue(true));
  EXPECT_EQ(stringAt(copy, "response"), "Nieuw antwoord.");
  EXPECT_EQ(stringAt(copy, "status"), "afgerond");
  EXPECT_EQ(stringAt(copy, "prompt"), "Vraag");
  const auto* versions = copy.at("versies").arrayValue();
  ASSERT_NE(versions, nullptr);
  EXPECT_TRUE(versions->empty());
}

TEST_F(ChatRunControlTest, StopWhileARegenerationIsPreparedStartsNoRun) {
  const std::string id = answered("chat-prep", "Eerste antwoord.");
  ASSERT_FALSE(id.empty());
  const std::size_t requests = h.chatRequests();
  h.coordinator().regenerate("chat-prep", id, h.model(), h.folder());
  h.coordinator().stop("chat-prep", "user");
  EXPECT_FALSE(h.coordinator().isRunning("chat-prep"));
  ASSERT_TRUE(h.waitForRuns(2));
  EXPECT_FALSE(h.coordinator().isStopping("chat-prep"));
  const auto record = *h.message(id);
  EXPECT_EQ(stringAt(record, "status"), "gestopt");
  EXPECT_EQ(stringAt(record, "stopReason"), "user");
  EXPECT_EQ(h.chatRequests(), requests);
  EXPECT_EQ(h.coordinator().lastError(), std::nullopt);
}

TEST_F(ChatRunControlTest, RegeneratingAMessageThatIsGoneReportsTheError) {
  h.createChat("chat-gone");
  h.coordinator().regenerate("chat-gone", "no-such-message", h.model(), h.folder());
  ASSERT_TRUE(QTest::qWaitFor([&] { return h.coordinator().lastError().has_value(); }, 10000));
  EXPECT_EQ(h.coordinator().lastError(), std::string(keys::kRegenerateError));
  EXPECT_FALSE(h.coordinator().isRunning("chat-gone"));
  EXPECT_TRUE(h.messagesOfChat("chat-gone").empty());
}

TEST_F(ChatRunControlTest, RecoverContinuesAStoppedRunIntoTheSameRecord) {
  h.createChat("chat-recover");
  h.script({ScriptedTurn::stalling(), ScriptedTurn::answer("Toch af.")});
  ASSERT_TRUE(h.coordinator().submit(ComposerSubmission::plainText("Maak het af"), "chat-recover", h.model(), h.folder()));
  ASSERT_TRUE(QTest::qWaitFor([&] { return h.chatRequests() == 1; }, 10000));
  h.coordinator().stop("chat-recover", "user");
  ASSERT_TRUE(h.waitForRuns(1));
  const std::string id = onlyMessageId("chat-recover");
  ASSERT_FALSE(id.empty());

  h.coordinator().recoverRun("chat-recover", id, false, h.model(), h.folder(), {});
  EXPECT_TRUE(h.coordinator().isRunning("chat-recover"));
  ASSERT_TRUE(h.waitForRuns(2));
  EXPECT_EQ(h.coordinator().lastError(), std::nullopt);
  ASSERT_EQ(h.messagesOfChat("chat-recover").size(), 1u);
  const auto record = *h.message(id);
  EXPECT_EQ(stringAt(record, "status"), "afgerond");
  EXPECT_EQ(stringAt(record, "response"), "Toch af.");
  // The continued run carries the thread's own first prompt, once.
  const std::string sent = h.chatRequestBodies().back().jsonString();
  const auto first = sent.find("Maak het af");
  ASSERT_NE(first, std::string::npos);
  EXPECT_EQ(sent.find("Maak het af", first + 1), std::string::npos);
}

}  // namespace
}  // namespace corvane::chatrun::testing
