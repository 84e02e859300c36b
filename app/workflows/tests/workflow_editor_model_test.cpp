#include "workflows/workflow_editor_model.h"

#include <mutex>

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "corvane/backend/functions.h"
#include "corvane/backend/local_backend.h"
#include "corvane/foundation/function_gateway.h"
#include "corvane/testing/temp_dir.h"

namespace corvane::workflows {
namespace {

using core::JSONObject;
using core::JSONValue;

// Texts that show their key, so the messages can be compared.
TextLookup keys() {
  return [](std::string_view key, const foundation::TextParams&) { return std::string(key); };
}

// The embedded backend serving scripted "manageAssistant" and
// "proposeWorkflowWithAi" calls, remembering what they were sent.
class EditorModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    backend::BackendConfig config;
    config.dataFolder = dir.path();
    local = backend::LocalBackend::open(config);
    gateway = std::make_unique<foundation::FunctionGateway>(*local);
    local->localFunctions().registerHandler("manageAssistant", [this](const JSONValue& data, const backend::CallContext&) {
      std::lock_guard lock(mutex);
      const std::string action = data.string("action").value_or("");
      calls.push_back(data);
      if (action == "save") {
        if (conflictOnSave) throw backend::FunctionsError(backend::FunctionsErrorCode::aborted, "revision changed");
        stored = *data.member("record");
        revision = "r" + std::to_string(++saves);
        return JSONValue::object({{"ok", true}});
      }
      if (action == "editor") return JSONValue::object({{"revision", revision}});
      if (action == "read") return JSONValue::object({{"record", stored}});
      return JSONValue::object({{"error", "unknown"}});
    });
    local->localFunctions().registerHandler("proposeWorkflowWithAi", [this](const JSONValue& data, const backend::CallContext&) {
      std::lock_guard lock(mutex);
      proposals.push_back(data);
      if (conflictOnPropose) throw backend::FunctionsError(backend::FunctionsErrorCode::aborted, "revision changed");
      return proposal;
    });
  }

  std::unique_ptr<WorkflowEditorModel> make(std::optional<std::string> id = std::nullopt) {
    WorkflowEditorModel::Services services;
    services.context.uid = "u1";
    services.context.tenant.tenant = "school-a";
    services.context.session.schoolID = "s1";
    services.functions = gateway.get();
    services.reloadLibrary = [this] { ++reloads; };
    services.texts = keys();
    services.now = [] { return std::string("2026-01-02T03:04:05.000Z"); };
    return std::make_unique<WorkflowEditorModel>(std::move(services), std::move(id));
  }

  // A start, one agent step and an end, wired: a graph that may be saved.
  static void buildValidGraph(WorkflowEditorModel& m) {
    const QString start = m.steps().front().toMap().value("id").toString();
    m.addStep("llm", start);
  }

  static bool finished(WorkflowEditorModel& m) {
    QSignalSpy spy(&m, &WorkflowEditorModel::writeFinished);
    return spy.wait(10000) || !spy.isEmpty();
  }

  std::vector<JSONValue> actions(const std::string& action) {
    std::lock_guard lock(mutex);
    std::vector<JSONValue> out;
    for (const auto& c : calls)
      if (c.string("action") == action) out.push_back(c);
    return out;
  }

  corvane::testing::TempDir dir;
  std::unique_ptr<backend::LocalBackend> local;
  std::unique_ptr<foundation::FunctionGateway> gateway;
  std::mutex mutex;
  std::vector<JSONValue> calls;
  std::vector<JSONValue> proposals;
  JSONValue stored = JSONValue::object();
  JSONValue proposal = JSONValue::object();
  std::string revision = "r0";
  int saves = 0;
  int reloads = 0;
  bool conflictOnSave = false;
  bool conflictOnPropose = false;
};

TEST_F(EditorModelTest, ANewWorkflowStartsBlankWithTheDefaultModel) {
  auto m = make();
  EXPECT_TRUE(m->loading());
  EXPECT_TRUE(m->isNew());
  EXPECT_EQ(m->workflowId().size(), 36);
  m->open({}, "model-a");
  EXPECT_FALSE(m->loading());
  EXPECT_EQ(m->model(), "model-a");
  EXPECT_EQ(m->steps().size(), 2);
  EXPECT_FALSE(m->hasUnsavedChanges());
  m->setName("x");
  EXPECT_TRUE(m->hasUnsavedChanges());
  m->setName("");
  EXPECT_FALSE(m->hasUnsavedChanges());
  QSignalSpy fields(m.get(), &WorkflowEditorModel::fieldsChanged);
  m->setName("Same");
  m->setName("Same");
  EXPECT_EQ(fields.count(), 1);
}

