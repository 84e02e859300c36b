/*
 * Drives the workflow editor model through its public calls against an embedded backend whose two
 * callable functions are scripted by the fixture. A test first sets the fixture's answers and
 * refusal switches, then makes a model, opens it, edits it, and checks both the model's state and
 * the recorded requests. Loading, saving and AI proposals finish through the event loop, so a test
 * must wait for the loading or busy flag, or for the finished signal, before it reads a result.
 * Settings drafts and intake designers are separate editing copies. A draft writes into the model
 * on save, while a designer hands back form text that the test passes to the start step.
 */
#include "workflows/workflow_editor_model.h"

#include <mutex>

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "corvane/backend/document_path.h"
#include "corvane/backend/functions.h"
#include "corvane/backend/local_backend.h"
#include "corvane/backend/write_batch.h"
#include "corvane/foundation/flamelink_store.h"
#include "corvane/foundation/function_gateway.h"
#include "corvane/testing/temp_dir.h"
#include "workflows/workflow_intake_designer.h"
#include "workflows/workflow_settings_draft.h"

namespace corvane::workflows {
namespace {

using backend::DocumentValue;
using core::JSONObject;
using core::JSONValue;

// Texts that show their key, so the messages can be compared.
TextLookup keys() {
  // The parameters are ignored, so an expected text is the bare key whatever the language, and a
  // message built from two texts shows both keys.
  return [](std::string_view key, const foundation::TextParams&) { return std::string(key); };
}

// The embedded backend serving scripted "manageAssistant" and
// "proposeWorkflowWithAi" calls, remembering what they were sent.
class EditorModelTest : public ::testing::Test {
 protected:
  // The handlers capture `this` and read the fixture's fields at call time, so a test can change
  // an answer or a refusal between two calls on the same model.
  void SetUp() override {
    backend::BackendConfig config;
    config.dataFolder = dir.path();
    local = backend::LocalBackend::open(config);
    gateway = std::make_unique<foundation::FunctionGateway>(*local);
    local->localFunctions().registerHandler("manageAssistant", [this](const JSONValue& data, const backend::CallContext&) {
      std::lock_guard lock(mutex);
      const std::string action = data.string("action").value_or("");
      // Recorded before any refusal is thrown, so a save that ends in a conflict still shows up in
      // `actions("save")`.
      calls.push_back(data);
      if (action == "save") {
        // Thrown before `stored`, `revision` and `saves` change: a refused save leaves the
        // scripted record as it was.
        if (conflictOnSave) throw backend::FunctionsError(backend::FunctionsErrorCode::aborted, "revision changed");
        // The sent record replaces the stored one whole, so a member the model fails to send is
        // gone from the next read.
        stored = *data.member("record");
        // Counts accepted saves, not versions: the first one gives "r1" even when the test had set
        // the revision to "r7". The answer below does not carry it, so the model has to ask for
        // it.
        revision = "r" + std::to_string(++saves);
        return JSONValue::object({{"ok", true}});
      }
      if (action == "editor") {
        if (refuseEditor) throw backend::FunctionsError(backend::FunctionsErrorCode::permissionDenied, "no");
        // The only scripted answer to "manageAssistant" that carries a revision. "read" returns
        // the record alone, so opening a stored workflow needs both actions.
        JSONValue answer = JSONValue::object({{"revision", revision}});
        // Left out rather than sent as null, so tests that set no `ownerships` exercise an answer
        // without that member.
        if (!ownerships.isNull()) answer["ownerships"] = ownerships;
        return answer;
      }
      if (action == "read") {
        // The `saves > 0` condition lets the first load succeed and fails only the read that
        // follows an accepted save.
        if (refuseReadAfterSave && saves > 0) throw backend::FunctionsError(backend::FunctionsErrorCode::unavailable, "gone");
        return JSONValue::object({{"record", stored}});
      }
      return JSONValue::object({{"error", "unknown"}});
    });
    local->localFunctions().registerHandler("proposeWorkflowWithAi", [this](const JSONValue& data, const backend::CallContext&) {
      std::lock_guard lock(mutex);
      proposals.push_back(data);
      // Like a refused save, a refused proposal has already been recorded at this point.
      if (conflictOnPropose) throw backend::FunctionsError(backend::FunctionsErrorCode::aborted, "revision changed");
      return proposal;
    });
  }

  // Without an id the model stands for a new workflow; with one it loads that id on `open`. The
  // services hold plain pointers to the fixture's backend and gateway, so the model must be
  // destroyed before the fixture, which a local variable in the test body ensures. `brand` is
  // copied here, so a test sets it before calling this.
  std::unique_ptr<WorkflowEditorModel> make(std::optional<std::string> id = std::nullopt) {
    WorkflowEditorModel::Services services;
    services.context.uid = "u1";
    services.context.tenant.tenant = "school-a";
    services.context.session.schoolID = "s1";
    services.functions = gateway.get();
    services.reloadLibrary = [this] { ++reloads; };
    services.texts = keys();
    // A fixed clock, so that the publication time inside a saved record can be compared as exact
    // text.
    services.now = [] { return std::string("2026-01-02T03:04:05.000Z"); };
    // The third value is the provider name. The tool rows of the settings sheet differ by
    // provider, which is why the two models have different ones.
    services.models = {{"m-openai", "GPT", "OpenAI"}, {"m-claude", "Claude", "Anthropic"}};
    services.imageModels = {{"i-1", "Beeld 1", "OpenAI"}};
    services.backend = local.get();
    services.language = [] { return std::string("en"); };
    services.brand = brand;
    return std::make_unique<WorkflowEditorModel>(std::move(services), std::move(id));
  }

  // The settings sheet's copy once the scopes have arrived.
  static std::unique_ptr<WorkflowSettingsDraft> draftOf(WorkflowEditorModel& m) {
    // The test takes ownership of the object handed out, so each call gives an independent copy to
    // edit and destroy.
    std::unique_ptr<WorkflowSettingsDraft> draft(qobject_cast<WorkflowSettingsDraft*>(m.settingsDraft()));
    EXPECT_NE(draft, nullptr);
    if (draft) {
      // Scopes are fetched asynchronously, and a refused fetch also ends the waiting. A timeout is
      // reported as a failure, but the draft is still returned.
      EXPECT_TRUE(QTest::qWaitFor([&] { return draft->scopesLoaded(); }, 10000));
    }
    return draft;
  }

  // A start, one agent step and an end, wired: a graph that may be saved.
  static void buildValidGraph(WorkflowEditorModel& m) {
    // The start step is the first row, which the tests rely on to find its generated id. Adding
    // after it puts the new step on the route from the start, so a start and an end become three
    // wired steps.
    const QString start = m.steps().front().toMap().value("id").toString();
    m.addStep("llm", start);
  }

  // The spy sees only signals emitted after this point. Call it straight after starting a write,
  // before events are processed, or the signal is missed and the wait runs its full ten seconds.
  // Tests that need the signal's arguments create their own spy before the write.
  static bool finished(WorkflowEditorModel& m) {
    QSignalSpy spy(&m, &WorkflowEditorModel::writeFinished);
    return spy.wait(10000) || !spy.isEmpty();
  }

  // Returns copies made under the lock, in call order, so a test can inspect them while the
  // handlers go on recording.
  std::vector<JSONValue> actions(const std::string& action) {
    std::lock_guard lock(mutex);
    std::vector<JSONValue> out;
    for (const auto& c : calls)
      if (c.string("action") == action) out.push_back(c);
    return out;
  }

