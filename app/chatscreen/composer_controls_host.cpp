/*
 * Answers the composer's model picker and run controls from the workspace and from the
 * coordinator's set of plan-mode keys, which is changed in place. Until attach has run, and again
 * once the workspace is destroyed, the reads that need it fall back to no model, empty lists or
 * false. Changes are announced through the one signal changed, which carries no data, so listeners
 * read the values again.
 */
#include "chatscreen/composer_controls_host.h"

#include "chatrun/chat_run_coordinator.h"
#include "corvane/foundation/local_handlers.h"

#include "workspace/workspace_model.h"

namespace corvane::chatscreen {

WorkspaceComposerControls::WorkspaceComposerControls(chatrun::ChatRunCoordinator& coordinator,
                                                     ReasoningOptions reasoningOptions, QObject* parent)
    : QObject(parent), coordinator_(coordinator), reasoningOptions_(std::move(reasoningOptions)) {}

// The closing signal makes controls that were built earlier, and so read the fallbacks, read again
// with the workspace in place.
void WorkspaceComposerControls::attach(workspace::WorkspaceModel& workspace) {
  workspace_ = &workspace;
  connect(&workspace, &workspace::WorkspaceModel::localModelsChanged, this, &WorkspaceComposerControls::changed);
  connect(&workspace, &workspace::WorkspaceModel::offlineModeChanged, this, &WorkspaceComposerControls::changed);
  Q_EMIT changed();
}

std::optional<chatmodel::DesktopModel> WorkspaceComposerControls::model(const std::optional<std::string>& chatId) const {
  return workspace_ ? workspace_->model(chatId) : std::nullopt;
}

void WorkspaceComposerControls::chooseModel(const chatmodel::DesktopModel& model,
                                            const std::optional<std::string>& chatId) {
  if (!workspace_) return;
  workspace_->setModelChoice(model, chatId);
  // Emitted here because attach listens only for the local models and the offline mode, not for a
  // model choice. Without a workspace the choice is dropped silently.
  Q_EMIT changed();
}

std::vector<chatmodel::DesktopModel> WorkspaceComposerControls::localModels() const {
  return workspace_ ? workspace_->localModels() : std::vector<chatmodel::DesktopModel>{};
}

// Unset means that the cloud models are not answered locally. An empty string means that they are,
// but that no preferred model was found among the local names, so callers must keep the two apart.
std::optional<std::string> WorkspaceComposerControls::cloudModelsAnsweredBy() const {
  if (!cloudAnsweredLocally_) return std::nullopt;
  std::vector<std::string> names;
  for (const auto& local : localModels()) names.push_back(local.identifier);
  return foundation::preferredLocalModel(names).value_or(std::string());
}

bool WorkspaceComposerControls::localServerConnected() const { return workspace_ && workspace_->ollamaConnected(); }

std::vector<chatmodel::DesktopModel> WorkspaceComposerControls::cloudModels() const {
  return workspace_ ? workspace_->user().cloudModels : std::vector<chatmodel::DesktopModel>{};
}

bool WorkspaceComposerControls::offlineMode() const { return workspace_ && workspace_->offlineMode(); }

void WorkspaceComposerControls::refreshLocalModels() {
  // The answer comes back through localModelsChanged.
  if (workspace_) workspace_->refreshLocalModels();
}

std::vector<std::string> WorkspaceComposerControls::reasoningOptions(const chatmodel::DesktopModel& model) const {
  // Calling an empty std::function throws, so a missing source gives no levels, just as a local
  // model does.
  if (model.isLocal || !reasoningOptions_) return {};
  return reasoningOptions_(model);
}

bool WorkspaceComposerControls::planMode(const std::string& key) const {
  return coordinator_.planMode().contains(key);
}

void WorkspaceComposerControls::setPlanMode(const std::string& key, bool on) {
  auto& keys = coordinator_.planMode();
  // Both branches tell whether the set really changed: turning plan mode on twice for one key
  // signals once.
  const bool changedNow = on ? keys.insert(key).second : keys.erase(key) > 0;
  if (changedNow) Q_EMIT changed();
}

std::string WorkspaceComposerControls::interfaceMode() const {
  // A source that was set wins over the workspace user; "advanced" is used only when there is
  // neither.
  if (interfaceModeSource_) return interfaceModeSource_();
  return workspace_ ? workspace_->user().interfaceMode : std::string("advanced");
}

void WorkspaceComposerControls::carryNewChatPlanMode(const std::string& chatId) {
  auto& keys = coordinator_.planMode();
  // Erasing the key used for no chat both tests and clears the start screen's choice. When it was
  // off, the chat gets no key; when it was on, the next new chat starts with it off again.
  if (keys.erase(composer::planModeKey(std::nullopt)) == 0) return;
  keys.insert(chatId);
  Q_EMIT changed();
}

}  // namespace corvane::chatscreen
