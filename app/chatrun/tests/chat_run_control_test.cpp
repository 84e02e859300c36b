/*
 * Drives the chat run coordinator through a harness that plays scripted model turns and keeps the
 * requests it received, so a test can compare what was sent with what was stored. A typical test
 * creates a chat, scripts the turns, submits, waits until the count of ended runs reaches a
 * number, and then reads the message record, the notice and the last error. Runs go on
 * asynchronously, so waits spin the Qt event loop, while checks directly after a call show what
 * the coordinator settles at once. Covered are stopping, steering, regenerating, recovering,
 * command approval, history limits, titles, quizzes, workflows, offline chats and generated
 * images.
 */
#include <QTest>
#include <gtest/gtest.h>

#include "chat_run_harness.h"
#include "chatmodel/offline_record.h"
#include "chatrun/chat_run_texts.h"
#include "corvane/agent/runner/runtime_catalog.h"
#include "corvane/backend/document_value.h"

namespace corvane::chatrun::testing {
namespace {

using backend::DocumentData;
using backend::DocumentValue;
using core::JSONValue;

class ChatRunControlTest : public ::testing::Test {
 protected:
  ChatRunHarness h;


  // A chat with one finished answer; its message id.
  std::string answered(const std::string& chatId, const std::string& answer) {
    h.createChat(chatId);
    h.script({ScriptedTurn::answer(answer)});
    // The count is taken before submitting, so the wait below is for one more ended run however
    // many the harness has already seen.
    const int before = h.endedRuns();
    // The helper returns a value, and GoogleTest's ASSERT macros work only in functions returning
    // void. A failure here therefore does not end the test, which is why callers assert that the
    // id is not empty.
    EXPECT_TRUE(h.coordinator().submit(ComposerSubmission::plainText("Vraag"), chatId, h.model(), h.folder()));
    EXPECT_TRUE(h.waitForRuns(before + 1));
    return h.onlyMessageId(chatId);
  }
};

TEST_F(ChatRunControlTest, StopKeepsTheStreamedTextWithItsReasonAndShowsTheNotice) {
  h.createChat("chat-stop");
  h.script({ScriptedTurn::stalling()});
  ASSERT_TRUE(h.coordinator().submit(ComposerSubmission::plainText("Lang"), "chat-stop", h.model(), h.folder()));
  // The stop must hit a run that is already waiting for the model, so the test first waits until
  // the request has arrived. The stalling turn then keeps the run open.
  ASSERT_TRUE(QTest::qWaitFor([&] { return h.chatRequests() == 1; }, 10000));
  h.coordinator().stop("chat-stop", "goal_paused");
  // The chat counts as idle straight after stop, with no event loop in between. The run itself
  // ends later, which the wait for the ended run covers.
  EXPECT_FALSE(h.coordinator().isRunning("chat-stop"));
  EXPECT_EQ(h.coordinator().liveRun("chat-stop"), nullptr);
  ASSERT_TRUE(h.waitForRuns(1));
  // The notice gets a wait of its own, so the test does not depend on it being set by the time the
  // run is counted as ended.
  ASSERT_TRUE(QTest::qWaitFor([&] { return h.coordinator().notice().has_value(); }, 10000));
  EXPECT_EQ(h.coordinator().notice(), std::string(keys::kGenerationStopped));
  const auto record = *h.message(h.onlyMessageId("chat-stop"));
  EXPECT_EQ(stringAt(record, "status"), "gestopt");
  EXPECT_EQ(stringAt(record, "stopReason"), "goal_paused");
  EXPECT_EQ(stringAt(record, "response"), "");
  EXPECT_EQ(h.coordinator().lastError(), std::nullopt);
}

TEST_F(ChatRunControlTest, StoppingAnIdleChatChangesNothing) {
  // With no run to stop, the call must leave no stopping state behind, show no notice and put
  // nothing in the tracker, or an idle chat would look busy.
  h.coordinator().stop("chat-idle", "user");
  EXPECT_FALSE(h.coordinator().isRunning("chat-idle"));
  EXPECT_FALSE(h.coordinator().isStopping("chat-idle"));
  EXPECT_EQ(h.coordinator().notice(), std::nullopt);
  EXPECT_TRUE(h.workspace().tracker.empty());
}

TEST_F(ChatRunControlTest, SteeringReachesTheRunningAgentBeforeItsNextStep) {
  h.createChat("chat-steer");
  // The first turn is held back until release, which keeps the agent inside its first step while
  // the steering text is queued. The second turn answers the request that follows.
  h.script({writeNotes().heldBack(), ScriptedTurn::answer("Kort gedaan.")});
  ASSERT_TRUE(h.coordinator().submit(ComposerSubmission::plainText("Schrijf notes"), "chat-steer", h.model(), h.folder()));
  // Steering needs a live run, so the arrival of the request alone is not enough to wait for.
  ASSERT_TRUE(QTest::qWaitFor([&] { return h.chatRequests() == 1 && h.coordinator().liveRun("chat-steer"); }, 10000));
  EXPECT_TRUE(h.coordinator().steer("chat-steer", "  Houd het kort\n"));
  EXPECT_EQ(h.coordinator().notice(), std::string(keys::kSteeringQueued));
  h.release();
  ASSERT_TRUE(h.waitForRuns(1));
  const auto bodies = h.chatRequestBodies();
  ASSERT_EQ(bodies.size(), 2u);
  // The first request left before the instruction was given and cannot contain it. The second is
  // built after the tool step and must.
  EXPECT_EQ(bodies[0].jsonString().find("Houd het kort"), std::string::npos);
  EXPECT_NE(bodies[1].jsonString().find("Houd het kort"), std::string::npos);
  // The answer shows the instruction it was given (trimmed, as a quote)
  // before what the agent answered to it.
  EXPECT_EQ(stringAt(*h.message(h.onlyMessageId("chat-steer")), "response"), "> Houd het kort\n\nKort gedaan.");
}

struct SteerRefusal {
  const char* name;
  std::string text;
};

// The control fixture already derives from Test, so only the parameter interface is added.
// Deriving from TestWithParam as well would bring in a second Test base.
class SteerRefusalTest : public ChatRunControlTest, public ::testing::WithParamInterface<SteerRefusal> {};

TEST_P(SteerRefusalTest, IsRefusedWithTheFailureNotice) {
  h.createChat("chat-refuse");
  h.script({ScriptedTurn::answer("").heldBack(), ScriptedTurn::answer("Klaar.")});
  ASSERT_TRUE(h.coordinator().submit(ComposerSubmission::plainText("Iets"), "chat-refuse", h.model(), h.folder()));
  ASSERT_TRUE(QTest::qWaitFor([&] { return h.chatRequests() == 1 && h.coordinator().liveRun("chat-refuse"); }, 10000));
  // A live run exists here, so the refusal can come only from the text. Unlike the case without a
  // run, it is reported with a notice.
  EXPECT_FALSE(h.coordinator().steer("chat-refuse", GetParam().text));
  EXPECT_EQ(h.coordinator().notice(), std::string(keys::kSteeringFailed));
  // The refusal does not touch the run. Releasing the held turn lets it end before the harness is
  // destroyed.
  h.release();
  ASSERT_TRUE(h.waitForRuns(1));
}

// The blank case consists of spaces, tabs and newlines, and has nothing left once trimmed. The
// other has 16001 characters, which shows that this length is refused but not where the limit
// lies.
INSTANTIATE_TEST_SUITE_P(Texts, SteerRefusalTest,
                         ::testing::Values(SteerRefusal{"Blank", " \n\t \n"},
                                           SteerRefusal{"TooLong", std::string(16001, 'a')}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(ChatRunControlTest, SteeringAChatWithoutARunIsRefusedSilently) {
  // Without a run the return value alone tells the caller that nothing was queued, and the notice
  // stays empty.
  EXPECT_FALSE(h.coordinator().steer("chat-none", "Verder"));
  EXPECT_EQ(h.coordinator().notice(), std::nullopt);
}

TEST_F(ChatRunControlTest, RegenerateArchivesTheAnswerAndAnswersTheSameRecordAgain) {
  const std::string id = answered("chat-regen", "Eerste antwoord.");
  ASSERT_FALSE(id.empty());
  h.script({ScriptedTurn::answer("Tweede antwoord.")});
  // Another model is used for the second answer, so the record must show that its model fields are
  // replaced together with the response.
  chatmodel::DesktopModel other = chatmodel::DesktopModel::local("llama3:8b");
  other.label = "Llama";
  h.coordinator().regenerate("chat-regen", id, other, h.folder());
  // The chat already counts as running when regenerate returns, before any request has been made,
  // so a second action in that gap can see that it is busy.
  EXPECT_TRUE(h.coordinator().isRunning("chat-regen"));
  ASSERT_TRUE(h.waitForRuns(2));
  EXPECT_EQ(h.coordinator().lastError(), std::nullopt);
  // The answer is rewritten under the same id. The earlier response moves into versies, which
  // holds one entry after one regeneration.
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
  // The limit is in place before the first answer is made, so both the original answer and its
  // regeneration fall under closed mode.
  h.putLimits(JSONValue::object({{"geslotenModus", true}}));
  const std::string id = answered("chat-closed", "Oud antwoord.");
  ASSERT_FALSE(id.empty());
  // A full copy of the record is kept, so the later comparison catches a change in any field and
  // not just in the response.
  const auto before = *h.message(id);
  h.script({ScriptedTurn::answer("Nieuw antwoord.")});
  h.coordinator().regenerate("chat-closed", id, h.model(), h.folder());
  ASSERT_TRUE(h.waitForRuns(2));
  EXPECT_EQ(h.coordinator().lastError(), std::nullopt);
  EXPECT_EQ(h.coordinator().notice(), std::string(keys::kClosedModeNewVersion));
  EXPECT_EQ(*h.message(id), before);
  const auto messages = h.messagesOfChat("chat-closed");
  ASSERT_EQ(messages.size(), 2u);
  // The order of the two records is not relied on. The copy is whichever one does not have the
  // original id.
  const auto& copy = stringAt(messages[0], "id") == id ? messages[1] : messages[0];
  EXPECT_EQ(stringAt(copy, "regeneratedFromChatberichtId"), id);
  EXPECT_EQ(stringAt(copy, "regenerationAction"), "regenerate");
  EXPECT_EQ(copy.at("immutableInClosedMode"), DocumentValue(true));
  EXPECT_EQ(stringAt(copy, "response"), "Nieuw antwoord.");
  EXPECT_EQ(stringAt(copy, "status"), "afgerond");
  EXPECT_EQ(stringAt(copy, "prompt"), "Vraag");
  const auto* versions = copy.at("versies").arrayValue();
  ASSERT_NE(versions, nullptr);
  // The field exists but is empty, since the old answer stays in its own record and is linked
  // through regeneratedFromChatberichtId.
  EXPECT_TRUE(versions->empty());
}

TEST_F(ChatRunControlTest, StopWhileARegenerationIsPreparedStartsNoRun) {
  const std::string id = answered("chat-prep", "Eerste antwoord.");
  ASSERT_FALSE(id.empty());
  // The first answer has already made requests, so the test compares with this count and not with
  // zero.
  const std::size_t requests = h.chatRequests();
  h.coordinator().regenerate("chat-prep", id, h.model(), h.folder());
  // No event loop runs between regenerate and stop, so the stop arrives while the regeneration is
  // still being prepared.
  h.coordinator().stop("chat-prep", "user");
  EXPECT_FALSE(h.coordinator().isRunning("chat-prep"));
  // The regeneration still counts as an ended run although it never reached the model. That makes
  // two together with the first answer.
  ASSERT_TRUE(h.waitForRuns(2));
  EXPECT_FALSE(h.coordinator().isStopping("chat-prep"));
  const auto record = *h.message(id);
  // The record is marked as stopped and does not keep the finished status of its first answer.
  EXPECT_EQ(stringAt(record, "status"), "gestopt");
  EXPECT_EQ(stringAt(record, "stopReason"), "user");
  EXPECT_EQ(h.chatRequests(), requests);
  EXPECT_EQ(h.coordinator().lastError(), std::nullopt);
}

TEST_F(ChatRunControlTest, RegeneratingAMessageThatIsGoneReportsTheError) {
  h.createChat("chat-gone");
  h.coordinator().regenerate("chat-gone", "no-such-message", h.model(), h.folder());
  // The missing message is discovered after regenerate has returned, so the error has to be waited
  // for. No ended run is awaited here.
  ASSERT_TRUE(QTest::qWaitFor([&] { return h.coordinator().lastError().has_value(); }, 10000));
  EXPECT_EQ(h.coordinator().lastError(), std::string(keys::kRegenerateError));
  EXPECT_FALSE(h.coordinator().isRunning("chat-gone"));
  // A failed regeneration must not create a record in place of the one it could not find.
  EXPECT_TRUE(h.messagesOfChat("chat-gone").empty());
}

TEST_F(ChatRunControlTest, RecoverContinuesAStoppedRunIntoTheSameRecord) {
  h.createChat("chat-recover");
  // The stalling turn serves the run that is stopped and the answer serves the recovery, so both
  // are scripted before the first submit.
  h.script({ScriptedTurn::stalling(), ScriptedTurn::answer("Toch af.")});
  ASSERT_TRUE(h.coordinator().submit(ComposerSubmission::plainText("Maak het af"), "chat-recover", h.model(), h.folder()));
  ASSERT_TRUE(QTest::qWaitFor([&] { return h.chatRequests() == 1; }, 10000));
  h.coordinator().stop("chat-recover", "user");
  ASSERT_TRUE(h.waitForRuns(1));
  const std::string id = h.onlyMessageId("chat-recover");
  ASSERT_FALSE(id.empty());

  // The empty list at the end holds the ids of uncertain tool calls the user accepts. A run
  // stopped while waiting for the model has none.
  h.coordinator().recoverRun("chat-recover", id, false, h.model(), h.folder(), {});
  EXPECT_TRUE(h.coordinator().isRunning("chat-recover"));
  ASSERT_TRUE(h.waitForRuns(2));
  EXPECT_EQ(h.coordinator().lastError(), std::nullopt);
  // Recovery writes into the stopped message's record, so the chat still has one message, and its
  // status goes from gestopt to afgerond.
  ASSERT_EQ(h.messagesOfChat("chat-recover").size(), 1u);
  const auto record = *h.message(id);
  EXPECT_EQ(stringAt(record, "status"), "afgerond");
  EXPECT_EQ(stringAt(record, "response"), "Toch af.");
  // The continued run carries the thread's own first prompt, once.
  const std::string sent = h.chatRequestBodies().back().jsonString();
  const auto first = sent.find("Maak het af");
  ASSERT_NE(first, std::string::npos);
  // The search restarts one character after the first hit, so a second copy of the prompt in the
  // request would be found.
  EXPECT_EQ(sent.find("Maak het af", first + 1), std::string::npos);
}

}  // namespace
}  // namespace corvane::chatrun::testing

namespace corvane::chatrun::testing {
namespace {

// The command and its chat are fixed, so the events in a test differ just in the id and the
// status.
agent::DesktopCommand listedCommand(std::string id, agent::CommandStatus status) {
  agent::DesktopCommand c;
  c.id = std::move(id);
  c.chatId = "chat-cmd";
  c.command = "ls";
  c.status = status;
  return c;
}

TEST(ChatRunCommands, EventsFeedTheListTheTrackerAndTheApprovalNotification) {
  ChatRunHarness h;
  using agent::CommandEvent;
  using agent::CommandStatus;
  // Four events cover the cases: a asks for approval, b runs, b prints a line, and a leaves
  // approval. State events add a command or update it by id, and an output event appends to the
  // command it names.
  h.coordinator().applyCommandEvent(CommandEvent::state(listedCommand("a", CommandStatus::approval)), "chat-cmd");
  h.coordinator().applyCommandEvent(CommandEvent::state(listedCommand("b", CommandStatus::running)), "chat-cmd");
  h.coordinator().applyCommandEvent(CommandEvent::output("b", "regel\n"), "chat-cmd");
  h.coordinator().applyCommandEvent(CommandEvent::state(listedCommand("a", CommandStatus::queued)), "chat-cmd");
  // This is a reference into the coordinator's own map, so it must not be read again after
  // clearCommands has removed the chat's entry.
  const auto& list = h.coordinator().commands().at("chat-cmd");
  ASSERT_EQ(list.size(), 2u);
  // The command a keeps its first place although its latest event came last, so a status change
  // does not reorder the list.
  EXPECT_EQ(list[0].id, "a");
  EXPECT_EQ(list[0].status, CommandStatus::queued);
  EXPECT_EQ(list[1].output, "regel\n");
  // The flag describes the whole chat. While b starts running, a still waits, so true is reported
  // again. It turns false when a is queued. The output event reports nothing, which leaves three
  // entries for four events.
  EXPECT_EQ(h.workspace().waiting, (std::vector<std::pair<std::string, bool>>{
                                       {"chat-cmd", true}, {"chat-cmd", true}, {"chat-cmd", false}}));
  // One notification is expected, for the moment a asks for approval. Later events of the chat do
  // not repeat it.
  EXPECT_EQ(h.workspace().notifications, (std::vector<std::string>{"DESKTOP_NOTIFICATIONS.COMMAND_APPROVAL"}));
  // A command event writes no record.
  EXPECT_TRUE(h.messagesOfChat("chat-cmd").empty());
  h.coordinator().clearCommands("chat-cmd");
  EXPECT_FALSE(h.coordinator().commands().contains("chat-cmd"));
}

TEST(ChatRunCommands, ADecisionWithoutACommandManagerIsKeptForTheToolThatAsks) {
  ChatRunHarness h;
  agent::CommandRemember remember = agent::CommandRemember::exact;
  // This harness is built without a command manager, so the decision has no running command to go
  // to and is stored under the command's id.
  h.coordinator().decideCommand(listedCommand("cmd-1", agent::CommandStatus::approval), true, remember);
  EXPECT_EQ(h.approvals().earlyAnswerCount(), 1u);
  // The answer was given before anyone asked, so asking now returns it at once, including how far
  // it is to be remembered.
  const auto decision = h.approvals().decision("cmd-1");
  EXPECT_TRUE(decision.approved);
  EXPECT_EQ(decision.remember, remember);
}

}  // namespace
}  // namespace corvane::chatrun::testing

namespace corvane::chatrun::testing {
namespace {

TEST(ChatRunHistory, AContextLimitedRunGetsTheChatsLastExchangesCutToTheLimit) {
  ChatRunHarness h;
  // A limit of 1 counts single messages and not exchanges. The first exchange has two, its prompt
  // and its answer, so only the answer survives.
  h.putLimits(JSONValue::object({{"contextLimit", 1}}));
  h.createChat("chat-hist");
  h.script({ScriptedTurn::answer("Eerste antwoord.")});
  ASSERT_TRUE(h.coordinator().submit(ComposerSubmission::plainText("Eerste vraag"), "chat-hist", h.model(), h.folder()));
  ASSERT_TRUE(h.waitForRuns(1));
  h.script({ScriptedTurn::answer("Tweede antwoord.")});
  ASSERT_TRUE(h.coordinator().submit(ComposerSubmission::plainText("Tweede vraag"), "chat-hist", h.model(), h.folder()));
  ASSERT_TRUE(h.waitForRuns(2));
  const auto bodies = h.chatRequestBodies();
  ASSERT_EQ(bodies.size(), 2u);
  // A policy thread of its own per message: only the rebuilt history carries
  // the first exchange, cut to its newest message.
  const std::string sent = bodies[1].jsonString();
  EXPECT_NE(sent.find("Eerste antwoord."), std::string::npos);
  EXPECT_EQ(sent.find("Eerste vraag"), std::string::npos);
  // The new prompt is sent besides the limited history and does not use up its one place.
  EXPECT_NE(sent.find("Tweede vraag"), std::string::npos);
  // Cutting the history is not silent. The user is shown the catalog's text for it in Dutch.
  EXPECT_EQ(h.coordinator().notice(),
            agent::runner::RuntimeCatalog::shared().text("POLICY_CONTEXT_TRUNCATED", "nl"));
}

}  // namespace
}  // namespace corvane::chatrun::testing

namespace corvane::chatrun::testing {
namespace {

TEST(ChatRunTitle, ACloudModelChatGetsItsTitleThroughTheLocalBackend) {
  ChatRunHarness h;
  h.createChat("chat-cloud-title");
  // The first turn is the chat's answer and the second is the title. The title comes wrapped in
  // curly quotes and bold marks, which must be gone in the stored one.
  h.script({ScriptedTurn::answer("Planten maken suiker."), ScriptedTurn::answer("\u201C**Fotosynthese in planten**\u201D")});
  chatmodel::DesktopModel cloud;
  cloud.identifier = "gpt-test";
  cloud.label = "GPT test";
  cloud.provider = "OpenAI";
  ASSERT_TRUE(h.coordinator().submit(ComposerSubmission::plainText("Hoe werkt fotosynthese?"), "chat-cloud-title",
                                     cloud, h.folder()));
  ASSERT_TRUE(h.waitForRuns(1));
  const auto chat = h.chatRecord("chat-cloud-title");
  EXPECT_EQ(stringAt(chat, "titel"), "Fotosynthese in planten");
  EXPECT_EQ(chat.at("heeftTitel"), DocumentValue(true));
  // Two requests are expected, one for the answer and one for the title. The title is asked for
  // last and without streaming, so the last body has stream set to false.
  ASSERT_EQ(h.chatRequests(), 2u);
  EXPECT_EQ(h.chatRequestBodies().back().member("stream")->boolValue(), std::optional<bool>(false));
}

}  // namespace
}  // namespace corvane::chatrun::testing

#include <QImage>

#include "corvane/foundation/cloud_file_store.h"

namespace corvane::chatrun::testing {
namespace {

TEST(ChatRunRegenerate, TheRebuiltRequestFetchesTheMessagesImagesAgain) {
  ChatRunHarness h;
  h.createChat("chat-img");
  h.script({ScriptedTurn::answer("Een kat.")});
  // The first run is made without an image. The attachments are put on the record afterwards, so
  // an image in the second request can come only from reading that record again.
  ASSERT_TRUE(h.coordinator().submit(ComposerSubmission::plainText("Wat zie je?"), "chat-img", h.model(), h.folder()));
  ASSERT_TRUE(h.waitForRuns(1));
  const auto messages = h.messagesOfChat("chat-img");
  ASSERT_EQ(messages.size(), 1u);
  const std::string id = *messages[0].at("id").stringValue();

  corvane::testing::TempDir files;
  QImage picture(40, 20, QImage::Format_RGB32);
  picture.fill(Qt::red);
  const auto png = files.path() / "kat.png";
  ASSERT_TRUE(picture.save(QString::fromStdString(png.string())));
  // The store is opened for the harness's own user and tenant, so the uploaded file belongs to the
  // same account that later regenerates the message.
  foundation::CloudFileStore store(h.backend(), h.functions(),
                                   foundation::SignedInContext{ChatRunHarness::kUid, foundation::LoginTenant{ChatRunHarness::kTenant}});
  const auto uploaded = store.upload(png, false);
  // Both entries carry the same storage path and differ in the file name. Nothing was uploaded as
  // weg.png, so of these two one image must reach the model.
  DocumentValue::Array attachments{
      DocumentValue(DocumentData{{"type", "image"}, {"fileName", uploaded.fileName}, {"storagePath", uploaded.storagePath}}),
      // An image that is no longer stored is left out.
      DocumentValue(DocumentData{{"type", "image"}, {"fileName", "weg.png"}, {"storagePath", uploaded.storagePath}})};
  h.records().upsert("chatberichten", id, foundation::RecordFields{{"attachments", DocumentValue(attachments)}});

  h.script({ScriptedTurn::answer("Nog steeds een kat.")});
  h.coordinator().regenerate("chat-img", id, h.model(), h.folder());
  ASSERT_TRUE(h.waitForRuns(2));
  EXPECT_EQ(stringAt(*h.message(id), "response"), "Nog steeds een kat.");
  const auto bodies = h.chatRequestBodies();
  const JSONValue* sent = bodies.back().member("messages");
  ASSERT_NE(sent, nullptr);
  // Checked before taking the last element, since back on an empty array is undefined behaviour.
  ASSERT_TRUE(sent->arrayValue() && !sent->arrayValue()->empty());
  const JSONValue* last = &sent->arrayValue()->back();
  EXPECT_EQ(last->string("role"), "user");
  ASSERT_NE(last->member("images"), nullptr) << last->jsonString();
  // The entry for weg.png is dropped without failing the run, so one image goes along with the
  // prompt.
  EXPECT_EQ(last->member("images")->arrayValue()->size(), 1u);
}

}  // namespace
}  // namespace corvane::chatrun::testing

namespace corvane::chatrun::testing {
namespace {

TEST(ChatRunRecovery, AnAcceptedUncertainCallLetsAnInterruptedRunFinish) {
  ChatRunHarness h;
  h.createChat("chat-crash");
  h.script({ScriptedTurn::answer("Eerste poging.")});
  ASSERT_TRUE(h.coordinator().submit(ComposerSubmission::plainText("Verplaats de map"), "chat-crash", h.model(), h.folder()));
  ASSERT_TRUE(h.waitForRuns(1));
  const auto record = h.messagesOfChat("chat-crash").at(0);
  const std::string id = *record.at("id").stringValue();
  // The run's state in the store is kept under the thread id, so it is read from the finished
  // message and used to rebuild the interrupted state.
  const std::string thread = *record.at("deepAgent").mapValue()->at("threadId").stringValue();
  // The application died while a tool with an unknown effect ran: its run
  // is still "running" and the tool's receipt has no result.
  agent::ToolCall call{"call-1", "run_local_command", JSONValue::object({{"command", "mv a b"}})};
  // The run finished normally above, so its stored status is set back. The receipt has to be
  // started before its effect can be marked, and it is left without a result.
  h.store().setRecoverableRunStatus(thread, "running");
  h.store().startToolReceipt(thread, id, call, agent::ToolKind::unknown);
  h.store().markToolReceiptEffect(thread, id, call.id);

  // No call is accepted yet. The recovery must therefore not carry on past call-1, whose effect
  // cannot be known, and ends with the call listed as uncertain.
  h.coordinator().recoverRun("chat-crash", id, false, h.model(), h.folder(), {});
  ASSERT_TRUE(h.waitForRuns(2));
  ASSERT_TRUE(h.coordinator().uncertain().contains(id));
  // The uncertain calls are kept per message id, so the user can be asked about the very message
  // that is to be recovered.
  ASSERT_EQ(h.coordinator().uncertain().at(id).size(), 1u);
  EXPECT_EQ(h.coordinator().uncertain().at(id)[0].callId, "call-1");
  EXPECT_EQ(stringAt(*h.message(id), "status"), "error");
  // The earlier answer stays the message's answer.
  EXPECT_EQ(stringAt(*h.message(id), "response"), "Eerste poging.");
  EXPECT_EQ(h.workspace().notifications.back(), "DESKTOP_NOTIFICATIONS.RESUME_UNCERTAIN");

  // The last error stays until it is reset. Clearing it makes the later check speak about the
  // second recovery alone.
  h.coordinator().setLastError(std::nullopt);
  h.script({ScriptedTurn::answer("Nagekeken en klaar.")});
  // Passing call-1 accepts the uncertain call, which lets the run continue into the same record.
  h.coordinator().recoverRun("chat-crash", id, false, h.model(), h.folder(), {"call-1"});
  // The entry is removed as soon as the recovery starts and not when it ends, so the question is
  // not shown while the run is going on.
  EXPECT_FALSE(h.coordinator().uncertain().contains(id));
  ASSERT_TRUE(h.waitForRuns(3));
  EXPECT_EQ(h.coordinator().lastError(), std::nullopt);
  const auto finished = *h.message(id);
  EXPECT_EQ(stringAt(finished, "status"), "afgerond");
  EXPECT_EQ(stringAt(finished, "response"), "Nagekeken en klaar.");
  ASSERT_EQ(h.messagesOfChat("chat-crash").size(), 1u);
}

}  // namespace
}  // namespace corvane::chatrun::testing

namespace corvane::chatrun::testing {
namespace {

TEST(ChatRunRegenerate, APreviewRefusalShowsTheBackendsTextAndLeavesTheRecord) {
  ChatRunHarness h;
  h.createChat("chat-refused");
  h.script({ScriptedTurn::answer("Antwoord.")});
  ASSERT_TRUE(h.coordinator().submit(ComposerSubmission::plainText("Vraag"), "chat-refused", h.model(), h.folder()));
  ASSERT_TRUE(h.waitForRuns(1));
  const std::string id = *h.messagesOfChat("chat-refused").at(0).at("id").stringValue();
  const auto before = *h.message(id);
  // The limits change after the first answer is stored, so that run is allowed and just the
  // regeneration is refused.
  h.putLimits(JSONValue::object({{"lokaleGeneratieToegestaan", false}, {"blokkadeMelding", "Tegoed op."}}));
  h.coordinator().regenerate("chat-refused", id, h.model(), h.folder());
  ASSERT_TRUE(QTest::qWaitFor([&] { return h.coordinator().lastError().has_value(); }, 10000));
  // The backend's own message is shown word for word and not replaced by the general regeneration
  // error.
  EXPECT_EQ(h.coordinator().lastError(), "Tegoed op.");
  EXPECT_FALSE(h.coordinator().isRunning("chat-refused"));
  // The refusal comes before the record is touched. Neither status nor response changes, and the
  // old answer is not moved to versies.
  EXPECT_EQ(*h.message(id), before);
}

TEST(ChatRunRegenerate, AnOfflineChatRegeneratesInOfflineModeWithoutTheBackend) {
  ChatRunHarness h;
  // Local chats are stored per account scope. Saving or reading with a different user, tenant or
  // environment would address other chats than the coordinator uses.
  const agent::AccountScope scope{ChatRunHarness::kUid, ChatRunHarness::kTenant, "production"};
  // An online run stores the policy that allows offline work.
  h.createChat("chat-online");
  ASSERT_TRUE(h.coordinator().submit(ComposerSubmission::plainText("Online"), "chat-online", h.model(), h.folder()));
  ASSERT_TRUE(h.waitForRuns(1));
  h.store().saveLocalChat(scope, "offline-regen", {{"titel", "Offline"}}, false);
  h.script({ScriptedTurn::answer("Eerste offline.")});
  // The workspace is still online at this point, yet the messages of this chat land in the local
  // store, because the chat itself is a local one.
  ASSERT_TRUE(h.coordinator().submit(ComposerSubmission::plainText("Offline vraag"), "offline-regen", h.model(), h.folder()));
  ASSERT_TRUE(h.waitForRuns(2));
  auto messages = h.store().localChatMessages(scope, "offline-regen");
  ASSERT_EQ(messages.size(), 1u);
  const std::string id = *messages[0].at("id").get<std::string>();

  h.workspace().offline = true;
  // A cloud chat is refused in offline mode.
  h.coordinator().regenerate("chat-online", "x", h.model(), h.folder());
  // The error is read without a wait, so the refusal happens within the call. It comes before the
  // message is looked up, which is why the made-up id x does not matter.
  EXPECT_EQ(h.coordinator().lastError(), std::string(keys::kCloudChatBlocked));
  h.coordinator().setLastError(std::nullopt);

  h.script({ScriptedTurn::answer("Tweede offline.")});
  h.coordinator().regenerate("offline-regen", id, h.model(), h.folder());
  // The refused call does not count as a run. The three are the online run, the first offline
  // answer and its regeneration.
  ASSERT_TRUE(h.waitForRuns(3));
  EXPECT_EQ(h.coordinator().lastError(), std::nullopt);
  messages = h.store().localChatMessages(scope, "offline-regen");
  ASSERT_EQ(messages.size(), 1u);
  // The stored row is converted to the same document form as a backend record, so the fields can
  // be read in the same way in both kinds of chat.
  const auto stored = chatmodel::recordData(messages[0]);
  EXPECT_EQ(stringAt(stored, "response"), "Tweede offline.");
  EXPECT_EQ(stringAt(stored, "status"), "afgerond");
  const auto* versions = stored.at("versies").arrayValue();
  ASSERT_NE(versions, nullptr);
  ASSERT_EQ(versions->size(), 1u);
  // The old answer is archived in versies offline too, just as with a record in the backend.
  EXPECT_EQ(stringAt(*versions->front().mapValue(), "response"), "Eerste offline.");
}

}  // namespace
}  // namespace corvane::chatrun::testing

namespace corvane::chatrun::testing {
namespace {

// Prepares a chat that already contains a quiz message, together with a cloud model, because a
// quiz is refused for a local one. The quiz has a single question, q1.
class ChatRunQuizTest : public ::testing::Test {
 protected:
  ChatRunHarness h;
  chatmodel::ChatMessage quiz;
  chatmodel::DesktopModel cloud;

