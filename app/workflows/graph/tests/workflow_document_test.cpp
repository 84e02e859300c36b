/*
 * Follows a workflow document between its stored record, its editable state and the fields written
 * back. applyRecord and applyPreset fill the document, snapshot and restore carry its edited state
 * as text, and recordFields, draftWrite and publishWrite produce what is saved. A table of version
 * histories covers how drafts and published versions are numbered. The texts come from keyTexts,
 * so expected names and messages appear as their keys.
 */
#include "workflows/graph/workflow_document.h"

#include <gtest/gtest.h>

#include "workflows/graph/tests/test_texts.h"

namespace corvane::workflows {
namespace {

using core::JSONObject;
using core::JSONValue;
using testing::keyTexts;

JSONObject parsed(const char* text) { return *JSONValue::parse(text).objectValue(); }

TEST(WorkflowDocument, RecordWithoutGraphGetsAStartStep) {
  WorkflowDocument doc;
  // The record has no nodes, and its prompt is empty. When a record is read, an empty prompt gives
  // the default; restoring a snapshot keeps it empty.
  doc.applyRecord(parsed(R"({"naam": "Flow", "systeemPrompt": ""})"), keyTexts());
  ASSERT_EQ(doc.graph.steps.size(), 1U);
  EXPECT_EQ(doc.graph.steps[0].type, "start");
  EXPECT_EQ(doc.graph.steps[0].x, 100);
  EXPECT_EQ(doc.graph.steps[0].y, 200);
  EXPECT_EQ(doc.systemPrompt, WorkflowDocument::kDefaultSystemPrompt);
  EXPECT_TRUE(doc.canViewFiles);
  EXPECT_FALSE(doc.canAddFiles);
  EXPECT_EQ(doc.sourceText, "automatisch");
  EXPECT_FALSE(doc.governance.has_value());
}

TEST(WorkflowDocument, RecordFieldsOfOtherTypesTakeDefaults) {
  WorkflowDocument doc;
  doc.applyRecord(parsed(R"({"toolSettings": {"a": "on", "b": true}, "nodes": [{"id": "x", "type": "llm"}, 3],
                             "zichtbaarheid": null, "bestandsNamen": ["a", 1]})"),
                  keyTexts());
  // A map of settings loses just the entry that is not a text, while the lists in this record are
  // dropped whole: the number 3 among the nodes also costs the valid step x, and the 1 among the
  // file names also costs "a".
  EXPECT_EQ(doc.tools, (std::map<std::string, std::string>{{"a", "on"}}));
  ASSERT_EQ(doc.graph.steps.size(), 1U);  // only the inserted start
  EXPECT_FALSE(doc.governance.has_value());
  EXPECT_TRUE(doc.files.empty());
  // The document has no governance, yet the snapshot writes an empty object for it.
  EXPECT_NE(doc.snapshot().find(R"("governance":{})"), std::string::npos);
}

TEST(WorkflowDocument, LinkedNotesReadAndWriteAsPassthrough) {
  WorkflowDocument doc;
  doc.applyRecord(parsed(R"({"nodes": [{"id": "s", "type": "start"}, {"id": "n", "type": "note"}, {"id": "m", "type": "note"}],
                             "edges": [{"id": "e", "source": "s", "target": "n"}]})"),
                  keyTexts());
  // The edge that leads to n makes it a passthrough on reading, while m has no link and stays a
  // note.
  EXPECT_EQ(doc.graph.steps[1].type, "passthrough");
  EXPECT_EQ(doc.graph.steps[2].type, "note");
  doc.graph.connect("m", "default", std::string("s"));
  EXPECT_EQ(doc.graph.steps[2].type, "note");
  // Connecting m leaves its type alone in the edited graph; the change to passthrough is made when
  // the nodes are encoded.
  EXPECT_EQ(*doc.encodedNodes().element(2)->string("type"), "passthrough");
}

TEST(WorkflowDocument, SnapshotRestoresTheEditedState) {
  WorkflowDocument doc;
  doc.resetToBlankGraph(keyTexts());
  doc.name = "Eerste";
  doc.systemPrompt = "";
  doc.governance = JSONObject{{"ownership", "personal"}};
  const std::string saved = doc.snapshot();
  doc.name = "Anders";
  doc.canViewFiles = false;
  doc.graph.addStep("llm", doc.graph.steps[0].id, keyTexts());
  doc.governance.reset();
  // Makes sure the edits do show in a snapshot, since otherwise the comparison after restore would
  // prove nothing.
  EXPECT_NE(doc.snapshot(), saved);
  doc.restore(saved);
  EXPECT_EQ(doc.snapshot(), saved);
  EXPECT_EQ(doc.systemPrompt, "");  // an empty prompt in a snapshot stays empty
  // Text that cannot be parsed leaves the document as it was, instead of clearing it.
  doc.restore("not json");
  EXPECT_EQ(doc.snapshot(), saved);
}

