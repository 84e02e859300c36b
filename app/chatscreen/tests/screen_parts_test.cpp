// The chat screen's plan card and editor, goal editor, work log, toolbar,
// running-tasks menu, alerts and inspector handle, each loaded with fixture
// models: no QML warning, the screen shows what it must, and a PNG under
// <build>/screenshots.
#include <set>

#include <QFile>
#include <QTemporaryDir>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <gtest/gtest.h>

#include "chatscreen/chat_dialogs_model.h"
#include "chatscreen/chat_page_model.h"
#include "chatscreen/follow_up_panel_model.h"
#include "chatscreen/goal_editor_model.h"
#include "chatscreen/plan_card_model.h"
#include "chatscreen/tests/chatscreen_test_support.h"
#include "chatscreen/work_log_model.h"
#include "chatscreen/workspace_toolbar_model.h"
#include "corvane/core/error.h"
#include "corvane/foundation/translation_catalogs.h"
#include "manual_scheduler.h"
#include "shell/qml_registration.h"
#include "testing/view_harness.h"
#include "workspace/workspace_services.h"

namespace corvane::chatscreen {
namespace {

using namespace std::chrono_literals;
using workspace::InspectorPanel;
using workspace::InspectorState;

using fixtures::english;
// Reads the expected text from the same English lookup that the models get, so the tests do not
// repeat the wording.
QString en(const char* key) { return QString::fromStdString(english()(key)); }

// Records what the views ask of the workspace.
class FakeWorkspace final : public WorkspacePort {
 public:
  // Keeps the plan together with the chat id, so a test can tell the edited plan from the proposed
  // one.
  void executePlan(const agent::AgentPlan& plan, const std::string& chatId) override { executed.emplace_back(plan, chatId); }
  void discussPlan(const std::string& chatId) override { discussed.push_back(chatId); }
  void focusComposer() override { ++focusRequests; }
  StoredGoal storeGoal(const std::string&, const std::string& text, const std::vector<GoalCriterion>& criteria,
                       std::optional<GoalStatus> requested) override {
    // The refusal is thrown before anything is recorded, so `stored` holds accepted goals only.
    if (refusal) throw Error(*refusal);
    // A goal saved without a requested status becomes active.
    stored.push_back({text, criteria, requested.value_or(GoalStatus::active)});
    return stored.back();
  }
  void setGoalStatus(GoalStatus status, const std::string& chatId) override { statuses.emplace_back(status, chatId); }
  void clearGoal(const std::string& chatId) override { cleared.push_back(chatId); }
  InspectorState inspectorState(const std::string& chatId) const override {
    // Uses find because the method is const; a chat without an entry gets a default state, and
    // asking does not create one.
    auto it = inspector.find(chatId);
    return it == inspector.end() ? InspectorState{} : it->second;
  }
  void setInspectorState(const InspectorState& state, const std::string& chatId) override { inspector[chatId] = state; }
  std::optional<std::string> projectName(const std::string&) const override { return project; }
  void showCommandPalette() override { ++paletteRequests; }
  void openChat(const std::string& chatId) override { opened.push_back(chatId); }
  void approveStepLimit(const std::string& chatId) override { approved.push_back(chatId); }
  void declineStepLimit(const std::string& chatId) override { declined.push_back(chatId); }
  // The restore is not answered here. The callback is kept so that a test can choose the moment
  // and the answer, even after the dialogs are gone.
  void restore(std::int64_t position, const std::string&, std::function<void(std::optional<std::string>)> done) override {
    restores.push_back(position);
    pendingRestore = std::move(done);
  }

  std::vector<std::pair<agent::AgentPlan, std::string>> executed;
  std::vector<std::string> discussed, opened, approved, declined, cleared;
  std::vector<std::pair<GoalStatus, std::string>> statuses;
  std::vector<std::int64_t> restores;
  // Holds the callback of the latest restore; an earlier one that was not called is replaced.
  std::function<void(std::optional<std::string>)> pendingRestore;
  std::vector<StoredGoal> stored;
  // While set, storeGoal fails with this text; reset it to let saving through again.
  std::optional<std::string> refusal;
  std::optional<std::string> project;
  std::map<std::string, InspectorState> inspector;
  int focusRequests = 0;
  int paletteRequests = 0;
};

// A composer that is nothing but its content, so that tests can fill `held` beforehand and read it
// afterwards.
class TextComposer final : public ComposerPort {
 public:
  ComposerContent content() const override { return held; }
  void setContent(ComposerContent content) override { held = std::move(content); }
  ComposerContent held;
};

// The least a page context can offer: no model, no folders and no waiting workflow. Only the
// reloads are counted, because the restore tests depend on them.
class LocalContext final : public ChatPageContext {
 public:
  std::optional<chatmodel::DesktopModel> model(const std::string&) const override { return std::nullopt; }
  core::JSONValue chatToolSettings() const override { return {}; }
  bool lastMessageAwaitsWorkflowReply() const override { return false; }
  std::optional<std::string> projectPrimaryFolder(const std::string&) const override { return std::nullopt; }
  std::optional<std::string> chatWorkingDirectory() const override { return std::nullopt; }
  std::optional<std::string> defaultRoot() const override { return std::nullopt; }
  bool setGoal(const std::string&, const std::string&) override { return true; }
  void reloadLocal() override { ++reloads; }
  std::string text(const std::string& key) const override { return key; }
  int reloads = 0;
};

// The fields are given in declaration order: goal, steps, criteria, risks, status. The risks are
// empty on purpose, so the card has three sections and the editor can show that a blank risk is
// dropped.
agent::AgentPlan samplePlan() {
  return {"Move the citation export to its own module",
          {"Read the current exporter", "Split the BibTeX writer out", "Add tests for the odd author names"},
          {"Every existing export test passes", "The new module has no UI imports"},
          {},
          "proposed"};
}

void click(QObject* item) {
  // A failed assertion returns from this helper only; the test that called it goes on.
  ASSERT_NE(item, nullptr);
  // Emits the signal by name instead of moving a mouse. It therefore works on hidden and disabled
  // items too, so tests that care about those states must check them separately.
  QMetaObject::invokeMethod(item, "clicked");
}

class ScreenPartsTest : public ::testing::Test {
 protected:
  // The modules must be registered with the engine before the first view is loaded from them.
  ScreenPartsTest() { app::registerQmlModules(harness->engine()); }

  QObject* load(const char* view, const QVariantMap& properties, QSize size) {
    QObject* root = harness->load(QUrl(QStringLiteral("qrc:/Corvane/ChatScreen/%1.qml").arg(view)), properties, size);
    // EXPECT, because GoogleTest's ASSERT macros return without a value and do not compile in a
    // function that returns one. Callers assert the result themselves.
    EXPECT_NE(root, nullptr) << harness->errors().join("\n").toStdString();
    // Lets the view finish its pending work, so that finding items and taking screenshots start
    // from a settled state.
    harness->settle();
    return root;
  }
  // For items that must exist, since a missing one fails the test. Where absence is allowed the
  // tests call the harness directly.
  QObject* find(const char* name) {
    QObject* object = harness->find(name);
    EXPECT_NE(object, nullptr) << name;
    return object;
  }
  // Must be the last step of a test that loads a view. It destroys the view while the test's own
  // models are still alive, since those go out of scope before the fixture's members do. Warnings
  // are read afterwards, so that those raised during teardown count as well. The harness is null
  // from then on.
  void closeView() {
    harness.reset();
    EXPECT_TRUE(warnings.warnings().isEmpty()) << warnings.warnings().join("\n").toStdString();
  }
  static QVariant object(QObject* o) { return QVariant::fromValue(o); }