  void SetUp() override {
    h.createChat("chat-quiz");
    quiz.id = "quiz-1";
    quiz.quizJSON = R"({"pages":[{"elements":[{"name":"q1","type":"text","title":"Hoofdstad?"}]}]})";
    // The record refers to its chat, which is how it is found among the chat's messages. It does
    // not hold the quiz itself. That travels in the quiz object handed to submitQuiz.
    h.records().create("chatberichten", quiz.id,
                       foundation::RecordFields{{"prompt", "Maak een quiz"}, {"status", "afgerond"},
                                                {"chat", DocumentValue(backend::DocumentReference{
                                                             h.records().database("chats").name(), "chats/chat-quiz"})}});
    cloud.identifier = "gpt-test";
    cloud.label = "GPT test";
    cloud.provider = "OpenAI";
  }

  // The new feedback record of the chat.
  std::optional<DocumentData> feedback() {
    for (const auto& record : h.messagesOfChat("chat-quiz")) {
      if (stringAt(record, "id") != quiz.id) return record;
    }
    return std::nullopt;
  }
};

TEST_F(ChatRunQuizTest, TheBackendWritesTheFeedbackIntoANewMessage) {
  h.script({ScriptedTurn::answer("Goed gedaan, Amsterdam klopt.")});
  h.coordinator().submitQuiz(quiz, {{"q1", chatmodel::QuizAnswer::text("Amsterdam")}}, "chat-quiz", cloud);
  // The chat is busy from the call on. The end is seen by the chat becoming idle again, not
  // through the count of ended runs.
  EXPECT_TRUE(h.coordinator().isRunning("chat-quiz"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !h.coordinator().isRunning("chat-quiz"); }, 20000));
  EXPECT_EQ(h.coordinator().lastError(), std::nullopt);
  const auto record = feedback();
  ASSERT_TRUE(record);
  EXPECT_EQ(stringAt(*record, "status"), "afgerond");
  EXPECT_EQ(stringAt(*record, "response"), "Goed gedaan, Amsterdam klopt.");
  EXPECT_EQ(stringAt(*record, "prompt"), std::string(keys::kQuizSubmittedPrompt));
  EXPECT_EQ(stringAt(*record, "modelIdentifier"), "gpt-test");
  const auto& result = *record->at("quizResultaat").mapValue();
  // The answers are stored as one JSON string keyed by question name, not as a nested map.
  EXPECT_EQ(stringAt(result, "antwoorden"), R"({"q1":"Amsterdam"})");
  // The result is written to both the quiz message and the feedback message, and the two must be
  // equal.
  EXPECT_EQ(h.message(quiz.id)->at("quizResultaat"), record->at("quizResultaat"));
  const std::string sent = h.chatRequestBodies().at(0).jsonString();
  // The model gets the question's title as well. An answer under the bare name q1 would give it
  // nothing to judge.
  EXPECT_NE(sent.find("Hoofdstad?"), std::string::npos);
}

TEST_F(ChatRunQuizTest, StopEndsTheSubmissionAndALateWriteKeepsTheStoppedStatus) {
  h.script({ScriptedTurn::stalling()});
  h.coordinator().submitQuiz(quiz, {{"q1", chatmodel::QuizAnswer::text("Parijs")}}, "chat-quiz", cloud);
  // Waiting for the request makes sure the feedback is being generated when the stop comes, so its
  // record must end as stopped.
  ASSERT_TRUE(QTest::qWaitFor([&] { return h.chatRequests() == 1; }, 10000));
  h.coordinator().stop("chat-quiz", "user");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !h.coordinator().isRunning("chat-quiz"); }, 20000));
  // A stop is the user's choice, so it shows the notice and must not surface as an error.
  EXPECT_EQ(h.coordinator().lastError(), std::nullopt);
  EXPECT_EQ(h.coordinator().notice(), std::string(keys::kGenerationStopped));
  const auto record = feedback();
  ASSERT_TRUE(record);
  EXPECT_EQ(stringAt(*record, "status"), "gestopt");
  EXPECT_EQ(stringAt(*record, "stopReason"), "user");
}

