/*
 * Holds the visible state of one answer while it is being made and signals its changes to Qt
 * listeners. Agent events enter through apply, which hands each handled kind to a setter. Most
 * setters compare first and emit only on a real change, so a repeated event causes no needless
 * update. No lock guards the fields, so calls must not come from several threads at once.
 * documentProgressText stands apart and only builds a text from a progress event.
 */
#include "chatrun/live_run.h"

#include <algorithm>
#include <cctype>

namespace corvane::chatrun {

// Stage "ocr" at page 2 of 5 gives the key "LOCAL.DOCUMENT_PROGRESS.OCR_PAGE" with page "2" and
// total "5"; without page numbers the key ends in "OCR". With an empty `text` function the key
// itself is returned.
std::string documentProgressText(
    const agent::AgentEvent::DocumentProgress& progress,
    const std::function<std::string(std::string_view key, const foundation::TextParams& params)>& text) {
  std::string stage = progress.stage;
  // Goes through unsigned char because toupper is undefined for negative values other than EOF.
  std::transform(stage.begin(), stage.end(), stage.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  std::string key = "LOCAL.DOCUMENT_PROGRESS." + stage;
  foundation::TextParams params{{"file", progress.fileName}};
  // Compares the stage as it was received, so the match is case-sensitive, unlike the key built
  // above.
  if (progress.page && progress.totalPages && (progress.stage == "ocr" || progress.stage == "vision")) {
    key += "_PAGE";
    params["page"] = std::to_string(*progress.page);
    params["total"] = std::to_string(*progress.totalPages);
  }
  return text ? text(key, params) : key;
}

// lastChunkAt_ copies startedAt_, and members are initialised in declaration order, so startedAt_
// has to be declared first.
LiveRun::LiveRun(std::string chatId, std::string chatberichtId, QObject* parent, core::Clock& clock)
    : QObject(parent),
      chatId_(std::move(chatId)),
      chatberichtId_(std::move(chatberichtId)),
      startedAt_(clock.now()),
      lastChunkAt_(startedAt_) {}

void LiveRun::setDocumentProgress(std::optional<std::string> text) {
  if (text == documentProgress_) return;
  documentProgress_ = std::move(text);
  Q_EMIT documentProgressChanged();
}

void LiveRun::setLastChunkAt(core::Clock::SystemTime at) {
  if (at == lastChunkAt_) return;
  lastChunkAt_ = at;
  Q_EMIT lastChunkAtChanged();
}

void LiveRun::setText(std::string text) {
  if (text == text_) return;
  text_ = std::move(text);
  Q_EMIT textChanged();
}

void LiveRun::appendText(const std::string& piece) {
  if (piece.empty()) return;
  text_ += piece;
  Q_EMIT textChanged();
}

void LiveRun::setReasoning(std::string reasoning) {
  if (reasoning == reasoning_) return;
  reasoning_ = std::move(reasoning);
  Q_EMIT reasoningChanged();
}

void LiveRun::setPhase(Phase phase, std::vector<std::string> tools) {
  // Names are dropped before the comparison, so stray names passed with another phase do not count
  // as a change. Moving from one tool set to another within the tools phase does signal.
  if (phase != Phase::tools) tools.clear();
  if (phase == phase_ && tools == phaseTools_) return;
  phase_ = phase;
  phaseTools_ = std::move(tools);
  Q_EMIT phaseChanged();
}

void LiveRun::setSteps(std::vector<agent::AgentTimelineStep> steps) {
  if (steps == steps_) return;
  steps_ = std::move(steps);
  Q_EMIT stepsChanged();
}

void LiveRun::upsertStep(const agent::AgentTimelineStep& step) {
  using Status = agent::AgentTimelineStep::Status;
  // A known id is replaced in place and keeps its position in the timeline; other running steps
  // are left as they are.
  if (auto it = std::find_if(steps_.begin(), steps_.end(), [&](const auto& s) { return s.id == step.id; });
      it != steps_.end()) {
    if (*it == step) return;
    *it = step;
  } else if (step.status == Status::running) {
    // A new running step ends the ones still running before it; notes run
    // on beside the steps.
    for (auto& earlier : steps_) {
      // With A and a note N running, a new running step B completes A, leaves N running and is
      // added at the end.
      if (earlier.status == Status::running && earlier.kind != agent::AgentTimelineStep::Kind::note)
        earlier.status = Status::completed;
    }
    steps_.push_back(step);
  } else {
    // A finished step under another id closes the latest running step of
    // its label.
    const auto open = std::find_if(steps_.rbegin(), steps_.rend(), [&](const auto& s) {
      // Searched from the back, so the newest match is taken. The entry is replaced whole, id
      // included: running "a" labelled "Search" becomes finished "b", and later updates must use
      // "b".
      return s.status == Status::running && s.label == step.label;
    });
    if (open != steps_.rend()) {
      *open = step;
    } else {
      steps_.push_back(step);
    }
  }
  Q_EMIT stepsChanged();
}

void LiveRun::setWorkflow(bool workflow) {
  if (workflow == workflow_) return;
  workflow_ = workflow;
  Q_EMIT workflowChanged();
}

void LiveRun::setTodos(std::vector<agent::AgentTodo> todos) {
  if (todos == todos_) return;
  todos_ = std::move(todos);
  Q_EMIT todosChanged();
}

void LiveRun::setPlan(std::optional<agent::AgentPlan> plan) {
  if (plan == plan_) return;
  plan_ = std::move(plan);
  Q_EMIT planChanged();
}

// Emits no signal, and neither does setInteractionId, so a reader has to fetch the value when it
// needs it.
void LiveRun::setQuizData(std::optional<std::string> quiz) { quizData_ = std::move(quiz); }

void LiveRun::setInteractionId(std::optional<std::string> id) { interactionId_ = std::move(id); }

void LiveRun::setFinished(bool finished) {
  if (finished == finished_) return;
  finished_ = finished;
  Q_EMIT finishedChanged();
}

// The values are copies, so they outlive this object. They are filled by position and must keep
// the order of the snapshot's fields.
LiveRunSnapshot LiveRun::snapshot() const { return LiveRunSnapshot{text_, reasoning_, steps_, todos_, quizData_}; }

void LiveRun::apply(const agent::AgentEvent& event) {
  using Case = agent::AgentEvent::Case;
  switch (event.kind()) {
    case Case::token:
      appendText(event.get<agent::AgentEvent::Token>()->text);
      setPhase(Phase::generating);
      break;
    case Case::reasoning:
      // Each event carries a further piece, which is joined to what is already there; an empty
      // piece leaves the text equal and emits nothing.
      setReasoning(reasoning_ + event.get<agent::AgentEvent::Reasoning>()->text);
      // Reasoning after the first answer text does not move the phase back.
      if (text_.empty()) setPhase(Phase::thinking);
      break;
    case Case::toolStart: setPhase(Phase::tools, event.get<agent::AgentEvent::ToolStart>()->names); break;
    case Case::toolEnd: setPhase(Phase::generating); break;
    case Case::step: upsertStep(event.get<agent::AgentEvent::Step>()->step); break;
    case Case::todos: setTodos(event.get<agent::AgentEvent::Todos>()->todos); break;
    case Case::status:
      // Other statuses change nothing here.
      if (event.get<agent::AgentEvent::Status>()->status == agent::RunStatus::gestopt) setPhase(Phase::generating);
      break;
    case Case::plan: setPlan(event.get<agent::AgentEvent::Plan>()->plan); break;
    case Case::quiz: setQuizData(event.get<agent::AgentEvent::Quiz>()->json); break;
    // Empties the answer but keeps reasoning and steps. As the text is empty again, later
    // reasoning can set the thinking phase once more.
    case Case::retract: setText(""); break;
    default: break;
  }
}

QString LiveRun::phaseQt() const {
  switch (phase_) {
    case Phase::preparing: return QStringLiteral("preparing");
    case Phase::generating: return QStringLiteral("generating");
    case Phase::thinking: return QStringLiteral("thinking");
    case Phase::tools: return QStringLiteral("tools");
  }
  // Reached only if the phase holds a value outside the four cases; the result is then a null
  // QString.
  return {};
}

}  // namespace corvane::chatrun