TEST_F(EditorModelTest, APresetStartSeedsItsGraphWithFreshIds) {
  auto m = make();
  m->open("research-summary", "model-a");
  EXPECT_EQ(m->name(), "WORKFLOW_PRESETS.RESEARCH.LABEL");
  ASSERT_EQ(m->steps().size(), 4);
  EXPECT_TRUE(m->validationMessages().isEmpty());
  EXPECT_NE(m->steps().front().toMap().value("id").toString(), "node-start");
  EXPECT_EQ(m->model(), "model-a");
  EXPECT_FALSE(m->hasUnsavedChanges());
  // A preset the edition does not offer starts blank.
  auto other = make();
  other->open("no-such-preset");
  EXPECT_EQ(other->steps().size(), 2);
}

TEST_F(EditorModelTest, RefusedSavesSendNothingAndKeepEverything) {
  auto m = make();
  m->open();
  buildValidGraph(*m);
  m->setName(" \t");
  m->saveDraft();
  EXPECT_EQ(m->error(), "SHARED.WORKFLOW.FILL_REQUIRED");
  m->setName("Flow");
  m->removeStep(m->steps().back().toMap().value("id").toString());  // the end
  m->publish();
  EXPECT_EQ(m->error(), "SHARED.WORKFLOW.VALIDATION_SAVE_BLOCKED");
  EXPECT_FALSE(m->saving());
  EXPECT_TRUE(actions("save").empty());
}

TEST_F(EditorModelTest, FirstSaveWritesANewDraftAndReloadsIt) {
  auto m = make();
  m->open();
  buildValidGraph(*m);
  m->setName("Flow");
  m->saveDraft();
  EXPECT_TRUE(m->saving());
  ASSERT_TRUE(finished(*m));
  EXPECT_EQ(m->error(), "");
  EXPECT_EQ(m->notice(), "SHARED.WORKFLOW.SAVED");
  EXPECT_FALSE(m->isNew());
  EXPECT_FALSE(m->saving());
  EXPECT_FALSE(m->hasUnsavedChanges());
  EXPECT_EQ(m->revision(), "r1");
  EXPECT_EQ(reloads, 1);
  const auto written = actions("save");
  ASSERT_EQ(written.size(), 1U);
  const JSONValue& save = written[0];
  EXPECT_EQ(save.string("status"), "review");
  EXPECT_EQ(save.member("expectedRevision"), nullptr);
  EXPECT_EQ(save.flag("clearExpiry"), false);
  const JSONValue& record = *save.member("record");
  EXPECT_EQ(record.flag("expectNew"), true);
  EXPECT_EQ(record.string("workflowStatus"), "draft");
  EXPECT_EQ(record.integer("draftVersion"), 1);
  EXPECT_EQ(record.member("activeVersion"), nullptr);
  EXPECT_EQ(record.member("workflowVersions")->arrayValue()->size(), 1U);
  EXPECT_EQ(record.member("school")->string("__ref"), "scholen/s1");
  EXPECT_EQ(record.member("nodes")->arrayValue()->size(), 3U);
  // The editor reads the stored workflow back.
  EXPECT_EQ(m->name(), "Flow");
  EXPECT_EQ(m->steps().size(), 3);
}

JSONValue storedGraph() {
  return JSONValue::parse(R"({"id": "wf-1", "naam": "Flow", "model": "m",
    "nodes": [{"id": "s", "type": "start", "label": "Start"}, {"id": "e", "type": "end", "label": "Einde"}],
    "edges": [{"id": "l", "source": "s", "target": "e", "sourceHandle": "default"}],
    "activeVersion": 1, "publishedVersions": [{"version": 1}], "workflowVersions": [{"version": 1}],
    "workflowStatus": "published"})");
}