TEST_F(ChatRunQuizTest, RefusedOfflineAndWithoutACloudModel) {
  // The workspace is not switched to offline here, so the refusal follows from the chat id.
  h.coordinator().submitQuiz(quiz, {}, "offline-quiz", cloud);
  EXPECT_EQ(h.coordinator().lastError(), std::string(keys::kCloudFeatureUnavailable));
  // The harness's own model is a local one. It cannot serve a quiz, and this is reported as a
  // missing model.
  h.coordinator().submitQuiz(quiz, {}, "chat-quiz", h.model());
  EXPECT_EQ(h.coordinator().lastError(), std::string(keys::kModelMissing));
  EXPECT_FALSE(h.coordinator().isRunning("chat-quiz"));
  chatmodel::ChatMessage plain;
  plain.id = "no-quiz";
  // Cleared because the earlier refusal left its text, and the next call is expected to set none.
  h.coordinator().setLastError(std::nullopt);
  // A message without quiz content is ignored without an error, unlike the two refusals above.
  h.coordinator().submitQuiz(plain, {}, "chat-quiz", cloud);
  EXPECT_FALSE(h.coordinator().isRunning("chat-quiz"));
  EXPECT_EQ(h.coordinator().lastError(), std::nullopt);
  // None of the three calls may leave a feedback record behind.
  EXPECT_FALSE(feedback());
}

}  // namespace
}  // namespace corvane::chatrun::testing

