#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "corvane/agent/model/agent_plan.h"
#include "corvane/agent/runner/agent_run_result.h"
#include "corvane/agent/model/agent_timeline_step.h"
#include "corvane/agent/model/agent_todo.h"
#include "corvane/agent/model/checkpoint_metadata.h"
#include "corvane/agent/model/command_event.h"
#include "corvane/agent/model/desktop_goal.h"
#include "corvane/agent/model/generated_image.h"
#include "corvane/agent/model/run_status.h"

namespace corvane::agent {

// What a running agent reports while it works. Events live only in memory,
// between the senders of one run and its consumer; they are values, and
// their order is the order of emission.
class AgentEvent {
 public:
  // The cases, in their fixed order; Case(n) holds payload alternative n.
  enum class Case {
    token, reasoning, toolStart, toolEnd, step, todos, status, checkpoint, image, plan,
    goal, browser, policyNotice, documentProgress, quiz, command, done, retract,
  };

  struct Token { std::string text; };          // answer text to append
  struct Reasoning { std::string text; };      // reasoning text to append
  struct ToolStart { std::vector<std::string> names; };
  struct ToolEnd { std::vector<std::string> names; };
  struct Step { AgentTimelineStep step; };     // new or changed (same id)
  struct Todos { std::vector<AgentTodo> todos; };  // replaces the whole list
  struct Status {
    RunStatus status;
    std::optional<std::string> text{};
  };
  struct Checkpoint { CheckpointMetadata checkpoint; };
  struct Image {
    std::vector<GeneratedImage> images{};
    std::optional<std::string> modelIdentifier{};
    std::optional<std::string> label{};
  };
  struct Plan { AgentPlan plan; };
  struct Goal { DesktopGoal goal; };
  struct Browser { std::string url; };
  struct PolicyNotice { std::string text; };
  struct DocumentProgress {
    std::string fileName{};
    std::string stage{};  // "converting" while a document is converted
    std::optional<std::int64_t> page{};
    std::optional<std::int64_t> totalPages{};
    double progress = 0;  // fraction done, 0 to 1
  };
  struct Quiz { std::string json; };  // the quiz as JSON text
  struct Command { CommandEvent event; };
  struct Done { AgentRunResult result; };
  struct Retract {};  // the answer text streamed so far is withdrawn

  using Payload = std::variant<Token, Reasoning, ToolStart, ToolEnd, Step, Todos, Status,
                               Checkpoint, Image, Plan, Goal, Browser, PolicyNotice,
                               DocumentProgress, Quiz, Command, Done, Retract>;

  // Any payload makes the event of its case.
  template <class T, class = std::enable_if_t<std::is_constructible_v<Payload, T&&>>>
  AgentEvent(T&& payload) : payload_(std::forward<T>(payload)) {}  // NOLINT: implicit by design

  static AgentEvent token(std::string text) { return Token{std::move(text)}; }
  static AgentEvent reasoning(std::string text) { return Reasoning{std::move(text)}; }
  static AgentEvent toolStart(std::vector<std::string> names) { return ToolStart{std::move(names)}; }
  static AgentEvent toolEnd(std::vector<std::string> names) { return ToolEnd{std::move(names)}; }
  static AgentEvent step(AgentTimelineStep step) { return Step{std::move(step)}; }
  static AgentEvent todos(std::vector<AgentTodo> todos) { return Todos{std::move(todos)}; }
  static AgentEvent status(RunStatus status, std::optional<std::string> text = std::nullopt) {
    return Status{status, std::move(text)};
  }
  static AgentEvent checkpoint(CheckpointMetadata checkpoint) { return Checkpoint{std::move(checkpoint)}; }
  static AgentEvent image(std::vector<GeneratedImage> images,
                          std::optional<std::string> modelIdentifier = std::nullopt,
                          std::optional<std::string> label = std::nullopt) {
    return Image{std::move(images), std::move(modelIdentifier), std::move(label)};
  }
  static AgentEvent plan(AgentPlan plan) { return Plan{std::move(plan)}; }
  static AgentEvent goal(DesktopGoal goal) { return Goal{std::move(goal)}; }
  static AgentEvent browser(std::string url) { return Browser{std::move(url)}; }
  static AgentEvent policyNotice(std::string text) { return PolicyNotice{std::move(text)}; }
  static AgentEvent documentProgress(std::string fileName, std::string stage,
                                     std::optional<std::int64_t> page,
                                     std::optional<std::int64_t> totalPages, double progress) {
    return DocumentProgress{std::move(fileName), std::move(stage), page, totalPages, progress};
  }
  static AgentEvent quiz(std::string json) { return Quiz{std::move(json)}; }
  static AgentEvent command(CommandEvent event) { return Command{std::move(event)}; }
  static AgentEvent done(AgentRunResult result) { return Done{std::move(result)}; }
  static AgentEvent retract() { return Retract{}; }

  Case kind() const noexcept { return static_cast<Case>(payload_.index()); }
  const Payload& payload() const noexcept { return payload_; }

  // The payload when the event is of that case; nullptr otherwise.
  template <class T>
  const T* get() const noexcept { return std::get_if<T>(&payload_); }

 private:
  Payload payload_;
};

static_assert(std::variant_size_v<AgentEvent::Payload> ==
              static_cast<std::size_t>(AgentEvent::Case::retract) + 1);

}  // namespace corvane::agent