  // Declaration order matters here: members are destroyed in reverse, so the gateway goes before
  // the backend it refers to, and the backend before the folder that holds its data.
  corvane::testing::TempDir dir;
  std::unique_ptr<backend::LocalBackend> local;
  std::unique_ptr<foundation::FunctionGateway> gateway;
  // Both handlers hold this while they run. A test must not keep it locked while it waits for an
  // answer, as the handler could then never finish.
  std::mutex mutex;
  std::vector<JSONValue> calls;
  std::vector<JSONValue> proposals;
  // What "read" answers with. Tests fill it before opening a stored workflow, and look at it
  // afterwards to see what a save really wrote.
  JSONValue stored = JSONValue::object();
  JSONValue proposal = JSONValue::object();
  std::string revision = "r0";
  int saves = 0;
  int reloads = 0;
  foundation::DesktopBrand brand = foundation::DesktopBrand::school;
  bool conflictOnSave = false;
  bool conflictOnPropose = false;
  bool refuseEditor = false;
  bool refuseReadAfterSave = false;
  // Stays null unless a test sets it, and then the "editor" answer has no such member.
  JSONValue ownerships;
};

// `loading` is true from construction until `open` has run, for a new workflow too, although that
// one has nothing to fetch and is ready as soon as `open` returns.
TEST_F(EditorModelTest, ANewWorkflowStartsBlankWithTheDefaultModel) {
  auto m = make();
  EXPECT_TRUE(m->loading());
  EXPECT_TRUE(m->isNew());
  // The length of a UUID in text form: 32 hexadecimal digits and 4 hyphens. The id exists before
  // anything is saved.
  EXPECT_EQ(m->workflowId().size(), 36);
  m->open({}, "model-a");
  EXPECT_FALSE(m->loading());
  EXPECT_EQ(m->model(), "model-a");
  // The blank graph consists of two steps, a start and an end.
  EXPECT_EQ(m->steps().size(), 2);
  EXPECT_FALSE(m->hasUnsavedChanges());
  m->setName("x");
  EXPECT_TRUE(m->hasUnsavedChanges());
  // Unsaved changes are found by comparing with the saved state, not by a flag that edits set:
  // typing a name and clearing it again leaves nothing to save.
  m->setName("");
  EXPECT_FALSE(m->hasUnsavedChanges());
  QSignalSpy fields(m.get(), &WorkflowEditorModel::fieldsChanged);
  m->setName("Same");
  m->setName("Same");
  // Setting the value a field already has emits nothing, so two calls with "Same" give one signal.
  EXPECT_EQ(fields.count(), 1);
}

// A preset is only a starting point: its content becomes the state that later edits are compared
// with, so an untouched preset has no unsaved changes.
TEST_F(EditorModelTest, APresetStartSeedsItsGraphWithFreshIds) {
  auto m = make();
  m->open("research-summary", "model-a");
  EXPECT_EQ(m->name(), "WORKFLOW_PRESETS.RESEARCH.LABEL");
  ASSERT_EQ(m->steps().size(), 4);
  EXPECT_TRUE(m->validationMessages().isEmpty());
  // The seeded steps get ids of their own, so two workflows made from one preset do not share
  // them.
  EXPECT_NE(m->steps().front().toMap().value("id").toString(), "node-start");
  EXPECT_EQ(m->model(), "model-a");
  EXPECT_FALSE(m->hasUnsavedChanges());
  // A preset the edition does not offer starts blank.
  auto other = make();
  // The unknown key is not reported as a failure; the model falls back to the blank graph of two
  // steps.
  other->open("no-such-preset");
  EXPECT_EQ(other->steps().size(), 2);
}

// Both refusals are decided inside the call itself, before any request, which is why nothing here
// waits. The graph is made valid first, so that the blank name is the only reason for the first
// refusal.
TEST_F(EditorModelTest, RefusedSavesSendNothingAndKeepEverything) {
  auto m = make();
  m->open();
  buildValidGraph(*m);
  // A name of only white space counts as missing, though it is not an empty string.
  m->setName(" \t");
  m->saveDraft();
  EXPECT_EQ(m->error(), "SHARED.WORKFLOW.FILL_REQUIRED");
  m->setName("Flow");
  EXPECT_TRUE(m->error().isEmpty()) << "the name given answers the refusal";
  // Leaves the name in order and breaks the graph, so the second refusal comes from validation
  // alone.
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
  // Set before `saveDraft` returns, so a window bound to it can block further input at once.
  EXPECT_TRUE(m->saving());
  ASSERT_TRUE(finished(*m));
  EXPECT_EQ(m->error(), "");
  EXPECT_EQ(m->notice(), "SHARED.WORKFLOW.SAVED");
  EXPECT_FALSE(m->isNew());
  EXPECT_FALSE(m->saving());
  EXPECT_FALSE(m->hasUnsavedChanges());
  // The save's answer holds no revision, so "r1" shows that the model fetched the new one
  // afterwards. Without it the next save would send an outdated expectation.
  EXPECT_EQ(m->revision(), "r1");
  // The library is told once per stored save, and not at all when the save is refused.
  EXPECT_EQ(reloads, 1);
  const auto written = actions("save");
  ASSERT_EQ(written.size(), 1U);
  const JSONValue& save = written[0];
  // The outer status concerns the record as a whole: "review" while nothing is published,
  // "publish" once an active version exists, even if only a draft is being saved. The state of the
  // draft itself is in `workflowStatus`.
  EXPECT_EQ(save.string("status"), "review");
  // Absent, not empty: a first save has no revision to expect. It sends `expectNew` inside the
  // record instead.
  EXPECT_EQ(save.member("expectedRevision"), nullptr);
  EXPECT_EQ(save.flag("clearExpiry"), false);
  const JSONValue& record = *save.member("record");
  EXPECT_EQ(record.flag("expectNew"), true);
  EXPECT_EQ(record.string("workflowStatus"), "draft");
  EXPECT_EQ(record.integer("draftVersion"), 1);
  EXPECT_EQ(record.member("activeVersion"), nullptr);
  EXPECT_EQ(record.member("workflowVersions")->arrayValue()->size(), 1U);
  // The user's school from the session, "s1", becomes a document reference under "scholen".
  EXPECT_EQ(record.member("school")->string("__ref"), "scholen/s1");
  EXPECT_EQ(record.member("nodes")->arrayValue()->size(), 3U);
  // The editor reads the stored workflow back.
  EXPECT_EQ(m->name(), "Flow");
  EXPECT_EQ(m->steps().size(), 3);
}

// The smallest valid stored graph, with version 1 published and active. A draft or publication
// made from it therefore gets number 2.
JSONValue storedGraph() {
  return JSONValue::parse(R"({"id": "wf-1", "naam": "Flow", "model": "m",
    "nodes": [{"id": "s", "type": "start", "label": "Start"}, {"id": "e", "type": "end", "label": "Einde"}],
    "edges": [{"id": "l", "source": "s", "target": "e", "sourceHandle": "default"}],
    "activeVersion": 1, "publishedVersions": [{"version": 1}], "workflowVersions": [{"version": 1}],
    "workflowStatus": "published"})");
}

// Walks through a conflict and the retry. The first save is refused and must leave every edit, the
// old revision and the unsaved state in place, so that the second can send the same content
// without the user redoing anything.
TEST_F(EditorModelTest, ARevisionConflictKeepsTheUsersEditsAndTheNextSaveStoresThem) {
  stored = storedGraph();
  revision = "r7";
  auto m = make("wf-1");
  m->open();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !m->loading(); }, 10000));
  EXPECT_FALSE(m->isNew());
  EXPECT_EQ(m->revision(), "r7");
  EXPECT_TRUE(m->hasPublishedActiveVersion());
  // Adds an agent step between the stored start and end, so the edited graph has three steps
  // against two in storage.
  buildValidGraph(*m);
  m->setName("Nieuw");
  conflictOnSave = true;
  m->saveDraft();
  ASSERT_TRUE(finished(*m));
  // The general save error comes first and the reason after a colon. The reason is the text for an
  // aborted call, not the backend's own message.
  EXPECT_EQ(m->error(), "SHARED.WORKFLOW.SAVE_ERROR: ASSISTANTS.AI_EDIT.CONFLICT");
  EXPECT_EQ(m->name(), "Nieuw");
  EXPECT_EQ(m->steps().size(), 3);
  EXPECT_TRUE(m->hasUnsavedChanges());
  // The revision is not moved forward by a failed save, since the model has not seen the newer
  // record.
  EXPECT_EQ(m->revision(), "r7");
  EXPECT_FALSE(m->saving());
  EXPECT_EQ(reloads, 0);
  const auto first = actions("save");
  ASSERT_EQ(first.size(), 1U);
  EXPECT_EQ(first[0].string("expectedRevision"), "r7");
  // Sent only with a first save. An existing workflow relies on `expectedRevision`.
  EXPECT_EQ(first[0].member("record")->member("expectNew"), nullptr);
  // A draft over a published version.
  EXPECT_EQ(first[0].string("status"), "publish");
  EXPECT_EQ(first[0].member("record")->string("workflowStatus"), "draft_with_published");
  // The active version is 1, so the draft above it is numbered 2. A draft save leaves version 1
  // published.
  EXPECT_EQ(first[0].member("record")->integer("draftVersion"), 2);

  conflictOnSave = false;
  m->saveDraft();
  ASSERT_TRUE(finished(*m));
  EXPECT_EQ(m->notice(), "SHARED.WORKFLOW.SAVED");
  EXPECT_EQ(*stored.string("naam"), "Nieuw");
  EXPECT_EQ(stored.member("nodes")->arrayValue()->size(), 3U);
  EXPECT_FALSE(m->hasUnsavedChanges());
}