#include <condition_variable>

namespace corvane::chatrun::testing {
namespace {

TEST(ChatRunWorkflow, AWorkflowTheLocalBackendCannotServeFailsAtOnceAsTheRunsError) {
  ChatRunHarness h;
  h.createChat("chat-wf");
  // The entry must be there before submit, because it is what sends this chat to the backend's
  // workflow and not to the local model. No handler for executeWorkflow is registered here, so the
  // call fails.
  h.coordinator().workflowChats()["chat-wf"] = WorkflowContext{"wf-1", 3};
  ASSERT_TRUE(h.coordinator().submit(ComposerSubmission::plainText("Start"), "chat-wf", h.model(), h.folder()));
  ASSERT_TRUE(h.waitForRuns(1));
  const auto messages = h.messagesOfChat("chat-wf");
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(stringAt(messages[0], "workflowId"), "wf-1");
  // The failed workflow is stored as fout, while the interrupted recovery elsewhere in these tests
  // is stored as error. Code that looks for failures has to know both.
  EXPECT_EQ(stringAt(messages[0], "status"), "fout");
  ASSERT_TRUE(h.coordinator().lastError());
  EXPECT_EQ(*h.coordinator().lastError(), ChatRunHarness::kFriendlyError);
  EXPECT_EQ(stringAt(messages[0], "response"), "");  // the raw error stays out of the record
  EXPECT_EQ(h.chatRequests(), 0u);  // the local model was never asked
  EXPECT_EQ(h.coordinator().liveRun("chat-wf"), nullptr);
  EXPECT_TRUE(h.workspace().started.empty());  // no tracker entry for the backend's run
}

TEST(ChatRunWorkflow, StopCancelsTheWorkflowCallAndTheRecordStaysStopped) {
  ChatRunHarness h;
  // The handler does not run on the test's thread, since it blocks while the test goes on. The
  // mutex guards the received data between the two.
  std::mutex mutex;
  std::optional<JSONValue> received;
  h.backend().localFunctions().registerHandler(
      "executeWorkflow", [&](const JSONValue& data, const backend::CallContext& context) {
        {
          std::lock_guard lock(mutex);
          received = data;
        }
        std::condition_variable_any wake;
        std::unique_lock lock(mutex);
        // The predicate is never true, so the wait ends on a stop request or after 30 seconds.
        // While waiting it gives up the mutex, which lets the test read what was received.
        wake.wait_for(lock, context.stop, std::chrono::seconds(30), [] { return false; });
        // Success is returned even after the stop, so a record that stays gestopt shows that this
        // late result did not overwrite it.
        return JSONValue::object({{"success", true}});
      });
  h.createChat("chat-wf2");
  // This context has no version, and the request must then leave workflowVersion out instead of
  // sending an empty value.
  h.coordinator().workflowChats()["chat-wf2"] = WorkflowContext{"wf-2", std::nullopt};
  ASSERT_TRUE(h.coordinator().submit(ComposerSubmission::plainText("Start"), "chat-wf2", h.model(), h.folder()));
  // Both conditions are needed: the handler must have been entered, and the coordinator must have
  // its live run to stop.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        std::lock_guard lock(mutex);
        return received.has_value() && h.coordinator().liveRun("chat-wf2") != nullptr;
      },
      10000));
  EXPECT_TRUE(h.coordinator().isRunning("chat-wf2"));
  {
    // The lock ends with this block, before stop is called. The woken handler has to take the
    // mutex again to leave its wait, and could not return if the test still held it.
    std::lock_guard lock(mutex);
    EXPECT_EQ(received->string("workflowId"), "wf-2");
    EXPECT_EQ(received->member("workflowVersion"), nullptr);
    EXPECT_EQ(received->flag("persistNativeChat"), true);
    EXPECT_EQ(received->member("medewerkerId"), nullptr);  // the harness user is no staff
  }
  h.coordinator().stop("chat-wf2", "user");
  // The cancelled call ends long before the 30 seconds are over, and the run is counted like any
  // other.
  ASSERT_TRUE(h.waitForRuns(1));
  EXPECT_EQ(h.coordinator().lastError(), std::nullopt);
  const auto messages = h.messagesOfChat("chat-wf2");
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(stringAt(messages[0], "status"), "gestopt");
  EXPECT_EQ(stringAt(messages[0], "stopReason"), "user");
}

}  // namespace
}  // namespace corvane::chatrun::testing

