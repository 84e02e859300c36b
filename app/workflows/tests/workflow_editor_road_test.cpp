// The road of a workflow in the real window: the library's entry opens the
// editor, a three-step graph with a condition branch is built from the
// palette, the validation list empties, the workflow is named, saved and
// published through the embedded backend's scripted "manageAssistant".

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>

#include <QDir>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include "corvane/backend/local_backend.h"
#include "corvane/testing/temp_dir.h"
#include "host/runtime_host.h"
#include "shell/corvane_application.h"
#include "testing/road_app.h"
#include "testing/scripted_model.h"
#include "testing/view_harness.h"
#include "ui/ui_thread_poster.h"
#include "workflows/workflow_editor_model.h"
#include "workflows/workflows_hub.h"

namespace corvane::app {
namespace {

using core::JSONValue;
using workflows::WorkflowEditorModel;
using workflows::WorkflowStep;
using workflows::WorkflowsHub;

class WorkflowEditorRoadTest : public ::testing::Test {
 protected:
  // An editor a test leaves open goes before its application does.
  void TearDown() override {
    WorkflowsHub::shared().closeEditor();
    QTest::qWait(50);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  void serveBackend() {
    app.local().localFunctions().registerHandler("checkClosedModeRestrictions", [](const JSONValue&, const backend::CallContext&) {
      return JSONValue::object({{"assistantsAllowed", true}});
    });
    app.local().localFunctions().registerHandler("manageAssistant", [this](const JSONValue& data, const backend::CallContext&) {
      std::lock_guard lock(mutex);
      const std::string action = data.string("action").value_or("");
      actions.push_back(action);
      if (action == "save") {
        stored = *data.member("record");
        statuses.push_back(data.string("status").value_or(""));
        return JSONValue::object({{"ok", true}});
      }
      if (action == "editor") {
        editorCalls.push_back(data);
        return JSONValue::object({{"revision", "r" + std::to_string(statuses.size())}, {"ownerships", ownerships}});
      }
      if (action == "read") return JSONValue::object({{"record", stored}});
      if (action == "read-list") return JSONValue::object({{"records", JSONValue::array()}});
      return JSONValue::object({{"error", "unknown"}});
    });
    // The AI proposes a graph without an end: it must not be applied.
    app.local().localFunctions().registerHandler("proposeWorkflowWithAi", [](const JSONValue&, const backend::CallContext&) {
      return JSONValue::parse(R"({"explanation": "Ik stel een kortere flow voor.",
        "proposed": {"naam": "Korter", "systeemPrompt": "P",
                     "nodes": [{"id": "s", "type": "start"}, {"id": "a", "type": "llm"}],
                     "edges": [{"id": "1", "source": "s", "target": "a"}]}})");
    });
  }

  QQuickWindow* editorWindow() const { return WorkflowsHub::shared().editorWindow(); }
  WorkflowEditorModel* editor() const { return WorkflowsHub::shared().editor(); }

  QQuickItem* item(const QString& name) const {
    QQuickWindow* window = editorWindow();
    if (window == nullptr) return nullptr;
    QQuickItem* found = testing::findItemBelow(window->contentItem(), [&](QQuickItem* i) {
      return i->objectName() == name && i->isVisible() && i->width() > 0;
    });
    if (found == nullptr && window->contentItem()->parentItem() != nullptr)  // the overlay of popups
      found = testing::findItemBelow(window->contentItem()->parentItem(), [&](QQuickItem* i) {
        return i->objectName() == name && i->isVisible() && i->width() > 0;
      });
    return found;
  }
  QQuickItem* waitItem(const QString& name) const {
    QQuickItem* found = nullptr;
    (void)QTest::qWaitFor([&] { return (found = item(name)) != nullptr; }, 10000);
    return found;
  }
  // Scrolls the view that holds an item until the item shows.
  static void reveal(QQuickItem* target) {
    for (QQuickItem* up = target->parentItem(); up != nullptr; up = up->parentItem()) {
      if (!up->inherits("QQuickFlickable")) continue;
      QQuickItem* content = up->property("contentItem").value<QQuickItem*>();
      if (content == nullptr) return;
      const double top = target->mapToItem(content, QPointF(0, 0)).y();
      const double visible = up->height();
      const double y = up->property("contentY").toDouble();
      if (top < y || top + target->height() > y + visible) {
        const double most = std::max(0.0, up->property("contentHeight").toDouble() - visible);
        up->setProperty("contentY", std::clamp(top - 20, 0.0, most));
        QTest::qWait(50);
      }
      return;
    }
  }
  void click(const QString& name) const {
    QQuickItem* target = waitItem(name);
    ASSERT_NE(target, nullptr) << name.toStdString();
    reveal(target);
    ASSERT_TRUE(target->isEnabled()) << name.toStdString();
    const QPointF center = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
    QTest::mouseClick(editorWindow(), Qt::LeftButton, {}, center.toPoint());
    settle();
  }
  void typeInto(const QString& name, const QString& text) const {
    ASSERT_NO_FATAL_FAILURE(click(name));
    for (const QChar c : text) QTest::keyClick(editorWindow(), c.toLatin1() != 0 ? c.toLatin1() : '?');
    settle();
  }
  void settle(int ms = 80) const { QTest::qWait(ms); }
  void rightClick(const QString& name) const {
    QQuickItem* target = waitItem(name);
    ASSERT_NE(target, nullptr) << name.toStdString();
    const QPointF center = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
    QTest::mouseClick(editorWindow(), Qt::RightButton, {}, center.toPoint());
    settle();
  }
  // Picks the row of a combo box whose "value" is `value`, as a user does.
  void choose(const QString& name, const QString& value, const char* role = "value") const {
    QQuickItem* combo = waitItem(name);
    ASSERT_NE(combo, nullptr) << name.toStdString();
    const QVariantList rows = combo->property("model").toList();
    int index = -1;
    for (int i = 0; i < rows.size(); ++i)
      if (rows[i].toMap().value(role).toString() == value) index = i;
    ASSERT_GE(index, 0) << value.toStdString();
    combo->setProperty("currentIndex", index);
    ASSERT_TRUE(QMetaObject::invokeMethod(combo, "activated", Q_ARG(int, index)));
    settle();
  }

