/*
 * Cleans and checks the texts of plans and goals, builds a plan from tool arguments, renders it as
 * Markdown and recognises the commands /plan and /goal. cleanedText is the base: cleanedLine
 * builds on it, and planItems and validatedPlan measure lengths on the cleaned result. Input
 * outside the limits is refused with a PlanGoalError and not shortened.
 */
#include "corvane/agent/runner/plans.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "corvane/agent/model/tool_arguments.h"
#include "support_text.h"
#include "text_units.h"

namespace corvane::agent::runner {

// Drops control characters except tab and line feed, so "a\r\nb" becomes "a\nb". Trimming comes
// last, because a control character at the edge would otherwise shield the white space behind it.
std::string cleanedText(std::string_view text) {
  std::string kept;
  kept.reserve(text.size());
  int32_t i = 0;
  const auto length = static_cast<int32_t>(text.size());
  while (i < length) {
    const int32_t start = i;
    UChar32 c = 0;
    U8_NEXT(text.data(), i, length, c);
    // U8_NEXT gives a negative value for malformed bytes. Those are kept as they are and are not
    // passed to u_charType.
    if (c >= 0 && u_charType(c) == U_CONTROL_CHAR && c != 0x09 && c != 0x0A) continue;
    kept.append(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
  }
  return std::string(detail::trimWhitespaceAndNewlines(kept));
}

// Tabs and line breaks become single spaces too, which keeps an item on one line of a list or
// prompt.
std::string cleanedLine(std::string_view text) {
  return detail::joined(detail::splitWhitespace(cleanedText(text)), " ");
}

std::vector<std::string> planItems(std::string_view name, std::size_t minimum,
                                   std::size_t maximum, const core::JSONValue& arguments) {
  std::vector<std::string> items = stringListArgument(name, arguments);
  // Comes before the checks, so an item of only white space has length 0 and is refused. Both
  // limits are inclusive, and a minimum of 0 allows an empty list.
  for (std::string& item : items) item = cleanedLine(item);
  if (items.size() < minimum || items.size() > maximum) {
    throw PlanGoalError(std::string(name) + " must have " + std::to_string(minimum) + " to " +
                        std::to_string(maximum) + " items.");
  }
  for (const std::string& item : items) {
    const std::size_t count = detail::characterCount(item);
    if (count < 1 || count > PlanGoalLimits::maxItemLength) {
      throw PlanGoalError("every item of " + std::string(name) + " must be 1 to 500 characters.");
    }
  }
  return items;
}

namespace {

// The goal as text. A model may send a number or a Boolean where text is
// meant; both are taken as they are written ("42", "true"), as numbers are
// everywhere else.
std::string goalArgument(const core::JSONValue& arguments) {
  if (const core::JSONValue* goal = arguments.member("goal")) {
    if (const auto flag = goal->boolValue()) return *flag ? "true" : "false";
  }
  // A goal that yields no text becomes empty, which validatedPlan then refuses.
  return stringArgument("goal", arguments).value_or("");
}

}  // namespace

// Checks goal, steps, criteria and risks in that order and stops at the first problem, so the
// caller learns of one error at a time. Only risks may be empty. The status is fixed here and not
// read from the arguments.
AgentPlan validatedPlan(const core::JSONValue& arguments) {
  AgentPlan plan;
  plan.goal = cleanedLine(goalArgument(arguments));
  const std::size_t goalLength = detail::characterCount(plan.goal);
  if (goalLength < 1 || goalLength > PlanGoalLimits::maxGoalLength) {
    throw PlanGoalError("goal must be 1 to 2000 characters.");
  }
  plan.steps = planItems("steps", 1, PlanGoalLimits::maxSteps, arguments);
  plan.successCriteria = planItems("successCriteria", 1, PlanGoalLimits::maxCriteria, arguments);
  plan.risks = planItems("risks", 0, PlanGoalLimits::maxRisks, arguments);
  plan.status = "proposed";
  return plan;
}

std::string planMarkdown(const AgentPlan& plan, std::string_view language) {
  struct Labels {
    std::string_view goal, steps, criteria, risks;
  };
  // The Dutch labels remain for every language code other than exactly "en", "de" or "fr".
  Labels labels{"Doel", "Stappen", "Succescriteria", "Risico\u2019s"};
  if (language == "en") labels = {"Goal", "Steps", "Success criteria", "Risks"};
  if (language == "de") labels = {"Ziel", "Schritte", "Erfolgskriterien", "Risiken"};
  if (language == "fr") labels = {"Objectif", "\u00c9tapes", "Crit\u00e8res de r\u00e9ussite", "Risques"};

  std::vector<std::string> lines;
  lines.push_back("**" + std::string(labels.goal) + ":** " + plan.goal);
  lines.emplace_back();
  lines.push_back("**" + std::string(labels.steps) + ":**");
  for (std::size_t i = 0; i < plan.steps.size(); ++i) {
    lines.push_back(std::to_string(i + 1) + ". " + plan.steps[i]);
  }
  // An empty list leaves out its heading and blank line as well, as for a plan without risks.
  auto bullets = [&](std::string_view label, const std::vector<std::string>& items) {
    if (items.empty()) return;
    lines.emplace_back();
    lines.push_back("**" + std::string(label) + ":**");
    for (const auto& item : items) lines.push_back("- " + item);
  };
  bullets(labels.criteria, plan.successCriteria);
  bullets(labels.risks, plan.risks);
  return detail::joined(lines, "\n");
}

std::string_view ComposerCommand::rawText(Kind kind) noexcept {
  return kind == Kind::plan ? "plan" : "goal";
}

// Matches lower case only, so parse lowers the word before it calls this.
std::optional<ComposerCommand::Kind> ComposerCommand::parseKind(std::string_view text) noexcept {
  if (text == "plan") return Kind::plan;
  if (text == "goal") return Kind::goal;
  return std::nullopt;
}

// The whole prompt must be the command: "/plan a trip" gives plan with "a trip", while "/planning"
// gives nothing, because white space has to follow the word.
std::optional<ComposerCommand> ComposerCommand::parse(std::string_view prompt) {
  // Leading white space (line breaks included) is skipped first.
  std::size_t start = 0;
  while (start < prompt.size()) {
    const std::string_view rest = prompt.substr(start);
    const std::string_view trimmed = detail::trimWhitespaceAndNewlines(rest);
    if (trimmed.empty()) return std::nullopt;
    // trimmed is a view into rest, so the distance between their starts is the leading white
    // space: 2 for a prompt with two spaces before "/plan".
    start += static_cast<std::size_t>(trimmed.data() - rest.data());
    break;
  }
  const auto match = detail::regexMatchWhole(prompt.substr(start),
                                             "\\/(plan|goal)(?:\\s+([\\s\\S]*))?", true);
  if (!match.matched) return std::nullopt;
  const auto kind = parseKind(detail::lowercased(match.groups[1]));
  if (!kind) return std::nullopt;
  ComposerCommand command;
  command.kind = *kind;
  // The group is absent for a bare "/goal", and the command then keeps its default text.
  if (match.present.size() > 2 && match.present[2]) {
    command.text = std::string(detail::trimWhitespaceAndNewlines(match.groups[2]));
  }
  return command;
}

}  // namespace corvane::agent::runner
