/*
 * Events, steps and setters are fed into a LiveRun, and its getters and Qt signals are then
 * compared with what a view should see. Two tables drive most of the cases: one maps event
 * sequences to a phase and text, the other maps sequences of steps to the merged list. Signal
 * spies count notifications, so a repeated value that still emits would fail. Progress texts are
 * checked through a translator that echoes its key and parameters.
 */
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

// Each row starts from a fresh run, so the last event is judged against the ones before it.
// Reasoning gives thinking on its own, but after the token "a" the phase stays generating and the
// text stays "a". A retract wipes "weg", so the next token leaves "nieuw" and not "wegnieuw".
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
  // Applying an identical step again must be silent: the insert and the later change to completed
  // account for the two signals counted below.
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

namespace corvane::chatrun {
namespace {

// Replaces real translation with a readable echo, so a test can see both the chosen key and the
// parameters passed: OCR_PAGE with a file, page and total ends in "|file=a.pdf|page=2|total=5".
std::string keyText(std::string_view key, const foundation::TextParams& params) {
  std::string out(key);
  for (const auto& [name, value] : params) out += "|" + name + "=" + value;
  return out;
}

// The merge of steps that come under new ids: a table of the cases.
TEST(LiveRun, NewStepsCloseTheRunningOnesAndFinishedOnesReplaceTheirRunningStep) {
  using Step = agent::AgentTimelineStep;
  using S = Step::Status;
  using K = Step::Kind;
  // Steps are tools unless a case says otherwise, because the kind decides whether a newer running
  // step closes an older one.
  const auto step = [](std::string id, std::string label, S status, K kind = K::tool) {
    Step out;
    out.id = std::move(id);
    out.label = std::move(label);
    out.status = status;
    out.kind = kind;
    return out;
  };
  struct Case {
    const char* what;
    std::vector<Step> given;
    // id:label:status letters (r, c, e), in order.
    std::string shown;
  };
  // Flattens the list into one string, so a single comparison covers order, ids, labels and
  // statuses. A status that is neither running nor completed prints as e.
  const auto shownOf = [](const std::vector<Step>& steps) {
    std::string out;
    for (const auto& s : steps) {
      if (!out.empty()) out += " ";
      out += s.id + ":" + s.label + ":" + (s.status == S::running ? "r" : s.status == S::completed ? "c" : "e");
    }
    return out;
  };
  // The second case uses notes because a running note is not closed by a newer running step; that
  // lets steps 2 and 3 run under the same label at once. The failed step x then takes the place of
  // 3, the later one, while 2 keeps running and the completed 1 is left alone.
  const Case cases[] = {
      {"a running step completes earlier running ones of every kind but notes",
       {step("1", "ls", S::running), step("2", "denk", S::running, K::agent), step("3", "noot", S::running, K::note),
        step("4", "geheugen", S::running, K::memory), step("5", "cat", S::running)},
       "1:ls:c 2:denk:c 3:noot:r 4:geheugen:c 5:cat:r"},
      {"a finished step replaces the latest running step of its label",
       {step("1", "ls", S::completed), step("2", "ls", S::running, K::note), step("3", "ls", S::running, K::note),
        step("x", "ls", S::error)},
       "1:ls:c 2:ls:r x:ls:e"},
      {"other labels stay running", {step("1", "noot", S::running, K::note), step("x", "ls", S::completed)},
       "1:noot:r x:ls:c"},
      {"a known id is replaced in place", {step("1", "ls", S::running), step("1", "ls", S::completed)}, "1:ls:c"},
  };
  for (const Case& c : cases) {
    LiveRun live("chat", "msg");
    // Steps go in one at a time, since each merge depends on the list the earlier ones left.
    for (const auto& s : c.given) live.upsertStep(s);
    EXPECT_EQ(shownOf(live.steps()), c.shown) << c.what;
  }
}

TEST(LiveRun, TheWorkflowFlagNotifiesOnlyOnChange) {
  LiveRun live("chat", "msg");
  EXPECT_FALSE(live.workflow());
  QSignalSpy spy(&live, &LiveRun::workflowChanged);
  live.setWorkflow(true);
  live.setWorkflow(true);
  // Reading through the property name also proves that the flag is reachable the way QML reads it,
  // not just through the C++ getter.
  EXPECT_TRUE(live.property("workflow").toBool());
  EXPECT_EQ(spy.count(), 1);
}

// Page numbers reach the text only in the ocr stage: c.docx is at page 1 of 3 while reading, and
// its text still names just the file.
TEST(DocumentProgressText, NamesTheStageAndThePagesWhileRecognising) {
  using P = agent::AgentEvent::DocumentProgress;
  struct Case {
    P progress;
    std::string text;
  } cases[] = {
      {P{"a.pdf", "reading", std::nullopt, std::nullopt, 0.5}, "LOCAL.DOCUMENT_PROGRESS.READING|file=a.pdf"},
      {P{"a.pdf", "ocr", 2, 5, 0.4}, "LOCAL.DOCUMENT_PROGRESS.OCR_PAGE|file=a.pdf|page=2|total=5"},
      {P{"b.png", "vision", std::nullopt, std::nullopt, 0.1}, "LOCAL.DOCUMENT_PROGRESS.VISION|file=b.png"},
      {P{"c.docx", "reading", 1, 3, 0.2}, "LOCAL.DOCUMENT_PROGRESS.READING|file=c.docx"},
  };
  for (const auto& c : cases) EXPECT_EQ(documentProgressText(c.progress, keyText), c.text);
}

TEST(LiveRunTimes, StartAndLastChunkBeginAtTheClocksNowAndNotifyOnChange) {
  // A manual clock stands still between calls, so the times can be compared exactly.
  core::ManualClock clock;
  LiveRun live("chat", "msg", nullptr, clock);
  EXPECT_EQ(live.startedAt(), clock.now());
  EXPECT_EQ(live.lastChunkAt(), clock.now());
  QSignalSpy spy(&live, &LiveRun::lastChunkAtChanged);
  // Setting the time it already holds must not notify; nine seconds later must.
  live.setLastChunkAt(clock.now());
  EXPECT_EQ(spy.count(), 0);
  live.setLastChunkAt(clock.now() + std::chrono::seconds(9));
  EXPECT_EQ(spy.count(), 1);
  QSignalSpy progress(&live, &LiveRun::documentProgressChanged);
  live.setDocumentProgress("x");
  live.setDocumentProgress("x");
  live.setDocumentProgress(std::nullopt);
  // Going from nothing to "x" and from "x" back to nothing are the two changes; the repeated "x"
  // in between emits nothing.
  EXPECT_EQ(progress.count(), 2);
}

}  // namespace
}  // namespace corvane::chatrun
