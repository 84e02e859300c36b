#include "corvane/integrations/tools/planning_tools.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "corvane/agent/environment/tool_context.h"
#include "corvane/agent/model/function_tool.h"
#include "corvane/agent/model/tool_failure.h"
#include "corvane/agent/runner/goals.h"
#include "corvane/agent/runner/plans.h"
#include "corvane/integrations/mcp/ordered_json.h"
#include "corvane/integrations/tools/shared_tool_definitions.h"
#include "corvane/integrations/tools/subagent_loop.h"
#include "corvane/integrations/tools/text_cut.h"

namespace corvane::integrations {
namespace {

using agent::ToolFailure;
using agent::ToolOutput;
using core::JSONValue;

// Both limits count UTF-16 units, not bytes or visible characters. An emoji outside the Basic
// Multilingual Plane takes two units, so 250 of them fill an item.
constexpr std::size_t kMaxGoalUnits = 2000;
constexpr std::size_t kMaxItemUnits = 500;

// Gives "1, 3" for {1, 3} and an empty text for an empty list. Testing out for emptiness finds the
// first number, as a printed number is never empty.
std::string joined(const std::vector<std::int64_t>& numbers) {
  std::string out;
  for (std::int64_t n : numbers) {
    if (!out.empty()) out += ", ";
    out += std::to_string(n);
  }
  return out;
}

// Every run of white space, line breaks and U+FEFF becomes one space; then
// the ends are trimmed.
std::string oneLine(std::string_view text) {
  std::string out;
  bool inSpace = false;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t width = 0;
    const std::string_view rest = text.substr(i);
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') width = 1;
    // These spaces take several bytes in UTF-8, so the whole sequence is compared; the first byte
    // alone also begins ordinary characters. Near the end of the text substr returns a shorter
    // piece, which simply does not match.
    for (std::string_view w : {std::string_view("\xEF\xBB\xBF"), std::string_view("\xC2\xA0"),
                               std::string_view("\xC2\x85"), std::string_view("\xE2\x80\xA8"),
                               std::string_view("\xE2\x80\xA9"), std::string_view("\xE3\x80\x80")}) {
      if (width == 0 && rest.substr(0, w.size()) == w) width = w.size();
    }
    if (width > 0) {
      // Only the first space of a run is written; the rest just move i on. For "a", space, line
      // break, "b" the result is "a b".
      if (!inSpace) out += ' ';
      inSpace = true;
      i += width;
    } else {
      out += text[i];
      inSpace = false;
      ++i;
    }
  }
  // A run at either end has become a single space by now and is trimmed here. Text made of white
  // space alone ends up empty, which shortTexts refuses.
  return trimmedText(out);
}

// Reads one list of a plan and throws on the first broken rule. The required flag only decides
// whether the list may be missing or empty; a member that is present but not a list is refused
// either way.
std::vector<std::string> shortTexts(const JSONValue& arguments, const std::string& name,
                                    std::size_t limit, bool required) {
  using Error = PlanningTools::PlanValidationError;
  const JSONValue* member = arguments.member(name);
  if (member == nullptr) {
    if (required) throw Error(name + " must be a list of short texts.");
    return {};
  }
  const auto* array = member->arrayValue();
  if (array == nullptr) throw Error(name + " must be a list of short texts.");
  std::vector<std::string> items;
  for (const JSONValue& element : *array) {
    // An element that is not a string becomes an empty text, so the check below rejects it
    // together with the blank ones: ["a", 5] turns into ["a", ""] and fails.
    items.push_back(element.isString() ? oneLine(*element.stringValue()) : std::string());
  }
  if (std::any_of(items.begin(), items.end(), [](const std::string& s) { return s.empty(); })) {
    throw Error(name + " may only contain non-empty texts.");
  }
  if (items.empty() && required) throw Error(name + " needs at least one item.");
  if (items.size() > limit) {
    throw Error(name + " may contain at most " + std::to_string(limit) + " items.");
  }
  for (const std::string& item : items) {
    // The length is measured after oneLine, so collapsed white space does not count towards the
    // limit.
    if (utf16Length(item) > kMaxItemUnits) {
      throw Error("Each item in " + name + " may be at most " + std::to_string(kMaxItemUnits) +
                  " characters.");
    }
  }
  return items;
}

// The definition is looked up while the tool is being built, so a name that is not in the
// catalogue throws std::out_of_range here and not during a model call.
std::shared_ptr<const agent::AgentTool> make(std::string_view name, agent::ToolKind kind,
                                             agent::FunctionTool::Body body) {
  return std::make_shared<agent::FunctionTool>(SharedToolDefinitions::definition(name), kind,
                                               std::move(body));
}

// Replaces the whole list instead of merging into it. Items are collected first and stored after
// the loop, so one bad item throws and leaves the previous list untouched.
ToolOutput writeTodosBody(const JSONValue& arguments, agent::ToolContext& context) {
  const JSONValue* todos = arguments.member("todos");
  if (todos == nullptr || !todos->isArray()) {
    throw ToolFailure("todos must be a list of {content, status} items.");
  }
  std::vector<agent::AgentTodo> list;
  OrderedJSON::Array written;
  for (const JSONValue& item : *todos->arrayValue()) {
    const JSONValue* content = item.member("content");
    if (content == nullptr || !content->isString()) throw ToolFailure("Every todo needs a content text.");
    const JSONValue* status = item.member("status");
    const auto parsed = status && status->isString() ? agent::AgentTodo::parseStatus(*status->stringValue())
                                                     : std::nullopt;
    if (!parsed) throw ToolFailure("The status of a todo must be pending, in_progress or completed.");
    list.push_back(agent::AgentTodo{*content->stringValue(), *parsed});
    written.push_back(OrderedJSON::object(
        {{"content", *content->stringValue()}, {"status", std::string(agent::AgentTodo::rawText(*parsed))}}));
  }
  context.setTodoList(std::move(list));
  return ToolOutput::text("Updated todo list to " + OrderedJSON(std::move(written)).compactText());
}

// A rejected plan is returned as text, with the reason and a request to call again. The event is
// emitted only for a plan that passed validation.
ToolOutput proposePlanBody(const JSONValue& arguments, agent::ToolContext& context) {
  agent::AgentPlan plan;
  try {
    plan = PlanningTools::validatedPlan(arguments);
  } catch (const PlanningTools::PlanValidationError& error) {
    return ToolOutput::text("Plan rejected: " + error.message() + " Correct it and call propose_plan again.");
  }
  context.emitEvent(agent::AgentEvent::plan(plan));
  return ToolOutput::text("Plan presented to the user. Stop here and wait for their decision.", false, true);
}

// Works in three stages: parse the arguments, try the updates on a copy of the criteria, then let
// the goal store make the change. A refusal in the first two stages leaves the stored goal as it
// was. A missing criteria list is allowed, so a call may carry just a blocked reason or the
// achieved flag.
ToolOutput updateGoalBody(const JSONValue& arguments, agent::ToolContext& context) {
  std::vector<agent::runner::GoalCriterionUpdate> updates;
  if (const auto* criteria = arguments.member("criteria"); criteria && criteria->isArray()) {
    for (const JSONValue& item : *criteria->arrayValue()) {
      const JSONValue* number = item.member("number");
      const JSONValue* met = item.member("met");
      const auto whole = number ? number->intValue() : std::nullopt;
      // The lower bound is checked here because the number later becomes an index after
      // subtracting one; the upper bound has to wait until the goal is loaded.
      if (!whole || *whole < 1 || met == nullptr || !met->isBool()) {
        throw ToolFailure("Each criteria item needs a whole number (1 or higher) and met (true or false).");
      }
      updates.push_back({*whole, *met->boolValue()});
    }
  }
  std::optional<std::string> blockedReason;
  if (const auto* reason = arguments.member("blockedReason"); reason && reason->isString()) {
    blockedReason = *reason->stringValue();
  }
  const bool achieved = arguments.flag("achieved").value_or(false);
  // Must come before the next line, which dereferences the store.
  if (context.store() == nullptr) throw ToolFailure("No goal store is available in this run.");
  agent::runner::GoalStore goals(*context.store());
  const auto goal = goals.loadGoal(context.scope());
  if (!goal) return ToolOutput::text("Goal not updated: There is no goal for this chat.");
  if (goal->status == agent::DesktopGoal::Status::paused) {
    return ToolOutput::text("Goal not updated: The goal is paused by the user; do not update it.");
  }
  // Signed, so that it compares with the signed criterion numbers without a conversion.
  const auto count = static_cast<std::int64_t>(goal->criteria.size());
  auto criteria = goal->criteria;
  for (const auto& update : updates) {
    if (update.number > count) {
      return ToolOutput::text("Goal not updated: Criterion " + std::to_string(update.number) +
                              " does not exist; use numbers 1 to " + std::to_string(count) + ".");
    }
    // Numbers start at 1, so criterion 3 is index 2. If a number occurs twice, the later update
    // wins in this copy.
    criteria[static_cast<std::size_t>(update.number - 1)].met = update.met;
  }
  // Collects what remains open after the updates. With three criteria of which only the second is
  // met, an update that meets the first leaves {3}.
  std::vector<std::int64_t> open;
  for (std::size_t i = 0; i < criteria.size(); ++i) {
    if (!criteria[i].met) open.push_back(static_cast<std::int64_t>(i + 1));
  }
  // Updates sent in the same call count, so the model can meet the last criterion and report
  // success together. A goal without criteria has nothing open and passes.
  if (achieved && !criteria.empty() && !open.empty()) {
    return ToolOutput::text("Goal not updated: The goal is not reached: criteria " + joined(open) +
                            " are not met yet.");
  }
  // An empty reason counts as none, both for the store and for the closing sentence of the reply.
  if (blockedReason && blockedReason->empty()) blockedReason.reset();
  agent::DesktopGoal stored;
  try {
    // The store receives the updates, not the copy tried above, and the goal it returns is what
    // the event carries. Only PlanGoalError becomes a reply; other exceptions leave this body.
    stored = goals.updateGoal(updates, blockedReason, achieved, context.scope()).goal;
  } catch (const agent::runner::PlanGoalError& error) {
    return ToolOutput::text("Goal not updated: " + error.message());
  }
  context.emitEvent(agent::AgentEvent::goal(stored));
  if (stored.status == agent::DesktopGoal::Status::achieved) {
    return ToolOutput::text("Goal recorded as reached. Summarise for the user how each criterion was met.");
  }
  std::string text = "Goal updated. Criteria still open: " + (open.empty() ? std::string("none") : joined(open)) + ".";
  if (blockedReason) text += " Explain to the user what you need from them.";
  return ToolOutput::text(std::move(text));
}

}  // namespace

