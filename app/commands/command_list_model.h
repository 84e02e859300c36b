#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include "corvane/agent/model/desktop_command.h"

namespace corvane::chatrun {
class ChatRunCoordinator;
}

namespace corvane::commands_ui {

// The local commands of one chat as the approval cards and the commands
// panel show them: the commands waiting for approval (oldest first) and
// every command newest first, each with its texts resolved. Follows the
// run coordinator's command list; the decisions and stops go back to it.
// Made by the views with the window's coordinator and the chat's id.
class CommandListModel : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(CommandList)
  Q_PROPERTY(QObject* coordinator READ coordinatorObject WRITE setCoordinatorObject NOTIFY coordinatorChanged)
  Q_PROPERTY(QString chatId READ chatId WRITE setChatId NOTIFY chatIdChanged)
  Q_PROPERTY(QVariantList cards READ cards NOTIFY commandsChanged)
  Q_PROPERTY(QVariantList rows READ rows NOTIFY commandsChanged)
  Q_PROPERTY(int count READ count NOTIFY commandsChanged)
  Q_PROPERTY(QString folder READ folder NOTIFY commandsChanged)
  Q_PROPERTY(bool panelOpen READ panelOpen WRITE setPanelOpen NOTIFY panelOpenChanged)
  Q_PROPERTY(QString panelTitle READ panelTitle NOTIFY coordinatorChanged)
  Q_PROPERTY(QString emptyText READ emptyText NOTIFY coordinatorChanged)

 public:
  explicit CommandListModel(QObject* parent = nullptr);

  QObject* coordinatorObject() const;
  void setCoordinatorObject(QObject* coordinator);
  void setCoordinator(chatrun::ChatRunCoordinator* coordinator);
  QString chatId() const { return chatId_; }
  void setChatId(const QString& chatId);

  QVariantList cards() const { return cards_; }
  QVariantList rows() const { return rows_; }
  int count() const { return rows_.size(); }
  // The folder of the chat's newest command, else the default work folder.
  QString folder() const { return folder_; }
  bool panelOpen() const { return panelOpen_; }
  void setPanelOpen(bool open);
  QString panelTitle() const;
  QString emptyText() const;

  // The user's decision on a card: `remember` is "", "exact", "prefix",
  // "sandbox_auto" or "trust_project".
  Q_INVOKABLE void decide(const QString& id, bool approved, const QString& remember = {});
  Q_INVOKABLE void stop(const QString& id);
  Q_INVOKABLE void openPanel() { setPanelOpen(true); }

 Q_SIGNALS:
  void coordinatorChanged();
  void chatIdChanged();
  void commandsChanged();
  void panelOpenChanged();

 private:
  void reload();
  const agent::DesktopCommand* find(const QString& id) const;

  QPointer<chatrun::ChatRunCoordinator> coordinator_;
  QMetaObject::Connection connection_;
  QString chatId_;
  std::vector<agent::DesktopCommand> commands_;
  QVariantList cards_;
  QVariantList rows_;
  QString folder_;
  bool panelOpen_ = false;
};

}  // namespace corvane::commands_ui
