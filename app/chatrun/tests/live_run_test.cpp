#include "chatrun/live_run.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace corvane::chatrun {
namespace {

using agent::AgentEvent;
using Phase = LiveRun::Phase;

struct PhaseCase {
  const char* name;
  std::vector<AgentEvent> events;
  Phase phase;
  std::string text;
};

std::vector<PhaseCase> phaseCases() {
  return {
      {"tokenGenerates", {AgentEvent::token("Hoi")}, Phase::generating, "Hoi"},
      {"reasoningThinks", {AgentEvent::reasoning("hmm")}, Phase::thinking, ""},
      {"reasoningAfterTextStaysGenerating", {AgentEvent::token("a"), AgentEvent::reasoning("b")}, Phase::generating, "a"},
      {"toolStartShowsTools", {AgentEvent::toolStart({"ls"})}, Phase::tools, ""},
      {"toolEndGenerates", {AgentEvent::toolStart({"ls"}), AgentEvent::toolEnd({"ls"})}, Phase::generating, ""},
      {"stoppedStatusGenerates", {AgentEvent::status(agent::RunStatus::gestopt)}, Phase::generating, ""},
      {"otherStatusChangesNothing", {AgentEvent::status(agent::RunStatus::waitingForApproval, "x")}, Phase::preparing, ""},
      {"retractEmptiesThenRestarts", {AgentEvent::token("weg"), AgentEvent::retract(), AgentEvent::token("nieuw")},
       Phase::generating, "nieuw"},
  };
}

class LiveRunPhases : public ::testing::TestWithParam<PhaseCase> {};

TEST_P(LiveRunPhases, FollowEvents) {
  LiveRun live("chat", "msg");
  for (const auto& event : GetParam().events) live.apply(event);
  EXPECT_EQ(live.phase(), GetParam().phase);
  EXPECT_EQ(live.text(), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Table, LiveRunPhases, ::testing::ValuesIn(phaseCases()),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(LiveRun, StepsMergeByIdAndNotifyOnlyOnChange) {
  LiveRun live("chat", "msg");
  QSignalSpy steps(&live, &LiveRun::stepsChanged);
  agent::AgentTimelineStep step;
  step.id = "s1";
  step.label = "ls";
  step.status = agent::AgentTimelineStep::Status::running;
  live.apply(AgentEvent::step(step));
  live.apply(AgentEvent::step(step));
  step.status = agent::AgentTimelineStep::Status::completed;
  live.apply(AgentEvent::step(step));
  ASSERT_EQ(live.steps().size(), 1u);
  EXPECT_EQ(live.steps()[0].status, agent::AgentTimelineStep::Status::completed);
  EXPECT_EQ(steps.count(), 2);

  QSignalSpy finished(&live, &LiveRun::finishedChanged);
  live.setFinished(true);
  live.setFinished(true);
  EXPECT_EQ(finished.count(), 1);
}

}  // namespace
}  // namespace corvane::chatrun
