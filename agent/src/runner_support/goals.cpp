/*
 * Keeps one goal per chat in the chat_goals table and turns it into a block of prompt text.
 * setGoal builds a fresh goal, while setGoalStatus and updateGoal load the stored one, change the
 * copy in memory and write the whole record back through saveGoal. The status comes from
 * resolvedGoalStatus, so the criteria weigh more than what the caller asks for. Input errors are
 * thrown before the save, which leaves the stored goal as it was.
 */
#include "corvane/agent/runner/goals.h"

#include <chrono>

#include "support_text.h"
#include "text_units.h"

namespace corvane::agent::runner {

using Status = DesktopGoal::Status;

// A requested pause wins over everything, then the criteria decide. A request for achieved counts
// only when there are no criteria: with one of two criteria met it still gives active, and with
// both met even a request for active gives achieved.
DesktopGoal::Status resolvedGoalStatus(const std::vector<DesktopGoalCriterion>& criteria,
                                       std::optional<DesktopGoal::Status> requested) {
  if (requested == Status::paused) return Status::paused;
  // Starting from "not empty" keeps a goal without criteria from passing as one with all criteria
  // met.
  bool allMet = !criteria.empty();
  for (const auto& c : criteria) allMet = allMet && c.met;
  if (allMet) return Status::achieved;
  if (requested == Status::achieved && criteria.empty()) return Status::achieved;
  return Status::active;
}

// Takes out the tags that goalPromptBlock uses as its borders, then folds white space into single
// spaces, so a text with line breaks fills one line of the block.
std::string sanitizedGoalText(std::string_view text) {
  std::string out(text);
  detail::replaceAll(out, "<active_goal>", "");
  detail::replaceAll(out, "</active_goal>", "");
  return detail::joined(detail::splitWhitespace(out), " ");
}

// Criteria are numbered from 1, and updateGoal expects these same numbers back. The two leading
// line breaks set the block apart from the text before it.
std::string goalPromptBlock(const DesktopGoal& goal) {
  std::vector<std::string> lines{"<active_goal>", "The user set a goal for this chat.",
                                 "Goal: " + sanitizedGoalText(goal.text), "Success criteria:"};
  for (std::size_t i = 0; i < goal.criteria.size(); ++i) {
    const auto& c = goal.criteria[i];
    lines.push_back(std::to_string(i + 1) + ". [" + (c.met ? "x" : " ") + "] " +
                    sanitizedGoalText(c.text));
  }
  if (goal.criteria.empty()) {
    lines.emplace_back("(no explicit criteria: the goal text itself defines success)");
  }
  switch (goal.status) {
    case Status::active:
      lines.emplace_back(
          "Work towards this goal. Call update_goal as soon as you have verified that a criterion "
          "is met. Do not say the work is done until every criterion is met; if a criterion "
          "cannot be met, explain why and call update_goal with blockedReason.");
      break;
    case Status::paused:
      lines.emplace_back(
          "The user paused this goal. Do not work towards it on your own; only answer the "
          "current message.");
      break;
    case Status::achieved:
      lines.emplace_back("This goal has been reached. Only reopen it when the user asks for more.");
      break;
  }
  // Independent of the status: setGoalStatus leaves the reason in place, so a paused goal can
  // still show why it was blocked.
  if (goal.blockedReason) lines.push_back("Blocked: " + sanitizedGoalText(*goal.blockedReason));
  lines.emplace_back("</active_goal>");
  return "\n\n" + detail::joined(lines, "\n");
}

GoalStore::GoalStore(RuntimeStore& store, const core::Clock& clock) : store_(store), clock_(clock) {}

std::int64_t GoalStore::nowMillis() const { return core::toUnixMillis(clock_.now()); }

// Gives nothing when there is no row or the column holds neither bytes nor text. Content that
// cannot be opened throws instead, so a damaged goal is not mistaken for a missing one.
std::optional<DesktopGoal> GoalStore::loadGoal(const ChatScope& scope) {
  const auto row = store_.db().queryOne(
      "SELECT data FROM chat_goals WHERE uid = ? AND locale = ? AND environment = ? AND chat_id = ?",
      {scope.account.uid, scope.account.locale, scope.account.env, scope.chatId});
  if (!row) return std::nullopt;
  std::optional<core::Bytes> data = row->data("data");
  if (!data) {
    // The column may also come back as text; its bytes are copied unchanged so that one
    // openDecoded call serves both forms.
    const auto text = row->string("data");
    if (!text) return std::nullopt;
    data = core::Bytes(text->begin(), text->end());
  }
  const auto json = store_.openDecoded(data);
  if (!json) throw PlanGoalError("The stored goal cannot be read.");
  return DesktopGoal::fromJSON(*json);
}

// A second save for the same account and chat overwrites the row. Status and time are also inside
// the sealed data; their own columns repeat them and must be written together with it. A goal
// without a time is stored with 0.
void GoalStore::saveGoal(const DesktopGoal& goal, const ChatScope& scope) {
  store_.db().execute(
      "INSERT INTO chat_goals(uid, locale, environment, chat_id, data, status, updated_at) VALUES "
      "(?, ?, ?, ?, ?, ?, ?)\nON CONFLICT(uid, locale, environment, chat_id) DO UPDATE SET data = "
      "excluded.data, status = excluded.status, updated_at = excluded.updated_at",
      {scope.account.uid, scope.account.locale, scope.account.env, scope.chatId,
       store_.sealEncoded(goal.toJSON()), std::string(DesktopGoal::rawText(goal.status)),
       goal.updatedAt.value_or(0)});
}

DesktopGoal GoalStore::setGoal(std::string_view text,
                               const std::vector<DesktopGoalCriterion>& criteria,
                               std::optional<DesktopGoal::Status> requested,
                               const ChatScope& scope) {
  // Lengths are measured after cleaning, so a text of nothing but white space counts as 0 and is
  // refused.
  const std::string cleaned = cleanedText(text);
  const std::size_t length = detail::characterCount(cleaned);
  if (length < 1 || length > PlanGoalLimits::maxGoalLength) {
    throw PlanGoalError("Het doel moet 1 tot 2000 tekens hebben.");
  }
  if (criteria.size() > PlanGoalLimits::maxCriteria) {
    throw PlanGoalError("Een doel heeft hoogstens 15 criteria.");
  }
  std::vector<DesktopGoalCriterion> cleanedCriteria;
  for (const auto& c : criteria) {
    std::string line = cleanedLine(c.text);
    const std::size_t count = detail::characterCount(line);
    if (count < 1 || count > PlanGoalLimits::maxItemLength) {
      throw PlanGoalError("Een criterium moet 1 tot 500 tekens hebben.");
    }
    cleanedCriteria.push_back({std::move(line), c.met});
  }
  DesktopGoal goal;
  goal.chatId = scope.chatId;
  goal.text = cleaned;
  // Must run before the move below, which takes the items out of cleanedCriteria. Criteria passed
  // in as met keep that mark, so a new goal can be achieved at once.
  goal.status = resolvedGoalStatus(cleanedCriteria, requested);
  goal.criteria = std::move(cleanedCriteria);
  goal.updatedAt = nowMillis();
  saveGoal(goal, scope);
  return goal;
}

// A request for achieved returns the stored goal untouched and unsaved; that step belongs to
// updateGoal. Resuming weighs the criteria again, so a paused goal with all of them met comes back
// as achieved, not active.
std::optional<DesktopGoal> GoalStore::setGoalStatus(DesktopGoal::Status requested,
                                                    const ChatScope& scope) {
  auto goal = loadGoal(scope);
  if (requested == Status::achieved || !goal) return goal;
  goal->status = requested == Status::paused ? Status::paused
                                             : resolvedGoalStatus(goal->criteria, Status::active);
  goal->updatedAt = nowMillis();
  saveGoal(*goal, scope);
  return goal;
}

GoalStore::Update GoalStore::updateGoal(const std::vector<GoalCriterionUpdate>& criteria,
                                        const std::optional<std::string>& blockedReason,
                                        bool achieved, const ChatScope& scope) {
  auto goal = loadGoal(scope);
  if (!goal) throw PlanGoalError("There is no goal for this chat.");
  if (goal->status == Status::paused) {
    throw PlanGoalError("The user paused this goal; do not update it.");
  }
  // Works on the loaded copy, so an unknown number throws away the earlier changes of the same
  // call too. When a number occurs twice, the last one counts.
  for (const auto& update : criteria) {
    if (update.number < 1 || update.number > static_cast<std::int64_t>(goal->criteria.size())) {
      throw PlanGoalError("There is no criterion " + std::to_string(update.number) + ".");
    }
    goal->criteria[static_cast<std::size_t>(update.number - 1)].met = update.met;
  }
  std::vector<std::string> open;
  for (std::size_t i = 0; i < goal->criteria.size(); ++i) {
    if (!goal->criteria[i].met) open.push_back(std::to_string(i + 1));
  }
  const std::string openList = detail::joined(open, ", ");
  // With criteria 2 and 3 of three still open, a claim of achieved is refused and names "2, 3".
  // Without criteria nothing is open, and the claim alone settles it.
  if (achieved && !open.empty()) {
    throw PlanGoalError("The goal is not reached: criteria " + openList + " are not met yet.");
  }
  goal->status = resolvedGoalStatus(goal->criteria, achieved ? Status::achieved : Status::active);
  // An old reason lasts until the next update and must be given again to stay. A reason that is
  // blank after cleaning, or that comes with a reached goal, is not kept.
  goal->blockedReason.reset();
  if (blockedReason) {
    std::string reason(detail::firstCharacters(cleanedText(*blockedReason), 500));
    if (!reason.empty() && goal->status != Status::achieved) goal->blockedReason = std::move(reason);
  }
  goal->updatedAt = nowMillis();
  saveGoal(*goal, scope);

  std::string message;
  if (goal->status == Status::achieved) {
    message = "Goal recorded as reached. Summarise for the user how each criterion was met.";
  } else {
    message = "Goal updated. Criteria still open: " + openList + ".";
    if (goal->blockedReason) message += " Explain to the user what you need from them.";
  }
  return {std::move(*goal), std::move(message)};
}

void GoalStore::deleteGoal(const ChatScope& scope) {
  store_.db().execute(
      "DELETE FROM chat_goals WHERE uid = ? AND locale = ? AND environment = ? AND chat_id = ?",
      {scope.account.uid, scope.account.locale, scope.account.env, scope.chatId});
}

}  // namespace corvane::agent::runner