// Publishing raises the active version by one and appends to the list of published versions,
// keeping the earlier entry.
TEST_F(EditorModelTest, PublishWritesTheNextVersion) {
  stored = storedGraph();
  auto m = make("wf-1");
  m->open();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !m->loading(); }, 10000));
  // Created before `publish`, because the arguments of the signal are checked and not just its
  // arrival.
  QSignalSpy done(m.get(), &WorkflowEditorModel::writeFinished);
  m->publish();
  EXPECT_TRUE(m->publishing());
  ASSERT_TRUE(done.wait(10000));
  EXPECT_EQ(done.front().at(0).toBool(), true);
  EXPECT_EQ(done.front().at(1).toBool(), true);
  EXPECT_EQ(m->notice(), "SHARED.WORKFLOW.PUBLISHED");
  EXPECT_EQ(stored.integer("activeVersion"), 2);
  EXPECT_EQ(stored.string("workflowStatus"), "published");
  // One stored entry plus the new one. The new entry is at the end, which is why its date is read
  // from index 1.
  EXPECT_EQ(stored.member("publishedVersions")->arrayValue()->size(), 2U);
  // A date inside the saved record travels as plain ISO text.
  EXPECT_EQ(stored.member("publishedVersions")->element(1)->string("publishedAt"), "2026-01-02T03:04:05.000Z");
  EXPECT_EQ(m->versionText(), "SHARED.WORKFLOW.PUBLISHED_VERSION");
}

TEST_F(EditorModelTest, AFailedLoadKeepsTheDefaultsAndSaysWhy) {
  // A JSON string where an object is expected, so the read itself succeeds but its content cannot
  // be used.
  stored = JSONValue("no record");
  auto m = make("wf-1");
  m->open();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !m->loading(); }, 10000));
  EXPECT_FALSE(m->error().isEmpty());
  // The workflow had an id, so a failed load must not make it look new: a later save would then be
  // sent as a first save.
  EXPECT_FALSE(m->isNew());
}

// `proposed` is given as JSON text and is parsed here. The explanation is what the assistant's
// message in the conversation shows.
JSONValue proposalWith(const char* proposed) {
  return JSONValue::object({{"proposed", JSONValue::parse(proposed)}, {"explanation", "Zo werkt het."}});
}

// Covers two rounds of one conversation. The first proposal has an end step but no start, so it is
// held back; the second passes the checks, replaces the document and clears what was held back.
TEST_F(EditorModelTest, AProposalThatFailsTheChecksChangesNothing) {
  auto m = make();
  m->open();
  m->setName("Mijn flow");
  // A snapshot of the whole document, so the comparison below catches a change to any field, not
  // only to the ones the proposal names.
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
  // The user's request and the explanation are both shown even though the proposal was not
  // applied.
  ASSERT_EQ(m->aiMessages().size(), 2);
  EXPECT_EQ(m->aiMessages()[0].toMap().value("text").toString(), "Maak een flow");
  EXPECT_EQ(m->aiMessages()[1].toMap().value("role").toString(), "assistant");
  // The rejected proposal is kept, so that the next request can send it along as `previous`.
  ASSERT_TRUE(m->aiUnapplied().has_value());
  {
    // The block releases the lock before the next request. Held any longer, it would stop the
    // handler from answering while the test waits.
    std::lock_guard lock(mutex);
    ASSERT_EQ(proposals.size(), 1U);
    EXPECT_EQ(proposals[0].string("prompt"), "Maak een flow");
    // The workflow has not been stored yet, so the request names no id.
    EXPECT_EQ(proposals[0].member("id"), nullptr);
    EXPECT_EQ(proposals[0].member("previous"), nullptr);
    // The history holds earlier messages only. The current request travels as `prompt`, so the
    // first call has none although the conversation already shows it.
    EXPECT_EQ(proposals[0].member("history")->arrayValue()->size(), 0U);
    // The request carries the unsaved state of the editor, not the stored record.
    EXPECT_EQ(proposals[0].member("current")->string("naam"), "Mijn flow");
  }

  // The next, clean proposal is applied; the rejected one went along.
  proposal = proposalWith(R"({"naam": "AI flow", "systeemPrompt": "P",
      "nodes": [{"id": "s", "type": "start"}, {"id": "a", "type": "llm", "config": {"prompt": "Vat samen"}}, {"id": "e", "type": "end"}],
      "edges": [{"id": "1", "source": "s", "target": "a"}, {"id": "2", "source": "a", "target": "e"}]})");
  // A revision that comes with a proposal is taken over once the proposal is applied; the model
  // then has "r9" as its own revision.
  proposal["revision"] = "r9";
  m->requestAiProposal("Nog een keer");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !m->aiBusy(); }, 10000));
  EXPECT_TRUE(m->aiIssues().isEmpty());
  EXPECT_EQ(m->name(), "AI flow");
  EXPECT_EQ(m->steps().size(), 3);
  EXPECT_FALSE(m->aiUnapplied().has_value());
  EXPECT_EQ(m->revision(), "r9");
  // Applying a proposal is an edit like any other: nothing is stored until the user saves.
  EXPECT_TRUE(m->hasUnsavedChanges());
  std::lock_guard lock(mutex);
  ASSERT_EQ(proposals.size(), 2U);
  EXPECT_NE(proposals[1].member("previous"), nullptr);
  // The two messages of the first round. The second request is again sent apart from them.
  EXPECT_EQ(proposals[1].member("history")->arrayValue()->size(), 2U);
}

// The limit is 10000 characters inclusive: 10001 is refused without a trace in the conversation,
// and exactly 10000 is sent.
TEST_F(EditorModelTest, PromptsThatAreBlankOrTooLongSendNothing) {
  auto m = make();
  m->open();
  m->requestAiProposal(" \n ");
  m->requestAiProposal(QString(10001, QLatin1Char('a')));
  EXPECT_TRUE(m->aiMessages().isEmpty());
  EXPECT_FALSE(m->aiBusy());
  // Has an explanation but no `proposed` member, so there is nothing to check or apply.
  proposal = JSONValue::object({{"explanation", "geen voorstel"}});
  m->requestAiProposal(QString(10000, QLatin1Char('a')));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !m->aiBusy(); }, 10000));
  // An answer without a proposal is an error; the user's message stays.
  EXPECT_EQ(m->aiError(), "ASSISTANTS.AI_EDIT.ERROR");
  // Only the request is kept. The explanation is not shown, because the answer as a whole counts
  // as failed.
  EXPECT_EQ(m->aiMessages().size(), 1);
  conflictOnPropose = true;
  m->requestAiProposal("nog eens");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !m->aiBusy(); }, 10000));
  // An aborted call gets its own text, so the user can tell a changed workflow from a general
  // failure.
  EXPECT_EQ(m->aiError(), "ASSISTANTS.AI_EDIT.CONFLICT");
}

// Links name a branch by its position, as in "branch-0". Moving a branch therefore has to rewrite
// the handles of its links, or they would silently belong to another condition.
TEST_F(EditorModelTest, TheStepSheetReordersConditionBranches) {
  auto m = make();
  m->open();
  const QString start = m->steps().front().toMap().value("id").toString();
  const QString agent = m->addStep("llm", start);
  const QString condition = m->addStep("condition", agent);
  // The last argument gives, for each branch in the list, its index before the edit; an empty
  // value marks a new one. Here "a" takes the place of the first branch and "b" is added.
  m->updateStep(condition, {{"branches", QStringList{"a", "b"}}}, {0, QVariant()});
  const QString next = m->addStep("llm", condition);  // on the first branch
  // The indexes 1 and 0 say that "b" was second and "a" was first. The link on "a" therefore moves
  // from "branch-0" to "branch-1", while it still leads to the same step.
  m->updateStep(condition, {{"branches", QStringList{"b", "a"}}}, {1, 0});
  const auto& links = m->document().graph.links;
  const auto onBranch = std::find_if(links.begin(), links.end(), [&](const WorkflowLink& l) {
    return l.source == condition.toStdString() && l.target == next.toStdString();
  });
  ASSERT_NE(onBranch, links.end());
  EXPECT_EQ(onBranch->handle, "branch-1");
  m->updateStep(agent, {{"label", "Samenvatten"}, {"systemPrompt", "Vat samen"}});
  EXPECT_EQ(m->stepForSheet(agent).value("systemPrompt").toString(), "Vat samen");
  EXPECT_EQ(m->stepForSheet(agent).value("label").toString(), "Samenvatten");
}

