#pragma once

#include <optional>
#include <string>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include "workspace/workspace_model.h"

#include "workspace/palette_search.h"

namespace corvane::workspace {


// The command palette of one presentation: the query, the matching chats
// and actions, the selection and running an item. A fresh one is made each
// time the palette opens. The items are recomputed from the workspace
// (chat list, destination, navigation, language) whenever those change.
class CommandPaletteModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(corvane::workspace::WorkspaceModel* workspace READ workspace WRITE setWorkspace NOTIFY workspaceChanged)
  Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
  Q_PROPERTY(QVariantList chats READ chatItems NOTIFY sectionsChanged)
  Q_PROPERTY(QVariantList actions READ actionItems NOTIFY sectionsChanged)
  Q_PROPERTY(bool actionsFirst READ actionsFirst NOTIFY sectionsChanged)
  Q_PROPERTY(QString selection READ selection WRITE setSelection NOTIFY selectionChanged)
  Q_PROPERTY(QString chatsEmptyText READ chatsEmptyText NOTIFY sectionsChanged)
  // Everything the list shows, in order: a "header" row per section, an
  // "empty" row for a section without items, then its "chat" or "action"
  // rows.
  Q_PROPERTY(QVariantList rows READ displayRows NOTIFY sectionsChanged)

 public:
  explicit CommandPaletteModel(QObject* parent = nullptr);

  WorkspaceModel* workspace() const { return workspace_.data(); }
  void setWorkspace(WorkspaceModel* workspace);
  QString query() const { return query_; }
  void setQuery(const QString& query);
  QString selection() const { return selection_; }
  void setSelection(const QString& id);

  const PaletteSections& sections() const noexcept { return sections_; }
  std::vector<PaletteAction> actionCatalogue() const;
  QVariantList chatItems() const;
  QVariantList actionItems() const;
  bool actionsFirst() const { return sections_.actionsFirst; }
  QString chatsEmptyText() const;
  QVariantList displayRows() const;

  // The palette came on screen: the first item is selected.
  Q_INVOKABLE void shown();
  Q_INVOKABLE void moveSelection(int step);
  // Return: the selected item, else the first; nothing without items.
  Q_INVOKABLE void submit();
  // A double-click on a row.
  Q_INVOKABLE void runItem(const QString& id);

 Q_SIGNALS:
  void workspaceChanged();
  void queryChanged();
  void sectionsChanged();
  void selectionChanged();
  // The palette closes itself first whenever an item runs.
  void dismissRequested();

 private:
  void recompute(bool resetSelection);
  void run(const PaletteItem& item);
  QVariantMap rowOf(const PaletteItem& item) const;

  QPointer<WorkspaceModel> workspace_;
  QString query_;
  QString selection_;
  PaletteSections sections_;
  int lastChatCount_ = -1;
};

}  // namespace corvane::workspace
