#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QPointer>

#include "composer/model_controls.h"

namespace corvane::chatrun {
class ChatRunCoordinator;
}
namespace corvane::workspace {
class WorkspaceModel;
}

namespace corvane::chatscreen {

// The composer's model picker and run controls over the window: the chat's
// model and its choice from the workspace, the local and cloud models it
// knows, the catalogue's effort levels and the coordinator's plan-mode
// keys. Every control model of the window listens to `changed` and reads
// again (a choice made, the local models or offline mode changed).
class WorkspaceComposerControls final : public QObject, public composer::ComposerControlsHost {
  Q_OBJECT

 public:
  // The effort levels the catalogue has for a model (none for a local one).
  using ReasoningOptions = std::function<std::vector<std::string>(const chatmodel::DesktopModel&)>;

  // Both must outlive the adapter; the workspace is attached later.
  WorkspaceComposerControls(chatrun::ChatRunCoordinator& coordinator, ReasoningOptions reasoningOptions,
                            QObject* parent = nullptr);

  // Follows the workspace's models and offline mode from now on.
  void attach(workspace::WorkspaceModel& workspace);
  // Where the user's interface mode is read; unset, the workspace user's.
  void setInterfaceModeSource(std::function<std::string()> source) { interfaceModeSource_ = std::move(source); }
  // The interface mode changed: the controls read again.
  void interfaceModeChanged() { Q_EMIT changed(); }
  // This installation's own backend answers the cloud models' requests
  // with a model of the local server (the picker says which).
  void setCloudModelsAnsweredLocally(bool locally) { cloudAnsweredLocally_ = locally; }

  std::optional<chatmodel::DesktopModel> model(const std::optional<std::string>& chatId) const override;
  void chooseModel(const chatmodel::DesktopModel& model, const std::optional<std::string>& chatId) override;
  std::vector<chatmodel::DesktopModel> localModels() const override;
  bool localServerConnected() const override;
  std::vector<chatmodel::DesktopModel> cloudModels() const override;
  bool offlineMode() const override;
  void refreshLocalModels() override;
  std::vector<std::string> reasoningOptions(const chatmodel::DesktopModel& model) const override;
  bool planMode(const std::string& key) const override;
  void setPlanMode(const std::string& key, bool on) override;
  std::string interfaceMode() const override;
  std::optional<std::string> cloudModelsAnsweredBy() const override;

  // The plan mode chosen on the start screen goes with the chat made there.
  void carryNewChatPlanMode(const std::string& chatId);

 Q_SIGNALS:
  void changed();

 private:
  chatrun::ChatRunCoordinator& coordinator_;
  ReasoningOptions reasoningOptions_;
  QPointer<workspace::WorkspaceModel> workspace_;
  std::function<std::string()> interfaceModeSource_;
  bool cloudAnsweredLocally_ = false;
};

}  // namespace corvane::chatscreen
