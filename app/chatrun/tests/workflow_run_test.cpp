/*
 * Checks the three functions that turn a chat record, a user's roles and profile, and a composer
 * submission into the data of a workflow call. The request tests build the JSON in memory and look
 * at single keys, so they need no backend. The two readers are checked with case tables that pair
 * each input with its expected result, mostly inputs that must be refused or reduced.
 */
#include "chatrun/workflow_run.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace corvane::chatrun {
namespace {

using core::JSONValue;

// The plain request leaves every optional source empty and the full one fills some of them, so the
// pair shows that a key depends on its value being there.
TEST(WorkflowRequest, CarriesTheFixedKeysAndOnlyTheOptionalOnesThatHold) {
  chatmodel::DesktopModel model;
  model.identifier = "gpt";
  ComposerSubmission submission = ComposerSubmission::plainText("Start");
  // Repeat documents are set on purpose: the prompt below must still be the bare text "Start".
  submission.repeatDocuments = {"u/doc.pdf"};
  const auto plain = workflowRequest({"wf", std::nullopt}, "c", "m", submission, model, "es", "school-a", "");
  EXPECT_EQ(plain.string("prompt"), "Start");  // no repeat instruction
  EXPECT_EQ(plain.flag("persistNativeChat"), true);
  // "es" is not one of the four accepted languages, so the request falls back to "nl", while "de"
  // further down passes through unchanged.
  EXPECT_EQ(plain.string("language"), "nl");
  EXPECT_EQ(plain.string("workflowId"), "wf");
  for (const char* absent : {"workflowVersion", "resume", "textAnnotations", "schoolId"}) {
    // A null member means the key is missing altogether, which is stricter than finding it there
    // with an empty value.
    EXPECT_EQ(plain.member(absent), nullptr) << absent;
  }
  submission.workflowResume = JSONValue::object({{"step", 2}});
  const auto full = workflowRequest({"wf", 3}, "c", "m", submission, model, "de", "school-a", "s-1");
  EXPECT_EQ(full.member("workflowVersion")->numberValue(), 3);
  EXPECT_EQ(full.string("language"), "de");
  EXPECT_EQ(full.string("schoolId"), "s-1");
  EXPECT_EQ(*full.member("resume"), JSONValue::object({{"step", 2}}));
}

// Covers both halves: how the id is derived, and that the request holds the key only when that id
// is non-empty.
TEST(WorkflowRequest, NamesTheStaffIdOnlyForStaff) {
  using backend::DocumentValue;
  const backend::DocumentData profile{{"id", DocumentValue("p-7")}};
  // An id comes out only when the staff role, a profile and a text id are all there. The role may
  // stand anywhere in the list, and the numeric id 7 is refused, not turned into "7".
  const struct {
    std::vector<std::string> roles;
    std::optional<backend::DocumentData> profile;
    std::string staffId;
  } cases[] = {
      {{"medewerker"}, profile, "p-7"},
      {{"leerling", "medewerker"}, profile, "p-7"},
      {{"leerling"}, profile, ""},
      {{}, profile, ""},
      {{"medewerker"}, std::nullopt, ""},
      {{"medewerker"}, backend::DocumentData{{"id", DocumentValue(std::int64_t{7})}}, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(workflowStaffId(c.roles, c.profile), c.staffId) << c.roles.size();
  chatmodel::DesktopModel model;
  const auto submission = ComposerSubmission::plainText("Start");
  EXPECT_EQ(workflowRequest({"wf", std::nullopt}, "c", "m", submission, model, "nl", "t", "", "p-7").string("medewerkerId"),
            "p-7");
  // The empty staff id is passed explicitly here; it equals the parameter's default, so leaving it
  // out gives the same request.
  EXPECT_EQ(workflowRequest({"wf", std::nullopt}, "c", "m", submission, model, "nl", "t", "", "").member("medewerkerId"),
            nullptr);
}

// A bad version costs only the version, while a bad id costs the whole result.
TEST(ChatWorkflow, ReadsTheIdAndAnIntegerVersionFromTheChatDocument) {
  using backend::DocumentValue;
  struct Case {
    const char* name;
    backend::DocumentData chat;
    std::optional<WorkflowContext> expected;
  };
  // The fraction 4.7 becomes 4, and the text "3" is not parsed. Infinity has no integer part, so
  // that case keeps "wf-1" without a version.
  const std::vector<Case> cases{
      {"id and whole version", {{"workflowId", DocumentValue("wf-1")}, {"workflowVersion", DocumentValue(std::int64_t{3})}},
       WorkflowContext{"wf-1", 3}},
      {"fractional version", {{"workflowId", DocumentValue("wf-1")}, {"workflowVersion", DocumentValue(4.7)}},
       WorkflowContext{"wf-1", 4}},
      {"version as text", {{"workflowId", DocumentValue("wf-1")}, {"workflowVersion", DocumentValue("3")}},
       WorkflowContext{"wf-1", std::nullopt}},
      {"version out of range",
       {{"workflowId", DocumentValue("wf-1")}, {"workflowVersion", DocumentValue(std::numeric_limits<double>::infinity())}},
       WorkflowContext{"wf-1", std::nullopt}},
      {"no version", {{"workflowId", DocumentValue("wf-1")}}, WorkflowContext{"wf-1", std::nullopt}},
      {"empty id", {{"workflowId", DocumentValue("")}, {"workflowVersion", DocumentValue(std::int64_t{1})}}, std::nullopt},
      {"id not text", {{"workflowId", DocumentValue(std::int64_t{7})}}, std::nullopt},
      {"no id", {{"titel", DocumentValue("Gesprek")}}, std::nullopt},
  };
  // The case name is printed on failure, since the loop reports the same source line for all
  // cases.
  for (const auto& c : cases) EXPECT_EQ(chatWorkflow(c.chat), c.expected) << c.name;
}

}  // namespace
}  // namespace corvane::chatrun