  // The row of the step list that shows this step.
  QString rowOf(const QString& id) const {
    const QVariantList steps = editor()->steps();
    for (int i = 0; i < steps.size(); ++i)
      if (steps[i].toMap().value("id").toString() == id) return QStringLiteral("workflowStepRow-%1").arg(i);
    return {};
  }
  QString stepOfType(const QString& type, int nth = 0) const {
    for (const QVariant& s : editor()->steps())
      if (s.toMap().value("type").toString() == type && nth-- == 0) return s.toMap().value("id").toString();
    return {};
  }
  // Chooses the step a route leads to in the detail pane's picker.
  void route(const QString& handle, const QString& targetId) const {
    QQuickItem* combo = waitItem("workflowRoute-" + handle);
    ASSERT_NE(combo, nullptr) << handle.toStdString();
    const QVariantList choices = combo->property("model").toList();
    int index = -1;
    for (int i = 0; i < choices.size(); ++i)
      if (choices[i].toMap().value("id").toString() == targetId) index = i;
    ASSERT_GE(index, 0);
    combo->setProperty("currentIndex", index);
    ASSERT_TRUE(QMetaObject::invokeMethod(combo, "activated", Q_ARG(int, index)));
    settle();
  }
  // Signs in and opens the stored workflow `id` in the editor window, at
  // 1180 by 800 once it has loaded.
  void openStored(const char* id) {
    ASSERT_NO_FATAL_FAILURE((void)app.signIn({}, {1280, 860}));
    ASSERT_TRUE(WorkflowsHub::shared().openEditor(id, "blank"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return editorWindow() != nullptr && editorWindow()->isExposed(); }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !editor()->loading(); }, 10000));
    editorWindow()->resize(1180, 800);
    settle(150);
  }
  void shoot(const QString& name) const {
    settle(200);
    const QImage image = editorWindow()->grabWindow();
    ASSERT_FALSE(image.isNull());
    QDir().mkpath(testing::screenshotFolder());
    ASSERT_TRUE(image.save(testing::screenshotFolder() + "/" + name + ".png")) << name.toStdString();
  }

  testing::ViewFaultWatch faultWatch;
  UiThreadPoster poster;
  corvane::testing::TempDir temp;
  // What the scripted handlers record and serve, declared before the
  // application: a handler still answering while it closes reaches them.
  std::mutex mutex;
  std::vector<std::string> actions;
  std::vector<std::string> statuses;
  JSONValue stored = JSONValue::object();
  std::vector<JSONValue> editorCalls;
  JSONValue ownerships = JSONValue::parse(R"([{"ownership":"personal","ownerTenant":"","ownerSchoolId":""},
                                             {"ownership":"school","ownerTenant":"","ownerSchoolId":""}])");
  testing::ScriptedModel model;
  testing::RoadApp app{temp.path(), model.baseUrl()};
};

