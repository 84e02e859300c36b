/*
 * Checks what a chat started from a library item, an assistant or a workflow, passes on to its
 * runs. Each test remembers an AssistantChatContext for a chat id, submits a prompt or quiz, and
 * compares the chat's records with what the model server, the tool source or the backend function
 * received. Assistant chats run locally with the item's prompt and settings, while workflow chats
 * go to the backend function executeWorkflow. The item must be remembered before the submit, since
 * the run takes its settings from there.
 */
#include <QTest>
#include <gtest/gtest.h>

#include <mutex>

#include "chat_run_harness.h"
#include "corvane/backend/document_value.h"
#include "corvane/files/file_tools.h"

namespace corvane::chatrun::testing {
namespace {

using backend::DocumentData;
using backend::DocumentValue;
using core::JSONValue;

// An absent field reads as "<missing>" and an empty one as "", so a comparison with "" also proves
// that the field was written.
std::string text(const DocumentData& data, const char* key) {
  const auto it = data.find(key);
  return it != data.end() && it->second.stringValue() ? *it->second.stringValue() : std::string("<missing>");
}

// A missing field and an empty array both give an empty list, and elements that are not text are
// dropped.
std::vector<std::string> strings(const DocumentData& data, const char* key) {
  std::vector<std::string> out;
  const auto it = data.find(key);
  if (it == data.end() || it->second.arrayValue() == nullptr) return out;
  for (const auto& element : *it->second.arrayValue()) {
    if (element.stringValue()) out.push_back(*element.stringValue());
  }
  return out;
}

// Leaves toolSettings unset, so each test decides for itself whether the item has a say in the
// tool choice.
AssistantChatContext assistant() {
  AssistantChatContext item;
  item.kind = AssistantChatContext::Kind::assistant;
  item.recordID = "assistent-1";
  item.systemPrompt = "Je bent de geschiedenisassistent van de school.";
  item.fileNames = {"tijdvakken.pdf"};
  item.imageModel = "beeld-model-2";
  return item;
}

TEST(ChatRunLibraryItem, AnAssistantChatRunsWithTheItemsPromptFilesAndImageModel) {
  // The tool source holds references to these two variables. They are declared before the harness,
  // so they outlive the coordinator that keeps the callback. The mutex covers a callback that runs
  // on another thread than the test.
  std::mutex mutex;
  std::optional<std::string> imageModel;
  ChatRunHarness h(false, [&](agent::ToolContext&, const app::ToolSelection& selection) {
    std::lock_guard lock(mutex);
    // The tool source is the point where the run's selection becomes visible, so the image model
    // is caught here and compared after the run.
    imageModel = selection.imageSources.beeldModelIdentifier;
    return files::FileTools::tools(selection.hasWorkspace, selection.planMode, false);
  });
  h.createChat("chat-assist");
  h.assistantChats().remember("chat-assist", assistant());
  h.script({ScriptedTurn::answer("Over de Romeinen.")});
  auto submission = ComposerSubmission::plainText("Vertel over Rome");
  // Image generation is switched on by the prompt, as the item brings no tool settings of its own.
  submission.toolSettings = JSONValue::object({{"generate_images", "enabled"}});
  ASSERT_TRUE(h.coordinator().submit(submission, "chat-assist", h.model(), h.folder()));
  ASSERT_TRUE(h.waitForRuns(1));
  const auto messages = h.messagesOfChat("chat-assist");
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(text(messages[0], "status"), "afgerond");
  EXPECT_EQ(text(messages[0], "systeemPrompt"), "Je bent de geschiedenisassistent van de school.");
  EXPECT_EQ(strings(messages[0], "bestandsNamen"), (std::vector<std::string>{"tijdvakken.pdf"}));
  const auto bodies = h.chatRequestBodies();
  ASSERT_FALSE(bodies.empty());
  // The record shows which prompt was saved; this shows that the model received it too.
  EXPECT_NE(systemText(bodies[0]).find("Je bent de geschiedenisassistent"), std::string::npos);
  std::lock_guard lock(mutex);
  EXPECT_EQ(imageModel, std::optional<std::string>("beeld-model-2"));
}

// The tool modes the run's tool choice applies: the generation policy's;
// when it names none, the prompt's own; without those, the assistant's.
TEST(ChatRunLibraryItem, TheToolChoiceTakesThePolicysThePromptsOrElseTheItemsToolSettings) {
  struct Case {
    const char* name;
    JSONValue limits;      // the limits record's "toolSettings" (the policy's), null for none
    JSONValue submission;  // the prompt's
    std::string expected;  // the tool switched on in the selection
  };
  // Each row adds a stronger source, while the item asks for internet_search in all of them. In
  // "policy" all three sources speak: the policy says detect_ai, the prompt get_weather, the item
  // internet_search, and detect_ai alone must remain.
  const std::vector<Case> cases = {
      {"item", JSONValue(), JSONValue::object(), "internet_search"},
      {"prompt", JSONValue(), JSONValue::object({{"get_weather", "enabled"}}), "get_weather"},
      {"policy", JSONValue::object({{"detect_ai", "enabled"}}), JSONValue::object({{"get_weather", "enabled"}}), "detect_ai"},
  };
  // A new harness for each row keeps the limits record and the chat of one row out of the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::mutex mutex;
    JSONValue seen;
    ChatRunHarness h(false, [&](agent::ToolContext&, const app::ToolSelection& selection) {
      std::lock_guard lock(mutex);
      seen = selection.toolSettings;
      return files::FileTools::tools(selection.hasWorkspace, selection.planMode, false);
    });
    // A null means that no limits record is made at all, which is not the same as a record with
    // empty tool settings.
    if (!c.limits.isNull()) h.putLimits(JSONValue::object({{"toolSettings", c.limits}}));
    h.createChat("chat-assist");
    AssistantChatContext item = assistant();
    item.toolSettings = JSONValue::object({{"internet_search", "enabled"}});
    h.assistantChats().remember("chat-assist", item);
    h.script({ScriptedTurn::answer("Klaar.")});
    auto submission = ComposerSubmission::plainText("Zoek het op");
    submission.toolSettings = c.submission;
    ASSERT_TRUE(h.coordinator().submit(submission, "chat-assist", h.model(), h.folder()));
    ASSERT_TRUE(h.waitForRuns(1));
    std::lock_guard lock(mutex);
    // seen starts as null, so this also fails when the tool source was not called.
    ASSERT_TRUE(seen.isObject()) << seen.jsonString();
    // One entry proves that the winning source replaces the others and is not merged with them.
    EXPECT_EQ(seen.objectValue()->size(), 1u) << seen.jsonString();
    EXPECT_EQ(seen.string(c.expected), std::optional<std::string>("enabled")) << seen.jsonString();
  }
}

// Nothing but the chat id tells the coordinator that this chat is offline: the workspace is not in
// offline mode and no chat record exists. "chat-x" has no item because none was remembered for it.
TEST(ChatRunLibraryItem, AnOfflineChatIgnoresACachedItem) {
  ChatRunHarness h;
  h.assistantChats().remember("offline-x", assistant());
  EXPECT_FALSE(h.coordinator().libraryItem("offline-x"));
  EXPECT_TRUE(h.coordinator().libraryItem("chat-x") == std::nullopt);
}

// Follows one workflow request to both of its ends: the message record in the chat and the data
// that executeWorkflow receives. Both must name the same workflow and version.
TEST(ChatRunLibraryItem, TheFirstRequestOfAWorkflowItemGoesToTheBackendWithTheItemsWorkflow) {
  ChatRunHarness h;
  std::mutex mutex;
  std::optional<JSONValue> received;
  // Stands in for the workflow service. It keeps the request for the checks below and reports
  // success without producing an answer.
  h.backend().localFunctions().registerHandler("executeWorkflow", [&](const JSONValue& data, const backend::CallContext&) {
    std::lock_guard lock(mutex);
    received = data;
    return JSONValue::object({{"success", true}});
  });
  h.createChat("chat-flow");
  AssistantChatContext item;
  item.kind = AssistantChatContext::Kind::workflow;
  item.recordID = "wf-item";
  item.workflowVersion = 4;
  item.fileNames = {"opdracht.pdf"};
  h.assistantChats().remember("chat-flow", item);
  ASSERT_TRUE(h.coordinator().submit(ComposerSubmission::plainText("Start de opdracht"), "chat-flow", h.model(),
                                     h.folder()));
  ASSERT_TRUE(h.waitForRuns(1));
  EXPECT_EQ(h.chatRequests(), 0u);  // no local run
  EXPECT_EQ(h.coordinator().lastError(), std::nullopt);
  const auto messages = h.messagesOfChat("chat-flow");
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(text(messages[0], "workflowId"), "wf-item");
  EXPECT_EQ(messages[0].at("workflowVersion").numberValue(), std::optional<double>(4));
  std::lock_guard lock(mutex);
  ASSERT_TRUE(received);
  EXPECT_EQ(received->string("workflowId"), "wf-item");
  EXPECT_EQ(received->member("workflowVersion")->numberValue(), 4);
  EXPECT_EQ(received->string("prompt"), "Start de opdracht");
  // The call carries the id of the chat's message, which ties the backend's work to the record
  // already in the chat.
  EXPECT_EQ(received->string("chatberichtId"), text(messages[0], "id"));
  ASSERT_NE(received->member("bestandsNamen"), nullptr);
  EXPECT_EQ(*received->member("bestandsNamen"), JSONValue::array({JSONValue("opdracht.pdf")}));
}

TEST(ChatRunLibraryItem, AFailedFirstWorkflowRequestMarksTheRecordAndShowsTheError) {
  ChatRunHarness h;  // the local backend serves no workflows
  h.createChat("chat-flow-x");
  AssistantChatContext item;
  item.kind = AssistantChatContext::Kind::workflow;
  // No workflowVersion is set, and the record must then lack the field altogether instead of
  // holding a zero or a null.
  item.recordID = "wf-x";
  h.assistantChats().remember("chat-flow-x", item);
  ASSERT_TRUE(h.coordinator().submit(ComposerSubmission::plainText("Start"), "chat-flow-x", h.model(), h.folder()));
  // A failed request counts as an ended run as well, so the wait returns without running into its
  // timeout.
  ASSERT_TRUE(h.waitForRuns(1));
  const auto record = h.messagesOfChat("chat-flow-x").at(0);
  EXPECT_EQ(text(record, "status"), "fout");
  EXPECT_EQ(text(record, "workflowId"), "wf-x");
  EXPECT_EQ(record.find("workflowVersion"), record.end());
  // The user reads the friendly text; the raw error is not written into
  // the message.
  ASSERT_TRUE(h.coordinator().lastError());
  EXPECT_EQ(*h.coordinator().lastError(), ChatRunHarness::kFriendlyError);
  // The field exists and is empty; "<missing>" would fail here.
  EXPECT_EQ(text(record, "response"), "");
  // A later prompt of the same chat fails the same way.
  ASSERT_TRUE(h.coordinator().submit(ComposerSubmission::plainText("Nog een keer"), "chat-flow-x", h.model(),
                                     h.folder()));
  ASSERT_TRUE(h.waitForRuns(2));
  const auto later = h.messagesOfChat("chat-flow-x");
  // The failure does not block the chat: the second prompt gets its own record, and both end as
  // "fout".
  ASSERT_EQ(later.size(), 2u);
  for (const auto& message : later) EXPECT_EQ(text(message, "status"), "fout") << text(message, "prompt");
}

// Separates three situations that all lack a prompt text: no item, an item whose prompt is empty,
// and an item without a prompt. Only the first falls back to the user's default prompt.
struct QuizPromptCase {
  const char* name;
  std::optional<std::string> itemPrompt;  // outer none: no item
  bool haveItem;
  bool defaultPrompt;  // the user's default prompt is sent
};

class ChatRunQuizPromptTest : public ::testing::TestWithParam<QuizPromptCase> {};

TEST_P(ChatRunQuizPromptTest, AQuizOfAnItemsChatAnswersWithTheItemsPromptEvenWhenEmpty) {
  ChatRunHarness h;
  h.createChat("chat-q");
  if (GetParam().haveItem) {
    AssistantChatContext item;
    item.systemPrompt = GetParam().itemPrompt;
    h.assistantChats().remember("chat-q", item);
  }
  chatmodel::ChatMessage quiz;
  quiz.id = "quiz-p";
  quiz.quizJSON = R"({"pages":[{"elements":[{"name":"q1","type":"text","title":"Jaartal?"}]}]})";
  // The quiz message is written by hand with the same kind of chat reference that messagesOfChat
  // queries for. The chat therefore holds two messages after the submit, the quiz and the feedback
  // on it.
  h.records().create("chatberichten", quiz.id,
                     foundation::RecordFields{{"prompt", "Maak een quiz"}, {"status", "afgerond"},
                                              {"chat", DocumentValue(backend::DocumentReference{
                                                           h.records().database("chats").name(), "chats/chat-q"})}});
  // A cloud model makes the turn go through the backend's generateAIResponse, which the harness
  // answers from the same script.
  chatmodel::DesktopModel cloud;
  cloud.identifier = "gpt-test";
  cloud.provider = "OpenAI";
  h.script({ScriptedTurn::answer("Goed.")});
  h.coordinator().submitQuiz(quiz, {{"q1", chatmodel::QuizAnswer::text("1648")}}, "chat-q", cloud);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !h.coordinator().isRunning("chat-q"); }, 20000));
  std::optional<DocumentData> feedback;
  for (const auto& record : h.messagesOfChat("chat-q")) {
    // The feedback's id is not known beforehand, so it is found as the message that is not the
    // quiz.
    if (text(record, "id") != quiz.id) feedback = record;
  }
  ASSERT_TRUE(feedback);
  const std::string sent = text(*feedback, "systeemPrompt");
  if (GetParam().defaultPrompt) {
    // A search is enough here, because the default prompt may be one part of a longer system
    // prompt.
    EXPECT_NE(sent.find("Antwoord in het Nederlands."), std::string::npos) << sent;
  } else {
    // Compares the whole text, so nothing may be added to an item's prompt. For
    // "ItemWithoutPrompt" value_or turns the missing prompt into "", and the record must hold that
    // empty text.
    EXPECT_EQ(sent, GetParam().itemPrompt.value_or(""));
  }
}

// The rows cover each way an item can be present or absent. The last two expect the same empty
// prompt but reach it differently, one from an empty string and one from std::nullopt.
INSTANTIATE_TEST_SUITE_P(
    Prompts, ChatRunQuizPromptTest,
    ::testing::Values(QuizPromptCase{"NoItem", std::nullopt, false, true},
                      QuizPromptCase{"ItemPrompt", std::string("Je bent de quizmeester."), true, false},
                      QuizPromptCase{"EmptyItemPrompt", std::string(), true, false},
                      QuizPromptCase{"ItemWithoutPrompt", std::nullopt, true, false}),
    [](const ::testing::TestParamInfo<QuizPromptCase>& c) { return std::string(c.param.name); });

}  // namespace
}  // namespace corvane::chatrun::testing
