#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include "sidebar/sidebar_services.h"
#include "sidebar/sidebar_texts.h"
#include "ui/map_list_model.h"
#include "workspace/chat_row_list.h"
#include "workspace/chat_summary.h"
#include "workspace/workspace_model.h"

namespace corvane::sidebar {

// The left column's model, one per sidebar view (its state lives as long as
// the view and is never stored): the chat rows with folding and "show more"
// per group, the selection rules, the rename and delete dialogs the row menu
// opens, the row menu's actions, the offline switch's state, and the
// profile and help menus of the footer.
//
// The rows are one flat list (ChatRowList) so the list view makes only the
// rows in sight: per group a heading ("row": "heading"), then either the
// note that it has no chats ("row": "note"), its shown chats ("row" absent:
// the chat rows the workspace lists), and a "show more/less" row ("row":
// "more") when it has more than kShownChats chats. A folded group has its
// heading only.
// The destinations the sidebar lists (the workspace's navigation entries),
// each known by its destination and payload: a change that adds or takes
// away entries (closed mode's first answer, for one) makes and removes only
// theirs, and the entries that stay keep their delegates. A change that
// leaves them as they were tells the views nothing.
class NavigationRows final : public app::MapListModel {
  Q_OBJECT

 public:
  using MapListModel::MapListModel;
  void assign(const QVariantList& rows);
  const QVariantList& rows() const { return rows_; }
};

class SidebarModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QObject* workspace READ workspaceObject WRITE setWorkspaceObject NOTIFY workspaceChanged)
  // Changes when the texts change (a new workspace): views that look texts
  // up through text() read it so their bindings follow.
  Q_PROPERTY(int textsRevision READ textsRevision NOTIFY workspaceChanged)
  Q_PROPERTY(QAbstractListModel* rows READ rows CONSTANT)
  Q_PROPERTY(QAbstractListModel* navigation READ navigation CONSTANT)
  Q_PROPERTY(int rowCount READ rowCount NOTIFY rowsChanged)
  Q_PROPERTY(bool showsEmpty READ showsEmpty NOTIFY rowsChanged)
  Q_PROPERTY(QString productName READ productName NOTIFY workspaceChanged)
  Q_PROPERTY(QVariantList projects READ projectList NOTIFY projectsChanged)
  // The rename alert and the delete confirmation.
  Q_PROPERTY(bool renaming READ renaming NOTIFY dialogsChanged)
  Q_PROPERTY(QString newTitle READ newTitle WRITE setNewTitle NOTIFY newTitleChanged)
  Q_PROPERTY(bool deleting READ deleting NOTIFY dialogsChanged)
  Q_PROPERTY(QString deleteMessage READ deleteMessage NOTIFY dialogsChanged)
  // The offline switch.
  Q_PROPERTY(bool offlineToggleEnabled READ offlineToggleEnabled NOTIFY offlineChanged)
  Q_PROPERTY(QString offlineTooltip READ offlineTooltip NOTIFY offlineChanged)
  // The profile menu.
  Q_PROPERTY(QString profileLabel READ profileLabel NOTIFY servicesChanged)
  Q_PROPERTY(QString email READ email NOTIFY servicesChanged)
  Q_PROPERTY(QString tenantTitle READ tenantTitle NOTIFY servicesChanged)
  Q_PROPERTY(QVariantList schools READ schoolList NOTIFY servicesChanged)
  // The key of the title of the schools' menu (locations outside the school edition).
  Q_PROPERTY(QString schoolsTitleKey READ schoolsTitleKey CONSTANT)
  Q_PROPERTY(QString activeSchool READ activeSchool NOTIFY servicesChanged)
  Q_PROPERTY(bool offersGroupSelection READ offersGroupSelection NOTIFY workspaceChanged)
  Q_PROPERTY(QString versionText READ versionText NOTIFY servicesChanged)
  Q_PROPERTY(QString appearance READ appearance WRITE setAppearance NOTIFY appearanceChanged)
  Q_PROPERTY(QVariantList themes READ themeList NOTIFY servicesChanged)
  Q_PROPERTY(QString language READ language WRITE setLanguage NOTIFY languageChanged)
  Q_PROPERTY(QVariantList languages READ languageList NOTIFY servicesChanged)
  // The help menu: {"key", "text"} per entry, a separator as {"key": ""}.
  Q_PROPERTY(QVariantList helpItems READ helpItems NOTIFY helpChanged)

 public:
  static constexpr int kShownChats = 6;

  explicit SidebarModel(QObject* parent = nullptr);
  ~SidebarModel() override;

  workspace::WorkspaceModel* workspace() const { return workspace_; }
  QObject* workspaceObject() const { return workspace_; }
  int textsRevision() const noexcept { return textsRevision_; }
  void setWorkspaceObject(QObject* workspace) { setWorkspace(qobject_cast<workspace::WorkspaceModel*>(workspace)); }
  void setWorkspace(workspace::WorkspaceModel* workspace);
  workspace::ChatRowList* rows() noexcept { return rows_; }
  QVariantList rowList() const { return rows_->rows(); }
  int rowCount() const { return static_cast<int>(rows_->rows().size()); }
  NavigationRows* navigation() noexcept { return navigation_; }
  bool showsEmpty() const;
  QString productName() const;
  QVariantList projectList() const;

  // What the list's selection does: a new chat focuses the composer, a chat
  // drops its finished run; none is ignored.
  Q_INVOKABLE void select(const QString& destination, const QString& payload = {});
  Q_INVOKABLE void toggleFolded(const QString& groupId);
  Q_INVOKABLE void toggleExpanded(const QString& groupId);
  bool isFolded(const std::string& groupId) const { return folded_.contains(groupId); }
  bool isExpanded(const std::string& groupId) const { return expanded_.contains(groupId); }
  // The header's button: a new chat in the group's project or folder.
  Q_INVOKABLE void startChatInGroup(const QString& groupId);

  // The row menu.
  Q_INVOKABLE void beginRename(const QString& chatId);
  Q_INVOKABLE void saveRename();
  Q_INVOKABLE void cancelRename();
  Q_INVOKABLE void beginDelete(const QString& chatId);
  Q_INVOKABLE void confirmDelete();
  Q_INVOKABLE void cancelDelete();
  Q_INVOKABLE void setPinned(const QString& chatId, bool pinned);
  Q_INVOKABLE void archive(const QString& chatId);
  // An empty project id moves the chat out of any project.
  Q_INVOKABLE void moveChat(const QString& chatId, const QString& projectId);
  // The menu's items for the chat, top to bottom: {"key", "text"}, the move
  // submenu as {"key": "move"}, a divider as {"key": ""}.
  Q_INVOKABLE QVariantList menuItems(const QString& chatId) const;

  bool renaming() const { return renaming_.has_value(); }
  const std::optional<workspace::ChatSummary>& renamingChat() const { return renaming_; }
  QString newTitle() const { return newTitle_; }
  void setNewTitle(const QString& title);
  bool deleting() const { return deleting_.has_value(); }
  QString deleteMessage() const;

  bool offlineToggleEnabled() const;
  QString offlineTooltip() const;
  // The reason the switch cannot be turned on, when there is one.
  std::optional<std::string> offlineDisabledReason() const;

  // The profile menu.
  QString profileLabel() const;
  QString email() const { return QString::fromStdString(services_.email); }
  QString tenantTitle() const { return QString::fromStdString(services_.tenantTitle); }
  QVariantList schoolList() const;
  QString schoolsTitleKey() const;
  QString activeSchool() const { return QString::fromStdString(services_.activeSchool); }
  bool offersGroupSelection() const;
  QString versionText() const;
  QString appearance() const;
  void setAppearance(const QString& value);
  QVariantList themeList() const;
  QString language() const;
  void setLanguage(const QString& code);
  QVariantList languageList() const;
  Q_INVOKABLE void openAccount();
  Q_INVOKABLE void openPreferences();
  Q_INVOKABLE void selectGroups();
  Q_INVOKABLE void selectSchool(const QString& schoolId);
  Q_INVOKABLE void signOut();

  // The help menu.
  QVariantList helpItems() const;
  Q_INVOKABLE void chooseHelp(const QString& key);
  // The edition's manual: its site's origin and "/docs/intro".
  static std::string manualAddress(foundation::DesktopBrand edition);

  void setServices(SidebarServices services);
  Q_INVOKABLE QString text(const QString& key, const QVariantMap& params = {}) const;
  // The icon map's symbol that draws a symbol of the sidebar (the map knows
  // some of them under a neighbouring name); others unchanged.
  Q_INVOKABLE static QString icon(const QString& symbol);

 Q_SIGNALS:
  void workspaceChanged();
  void rowsChanged();
  void projectsChanged();
  void dialogsChanged();
  void newTitleChanged();
  void offlineChanged();
  void servicesChanged();
  void appearanceChanged();
  void languageChanged();
  void helpChanged();

 private:
  void rebuild();
  void followNavigation();
  // Reads the names of the user's schools not cached yet, one after
  // another on a thread of its own; each name lands in `schoolNames_` as it
  // comes (a failed read gives the id). Only for two schools or more.
  void loadSchoolNames();
  std::optional<workspace::ChatSummary> chat(const QString& chatId) const;
  std::string say(std::string_view key, const foundation::TextParams& params = {}) const;

  // Cleared when the workspace goes.
  workspace::WorkspaceModel* workspace_ = nullptr;
  QMetaObject::Connection workspaceGone_;
  workspace::ChatRowList* rows_;
  NavigationRows* navigation_;
  std::set<std::string, std::less<>> folded_;
  std::set<std::string, std::less<>> expanded_;
  std::optional<workspace::ChatSummary> renaming_;
  QString newTitle_;
  std::optional<workspace::ChatSummary> deleting_;
  SidebarServices services_;
  std::map<std::string, std::string, std::less<>> schoolNames_;
  // Declared after what its results touch; joined (and stopped) first.
  std::jthread schoolReader_;
  SidebarTexts texts_;
  int textsRevision_ = 0;
  QList<QMetaObject::Connection> connections_;
};

}  // namespace corvane::sidebar