TEST(WorkflowDocument, VersionViews) {
  WorkflowDocument doc;
  EXPECT_EQ(doc.statusKey(), "SHARED.WORKFLOW.DRAFT");
  doc.record = parsed(R"({"activeVersion": 3, "publishedVersions": [{"version": 1}, {"version": 2}],
                          "workflowStatus": "draft_with_published"})");
  // Version 3 is active but not among the published versions 1 and 2, so being set is not enough.
  EXPECT_FALSE(doc.hasPublishedActiveVersion());
  EXPECT_EQ(doc.statusKey(), "SHARED.WORKFLOW.DRAFT_WITH_PUBLISHED");
  // The 2.7 counts as version 2, which is published, and an unknown status falls back to the draft
  // text.
  doc.record = parsed(R"({"activeVersion": 2.7, "publishedVersions": [{"version": 1}, {"version": 2}], "workflowStatus": "x"})");
  EXPECT_TRUE(doc.hasPublishedActiveVersion());
  EXPECT_EQ(doc.statusKey(), "SHARED.WORKFLOW.DRAFT");
}

TEST(WorkflowDocument, PresetSeedsANewWorkflow) {
  auto presets = WorkflowPreset::parseCatalogue(R"({"keys": ["P.NAME"], "presets": [{"id": "p", "labelKey": "P.NAME",
     "definition": {"model": "", "mcpServers": [], "bestandsNamen": [], "nodes": [{"id": "a", "type": "start"}],
                    "kanBestandenInzien": false, "brontekst": "volledig_vereist"}}]})");
  WorkflowDocument doc;
  // Values from before the preset show which of its keys replace what is there: the empty model
  // and the empty file list do, the empty server list does not.
  doc.mcpServers = {JSONObject{{"url", "x"}}};
  doc.files = {"oud.pdf"};
  doc.model = "kept";
  doc.applyPreset(presets[0], keyTexts());
  EXPECT_EQ(doc.name, "P.NAME");
  EXPECT_EQ(doc.model, "");
  EXPECT_EQ(doc.mcpServers.size(), 1U);
  EXPECT_TRUE(doc.files.empty());
  EXPECT_FALSE(doc.canViewFiles);
  EXPECT_EQ(doc.sourceText, "volledig_vereist");
  ASSERT_EQ(doc.graph.steps.size(), 1U);
  // The preset's step gets another id than the "a" of its definition.
  EXPECT_NE(doc.graph.steps[0].id, "a");
}

struct WriteCase {
  const char* name;
  const char* record;  // the stored record, "" for a new workflow
  bool publish;
  long long draftVersion;
  // This one is checked inside the written fields, whereas status below it is a separate member of
  // the write.
  std::string workflowStatus;
  std::string status;
  std::vector<long long> versions;  // of "workflowVersions"
  // When empty, the activeVersion key has to be absent from the fields.
  std::optional<long long> active;
};

class VersionWrites : public ::testing::TestWithParam<WriteCase> {};

TEST_P(VersionWrites, NumberVersionsAndStatus) {
  const auto& c = GetParam();
  WorkflowDocument doc;
  doc.name = "Flow";
  // An empty text leaves the document's record as it starts, which stands for a workflow that was
  // not saved before.
  if (*c.record) doc.record = parsed(c.record);
  const auto write = c.publish ? doc.publishWrite("wf", "u1", "2026-01-01T00:00:00.000Z")
                               : doc.draftWrite("wf", "u1", "2026-01-01T00:00:00.000Z");
  const JSONValue fields(write.fields);
  EXPECT_EQ(fields.integer("draftVersion"), c.draftVersion);
  EXPECT_EQ(fields.string("workflowStatus"), c.workflowStatus);
  EXPECT_EQ(write.status, c.status);
  std::vector<long long> versions;
  for (const auto& e : *fields.member("workflowVersions")->arrayValue()) versions.push_back(*e.integer("version"));
  EXPECT_EQ(versions, c.versions);
  if (c.active) EXPECT_EQ(fields.integer("activeVersion"), *c.active);
  else EXPECT_EQ(fields.member("activeVersion"), nullptr);
  // Present in every case, the first draft included, where nothing has been published.
  EXPECT_NE(fields.member("publishedVersions"), nullptr);
}

// In these rows the new number is one above the highest published version: 1 when nothing is
// published, 2 after version 1, and 6 after 1, 2 and 5, even though the active version there is 3.
// A draft that was not published makes room: the second draft takes number 1 again, and in the
// last row version 4 disappears, which leaves 1, 2, 5 and 6.
const WriteCase kWrites[] = {
    {"FirstDraft", "", false, 1, "draft", "review", {1}, std::nullopt},
    {"FirstPublish", "", true, 1, "published", "publish", {1}, 1},
    {"DraftAfterPublish",
     R"({"activeVersion": 1, "publishedVersions": [{"version": 1}], "workflowVersions": [{"version": 1}]})", false, 2,
     "draft_with_published", "publish", {1, 2}, 1},
    {"SecondDraftReplacesTheFirst", R"({"workflowVersions": [{"version": 1, "naam": "oud"}]})", false, 1, "draft", "review",
     {1}, std::nullopt},
    {"PublishAfterGaps",
     R"({"activeVersion": 3, "publishedVersions": [{"version": 1}, {"version": 2}, {"version": 5}],
         "workflowVersions": [{"version": 1}, {"version": 2}, {"version": 4}, {"version": 5}]})",
     true, 6, "published", "publish", {1, 2, 5, 6}, 6},
};