// Blank branches go at save, at any position, with the links on them; the
// links of the kept ones follow them. All blank: none stored, the first
// branch's link stays.
TEST_F(EditorModelTest, BlankConditionBranchesAreDroppedWithTheirLinks) {
  auto m = make();
  m->open();
  const QString start = m->steps().front().toMap().value("id").toString();
  const QString condition = m->addStep("condition", start);
  // Only the first branch existed before; the other two are new and bring no links with them.
  m->updateStep(condition, {{"branches", QStringList{"a", "b", "c"}}}, {0, QVariant(), QVariant()});
  auto& links = m->document().graph.links;
  const std::string id = condition.toStdString();
  // Puts one link on each route. Its id records the handle it began with, so that the result shows
  // both where a link went and which ones disappeared.
  for (const char* handle : {"branch-0", "branch-1", "branch-2", "else"})
    links.push_back(WorkflowLink{std::string("l-") + handle, id, start.toStdString(), handle});
  const auto handles = [&] {
    std::vector<std::string> out;
    // The prefix filters out links that `addStep` made itself, leaving just the four added by the
    // test.
    for (const WorkflowLink& l : m->document().graph.links)
      if (l.source == id && l.id.starts_with("l-")) out.push_back(l.id + ":" + l.handle);
    return out;
  };
  // The middle branch holds only white space. It is dropped with its link, and "c" moves up from
  // index 2 to 1.
  m->updateStep(condition, {{"branches", QStringList{"a", " \n ", "c"}}}, {0, 1, 2});
  JSONValue config(m->document().graph.step(id)->config);
  EXPECT_EQ(*config.member("branches"),
            JSONValue::array({JSONValue::object({{"condition", "a"}}), JSONValue::object({{"condition", "c"}})}));
  // Each entry reads as original handle, then present handle. "l-branch-1" is gone, "l-branch-2"
  // now sits on "branch-1", and the else route is not affected by the renumbering.
  EXPECT_EQ(handles(), (std::vector<std::string>{"l-branch-0:branch-0", "l-branch-2:branch-1", "l-else:else"}));

  // Both remaining branches are blank. The link of the second one, which was once "c", goes; the
  // link on the first stays, because the sheet goes on showing one branch.
  m->updateStep(condition, {{"branches", QStringList{"  ", ""}}}, {0, 1});
  config = JSONValue(m->document().graph.step(id)->config);
  EXPECT_EQ(config.member("branches"), nullptr);
  EXPECT_EQ(handles(), (std::vector<std::string>{"l-branch-0:branch-0", "l-else:else"}));
  // The sheet offers one empty row to type in even when no branches are stored.
  EXPECT_EQ(m->stepForSheet(condition).value("branches").toList().size(), 1);
}

// A step's record after a save: a legacy "prompt" moves to "systemPrompt",
// and keys no step of its type owns are dropped or put in their stored
// form; keys the sheet does not know stay.
TEST_F(EditorModelTest, ASavedStepKeepsOnlyTheKeysItsTypeOwnsInTheirStoredForm) {
  auto m = make();
  m->open();
  const QString start = m->steps().front().toMap().value("id").toString();
  // A record with old and foreign keys mixed: a legacy prompt, an unset flag, an empty text, the
  // four sub-agent keys, a fractional count, and one key that the sheet does not know.
  const JSONValue legacy = JSONValue::parse(R"({"prompt": "Vat samen", "wachtOpInput": false, "promptSuggestie": "",
      "itemsSource": "state.x", "itemLabelField": "titel", "maxParallel": 3, "resultMemoryKey": "r",
      "maxIterations": 2.7, "eigen": "blijft"})");
  for (const char* type : {"llm", "subagent", "evaluate", "approval", "condition", "end"}) {
    SCOPED_TRACE(type);
    const QString id = m->addStep(type, start);
    WorkflowStep step = *m->document().graph.step(id.toStdString());
    // Written straight into the graph, past the sheet, so the step holds the old form until the
    // save below rewrites it.
    step.config = *legacy.objectValue();
    m->document().graph.updateStep(step, std::nullopt);
    const QVariantMap shown = m->stepForSheet(id);
    EXPECT_EQ(shown.value("systemPrompt").toString(), "Vat samen");
    // Only agent, sub-agent and evaluate steps send the system prompt back in this test. For the
    // others the move away from "prompt" has to happen although the sheet sent no prompt at all.
    QVariantMap changes{{"label", "Stap"}};
    if (std::string_view(type) == "llm" || std::string_view(type) == "subagent" || std::string_view(type) == "evaluate")
      changes["systemPrompt"] = shown.value("systemPrompt");
    m->updateStep(id, changes);
    const JSONValue config(m->document().graph.step(id.toStdString())->config);
    EXPECT_EQ(config.string("systemPrompt"), "Vat samen");
    EXPECT_EQ(config.member("prompt"), nullptr);
    EXPECT_EQ(config.member("wachtOpInput"), nullptr);
    EXPECT_EQ(config.member("promptSuggestie"), nullptr);
    EXPECT_EQ(config.string("eigen"), "blijft");
    // These four belong to a sub-agent step and are removed from the other types.
    if (std::string_view(type) != "subagent") {
      for (const char* key : {"itemsSource", "itemLabelField", "maxParallel", "resultMemoryKey"})
        EXPECT_EQ(config.member(key), nullptr) << key;
    }
    // For types that do not own the round count it is kept but cut to a whole number: 2.7 becomes
    // 2. The JSON text is compared, because a numeric check would not tell 2 from 2.0.
    if (std::string_view(type) != "evaluate") {
      ASSERT_NE(config.member("maxIterations"), nullptr);
      EXPECT_EQ(config.member("maxIterations")->jsonString(), "2");
    }
  }
  // An empty system prompt is not stored.
  const QString agent = m->addStep("llm", start);
  m->updateStep(agent, {{"systemPrompt", ""}});
  EXPECT_EQ(JSONValue(m->document().graph.step(agent.toStdString())->config).member("systemPrompt"), nullptr);
}

// A stored round count beyond the range of an int shows as stored, and a
// save of the sheet that shows it writes it back unchanged.
TEST_F(EditorModelTest, ARoundCountBeyondAnIntShowsAndSavesAsStored) {
  // 5000000000 is above 2147483647, the largest 32-bit int. Passing it through an int anywhere
  // between the record and the sheet would change the stored value on a save that did not touch
  // it.
  auto m = make();
  m->open();
  const QString start = m->steps().front().toMap().value("id").toString();
  const QString id = m->addStep("evaluate", start);
  WorkflowStep step = *m->document().graph.step(id.toStdString());
  step.config = *JSONValue::parse(R"({"maxIterations": 5000000000})").objectValue();
  m->document().graph.updateStep(step, std::nullopt);
  const QVariantMap shown = m->stepForSheet(id);
  EXPECT_EQ(shown.value("maxIterations").toLongLong(), 5000000000LL);
  m->updateStep(id, {{"label", "Check"}, {"maxIterations", shown.value("maxIterations")}});
  EXPECT_EQ(JSONValue(m->document().graph.step(id.toStdString())->config).integer("maxIterations"), 5000000000LL);
}

// The detail of a step: its configuration in short, by its type, and the
// steps its routes can lead to, in stored order and by name or type.
TEST_F(EditorModelTest, TheStepDetailSummarisesByTypeAndOffersTargetsInStoredOrder) {
  auto m = make();
  m->open();
  const QString start = m->steps().front().toMap().value("id").toString();
  const QString condition = m->addStep("condition", start);
  m->updateStep(condition, {{"branches", QStringList{"a", "b", "c"}}}, {0, QVariant(), QVariant()});
  {
    WorkflowStep step = *m->document().graph.step(condition.toStdString());
    // Set directly, because a save through the sheet would drop the blank middle branch, and the
    // summary has to cope with one that is stored.
    step.config = *JSONValue::parse(R"({"branches": [{"condition": "x > 1"}, {"condition": ""}, {"condition": "y"}]})").objectValue();
    m->document().graph.updateStep(step, std::nullopt);
  }
  const QString ask = m->addStep("approval", start);
  m->updateStep(ask, {{"question", "Doorgaan?"}});
  const QString agent = m->addStep("llm", start);
  {
    WorkflowStep step = *m->document().graph.step(agent.toStdString());
    // Without a label the step has to be offered under another name, which the last loop of the
    // test checks.
    step.label.clear();
    // The legacy prompt serves as the summary of an agent step. "question" belongs to approval
    // steps and must not be picked up here.
    step.config = *JSONValue::parse(R"({"prompt": "Alleen de oude", "question": "niet deze"})").objectValue();
    m->document().graph.updateStep(step, std::nullopt);
  }
  const auto detailsOf = [&](const QString& id) {
    for (const QVariant& row : m->steps())
      if (row.toMap().value("id") == id) return row.toMap().value("details").toString();
    return QString("<none>");
  };
  // Conditions are joined one to a line, and the blank one leaves no empty line.
  EXPECT_EQ(detailsOf(condition), "x > 1\ny");
  EXPECT_EQ(detailsOf(ask), "Doorgaan?");
  EXPECT_EQ(detailsOf(agent), "Alleen de oude");

  QStringList offered;
  for (const QVariant& choice : m->routeChoices(ask)) offered << choice.toMap().value("id").toString();
  QStringList inStoredOrder;
  // A route cannot lead to a start, a note or the step itself. The others are offered in stored
  // order, so the expected list is built from the graph directly.
  for (const WorkflowStep& step : m->document().graph.steps)
    if (step.type != "start" && step.type != "note" && QString::fromStdString(step.id) != ask)
      inStoredOrder << QString::fromStdString(step.id);
  EXPECT_EQ(offered, inStoredOrder);
  for (const QVariant& choice : m->routeChoices(ask)) {
    if (choice.toMap().value("id") == agent) {
      EXPECT_FALSE(choice.toMap().value("label").toString().isEmpty());
    }
  }
}

// The settings sheet.

