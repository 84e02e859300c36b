/*
 * Drives the submission controller against fakes for the composer, the run and the page context,
 * with a real follow-up queue on a manual scheduler. A submission takes the composer's content,
 * reads slash commands from its text, adds model, folder and tool settings from the context and
 * hands the result to the run. The run's answer arrives later through a callback, which the fake
 * holds until the test calls answer(). Tests therefore set up the composer and context first,
 * submit, and then check what was recorded before and after the answer.
 */
#include "chatscreen/submission_controller.h"

#include <gtest/gtest.h>

#include <set>

#include "workspace/follow_up_queue.h"
#include "manual_scheduler.h"

namespace corvane::chatscreen {
namespace {

// Keeps the content in a public field, so a test can play the user by writing to it between two
// calls.
class FakeComposer final : public ComposerPort {
 public:
  ComposerContent content() const override { return value; }
  void setContent(ComposerContent content) override { value = std::move(content); }
  ComposerContent value;
};

// Records the calls a test needs to check and decides nothing itself. Submissions wait in pending
// for answer(), and steer() replies with steerAnswer.
class FakeRun final : public ChatRunPort {
 public:
  struct Submitted {
    ComposerSubmission submission;
    std::string chatId;
    std::string modelId;
    std::optional<std::string> folder;
  };
  // Keeps only the model's id, which is enough to tell models apart, and stores done without
  // calling it. That leaves a gap between submit and answer in which a test can look at the
  // composer.
  void submit(ComposerSubmission submission, const std::string& chatId, const chatmodel::DesktopModel& model,
              const std::optional<std::string>& folder, std::function<void(bool)> done) override {
    submitted.push_back({std::move(submission), chatId, model.id(), folder});
    pending.push_back(std::move(done));
  }
  void regenerate(const std::string&, const std::string& messageId, const chatmodel::DesktopModel&,
                  const std::optional<std::string>& folder) override {
    regenerated.emplace_back(messageId, folder);
  }
  void recoverRun(const std::string& chatId, const std::string& messageId, bool offline, const chatmodel::DesktopModel&,
                  const std::optional<std::string>& folder, std::vector<std::string> callIds) override {
    // One call adds an entry to each of these three lists, so the same index in all of them
    // describes the same call.
    resumed.emplace_back(messageId, folder);
    recoveredOffline.push_back(offline);
    acceptedCalls.push_back(std::move(callIds));
    (void)chatId;
  }
  // True only after markPreparing, and nothing here clears it again. submit() does not mark the
  // chat, so a test can submit twice without answering in between.
  bool isRunning(const std::string& chatId) const override { return preparing.count(chatId) > 0; }
  void markPreparing(const std::string& chatId) override { preparing.insert(chatId); }
  void dropUncertain(const std::string& messageId) override { dropped.push_back(messageId); }
  // The text is recorded even when the answer is a refusal.
  bool steer(const std::string&, const std::string& text) override {
    steered.push_back(text);
    return steerAnswer;
  }
  void stop(const std::string& chatId, const std::string& reason) override { stops.emplace_back(chatId, reason); }
  void enterPlanMode(const std::string& chatId) override { planMode.push_back(chatId); }
  void setNotice(const std::string& text) override { notice = text; }
  void setLastError(const std::string& text) override { lastError = text; }

  // Answers the oldest waiting submission. One must be waiting, since front() on an empty vector
  // is undefined. The callback is moved out and erased before it runs, so it may submit again and
  // grow pending without disturbing the element being called.
  void answer(bool accepted) {
    auto done = std::move(pending.front());
    pending.erase(pending.begin());
    done(accepted);
  }

