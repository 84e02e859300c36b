/*
 * Checks the step symbols, the humanized keys and the rows a WorkflowStepsModel hands to its view,
 * without any QML. The model test feeds the same three steps twice, first as running and then as
 * over, so the differences between its halves come from the running flag and the two toggles
 * alone.
 */
#include <gtest/gtest.h>

#include "chatmodel/display_formatters.h"
#include "rendering/workflow_steps_model.h"

namespace corvane::rendering {
namespace {

// The label repeats the id, and a message left out stays empty, which is what gives a current row
// its placeholder.
chatmodel::WorkflowStepInfo step(std::string id, std::string type, std::string message = "") {
  chatmodel::WorkflowStepInfo s;
  s.id = std::move(id);
  s.label = s.id;
  s.type = std::move(type);
  s.message = std::move(message);
  return s;
}

TEST(WorkflowSteps, Symbols) {
  EXPECT_EQ(chatmodel::workflowStepSymbol("start"), "play.circle");
  EXPECT_EQ(chatmodel::workflowStepSymbol("condition"), "arrow.triangle.branch");
  EXPECT_EQ(chatmodel::workflowStepSymbol("human"), "person");
  EXPECT_EQ(chatmodel::workflowStepSymbol("Tool"), "sparkles");
}

TEST(WorkflowSteps, HumanizedKeys) {
  EXPECT_EQ(chatmodel::humanizedIdentifier("user_first--name"), "User first name");
  EXPECT_EQ(chatmodel::humanizedIdentifier("maxTokens"), "Max Tokens");
  EXPECT_EQ(chatmodel::humanizedIdentifier("  _x_ "), "X");
  EXPECT_EQ(chatmodel::humanizedIdentifier(""), "");
}

TEST(WorkflowSteps, RunningMarksTheLastStepCurrentAndOpen) {
  WorkflowStepsModel model;
  model.setSteps({step("0-a", "start", "ok"), step("1-b", "tool"), step("2-c", "llm")}, true);
  QVariantList rows = model.rows();
  ASSERT_EQ(rows.size(), 3);
  EXPECT_FALSE(rows[0].toMap()["current"].toBool());
  EXPECT_FALSE(rows[1].toMap()["open"].toBool());
  EXPECT_TRUE(rows[2].toMap()["current"].toBool());
  EXPECT_TRUE(rows[2].toMap()["open"].toBool());
  EXPECT_FALSE(rows[2].toMap()["placeholder"].toString().isEmpty());
  model.toggleRow("2-c");  // opens it for later
  model.toggleRow("0-a");
  // rows() builds a new list per call, so the earlier copy would not show the toggles.
  rows = model.rows();
  EXPECT_TRUE(rows[0].toMap()["open"].toBool());
  EXPECT_TRUE(rows[2].toMap()["open"].toBool());

  // The steps are equal to the first ones, but running differs, so setSteps does not return early.
  model.setSteps({step("0-a", "start", "ok"), step("1-b", "tool"), step("2-c", "llm")}, false);
  rows = model.rows();
  EXPECT_FALSE(rows[2].toMap()["current"].toBool());
  EXPECT_TRUE(rows[2].toMap()["placeholder"].toString().isEmpty());
  EXPECT_FALSE(model.expanded());
}

}  // namespace
}  // namespace corvane::rendering