TEST_F(WorkflowEditorRoadTest, BuildsABranchingWorkflowValidatesSavesAndPublishes) {
  testing::WarningCollector warnings;
  serveBackend();
  ASSERT_NO_FATAL_FAILURE((void)app.signIn({}, {1280, 860}));
  ASSERT_TRUE(WorkflowsHub::shared().available());

  // The library's create entry: a blank workflow.
  ASSERT_TRUE(QMetaObject::invokeMethod(&WorkflowsHub::shared(), "newWorkflow", Q_ARG(QString, "blank"),
                                        Q_ARG(QString, QString())));
  ASSERT_TRUE(QTest::qWaitFor([&] { return editorWindow() != nullptr && editorWindow()->isExposed(); }, 10000));
  editorWindow()->resize(1180, 800);
  settle(150);  // the window lays itself out at its new size first
  ASSERT_NE(waitItem("workflowStepList"), nullptr);
  ASSERT_EQ(editor()->steps().size(), 2);

  // Start, then an agent step and a condition from the palette.
  const QString start = stepOfType("start");
  ASSERT_NO_FATAL_FAILURE(click(rowOf(start)));
  ASSERT_NO_FATAL_FAILURE(click("workflowPalette-llm"));
  const QString agent = stepOfType("llm");
  ASSERT_FALSE(agent.isEmpty());
  ASSERT_NO_FATAL_FAILURE(click("workflowPalette-condition"));
  const QString condition = stepOfType("condition");
  ASSERT_FALSE(condition.isEmpty());
  // The condition has no expression and no else route yet.
  ASSERT_NE(waitItem("workflowValidationList"), nullptr);
  EXPECT_FALSE(editor()->validationMessages().isEmpty());
  ASSERT_NO_FATAL_FAILURE(shoot("workflow-validation-errors"));

  // The agent step's sheet.
  ASSERT_NO_FATAL_FAILURE(click(rowOf(agent)));
  ASSERT_NO_FATAL_FAILURE(click("workflowConfigureStep"));
  ASSERT_NE(waitItem("workflowStepLabelField"), nullptr);
  waitItem("workflowStepSystemPromptField")->setProperty("text", "Vat het aangeleverde document samen in vijf punten.");
  waitItem("workflowStepLabelField")->setProperty("text", "Samenvatten");
  ASSERT_NO_FATAL_FAILURE(shoot("workflow-step-sheet-agent"));
  ASSERT_NO_FATAL_FAILURE(click("workflowStepSheetSave"));
  EXPECT_EQ(editor()->stepForSheet(agent).value("label").toString(), "Samenvatten");

  // The condition's two branches.
  ASSERT_NO_FATAL_FAILURE(click(rowOf(condition)));
  ASSERT_NO_FATAL_FAILURE(click("workflowConfigureStep"));
  ASSERT_NO_FATAL_FAILURE(typeInto("workflowBranchField-0", "de samenvatting noemt risico's"));
  ASSERT_NO_FATAL_FAILURE(click("workflowAddBranch"));
  ASSERT_NO_FATAL_FAILURE(typeInto("workflowBranchField-1", "de samenvatting is leeg"));
  // The section says what the branches do and where the rest goes; only
  // the else-if rows can be removed. A blank one added last is dropped.
  EXPECT_NE(waitItem("workflowConditionIntro"), nullptr);
  EXPECT_NE(waitItem("workflowConditionElse"), nullptr);
  EXPECT_EQ(item("workflowRemoveBranch-0"), nullptr);
  EXPECT_NE(waitItem("workflowRemoveBranch-1"), nullptr);
  ASSERT_NO_FATAL_FAILURE(click("workflowAddBranch"));
  ASSERT_NE(waitItem("workflowBranchField-2"), nullptr);
  ASSERT_NO_FATAL_FAILURE(shoot("workflow-condition-branches"));
  ASSERT_NO_FATAL_FAILURE(click("workflowStepSheetSave"));
  EXPECT_EQ(editor()->stepForSheet(condition).value("branches").toList().size(), 2);
  EXPECT_EQ(editor()->stepForSheet(agent).value("systemPrompt").toString(),
            "Vat het aangeleverde document samen in vijf punten.");

  // A report step on the first branch; the other routes lead to the end.
  ASSERT_NO_FATAL_FAILURE(click(rowOf(condition)));
  ASSERT_NO_FATAL_FAILURE(click("workflowPalette-llm"));
  const QString report = stepOfType("llm", 1);
  ASSERT_FALSE(report.isEmpty());
  ASSERT_NO_FATAL_FAILURE(click(rowOf(report)));
  ASSERT_NO_FATAL_FAILURE(click("workflowConfigureStep"));
  waitItem("workflowStepSystemPromptField")->setProperty("text", "Schrijf een kort risicorapport.");
  ASSERT_NO_FATAL_FAILURE(click("workflowStepSheetSave"));
  const QString end = stepOfType("end");
  ASSERT_NO_FATAL_FAILURE(click(rowOf(condition)));
  ASSERT_NO_FATAL_FAILURE(route("branch-1", end));
  ASSERT_NO_FATAL_FAILURE(route("else", end));
  EXPECT_TRUE(editor()->validationMessages().isEmpty()) << editor()->validationMessages().join("; ").toStdString();
  EXPECT_EQ(item("workflowValidationList"), nullptr);
  EXPECT_TRUE(editor()->hasUnsavedChanges());
  ASSERT_NO_FATAL_FAILURE(shoot("workflow-editor-graph"));

  // Saving without a name opens the settings sheet; there it gets one.
  ASSERT_NO_FATAL_FAILURE(click("workflowSaveButton"));
  ASSERT_NE(waitItem("workflowNameField"), nullptr);
  EXPECT_FALSE(editor()->error().isEmpty());
  waitItem("workflowNameField")->setProperty("text", "Risicocheck");
  waitItem("workflowSummaryField")->setProperty("text", "Vat een document samen en meldt de risico's.");
  ASSERT_NO_FATAL_FAILURE(shoot("workflow-settings-sheet"));
  ASSERT_NO_FATAL_FAILURE(click("workflowSettingsSave"));
  EXPECT_EQ(editor()->name(), "Risicocheck");

  ASSERT_NO_FATAL_FAILURE(click("workflowSaveButton"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !editor()->saving() && !editor()->notice().isEmpty(); }, 15000))
      << editor()->error().toStdString();
  EXPECT_FALSE(editor()->isNew());
  EXPECT_FALSE(editor()->hasUnsavedChanges());
  {
    std::lock_guard lock(mutex);
    EXPECT_EQ(stored.string("naam"), "Risicocheck");
    EXPECT_EQ(stored.member("nodes")->arrayValue()->size(), 5U);
    EXPECT_EQ(stored.member("edges")->arrayValue()->size(), 6U);
    EXPECT_EQ(stored.string("workflowStatus"), "draft");
    ASSERT_EQ(statuses.size(), 1U);
    EXPECT_EQ(statuses[0], "review");
  }

  // The AI panel: a proposal that fails the checks leaves the graph alone.
  const std::string before = editor()->document().snapshot();
  ASSERT_NO_FATAL_FAILURE(click("workflowAiToggle"));
  ASSERT_NE(waitItem("workflowAiHint"), nullptr);
  const auto selected = [&] { return editorWindow()->property("selection").toString(); };
  ASSERT_FALSE(selected().isEmpty());
  // Return in the prompt sends it; the selection goes with the request.
  ASSERT_NO_FATAL_FAILURE(typeInto("workflowAiPrompt", "Maak het korter"));
  QTest::keyClick(editorWindow(), Qt::Key_Return);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !editor()->aiBusy() && !editor()->aiIssues().isEmpty(); }, 15000));
  EXPECT_EQ(editor()->document().snapshot(), before);
  EXPECT_TRUE(waitItem("workflowAiPrompt")->property("text").toString().isEmpty());
  EXPECT_TRUE(QTest::qWaitFor([&] { return selected().isEmpty(); }, 5000));
  ASSERT_NE(waitItem("workflowAiIssues"), nullptr);
  // Not made from an assistant: no conversion hint and no retry.
  EXPECT_EQ(item("workflowAiConversionHint"), nullptr);
  EXPECT_EQ(item("workflowAiRetry"), nullptr);
  ASSERT_NO_FATAL_FAILURE(shoot("workflow-ai-panel"));

  // Publishing asks first, then closes the window.
  ASSERT_NO_FATAL_FAILURE(click("workflowPublishButton"));
  ASSERT_NO_FATAL_FAILURE(click("workflowPublishDialogConfirm"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return editorWindow() == nullptr; }, 15000)) << editor()->error().toStdString();
  {
    std::lock_guard lock(mutex);
    EXPECT_EQ(stored.string("workflowStatus"), "published");
    EXPECT_EQ(stored.integer("activeVersion"), 1);
    EXPECT_EQ(statuses.back(), "publish");
  }
  for (const QString& w : warnings.warnings())
    EXPECT_FALSE(w.contains("qrc:/Corvane/Workflows")) << w.toStdString();
}