// The row names become part of the test names, so they must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Saves, VersionWrites, ::testing::ValuesIn(kWrites),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(WorkflowDocument, RecordFieldsDefaultsAndPermissions) {
  WorkflowDocument doc;
  doc.systemPrompt = "";
  doc.canViewFiles = false;
  doc.canAddFiles = true;
  doc.sourceText = "";
  const JSONValue fields(doc.recordFields("wf", "u1"));
  EXPECT_EQ(fields.string("model"), "gpt-6-sol");
  EXPECT_EQ(fields.string("systeemPrompt"), WorkflowDocument::kDefaultSystemPrompt);
  // Adding files was switched on but viewing them was off, and the permission to add is not
  // written without the one to view.
  EXPECT_EQ(fields.flag("kanZelfBestandenToevoegen"), false);
  EXPECT_EQ(fields.string("brontekst"), "automatisch");
  EXPECT_EQ(fields.string("gemaaktDoor"), "u1");
  // Without an image model the key is left out, while the groups below are written as a list even
  // though none were set.
  EXPECT_EQ(fields.member("beeldModelIdentifier"), nullptr);
  EXPECT_TRUE(fields.member("gedeeldMetGroepen")->isArray());
}

TEST(WorkflowDocument, NameOfSpacesIsMissingLineBreaksAreNot) {
  WorkflowDocument doc;
  doc.name = " \t ";
  EXPECT_TRUE(doc.isNameMissing());
  // Spaces and tabs are trimmed before the check, a line break is not, so it counts as a name.
  doc.name = "\n";
  EXPECT_FALSE(doc.isNameMissing());
}

TEST(WorkflowDocument, ProposalIssuesComeBeforeTheyTouchTheGraph) {
  const JSONObject noStart = parsed(R"({"naam": "N", "systeemPrompt": "P", "nodes": [{"id": "e", "type": "end"}]})");
  // Works on the proposed record alone, with no document involved, so a rejected proposal has
  // changed nothing.
  const auto issues = WorkflowDocument::proposalIssues(noStart, keyTexts());
  ASSERT_FALSE(issues.empty());
  EXPECT_EQ(issues.front(), "SHARED.WORKFLOW.VALIDATION_NEEDS_START");
  const JSONObject clean = parsed(R"({"systeemPrompt": "P", "naam": "N",
      "nodes": [{"id": "s", "type": "start"}, {"id": "e", "type": "end"}], "edges": [{"id": "l", "source": "s", "target": "e"}]})");
  EXPECT_TRUE(WorkflowDocument::proposalIssues(clean, keyTexts()).empty());
  const JSONObject twice = parsed(R"({"systeemPrompt": "P", "naam": "N",
      "nodes": [{"id": "s", "type": "start"}, {"id": "s", "type": "end"}], "edges": []})");
  const auto dup = WorkflowDocument::proposalIssues(twice, keyTexts());
  // Searched for instead of taken from the front, because the record has no links either and other
  // issues may come before this one.
  EXPECT_NE(std::find(dup.begin(), dup.end(), "AI_AUTHORING.INVALID_IDS"), dup.end());
}

// A record edited by hand with two steps of one id: links lead to the
// first (as validation reads them), the later one gets an id of its own,
// so the step list shows it and removing one step leaves the other.
TEST(WorkflowDocument, ALaterStepSharingAnIdGetsItsOwn) {
  WorkflowDocument doc;
  doc.applyRecord(parsed(R"({"nodes": [{"id": "s", "type": "start"}, {"id": "a", "type": "llm", "label": "A"},
                                       {"id": "a", "type": "llm", "label": "B"}, {"id": "e", "type": "end"}],
                             "edges": [{"id": "1", "source": "s", "target": "a"}, {"id": "2", "source": "a", "target": "e"}]})"),
                  keyTexts());
  ASSERT_EQ(doc.graph.steps.size(), 4U);
  EXPECT_EQ(doc.graph.steps[1].id, "a");
  EXPECT_EQ(doc.graph.steps[1].label, "A");
  const std::string renewed = doc.graph.steps[2].id;
  // The new id differs from run to run, so its length is checked and the value itself is kept for
  // the comparison after the removal.
  EXPECT_EQ(renewed.size(), 36U);
  EXPECT_EQ(doc.graph.steps[2].label, "B");
  EXPECT_EQ(graph::displayOrder(doc.graph.steps, doc.graph.links).size(), 4U);
  // Removing "a" takes away the first of the two steps, and the renewed one moves from index 2 to
  // 1. With a shared id the call could not tell them apart.
  doc.graph.removeStep("a");
  ASSERT_EQ(doc.graph.steps.size(), 3U);
  EXPECT_EQ(doc.graph.steps[1].id, renewed);
  EXPECT_EQ(doc.encodedNodes().arrayValue()->size(), 3U);
}

}  // namespace
}  // namespace corvane::workflows