// Checks the goal first and then each list in turn, throwing on the first fault, so the model
// hears of one problem per call. The goal is only trimmed at its ends and keeps inner line breaks,
// whereas list items are squeezed to one line.
agent::AgentPlan PlanningTools::validatedPlan(const JSONValue& arguments) {
  if (!arguments.isObject()) throw PlanValidationError("A plan is required.");
  const JSONValue* goalValue = arguments.member("goal");
  // A goal that is missing or not a string becomes empty here, so both give the same "goal is
  // required" answer.
  const std::string goal = goalValue && goalValue->isString() ? trimmedText(*goalValue->stringValue()) : "";
  if (goal.empty()) throw PlanValidationError("goal is required.");
  if (utf16Length(goal) > kMaxGoalUnits) {
    throw PlanValidationError("goal may be at most " + std::to_string(kMaxGoalUnits) + " characters.");
  }
  agent::AgentPlan plan;
  plan.goal = goal;
  plan.steps = shortTexts(arguments, "steps", 30, true);
  plan.successCriteria = shortTexts(arguments, "successCriteria", 15, true);
  // The one optional list: when it is missing, the plan has no risks.
  plan.risks = shortTexts(arguments, "risks", 15, false);
  plan.status = "proposed";
  return plan;
}

PlanningTools::Tool PlanningTools::writeTodos() {
  return make("write_todos", agent::ToolKind::readOnly, writeTodosBody);
}