  // Declared before the harness, so it is already collecting when the engine is made and is
  // destroyed after it.
  app::testing::WarningCollector warnings;
  std::unique_ptr<app::testing::ViewHarness> harness = std::make_unique<app::testing::ViewHarness>();
  FakeWorkspace workspace;
};

TEST_F(ScreenPartsTest, PlanCardOffersTheWaysForwardAndTheEditorExecutesTheEdit) {
  PlanCardModel card("chat-1", workspace, english());
  // The second argument decides whether the card offers its actions; the end of the test sets it
  // to false and sees them go.
  card.setPlan(samplePlan(), true);
  ASSERT_NE(load("PlanCard", {{"card", object(&card)}}, {640, 520}), nullptr);
  harness->screenshot("chatscreen_plan_card");
  EXPECT_EQ(find("planTitle")->property("text").toString(), en("DESKTOP_PLAN_GOAL.PLAN_TITLE"));
  EXPECT_TRUE(find("planActions")->property("visible").toBool());

  click(find("planDiscuss"));
  EXPECT_EQ(workspace.discussed, (std::vector<std::string>{"chat-1"}));
  // Discussing does two things: it reports the chat and moves the focus to the composer.
  EXPECT_EQ(workspace.focusRequests, 1);
  click(find("planExecute"));
  ASSERT_EQ(workspace.executed.size(), 1u);
  // Executing from the card passes the plan on unchanged.
  EXPECT_EQ(workspace.executed[0].first, samplePlan());

  click(find("planEdit"));
  harness->settle(300);
  // The card hands out its editor as a plain object that exists only while editing; the cast gives
  // null if there is none.
  auto* editor = qobject_cast<PlanEditorModel*>(card.editor());
  ASSERT_NE(editor, nullptr);
  // The spaces around the step must be gone when the plan is executed, which makes the steps equal
  // to the sample's again.
  editor->setItem("steps", 1, "  Split the BibTeX writer out  ");
  // The added step and risk stay blank. They may not block execution, and neither may reach the
  // executed plan.
  editor->addItem("steps");
  editor->addItem("risks");
  harness->settle();
  harness->screenshot("chatscreen_plan_editor");
  EXPECT_TRUE(find("planExecuteEdited")->property("enabled").toBool());
  // A step of spaces only is dropped; the goal goes as typed.
  click(find("planExecuteEdited"));
  ASSERT_EQ(workspace.executed.size(), 2u);
  EXPECT_EQ(workspace.executed[1].first.steps, samplePlan().steps);
  EXPECT_TRUE(workspace.executed[1].first.risks.empty());
  harness->settle();
  // Executing closes the editor, so the pointer taken above must not be used after this.
  EXPECT_EQ(card.editor(), nullptr);
  // The card still shows the plan as proposed.
  EXPECT_EQ(card.sections().size(), 3);

  // Only the permission changes; the plan is the same.
  card.setPlan(samplePlan(), false);
  harness->settle();
  EXPECT_FALSE(find("planActions")->property("visible").toBool());
  closeView();
}

TEST_F(ScreenPartsTest, PlanEditorLimitsAndRules) {
  agent::AgentPlan many = samplePlan();
  // Fills the plan exactly to the limit, so that one more step has to be refused.
  many.steps.assign(kPlanStepLimit, "step");
  PlanEditorModel editor(many, "chat-1", workspace, english());
  EXPECT_FALSE(editor.canAddSteps());
  // The model itself ignores the addition; it does not rely on a disabled button.
  editor.addItem("steps");
  EXPECT_EQ(editor.steps().size(), 30);
  editor.removeItem("steps", 0);
  // Removing one step makes room again at once: 29 of 30.
  EXPECT_TRUE(editor.canAddSteps());
  // The sample already has two criteria, so thirteen of these twenty additions are taken and the
  // rest ignored.
  for (int i = 0; i < 20; ++i) editor.addItem("criteria");
  EXPECT_EQ(editor.criteria().size(), 15);
  EXPECT_FALSE(editor.canAddCriteria());
  // Removing the second of three leaves the first and the third.
  PlanEditorModel three({"g", {"a", "b", "c"}, {"k"}, {}, "proposed"}, "chat-1", workspace, english());
  three.removeItem("steps", 1);
  EXPECT_EQ(three.steps(), (QStringList{"a", "c"}));
  three.removeItem("steps", 7);  // out of range: nothing
  EXPECT_EQ(three.steps().size(), 2);
  three.setGoal(" \t ");
  // A goal of spaces and tabs counts as blank.
  EXPECT_FALSE(three.canExecute());
  // Called directly, past the button: the model has to refuse by itself, and the workspace must
  // see nothing.
  three.executeEdited();
  EXPECT_TRUE(workspace.executed.empty());
}

TEST_F(ScreenPartsTest, GoalEditorShowsARefusalAndKeepsTheEntries) {
  // Starts out paused with one criterion met, so the later save can show that both survive an
  // edit.
  GoalRowModel::Goal goal{"Finish the history essay", {{"Outline", true}, {"Draft", false}}, GoalStatus::paused};
  GoalEditorModel editor("chat-1", goal, workspace, english());
  ASSERT_NE(load("GoalEditor", {{"editor", object(&editor)}}, {520, 520}), nullptr);
  EXPECT_EQ(find("goalEditorTitle")->property("text").toString(), en("DESKTOP_PLAN_GOAL.EDIT_GOAL"));
  EXPECT_FALSE(find("goalEditorError")->property("visible").toBool());

  // The workspace's own message is expected on the screen word for word; it is not looked up as a
  // key or translated.
  workspace.refusal = "Een doel heeft hoogstens 15 criteria.";
  click(find("goalEditorSave"));
  harness->settle();
  harness->screenshot("chatscreen_goal_editor_refused");
  EXPECT_TRUE(find("goalEditorError")->property("visible").toBool());
  EXPECT_EQ(find("goalEditorError")->property("text").toString(), "Een doel heeft hoogstens 15 criteria.");
  // After a refusal the entries are still there, so the user can correct them and try again.
  EXPECT_EQ(editor.criteria(), (QStringList{"Outline", "Draft"}));

  // Saving again: an unchanged criterion keeps its flag, a paused goal
  // stays paused, blank rows go.
  workspace.refusal.reset();
  bool finished = false;
  // Connected before the click, because the signal is emitted while the save is being handled.
  QObject::connect(&editor, &GoalEditorModel::finished, [&] { finished = true; });
  // Adds a blank third row, which has to be missing from the stored criteria.
  editor.addCriterion();
  // The changed text no longer matches an earlier criterion, so it is stored as unmet; "Outline"
  // matches and stays met.
  editor.setCriterion(1, "Draft the introduction");
  click(find("goalEditorSave"));
  ASSERT_EQ(workspace.stored.size(), 1u);
  EXPECT_TRUE(finished);
  EXPECT_EQ(workspace.stored[0].criteria,
            (std::vector<GoalCriterion>{{"Outline", true}, {"Draft the introduction", false}}));
  EXPECT_EQ(workspace.stored[0].status, GoalStatus::paused);
  closeView();
}

TEST_F(ScreenPartsTest, NewGoalCannotBeSavedUntilItHasText) {
  // No goal is passed, which makes this a new one with its own title.
  GoalEditorModel editor("chat-1", std::nullopt, workspace, english());
  EXPECT_EQ(editor.title(), en("DESKTOP_PLAN_GOAL.NEW_GOAL_TITLE"));
  EXPECT_FALSE(editor.canSave());
  editor.setText(" \t");
  EXPECT_FALSE(editor.canSave());
  // Saving directly, without the button, must be held back by the same check.
  editor.save();
  EXPECT_TRUE(workspace.stored.empty());
  // Spaces and tabs alone are no text here, but a line break counts.
  editor.setText("\n");
  EXPECT_TRUE(editor.canSave());
  // Sixteen attempts, after which the list must have stopped at the limit and offer no further
  // addition.
  for (int i = 0; i < 16; ++i) editor.addCriterion();
  EXPECT_EQ(editor.criteria().size(), GoalEditorModel::kCriterionLimit);
  EXPECT_FALSE(editor.canAdd());
}

TEST_F(ScreenPartsTest, GoalRowMenuPausesAndOpensTheEditor) {
  GoalRowModel row;
  row.setGoal(GoalRowModel::Goal{"Finish the history essay", {{"Outline", true}, {"Draft", false}, {"Sources", false}},
                                 GoalStatus::active});
  // Before attach the row has no workspace to act on, so it shows its goal but offers no menu.
  EXPECT_FALSE(row.hasMenu());
  row.attach("chat-1", workspace, english());
  ASSERT_NE(load("GoalRow", {{"goal", object(&row)}}, {640, 420}), nullptr);
  EXPECT_TRUE(find("goalMenuButton")->property("visible").toBool());
  click(find("goalMenuButton"));
  harness->settle(300);
  harness->screenshot("chatscreen_goal_row_menu");
  // The menu shows one of the two entries, chosen by the status: an active goal can be paused, not
  // resumed.
  EXPECT_TRUE(find("goalPause")->property("visible").toBool());
  EXPECT_FALSE(find("goalResume")->property("visible").toBool());
  QMetaObject::invokeMethod(find("goalMenu"), "close");
  harness->settle(300);
  EXPECT_TRUE(row.canPause());
  EXPECT_FALSE(row.canResume());
  // The fake records the call and does not feed it back, so the row still holds an active goal
  // when resume is called. That call must do nothing, which leaves a single recorded status.
  row.pause();
  row.resume();  // not offered for an active goal
  EXPECT_EQ(workspace.statuses, (std::vector<std::pair<GoalStatus, std::string>>{{GoalStatus::paused, "chat-1"}}));

  row.edit();
  harness->settle(300);
  ASSERT_NE(row.editor(), nullptr);
  EXPECT_TRUE(find("goalEditorSheet")->property("visible").toBool());
  harness->screenshot("chatscreen_goal_editor");
  // The three criteria of the goal are there as rows to edit.
  EXPECT_EQ(find("goalCriteria")->property("count").toInt(), 3);
  click(find("goalEditorSave"));
  harness->settle(300);
  ASSERT_EQ(workspace.stored.size(), 1u);
  // A successful save clears the editor, and the sheet closes because of that.
  EXPECT_EQ(row.editor(), nullptr);
  EXPECT_FALSE(find("goalEditorSheet")->property("visible").toBool());

  // Any other dismissal of the sheet closes the editor without storing.
  row.edit();
  harness->settle(300);
  // Closes the sheet from the view's side. The model must follow and drop its editor, otherwise
  // the next edit would start from a stale one.
  QMetaObject::invokeMethod(find("goalEditorSheet"), "close");
  harness->settle(300);
  EXPECT_EQ(row.editor(), nullptr);
  EXPECT_EQ(workspace.stored.size(), 1u);

  row.clear();
  EXPECT_EQ(workspace.cleared, (std::vector<std::string>{"chat-1"}));
  closeView();
}

// The follow-up panel's rows: move buttons only for two prompts or more, the
// outer ones disabled; no send now while the chat runs; the edit field
// stores on Return and drops the draft on Escape.
TEST_F(ScreenPartsTest, FollowUpPanelRowsAndTheirEditField) {
  testing::ManualScheduler scheduler;
  core::SequenceUuidSource ids;
  // The hold callback is left empty, since nothing in this test starts a delivery.
  FollowUpQueue queue{scheduler, {}, ids};
  FollowUpPanelModel panel(queue, "chat-1", english());
  // The queue does not know the panel; changes reach it through this callback. It captures the
  // panel by reference, so it may only run while the panel exists.
  queue.onItemsChanged = [&] { panel.queueItemsChanged(); };
  queue.add("Summarise the second chapter in five bullet points", "chat-1");
  ASSERT_NE(load("FollowUpPanel", {{"panel", object(&panel)}}, {640, 300}), nullptr);
  auto row = [&](int index) {
    // The temporary byte array lives until the end of this full expression, long enough for the
    // lookup.
    return harness->find(QStringLiteral("followUpRow_%1").arg(index).toUtf8().constData());
  };
  // Looks the row up again at each call, since a change of the list can replace its items and
  // leave an older pointer dangling. A missing row gives null, which the callers assert on.
  auto in = [&](int index, const char* name) -> QQuickItem* {
    QObject* r = row(index);
    return r != nullptr ? r->findChild<QQuickItem*>(name) : nullptr;
  };
  ASSERT_NE(in(0, "followUpMoveUp"), nullptr);
  // isVisible takes the parents into account, so a button inside a hidden group counts as hidden
  // too.
  EXPECT_FALSE(in(0, "followUpMoveUp")->isVisible());
  EXPECT_FALSE(in(0, "followUpMoveDown")->isVisible());
  EXPECT_TRUE(in(0, "followUpSendNow")->isVisible());
  EXPECT_EQ(find("followUpSymbol")->property("symbol").toString(), "clock.arrow.circlepath");
  EXPECT_EQ(find("followUpStatus")->property("text").toString(), en("FOLLOW_UP_QUEUE.IDLE"));

  queue.add("Then list the open questions", "chat-1");
  queue.add("And draft an email to the tutor", "chat-1");
  // Only the items callback is connected, so the panel has to be told about the pause by the next
  // line.
  queue.setPaused({"chat-1"});
  panel.queuePausedChanged();
  panel.setRunning(true);
  harness->settle();
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    ASSERT_NE(in(i, "followUpMoveUp"), nullptr);
    EXPECT_TRUE(in(i, "followUpMoveUp")->isVisible());
    // Only the outer moves are disabled: up for row 0 and down for row 2. Hiding them instead
    // would fail the check above.
    EXPECT_EQ(in(i, "followUpMoveUp")->isEnabled(), i > 0);
    EXPECT_EQ(in(i, "followUpMoveDown")->isEnabled(), i < 2);
    EXPECT_FALSE(in(i, "followUpSendNow")->isVisible());
  }
  // Running: the hint and the clock, though the queue is held.
  EXPECT_EQ(find("followUpSymbol")->property("symbol").toString(), "clock.arrow.circlepath");
  EXPECT_EQ(find("followUpStatus")->property("text").toString(), en("FOLLOW_UP_QUEUE.HINT"));
  harness->screenshot("chatscreen_follow_up_panel_running");
  panel.setRunning(false);
  harness->settle();
  // The pause was there all along; it shows as soon as the run no longer takes precedence.
  EXPECT_EQ(find("followUpSymbol")->property("symbol").toString(), "pause.circle");
  EXPECT_EQ(find("followUpStatus")->property("text").toString(), en("FOLLOW_UP_QUEUE.PAUSED"));