TEST_F(EditorModelTest, OutsideTheSchoolEditionTheOwnersAreTheLocationAndTheOrganisation) {
  // The backend offers the same scopes in both editions; the brand decides only how they are
  // worded.
  ownerships = JSONValue::parse(R"([{"ownership":"personal"},{"ownership":"school","ownerSchoolId":"s9"},
                                   {"ownership":"board"}])");
  // Must come before `make`, which copies the brand into the services.
  brand = foundation::DesktopBrand::corporate;
  auto m = make();
  m->open({}, "m-openai");
  auto draft = draftOf(*m);
  ASSERT_NE(draft, nullptr);
  QStringList labels;
  for (const QVariant& row : draft->ownershipRows()) labels << row.toMap().value("label").toString();
  EXPECT_EQ(labels, (QStringList{"ASSISTANTS.OWNERSHIP.PERSONAL", "ASSISTANTS.OWNERSHIP.SCHOOL_ORGANISATIE",
                                 "ASSISTANTS.OWNERSHIP.BOARD_ORGANISATIE"}));
  EXPECT_EQ(draft->ownershipHint(), "ASSISTANTS.OWNERSHIP.HINT_ORGANISATIE");
}

TEST_F(EditorModelTest, TheSettingsSheetOffersTheBackendsScopesAndItsSaveWritesTheGovernance) {
  ownerships = JSONValue::parse(R"([{"ownership":"personal","ownerTenant":"","ownerSchoolId":""},
                                   {"ownership":"school","ownerTenant":"t2","ownerSchoolId":"s9"},
                                   {"ownership":"board","ownerTenant":"t2"}])");
  auto m = make();
  m->open({}, "m-openai");
  auto draft = draftOf(*m);
  ASSERT_NE(draft, nullptr);
  {
    // Opening a new workflow asks for nothing, so the single "editor" call is the one made for the
    // settings sheet.
    const auto asked = actions("editor");
    ASSERT_EQ(asked.size(), 1U);
    EXPECT_EQ(asked[0].string("type"), "workflow");
    EXPECT_EQ(asked[0].string("schoolId"), "s1");  // a new workflow: the user's school
    EXPECT_EQ(asked[0].member("id"), nullptr);
  }
  EXPECT_TRUE(draft->showsOwnershipPicker());
  ASSERT_EQ(draft->ownershipRows().size(), 3);
  EXPECT_EQ(draft->ownershipRows()[1].toMap().value("label").toString(), "ASSISTANTS.OWNERSHIP.SCHOOL");
  EXPECT_EQ(draft->ownershipHint(), "ASSISTANTS.OWNERSHIP.HINT");
  // Edits stay in the copy until Save.
  draft->setName("  Risico  ");
  draft->setOwnership("school");
  EXPECT_EQ(m->name(), "");
  // Visibility is not offered once the school owns the workflow, yet the save below still writes a
  // value for it.
  EXPECT_FALSE(draft->showsVisibility());
  ASSERT_TRUE(draft->save());
  EXPECT_EQ(m->name(), "Risico");
  ASSERT_TRUE(m->document().governance.has_value());
  // Choosing "school" copies the tenant and school from the offered scope, not from the user's own
  // session: "t2" and "s9" instead of "school-a" and "s1".
  EXPECT_EQ(JSONValue(*m->document().governance),
            JSONValue::parse(R"({"ownership":"school","ownerTenant":"t2","ownerSchoolId":"s9","zichtbaarheid":"openbaar"})"));
  EXPECT_TRUE(m->hasUnsavedChanges());
  // A name of spaces cannot be saved.
  auto again = draftOf(*m);
  // A refused save leaves the model alone, so the name from the first sheet is still there
  // afterwards.
  again->setName(" \t ");
  EXPECT_FALSE(again->canSave());
  EXPECT_FALSE(again->save());
  EXPECT_EQ(m->name(), "Risico");
}

TEST_F(EditorModelTest, AStoredWorkflowAsksForItsOwnScopesAndARefusalLeavesThePersonalOne) {
  stored = JSONValue::parse(R"({"naam":"W","nodes":[],"edges":[]})");
  refuseEditor = false;
  auto m = make(std::string("wf-1"));
  m->open();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !m->loading(); }, 10000));
  // Switched on only after loading, because opening a stored workflow makes an "editor" call too.
  refuseEditor = true;
  auto draft = draftOf(*m);
  ASSERT_NE(draft, nullptr);
  const auto asked = actions("editor");
  // One call from opening and one from the sheet; the second is the one examined below. It names
  // the workflow's id and sends no school.
  ASSERT_EQ(asked.size(), 2U);
  EXPECT_EQ(asked[1].string("id"), "wf-1");
  EXPECT_EQ(asked[1].member("schoolId"), nullptr);
  // After a refusal one scope is left, so there is nothing to pick, but the section that shows the
  // owner stays.
  EXPECT_FALSE(draft->showsOwnershipPicker());
  EXPECT_TRUE(draft->showsOwnershipSection());
  // A stored workflow without governance shows "persoonlijk"; saved
  // unchanged it keeps none.
  EXPECT_EQ(draft->visibility(), "persoonlijk");
  EXPECT_TRUE(draft->showsVisibility());
  ASSERT_TRUE(draft->save());
  // The visibility shown is only a default. Saving without a change must not turn it into a stored
  // governance.
  EXPECT_FALSE(m->document().governance.has_value());
}

TEST_F(EditorModelTest, ToolRowsFollowTheChosenModelAndKeepOtherSettings) {
  auto m = make();
  m->open({}, "m-openai");
  // Three kinds of entry: one the editor has no row of its own for, one that it does, and one that
  // is switched off.
  m->document().tools = {{"zzz_tool", "enabled"}, {"get_weather", "auto"}, {"old", "disabled"}};
  auto draft = draftOf(*m);
  auto ids = [&] {
    QStringList out;
    for (const QVariant& row : draft->toolRows()) out.push_back(row.toMap().value("id").toString());
    return out;
  };
  // The web search row follows the provider of the chosen model. When the provider has its own
  // search tool, the general "internet_search" is not offered.
  EXPECT_EQ(ids().front(), "openai_web_search");
  EXPECT_FALSE(ids().contains("internet_search"));
  // An unfamiliar tool that is on gets a row at the end, so it stays visible and can be switched
  // off.
  EXPECT_EQ(ids().back(), "zzz_tool");
  EXPECT_FALSE(ids().contains("old"));
  draft->setModel("m-claude");
  EXPECT_EQ(ids().front(), "anthropic_web_search");
  // An id that is not in the model list gives no provider, so no provider's search tool is listed
  // and the general one appears.
  draft->setModel("unknown");
  EXPECT_EQ(ids().front(), "generate_images");
  EXPECT_TRUE(ids().contains("internet_search"));
  // The model picker keeps a model the user is not offered.
  EXPECT_EQ(draft->modelRows().back().toMap().value("value").toString(), "unknown");
  draft->setToolOn("get_weather", false);
  draft->setToolOn("internet_search", true);
  draft->setName("W");
  ASSERT_TRUE(draft->save());
  // Tools that are off are removed instead of being stored as disabled, so "get_weather" and "old"
  // are gone. "zzz_tool" was never touched and keeps its setting.
  EXPECT_EQ(m->document().tools, (std::map<std::string, std::string>{{"internet_search", "enabled"}, {"zzz_tool", "enabled"}}));
}

TEST_F(EditorModelTest, SavingTheSettingsClearsTheExpiryOfTheUsersOwnChosenFiles) {
  // Opened with the same user and tenant as the model's services, so both work on the same
  // records.
  foundation::FlamelinkStore records(*local, "u1", "school-a");
  backend::DocumentDatabase& db = records.database("bestanden");
  // Without an expiry the field is left out altogether. That differs from a field holding null,
  // which is the mark of a cleared expiry.
  auto put = [&](const std::string& id, const std::string& uid, const std::string& file, std::optional<DocumentValue> expiry) {
    // The file name links a record to the lists in the sheet, and `createdBy` decides whose file
    // it is. The record's own id plays no part in the choice.
    backend::DocumentData data{{"file", DocumentValue(file)},
                               {"_fl_meta_", DocumentValue(DocumentValue::Map{{"createdBy", DocumentValue(uid)}})}};
    if (expiry) data["vervaltOp"] = *expiry;
    backend::WriteBatch batch;
    batch.set(backend::DocumentPath::fromSegments({"bestanden", id}), data);
    db.commit(batch);
  };
  const DocumentValue soon(backend::Timestamp::fromUnixMillis(1'900'000'000'000));
  put("r1", "u1", "a.pdf", soon);
  put("r2", "u1", "b.pdf", std::nullopt);
  put("r3", "u2", "c.png", soon);  // another user's file keeps its expiry
  put("r4", "u1", "d.png", soon);
  auto m = make();
  m->open({}, "m-openai");
  auto draft = draftOf(*m);
  draft->setName("W");
  // "missing.pdf" has no record at all. It must neither stop the others from being cleared nor
  // drop out of the stored list.
  draft->setChosen("files", {"a.pdf", "b.pdf", "missing.pdf"});
  draft->setChosen("images", {"c.png", "d.png"});
  ASSERT_TRUE(draft->save());
  auto expiryOf = [&](const std::string& id) {
    const auto snapshot = db.get(backend::DocumentPath::fromSegments({"bestanden", id}));
    return snapshot.get(backend::FieldPath("vervaltOp"));
  };
  // `save` may return before the records are updated, so the test polls until the field holds
  // null.
  ASSERT_TRUE(QTest::qWaitFor([&] {
    const DocumentValue* last = expiryOf("r4");
    return last != nullptr && last->isNull();
  }, 10000));
  const DocumentValue* first = expiryOf("r1");
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->isNull());
  EXPECT_EQ(expiryOf("r2"), nullptr);  // nothing written where nothing expired
  const DocumentValue* other = expiryOf("r3");
  ASSERT_NE(other, nullptr);
  EXPECT_FALSE(other->isNull());
  EXPECT_EQ(m->document().files, (std::vector<std::string>{"a.pdf", "b.pdf", "missing.pdf"}));
  // A removal drops every equal entry of that list.
  auto next = draftOf(*m);
  // Adding keeps duplicates, so "a.pdf" is in the list twice; one removal takes out both.
  next->setChosen("files", {"a.pdf", "b.pdf", "a.pdf"});
  next->removeChosen("files", "a.pdf");
  EXPECT_EQ(next->fileNames(), QStringList{"b.pdf"});
}

