/*
 * Keeps the palette's query, selection and item sections in step with a workspace, and carries out
 * the chosen item on it. Workspace signals, language changes and typing all lead to recompute,
 * which rebuilds the sections that the row getters, selection moves and submission then read.
 * Running an item asks for dismissal first and then acts on the workspace. The workspace is held
 * weakly, so methods fetch the pointer anew and handle null.
 */
#include "workspace/command_palette_model.h"

#include "corvane/core/relative_date.h"
#include "ui/l10n_bridge.h"
#include "ui/qt_conversions.h"
#include "workspace/workspace_model.h"

namespace corvane::workspace {

using app::toQString;
using app::toStdString;

CommandPaletteModel::CommandPaletteModel(QObject* parent) : QObject(parent) {}

void CommandPaletteModel::setWorkspace(WorkspaceModel* workspace) {
  if (workspace_ == workspace) return;
  if (workspace_) disconnect(workspace_, nullptr, this, nullptr);
  workspace_ = workspace;
  if (workspace_) {
    connect(workspace->chats(), &ChatListStore::chatsChanged, this, [this] {
      // A new number of chats resets the selection, but only while nothing
      // is typed: the user's place in a filtered list stays.
      WorkspaceModel* const ws = workspace_.data();
      const int count = ws ? ws->chats()->count() : 0;
      // Compare before recompute, which overwrites lastChatCount_; afterwards the two counts would
      // be equal and the selection would never reset. The initial -1 differs from any real count.
      const bool reset = query_.isEmpty() && count != lastChatCount_;
      recompute(reset);
    });
    connect(workspace, &WorkspaceModel::destinationChanged, this, [this] { recompute(false); });
    connect(workspace, &WorkspaceModel::navigationChanged, this, [this] { recompute(false); });
  }
  // Labels and dates follow the interface language while the palette is open.
  if (app::L10nBridge* const bridge = app::L10nBridge::instance()) {
    // The bridge is shared and outlives a change of workspace, so the earlier connection is
    // dropped first. Otherwise each new workspace would add one more recompute per language
    // change.
    disconnect(bridge, nullptr, this, nullptr);
    connect(bridge, &app::L10nBridge::languageChanged, this, [this] { recompute(false); });
  }
  emit workspaceChanged();
  recompute(false);
}

void CommandPaletteModel::setQuery(const QString& query) {
  if (query_ == query) return;
  query_ = query;
  emit queryChanged();
  // Typing selects the first match again, since the old selection may no longer be in the filtered
  // list.
  recompute(true);
}

void CommandPaletteModel::setSelection(const QString& id) {
  if (selection_ == id) return;
  selection_ = id;
  emit selectionChanged();
}

// The catalogue is built anew on each call because it depends on the current destination, the
// visible navigation and the interface texts. Without a workspace there are no actions.
std::vector<PaletteAction> CommandPaletteModel::actionCatalogue() const {
  WorkspaceModel* const ws = workspace_.data();
  if (!ws) return {};
  const auto& texts = ws->texts();
  return paletteActions(ws->destination(), ws->visibleNavigation(), texts.text, texts.hasText);
}

// Rebuilds the sections and announces them even when nothing changed. With resetSelection false
// the selected id is kept as it is, even if its item has gone from the new sections.
void CommandPaletteModel::recompute(bool resetSelection) {
  if (WorkspaceModel* const ws = workspace_.data()) {
    lastChatCount_ = ws->chats()->count();
    sections_ = paletteSections(toStdString(query_), ws->chats()->chats(), actionCatalogue());
  } else {
    sections_ = {};
  }
  emit sectionsChanged();
  // The selection changes after sectionsChanged, so a view already has the new rows when the new
  // id arrives. Without items the selection becomes empty.
  if (resetSelection) setSelection(sections_.ordered.empty() ? QString() : toQString(sections_.ordered.front().id()));
}

void CommandPaletteModel::shown() { recompute(true); }

void CommandPaletteModel::moveSelection(int step) {
  std::optional<std::string> current;
  if (!selection_.isEmpty()) current = toStdString(selection_);
  // Only the sign of step counts: 3 moves by +1, while 0 and negative values move by -1. An empty
  // selection is passed on as no current item, and a result of none leaves the selection alone.
  if (auto next = movedSelection(current, step > 0 ? 1 : -1, sections_.ordered)) setSelection(toQString(*next));
}

void CommandPaletteModel::submit() {
  std::optional<std::string> current;
  if (!selection_.isEmpty()) current = toStdString(selection_);
  // The item is copied because run can change the destination, which triggers recompute and
  // replaces the vector the pointer points into.
  if (const PaletteItem* item = itemToSubmit(current, sections_.ordered)) run(PaletteItem(*item));
}

void CommandPaletteModel::runItem(const QString& id) {
  const std::string wanted = toStdString(id);
  for (const auto& item : sections_.ordered) {
    if (item.id() == wanted) {
      // A copy for the same reason as in submit. The return must follow at once, since the loop's
      // iterators may be invalid after run. An unknown id does nothing, not even a dismissal.
      run(PaletteItem(item));
      return;
    }
  }
}

void CommandPaletteModel::run(const PaletteItem& item) {
  emit dismissRequested();
  // Fetched after the dismissal signal, because a slot connected to it may have destroyed the
  // workspace.
  WorkspaceModel* workspace = workspace_.data();
  if (!workspace) return;
  if (const auto* chat = item.chat()) {
    workspace->openChat(toQString(chat->id));
    return;
  }
  const PaletteAction* action = item.action();
  if (!action) return;
  const PaletteRun& run = action->run;
  using Kind = PaletteRun::Kind;
  switch (run.kind) {
    case Kind::panel:
      // A panel belongs to a chat, so outside a chat this action only closes the palette.
      if (const auto chatId = workspace->destination().chatId(); chatId && run.panel) {
        workspace->setInspectorState(InspectorState{*run.panel, true}, *chatId);
      }
      break;
    case Kind::navigate:
      if (run.destination) workspace->setDestination(*run.destination);
      break;
    case Kind::newChat:
      workspace->setDestination(Destination::of(Destination::Kind::start));
      // The start destination is set first, then the command to focus the composer is left pending
      // on the workspace.
      workspace->setPendingCommand(WorkspaceCommand{WorkspaceCommand::Kind::focusComposer, InspectorPanel::changes});
      break;
    case Kind::history:
      workspace->setDestination(Destination::of(Destination::Kind::history));
      break;
    case Kind::settings:
      workspace->openSettings();
      break;
    case Kind::workspaceFolder:
      workspace->chooseWorkFolder();
      break;
    case Kind::shortcuts:
      workspace->setShowsShortcuts(true);
      break;
  }
}

QVariantMap CommandPaletteModel::rowOf(const PaletteItem& item) const {
  WorkspaceModel* const ws = workspace_.data();
  if (const auto* chat = item.chat()) {
    QString title = toQString(chat->titel);
    // Without a workspace there is no translated placeholder, so an empty title stays empty.
    if (chat->titel.empty() && ws) title = ws->text("DESKTOP_COMMAND_PALETTE.UNTITLED_CHAT");
    const std::string language = ws && ws->texts().language ? ws->texts().language() : std::string("nl");
    // kDistantPast marks a chat without a known date and gives an empty text. Other dates are
    // relative to the workspace's clock, with the system clock and "nl" as fallbacks when there is
    // no workspace or no language function.
    const QString modified = chat->lastModified == ChatSummary::kDistantPast
                                 ? QString()
                                 : toQString(core::relativeDateText(chat->lastModified, ws ? ws->clock().now() : core::Clock::system().now(), language));
    return QVariantMap{{"id", toQString(item.id())},
                       {"kind", "chat"},
                       {"icon", QStringLiteral("bubble.left")},
                       {"title", title},
                       {"folder", chat->workingDirectory ? toQString(folderDisplayName(*chat->workingDirectory)) : QString()},
                       {"modified", modified}};
  }
  const auto* action = item.action();
  if (!action) return {};
  return QVariantMap{{"id", toQString(item.id())},
                     {"kind", "action"},
                     {"title", toQString(action->label)},
                     {"icon", toQString(action->systemImage)},
                     {"shortcut", toQString(action->shortcut.value_or(""))}};
}

QVariantList CommandPaletteModel::chatItems() const {
  QVariantList list;
  for (const auto& item : sections_.chats) list.push_back(rowOf(item));
  return list;
}

QVariantList CommandPaletteModel::actionItems() const {
  QVariantList list;
  for (const auto& item : sections_.actions) list.push_back(rowOf(item));
  return list;
}

QString CommandPaletteModel::chatsEmptyText() const {
  WorkspaceModel* const ws = workspace_.data();
  if (!ws) return {};
  // An empty list before loading has finished is shown as loading, not as having no chats.
  return ws->text(ws->chats()->loaded() ? "DESKTOP_COMMAND_PALETTE.NO_CHATS" : "DESKTOP_COMMAND_PALETTE.LOADING_CHATS");
}

}  // namespace corvane::workspace