PlanningTools::Tool PlanningTools::proposePlan() {
  return make("propose_plan", agent::ToolKind::readOnly, proposePlanBody);
}

PlanningTools::Tool PlanningTools::updateGoal() {
  return make("update_goal", agent::ToolKind::readOnly, updateGoalBody);
}

PlanningTools::Tool PlanningTools::task(std::int64_t maxSteps) {
  // Zero or a negative number becomes 1, so the loop is given a limit of at least one step. The
  // lambda copies the value, since the tool lives on after this function returns.
  const std::int64_t limit = std::max<std::int64_t>(maxSteps, 1);
  return make("task", agent::ToolKind::unknown, [limit](const JSONValue& arguments, agent::ToolContext& context) {
    const JSONValue* typeValue = arguments.member("subagent_type");
    // A missing or non-string type becomes empty and is refused by the same check as a wrong one.
    const std::string type = typeValue && typeValue->isString() ? *typeValue->stringValue() : "";
    if (type != "general-purpose") {
      throw ToolFailure("Error: invoked agent of type " + type +
                        ", the only allowed types are `general-purpose`");
    }
    const JSONValue* description = arguments.member("description");
    if (description == nullptr || !description->isString()) {
      throw ToolFailure("Missing required argument 'description' (a string).");
    }
    if (!context.model()) throw ToolFailure("No model is available for the subagent.");
    // Each call builds its own loop, with the model taken from the context at that moment.
    SubagentLoop loop(context.model(), limit);
    return ToolOutput::text(loop.run(*description->stringValue(), context));
  });
}

const std::string& PlanningTools::parallelWriteTodosMessage() {
  static const std::string message =
      "Error: The `write_todos` tool should never be called multiple times in parallel. Please call it "
      "only once per model invocation to update the todo list.";
  return message;
}

}  // namespace corvane::integrations
