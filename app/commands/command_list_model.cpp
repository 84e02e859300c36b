/*
 * Presents the commands of one chat as two lists, cards for those awaiting approval and rows for
 * all, and carries the user's choices back. reload copies the chat's commands from the
 * coordinator, turns them into maps through cardMap and rowMap and hands these to the lists. It
 * runs when the coordinator or the chat changes, and when the coordinator reports a change for
 * this chat. decide, stop and openInBrowser look a command up by id in that copy, so they see the
 * state of the last reload.
 */
#include "commands/command_list_model.h"

#include <QUrl>

#include "browser/browser_hub.h"
#include "browser/browser_panel_controller.h"
#include "chatrun/chat_run_coordinator.h"
#include "commands/command_display.h"
#include "corvane/agent/runtime/runtime_store.h"

namespace corvane::commands_ui {

namespace {

// fromStdString reads UTF-8, so bytes that are not valid UTF-8 become replacement characters here.
QString q(const std::string& text) { return QString::fromStdString(text); }

QStringList list(const std::vector<std::string>& texts) {
  QStringList out;
  for (const auto& text : texts) out << q(text);
  return out;
}

QVariantMap cardMap(const agent::DesktopCommand& command, const TextFunction& text) {
  const ApprovalCardView v = approvalCardView(command, text);
  QVariantList rules;
  // The remembered value travels as its raw text, the form that decide parses back when it
  // receives a choice.
  for (const auto& item : v.ruleItems)
    rules << QVariantMap{{"label", q(item.label)}, {"remember", q(std::string(agent::rawText(item.remember)))}};
  return {{"id", q(command.id)},
          {"symbol", q(v.symbol)},
          {"title", q(v.title)},
          {"chips", q(v.chips)},
          {"accessLine", q(v.accessLine)},
          {"offlineWarning", q(v.offlineWarning)},
          {"moveHint", q(v.moveHint)},
          {"moves", list(v.moves)},
          {"commandText", q(v.commandText)},
          {"notices", list(v.notices)},
          {"filesTitle", q(v.filesTitle)},
          {"files", list(v.files)},
          {"purpose", q(v.purpose)},
          {"trustHint", q(v.trustHint)},
          {"panelLink", q(v.panelLink)},
          {"denyLabel", q(v.denyLabel)},
          {"alwaysAllowLabel", q(v.alwaysAllowLabel)},
          {"ruleItems", rules},
          {"trustLabel", q(v.trustLabel)},
          {"sandboxAutoLabel", q(v.sandboxAutoLabel)},
          {"primaryLabel", q(v.primaryLabel)}};
}

QVariantMap rowMap(const agent::DesktopCommand& command, const TextFunction& text) {
  const CommandRowView v = commandRowView(command, text);
  QVariantList chips;
  for (const auto& chip : v.chips) chips << QVariantMap{{"text", q(chip.text)}, {"symbol", q(chip.symbol)}};
  // "card" is an empty QVariant unless the command awaits approval, so check "waiting" before
  // reading from it. The command's own id goes into row and card alike, which lets an action on
  // either find it again.
  return {{"id", q(command.id)},
          {"symbol", q(v.symbol)},
          {"title", q(v.title)},
          {"statusText", q(v.statusText)},
          {"statusIsError", v.statusIsError},
          {"commandText", q(v.commandText)},
          {"workspace", q(command.workspace)},
          {"chips", chips},
          {"purpose", q(command.purpose.value_or(""))},
          {"waiting", command.status == agent::CommandStatus::approval},
          {"card", command.status == agent::CommandStatus::approval ? QVariant(cardMap(command, text)) : QVariant()},
          {"output", q(command.output)},
          {"outputTitle", q(v.outputTitle)},
          {"exitText", q(v.exitText)},
          {"startsExpanded", v.startsExpanded},
          {"active", v.active},
          {"openURL", q(v.openURL)},
          {"openLabel", q(v.openLabel)},
          {"stopLabel", q(v.stopLabel)}};
}

}  // namespace

void CommandEntryList::assign(const QVariantList& entries) {
  std::vector<QString> keys;
  keys.reserve(static_cast<std::size_t>(entries.size()));
  // Keys are gathered in the order of the entries, so key and entry share an index. An entry
  // without an "id" gets an empty key.
  for (const QVariant& entry : entries) keys.push_back(entry.toMap().value(QStringLiteral("id")).toString());
  assignByKey(entries, std::move(keys));
}

CommandListModel::CommandListModel(QObject* parent) : QObject(parent), cards_(this), rows_(this) {}

QObject* CommandListModel::coordinatorObject() const { return coordinator_.data(); }

void CommandListModel::setCoordinatorObject(QObject* coordinator) {
  // qobject_cast gives null for an object of another type, so setting one clears the coordinator.
  setCoordinator(qobject_cast<chatrun::ChatRunCoordinator*>(coordinator));
}

void CommandListModel::setCoordinator(chatrun::ChatRunCoordinator* coordinator) {
  if (coordinator == coordinator_) return;
  // Without this the previous coordinator would go on triggering reloads after being replaced.
  QObject::disconnect(connection_);
  coordinator_ = coordinator;
  if (coordinator_) {
    connection_ = connect(coordinator_, &chatrun::ChatRunCoordinator::commandsChanged, this, [this](const QString& chat) {
      // The signal names the chat that changed; changes in other chats cause no rebuild here.
      // Passing this as context ends the connection along with the model.
      if (chat == chatId_) reload();
    });
  }
  // Listeners already see the new coordinator at this point, but the lists still hold the old
  // commands until reload has run.
  Q_EMIT coordinatorChanged();
  reload();
}

void CommandListModel::setChatId(const QString& chatId) {
  // Setting the same chat again returns early, which spares a full rebuild and a needless signal.
  if (chatId == chatId_) return;
  chatId_ = chatId;
  Q_EMIT chatIdChanged();
  reload();
}

// Only the flag changes: the lists are kept up to date whether the panel is open or not.
void CommandListModel::setPanelOpen(bool open) {
  if (open == panelOpen_) return;
  panelOpen_ = open;
  Q_EMIT panelOpenChanged();
}

QString CommandListModel::panelTitle() const {
  // The wording comes from the coordinator, so without one the title is empty.
  return coordinator_ ? q(coordinator_->text("LOCAL_COMMANDS.PANEL_TITLE")) : QString();
}

QString CommandListModel::emptyText() const {
  return coordinator_ ? q(coordinator_->text("LOCAL_COMMANDS.EMPTY")) : QString();
}

void CommandListModel::reload() {
  // Clearing first means that a missing coordinator or a chat without commands ends in empty
  // lists, not in those of the previous chat. It also invalidates every pointer that find has
  // returned.
  commands_.clear();
  chatrun::ChatRunCoordinator* const coordinator = coordinator_.data();
  if (coordinator != nullptr) {
    const auto& all = coordinator->commands();
    if (const auto it = all.find(chatId_.toStdString()); it != all.end()) commands_ = it->second;
  }
  const TextFunction text = [coordinator = coordinator_](std::string_view key, const foundation::TextParams& params) {
    // With no coordinator the key itself stands in for the text.
    return coordinator ? coordinator->text(key, params) : std::string(key);
  };
  QVariantList cards;
  QVariantList rows;
  // Cards keep the coordinator's order, oldest first, unlike the rows below. A command awaiting
  // approval appears in both lists.
  for (const auto& command : commands_) {
    if (command.status == agent::CommandStatus::approval) cards << cardMap(command, text);
  }
  // Newest first: the coordinator appends a command when it first appears.
  for (auto it = commands_.rbegin(); it != commands_.rend(); ++it) rows << rowMap(*it, text);
  cards_.assign(cards);
  rows_.assign(rows);
  folder_.clear();
  if (!commands_.empty()) {
    // The last command is the newest, so its workspace is taken as the chat's folder; the store's
    // default root is asked only when there are no commands.
    folder_ = q(commands_.back().workspace);
  } else if (agent::RuntimeStore* const store = coordinator != nullptr ? coordinator->runtimeStore() : nullptr) {
    // Catching the failure here lets reload go on to announce the new lists, with the folder left
    // empty.
    try {
      folder_ = q(store->defaultRoot().value_or(""));
    } catch (const std::exception&) {
      // No readable default: the settings say the chat has no folder.
    }
  }
  // This comes last, so listeners find the commands, both lists and the folder already in step.
  Q_EMIT commandsChanged();
}

// The result points into commands_ and is valid only until the next reload; null means the id is
// not in the current copy.
const agent::DesktopCommand* CommandListModel::find(const QString& id) const {
  for (const auto& command : commands_) {
    if (q(command.id) == id) return &command;
  }
  return nullptr;
}

void CommandListModel::decide(const QString& id, bool approved, const QString& remember) {
  const agent::DesktopCommand* command = find(id);
  // An id that has left the list in the meantime is ignored, as is a decision without a
  // coordinator to take it.
  if (command == nullptr || !coordinator_) return;
  // A copy: the decision may change the list before it returns.
  const agent::DesktopCommand decided = *command;
  coordinator_->decideCommand(decided, approved, agent::parseCommandRemember(remember.toStdString()));
}

void CommandListModel::stop(const QString& id) {
  const agent::DesktopCommand* command = find(id);
  if (command == nullptr || !coordinator_) return;
  // Copied as in decide: if stopping reports a change, reload clears commands_ and the pointer
  // would dangle.
  const agent::DesktopCommand stopped = *command;
  coordinator_->stopCommand(stopped);
}

void CommandListModel::openInBrowser(const QString& id) {
  const agent::DesktopCommand* command = find(id);
  if (command == nullptr) return;
  // Only the address is used from the view, so the labels can stay bare keys and no coordinator is
  // needed. Building the row view again applies the same conditions as the shown button: a server
  // that is queued or running, with an address that parses.
  const TextFunction text = [](std::string_view key, const foundation::TextParams&) { return std::string(key); };
  const std::string address = commandRowView(*command, text).openURL;
  browser_ui::BrowserPanelController* const browser = browser_ui::BrowserHub::shared().controller();
  if (address.empty() || browser == nullptr) return;
  // The command's own chat is preferred, and the model's chat fills in when that is empty.
  const std::string chatId = command->chatId.empty() ? chatId_.toStdString() : command->chatId;
  (void)browser->openForChat(QUrl(QString::fromStdString(address), QUrl::StrictMode), chatId);
}

}  // namespace corvane::commands_ui