namespace corvane::chatrun::testing {
namespace {

TEST(ChatRunStop, AnOfflineRunIsStoppedInTheRuntimeStore) {
  ChatRunHarness h;
  const agent::AccountScope scope{ChatRunHarness::kUid, ChatRunHarness::kTenant, "production"};
  h.createChat("chat-online");
  ASSERT_TRUE(h.coordinator().submit(ComposerSubmission::plainText("Online"), "chat-online", h.model(), h.folder()));
  ASSERT_TRUE(h.waitForRuns(1));
  // The chat is saved in the local store first, after an online run has stored what offline work
  // needs. From then on its messages live there and not in the backend.
  h.store().saveLocalChat(scope, "offline-stop", {{"titel", "Offline"}}, false);
  h.script({ScriptedTurn::stalling()});
  // The online run has already made requests, so the test waits for one more than this number.
  const std::size_t before = h.chatRequests();
  ASSERT_TRUE(h.coordinator().submit(ComposerSubmission::plainText("Lang"), "offline-stop", h.model(), h.folder()));
  ASSERT_TRUE(QTest::qWaitFor([&] { return h.chatRequests() == before + 1; }, 10000));
  h.coordinator().stop("offline-stop", "user");
  ASSERT_TRUE(h.waitForRuns(2));
  // The notice is compared inside the wait, so a different notice shown earlier would not end it
  // too soon.
  ASSERT_TRUE(QTest::qWaitFor([&] { return h.coordinator().notice() == std::string(keys::kGenerationStopped); }, 10000));
  const auto messages = h.store().localChatMessages(scope, "offline-stop");
  ASSERT_EQ(messages.size(), 1u);
  const auto stored = chatmodel::recordData(messages[0]);
  // Status and reason are the same as for a backend record, so a stopped message reads alike in
  // both stores.
  EXPECT_EQ(stringAt(stored, "status"), "gestopt");
  EXPECT_EQ(stringAt(stored, "stopReason"), "user");
  EXPECT_TRUE(h.messagesOfChat("offline-stop").empty());  // nothing went to the backend
}

}  // namespace
}  // namespace corvane::chatrun::testing