  std::vector<Submitted> submitted;
  std::vector<std::function<void(bool)>> pending;
  std::vector<std::pair<std::string, std::optional<std::string>>> regenerated, resumed;
  std::vector<std::string> steered, planMode;
  std::vector<std::pair<std::string, std::string>> stops;
  bool steerAnswer = true;
  std::set<std::string> preparing;
  std::vector<bool> recoveredOffline;
  std::vector<std::vector<std::string>> acceptedCalls;
  std::vector<std::string> dropped;
  std::string notice, lastError;
};

// Stands in for the page around the composer, with a public field behind each answer. The chat and
// project ids passed in are ignored, so a test sets one answer for all of them.
class FakeContext final : public ChatPageContext {
 public:
  std::optional<chatmodel::DesktopModel> model(const std::string&) const override { return chosenModel; }
  core::JSONValue chatToolSettings() const override { return toolSettings; }
  bool lastMessageAwaitsWorkflowReply() const override { return awaitsWorkflow; }
  std::optional<std::string> projectPrimaryFolder(const std::string&) const override { return projectFolder; }
  std::optional<std::string> chatWorkingDirectory() const override { return ownFolder; }
  std::optional<std::string> defaultRoot() const override { return defaultFolder; }
  // Records the text before answering, so a refused goal can still be checked.
  bool setGoal(const std::string&, const std::string& text) override {
    goals.push_back(text);
    return goalStores;
  }
  void reloadLocal() override { ++reloads; }
  // The brackets show that a notice went through this lookup and is not a bare key.
  std::string text(const std::string& key) const override { return "[" + key + "]"; }

  std::optional<chatmodel::DesktopModel> chosenModel;
  core::JSONValue toolSettings;
  bool awaitsWorkflow = false;
  std::optional<std::string> projectFolder, ownFolder, defaultFolder;
  std::vector<std::string> goals;
  bool goalStores = true;
  int reloads = 0;
};

// The controllers of one test share these fakes and the queue, so state carries over from one
// controller to the next. A controller made inside a statement dies with it; tests that call
// answer() keep theirs in a variable so it is still alive when the callback runs.
class SubmissionControllerTest : public ::testing::Test {
 protected:
  SubmissionControllerTest() {
    chatmodel::DesktopModel model;
    model.identifier = "model-1";
    context.chosenModel = model;
  }
  SubmissionController controller(std::string chatId = "chat-1") {
    return SubmissionController(std::move(chatId), context, composer, run, queue);
  }
  // Fills the composer's fields beside the text as well, so comparing whole contents reveals any
  // of them that got lost. Passing "" gives the same content without text.
  static ComposerContent fullComposer(std::string text) {
    ComposerContent content;
    content.text = std::move(text);
    content.images = {{"photo.png", "data:image/png;base64,AA=="}};
    content.attachments = {core::JSONValue::object({{"name", "a.pdf"}})};
    content.fileNames = {"a.pdf"};
    chatmodel::ChatTextAnnotation annotation;
    annotation.sourceMessageId = "m0";
    annotation.text = "the passage";
    annotation.comment = "shorter";
    content.textAnnotations = {annotation};
    content.repeatDocuments = {"docs/1f0c-report.pdf"};
    return content;
  }