// A preset's evaluate step: its sheet sets the kind of answer and the
// number of rounds, which the step's settings then hold.
TEST_F(WorkflowEditorRoadTest, APresetsEvaluateStepTakesItsAnswerKindFromItsSheet) {
  serveBackend();
  ASSERT_NO_FATAL_FAILURE((void)app.signIn({}, {1280, 860}));
  ASSERT_FALSE(WorkflowsHub::shared().presets().isEmpty());
  ASSERT_TRUE(WorkflowsHub::shared().newWorkflow("preset", "research-summary"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return editorWindow() != nullptr && editorWindow()->isExposed(); }, 10000));
  ASSERT_EQ(editor()->steps().size(), 4);
  EXPECT_TRUE(editor()->validationMessages().isEmpty());
  const QString check = stepOfType("evaluate");
  ASSERT_NO_FATAL_FAILURE(click(rowOf(check)));
  ASSERT_NO_FATAL_FAILURE(click("workflowConfigureStep"));
  QQuickItem* contract = waitItem("workflowStepContract");
  ASSERT_NE(contract, nullptr);
  EXPECT_EQ(contract->property("currentIndex").toInt(), 0);
  contract->setProperty("currentIndex", 1);  // yes or no
  waitItem("workflowStepIterations")->setProperty("text", "5");
  ASSERT_NO_FATAL_FAILURE(click("workflowStepSheetSave"));
  const WorkflowStep* step = editor()->document().graph.step(check.toStdString());
  ASSERT_NE(step, nullptr);
  const JSONValue config(step->config);
  EXPECT_EQ(config.string("outputType"), "boolean");
  EXPECT_EQ(config.integer("maxIterations"), 5);
  EXPECT_EQ(config.member("outputContract")->string("type"), "boolean");
  // The preset's legacy prompt moved to the system prompt.
  EXPECT_FALSE(config.string("systemPrompt").value_or("").empty());
  EXPECT_EQ(config.member("prompt"), nullptr);
  // The window's close button asks about the unsaved step too; Cancel
  // keeps the editor with it.
  QQuickWindow* const window = editorWindow();
  window->close();
  ASSERT_NO_FATAL_FAILURE(click("unsavedChangesCancel"));
  EXPECT_EQ(editorWindow(), window);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(JSONValue(editor()->document().graph.step(check.toStdString())->config).integer("maxIterations"), 5);
  ASSERT_NO_FATAL_FAILURE(click("workflowCloseButton"));
  ASSERT_NO_FATAL_FAILURE(click("unsavedChangesDiscard"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return editorWindow() == nullptr; }, 10000));
}

// The start step's intake form designed in its sheet, the row menu of the
// step list, and the settings sheet's ownership, all saved with the record.
TEST_F(WorkflowEditorRoadTest, DesignsAnIntakeFormUsesTheRowMenuAndChoosesTheOwnership) {
  testing::WarningCollector warnings;
  serveBackend();
  ASSERT_NO_FATAL_FAILURE((void)app.signIn({}, {1280, 860}));
  ASSERT_TRUE(WorkflowsHub::shared().newWorkflow("blank"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return editorWindow() != nullptr && editorWindow()->isExposed(); }, 10000));
  editorWindow()->resize(1180, 800);
  settle(150);  // the window lays itself out at its new size first
  ASSERT_NE(waitItem("workflowStepList"), nullptr);
  const QString start = stepOfType("start");
  const QString end = stepOfType("end");

  // The end step's menu offers removal; the start step's does not.
  ASSERT_NO_FATAL_FAILURE(rightClick(rowOf(end)));
  ASSERT_NE(waitItem("workflowStepMenuRemove"), nullptr);
  ASSERT_NO_FATAL_FAILURE(shoot("workflow-step-menu"));
  QQuickItem* menuUp = waitItem("workflowStepMenuUp");
  ASSERT_NE(menuUp, nullptr);
  EXPECT_FALSE(menuUp->isEnabled());
  QTest::keyClick(editorWindow(), Qt::Key_Escape);
  settle();
  ASSERT_NO_FATAL_FAILURE(rightClick(rowOf(start)));
  ASSERT_NE(waitItem("workflowStepMenuConfigure"), nullptr);
  EXPECT_EQ(item("workflowStepMenuRemove"), nullptr);

  // Configure from the menu: the start step's sheet with its intake form.
  ASSERT_NO_FATAL_FAILURE(click("workflowStepMenuConfigure"));
  QQuickItem* status = waitItem("workflowIntakeStatus");
  ASSERT_NE(status, nullptr);
  EXPECT_EQ(status->property("text").toString(), editor()->text("SHARED.WORKFLOW.INTAKE_FORM_NOT_CONFIGURED"));
  EXPECT_EQ(item("workflowIntakeRemove"), nullptr);
  ASSERT_NO_FATAL_FAILURE(click("workflowIntakeDesign"));
  ASSERT_NO_FATAL_FAILURE(click("workflowIntakeAdd"));
  ASSERT_NO_FATAL_FAILURE(click("workflowIntakeAdd"));
  ASSERT_NO_FATAL_FAILURE(typeInto("workflowIntakeTitle-0", "Voor welke klas?"));
  ASSERT_NO_FATAL_FAILURE(choose("workflowIntakeType-1", "dropdown"));
  ASSERT_NO_FATAL_FAILURE(typeInto("workflowIntakeTitle-1", "Niveau"));
  ASSERT_NO_FATAL_FAILURE(typeInto("workflowIntakeChoices-1", "vmbo, havo, vwo"));
  ASSERT_NO_FATAL_FAILURE(click("workflowIntakeRequired-1"));
  ASSERT_NO_FATAL_FAILURE(shoot("workflow-intake-designer"));
  ASSERT_NO_FATAL_FAILURE(click("workflowIntakeJsonView"));
  QQuickItem* json = waitItem("workflowIntakeJson");
  ASSERT_NE(json, nullptr);
  EXPECT_TRUE(json->property("text").toString().contains("vraag2"));
  ASSERT_NO_FATAL_FAILURE(shoot("workflow-intake-json"));
  ASSERT_NO_FATAL_FAILURE(click("workflowIntakeSave"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return item("workflowIntakeSheet") == nullptr; }, 5000));
  EXPECT_EQ(waitItem("workflowIntakeStatus")->property("text").toString(),
            editor()->text("SHARED.WORKFLOW.INTAKE_FORM_CONFIGURED"));
  ASSERT_NE(waitItem("workflowIntakeRemove"), nullptr);
  ASSERT_NO_FATAL_FAILURE(click("workflowStepSheetSave"));
  {
    const WorkflowStep* step = editor()->document().graph.step(start.toStdString());
    ASSERT_NE(step, nullptr);
    const JSONValue* form = step->config.find("intakeForm");
    ASSERT_NE(form, nullptr);
    const JSONValue* questions = form->member("pages")->element(0)->member("elements");
    ASSERT_EQ(questions->arrayValue()->size(), 2U);
    EXPECT_EQ(questions->element(0)->string("title"), "Voor welke klas?");
    EXPECT_EQ(questions->element(1)->string("type"), "dropdown");
    EXPECT_EQ(questions->element(1)->flag("isRequired"), true) << form->jsonString();
    EXPECT_EQ(*questions->element(1)->member("choices"), JSONValue::parse(R"(["vmbo","havo","vwo"])")) << form->jsonString();
  }
  // Join start and end so the workflow may be saved.
  ASSERT_NO_FATAL_FAILURE(click(rowOf(start)));
  ASSERT_NO_FATAL_FAILURE(route("default", end));
  EXPECT_TRUE(editor()->validationMessages().isEmpty()) << editor()->validationMessages().join("; ").toStdString();

  // The settings sheet: the backend offers a school scope.
  ASSERT_NO_FATAL_FAILURE(click("workflowSettingsButton"));
  ASSERT_NE(waitItem("workflowOwnershipPicker"), nullptr);
  EXPECT_NE(item("workflowVisibilityPublic"), nullptr);
  waitItem("workflowNameField")->setProperty("text", "Intake met niveau");
  ASSERT_NO_FATAL_FAILURE(choose("workflowOwnershipPicker", "school"));
  EXPECT_EQ(item("workflowVisibilityPublic"), nullptr);  // only a personal workflow has a visibility
  reveal(waitItem("workflowOwnershipPicker"));
  ASSERT_NO_FATAL_FAILURE(shoot("workflow-settings-ownership"));
  ASSERT_NO_FATAL_FAILURE(click("workflowSettingsSave"));
  ASSERT_TRUE(editor()->document().governance.has_value());
  EXPECT_EQ(JSONValue(*editor()->document().governance).string("ownership"), "school");

  ASSERT_NO_FATAL_FAILURE(click("workflowSaveButton"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !editor()->saving() && !editor()->notice().isEmpty(); }, 15000))
      << editor()->error().toStdString();
  {
    std::lock_guard lock(mutex);
    EXPECT_EQ(stored.string("naam"), "Intake met niveau");
    EXPECT_EQ(stored.string("ownership"), "school");
    EXPECT_EQ(stored.string("zichtbaarheid"), "openbaar");
    EXPECT_FALSE(stored.string("ownerTenant").value_or("").empty());
    bool hasForm = false;
    for (const JSONValue& node : *stored.member("nodes")->arrayValue())
      if (node.string("type") == "start" && node.member("config") != nullptr)
        hasForm = node.member("config")->member("intakeForm") != nullptr;
    EXPECT_TRUE(hasForm);
    ASSERT_FALSE(editorCalls.empty());
    EXPECT_EQ(editorCalls.front().string("type"), "workflow");
  }
  for (const QString& w : warnings.warnings())
    EXPECT_FALSE(w.contains("qrc:/Corvane/Workflows")) << w.toStdString();
}