  // Edit the middle row: the field replaces its text, Return stores.
  click(in(1, "followUpEdit"));
  harness->settle();
  // Fetched after settling, because the field has to be in place before it can be found and used.
  auto* field = in(1, "followUpEditField");
  ASSERT_NE(field, nullptr);
  ASSERT_TRUE(field->isVisible());
  EXPECT_FALSE(in(1, "followUpText")->isVisible());
  EXPECT_EQ(field->property("text").toString(), "Then list the open questions");
  EXPECT_EQ(field->property("placeholderText").toString(), en("FOLLOW_UP_QUEUE.EDIT_LABEL"));
  // Key events go to the window, which passes them to the item with the focus; without this the
  // typing would not reach the field.
  field->forceActiveFocus();
  // Puts the cursor at the end, so that the typed words follow the existing text whatever the
  // cursor's position was.
  QTest::keyClick(harness->window(), Qt::Key_End);
  for (char c : std::string(" first")) QTest::keyClick(harness->window(), c);
  QTest::keyClick(harness->window(), Qt::Key_Return);
  harness->settle();
  // Return both stores the text and ends the editing; the item itself is checked on the next line.
  EXPECT_TRUE(panel.editing().isEmpty());
  EXPECT_EQ(panel.items()[1].toMap()["text"].toString(), "Then list the open questions first");