  FakeComposer composer;
  FakeRun run;
  FakeContext context;
  testing::ManualScheduler scheduler;
  // Built from scheduler, so it has to stay declared after it: members are initialised in
  // declaration order.
  FollowUpQueue queue{scheduler};
};

// Covers the plain path: spaces and the line break around "hello" are removed, the other content
// goes along, and acceptance puts nothing back. The chat is not an offline one, so the page is not
// reloaded.
TEST_F(SubmissionControllerTest, HandsATrimmedPromptToTheCoordinatorAndEmptiesTheComposer) {
  composer.value = fullComposer("  hello \n");
  context.ownFolder = "/work/own";
  auto c = controller();
  c.submit();
  ASSERT_EQ(run.submitted.size(), 1u);
  const auto& s = run.submitted[0];
  EXPECT_EQ(s.submission.text, "hello");
  EXPECT_EQ(s.submission.attachments, fullComposer("").attachments);
  // The context's tool settings were left unset and are not a map, so an empty map is sent.
  EXPECT_EQ(s.submission.toolSettings, core::JSONValue::object());
  EXPECT_FALSE(s.submission.workflowResume);
  EXPECT_EQ(s.modelId, "model-1");
  EXPECT_EQ(s.folder, "/work/own");
  EXPECT_EQ(composer.value, ComposerContent{});  // emptied before the answer
  run.answer(true);
  EXPECT_EQ(composer.value, ComposerContent{});
  EXPECT_EQ(context.reloads, 0);
}

// The model is checked before the composer is emptied. In the other order the user would lose the
// prompt along with the failed submission.
TEST_F(SubmissionControllerTest, NoModelKeepsEverything) {
  context.chosenModel.reset();
  composer.value = fullComposer("hello");
  controller().submit();
  EXPECT_TRUE(run.submitted.empty());
  EXPECT_EQ(run.lastError, "[CHAT.MODEL_MISSING]");
  EXPECT_EQ(composer.value, fullComposer("hello"));
}

// What returns is the prompt as it was sent, without the command: "/goal  Finish the report "
// comes back as "Finish the report".
TEST_F(SubmissionControllerTest, RefusalPutsBackTextAnnotationsAttachmentsAndRepeatDocuments) {
  composer.value = fullComposer("/goal  Finish the report ");
  auto c = controller();
  c.submit();
  // Something attached while the coordinator decided stays too, after the
  // put-back ones.
  composer.value.attachments = {core::JSONValue("new")};
  run.answer(false);
  auto expected = fullComposer("Finish the report");
  // Put-back attachments come first and the new one after them, so this order is part of the
  // expectation.
  expected.attachments.push_back(core::JSONValue("new"));
  EXPECT_EQ(composer.value, expected);
}

// Only the chat id differs from the other tests, and it is what makes the chat an offline one.
// Refusal and acceptance both reload, hence the count of 1 and then 2.
TEST_F(SubmissionControllerTest, OfflineChatReloadsAfterEveryAnswer) {
  composer.value.text = "one";
  auto c = controller("offline-1");
  c.submit();
  run.answer(false);
  EXPECT_EQ(context.reloads, 1);
  // The refusal put "one" back, so the second prompt overwrites it.
  composer.value.text = "two";
  c.submit();
  run.answer(true);
  EXPECT_EQ(context.reloads, 2);
}

// The command is matched without regard to case. Only the text is cleared; images, attachments and
// annotations stay for the prompt that follows.
TEST_F(SubmissionControllerTest, PlanCommandAloneTurnsOnPlanModeAndSendsNothing) {
  composer.value = fullComposer("/Plan");
  controller().submit();
  EXPECT_EQ(run.planMode, (std::vector<std::string>{"chat-1"}));
  EXPECT_TRUE(run.submitted.empty());
  EXPECT_EQ(composer.value, fullComposer(""));
}

TEST_F(SubmissionControllerTest, PlanCommandWithATaskSendsTheTaskAlone) {
  // A line break separates command and task just as a space does.
  composer.value.text = "/plan\nrefactor the parser";
  controller().submit();
  EXPECT_EQ(run.planMode.size(), 1u);
  ASSERT_EQ(run.submitted.size(), 1u);
  EXPECT_EQ(run.submitted[0].submission.text, "refactor the parser");
}

TEST_F(SubmissionControllerTest, GoalCommandWithoutTextShowsTheHintAndKeepsTheText) {
  // Spaces alone are no goal, and the text stays exactly as typed so the user can finish it.
  composer.value.text = "/goal   ";
  controller().submit();
  EXPECT_EQ(run.notice, "[DESKTOP_PLAN_GOAL.GOAL_COMMAND_HINT]");
  EXPECT_TRUE(run.submitted.empty());
  EXPECT_EQ(composer.value.text, "/goal   ");
}

// Pairs the context's answer to setGoal with the notice expected from it.
struct GoalCase {
  bool stores;
  std::string notice;
};

class GoalCommandTest : public SubmissionControllerTest, public ::testing::WithParamInterface<GoalCase> {};

// The goal is trimmed once and used twice, as the stored goal and as the prompt. The prompt goes
// out even when storing fails, and then no notice appears.
TEST_P(GoalCommandTest, StoresTheGoalAndSendsItAsThePrompt) {
  context.goalStores = GetParam().stores;
  composer.value.text = "/GOAL   Ship version two   ";
  controller().submit();
  EXPECT_EQ(context.goals, (std::vector<std::string>{"Ship version two"}));
  EXPECT_EQ(run.notice, GetParam().notice);
  ASSERT_EQ(run.submitted.size(), 1u);
  EXPECT_EQ(run.submitted[0].submission.text, "Ship version two");
}

INSTANTIATE_TEST_SUITE_P(Cases, GoalCommandTest,
                         ::testing::Values(GoalCase{true, "[DESKTOP_PLAN_GOAL.GOAL_SET]"}, GoalCase{false, ""}));

class SetAsGoalTest : public SubmissionControllerTest, public ::testing::WithParamInterface<GoalCase> {};

// Unlike the slash command, this path sends no prompt, so a failed store has to be reported in the
// notice.
TEST_P(SetAsGoalTest, StoresThePromptAsTheGoalAndSaysWhetherItHeld) {
  context.goalStores = GetParam().stores;
  controller().setAsGoal("Ship version two");
  EXPECT_EQ(context.goals, (std::vector<std::string>{"Ship version two"}));
  EXPECT_EQ(run.notice, GetParam().notice);
  EXPECT_TRUE(run.submitted.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, SetAsGoalTest,
                         ::testing::Values(GoalCase{true, "[DESKTOP_PLAN_GOAL.GOAL_SET]"},
                                           GoalCase{false, "[DESKTOP_PLAN_GOAL.ACTION_FAILED]"}));

struct PlainCase {
  std::string text;
};

class PlainPromptTest : public SubmissionControllerTest, public ::testing::WithParamInterface<PlainCase> {};

// A command counts only as a whole word at the start of the text: "/planning" goes on past the
// word, and "make a /plan" does not begin with it.
TEST_P(PlainPromptTest, IsSentUnchanged) {
  composer.value.text = GetParam().text;
  controller().submit();
  ASSERT_EQ(run.submitted.size(), 1u);
  EXPECT_EQ(run.submitted[0].submission.text, GetParam().text);
  EXPECT_TRUE(run.planMode.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, PlainPromptTest,
                         ::testing::Values(PlainCase{"/planning the week"}, PlainCase{"make a /plan for me"}));

// A reply that is nothing but "stop", in any case, also becomes a choice, with the typed text kept
// beside it. A longer sentence that merely begins with the word is sent as text alone.
TEST_F(SubmissionControllerTest, WorkflowReplies) {
  context.awaitsWorkflow = true;
  composer.value.text = "Stop";
  auto c = controller();
  c.submit();
  composer.value.text = "stop after this step";
  c.submit();
  ASSERT_EQ(run.submitted.size(), 2u);
  EXPECT_EQ(run.submitted[0].submission.workflowResume,
            core::JSONValue::object({{"choice", "stop"}, {"text", "Stop"}}));
  EXPECT_EQ(run.submitted[1].submission.workflowResume,
            core::JSONValue::object({{"text", "stop after this step"}}));
}

// Settings are read again at each submission, so the change between the two takes effect at once.
// A value that is not a map is replaced by an empty one, not passed on.
TEST_F(SubmissionControllerTest, ChatToolSettingsWinOnlyWhenAMap) {
  context.toolSettings = core::JSONValue::object({{"web", true}});
  composer.value.text = "a";
  auto c = controller();
  c.submit();
  context.toolSettings = core::JSONValue("not a map");
  composer.value.text = "b";
  c.submit();
  EXPECT_EQ(run.submitted[0].submission.toolSettings, core::JSONValue::object({{"web", true}}));
  EXPECT_EQ(run.submitted[1].submission.toolSettings, core::JSONValue::object());
}

// With all three folders set, the project's folder wins over the chat's own and the default one.
// Each way of starting a run must give the same answer, or one chat would work in two places.
TEST_F(SubmissionControllerTest, OneFolderRuleForSubmitRegenerateResumeAndWorkflowReplies) {
  context.projectFolder = "/projects/main";
  context.ownFolder = "/elsewhere";
  context.defaultFolder = "/default";
  auto c = controller();
  composer.value.text = "x";
  c.submit();
  c.regenerate("m1");
  c.resume("m2");
  // Arrives as the second submission. Its reply object is passed on as given, without the label
  // "A" being added.
  c.respondToWorkflow(core::JSONValue::object({{"choice", "a"}}), "A");
  EXPECT_EQ(run.submitted[0].folder, "/projects/main");
  EXPECT_EQ(run.regenerated[0].second, "/projects/main");
  EXPECT_EQ(run.resumed[0].second, "/projects/main");
  EXPECT_EQ(run.submitted[1].folder, "/projects/main");
  EXPECT_EQ(run.submitted[1].submission.workflowResume, core::JSONValue::object({{"choice", "a"}}));
  EXPECT_TRUE(run.submitted[1].submission.attachments.empty());
}

// The first press drops the uncertain mark of the message and marks the chat as preparing. The
// second finds it running and stops, so one recovery and one drop are recorded.
TEST_F(SubmissionControllerTest, ResumeMarksPreparingOnceAndPassesTheAcceptedCalls) {
  context.ownFolder = "/own";
  auto c = controller("offline-7");
  c.resume("m9", {"call-1", "call-2", "call-3"});
  c.resume("m9");  // a second press while preparing does nothing
  ASSERT_EQ(run.resumed.size(), 1u);
  EXPECT_EQ(run.acceptedCalls[0], (std::vector<std::string>{"call-1", "call-2", "call-3"}));
  // Follows from the chat id, as no other setting here says offline.
  EXPECT_TRUE(run.recoveredOffline[0]);
  EXPECT_EQ(run.dropped, (std::vector<std::string>{"m9"}));
  EXPECT_EQ(run.resumed[0].second, "/own");
}

// Refused text returns to the composer so it is not lost; accepted text must not reappear there.
TEST_F(SubmissionControllerTest, SteeringRefusedPutsTheTextBack) {
  run.steerAnswer = false;
  controller().steer("faster please");
  EXPECT_EQ(composer.value.text, "faster please");
  run.steerAnswer = true;
  composer.value.text.clear();
  controller().steer("ok");
  EXPECT_EQ(composer.value.text, "");
}

TEST_F(SubmissionControllerTest, QueueBeyondTwentyReturnsTheTextWithANotice) {
  auto c = controller();
  // Fills the queue to its limit with p0 to p19. No notice may appear before the twenty-first
  // item.
  for (int i = 0; i < 20; ++i) c.queue("p" + std::to_string(i));
  EXPECT_TRUE(run.notice.empty());
  c.queue("one too many");
  EXPECT_EQ(composer.value.text, "one too many");
  EXPECT_EQ(run.notice, "[FOLLOW_UP_QUEUE.FULL]");
  // The refused prompt pushed out none of the waiting ones.
  EXPECT_EQ(queue.itemsOf("chat-1").size(), 20u);
}

// The reason travels with the stop, so the run can tell it was the user who asked.
TEST_F(SubmissionControllerTest, StopAsksForAUserStop) {
  controller().stop();
  EXPECT_EQ(run.stops, (std::vector<std::pair<std::string, std::string>>{{"chat-1", "user"}}));
}

}  // namespace
}  // namespace corvane::chatscreen