// A stored workflow edited by hand so that its steps cannot be read: the
// window says so in its status bar, and Save writes nothing over it.
TEST_F(WorkflowEditorRoadTest, AStoredWorkflowWhoseStepsCannotBeReadIsNotOverwritten) {
  serveBackend();
  {
    std::lock_guard lock(mutex);
    stored = JSONValue::parse(R"({"id": "wf-hand", "naam": "Handwerk", "model": "m",
      "nodes": [{"id": "s", "type": "start"}, "een stap", {"id": "e", "type": "end"}],
      "edges": [{"id": "l", "source": "s", "target": "e"}]})");
  }
  const JSONValue before = stored;
  ASSERT_NO_FATAL_FAILURE((void)app.signIn({}, {1280, 860}));
  ASSERT_TRUE(WorkflowsHub::shared().openEditor("wf-hand", "blank"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return editorWindow() != nullptr && editorWindow()->isExposed(); }, 10000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !editor()->loading(); }, 10000));
  QQuickItem* status = waitItem("workflowStatusMessage");
  ASSERT_NE(status, nullptr);
  const QString message = editor()->text("SHARED.WORKFLOW.STORED_GRAPH_UNREADABLE");
  EXPECT_NE(message, "SHARED.WORKFLOW.STORED_GRAPH_UNREADABLE");
  EXPECT_TRUE(QTest::qWaitFor([&] { return status->property("text").toString() == message; }, 5000))
      << status->property("text").toString().toStdString();
  ASSERT_NO_FATAL_FAILURE(shoot("workflow-unreadable-record"));
  ASSERT_NO_FATAL_FAILURE(click("workflowSaveButton"));
  settle(300);
  EXPECT_EQ(status->property("text").toString(), message);
  {
    std::lock_guard lock(mutex);
    EXPECT_EQ(std::count(actions.begin(), actions.end(), "save"), 0);
    EXPECT_EQ(stored, before);
  }
}