#include "corvane/agent/model/function_tool.h"

namespace corvane::chatrun::testing {
namespace {

// A 1x1 PNG.
constexpr const char* kPixel =
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==";

// Stands in for a real image tool and ignores what the run selected, so it is offered in every run
// that uses it.
agent::AgentRunRequest::ToolList pictureTool(agent::ToolContext&, const app::ToolSelection&) {
  return {std::make_shared<agent::FunctionTool>(
      agent::ToolDefinition{"make_picture", "Makes pictures.", JSONValue::object({{"type", "object"}})},
      agent::ToolKind::repeatable, [](const JSONValue&, agent::ToolContext& context) {
        // The middle image is not valid base64 and the last has no type and no name. The first and
        // the last must both be stored, so missing details are allowed but unreadable data is not.
        context.emitEvent(agent::AgentEvent::image(
            {agent::GeneratedImage{kPixel, "image/png", "een.png"}, agent::GeneratedImage{"!!geen base64", "", ""},
             agent::GeneratedImage{kPixel, "", ""}},
            std::string("beeld-model"), std::string("Beeldmodel")));
        return agent::ToolOutput::text("Twee beelden gemaakt.");
      })};
}

TEST(ChatRunImages, GeneratedImagesBecomeTheUsersFilesAndAreNotedInTheMessage) {
  ChatRunHarness h(false, pictureTool);
  h.createChat("chat-pic");
  // The first turn calls the tool, which emits the images during the run. The second turn ends the
  // run with an ordinary answer.
  h.script({ScriptedTurn::tool(JSONValue::object({{"name", "make_picture"}, {"arguments", JSONValue::object()}})),
            ScriptedTurn::answer("Hier zijn ze.")});
  ASSERT_TRUE(h.coordinator().submit(ComposerSubmission::plainText("Teken"), "chat-pic", h.model(), h.folder()));
  ASSERT_TRUE(h.waitForRuns(1));
  const auto record = h.messagesOfChat("chat-pic").at(0);
  EXPECT_EQ(stringAt(record, "status"), "afgerond");
  // A run that made images changes the kind of the message and records the image model apart from
  // the model that wrote the answer.
  EXPECT_EQ(stringAt(record, "type"), "beeld");
  EXPECT_EQ(stringAt(record, "beeldModelIdentifier"), "beeld-model");
  EXPECT_EQ(stringAt(record, "beeldLabel"), "Beeldmodel");
  const auto* images = record.at("beelden").arrayValue();
  ASSERT_NE(images, nullptr);
  ASSERT_EQ(images->size(), 2u);  // the one that did not decode is left out
  for (const auto& image : *images) {
    ASSERT_NE(image.stringValue(), nullptr);
    // An entry has the form bestanden/ followed by an id. Cutting off the prefix gives the id,
    // with which the file's document is looked up, so a reference without a document fails the
    // test.
    const std::string id = image.stringValue()->substr(std::string("bestanden/").size());
    EXPECT_TRUE(h.backend().database().get(backend::DocumentPath::fromSegments({"bestanden", id})).exists()) << id;
  }
}

}  // namespace
}  // namespace corvane::chatrun::testing