TEST_F(EditorModelTest, ARevisionConflictKeepsTheUsersEditsAndTheNextSaveStoresThem) {
  stored = storedGraph();
  revision = "r7";
  auto m = make("wf-1");
  m->open();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !m->loading(); }, 10000));
  EXPECT_FALSE(m->isNew());
  EXPECT_EQ(m->revision(), "r7");
  EXPECT_TRUE(m->hasPublishedActiveVersion());
  buildValidGraph(*m);
  m->setName("Nieuw");
  conflictOnSave = true;
  m->saveDraft();
  ASSERT_TRUE(finished(*m));
  EXPECT_EQ(m->error(), "SHARED.WORKFLOW.SAVE_ERROR: ASSISTANTS.AI_EDIT.CONFLICT");
  EXPECT_EQ(m->name(), "Nieuw");
  EXPECT_EQ(m->steps().size(), 3);
  EXPECT_TRUE(m->hasUnsavedChanges());
  EXPECT_EQ(m->revision(), "r7");
  EXPECT_FALSE(m->saving());
  EXPECT_EQ(reloads, 0);
  const auto first = actions("save");
  ASSERT_EQ(first.size(), 1U);
  EXPECT_EQ(first[0].string("expectedRevision"), "r7");
  EXPECT_EQ(first[0].member("record")->member("expectNew"), nullptr);
  // A draft over a published version.
  EXPECT_EQ(first[0].string("status"), "publish");
  EXPECT_EQ(first[0].member("record")->string("workflowStatus"), "draft_with_published");
  EXPECT_EQ(first[0].member("record")->integer("draftVersion"), 2);

  conflictOnSave = false;
  m->saveDraft();
  ASSERT_TRUE(finished(*m));
  EXPECT_EQ(m->notice(), "SHARED.WORKFLOW.SAVED");
  EXPECT_EQ(*stored.string("naam"), "Nieuw");
  EXPECT_EQ(stored.member("nodes")->arrayValue()->size(), 3U);
  EXPECT_FALSE(m->hasUnsavedChanges());
}

TEST_F(EditorModelTest, PublishWritesTheNextVersion) {
  stored = storedGraph();
  auto m = make("wf-1");
  m->open();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !m->loading(); }, 10000));
  QSignalSpy done(m.get(), &WorkflowEditorModel::writeFinished);
  m->publish();
  EXPECT_TRUE(m->publishing());
  ASSERT_TRUE(done.wait(10000));
  EXPECT_EQ(done.front().at(0).toBool(), true);
  EXPECT_EQ(done.front().at(1).toBool(), true);
  EXPECT_EQ(m->notice(), "SHARED.WORKFLOW.PUBLISHED");
  EXPECT_EQ(stored.integer("activeVersion"), 2);
  EXPECT_EQ(stored.string("workflowStatus"), "published");
  EXPECT_EQ(stored.member("publishedVersions")->arrayValue()->size(), 2U);
  EXPECT_EQ(stored.member("publishedVersions")->element(1)->member("publishedAt")->string("__date"),
            "2026-01-02T03:04:05.000Z");
  EXPECT_EQ(m->versionText(), "SHARED.WORKFLOW.PUBLISHED_VERSION");
}

TEST_F(EditorModelTest, AFailedLoadKeepsTheDefaultsAndSaysWhy) {
  stored = JSONValue("no record");
  auto m = make("wf-1");
  m->open();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !m->loading(); }, 10000));
  EXPECT_FALSE(m->error().isEmpty());
  EXPECT_FALSE(m->isNew());
}

JSONValue proposalWith(const char* proposed) {
  return JSONValue::object({{"proposed", JSONValue::parse(proposed)}, {"explanation", "Zo werkt het."}});
}