// A start step whose stored intake form is no form the sheet can read (an
// older or hand-edited record): the step list and its sheet both say no
// form is configured; renamed in its sheet and saved, the workflow is
// stored with that value as it was.
TEST_F(WorkflowEditorRoadTest, AnIntakeFormTheSheetCannotReadIsSavedAsStored) {
  serveBackend();
  {
    std::lock_guard lock(mutex);
    stored = JSONValue::parse(R"({"id": "wf-intake", "naam": "Intake", "model": "m",
      "nodes": [{"id": "s", "type": "start", "config": {"intakeForm": [{"name": "klas", "title": "Welke klas?"}]}},
                {"id": "e", "type": "end"}],
      "edges": [{"id": "l", "source": "s", "target": "e"}]})");
  }
  const JSONValue form = *stored.member("nodes")->element(0)->member("config")->member("intakeForm");
  ASSERT_NO_FATAL_FAILURE(openStored("wf-intake"));
  ASSERT_NO_FATAL_FAILURE(click(rowOf("s")));
  ASSERT_NE(waitItem("workflowConfigureStep"), nullptr);
  // The step's summary in the list claims no form (it shows nothing).
  EXPECT_EQ(item("workflowStepSummary"), nullptr);
  ASSERT_NO_FATAL_FAILURE(click("workflowConfigureStep"));
  QQuickItem* status = waitItem("workflowIntakeStatus");
  ASSERT_NE(status, nullptr);
  EXPECT_EQ(status->property("text").toString(), editor()->text("SHARED.WORKFLOW.INTAKE_FORM_NOT_CONFIGURED"));
  ASSERT_NO_FATAL_FAILURE(typeInto("workflowStepLabelField", "Begin"));
  ASSERT_NO_FATAL_FAILURE(click("workflowStepSheetSave"));
  ASSERT_NO_FATAL_FAILURE(click("workflowSaveButton"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !editor()->saving() && !editor()->notice().isEmpty(); }, 15000))
      << editor()->error().toStdString();
  std::lock_guard lock(mutex);
  ASSERT_EQ(std::count(actions.begin(), actions.end(), "save"), 1);
  const JSONValue* start = stored.member("nodes")->element(0);
  ASSERT_NE(start, nullptr);
  EXPECT_EQ(start->string("label"), "Begin") << stored.jsonString();
  const JSONValue* config = start->member("config");
  ASSERT_NE(config, nullptr) << stored.jsonString();
  ASSERT_NE(config->member("intakeForm"), nullptr) << stored.jsonString();
  EXPECT_EQ(*config->member("intakeForm"), form);
}

// A stored workflow of ten thousand steps opens in the window, lists its
// steps, takes an edit through the row menu and saves every step.
TEST_F(WorkflowEditorRoadTest, AWorkflowOfTenThousandStepsOpensEditsAndSaves) {
  serveBackend();
  constexpr int kSteps = 10000;
  {
    std::lock_guard lock(mutex);
    JSONValue nodes = JSONValue::array();
    JSONValue edges = JSONValue::array();
    nodes.push_back(JSONValue::object({{"id", "s"}, {"type", "start"}, {"label", "Start"}}));
    std::string previous = "s";
    for (int i = 0; i < kSteps; ++i) {
      const std::string id = "n" + std::to_string(i);
      nodes.push_back(JSONValue::object({{"id", id}, {"type", "llm"}, {"label", "Stap " + std::to_string(i)},
                                         {"config", JSONValue::object({{"systemPrompt", "Doe het"}})}}));
      edges.push_back(JSONValue::object({{"id", "l" + std::to_string(i)}, {"source", previous}, {"target", id}}));
      previous = id;
    }
    nodes.push_back(JSONValue::object({{"id", "e"}, {"type", "end"}, {"label", "Einde"}}));
    edges.push_back(JSONValue::object({{"id", "l-end"}, {"source", previous}, {"target", "e"}}));
    stored = JSONValue::object({{"id", "wf-big"}, {"naam", "Groot"}, {"model", "m"}, {"nodes", nodes}, {"edges", edges}});
  }
  ASSERT_NO_FATAL_FAILURE((void)app.signIn({}, {1280, 860}));
  ASSERT_TRUE(WorkflowsHub::shared().openEditor("wf-big", "blank"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return editorWindow() != nullptr && editorWindow()->isExposed(); }, 10000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !editor()->loading(); }, 30000));
  ASSERT_NE(waitItem("workflowStepList"), nullptr);
  ASSERT_EQ(editor()->steps().size(), kSteps + 2);
  EXPECT_TRUE(editor()->validationMessages().isEmpty());
  // The third row (the second agent step) moves up through its menu.
  ASSERT_NO_FATAL_FAILURE(rightClick("workflowStepRow-2"));
  ASSERT_NO_FATAL_FAILURE(click("workflowStepMenuUp"));
  EXPECT_EQ(editor()->steps().at(1).toMap().value("id").toString(), "n1");
  EXPECT_TRUE(editor()->hasUnsavedChanges());
  ASSERT_NO_FATAL_FAILURE(click("workflowSaveButton"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !editor()->saving() && !editor()->notice().isEmpty(); }, 60000))
      << editor()->error().toStdString();
  {
    std::lock_guard lock(mutex);
    EXPECT_EQ(stored.member("nodes")->arrayValue()->size(), static_cast<std::size_t>(kSteps + 2));
    EXPECT_EQ(stored.member("edges")->arrayValue()->size(), static_cast<std::size_t>(kSteps + 1));
  }
}

// A stored workflow whose record holds a link from a step that is gone:
// no route shows it, so the validation list offers to remove it, and the
// workflow saves once it has.
TEST_F(WorkflowEditorRoadTest, ABrokenLinkOfAHandEditedRecordIsRemovedFromTheValidationList) {
  serveBackend();
  {
    std::lock_guard lock(mutex);
    stored = JSONValue::parse(R"({"id": "wf-link", "naam": "Verbinding", "model": "m",
      "nodes": [{"id": "s", "type": "start", "label": "Start"}, {"id": "e", "type": "end", "label": "Einde"}],
      "edges": [{"id": "l", "source": "s", "target": "e"}, {"id": "x", "source": "weg", "target": "e"}]})");
  }
  ASSERT_NO_FATAL_FAILURE(openStored("wf-link"));
  ASSERT_NE(waitItem("workflowValidationList"), nullptr);
  ASSERT_FALSE(editor()->validationMessages().isEmpty());
  ASSERT_NO_FATAL_FAILURE(click("workflowSaveButton"));
  EXPECT_EQ(editor()->error(), editor()->text("SHARED.WORKFLOW.VALIDATION_SAVE_BLOCKED"));
  ASSERT_NO_FATAL_FAILURE(shoot("workflow-broken-link"));
  ASSERT_NO_FATAL_FAILURE(click("workflowRemoveBrokenLinks"));
  EXPECT_TRUE(editor()->validationMessages().isEmpty()) << editor()->validationMessages().join("; ").toStdString();
  EXPECT_EQ(item("workflowRemoveBrokenLinks"), nullptr);
  EXPECT_TRUE(editor()->hasUnsavedChanges());
  ASSERT_NO_FATAL_FAILURE(click("workflowSaveButton"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !editor()->saving() && !editor()->notice().isEmpty(); }, 15000))
      << editor()->error().toStdString();
  {
    std::lock_guard lock(mutex);
    ASSERT_EQ(stored.member("edges")->arrayValue()->size(), 1U);
    EXPECT_EQ(stored.member("edges")->element(0)->string("id"), "l");
    EXPECT_EQ(stored.member("nodes")->arrayValue()->size(), 2U);
  }
}