namespace corvane::chatrun::testing {
namespace {

TEST(ChatRunImages, ARunThatMayMakeImagesIsOfferedTheChatsEarlierImages) {
  // Declared before the harness, because its tool callback captures both by reference. Locals are
  // destroyed in reverse order, so these outlive it.
  std::mutex mutex;
  std::vector<integrations::ImageGenerationSources> offered;
  ChatRunHarness h(false, [&](agent::ToolContext& context, const app::ToolSelection& selection) {
    {
      std::lock_guard lock(mutex);
      // The selection is noted when the tools for a run are put together, before that run has made
      // an image. With one call per run this gives two entries.
      offered.push_back(selection.imageSources);
    }
    return pictureTool(context, selection);
  });
  h.createChat("chat-src");
  h.script({ScriptedTurn::tool(JSONValue::object({{"name", "make_picture"}, {"arguments", JSONValue::object()}})),
            ScriptedTurn::answer("Gemaakt.")});
  ASSERT_TRUE(h.coordinator().submit(ComposerSubmission::plainText("Teken"), "chat-src", h.model(), h.folder()));
  ASSERT_TRUE(h.waitForRuns(1));

  auto next = ComposerSubmission::plainText("Maak er nog een");
  // This setting asks for image tools in the second run, and with it the chat's earlier images are
  // looked up.
  next.toolSettings = JSONValue::object({{"generate_images", true}});
  h.script({ScriptedTurn::answer("Goed.")});
  ASSERT_TRUE(h.coordinator().submit(next, "chat-src", h.model(), h.folder()));
  ASSERT_TRUE(h.waitForRuns(2));
  std::lock_guard lock(mutex);
  ASSERT_EQ(offered.size(), 2u);
  EXPECT_TRUE(offered[0].previouslyGeneratedImages.empty());  // no image tool asked for: nothing read
  // The first run stored two of the tool's three images, so two are offered here.
  ASSERT_EQ(offered[1].previouslyGeneratedImages.size(), 2u);
  // The paths must lie in the folder of the signed-in user within the tenant, so no other
  // account's images can be among them.
  const std::string prefix = std::string("tenantDocs/") + ChatRunHarness::kTenant + "/userDocs/" + ChatRunHarness::kUid + "/";
  for (const auto& path : offered[1].previouslyGeneratedImages) EXPECT_TRUE(path.starts_with(prefix)) << path;
}

}  // namespace
}  // namespace corvane::chatrun::testing

