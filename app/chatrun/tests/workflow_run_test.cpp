#include "chatrun/workflow_run.h"

#include <gtest/gtest.h>

namespace corvane::chatrun {
namespace {

using core::JSONValue;

TEST(WorkflowRequest, CarriesTheFixedKeysAndOnlyTheOptionalOnesThatHold) {
  chatmodel::DesktopModel model;
  model.identifier = "gpt";
  ComposerSubmission submission = ComposerSubmission::plainText("Start");
  submission.repeatDocuments = {"u/doc.pdf"};
  const auto plain = workflowRequest({"wf", std::nullopt}, "c", "m", submission, model, "es", "school-a", "");
  EXPECT_EQ(plain.string("prompt"), "Start");  // no repeat instruction
  EXPECT_EQ(plain.flag("persistNativeChat"), true);
  EXPECT_EQ(plain.string("language"), "nl");
  EXPECT_EQ(plain.string("workflowId"), "wf");
  for (const char* absent : {"workflowVersion", "resume", "textAnnotations", "schoolId"}) {
    EXPECT_EQ(plain.member(absent), nullptr) << absent;
  }
  submission.workflowResume = JSONValue::object({{"step", 2}});
  const auto full = workflowRequest({"wf", 3}, "c", "m", submission, model, "de", "school-a", "s-1");
  EXPECT_EQ(full.member("workflowVersion")->numberValue(), 3);
  EXPECT_EQ(full.string("language"), "de");
  EXPECT_EQ(full.string("schoolId"), "s-1");
  EXPECT_EQ(*full.member("resume"), JSONValue::object({{"step", 2}}));
}

}  // namespace
}  // namespace corvane::chatrun