// The detail pane's move and remove buttons, the restore of the saved
// state and the Cancel buttons of the step and settings sheets, each
// reached by a click in the window.
TEST_F(WorkflowEditorRoadTest, TheDetailPaneMovesRemovesAndTheSheetsCancel) {
  testing::WarningCollector warnings;
  serveBackend();
  ASSERT_NO_FATAL_FAILURE((void)app.signIn({}, {1280, 860}));
  ASSERT_TRUE(WorkflowsHub::shared().newWorkflow("blank"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return editorWindow() != nullptr && editorWindow()->isExposed(); }, 10000));
  editorWindow()->resize(1180, 800);
  settle(150);
  const QString start = stepOfType("start");
  const QString end = stepOfType("end");
  ASSERT_NO_FATAL_FAILURE(click(rowOf(start)));
  ASSERT_NO_FATAL_FAILURE(route("default", end));
  ASSERT_NO_FATAL_FAILURE(click("workflowPalette-llm"));
  const QString first = stepOfType("llm");
  ASSERT_NO_FATAL_FAILURE(click(rowOf(first)));
  ASSERT_NO_FATAL_FAILURE(click("workflowPalette-llm"));
  const QString second = stepOfType("llm", 1);
  ASSERT_FALSE(second.isEmpty());
  const auto order = [&] {
    QStringList ids;
    for (const QVariant& row : editor()->steps()) ids.push_back(row.toMap().value("id").toString());
    return ids;
  };
  ASSERT_EQ(order(), (QStringList{start, first, second, end}));

  // Up and down again.
  ASSERT_NO_FATAL_FAILURE(click(rowOf(second)));
  ASSERT_NO_FATAL_FAILURE(click("workflowMoveUp"));
  EXPECT_EQ(order(), (QStringList{start, second, first, end}));
  ASSERT_NO_FATAL_FAILURE(click("workflowMoveDown"));
  EXPECT_EQ(order(), (QStringList{start, first, second, end}));

  // Removed after the question; Cancel first keeps it.
  ASSERT_NO_FATAL_FAILURE(click(rowOf(first)));
  ASSERT_NO_FATAL_FAILURE(click("workflowRemoveStep"));
  ASSERT_NO_FATAL_FAILURE(click("workflowDeleteDialogCancel"));
  EXPECT_EQ(order().size(), 4);
  ASSERT_NO_FATAL_FAILURE(click("workflowRemoveStep"));
  ASSERT_NO_FATAL_FAILURE(click("workflowDeleteDialogConfirm"));
  EXPECT_EQ(order(), (QStringList{start, end, second}));

  // The step sheet's Cancel without changes, and the settings sheet's.
  ASSERT_NO_FATAL_FAILURE(click(rowOf(second)));
  ASSERT_NO_FATAL_FAILURE(click("workflowConfigureStep"));
  ASSERT_NE(waitItem("workflowStepLabelField"), nullptr);
  ASSERT_NO_FATAL_FAILURE(click("workflowStepSheetCancel"));
  EXPECT_TRUE(QTest::qWaitFor([&] { return item("workflowStepLabelField") == nullptr; }, 5000));
  ASSERT_NO_FATAL_FAILURE(click("workflowSettingsButton"));
  ASSERT_NE(waitItem("workflowNameField"), nullptr);
  waitItem("workflowNameField")->setProperty("text", "Niet bewaard");
  ASSERT_NO_FATAL_FAILURE(click("workflowSettingsCancel"));
  EXPECT_TRUE(QTest::qWaitFor([&] { return item("workflowNameField") == nullptr; }, 5000));
  EXPECT_EQ(editor()->name(), "");

  // Back to the state the editor opened with.
  EXPECT_TRUE(editor()->hasUnsavedChanges());
  ASSERT_NO_FATAL_FAILURE(click("workflowRestoreButton"));
  ASSERT_NO_FATAL_FAILURE(click("workflowRestoreDialogConfirm"));
  EXPECT_EQ(order(), (QStringList{start, end}));
  EXPECT_FALSE(editor()->hasUnsavedChanges());
  EXPECT_FALSE(waitItem("workflowRestoreButton")->isEnabled());
  for (const QString& w : warnings.warnings())
    EXPECT_FALSE(w.contains("qrc:/Corvane/Workflows")) << w.toStdString();
}

