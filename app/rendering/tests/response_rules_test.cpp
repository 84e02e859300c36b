/*
 * Tests the rules that decide what a message shows and which actions it offers. They are plain
 * functions over a message, an optional live run and a context, so no view is needed.
 * responseLayout picks the main content, footer, reasoning, quiz and workflow cards;
 * responseActions works out a set of flags, from which actionBarItems and contextMenuItems build
 * their ordered lists. Large tables cover the combinations, and the tests after them take up
 * single rules, limits on length, version labels and the permission to delete.
 */
#include <gtest/gtest.h>

#include "rendering/response_rules.h"

namespace corvane::rendering {
namespace {

using chatmodel::ChatMessage;
using Main = ResponseLayout::Main;

// Starts from a message that has everything an ordinary answer needs, so that a case has to spell
// out just what differs. The label, model and prompt are filled because some rules depend on them.
ChatMessage message(std::string status, std::string response = "An answer", std::string type = "tekst") {
  ChatMessage m;
  m.id = "m1";
  m.prompt = "Explain";
  m.status = std::move(status);
  m.response = std::move(response);
  m.type = std::move(type);
  m.label = "Model A";
  m.modelIdentifier = "model-a";
  return m;
}

// --- Run states --------------------------------------------------------------

struct StateCase {
  const char* name;
  ChatMessage message;
  // Empty when no run is going on; the test then passes a null pointer, which is how
  // responseLayout learns that the stored message is all there is.
  std::optional<LiveAnswer> live;
  Main main;
  bool footer;
  bool actionBar;
  // The translation key of the notice under a stopped answer; an empty string means no notice.
  const char* stopKey;
};

// Takes an optional because a stopped message may carry no reason at all, and that case has a row
// of its own.
ChatMessage stopped(std::optional<std::string> reason) {
  ChatMessage m = message("gestopt");
  m.stopReason = std::move(reason);
  return m;
}

class RunStates : public ::testing::TestWithParam<StateCase> {};

TEST_P(RunStates, ShowWhatTheStateAsks) {
  const StateCase& c = GetParam();
  const ResponseLayout layout = responseLayout(c.message, c.live ? &*c.live : nullptr, {"chat1", true});
  EXPECT_EQ(layout.main, c.main);
  EXPECT_EQ(layout.showsFooter, c.footer);
  EXPECT_EQ(layout.showsActionBar, c.actionBar);
  EXPECT_EQ(layout.stopKey, c.stopKey);
}

// A live run hides footer and action bar, and its own text is shown unless it belongs to a
// workflow. A pending message without a live run does get the footer, but no action bar. "error"
// and "fout" lead to the same error display. Two stop reasons have their own notice; other reasons
// and a missing one share the status notice. An unknown status still shows the answer, but without
// the action bar.
INSTANTIATE_TEST_SUITE_P(
    Table, RunStates,
    ::testing::Values(
        StateCase{"LiveRun", message("streaming", ""), LiveAnswer{false, "so far", "", {}, false}, Main::LiveText,
                  false, false, ""},
        StateCase{"LiveRunWithoutText", message("streaming", ""), LiveAnswer{}, Main::Nothing, false, false, ""},
        StateCase{"LiveWorkflowShowsTheRecord", message("verwerken", ""), LiveAnswer{true, "x", "", {}, false},
                  Main::Generating, false, false, ""},
        StateCase{"PendingWithoutText", message("initialiseren", ""), std::nullopt, Main::Generating, true, false, ""},
        StateCase{"PendingWithText", message("processing_tools", "partial"), std::nullopt, Main::Answer, true, false,
                  ""},
        StateCase{"Finished", message("afgerond"), std::nullopt, Main::Answer, true, true, ""},
        StateCase{"Feedback", message("feedback"), std::nullopt, Main::Answer, true, true, ""},
        StateCase{"Failed", message("error", "Boom"), std::nullopt, Main::Error, true, true, ""},
        StateCase{"FailedAtTheBackend", message("fout", ""), std::nullopt, Main::Error, true, true, ""},
        StateCase{"GoalPaused", stopped("goal_paused"), std::nullopt, Main::Answer, true, true,
                  "DESKTOP_PARITY_POLISH.GOAL_PAUSED_MESSAGE"},
        StateCase{"ToolCallLimit", stopped("tool_call_limit"), std::nullopt, Main::Answer, true, true,
                  "MESSAGE.GENERATION_STOPPED"},
        StateCase{"StoppedOtherReason", stopped("user"), std::nullopt, Main::Answer, true, true,
                  "MESSAGE.GENERATION_STOPPED_STATUS"},
        StateCase{"StoppedNoReason", stopped(std::nullopt), std::nullopt, Main::Answer, true, true,
                  "MESSAGE.GENERATION_STOPPED_STATUS"},
        StateCase{"UnknownStatus", message("weird"), std::nullopt, Main::Answer, true, false, ""}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(ResponseLayout, ErrorWithoutTextUsesTheGenericText) {
  const auto layout = responseLayout(message("error", ""), nullptr, {});
  EXPECT_EQ(layout.errorKey, "CHAT.GENERIC_ERROR");
  // The message's own text is preferred; the generic key is the fallback for an empty one.
  EXPECT_EQ(responseLayout(message("error", "Quota"), nullptr, {}).text, "Quota");
}

TEST(ResponseLayout, PlanTakesThePlaceOfTheAnswer) {
  // The status is an error on purpose: the plan card wins even over the error display.
  ChatMessage m = message("error", "x");
  m.plan = agent::AgentPlan{};
  const auto last = responseLayout(m, nullptr, {"c", true});
  EXPECT_EQ(last.main, Main::PlanCard);
  EXPECT_TRUE(last.planInteractive);
  // A plan can be acted on in the last message alone, and not while a live run is passed, even one
  // that holds nothing.
  EXPECT_FALSE(responseLayout(m, nullptr, {"c", false}).planInteractive);
  LiveAnswer live;
  EXPECT_FALSE(responseLayout(m, &live, {"c", true}).planInteractive);
  // A live plan shows even when the record has none.
  live.hasPlan = true;
  EXPECT_EQ(responseLayout(message("streaming", ""), &live, {}).main, Main::PlanCard);
}

TEST(ResponseLayout, QuizShowsAndLocks) {
  ChatMessage m = message("afgerond", "{\"pages\":[]}", "quiz");
  // The quiz text equals the response, which is what keeps the raw JSON from being shown as an
  // answer above the quiz.
  m.quizJSON = m.response;
  m.quiz = chatmodel::NativeQuiz{};
  auto layout = responseLayout(m, nullptr, {"chat1", true});
  EXPECT_EQ(layout.answer, ResponseLayout::Answer::None);  // the answer is the quiz text itself
  EXPECT_TRUE(layout.showsQuiz);
  EXPECT_FALSE(layout.quizDisabled);
  // Three separate reasons lock the quiz: an offline chat, and the third and the fourth field of
  // the context, of which the fourth says that the chat runs.
  EXPECT_TRUE(responseLayout(m, nullptr, {"offline-1", true}).quizDisabled);
  EXPECT_TRUE(responseLayout(m, nullptr, {"chat1", true, true}).quizDisabled);
  EXPECT_TRUE(responseLayout(m, nullptr, {"chat1", true, false, true}).quizDisabled);
}

TEST(ResponseLayout, ReasoningAndNotes) {
  ChatMessage m = message("afgerond");
  m.reasoning = "thinking";
  // A step of kind note is enough to bring up the work log, which does not count as running
  // without a live run.
  agent::AgentTimelineStep note;
  note.kind = agent::AgentTimelineStep::Kind::note;
  m.steps.push_back(note);
  auto layout = responseLayout(m, nullptr, {});
  EXPECT_TRUE(layout.showsReasoning);
  EXPECT_EQ(layout.reasoningKey, "MESSAGE.MODEL_REASONING");
  EXPECT_TRUE(layout.showsWorkLog);
  EXPECT_FALSE(layout.workLogRunning);
  // During a live run its reasoning replaces the stored one, and the heading changes from the
  // finished to the thinking form.
  LiveAnswer live{false, "", "live thoughts", {}, false};
  layout = responseLayout(m, &live, {});
  EXPECT_EQ(layout.reasoning, "live thoughts");
  EXPECT_EQ(layout.reasoningKey, "MESSAGE.MODEL_IS_THINKING");
  EXPECT_FALSE(layout.showsWorkLog);  // the live run's steps, which hold no note
  // The stored reasoning is still there, but a message of a workflow does not show it.
  m.workflowId = "w";
  EXPECT_FALSE(responseLayout(m, nullptr, {}).showsReasoning);
}

TEST(ResponseLayout, WorkflowCardsOnTheLastMessageOnly) {
  ChatMessage m = message("afgerond");
  chatmodel::WorkflowStepInfo step;
  step.type = "question";
  // A step that waits for the user gives a card, and interruptKind decides which one.
  step.isHitl = true;
  step.interruptKind = "continue";
  m.workflowSteps.push_back(step);
  EXPECT_EQ(responseLayout(m, nullptr, {"c", true}).workflowCard, ResponseLayout::WorkflowCard::Continue);
  EXPECT_EQ(responseLayout(m, nullptr, {"c", false}).workflowCard, ResponseLayout::WorkflowCard::None);
  m.workflowSteps.back().interruptKind = "approval";
  EXPECT_EQ(responseLayout(m, nullptr, {"c", true}).workflowCard, ResponseLayout::WorkflowCard::Approval);
  // With no kind set, the step type "end" brings up the end card in place of a workflow card.
  m.workflowSteps.back().interruptKind.reset();
  m.workflowSteps.back().type = "end";
  const auto end = responseLayout(m, nullptr, {"c", true});
  EXPECT_TRUE(end.showsEndCard);
  EXPECT_EQ(end.workflowCard, ResponseLayout::WorkflowCard::None);  // waiting for input, but not "continue"
}

// --- Actions -----------------------------------------------------------------

struct ActionCase {
  const char* name;
  ChatMessage message;
  ActionContext context;
  // Filled by position in the rows, so the order of the fields in ResponseActions and the column
  // heading above the table have to stay in step.
  ResponseActions expected;
};

// Works on its own copy and returns it, so that a table row can change a fresh message in place
// without a named variable.
ChatMessage with(ChatMessage m, const std::function<void(ChatMessage&)>& change) {
  change(m);
  return m;
}

// In order: last message, speech available, basic, model available, chat running. Rows that use it
// differ from each other in the message alone.
const ActionContext kFull{true, true, false, true, false};

class ActionAvailability : public ::testing::TestWithParam<ActionCase> {};

// Compares the whole set at once, so an action that appears without being asked for fails the row
// too. A stopped answer can be copied and read aloud but not annotated or exported. A message that
// is not the last loses regenerate, and a running chat also switches the menu off.
TEST_P(ActionAvailability, Matrix) {
  EXPECT_EQ(responseActions(GetParam().message, GetParam().context), GetParam().expected);
}

//                       copy   annot  source read   export regen  goal   versions scroll menuEnabled
INSTANTIATE_TEST_SUITE_P(
    Matrix, ActionAvailability,
    ::testing::Values(
        ActionCase{"FinishedText", message("afgerond"), kFull, {true, true, false, true, true, true, false, false, false, true}},
        ActionCase{"Stopped", message("gestopt"), kFull, {true, false, false, true, false, true, false, false, false, true}},
        ActionCase{"Error", message("error", "x"), kFull, {false, false, false, false, false, true, false, false, false, true}},
        ActionCase{"Feedback", message("feedback"), kFull, {false, false, false, false, false, true, false, false, false, true}},
        ActionCase{"Pending", message("streaming"), kFull, {false, false, false, false, false, false, false, false, false, true}},
        ActionCase{"EmptyResponse", message("afgerond", ""), kFull, {false, false, false, true, false, true, false, false, false, true}},
        ActionCase{"ImageAnswer", message("afgerond", "x", "beeld"), kFull, {false, false, false, false, false, false, false, false, false, true}},
        ActionCase{"QuizAnswer", message("afgerond", "x", "quiz"), kFull, {false, false, false, true, false, true, false, false, false, true}},
        ActionCase{"Workflow", with(message("afgerond"), [](ChatMessage& m) { m.workflowId = "w"; }), kFull,
                   {true, false, false, true, true, false, false, false, false, true}},
        ActionCase{"Sources", with(message("afgerond"), [](ChatMessage& m) { m.internetURLs = {"https://a"}; }), kFull,
                   {true, true, true, true, true, true, false, false, false, true}},
        ActionCase{"NotLast", message("afgerond"), {false, true, false, true, false},
                   {true, true, false, true, true, false, false, false, false, true}},
        ActionCase{"NoSpeechBasicNoModel", message("afgerond"), {true, false, true, false, false},
                   {true, true, false, false, false, false, false, false, false, true}},
        ActionCase{"Running", message("afgerond"), {true, true, false, true, true},
                   {true, true, false, true, true, false, false, false, false, false}},
        ActionCase{"Goal", with(message("afgerond"), [](ChatMessage& m) { m.deepAgent = agent::CheckpointMetadata{}; }), kFull,
                   {true, true, false, true, true, true, true, false, false, true}},
        ActionCase{"GoalNeedsPrompt", with(message("afgerond"), [](ChatMessage& m) {
                     m.deepAgent = agent::CheckpointMetadata{};
                     // Same message as in Goal but without a prompt: setAsGoal drops out and the
                     // other flags stay the same.
                     m.prompt.clear();
                   }), kFull, {true, true, false, true, true, true, false, false, false, true}},
        ActionCase{"Versions", with(message("afgerond"), [](ChatMessage& m) {
                     // One finished earlier answer already turns the versions flag on, as
                     // BarAndMenuOrder shows with a single one.
                     m.versions.push_back({"v1", "model-a", "Model A", "Older answer", std::nullopt, "afgerond", {}, std::nullopt});
                     // Has the same text as the current answer, which is the default of message().
                     m.versions.push_back({"v2", "model-a", "Model A", "An answer", std::nullopt, "afgerond", {}, std::nullopt});
                     m.versions.push_back({"v3", "model-b", "Model B", "Other", std::nullopt, "error", {}, std::nullopt});
                   }), kFull, {true, true, false, true, true, true, false, true, false, true}},
        ActionCase{"LongAnswer", message("afgerond", std::string(1501, 'a')), kFull,
                   {true, true, false, true, true, true, false, false, true, true}}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(ResponseActions, BarAndMenuOrder) {
  ChatMessage m = message("afgerond");
  m.internetURLs = {"https://a"};
  m.deepAgent = agent::CheckpointMetadata{};
  m.versions.push_back({"v1", "model-a", "Model A", "Older", std::nullopt, "afgerond", {}, std::nullopt});
  // Switches on everything but scrolling, so the two lists below show the full order. The bar and
  // the menu each have their own: "label" appears in the bar alone and "divider" in the menu
  // alone.
  const ResponseActions actions = responseActions(m, kFull);
  EXPECT_EQ(actionBarItems(m, actions), (std::vector<std::string>{"label", "sources", "copy", "annotate", "setAsGoal",
                                                                   "versions", "regenerate", "readAloud", "export"}));
  EXPECT_EQ(contextMenuItems(actions), (std::vector<std::string>{"copy", "annotate", "sources", "readAloud", "export",
                                                                 "divider", "regenerate", "versions", "setAsGoal"}));
  // Nothing else is set, so there is no group above the action for a divider to separate.
  ResponseActions none;
  none.setAsGoal = true;
  EXPECT_EQ(contextMenuItems(none), std::vector<std::string>{"setAsGoal"});  // no divider
}

TEST(ResponseActions, LongAnswerCountsNonEmptyLines) {
  std::string thirty, thirtyOne;
  // 30 lines of text with an empty line after each. The 30 empty ones do not count, so this sits
  // on the limit and one more line of text goes over it.
  for (int i = 0; i < 30; ++i) thirty += "line\n\n";
  thirtyOne = thirty + "one more";
  EXPECT_FALSE(isLongAnswer(thirty));
  EXPECT_TRUE(isLongAnswer(thirtyOne));
  EXPECT_FALSE(isLongAnswer(std::string(1500, 'x')));
  // Characters as the user sees them: 1500 accented letters of two code points.
  std::string accented;
  for (int i = 0; i < 1500; ++i) accented += "e\u0301";
  EXPECT_FALSE(isLongAnswer(accented));
  // Counted as in the whole text also where the characters are long: one
  // letter with thousands of marks, characters of two UTF-16 units, and a
  // character cut where a long text's first part would end.
  struct Case {
    std::string text;
    // The underscore is there because long is a keyword.
    bool long_;
  };
  std::string marked = "a";
  // The letter and its 7000 marks are one character. With 1499 more letters that makes 1500, which
  // is not long; with 1500 more it makes 1501, which is.
  for (int i = 0; i < 7000; ++i) marked += "\u0301";
  std::string faces;
  // 1500 characters but 3000 UTF-16 units, so a count of units would wrongly call this long.
  for (int i = 0; i < 1500; ++i) faces += "\U0001F600";
  std::string flags;
  for (int i = 0; i < 1501; ++i) flags += "\U0001F1F3\U0001F1F1";  // a flag of two regional letters
  // A flag takes 8 bytes in UTF-8, two letters of 4 each. Cutting at 1500 * 8 = 12000 bytes
  // therefore keeps 1500 whole flags and drops the last one without splitting it.
  const std::vector<Case> cases = {
      {marked + std::string(1499, 'b'), false}, {marked + std::string(1500, 'b'), true},
      {faces, false},                            {faces + "x", true},
      {flags.substr(0, 1500 * 8), false},        {flags, true},
      {accented + "e", true},
  };
  // The byte length is printed on failure to tell which case it was.
  for (const auto& c : cases) EXPECT_EQ(isLongAnswer(c.text), c.long_) << c.text.size();
}

TEST(ResponseActions, VersionLabel) {
  chatmodel::MessageVersion version{"v", "m", "Model A", std::string("line one\nline two ") + std::string(60, 'x'),
                                    std::nullopt, "afgerond", {}, std::nullopt};
  // The text is put on one line and cut at 48 characters: "line one line two " takes 18, which
  // leaves room for 30 of the 60 letters. No time is set, so the empty formatter is not needed.
  EXPECT_EQ(versionLabel(version, {}), "Model A \u2014 line one line two " + std::string(30, 'x') + "\u2026");
  version.response = "short";
  // With a time the formatter's result goes between the name and the text. The ellipsis follows
  // even a text that was not cut.
  version.createdAt = ChatMessage::Time{};
  EXPECT_EQ(versionLabel(version, [](ChatMessage::Time) { return std::string("09:30"); }),
            "Model A \u00B7 09:30 \u2014 short\u2026");
}

TEST(ResponseActions, OfflineChatsReloadAfterRegenerateAndVersionChoice) {
  // The "offline-" prefix of the chat id decides.
  EXPECT_TRUE(reloadsLocalMessages("offline-abc"));
  EXPECT_FALSE(reloadsLocalMessages("abc"));
}

}  // namespace
}  // namespace corvane::rendering

namespace corvane::rendering {
namespace {

TEST(PromptRules, LongPromptsAndDeletePermission) {
  EXPECT_FALSE(isLongPrompt(std::string(600, 'x')));
  EXPECT_TRUE(isLongPrompt(std::string(601, 'x')));
  // Nine lines are too many although the text is short. The two prompts after it have eight lines
  // each: neither empty lines in between nor CR LF endings push the count up.
  EXPECT_TRUE(isLongPrompt("1\n2\n3\n4\n5\n6\n7\n8\n9"));
  EXPECT_FALSE(isLongPrompt("1\n\n2\n\n3\n\n4\n\n5\n\n6\n\n7\n\n8"));
  EXPECT_FALSE(isLongPrompt("1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8"));
  const auto allowed = core::JSONValue::parse(R"({"tenant": {"chatberichten": {"delete": {"eigenRecords": true}}}})");
  EXPECT_TRUE(canDeleteOwnChatMessages(&allowed));
  // The right has to be the boolean true; the string "true" does not grant it.
  const auto text = core::JSONValue::parse(R"({"tenant": {"chatberichten": {"delete": {"eigenRecords": "true"}}}})");
  EXPECT_FALSE(canDeleteOwnChatMessages(&text));
  // A plain true where an object is expected is no grant for what lies below it, and missing
  // permissions (null) refuse as well.
  const auto missing = core::JSONValue::parse(R"({"tenant": {"chatberichten": true}})");
  EXPECT_FALSE(canDeleteOwnChatMessages(&missing));
  EXPECT_FALSE(canDeleteOwnChatMessages(nullptr));
}

}  // namespace
}  // namespace corvane::rendering
