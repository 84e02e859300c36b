#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QObject>
#include <QString>

#include "chatrun/run_finishing.h"
#include "corvane/agent/model/agent_event.h"
#include "corvane/agent/model/agent_plan.h"
#include "corvane/agent/model/agent_timeline_step.h"
#include "corvane/agent/model/agent_todo.h"
#include "corvane/core/clock.h"
#include "corvane/foundation/translation_catalogs.h"

namespace corvane::chatrun {

// The one line that says which document is being read: the text of
// "LOCAL.DOCUMENT_PROGRESS.<STAGE>" with the file name, or of its "_PAGE"
// form with the page and total while pages are recognised or looked at.
std::string documentProgressText(
    const agent::AgentEvent::DocumentProgress& progress,
    const std::function<std::string(std::string_view key, const foundation::TextParams& params)>& text);

// The observable state of the one request that runs in a chat: the answer
// and reasoning as they stream in, steps, todos, plan and what the run is
// doing now. Lives on the GUI thread; the coordinator owns it. Setters
// notify only when the value changes.
class LiveRun final : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString text READ textQt NOTIFY textChanged)
  Q_PROPERTY(QString reasoning READ reasoningQt NOTIFY reasoningChanged)
  Q_PROPERTY(QString phase READ phaseQt NOTIFY phaseChanged)
  Q_PROPERTY(bool finished READ finished NOTIFY finishedChanged)
  Q_PROPERTY(int stepCount READ stepCount NOTIFY stepsChanged)
  Q_PROPERTY(QString documentProgress READ documentProgressQt NOTIFY documentProgressChanged)
  Q_PROPERTY(bool workflow READ workflow NOTIFY workflowChanged)

 public:
  enum class Phase { preparing, generating, thinking, tools };

  // `startedAt` and `lastChunkAt` begin at the clock's now.
  LiveRun(std::string chatId, std::string chatberichtId, QObject* parent = nullptr,
          core::Clock& clock = core::Clock::system());

  const std::string& chatId() const noexcept { return chatId_; }
  const std::string& chatberichtId() const noexcept { return chatberichtId_; }

  const std::string& text() const noexcept { return text_; }
  void setText(std::string text);
  void appendText(const std::string& piece);
  const std::string& reasoning() const noexcept { return reasoning_; }
  void setReasoning(std::string reasoning);
  Phase phase() const noexcept { return phase_; }
  const std::vector<std::string>& phaseTools() const noexcept { return phaseTools_; }
  void setPhase(Phase phase, std::vector<std::string> tools = {});
  const std::vector<agent::AgentTimelineStep>& steps() const noexcept { return steps_; }
  void setSteps(std::vector<agent::AgentTimelineStep> steps);
  // A step with a known id replaces it in place. A new running step
  // completes the running steps before it (notes excepted) and is
  // appended; a new finished one replaces the latest running step of its
  // label, or is appended when there is none.
  void upsertStep(const agent::AgentTimelineStep& step);
  const std::vector<agent::AgentTodo>& todos() const noexcept { return todos_; }
  void setTodos(std::vector<agent::AgentTodo> todos);
  const std::optional<agent::AgentPlan>& plan() const noexcept { return plan_; }
  void setPlan(std::optional<agent::AgentPlan> plan);
  const std::optional<std::string>& quizData() const noexcept { return quizData_; }
  void setQuizData(std::optional<std::string> quiz);
  const std::optional<std::string>& interactionId() const noexcept { return interactionId_; }
  void setInteractionId(std::optional<std::string> id);
  bool finished() const noexcept { return finished_; }
  void setFinished(bool finished);
  // The run is one of the backend's workflow.
  bool workflow() const noexcept { return workflow_; }
  void setWorkflow(bool workflow);
  // The document being read now; none when no document is being read.
  const std::optional<std::string>& documentProgress() const noexcept { return documentProgress_; }
  void setDocumentProgress(std::optional<std::string> text);
  core::Clock::SystemTime startedAt() const noexcept { return startedAt_; }
  // When the last event of the run arrived (a long wait shows after it).
  core::Clock::SystemTime lastChunkAt() const noexcept { return lastChunkAt_; }
  void setLastChunkAt(core::Clock::SystemTime at);

  LiveRunSnapshot snapshot() const;
  // Applies what one run event shows: text, reasoning, steps, todos, plan,
  // quiz and the phase. Events that act elsewhere change nothing here.
  void apply(const agent::AgentEvent& event);
  QString textQt() const { return QString::fromStdString(text_); }

 Q_SIGNALS:
  void textChanged();
  void reasoningChanged();
  void phaseChanged();
  void stepsChanged();
  void todosChanged();
  void planChanged();
  void finishedChanged();
  void documentProgressChanged();
  void lastChunkAtChanged();
  void workflowChanged();

 private:
  QString reasoningQt() const { return QString::fromStdString(reasoning_); }
  QString phaseQt() const;
  int stepCount() const { return static_cast<int>(steps_.size()); }
  QString documentProgressQt() const { return QString::fromStdString(documentProgress_.value_or("")); }

  const std::string chatId_;
  const std::string chatberichtId_;
  std::string text_;
  std::string reasoning_;
  Phase phase_ = Phase::preparing;
  std::vector<std::string> phaseTools_;
  std::vector<agent::AgentTimelineStep> steps_;
  std::vector<agent::AgentTodo> todos_;
  std::optional<agent::AgentPlan> plan_;
  std::optional<std::string> quizData_;
  std::optional<std::string> interactionId_;
  bool finished_ = false;
  bool workflow_ = false;
  std::optional<std::string> documentProgress_;
  core::Clock::SystemTime startedAt_;
  core::Clock::SystemTime lastChunkAt_;
};

}  // namespace corvane::chatrun