// The intake form of the start step.

TEST_F(EditorModelTest, TheStartStepKeepsTheDesignedIntakeFormUntilItIsRemoved) {
  auto m = make();
  m->open({}, "m-openai");
  const QString start = m->steps().front().toMap().value("id").toString();
  // An empty text stands for no form. The sheet carries the form as JSON text throughout.
  EXPECT_EQ(m->stepForSheet(start).value("intakeForm").toString(), "");
  std::unique_ptr<WorkflowIntakeDesigner> designer(qobject_cast<WorkflowIntakeDesigner*>(m->intakeDesigner({})));
  ASSERT_NE(designer, nullptr);
  designer->addQuestion();
  designer->setText(0, "title", "Welke klas?");
  designer->setType(0, "dropdown");
  // The choices are typed as one text, separated by commas.
  designer->setChoices(0, "1a, 1b");
  ASSERT_EQ(designer->rows().size(), 1);
  EXPECT_TRUE(designer->rows()[0].toMap().value("showsChoices").toBool());
  // The designer does not touch the step. It returns the form as text, and an empty result would
  // mean that there is nothing to apply.
  const QString form = designer->save();
  ASSERT_FALSE(form.isEmpty());
  m->updateStep(start, {{"intakeForm", form}});
  // The step keeps the form as a JSON object, although the sheet passed it as text. The sheet
  // turns it back into text when it shows it.
  const JSONValue kept = *m->document().graph.step(start.toStdString())->config.find("intakeForm");
  EXPECT_EQ(kept.member("pages")->element(0)->member("elements")->element(0)->string("title"), "Welke klas?");
  EXPECT_EQ(m->stepForSheet(start).value("intakeForm").toString(), QString::fromStdString(kept.jsonString()));
  EXPECT_EQ(m->steps().front().toMap().value("details").toString(), "SHARED.WORKFLOW.INTAKE_FORM_CONFIGURED");
  // An empty text removes the key from the configuration, so no empty form stays behind.
  m->updateStep(start, {{"intakeForm", QString()}});
  EXPECT_FALSE(m->document().graph.step(start.toStdString())->config.contains("intakeForm"));
}

// The step list and the step's sheet say the same of a stored intake
// form: configured only when it is a form (an object); any other stored
// value (an older or hand-edited record) reads as none in both.
TEST_F(EditorModelTest, TheStepListAndTheSheetAgreeWhetherTheIntakeFormIsConfigured) {
  auto m = make();
  m->open({}, "m-openai");
  const QString start = m->steps().front().toMap().value("id").toString();
  // Only the first value is an object. The third holds the text of a valid form, which still does
  // not count, since a form stored as a string is not a form.
  const struct {
    const char* config;
    bool configured;
  } cases[] = {
      {R"({"intakeForm": {"pages": []}})", true},
      {R"({"intakeForm": [{"name": "klas"}]})", false},
      {R"({"intakeForm": "{\"pages\": []}"})", false},
      {R"({"intakeForm": null})", false},
      {R"({"intakeForm": 3})", false},
      {R"({})", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.config);
    WorkflowStep step = *m->document().graph.step(start.toStdString());
    step.config = *JSONValue::parse(c.config).objectValue();
    m->document().graph.updateStep(step, std::nullopt);
    const bool sheetConfigured = !m->stepForSheet(start).value("intakeForm").toString().isEmpty();
    const QString listed = m->steps().front().toMap().value("details").toString();
    // The sheet and the list are each compared with the expected answer, not with each other, so
    // that both being wrong in the same way is noticed too.
    EXPECT_EQ(sheetConfigured, c.configured);
    EXPECT_EQ(listed, c.configured ? "SHARED.WORKFLOW.INTAKE_FORM_CONFIGURED" : "");
  }
}

// Leaving the JSON view applies the text. If that fails the view stays open with the text as
// typed, and `save` returns nothing, so a broken form cannot reach the step.
TEST_F(EditorModelTest, TheIntakeDesignersJsonViewKeepsItsTextUntilItApplies) {
  auto m = make();
  std::unique_ptr<WorkflowIntakeDesigner> designer(
      qobject_cast<WorkflowIntakeDesigner*>(m->intakeDesigner(R"({"pages":[{"name":"p","elements":[{"name":"q"}]}],"x":1})")));
  ASSERT_TRUE(designer->setShowsJson(true));
  // The form has a member that the designer does not edit. It must survive the change of view, or
  // a save would lose it.
  EXPECT_TRUE(designer->json().contains("\"x\"")) << designer->json().toStdString();
  // Valid JSON, but an array, whereas a form has to be an object.
  designer->setJson("[1, 2]");
  EXPECT_FALSE(designer->setShowsJson(false));
  EXPECT_TRUE(designer->showsJson());
  EXPECT_TRUE(designer->jsonError().startsWith("SHARED.WORKFLOW.JSON_INVALID"));
  EXPECT_EQ(designer->save(), QString());  // nothing handed back
  designer->setJson(R"({"pages":[{"elements":[{"name":"a"},{"name":"b"}]}]})");
  ASSERT_TRUE(designer->setShowsJson(false));
  EXPECT_TRUE(designer->jsonError().isEmpty());
  EXPECT_EQ(designer->rows().size(), 2);
}

// An agent step switches off what it may not use of the workflow's tools
// and files.
TEST_F(EditorModelTest, AnAgentStepsSheetSwitchesTheWorkflowsToolsAndFiles) {
  auto m = make();
  m->open({}, "m-openai");
  // The third tool is disabled for the workflow, so an agent step is not offered it: a step can
  // only narrow what the workflow allows.
  m->document().tools = {{"get_weather", "enabled"}, {"generate_images", "auto"}, {"old", "disabled"}};
  m->document().files = {"3f2a9c1e-7b4d-4e8a-9c2f-1a2b3c4d5e6f_plan.pdf"};
  const QString start = m->steps().front().toMap().value("id").toString();
  const QString agent = m->addStep("llm", start);
  const QVariantMap resources = m->stepForSheet(agent).value("resources").toMap();
  const QVariantList tools = resources.value("tools").toList();
  ASSERT_EQ(tools.size(), 2);
  // Tools are listed by id, so "generate_images" precedes "get_weather"; the checks by index
  // further down depend on that.
  EXPECT_EQ(tools[0].toMap().value("id").toString(), "generate_images");
  EXPECT_TRUE(tools[0].toMap().value("on").toBool());
  const QVariantList files = resources.value("files").toList();
  ASSERT_EQ(files.size(), 1);
  // The stored name begins with a UUID and an underscore. Only the part behind it is shown, while
  // the full name stays the key in `filesOn`.
  EXPECT_EQ(files[0].toMap().value("display").toString(), "plan.pdf");
  EXPECT_TRUE(m->stepForSheet(start).value("resources").toMap().isEmpty());  // only agent steps

  m->updateStep(agent, {{"toolsOn", QVariantMap{{"get_weather", false}, {"generate_images", true}}},
                        {"serversOn", QVariantMap{}},
                        {"filesOn", QVariantMap{{"3f2a9c1e-7b4d-4e8a-9c2f-1a2b3c4d5e6f_plan.pdf", false}}},
                        {"imagesOn", QVariantMap{}}});
  const JSONValue config(m->document().graph.step(agent.toStdString())->config);
  // Once one tool is switched off, the settings of all the offered tools are written. A tool left
  // on keeps the workflow's own value, here "auto", and is not turned into "enabled".
  EXPECT_EQ(*config.member("toolSettings"), JSONValue::parse(R"({"generate_images":"auto","get_weather":"disabled"})"));
  // Files are stored the other way round: just the names that are switched off.
  EXPECT_EQ(*config.member("disabledBestandsNamen"), JSONValue::parse(R"(["3f2a9c1e-7b4d-4e8a-9c2f-1a2b3c4d5e6f_plan.pdf"])"));
  EXPECT_FALSE(m->stepForSheet(agent).value("resources").toMap().value("tools").toList()[1].toMap().value("on").toBool());
  // Everything on again: no switch keys are left.
  m->updateStep(agent, {{"toolsOn", QVariantMap{}}, {"serversOn", QVariantMap{}}, {"filesOn", QVariantMap{}},
                        {"imagesOn", QVariantMap{}}});
  const JSONValue again(m->document().graph.step(agent.toStdString())->config);
  // A tool or file missing from the given maps counts as on. With nothing switched off the keys
  // disappear, and the step follows the workflow again.
  EXPECT_EQ(again.member("toolSettings"), nullptr);
  EXPECT_EQ(again.member("disabledBestandsNamen"), nullptr);
}

