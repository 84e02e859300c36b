#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/agent/model/agent_plan.h"
#include "corvane/core/error.h"
#include "corvane/core/json_value.h"

namespace corvane::agent::runner {

// Limits shared by plans and goals, in user-perceived characters.
struct PlanGoalLimits {
  static constexpr std::size_t maxGoalLength = 2000;
  static constexpr std::size_t maxItemLength = 500;
  static constexpr std::size_t maxSteps = 30;
  static constexpr std::size_t maxCriteria = 15;
  static constexpr std::size_t maxRisks = 15;
};

// A refused plan or goal. The message is complete: shown to the user or
// handed to the model as it is.
class PlanGoalError : public Error {
 public:
  explicit PlanGoalError(const std::string& message) : Error(message) {}
  std::string message() const { return what(); }
};

// Control characters removed (tab and line feed kept), then trimmed.
std::string cleanedText(std::string_view text);
// cleanedText, with every run of white space and line breaks one space.
std::string cleanedLine(std::string_view text);

// A list argument, each item cleaned to one line; throws PlanGoalError for
// a count outside [minimum, maximum] or an item outside 1..500 characters.
std::vector<std::string> planItems(std::string_view name, std::size_t minimum,
                                   std::size_t maximum, const core::JSONValue& arguments);

// The plan of a "propose_plan" call (status "proposed"); throws
// PlanGoalError at the first refused argument.
AgentPlan validatedPlan(const core::JSONValue& arguments);
// The plan as Markdown with labels in "en", "de", "fr", else Dutch.
std::string planMarkdown(const AgentPlan& plan, std::string_view language);

// "/plan ..." or "/goal ..." at the start of a submitted prompt.
struct ComposerCommand {
  enum class Kind { plan, goal };

  Kind kind = Kind::plan;
  std::string text{};

  static std::string_view rawText(Kind kind) noexcept;
  static std::optional<Kind> parseKind(std::string_view text) noexcept;
  // Nothing when the prompt is no command.
  static std::optional<ComposerCommand> parse(std::string_view prompt);

  friend bool operator==(const ComposerCommand&, const ComposerCommand&) = default;
};

}  // namespace corvane::agent::runner
