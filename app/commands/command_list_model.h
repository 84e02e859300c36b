#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include "corvane/agent/model/desktop_command.h"
#include "ui/map_list_model.h"

namespace corvane::chatrun {
class ChatRunCoordinator;
}

namespace corvane::commands_ui {

// Cards or rows of commands, each a map known by its "id": a new list
// changes them in place, so a card or row that stays keeps its delegate.
class CommandEntryList final : public app::MapListModel {
  Q_OBJECT

 public:
  using MapListModel::MapListModel;
  void assign(const QVariantList& entries);
  const QVariantList& entries() const { return rows_; }
};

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
  Q_PROPERTY(QObject* cards READ cardList CONSTANT)
  Q_PROPERTY(QObject* rows READ rowList CONSTANT)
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

  // The commands waiting for approval, oldest first, and every command,
  // newest first, as the maps the views show.
  QVariantList cards() const { return cards_.entries(); }
  QVariantList rows() const { return rows_.entries(); }
  QObject* cardList() { return &cards_; }
  QObject* rowList() { return &rows_; }
  int count() const { return static_cast<int>(rows_.entries().size()); }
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
  // A running local server's row: its address in the built-in browser,
  // beside the command's chat on the browser tab. Nothing for a command
  // without an address to open, or without the window's browser.
  Q_INVOKABLE void openInBrowser(const QString& id);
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
  CommandEntryList cards_;
  CommandEntryList rows_;
  QString folder_;
  bool panelOpen_ = false;
};

}  // namespace corvane::commands_ui