// The end, agent, sub-agent and approval sections' fields as the step keeps them.
TEST_F(EditorModelTest, TheStepSheetsTypeFieldsAreStoredWithTheirRules) {
  auto m = make();
  m->open({}, "m-openai");
  const QString start = m->steps().front().toMap().value("id").toString();
  QString end;
  for (const QVariant& row : m->steps())
    if (row.toMap().value("type") == "end") end = row.toMap().value("id").toString();
  // Three rules in one save: the message is kept exactly as typed, the route loses the white space
  // around it, and a blank label is not stored.
  m->updateStep(end, {{"endMessage", "  Klaar!"}, {"returnRoute", " \t/auth/admin/nieuws "}, {"returnLabel", "   "}});
  JSONValue config(m->document().graph.step(end.toStdString())->config);
  EXPECT_EQ(config.string("eindBericht"), "  Klaar!");
  EXPECT_EQ(config.string("returnRoute"), "/auth/admin/nieuws");
  EXPECT_EQ(config.member("returnLabel"), nullptr);
  EXPECT_EQ(m->stepForSheet(end).value("returnRoute").toString(), "/auth/admin/nieuws");

  const QString agent = m->addStep("llm", start);
  EXPECT_EQ(m->stepForSheet(agent).value("outputType").toString(), "message");
  m->updateStep(agent, {{"waitForInput", true}, {"outputType", "artifact"}});
  config = JSONValue(m->document().graph.step(agent.toStdString())->config);
  EXPECT_EQ(config.flag("wachtOpInput"), true);
  EXPECT_EQ(config.string("outputType"), "artifact");
  // The output contract is derived from the chosen type, so the two must change together.
  EXPECT_EQ(config.member("outputContract")->string("type"), "artifact");
  m->updateStep(agent, {{"waitForInput", false}, {"outputType", "message"}});
  // False is stored as an absent key, not as a false value.
  EXPECT_EQ(JSONValue(m->document().graph.step(agent.toStdString())->config).member("wachtOpInput"), nullptr);

  const QString fan = m->addStep("subagent", agent);
  const QVariantMap shown = m->stepForSheet(fan);
  EXPECT_EQ(shown.value("itemsSource").toString(), "state.leerlingbestanden_json");
  EXPECT_EQ(shown.value("maxParallel").toInt(), 4);
  // An empty source falls back to the default and 40 is brought down to the limit of 12, while an
  // empty memory key is removed.
  m->updateStep(fan, {{"itemsSource", ""}, {"itemLabelField", "titel"}, {"maxParallel", 40}, {"resultMemoryKey", ""}});
  config = JSONValue(m->document().graph.step(fan.toStdString())->config);
  EXPECT_EQ(config.string("itemsSource"), "state.leerlingbestanden_json");
  EXPECT_EQ(config.string("itemLabelField"), "titel");
  EXPECT_EQ(config.integer("maxParallel"), 12);
  EXPECT_EQ(config.member("resultMemoryKey"), nullptr);

  const QString ask = m->addStep("approval", fan);
  m->updateStep(ask, {{"question", "Doorgaan?"}});
  // Clearing the question takes out the text stored by the call before it.
  m->updateStep(ask, {{"question", ""}});
  EXPECT_EQ(JSONValue(m->document().graph.step(ask.toStdString())->config).member("question"), nullptr)
      << JSONValue(m->document().graph.step(ask.toStdString())->config).jsonString();
}

// An evaluate step's schema fields: shown in name order, renamed, retyped,
// added and removed in its sheet.
TEST_F(EditorModelTest, AnEvaluateStepsSchemaFieldsAreEditedInItsSheet) {
  auto m = make();
  m->open({}, "m-openai");
  const QString start = m->steps().front().toMap().value("id").toString();
  const QString check = m->addStep("evaluate", start);
  WorkflowStep step = *m->document().graph.step(check.toStdString());
  // The raw string needs its `j` delimiter: the schema texts contain a closing parenthesis
  // followed by a quote, which would end an ordinary raw string too early.
  step.config.set("outputSchema", JSONValue::parse(R"j({"c":{"x":1},"b":"z.string()","d":"z.number()"})j"));
  m->document().graph.updateStep(step, std::nullopt);
  const QVariantList rows = m->stepForSheet(check).value("schema").toList();
  ASSERT_EQ(rows.size(), 3);
  EXPECT_EQ(rows[0].toMap().value("name").toString(), "b");
  // An object is not one of the field types the sheet can edit, so it is shown as "custom" with
  // its JSON as text.
  EXPECT_EQ(rows[1].toMap().value("type").toString(), "custom");
  EXPECT_EQ(rows[1].toMap().value("custom").toString(), R"({"x":1})");
  // "d" is removed; "c" renamed keeps its stored value; "a" is new.
  const QVariantList edited{
      QVariantMap{{"name", "b"}, {"type", "string"}, {"values", ""}, {"origin", 0}},
      QVariantMap{{"name", " c2 "}, {"type", "custom"}, {"values", ""}, {"origin", 1}},
      QVariantMap{{"name", "a"}, {"type", "enum"}, {"values", "x, ,y "}, {"origin", -1}},
      QVariantMap{{"name", "  "}, {"type", "string"}, {"values", ""}, {"origin", -1}},
  };
  // `origin` is the row's index in the list as shown, or -1 for a new row. Row 1 is "c", so its
  // stored object moves to the name "c2"; row 2, "d", is not mentioned and so disappears. The row
  // with a blank name is ignored, and "x, ,y " gives the enum values x and y.
  m->updateStep(check, {{"outputType", "structured_json"}, {"maxIterations", 3}, {"schema", edited}});
  const JSONValue config(m->document().graph.step(check.toStdString())->config);
  EXPECT_EQ(*config.member("outputSchema"),
            JSONValue::parse(R"j({"a":"z.enum(['x', 'y'])","b":"z.string()","c2":{"x":1}})j"));
  // Every remaining field is required, in name order, and the names are the trimmed ones.
  EXPECT_EQ(*config.member("outputContract")->member("required"), JSONValue::parse(R"(["a","b","c2"])"));
}

}  // namespace
}  // namespace corvane::workflows

namespace corvane::workflows {
namespace {

// A stored chain of `count` agent steps between a start and an end.
JSONValue storedChain(int count) {
  // For a count of n the chain has n + 2 steps and n + 1 links, each link leading from the
  // previous step to the next. The links have no source handle, so the model must also accept that
  // form.
  JSONValue nodes = JSONValue::array();
  JSONValue edges = JSONValue::array();
  nodes.push_back(JSONValue::object({{"id", "s"}, {"type", "start"}, {"label", "Start"}}));
  std::string previous = "s";
  for (int i = 0; i < count; ++i) {
    const std::string id = "n" + std::to_string(i);
    nodes.push_back(JSONValue::object(
        {{"id", id}, {"type", "llm"}, {"label", "Stap " + std::to_string(i)},
         {"config", JSONValue::object({{"systemPrompt", "Doe " + std::to_string(i)}})}}));
    edges.push_back(JSONValue::object({{"id", "l" + std::to_string(i)}, {"source", previous}, {"target", id}}));
    previous = id;
  }
  nodes.push_back(JSONValue::object({{"id", "e"}, {"type", "end"}, {"label", "Einde"}}));
  edges.push_back(JSONValue::object({{"id", "l-end"}, {"source", previous}, {"target", "e"}}));
  return JSONValue::object({{"id", "wf-1"}, {"naam", "Lang"}, {"model", "m"}, {"nodes", nodes}, {"edges", edges}});
}

// Checks that no limit or truncation sits between the stored record, the list and the save. The
// load gets 30 seconds where other tests wait 10.
TEST_F(EditorModelTest, AStoredWorkflowOfTenThousandStepsOpensListsAndSavesWhole) {
  stored = storedChain(10000);
  auto m = make("wf-1");
  m->open();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !m->loading(); }, 30000));
  EXPECT_EQ(m->error().toStdString(), "");
  const QVariantList rows = m->steps();
  ASSERT_EQ(rows.size(), 10002);
  EXPECT_EQ(rows.at(1).toMap().value("id").toString(), "n0");
  EXPECT_EQ(rows.at(10001).toMap().value("id").toString(), "e");
  EXPECT_TRUE(rows.at(2).toMap().value("canMoveUp").toBool());
  EXPECT_TRUE(m->validationMessages().isEmpty());
  // The stored links lack a handle and the steps a position, yet filling those in while reading
  // must not count as an edit.
  EXPECT_FALSE(m->hasUnsavedChanges());
  // An edit in the middle, then the save: every step goes back.
  m->moveUp("n5000");
  EXPECT_TRUE(m->hasUnsavedChanges());
  m->saveDraft();
  ASSERT_TRUE(finished(*m));
  EXPECT_EQ(m->notice().toStdString(), "SHARED.WORKFLOW.SAVED") << m->error().toStdString();
  EXPECT_EQ(stored.member("nodes")->arrayValue()->size(), 10002U);
  // 10000 links into the agent steps and one into the end. Moving a step rewires links but must
  // leave their number the same.
  EXPECT_EQ(stored.member("edges")->arrayValue()->size(), 10001U);
}