namespace corvane::workspace {

// Flattens both sections into one list. With two chats, no actions and actionsFirst false the rows
// are header, chat, chat, header, empty.
QVariantList CommandPaletteModel::displayRows() const {
  QVariantList rows;
  WorkspaceModel* const ws = workspace_.data();
  if (!ws) return rows;
  auto section = [&](const char* headerKey, const std::vector<PaletteItem>& items, const QString& emptyText) {
    rows.push_back(QVariantMap{{"kind", "header"}, {"id", QString()}, {"title", ws->text(headerKey)}});
    // The placeholder follows its header and has an empty id, as the header does.
    if (items.empty()) rows.push_back(QVariantMap{{"kind", "empty"}, {"id", QString()}, {"title", emptyText}});
    for (const auto& item : items) rows.push_back(rowOf(item));
  };
  auto chats = [&] { section("DESKTOP_COMMAND_PALETTE.CHATS", sections_.chats, chatsEmptyText()); };
  auto actions = [&] {
    section("DESKTOP_COMMAND_PALETTE.ACTIONS", sections_.actions, ws->text("DESKTOP_COMMAND_PALETTE.NO_ACTIONS"));
  };
  if (sections_.actionsFirst) {
    actions();
    chats();
  } else {
    chats();
    actions();
  }
  return rows;
}

}  // namespace corvane::workspace