  // Escape saves nothing.
  click(in(2, "followUpEdit"));
  harness->settle();
  field = in(2, "followUpEditField");
  ASSERT_NE(field, nullptr);
  field->forceActiveFocus();
  // Something must be typed first, otherwise an unchanged text would not show that Escape drops
  // the draft.
  for (char c : std::string(" and more")) QTest::keyClick(harness->window(), c);
  QTest::keyClick(harness->window(), Qt::Key_Escape);
  harness->settle();
  EXPECT_TRUE(panel.editing().isEmpty());
  EXPECT_EQ(panel.items()[2].toMap()["text"].toString(), "And draft an email to the tutor");
  closeView();
}

// Expanded, the goal row wraps its text and shows the criteria and then the
// agent's blocked reason; collapsed, one line and neither.
TEST_F(ScreenPartsTest, GoalRowExpandedWrapsAndShowsTheBlockedReason) {
  GoalRowModel row;
  row.attach("chat-1", workspace, english());
  // Long enough not to fit on one line of a view 420 wide, which the truncation and wrapping
  // checks depend on.
  GoalRowModel::Goal goal{"Write the history essay about the Dutch Golden Age with sources from the library, "
                          "a clear thesis and a conclusion that answers the research question",
                          {{"Outline", true}, {"Draft", false}},
                          GoalStatus::active,
                          "The library catalogue cannot be reached from this computer."};
  row.setGoal(goal);
  ASSERT_NE(load("GoalRow", {{"goal", object(&row)}}, {420, 400}), nullptr);
  auto* text = qobject_cast<QQuickItem*>(find("goalText"));
  ASSERT_NE(text, nullptr);
  // Kept for comparison with the height after expanding, so no font-dependent number is needed.
  const double collapsed = text->height();
  EXPECT_EQ(text->property("lineCount").toInt(), 1);
  EXPECT_TRUE(text->property("truncated").toBool());
  // The reason is set but stays hidden while the row is collapsed.
  EXPECT_FALSE(qobject_cast<QQuickItem*>(find("goalBlockedReason"))->isVisible());
  EXPECT_EQ(find("goalSymbol")->property("symbol").toString(), "flag");

  click(find("goalExpand"));
  harness->settle();
  EXPECT_TRUE(row.expanded());
  // The same item is checked before and after, so expanding has to change the text in place and
  // not swap it for another.
  EXPECT_GT(text->property("lineCount").toInt(), 1);
  EXPECT_GT(text->height(), collapsed);
  EXPECT_FALSE(text->property("truncated").toBool());
  EXPECT_TRUE(qobject_cast<QQuickItem*>(find("goalBlockedReason"))->isVisible());
  EXPECT_EQ(find("goalBlockedText")->property("text").toString(), QString::fromStdString(*goal.blockedReason));
  EXPECT_EQ(find("goalCriteriaList")->property("count").toInt(), 2);
  harness->screenshot("chatscreen_goal_row_expanded");

  // Achieved: the checkered flag; no reason, no blocked line.
  goal.status = GoalStatus::achieved;
  goal.blockedReason.reset();
  // The row is still expanded here, so the blocked line has to disappear for want of a reason and
  // not through folding.
  row.setGoal(goal);
  harness->settle();
  EXPECT_EQ(find("goalSymbol")->property("symbol").toString(), "flag.checkered");
  EXPECT_FALSE(qobject_cast<QQuickItem*>(find("goalBlockedReason"))->isVisible());
  closeView();
}

TEST_F(ScreenPartsTest, WorkLogRunsThenFolds) {
  WorkLogModel log(english());
  // The flag means still running: the notes are listed directly and the title that would fold them
  // is hidden.
  log.setNotes({{"n1", "Read the exporter"}, {"n2", "Moved the BibTeX writer"}, {"n3", "Running the tests"}}, true);
  ASSERT_NE(load("WorkLog", {{"log", object(&log)}}, {480, 160}), nullptr);
  harness->screenshot("chatscreen_work_log_running");
  EXPECT_FALSE(find("workLogTitle")->property("visible").toBool());
  EXPECT_EQ(find("workLogRows")->property("count").toInt(), 3);

  // The same ids with a changed last text and the flag off. The log folds by itself when the run
  // ends.
  log.setNotes({{"n1", "Read the exporter"}, {"n2", "Moved the BibTeX writer"}, {"n3", "Ran the tests"}}, false);
  harness->settle();
  EXPECT_TRUE(find("workLogTitle")->property("visible").toBool());
  // Tests for containment only, because the title may show more than the counted text.
  EXPECT_TRUE(find("workLogTitle")->property("text").toString().contains(
      QString::fromStdString(textFor(english(), "MESSAGE.WORK_LOG", {{"count", "3"}}))));
  // Folded, the list has no rows at all; they are not merely hidden.
  EXPECT_EQ(find("workLogRows")->property("count").toInt(), 0);
  click(find("workLogTitle"));
  harness->settle();
  harness->screenshot("chatscreen_work_log_opened");
  EXPECT_TRUE(log.expanded());
  // The title only changes the folding: the same three notes come back.
  EXPECT_EQ(find("workLogRows")->property("count").toInt(), 3);
  closeView();
}

TEST_F(ScreenPartsTest, ToolbarShowsPlaceTabsRunsAndSearch) {
  core::ManualClock clock;
  workspace::RunTracker tracker{clock, [] { return false; }};
  tracker.start("chat-2", "m1", std::nullopt);
  clock.advance(1s);
  // One second after chat-2, while chat-3 and chat-4 start at the same moment. The finished chat-4
  // is expected in the last row.
  tracker.start("chat-3", "m2", std::nullopt);
  tracker.start("chat-4", "m3", std::nullopt);
  tracker.finish("chat-4", "m3", workspace::RunTracker::State::done);
  // chat-4 gets no title, so the row of the finished run must fall back to the untitled text.
  const ChatTitleLookup titles = [](const std::string& id) -> std::optional<std::string> {
    if (id == "chat-2") return "Essay outline";
    if (id == "chat-3") return "Parser cleanup";
    return std::nullopt;
  };
  RunningTasksMenuModel tasks(tracker, titles, workspace, english());
  // Set before the toolbar is made, so that it finds a project from the beginning. The project's
  // name then takes the place of the folder's.
  workspace.project = "Thesis";
  WorkspaceToolbarModel toolbar(std::string("chat-1"), std::string("/home/ann/thesis"), workspace, &tasks, english());
  // Tall enough for the opened menu to show in the screenshot.
  ASSERT_NE(load("WorkspaceToolbar", {{"toolbar", object(&toolbar)}}, {900, 150}), nullptr);
  harness->screenshot("chatscreen_toolbar");
  EXPECT_EQ(find("placeTitle")->property("text").toString(), "Thesis");
  EXPECT_EQ(find("placeSymbol")->property("symbol").toString(), "shippingbox");
  // One finished run among three is enough to turn the symbol into the bell.
  EXPECT_EQ(find("runningTasksSymbol")->property("symbol").toString(), "bell.badge");
  EXPECT_TRUE(find("runningTasksBadge")->property("visible").toBool());
  ASSERT_EQ(tasks.menu().rows.size(), 3u);
  EXPECT_EQ(tasks.menu().rows[2].chatId, "chat-4");
  EXPECT_TRUE(tasks.menu().rows[2].text.starts_with(english()("DESKTOP_PROJECTS.RUNS.UNTITLED")));

  // The files tab opens the inspector there; pressing it again closes it.
  click(find("inspectorTab_files"));
  // Emitting "clicked" by name does not bring about the other signals of a real press, so
  // "toggled" is emitted separately. The tab must end up open and not be switched back by the
  // second signal.
  QMetaObject::invokeMethod(find("inspectorTab_files"), "toggled");
  harness->settle();
  EXPECT_EQ(workspace.inspector["chat-1"], (InspectorState{InspectorPanel::files, true}));
  EXPECT_TRUE(find("inspectorTab_files")->property("checked").toBool());
  // Closing keeps the panel: the state remains on files with only the open flag cleared.
  toolbar.setTab("files", false);
  harness->settle();
  EXPECT_EQ(workspace.inspector["chat-1"], (InspectorState{InspectorPanel::files, false}));
  EXPECT_FALSE(find("inspectorTab_files")->property("checked").toBool());

  click(find("searchButton"));
  EXPECT_EQ(workspace.paletteRequests, 1);

  click(find("runningTasks"));
  harness->settle(300);
  harness->screenshot("chatscreen_running_tasks_menu");
  // Picking the finished run opens it and drops it; a running one stays.
  tasks.choose("chat-4");
  // chat-2 is still running, so it is opened but stays in the menu. Both are reported in the order
  // chosen.
  tasks.choose("chat-2");
  harness->settle();
  EXPECT_EQ(workspace.opened, (std::vector<std::string>{"chat-4", "chat-2"}));
  // Three rows less the finished one; with it goes the reason for the bell.
  EXPECT_EQ(tasks.menu().rows.size(), 2u);
  EXPECT_EQ(find("runningTasksSymbol")->property("symbol").toString(), "list.bullet.clipboard");
  closeView();
}

TEST_F(ScreenPartsTest, ToolbarWithoutAChatShowsOnlyRunsAndSearch) {
  workspace::RunTracker tracker;
  // The title lookup is empty, so the menu has to work without one.
  RunningTasksMenuModel tasks(tracker, {}, workspace, english());
  WorkspaceToolbarModel toolbar(std::nullopt, std::nullopt, workspace, &tasks, english());
  ASSERT_NE(load("WorkspaceToolbar", {{"toolbar", object(&toolbar)}}, {900, 48}), nullptr);
  EXPECT_FALSE(find("placeLabel")->property("visible").toBool());
  EXPECT_FALSE(find("inspectorTabs")->property("visible").toBool());
  // Asks the harness directly, since with no runs the button may be hidden or not exist at all;
  // the fixture's find would fail on the second.
  const QObject* runs = harness->find("runningTasks");
  EXPECT_TRUE(runs == nullptr || !runs->property("visible").toBool());
  EXPECT_TRUE(find("searchButton")->property("visible").toBool());
  EXPECT_TRUE(toolbar.tabs().isEmpty());
  // The runs' symbol and badge are made when there is first a run to show.
  EXPECT_EQ(harness->find("runningTasksSymbol"), nullptr);
  // Starting a run in the tracker does not reach the menu by itself; refresh makes it read the
  // tracker again.
  tracker.start("chat-9", "m9", std::nullopt);
  tasks.refresh();
  harness->settle();
  EXPECT_TRUE(find("runningTasks")->property("visible").toBool());
  // The first run brings the symbol into being, where the check before it found none.
  ASSERT_NE(find("runningTasksSymbol"), nullptr);
  EXPECT_TRUE(find("runningTasksSymbol")->property("visible").toBool());
  EXPECT_EQ(find("runningTasksSymbol")->property("symbol").toString(), "list.bullet.clipboard");
  EXPECT_TRUE(find("runningTasksBadge")->property("visible").toBool());
  closeView();
}

// The search tooltip names the shortcut it is given (the menus' binding);
// only a chat's toolbar takes a model picker.
TEST_F(ScreenPartsTest, ToolbarNamesTheGivenShortcutAndTakesAPickerOnlyWithAChat) {
  workspace::RunTracker tracker;
  RunningTasksMenuModel tasks(tracker, {}, workspace, english());
  WorkspaceToolbarModel start(std::nullopt, std::nullopt, workspace, &tasks, english());
  WorkspaceToolbarModel chat(std::string("chat-1"), std::nullopt, workspace, &tasks, english());
  // Any object will do, as the tests compare just the pointer.
  QObject picker;
  start.setModelPicker(&picker);
  chat.setModelPicker(&picker);
  // The toolbar without a chat drops the picker it is given instead of keeping it.
  EXPECT_EQ(start.modelPicker(), nullptr);
  EXPECT_EQ(chat.modelPicker(), &picker);
  // Two shortcuts in turn, so a tooltip with a fixed one, or one that is not renewed, would fail.
  for (const char* shortcut : {"Ctrl+K", "Ctrl+Shift+P"}) {
    SCOPED_TRACE(shortcut);
    chat.setSearchShortcut(shortcut);
    const QString expected =
        en("DESKTOP_PARITY_POLISH.SEARCH_BUTTON_TOOLTIP").replace(QStringLiteral("{{shortcut}}"), shortcut);
    EXPECT_EQ(chat.searchTooltip(), expected);
  }
}

TEST_F(ScreenPartsTest, StepLimitAlertStaysUntilTheCoordinatorDropsIt) {
  TextComposer composer;
  LocalContext context;
  ChatDialogsModel dialogs("offline-chat-1", workspace, composer, context, english());
  // Two different numbers that both have to turn up in the message, which is checked below without
  // fixing the wording.
  dialogs.setStepLimitRequest(StepLimitRequest{25, 10});
  ASSERT_NE(load("ChatDialogs", {{"dialogs", object(&dialogs)}}, {720, 480}), nullptr);
  harness->settle(300);
  harness->screenshot("chatscreen_step_limit_alert");
  EXPECT_TRUE(find("stepLimitAlert")->property("visible").toBool());
  EXPECT_TRUE(dialogs.stepLimitMessageText().contains("25"));
  EXPECT_TRUE(dialogs.stepLimitMessageText().contains("10"));
  click(find("stepLimitContinue"));
  EXPECT_EQ(workspace.approved, (std::vector<std::string>{"offline-chat-1"}));
  harness->settle();
  // Continuing only reports the approval. The alert follows the request and not the button, so it
  // remains until the request is withdrawn.
  EXPECT_TRUE(find("stepLimitAlert")->property("visible").toBool());
  dialogs.setStepLimitRequest(std::nullopt);
  harness->settle(300);
  EXPECT_FALSE(find("stepLimitAlert")->property("visible").toBool());
  closeView();
}

TEST_F(ScreenPartsTest, RestoreConfirmationHandsThePromptBack) {
  TextComposer composer;
  // White space only, so the returned prompt has nothing to preserve and takes its place.
  composer.held.text = " \n ";
  LocalContext context;
  ChatDialogsModel dialogs("offline-chat-1", workspace, composer, context, english());
  // The count in the question is derived from this: going back to position 0 of 5 messages
  // concerns 5.
  dialogs.setMessageCount(5);
  ASSERT_NE(load("ChatDialogs", {{"dialogs", object(&dialogs)}}, {720, 480}), nullptr);
  dialogs.requestRestore(0);
  harness->settle(300);
  harness->screenshot("chatscreen_restore_alert");
  EXPECT_TRUE(find("restoreAlert")->property("visible").toBool());
  EXPECT_EQ(dialogs.restoreMessage(), QString::fromStdString(textFor(english(), "MESSAGE.RESTORE_CONFIRM_MESSAGE", {{"count", "5"}})));

  click(find("restoreCancel"));
  harness->settle(300);
  EXPECT_FALSE(dialogs.restoreShown());
  // Cancelling closes the alert without asking the workspace for anything.
  EXPECT_TRUE(workspace.restores.empty());

  dialogs.requestRestore(4);
  harness->settle(300);
  click(find("restoreConfirm"));
  harness->settle(300);
  // The alert closes on confirmation and does not wait for the workspace, whose answer is still
  // outstanding here.
  EXPECT_FALSE(dialogs.restoreShown());
  EXPECT_FALSE(find("restoreAlert")->property("visible").toBool());
  ASSERT_EQ(workspace.restores, (std::vector<std::int64_t>{4}));
  // Plays the workspace's answer. Only now may the composer, the focus and the reload follow.
  workspace.pendingRestore(std::string("Compare my two sources"));
  EXPECT_EQ(composer.held.text, "Compare my two sources");
  EXPECT_EQ(workspace.focusRequests, 1);
  EXPECT_EQ(context.reloads, 1);

  // A refused restore leaves the composer alone; an offline store reloads.
  composer.held.text = "keep me";
  dialogs.requestRestore(1);
  dialogs.confirmRestore();
  // No prompt in the answer stands for a refusal. The text and the focus stay as they were, yet
  // the reload count goes from 1 to 2.
  workspace.pendingRestore(std::nullopt);
  EXPECT_EQ(composer.held.text, "keep me");
  EXPECT_EQ(workspace.focusRequests, 1);
  EXPECT_EQ(context.reloads, 2);
  closeView();
}

TEST_F(ScreenPartsTest, ChatPageCarriesTheAlerts) {
  TextComposer composer;
  LocalContext context;
  ChatDialogsModel dialogs("chat-1", workspace, composer, context, english());
  GoalRowModel goal;
  testing::ManualScheduler scheduler;
  core::SequenceUuidSource ids;
  FollowUpQueue queue{scheduler, {}, ids};
  FollowUpPanelModel panel(queue, "chat-1", english());
  // The last argument, the access to the stored inspector width, is left empty because no width is
  // changed here.
  ChatPageModel page("chat-1", english(), &goal, &panel, {});
  // The alerts are not loaded as a view of their own this time; the page has to show them from
  // this model.
  page.setDialogs(&dialogs);
  page.setMessages({QVariantMap{{"id", "m1"}, {"role", "user"}, {"text", "Compare my sources"}, {"status", "afgerond"}},
                    QVariantMap{{"id", "m2"}, {"role", "assistant"}, {"text", "Here they are."}, {"status", "afgerond"}}});
  // The page's messages and the count in the dialogs are separate, so both have to be set.
  dialogs.setMessageCount(2);
  ASSERT_NE(load("ChatPage", {{"page", object(&page)}}, {900, 600}), nullptr);
  dialogs.requestRestore(0);
  harness->settle(300);
  harness->screenshot("chatscreen_page_restore_alert");
  EXPECT_TRUE(find("restoreAlert")->property("visible").toBool());
  click(find("restoreCancel"));
  harness->settle(300);
  EXPECT_FALSE(dialogs.restoreShown());
  closeView();
}

TEST_F(ScreenPartsTest, RestoreAnswerAfterThePageIsGoneTouchesNothing) {
  TextComposer composer;
  LocalContext context;
  // Held by pointer so that the test can destroy the model while its restore is still open.
  auto dialogs = std::make_unique<ChatDialogsModel>("offline-chat-1", workspace, composer, context, english());
  dialogs->setMessageCount(2);
  dialogs->requestRestore(1);
  dialogs->confirmRestore();
  dialogs.reset();
  // The callback outlives the model that made it. It has to notice that and do nothing; touching
  // the destroyed model or the composer would be wrong here.
  workspace.pendingRestore(std::string("prompt"));
  EXPECT_TRUE(composer.held.text.empty());
  EXPECT_EQ(context.reloads, 0);
}

TEST_F(ScreenPartsTest, TheSamePassageAnnotatedTwiceKeepsTheLaterComment) {
  TextComposer composer;
  LocalContext context;
  ChatDialogsModel dialogs("chat-1", workspace, composer, context, english());
  chatmodel::ChatTextAnnotation first;
  first.sourceMessageId = "m2";
  first.sourceIndex = 1;
  first.start = 12;
  first.text = "archive letters";
  first.comment = "Which archive?";
  // Same message, different passage, so this one must remain beside the first.
  chatmodel::ChatTextAnnotation other = first;
  other.start = 40;
  other.text = "travel diary";
  // Matches the first in message, index, start and text; only the comment differs. It must replace
  // the first and not be added.
  chatmodel::ChatTextAnnotation again = first;
  again.comment = "Name the archive and the year";
  dialogs.addAnnotation(first);
  dialogs.addAnnotation(other);
  dialogs.addAnnotation(again);
  ASSERT_EQ(composer.held.textAnnotations.size(), 2u);
  // The replacement keeps the first place in the list, ahead of the travel diary.
  EXPECT_EQ(composer.held.textAnnotations[0].comment, "Name the archive and the year");
  EXPECT_EQ(composer.held.textAnnotations[1].text, "travel diary");
  // Each of the three calls asks for the focus, the replacing one included.
  EXPECT_EQ(workspace.focusRequests, 3);
}

TEST_F(ScreenPartsTest, ResizeHandleHighlightsWithoutMovingAndDragsTheWidth) {
  std::optional<double> stored;
  // The page reads and writes the width through these two functions. As long as nothing is stored
  // it starts from 520.
  ChatPageModel page("chat-1", english(), nullptr, nullptr,
                     {[&] { return stored; }, [&](double width) { stored = width; }});
  // Gives a maximum of 819, so the drag to 620 below is not cut off.
  page.setAvailableWidth(1200);
  ASSERT_NE(load("InspectorResizeHandle", {{"page", object(&page)}}, {40, 300}), nullptr);
  auto* line = qobject_cast<QQuickItem*>(find("handleLine"));
  auto* grip = qobject_cast<QQuickItem*>(find("handleGrip"));
  ASSERT_NE(line, nullptr);
  ASSERT_NE(grip, nullptr);
  EXPECT_DOUBLE_EQ(line->width(), 1);
  // The grip is wider than the line, which gives the pointer 12 points to catch.
  EXPECT_DOUBLE_EQ(grip->width(), 12);
  // The handle takes 1 point of the row whatever it draws.
  auto* root = grip->parentItem();
  EXPECT_DOUBLE_EQ(root->implicitWidth(), 1);
  // Remembered because the line has to grow evenly to both sides; growing to one side would make
  // it jump under the pointer.
  const double lineCentre = line->x() + line->width() / 2;

  // A drag 100 points to the left widens the inspector from 520 to 620.
  const QPoint centre = grip->mapToScene(QPointF(grip->width() / 2, 150)).toPoint();
  QTest::mouseMove(harness->window(), centre);
  harness->settle(200);
  // Hovering thickens the line from 1 to 3, while the next checks see that neither the row's width
  // nor the line's centre changes.
  EXPECT_DOUBLE_EQ(line->width(), 3);
  harness->screenshot("chatscreen_resize_handle_hover");
  EXPECT_DOUBLE_EQ(root->implicitWidth(), 1);
  EXPECT_DOUBLE_EQ(line->x() + line->width() / 2, lineCentre);
  QTest::mousePress(harness->window(), Qt::LeftButton, {}, centre);
  // Moves in ten steps of 10 points, as a hand would, so that the handler sees a drag under way
  // before the button is released.
  for (int step = 1; step <= 10; ++step) QTest::mouseMove(harness->window(), centre - QPoint(step * 10, 0));
  QTest::mouseRelease(harness->window(), Qt::LeftButton, {}, centre - QPoint(100, 0));
  harness->settle();
  ASSERT_TRUE(stored.has_value());
  // The width grows by the distance to the left: 520 + 100.
  EXPECT_DOUBLE_EQ(*stored, 620);
  // A double click goes back to 520, never past the maximum.
  QTest::mouseDClick(harness->window(), Qt::LeftButton, {}, centre);
  harness->settle();
  EXPECT_DOUBLE_EQ(*stored, 520);
  page.setAvailableWidth(600);
  // With 600 available the maximum is 320, so the reset stops there and not at 520.
  QTest::mouseDClick(harness->window(), Qt::LeftButton, {}, centre);
  harness->settle();
  EXPECT_DOUBLE_EQ(*stored, 320);
  closeView();
}

// Every text of the chat screen is there in each interface language, with
// the same placeholders as the English one.
TEST(ChatScreenTexts, EveryLanguageCarriesEveryKeyWithItsPlaceholders) {
  // A key used by the screen has to be added here by hand to be covered; nothing collects the keys
  // from the views.
  const std::vector<std::string> keys{
      "AGENT_PROGRESS.CONTINUE",
      "AGENT_PROGRESS.RECURSION_APPROVAL_MESSAGE",
      "AGENT_PROGRESS.RECURSION_APPROVAL_TITLE",
      "AGENT_PROGRESS.STOP",
      "AGENT_PROGRESS.TITLE",
      "CHAT.MODEL_MISSING",
      "CHAT.NEW_CHAT",
      "COMMON.CANCEL",
      "DESKTOP_BROWSER.TITLE",
      "DESKTOP_FILE_VIEWER.FILES_TAB",
      "DESKTOP_NEW_CHAT.ADD_FOLDER",
      "DESKTOP_NEW_CHAT.CHOOSE_FOLDER",
      "DESKTOP_NEW_CHAT.DEFAULT",
      "DESKTOP_NEW_CHAT.TITLE",
      "DESKTOP_PARITY_POLISH.SEARCH_BUTTON_LABEL",
      "DESKTOP_PARITY_POLISH.SEARCH_BUTTON_TOOLTIP",
      "DESKTOP_PLAN_GOAL.ADD_CRITERION",
      "DESKTOP_PLAN_GOAL.ADD_RISK",
      "DESKTOP_PLAN_GOAL.ADD_STEP",
      "DESKTOP_PLAN_GOAL.CANCEL",
      "DESKTOP_PLAN_GOAL.CLEAR_GOAL",
      "DESKTOP_PLAN_GOAL.CRITERIA",
      "DESKTOP_PLAN_GOAL.DISCUSS",
      "DESKTOP_PLAN_GOAL.DISCUSS_HINT",
      "DESKTOP_PLAN_GOAL.EDIT_GOAL",
      "DESKTOP_PLAN_GOAL.EDIT_PLAN",
      "DESKTOP_PLAN_GOAL.EXECUTE",
      "DESKTOP_PLAN_GOAL.EXECUTE_EDITED",
      "DESKTOP_PLAN_GOAL.GOAL",
      "DESKTOP_PLAN_GOAL.GOAL_CLEARED",
      "DESKTOP_PLAN_GOAL.GOAL_COMMAND_HINT",
      "DESKTOP_PLAN_GOAL.GOAL_SET",
      "DESKTOP_PLAN_GOAL.NEW_GOAL_TITLE",
      "DESKTOP_PLAN_GOAL.PAUSE",
      "DESKTOP_PLAN_GOAL.PLAN_EXECUTED",
      "DESKTOP_PLAN_GOAL.PLAN_TITLE",
      "DESKTOP_PLAN_GOAL.REMOVE_ITEM",
      "DESKTOP_PLAN_GOAL.RESUME",
      "DESKTOP_PLAN_GOAL.RISKS",
      "DESKTOP_PLAN_GOAL.SAVE_GOAL",
      "DESKTOP_PLAN_GOAL.STEPS",
      "DESKTOP_PROJECTS.RUNS.STATUS.done",
      "DESKTOP_PROJECTS.RUNS.STATUS.error",
      "DESKTOP_PROJECTS.RUNS.STATUS.running",
      "DESKTOP_PROJECTS.RUNS.STATUS.waiting",
      "DESKTOP_PROJECTS.RUNS.TOOLTIP",
      "DESKTOP_PROJECTS.RUNS.UNTITLED",
      "DESKTOP_RUN_RECOVERY.ACTIONS_LABEL",
      "DESKTOP_RUN_RECOVERY.CANCEL",
      "DESKTOP_RUN_RECOVERY.RESUME_ANYWAY",
      "DESKTOP_RUN_RECOVERY.UNCERTAIN_DESCRIPTION",
      "DESKTOP_RUN_RECOVERY.UNCERTAIN_TITLE",
      "FOLLOW_UP_QUEUE.EDIT",
      "FOLLOW_UP_QUEUE.EDIT_LABEL",
      "FOLLOW_UP_QUEUE.FULL",
      "FOLLOW_UP_QUEUE.HINT",
      "FOLLOW_UP_QUEUE.IDLE",
      "FOLLOW_UP_QUEUE.MOVE_DOWN",
      "FOLLOW_UP_QUEUE.MOVE_UP",
      "FOLLOW_UP_QUEUE.PAUSED",
      "FOLLOW_UP_QUEUE.REMOVE",
      "FOLLOW_UP_QUEUE.SEND_NOW",
      "FOLLOW_UP_QUEUE.TITLE",
      "LOCAL.RESUME_TASK",
      "LOCAL.WORKSPACE.TITLE",
      "LOCAL_CHANGES.TITLE",
      "LOCAL_COMMANDS.PANEL_TITLE",
      "MESSAGE.NO_RESPONSE_AVAILABLE",
      "MESSAGE.RESTORE_BUTTON",
      "MESSAGE.RESTORE_CONFIRM_MESSAGE",
      "MESSAGE.RESTORE_CONFIRM_TITLE",
      "MESSAGE.WORK_LOG",
      "MESSAGE.WORK_LOG_ONE",
      "OFFLINE_MODE.ACTIVE",
      "OFFLINE_MODE.ACTIVE_DESCRIPTION",
      "OFFLINE_MODE.CHAT_BADGE",
      "OFFLINE_MODE.OLLAMA_NOT_RUNNING",
      "OFFLINE_MODE.OLLAMA_NO_MODEL",
      "OFFLINE_MODE.RETRY",
      "PENDING_MESSAGE.ELAPSED",
      "PENDING_MESSAGE.LONG_WAIT",
      "PENDING_MESSAGE.STOP_GENERATION"};
  const auto placeholders = [](const std::string& text) {
    // A set, so that a translation may use its placeholders in another order or more than once.
    std::set<std::string> out;
    // Steps past the two braces just found, so the same pair is not found again.
    for (std::size_t at = text.find("{{"); at != std::string::npos; at = text.find("{{", at + 2)) {
      const std::size_t end = text.find("}}", at);
      if (end == std::string::npos) break;
      // The closing braces are left out: "{{count}}" is kept as "{{count". That does no harm, as
      // both sides are cut the same way.
      out.insert(text.substr(at, end - at));
    }
    return out;
  };
  // The catalogues themselves, not the lookup: that falls back to Dutch
  // and English and would hide a missing text.
  auto& catalogs = foundation::TranslationCatalogs::shared();
  // This local hides the function of the same name; from here on it is the catalogue that the
  // others are compared with.
  const auto english = catalogs.catalog("en");
  ASSERT_NE(english, nullptr);
  for (const char* language : {"en", "nl", "de", "fr"}) {
    const auto catalog = catalogs.catalog(language);
    ASSERT_NE(catalog, nullptr) << language;
    for (const auto& key : keys) {
      const std::string* text = catalog->find(key);
      // A missing text ends the test because the next line reads through the pointer; differing
      // placeholders are only noted, so several can be reported in one run.
      ASSERT_NE(text, nullptr) << language << " lacks " << key;
      ASSERT_NE(english->find(key), nullptr) << key;
      EXPECT_EQ(placeholders(*text), placeholders(*english->find(key))) << language << " " << key;
    }
  }
}

// The export's save dialog is made on the first save, from its own file:
// it saves as a file, and the place chosen reaches the screens with the
// exported file it was made for.
TEST_F(ScreenPartsTest, TheExportSaveDialogHandsTheChosenPlaceToTheScreens) {
  // Removed with its contents when the test ends, so the host file written below leaves nothing
  // behind.
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString file = dir.filePath("host.qml");
  {
    // The inner block closes the file before it is loaded, so the whole text is on disk by then.
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // The host plays the part of the screens: its saveExport only notes the two arguments. It
    // creates the dialog from its own component, and a failure there ends up as a warning with the
    // component's error text.
    out.write(R"(import QtQuick
Item {
    property var saved: []
    property QtObject screens: QtObject {
        function saveExport(localFile, target) { saved = [localFile, target.toString()] }
    }
    property QtObject dialog: null
    Component.onCompleted: {
        const component = Qt.createComponent("qrc:/Corvane/ChatScreen/ExportSaveDialog.qml")
        dialog = component.createObject(this, { "screens": screens })
        if (dialog === null) console.warn(component.errorString())
    }
})");
  }
  QObject* host = harness->load(QUrl::fromLocalFile(file), {}, {400, 300});
  ASSERT_NE(host, nullptr) << harness->errors().join("\n").toStdString();
  // Null if the component could not be created, so this has to be checked before the dialog is
  // used.
  auto* dialog = host->property("dialog").value<QObject*>();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->objectName(), "exportSaveDialog");
  EXPECT_EQ(dialog->property("fileMode").toInt(), 2) << "FileDialog.SaveFile";
  // The exported file is set on the dialog beforehand, and it has to come back together with the
  // place that is chosen later.
  ASSERT_TRUE(dialog->setProperty("localFile", "/tmp/export/Answer.docx"));
  const QUrl target = QUrl::fromLocalFile(dir.filePath("Answer.docx"));
  ASSERT_TRUE(dialog->setProperty("selectedFile", target));
  // Emits the acceptance directly, so no file dialog has to be opened or operated.
  QMetaObject::invokeMethod(dialog, "accepted");
  harness->settle();
  // The exported file arrives as a plain path, but the target as a URL, which the host has turned
  // into text; it is therefore compared in that form.
  EXPECT_EQ(host->property("saved").toStringList(), (QStringList{"/tmp/export/Answer.docx", target.toString()}));
  closeView();
}

}  // namespace
}  // namespace corvane::chatscreen