// A record edited by hand so that its steps or links cannot be read as a
// whole: the editor says so, and no save or publish writes the empty graph
// it would otherwise make of it over the stored one.
TEST_F(EditorModelTest, AStoredGraphThatCannotBeReadIsNotOverwritten) {
  // Each entry breaks the graph in one place: the steps are a text, one step is a number, the
  // links are an object, one link is null. A single unreadable entry blocks the whole graph, since
  // saving the rest would delete it from the record.
  const char* const kBroken[] = {
      R"({"nodes": "start, end", "edges": []})",
      R"({"nodes": [{"id": "s", "type": "start"}, 7, {"id": "e", "type": "end"}], "edges": []})",
      R"({"nodes": [{"id": "s", "type": "start"}, {"id": "e", "type": "end"}], "edges": {"id": "l"}})",
      R"({"nodes": [{"id": "s", "type": "start"}, {"id": "e", "type": "end"}], "edges": [null]})",
  };
  for (const char* broken : kBroken) {
    SCOPED_TRACE(broken);
    JSONValue record = JSONValue::parse(broken);
    record["id"] = "wf-1";
    record["naam"] = "Flow";
    stored = record;
    auto m = make("wf-1");
    m->open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m->loading(); }, 10000));
    EXPECT_EQ(m->error().toStdString(), "SHARED.WORKFLOW.STORED_GRAPH_UNREADABLE");
    // Even once the user has made the graph valid.
    const QString start = m->steps().front().toMap().value("id").toString();
    // The graph now has what validation asks for, so the refusals below come from the unreadable
    // record and not from the graph rules.
    m->addStep("end", start);
    m->saveDraft();
    m->publish();
    EXPECT_EQ(m->error().toStdString(), "SHARED.WORKFLOW.STORED_GRAPH_UNREADABLE");
    EXPECT_FALSE(m->saving());
    EXPECT_FALSE(m->publishing());
    EXPECT_TRUE(actions("save").empty());
    // Compares the complete record, in addition to checking that no save was sent.
    EXPECT_EQ(stored, record);
  }
}

// Members of the wrong JSON type inside the steps take their defaults; no
// step or link is lost and the workflow saves.
TEST_F(EditorModelTest, StepsWithMembersOfTheWrongTypeAreKept) {
  // A wrong type inside a step is treated more mildly than a step that is not an object: the
  // member gets a default and the step stays.
  stored = JSONValue::parse(R"({"id": "wf-1", "naam": "Flow",
    "nodes": [{"id": "s", "type": "start", "label": 3, "position": "links"},
              {"id": "a", "type": 5, "label": "A\u0000\u0007\u001b[31m", "config": [1, 2],
               "description": {"x": 1}, "position": {"x": "1", "y": 1e300}},
              {"type": "end"}],
    "edges": [{"id": 4, "source": "s", "target": "a", "sourceHandle": 9},
              {"source": "a", "target": "nowhere", "routeType": 12}]})");
  auto m = make("wf-1");
  m->open();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !m->loading(); }, 10000));
  EXPECT_EQ(m->error().toStdString(), "");
  ASSERT_EQ(m->steps().size(), 3);
  const WorkflowStep* a = m->document().graph.step(std::string("a"));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->type, "llm");
  // The length of 8 is given because the text contains a zero character, at which a plain literal
  // would end. Control characters in a label are kept as stored.
  EXPECT_EQ(a->label, std::string("A\0\a\x1b[31m", 8));
  // The text "1" is not converted to a number, so x takes the default of 100. The y beside it is a
  // real number and is kept, however large.
  EXPECT_EQ(a->x, 100);
  EXPECT_EQ(a->y, 1e300);
  // The link to a step that does not exist is kept as well. Opening a workflow does not repair its
  // graph.
  EXPECT_EQ(m->document().graph.links.size(), 2U);
  // Defaults filled in while reading belong to the loaded state, so merely opening such a workflow
  // does not mark it as changed.
  EXPECT_FALSE(m->hasUnsavedChanges());
}

TEST_F(EditorModelTest, ASecondSaveWhileTheFirstRunsSendsNothing) {
  auto m = make();
  m->open();
  buildValidGraph(*m);
  m->setName("Flow");
  m->saveDraft();
  // Both further calls arrive while the first save is still running. They are dropped without an
  // error and are not queued for later.
  m->saveDraft();
  m->publish();
  ASSERT_TRUE(finished(*m));
  // Gives a wrongly started second write time to reach the handler before the calls are counted.
  QTest::qWait(200);
  EXPECT_EQ(actions("save").size(), 1U);
  EXPECT_EQ(m->notice().toStdString(), "SHARED.WORKFLOW.SAVED");
  EXPECT_EQ(m->error().toStdString(), "");
}

}  // namespace
}  // namespace corvane::workflows

namespace corvane::workflows {
namespace {

// The save is stored but reading it back fails: the workflow counts as
// saved (no false failure, nothing left "unsaved"), the message says to
// reopen it, and a further save meets the stale revision's conflict
// instead of a second write over the old record.
TEST_F(EditorModelTest, AStoredSaveThatCannotBeReadBackCountsAsSaved) {
  stored = storedGraph();
  revision = "r7";
  auto m = make("wf-1");
  m->open();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !m->loading(); }, 10000));
  buildValidGraph(*m);
  m->setName("Nieuw");
  // Set after loading; the handler would let the first read pass in either case, as no save has
  // been counted yet.
  refuseReadAfterSave = true;
  QSignalSpy done(m.get(), &WorkflowEditorModel::writeFinished);
  m->saveDraft();
  ASSERT_TRUE(done.wait(10000));
  EXPECT_TRUE(done.front().at(0).toBool());
  EXPECT_EQ(m->notice().toStdString(), "SHARED.WORKFLOW.SAVED");
  // The success notice and this message are shown together: the save did succeed, and only the
  // reading back failed.
  EXPECT_EQ(m->error().toStdString(), "SHARED.WORKFLOW.SAVED_NOT_RELOADED");
  EXPECT_FALSE(m->hasUnsavedChanges());
  EXPECT_FALSE(m->saving());
  EXPECT_EQ(reloads, 1);
  EXPECT_EQ(*stored.string("naam"), "Nieuw");
  EXPECT_EQ(actions("save").size(), 1U);
  // Stays at the old revision although the backend has moved on to "r1". The model must not claim
  // to know a record it could not read.
  EXPECT_EQ(m->revision(), "r7");
}

}  // namespace
}  // namespace corvane::workflows

namespace corvane::workflows {
namespace {

// An edit made while the save runs is not replaced by the stored record
// read back: it stays, as an unsaved change.
TEST_F(EditorModelTest, AnEditWhileTheSaveRunsStaysUnsaved) {
  auto m = make();
  m->open();
  buildValidGraph(*m);
  m->setName("Flow");
  m->saveDraft();
  // Runs before any event is processed, so the save has started but its answer cannot have been
  // handled yet.
  m->setName("Later");
  ASSERT_TRUE(finished(*m));
  EXPECT_EQ(m->notice().toStdString(), "SHARED.WORKFLOW.SAVED");
  // The record is fixed when `saveDraft` is called, so the later name is not part of it.
  EXPECT_EQ(*stored.string("naam"), "Flow");
  EXPECT_EQ(m->name().toStdString(), "Later");
  EXPECT_TRUE(m->hasUnsavedChanges());
  EXPECT_FALSE(m->isNew());
  // The revision is taken over even though the record read back is not, so the next save of
  // "Later" expects "r1" and does not conflict with the user's own first save.
  EXPECT_EQ(m->revision(), "r1");
}

}  // namespace
}  // namespace corvane::workflows
