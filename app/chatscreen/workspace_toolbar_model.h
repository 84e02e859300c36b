#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <optional>

#include "chatscreen/running_tasks.h"
#include "chatscreen/texts.h"
#include "chatscreen/toolbar_rules.h"
#include "chatscreen/workspace_port.h"

namespace corvane::chatscreen {

// The menu of the window's tracked runs. The owner calls refresh() when the
// run tracker or the chat titles change.
class RunningTasksMenuModel final : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the workspace")
  Q_PROPERTY(bool shown READ shown NOTIFY changed)
  Q_PROPERTY(QString label READ label NOTIFY changed)
  Q_PROPERTY(QString symbol READ symbol NOTIFY changed)
  Q_PROPERTY(int badge READ badge NOTIFY changed)
  Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)

 public:
  RunningTasksMenuModel(workspace::RunTracker& tracker, ChatTitleLookup titles, WorkspacePort& workspace,
                        TextLookup texts, QObject* parent = nullptr);

  void refresh();
  bool shown() const { return menu_.visible; }
  QString label() const;
  QString symbol() const;
  int badge() const { return menu_.badge; }
  // [{chatId, text}]
  QVariantList rows() const;
  const RunningTasksMenu& menu() const { return menu_; }

  // Shows the run's chat; a finished run leaves the menu.
  Q_INVOKABLE void choose(const QString& chatId);

 Q_SIGNALS:
  void changed();

 private:
  workspace::RunTracker& tracker_;
  ChatTitleLookup titles_;
  WorkspacePort& workspace_;
  TextLookup texts_;
  RunningTasksMenu menu_;
};

// The toolbar of the chat screen, the start view and the account screen.
// Without a chat only the running-tasks menu and the search button show.
class WorkspaceToolbarModel final : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the workspace")
  Q_PROPERTY(bool hasChat READ hasChat CONSTANT)
  Q_PROPERTY(bool hasPlace READ hasPlace NOTIFY placeChanged)
  Q_PROPERTY(QString placeTitle READ placeTitle NOTIFY placeChanged)
  Q_PROPERTY(QString placeSymbol READ placeSymbol NOTIFY placeChanged)
  Q_PROPERTY(QString placeTooltip READ placeTooltip NOTIFY placeChanged)
  Q_PROPERTY(QVariantList tabs READ tabs NOTIFY tabsChanged)
  Q_PROPERTY(QString searchText READ searchText CONSTANT)
  Q_PROPERTY(QString searchTooltip READ searchTooltip NOTIFY searchChanged)
  Q_PROPERTY(QObject* runningTasks READ runningTasks CONSTANT)
  Q_PROPERTY(QObject* modelPicker READ modelPicker NOTIFY modelPickerChanged)

 public:
  WorkspaceToolbarModel(std::optional<std::string> chatId, std::optional<std::string> folder, WorkspacePort& workspace,
                        QObject* runningTasks, TextLookup texts, QObject* parent = nullptr);

  bool hasChat() const { return chatId_.has_value(); }
  bool hasPlace() const { return hasChat() && folder_.has_value(); }
  QString placeTitle() const;
  QString placeSymbol() const;
  QString placeTooltip() const;
  // [{panel (raw value), title, symbol, on}]
  QVariantList tabs() const;
  QString searchText() const;
  QString searchTooltip() const;
  QObject* runningTasks() const { return runningTasks_; }
  // The chat's model picker (composer::ModelPickerModel); none without a
  // chat.
  QObject* modelPicker() const { return modelPicker_; }
  void setModelPicker(QObject* picker);
  // The shortcut that opens the command palette, as the menus bind it; the
  // search button's tooltip names it.
  void setSearchShortcut(std::string shortcut);

  // The chat's inspector state or project changed elsewhere.
  void refresh();
  Q_INVOKABLE void setTab(const QString& panel, bool on);
  Q_INVOKABLE void search() { workspace_.showCommandPalette(); }

 Q_SIGNALS:
  void placeChanged();
  void tabsChanged();
  void searchChanged();
  void modelPickerChanged();

 private:
  std::optional<std::string> chatId_;
  std::optional<std::string> folder_;
  WorkspacePort& workspace_;
  QObject* runningTasks_;
  QPointer<QObject> modelPicker_;
  std::string searchShortcut_;
  TextLookup texts_;
  PlaceLabel place_;
  workspace::InspectorState inspector_;
};

}  // namespace corvane::chatscreen