TEST_F(EditorModelTest, AProposalThatFailsTheChecksChangesNothing) {
  auto m = make();
  m->open();
  m->setName("Mijn flow");
  const std::string before = m->document().snapshot();
  proposal = proposalWith(R"({"naam": "AI", "systeemPrompt": "P", "nodes": [{"id": "e", "type": "end"}]})");
  QSignalSpy ai(m.get(), &WorkflowEditorModel::aiChanged);
  m->requestAiProposal("  Maak een flow  ");
  EXPECT_TRUE(m->aiBusy());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !m->aiBusy(); }, 10000));
  EXPECT_EQ(m->document().snapshot(), before);
  EXPECT_EQ(m->name(), "Mijn flow");
  ASSERT_FALSE(m->aiIssues().isEmpty());
  EXPECT_EQ(m->aiIssues().front(), "SHARED.WORKFLOW.VALIDATION_NEEDS_START");
  ASSERT_EQ(m->aiMessages().size(), 2);
  EXPECT_EQ(m->aiMessages()[0].toMap().value("text").toString(), "Maak een flow");
  EXPECT_EQ(m->aiMessages()[1].toMap().value("role").toString(), "assistant");
  ASSERT_TRUE(m->aiUnapplied().has_value());
  {
    std::lock_guard lock(mutex);
    ASSERT_EQ(proposals.size(), 1U);
    EXPECT_EQ(proposals[0].string("prompt"), "Maak een flow");
    EXPECT_EQ(proposals[0].member("id"), nullptr);
    EXPECT_EQ(proposals[0].member("previous"), nullptr);
    EXPECT_EQ(proposals[0].member("history")->arrayValue()->size(), 0U);
    EXPECT_EQ(proposals[0].member("current")->string("naam"), "Mijn flow");
  }

  // The next, clean proposal is applied; the rejected one went along.
  proposal = proposalWith(R"({"naam": "AI flow", "systeemPrompt": "P",
      "nodes": [{"id": "s", "type": "start"}, {"id": "a", "type": "llm", "config": {"prompt": "Vat samen"}}, {"id": "e", "type": "end"}],
      "edges": [{"id": "1", "source": "s", "target": "a"}, {"id": "2", "source": "a", "target": "e"}]})");
  proposal["revision"] = "r9";
  m->requestAiProposal("Nog een keer");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !m->aiBusy(); }, 10000));
  EXPECT_TRUE(m->aiIssues().isEmpty());
  EXPECT_EQ(m->name(), "AI flow");
  EXPECT_EQ(m->steps().size(), 3);
  EXPECT_FALSE(m->aiUnapplied().has_value());
  EXPECT_EQ(m->revision(), "r9");
  EXPECT_TRUE(m->hasUnsavedChanges());
  std::lock_guard lock(mutex);
  ASSERT_EQ(proposals.size(), 2U);
  EXPECT_NE(proposals[1].member("previous"), nullptr);
  EXPECT_EQ(proposals[1].member("history")->arrayValue()->size(), 2U);
}

TEST_F(EditorModelTest, PromptsThatAreBlankOrTooLongSendNothing) {
  auto m = make();
  m->open();
  m->requestAiProposal(" \n ");
  m->requestAiProposal(QString(10001, QLatin1Char('a')));
  EXPECT_TRUE(m->aiMessages().isEmpty());
  EXPECT_FALSE(m->aiBusy());
  proposal = JSONValue::object({{"explanation", "geen voorstel"}});
  m->requestAiProposal(QString(10000, QLatin1Char('a')));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !m->aiBusy(); }, 10000));
  // An answer without a proposal is an error; the user's message stays.
  EXPECT_EQ(m->aiError(), "ASSISTANTS.AI_EDIT.ERROR");
  EXPECT_EQ(m->aiMessages().size(), 1);
  conflictOnPropose = true;
  m->requestAiProposal("nog eens");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !m->aiBusy(); }, 10000));
  EXPECT_EQ(m->aiError(), "ASSISTANTS.AI_EDIT.CONFLICT");
}

TEST_F(EditorModelTest, TheStepSheetReordersConditionBranches) {
  auto m = make();
  m->open();
  const QString start = m->steps().front().toMap().value("id").toString();
  const QString agent = m->addStep("llm", start);
  const QString condition = m->addStep("condition", agent);
  m->updateStep(condition, {{"branches", QStringList{"a", "b"}}}, {0, QVariant()});
  const QString next = m->addStep("llm", condition);  // on the first branch
  m->updateStep(condition, {{"branches", QStringList{"b", "a"}}}, {1, 0});
  const auto& links = m->document().graph.links;
  const auto onBranch = std::find_if(links.begin(), links.end(), [&](const WorkflowLink& l) {
    return l.source == condition.toStdString() && l.target == next.toStdString();
  });
  ASSERT_NE(onBranch, links.end());
  EXPECT_EQ(onBranch->handle, "branch-1");
  m->updateStep(agent, {{"label", "Samenvatten"}, {"prompt", "Vat samen"}});
  EXPECT_EQ(m->stepForSheet(agent).value("prompt").toString(), "Vat samen");
  EXPECT_EQ(m->stepForSheet(agent).value("label").toString(), "Samenvatten");
}

}  // namespace
}  // namespace corvane::workflows
