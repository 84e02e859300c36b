/*
 * Connects the page's toolbar, editors and dialogs to the workspace model, the run coordinator and
 * the runtime store. Goals go to the store first and then to the workspace, while plan discussion,
 * step limits and restores go to the coordinator. The workspace may be absent: most actions then
 * do nothing, reads give a default, and storing a goal throws. Signals carry the chat id, so
 * listeners know which chat to refresh.
 */
#include "chatscreen/workspace_model_port.h"
#include "chatrun/chat_run_coordinator.h"
#include "corvane/agent/runner/goals.h"
#include "corvane/agent/runtime/runtime_store.h"
#include "corvane/core/error.h"

#include <limits>

#include "workspace/workspace_model.h"

namespace corvane::chatscreen {

namespace {

// Together with shownStatus this maps the page's status to the stored one and back, so a goal
// keeps its status on the round trip.
agent::DesktopGoal::Status storedStatus(GoalStatus status) {
  switch (status) {
    case GoalStatus::active: return agent::DesktopGoal::Status::active;
    case GoalStatus::paused: return agent::DesktopGoal::Status::paused;
    case GoalStatus::achieved: return agent::DesktopGoal::Status::achieved;
  }
  // Reached only by a value outside the enumerators, which then counts as active.
  return agent::DesktopGoal::Status::active;
}

GoalStatus shownStatus(agent::DesktopGoal::Status status) {
  switch (status) {
    case agent::DesktopGoal::Status::active: return GoalStatus::active;
    case agent::DesktopGoal::Status::paused: return GoalStatus::paused;
    case agent::DesktopGoal::Status::achieved: return GoalStatus::achieved;
  }
  return GoalStatus::active;
}

}  // namespace

WorkspaceModelPort::WorkspaceModelPort(chatrun::ChatRunCoordinator& coordinator, Services services, QObject* parent)
    : QObject(parent), coordinator_(coordinator), services_(std::move(services)) {}

void WorkspaceModelPort::executePlan(const agent::AgentPlan& plan, const std::string& chatId) {
  if (workspace_) workspace_->executePlan(plan, chatId);
}

void WorkspaceModelPort::discussPlan(const std::string& chatId) {
  // Needs no workspace, since plan mode and the notice both belong to the coordinator.
  coordinator_.planMode().insert(chatId);
  coordinator_.setNotice(textFor(services_.texts, "DESKTOP_PLAN_GOAL.DISCUSS_HINT"));
}

void WorkspaceModelPort::focusComposer() {
  if (!workspace_) return;
  // The panel only fills the second field of the command; the kind asks for the focus.
  const workspace::WorkspaceCommand focus{workspace::WorkspaceCommand::Kind::focusComposer,
                                          workspace::InspectorPanel::changes};
  // The workspace notifies only a change, so a pending focus stays one.
  workspace_->setPendingCommand(focus);
}

WorkspacePort::StoredGoal WorkspaceModelPort::storeGoal(const std::string& chatId, const std::string& text,
                                                        const std::vector<GoalCriterion>& criteria,
                                                        std::optional<GoalStatus> requested) {
  // Both are checked before anything is written, so a goal is never stored that the workspace
  // could not show.
  if (services_.runtime == nullptr || workspace_ == nullptr) {
    throw Error(textFor(services_.texts, "CHAT.GENERIC_ERROR"));
  }
  std::vector<agent::DesktopGoalCriterion> stored;
  stored.reserve(criteria.size());
  for (const auto& criterion : criteria) stored.push_back({criterion.text, criterion.met});
  agent::DesktopGoal goal;
  try {
    // A status that was not requested is passed on as absent, leaving that choice to the store
    // instead of forcing active.
    goal = agent::runner::GoalStore(*services_.runtime)
               .setGoal(text, stored, requested ? std::optional(storedStatus(*requested)) : std::nullopt,
                        agent::ChatScope{services_.scope, chatId});
  } catch (const Error&) {
    throw;  // the store's own refusal says what is wrong
  } catch (const std::exception& failure) {
    // Wrapped so that callers can catch Error alone and still get the message.
    throw Error(failure.what());
  }
  // Runs only after the store succeeded; a throw above leaves the workspace unchanged and sends no
  // signal. The signal comes last, so listeners that read back find the new goal.
  workspace_->updateGoal(goal);
  Q_EMIT goalChanged(QString::fromStdString(chatId));
  StoredGoal out;
  // Filled from the stored goal and not from the arguments, so the editor shows what the store
  // made of them.
  out.text = goal.text;
  for (const auto& criterion : goal.criteria) out.criteria.push_back({criterion.text, criterion.met});
  out.status = shownStatus(goal.status);
  return out;
}

void WorkspaceModelPort::setGoalStatus(GoalStatus status, const std::string& chatId) {
  // Returning here also skips the signal, as nothing has changed.
  if (!workspace_) return;
  workspace_->setGoalStatus(storedStatus(status), chatId);
  Q_EMIT goalChanged(QString::fromStdString(chatId));
}

void WorkspaceModelPort::clearGoal(const std::string& chatId) {
  if (!workspace_) return;
  workspace_->clearGoal(chatId);
  Q_EMIT goalChanged(QString::fromStdString(chatId));
}

workspace::InspectorState WorkspaceModelPort::inspectorState(const std::string& chatId) const {
  // The default state is a closed inspector, so the toolbar can ask before a workspace is
  // attached.
  return workspace_ ? workspace_->inspectorState(chatId) : workspace::InspectorState{};
}

void WorkspaceModelPort::setInspectorState(const workspace::InspectorState& state, const std::string& chatId) {
  if (!workspace_) return;
  workspace_->setInspectorState(state, chatId);
  // Sent after the workspace has the new state, so a listener reading inspectorState gets that
  // one.
  Q_EMIT inspectorChanged(QString::fromStdString(chatId));
}

std::optional<std::string> WorkspaceModelPort::projectName(const std::string& chatId) const {
  // Looks in the runtime store, so a project name is available without a workspace.
  if (services_.runtime == nullptr) return std::nullopt;
  try {
    if (const auto project = services_.runtime->project(chatId, services_.scope)) return project->name;
  } catch (const std::exception&) {
    // A failing lookup counts as no project: the label names the folder.
  }
  return std::nullopt;
}

void WorkspaceModelPort::showCommandPalette() {
  if (workspace_) workspace_->setShowsCommandPalette(true);
}

void WorkspaceModelPort::openChat(const std::string& chatId) {
  if (workspace_) workspace_->openChat(QString::fromStdString(chatId));
}

void WorkspaceModelPort::approveStepLimit(const std::string& chatId) { coordinator_.allowMoreSteps(chatId); }

void WorkspaceModelPort::declineStepLimit(const std::string& chatId) { coordinator_.declineMoreSteps(chatId); }

void WorkspaceModelPort::restore(std::int64_t position, const std::string& chatId,
                                 std::function<void(std::optional<std::string>)> done) {
  // Read once, so the range check and the restore work on the same list. With 2 messages the
  // positions 0 and 1 are valid, while -1, 2 and 1 << 40 are turned away. Without a message source
  // the list is empty and no position passes.
  const std::vector<chatmodel::ChatMessage> messages =
      services_.messages ? services_.messages(chatId) : std::vector<chatmodel::ChatMessage>{};
  // A position the chat does not hold removes nothing.
  if (position < 0 || position >= static_cast<std::int64_t>(messages.size()) ||
      position > std::numeric_limits<int>::max()) {
    // Answers before returning, so a caller waiting on done is not left hanging.
    if (done) done(std::nullopt);
    return;
  }
  // The cast cannot lose digits, because positions above the int maximum were turned away before.
  // From here the coordinator holds done and has to answer.
  coordinator_.restoreCheckpoint(static_cast<int>(position), messages, chatId, std::move(done));
}

}  // namespace corvane::chatscreen