// The intake sheet's order, delete and cancel buttons, an approval's
// question, an end's message and an evaluate step's schema rows, each
// typed or clicked in the window and found in the steps' settings.
TEST_F(WorkflowEditorRoadTest, TheStepAndIntakeSheetsFieldsReachTheSteps) {
  testing::WarningCollector warnings;
  serveBackend();
  ASSERT_NO_FATAL_FAILURE((void)app.signIn({}, {1280, 860}));
  ASSERT_TRUE(WorkflowsHub::shared().newWorkflow("blank"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return editorWindow() != nullptr && editorWindow()->isExposed(); }, 10000));
  editorWindow()->resize(1180, 800);
  settle(150);
  const QString start = stepOfType("start");
  const QString end = stepOfType("end");

  // Intake: three questions, the last moved up, the first deleted; a
  // cancelled second design leaves the saved form.
  ASSERT_NO_FATAL_FAILURE(click(rowOf(start)));
  ASSERT_NO_FATAL_FAILURE(click("workflowConfigureStep"));
  ASSERT_NO_FATAL_FAILURE(click("workflowIntakeDesign"));
  for (int i = 0; i < 3; ++i) ASSERT_NO_FATAL_FAILURE(click("workflowIntakeAdd"));
  ASSERT_NO_FATAL_FAILURE(typeInto("workflowIntakeTitle-0", "Een"));
  ASSERT_NO_FATAL_FAILURE(typeInto("workflowIntakeTitle-1", "Twee"));
  ASSERT_NO_FATAL_FAILURE(typeInto("workflowIntakeTitle-2", "Drie"));
  ASSERT_NO_FATAL_FAILURE(click("workflowIntakeUp-2"));
  EXPECT_FALSE(waitItem("workflowIntakeUp-0")->isEnabled());
  ASSERT_NO_FATAL_FAILURE(click("workflowIntakeDelete-0"));
  ASSERT_NO_FATAL_FAILURE(click("workflowIntakeSave"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return item("workflowIntakeSheet") == nullptr; }, 5000));
  ASSERT_NO_FATAL_FAILURE(click("workflowIntakeDesign"));
  ASSERT_NO_FATAL_FAILURE(click("workflowIntakeAdd"));
  ASSERT_NO_FATAL_FAILURE(click("workflowIntakeCancel"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return item("workflowIntakeSheet") == nullptr; }, 5000));
  ASSERT_NO_FATAL_FAILURE(click("workflowStepSheetSave"));
  {
    const JSONValue* form = editor()->document().graph.step(start.toStdString())->config.find("intakeForm");
    ASSERT_NE(form, nullptr);
    const JSONValue* questions = form->member("pages")->element(0)->member("elements");
    ASSERT_EQ(questions->arrayValue()->size(), 2U) << form->jsonString();
    EXPECT_EQ(questions->element(0)->string("title"), "Drie");
    EXPECT_EQ(questions->element(1)->string("title"), "Twee");
  }

  // An approval after the start, its question typed in its sheet.
  ASSERT_NO_FATAL_FAILURE(click(rowOf(start)));
  ASSERT_NO_FATAL_FAILURE(click("workflowPalette-approval"));
  const QString approval = stepOfType("approval");
  ASSERT_NO_FATAL_FAILURE(click(rowOf(approval)));
  ASSERT_NO_FATAL_FAILURE(click("workflowConfigureStep"));
  ASSERT_NO_FATAL_FAILURE(typeInto("workflowStepQuestionField", "Doorgaan?"));
  ASSERT_NO_FATAL_FAILURE(click("workflowStepSheetSave"));
  EXPECT_EQ(JSONValue(editor()->document().graph.step(approval.toStdString())->config).string("question"), "Doorgaan?");

  // The end's closing message.
  ASSERT_NO_FATAL_FAILURE(click(rowOf(end)));
  ASSERT_NO_FATAL_FAILURE(click("workflowConfigureStep"));
  ASSERT_NO_FATAL_FAILURE(typeInto("workflowStepEndMessage", "Klaar"));
  ASSERT_NO_FATAL_FAILURE(click("workflowStepSheetSave"));
  EXPECT_EQ(editor()->stepForSheet(end).value("endMessage").toString(), "Klaar");

  // An evaluate step's schema: two fields added, the first removed.
  ASSERT_NO_FATAL_FAILURE(click(rowOf(approval)));
  ASSERT_NO_FATAL_FAILURE(click("workflowPalette-evaluate"));
  const QString check = stepOfType("evaluate");
  ASSERT_NO_FATAL_FAILURE(click(rowOf(check)));
  ASSERT_NO_FATAL_FAILURE(click("workflowConfigureStep"));
  ASSERT_NO_FATAL_FAILURE(click("workflowSchemaAdd"));
  ASSERT_NO_FATAL_FAILURE(click("workflowSchemaAdd"));
  ASSERT_NO_FATAL_FAILURE(typeInto("workflowSchemaName-0", "weg"));
  ASSERT_NO_FATAL_FAILURE(typeInto("workflowSchemaName-1", "score"));
  ASSERT_NO_FATAL_FAILURE(click("workflowSchemaRemove-0"));
  ASSERT_NO_FATAL_FAILURE(click("workflowStepSheetSave"));
  const QVariantList schema = editor()->stepForSheet(check).value("schema").toList();
  ASSERT_EQ(schema.size(), 1);
  EXPECT_EQ(schema.at(0).toMap().value("name").toString(), "score");
  for (const QString& w : warnings.warnings())
    EXPECT_FALSE(w.contains("qrc:/Corvane/Workflows")) << w.toStdString();
}

// A second workflow asked for while the open editor has unsaved edits (the
// library stays usable from another window): the open editor comes
// forward with its edits; once they are saved the other one opens.
TEST_F(WorkflowEditorRoadTest, AnotherWorkflowDoesNotReplaceAnEditorWithUnsavedEdits) {
  serveBackend();
  {
    std::lock_guard lock(mutex);
    stored = JSONValue::parse(R"({"id": "wf-2", "naam": "Tweede", "model": "m",
      "nodes": [{"id": "s", "type": "start", "label": "Start"}, {"id": "e", "type": "end", "label": "Einde"}],
      "edges": [{"id": "l", "source": "s", "target": "e"}]})");
  }
  ASSERT_NO_FATAL_FAILURE((void)app.signIn({}, {1280, 860}));
  ASSERT_TRUE(WorkflowsHub::shared().newWorkflow("blank"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return editorWindow() != nullptr && editorWindow()->isExposed(); }, 10000));
  QQuickWindow* const first = editorWindow();
  ASSERT_NO_FATAL_FAILURE(click(rowOf(stepOfType("start"))));
  ASSERT_NO_FATAL_FAILURE(click("workflowPalette-llm"));
  ASSERT_TRUE(editor()->hasUnsavedChanges());
  const int steps = static_cast<int>(editor()->steps().size());

  EXPECT_FALSE(WorkflowsHub::shared().openEditor("wf-2", "blank"));
  settle(200);
  EXPECT_EQ(editorWindow(), first);
  EXPECT_TRUE(first->isVisible());
  EXPECT_EQ(editor()->steps().size(), steps);
  EXPECT_TRUE(editor()->hasUnsavedChanges());

  // Discarded through the window's own question, the other one opens.
  ASSERT_NO_FATAL_FAILURE(click("workflowCloseButton"));
  ASSERT_NO_FATAL_FAILURE(click("unsavedChangesDiscard"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return editorWindow() == nullptr; }, 10000));
  ASSERT_TRUE(WorkflowsHub::shared().openEditor("wf-2", "blank"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return editorWindow() != nullptr && !editor()->loading(); }, 10000));
  EXPECT_EQ(editor()->name(), "Tweede");
}

}  // namespace
}  // namespace corvane::app
