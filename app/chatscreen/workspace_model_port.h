#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QString>

#include "chatmodel/chat_message.h"
#include "chatscreen/texts.h"
#include "chatscreen/workspace_port.h"
#include "corvane/agent/runtime/account_scope.h"

namespace corvane::agent {
class RuntimeStore;
}
namespace corvane::chatrun {
class ChatRunCoordinator;
}
namespace corvane::workspace {
class WorkspaceModel;
}

namespace corvane::chatscreen {

// The toolbar's, the editors' and the dialogs' road to the window's
// workspace model and run coordinator. Lives on the GUI thread; until
// attach() it holds no workspace and every call does nothing (a goal is
// then refused).
class WorkspaceModelPort final : public QObject, public WorkspacePort {
  Q_OBJECT

 public:
  struct Services {
    agent::RuntimeStore* runtime = nullptr;  // goals and projects; may be null
    agent::AccountScope scope;
    TextLookup texts;
    // The records of a chat as its page shows them (restore reads them).
    std::function<std::vector<chatmodel::ChatMessage>(const std::string& chatId)> messages;
  };

  // `coordinator` must outlive the port.
  WorkspaceModelPort(chatrun::ChatRunCoordinator& coordinator, Services services, QObject* parent = nullptr);

  // The workspace must outlive the port.
  void attach(workspace::WorkspaceModel* workspace) { workspace_ = workspace; }

  void executePlan(const agent::AgentPlan& plan, const std::string& chatId) override;
  void discussPlan(const std::string& chatId) override;
  void focusComposer() override;
  StoredGoal storeGoal(const std::string& chatId, const std::string& text, const std::vector<GoalCriterion>& criteria,
                       std::optional<GoalStatus> requested) override;
  void setGoalStatus(GoalStatus status, const std::string& chatId) override;
  void clearGoal(const std::string& chatId) override;
  workspace::InspectorState inspectorState(const std::string& chatId) const override;
  void setInspectorState(const workspace::InspectorState& state, const std::string& chatId) override;
  std::optional<std::string> projectName(const std::string& chatId) const override;
  void showCommandPalette() override;
  void openChat(const std::string& chatId) override;
  void approveStepLimit(const std::string& chatId) override;
  void declineStepLimit(const std::string& chatId) override;
  void restore(std::int64_t position, const std::string& chatId,
               std::function<void(std::optional<std::string>)> done) override;

 Q_SIGNALS:
  // The chat's goal was stored, paused, resumed or cleared here.
  void goalChanged(const QString& chatId);
  // The chat's inspector state was set here.
  void inspectorChanged(const QString& chatId);

 private:
  chatrun::ChatRunCoordinator& coordinator_;
  Services services_;
  workspace::WorkspaceModel* workspace_ = nullptr;
};

}  // namespace corvane::chatscreen
