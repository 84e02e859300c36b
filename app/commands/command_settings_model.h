#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include "commands/command_display.h"
#include "corvane/agent/environment/command_admin_policy.h"
#include "corvane/agent/runtime/account_scope.h"
#include "corvane/commands/command_manager.h"

namespace corvane::chatrun {
class ChatRunCoordinator;
}

namespace corvane::commands_ui {

// What the command safety settings work through.
struct CommandSettingsAccess {
  commands::CommandManager* manager = nullptr;
  agent::RuntimeStore* store = nullptr;
  std::function<agent::AccountScope()> scope;
  std::function<agent::CommandAdminPolicy()> policy;
  TextFunction text;
};

// The command safety settings of one work folder: approval mode, sandbox,
// network, package installs and the saved rules, loaded from the command
// manager and saved one field at a time, within what the organisation and
// the device allow. Each load, save and removal runs on a thread of the
// model; an answer for a folder the model no longer shows is dropped.
class CommandSettingsModel : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(CommandSettings)
  Q_PROPERTY(QObject* coordinator READ coordinatorObject WRITE setCoordinatorObject NOTIFY textsChanged)
  Q_PROPERTY(QString folder READ folder WRITE setFolder NOTIFY folderChanged)
  Q_PROPERTY(bool hasFolder READ hasFolder NOTIFY folderChanged)
  Q_PROPERTY(bool enabled READ enabled NOTIFY changed)
  Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
  Q_PROPERTY(QString mode READ mode NOTIFY changed)
  Q_PROPERTY(QVariantList modes READ modes NOTIFY changed)
  Q_PROPERTY(bool useSandbox READ useSandbox NOTIFY changed)
  Q_PROPERTY(bool allowNetwork READ allowNetwork NOTIFY changed)
  Q_PROPERTY(bool allowPackageInstalls READ allowPackageInstalls NOTIFY changed)
  Q_PROPERTY(bool sandboxToggleEnabled READ sandboxToggleEnabled NOTIFY changed)
  Q_PROPERTY(bool networkToggleEnabled READ networkToggleEnabled NOTIFY changed)
  Q_PROPERTY(bool packageToggleEnabled READ packageToggleEnabled NOTIFY changed)
  Q_PROPERTY(QVariantList rules READ rules NOTIFY changed)
  Q_PROPERTY(QString error READ error NOTIFY changed)
  Q_PROPERTY(QVariantMap texts READ texts NOTIFY textsChanged)

 public:
  explicit CommandSettingsModel(QObject* parent = nullptr);
  ~CommandSettingsModel() override;

  QObject* coordinatorObject() const;
  void setCoordinatorObject(QObject* coordinator);
  void setAccess(CommandSettingsAccess access);

  QString folder() const { return folder_; }
  void setFolder(const QString& folder);
  bool hasFolder() const { return !folder_.isEmpty(); }
  bool enabled() const { return policy().enabled; }
  bool loaded() const { return settings_.has_value(); }
  QString mode() const;
  QVariantList modes() const;
  bool useSandbox() const { return settings_ && settings_->useSandbox; }
  bool allowNetwork() const { return settings_ && settings_->allowNetwork; }
  bool allowPackageInstalls() const { return settings_ && settings_->allowPackageInstalls; }
  bool sandboxToggleEnabled() const { return sandboxAvailable(); }
  bool networkToggleEnabled() const { return useSandbox(); }
  bool packageToggleEnabled() const { return policy().autoRunAllowed && sandboxAvailable(); }
  QVariantList rules() const;
  QString error() const { return error_; }
  QVariantMap texts() const;

  Q_INVOKABLE void load();
  Q_INVOKABLE void setMode(const QString& mode);
  Q_INVOKABLE void setUseSandbox(bool on);
  Q_INVOKABLE void setAllowNetwork(bool on);
  Q_INVOKABLE void setAllowPackageInstalls(bool on);
  Q_INVOKABLE void removeRule(const QString& id);

  // Waits for the model's operations under way (tests).
  void waitForWork();

 Q_SIGNALS:
  void folderChanged();
  void changed();
  void textsChanged();

 private:
  enum class Operation { load, save, remove };
  using Work = std::function<commands::CommandManager::FolderSettings(const CommandSettingsAccess&, const std::string&)>;
  void start(Operation operation, Work work);
  void finished(Operation operation, const std::string& folder,
                std::optional<commands::CommandManager::FolderSettings> result);
  void save(commands::CommandSettingsPatch patch);
  agent::CommandAdminPolicy policy() const;
  bool sandboxAvailable() const { return sandbox_ && sandbox_->available; }
  std::string text(std::string_view key, const foundation::TextParams& params = {}) const;

  QPointer<chatrun::ChatRunCoordinator> coordinator_;
  CommandSettingsAccess access_;
  QString folder_;
  std::optional<agent::CommandWorkspaceSettings> settings_;
  std::optional<agent::SandboxInfo> sandbox_;
  QString error_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  // Declared last: joined before anything they report to goes.
  std::vector<std::jthread> work_;
};

}  // namespace corvane::commands_ui
