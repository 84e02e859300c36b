/*
 * Keeps snapshots of the running-tasks menu and of the toolbar's place label and inspector state,
 * and turns them into strings and variant lists for QML. Each refresh() computes the values anew
 * from the tracker or the workspace port and signals only when they differ from the snapshot. User
 * actions write to the port or the tracker first and then call refresh(), so the view learns of
 * them by the same path as of outside changes.
 */
#include "chatscreen/workspace_toolbar_model.h"

#include <QVariantMap>

#include "chatmodel/notifying_property.h"
#include "ui/qt_conversions.h"

namespace corvane::chatscreen {

// The body reads titles_ and texts_ because the parameters have been moved from by then. No signal
// is needed, as nobody can be connected yet.
RunningTasksMenuModel::RunningTasksMenuModel(workspace::RunTracker& tracker, ChatTitleLookup titles,
                                             WorkspacePort& workspace, TextLookup texts, QObject* parent)
    : QObject(parent), tracker_(tracker), titles_(std::move(titles)), workspace_(workspace), texts_(std::move(texts)) {
  menu_ = runningTasksMenu(tracker_, titles_, texts_);
}

void RunningTasksMenuModel::refresh() {
  if (chatmodel::assignIfChanged(menu_, runningTasksMenu(tracker_, titles_, texts_))) emit changed();
}

QString RunningTasksMenuModel::label() const { return app::toQString(menu_.label); }
QString RunningTasksMenuModel::symbol() const { return app::toQString(menu_.symbol); }

QVariantList RunningTasksMenuModel::rows() const {
  QVariantList out;
  for (const auto& row : menu_.rows) {
    out.push_back(QVariantMap{{"chatId", app::toQString(row.chatId)}, {"text", app::toQString(row.text)}});
  }
  return out;
}

void RunningTasksMenuModel::choose(const QString& chatId) {
  const std::string id = app::toStdString(chatId);
  // The finished run is cleared after its chat opens, and refresh() then drops the row at once
  // instead of waiting for the owner's call.
  workspace_.openChat(id);
  tracker_.clearFinished(id);
  refresh();
}

WorkspaceToolbarModel::WorkspaceToolbarModel(std::optional<std::string> chatId, std::optional<std::string> folder,
                                             WorkspacePort& workspace, QObject* runningTasks, TextLookup texts,
                                             QObject* parent)
    : QObject(parent),
      chatId_(std::move(chatId)),
      folder_(std::move(folder)),
      workspace_(workspace),
      runningTasks_(runningTasks),
      texts_(std::move(texts)) {
  refresh();
}

void WorkspaceToolbarModel::refresh() {
  // Without a chat the place and the inspector state keep their defaults, and the port is not
  // asked.
  if (!chatId_) return;
  if (folder_) {
    if (chatmodel::assignIfChanged(place_, placeLabel(*folder_, workspace_.projectName(*chatId_), texts_))) {
      emit placeChanged();
    }
  }
  if (chatmodel::assignIfChanged(inspector_, workspace_.inspectorState(*chatId_))) emit tabsChanged();
}

QString WorkspaceToolbarModel::placeTitle() const { return app::toQString(place_.title); }
QString WorkspaceToolbarModel::placeSymbol() const { return app::toQString(place_.symbol); }
QString WorkspaceToolbarModel::placeTooltip() const { return app::toQString(place_.tooltip); }

QVariantList WorkspaceToolbarModel::tabs() const {
  QVariantList out;
  if (!chatId_) return out;
  // Each row carries the panel's raw value, which the view hands back to setTab() to be parsed
  // there.
  for (const auto& tab : inspectorTabs()) {
    out.push_back(QVariantMap{{"panel", app::toQString(workspace::rawValue(tab.panel))},
                              {"title", app::toQString(textFor(texts_, tab.titleKey))},
                              {"symbol", app::toQString(tab.symbol)},
                              {"on", inspectorTabOn(inspector_, tab.panel)}});
  }
  return out;
}

QString WorkspaceToolbarModel::searchText() const {
  return app::toQString(textFor(texts_, "DESKTOP_PARITY_POLISH.SEARCH_BUTTON_LABEL"));
}

QString WorkspaceToolbarModel::searchTooltip() const {
  return app::toQString(textFor(texts_, "DESKTOP_PARITY_POLISH.SEARCH_BUTTON_TOOLTIP", {{"shortcut", searchShortcut_}}));
}

void WorkspaceToolbarModel::setSearchShortcut(std::string shortcut) {
  if (shortcut == searchShortcut_) return;
  searchShortcut_ = std::move(shortcut);
  emit searchChanged();
}

void WorkspaceToolbarModel::setModelPicker(QObject* picker) {
  // The picker is held by a QPointer, so the toolbar does not own it and reads null once it is
  // destroyed.
  if (!hasChat() || modelPicker_ == picker) return;
  modelPicker_ = picker;
  emit modelPickerChanged();
}

void WorkspaceToolbarModel::setTab(const QString& panel, bool on) {
  if (!chatId_) return;
  const auto parsed = workspace::inspectorPanelFromRaw(app::toStdString(panel));
  if (!parsed) return;
  // The new state is worked out from the snapshot, then read back through refresh(), so the tabs
  // show what the port holds and not what was asked for. An unknown panel name has already
  // returned above.
  workspace_.setInspectorState(toggledInspector(inspector_, *parsed, on), *chatId_);
  refresh();
}

}  // namespace corvane::chatscreen