#include <future>

#include "corvane/core/ui_dispatcher.h"

namespace corvane::chatrun::testing {
namespace {

TEST(ChatRunCommands, DenyingACommandTheManagerRunsAnswersThroughTheManagerOnly) {
  // The last argument gives this harness a command manager, unlike the test where a decision is
  // kept for later.
  ChatRunHarness h(false, {}, true);
  commands::CommandRequest request;
  request.scope = agent::ChatScope{{ChatRunHarness::kUid, ChatRunHarness::kTenant, "production"}, "chat-deny"};
  request.chatberichtId = "m-1";
  request.workspace = std::filesystem::canonical(h.folder()).string();
  request.command = "echo nee";
  request.timeoutSeconds = 30;
  // Its events reach the coordinator as the window's host hands them on.
  auto* coordinator = &h.coordinator();
  // The call to run blocks until the command is decided, so it gets a thread of its own. The
  // test's thread keeps the event loop going and gives the decision.
  auto done = std::async(std::launch::async, [&] {
    return h.commands()->run(request, commands::CommandRunPlan{}, h.approvals(),
                             [coordinator](const agent::CommandEvent& event) {
                               // The manager's callback is not on the UI thread, so the event is
                               // posted there. It is captured by value, because the posted
                               // function runs after the callback has returned.
                               core::postToUi([coordinator, event] { coordinator->applyCommandEvent(event, "chat-deny"); });
                             },
                             nullptr, nullptr, false, std::nullopt);
  });
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        // The chat has no entry until its first event is handled, so the lookup is checked before
        // the last command is read.
        const auto it = h.coordinator().commands().find("chat-deny");
        return it != h.coordinator().commands().end() && !it->second.empty() &&
               it->second.back().status == agent::CommandStatus::approval;
      },
      10000));
  // A copy is taken, since later events change the listed command in place and the decision should
  // be given with the card as it was shown.
  const agent::DesktopCommand card = h.coordinator().commands().at("chat-deny").back();
  h.coordinator().decideCommand(card, false);
  // This blocks the UI thread until run returns, so events posted meanwhile are not handled yet.
  // The wait for the denied status further down lets the event loop deliver them.
  const auto result = done.get();
  EXPECT_EQ(result.status, agent::CommandStatus::denied);
  EXPECT_EQ(h.approvals().earlyAnswerCount(), 0u);  // never reached the approval center
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return h.coordinator().commands().at("chat-deny").back().status == agent::CommandStatus::denied; }, 10000));
  // The denial updates the listed command and adds no second one. With it the chat stops waiting,
  // which is the last thing the workspace is told.
  EXPECT_EQ(h.coordinator().commands().at("chat-deny").size(), 1u);
  EXPECT_EQ(h.workspace().waiting.back(), (std::pair<std::string, bool>{"chat-deny", false}));
}

}  // namespace
}  // namespace corvane::chatrun::testing
