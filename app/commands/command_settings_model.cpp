/*
 * Keeps the command safety settings of one folder for a QML form and changes them through the
 * command manager. A coordinator is turned into a set of access functions and handed to setAccess,
 * which starts a load just as a folder change does. Loads, saves and removals all pass through
 * start, which runs the manager call on its own thread and posts the outcome to the UI thread,
 * where finished stores it and announces it. The stored settings change only there, so a setter
 * has no visible effect until the manager has answered.
 */
#include "commands/command_settings_model.h"

#include "chatrun/chat_run_coordinator.h"
#include "corvane/agent/runtime/command_approval_mode.h"
#include "corvane/core/ui_dispatcher.h"

namespace corvane::commands_ui {

CommandSettingsModel::CommandSettingsModel(QObject* parent) : QObject(parent) {}

// The flag shared with the threads goes down before the join, so work that ends from then on posts
// no answer. Destruction blocks until the manager calls under way have returned.
CommandSettingsModel::~CommandSettingsModel() {
  *alive_ = false;
  work_.clear();  // joins
}

QObject* CommandSettingsModel::coordinatorObject() const { return coordinator_.data(); }

// An object of another type casts to null and counts as no coordinator: the access is then empty
// and start does nothing. Setting the same coordinator again returns early and causes no second
// load.
void CommandSettingsModel::setCoordinatorObject(QObject* object) {
  auto* coordinator = qobject_cast<chatrun::ChatRunCoordinator*>(object);
  if (coordinator == coordinator_) return;
  coordinator_ = coordinator;
  CommandSettingsAccess access;
  if (coordinator != nullptr) {
    access.manager = coordinator->commandManager();
    access.store = coordinator->runtimeStore();
    // The functions below hold a guarded pointer, so once the coordinator is gone they fall back
    // to an empty scope, a default policy and the bare key.
    const QPointer<chatrun::ChatRunCoordinator> guard(coordinator);
    access.scope = [guard] { return guard ? guard->commandScope() : agent::AccountScope{}; };
    access.policy = [guard] { return guard ? guard->commandPolicy() : agent::CommandAdminPolicy(); };
    access.text = [guard](std::string_view key, const foundation::TextParams& params) {
      return guard ? guard->text(key, params) : std::string(key);
    };
  }
  setAccess(std::move(access));
}

// Texts and policy come from the access, so both signals go out at once, without waiting for the
// load. With no folder set yet the load does nothing and setFolder starts it later, so coordinator
// and folder may be set in either order.
void CommandSettingsModel::setAccess(CommandSettingsAccess access) {
  access_ = std::move(access);
  Q_EMIT textsChanged();
  Q_EMIT changed();
  load();
}

void CommandSettingsModel::setFolder(const QString& folder) {
  if (folder == folder_) return;
  // This must come before load, because start copies the folder and finished compares the answer's
  // folder with it.
  folder_ = folder;
  Q_EMIT folderChanged();
  load();
}

// Asked anew on each call, so enabled and modes follow a policy that changes while the form is
// open.
agent::CommandAdminPolicy CommandSettingsModel::policy() const {
  return access_.policy ? access_.policy() : agent::CommandAdminPolicy();
}

std::string CommandSettingsModel::text(std::string_view key, const foundation::TextParams& params) const {
  return access_.text ? access_.text(key, params) : std::string(key);
}

QString CommandSettingsModel::mode() const {
  return settings_ ? QString::fromStdString(std::string(agent::rawText(settings_->mode))) : QString();
}

// Trusted needs automatic runs to be allowed; sandboxAuto needs an available sandbox as well. With
// automatic runs allowed but no sandbox, trusted is enabled and sandboxAuto is not. Before the
// first load no sandbox is known, so sandboxAuto starts disabled.
QVariantList CommandSettingsModel::modes() const {
  QVariantList out;
  const auto p = policy();
  for (const auto mode : agent::kCommandApprovalModeAllCases) {
    const std::string raw(agent::rawText(mode));
    bool on = true;
    if (mode == agent::CommandApprovalMode::trusted) on = p.autoRunAllowed;
    if (mode == agent::CommandApprovalMode::sandboxAuto) on = p.autoRunAllowed && sandboxAvailable();
    out << QVariantMap{{"mode", QString::fromStdString(raw)},
                       {"title", QString::fromStdString(text("DESKTOP_COMMAND_SAFETY.MODE." + raw + ".TITLE"))},
                       {"description", QString::fromStdString(text("DESKTOP_COMMAND_SAFETY.MODE." + raw + ".DESCRIPTION"))},
                       {"enabled", on},
                       {"chosen", settings_ && settings_->mode == mode}};
  }
  return out;
}

QVariantList CommandSettingsModel::rules() const {
  QVariantList out;
  if (!settings_) return out;
  for (const auto& rule : settings_->rules) {
    std::string tokens;
    // The tokens are joined by single spaces for display, so {"npm", "test"} reads "npm test".
    // Removal goes by the rule's id, not by this text.
    for (const auto& token : rule.tokens) tokens += (tokens.empty() ? "" : " ") + token;
    const std::string kind = rule.kind == agent::CommandRuleKind::prefix ? "prefix" : "exact";
    out << QVariantMap{{"id", QString::fromStdString(rule.id)},
                       {"kindText", QString::fromStdString(text("DESKTOP_COMMAND_SAFETY.RULE_KIND." + kind))},
                       {"tokens", QString::fromStdString(tokens)},
                       {"removeHelp", QString::fromStdString(text("DESKTOP_COMMAND_SAFETY.REMOVE_RULE", {{"rule", tokens}}))}};
  }
  return out;
}

// The map's keys lack the prefix that the lookup adds: the view reads RULES_TITLE, the text
// function gets DESKTOP_COMMAND_SAFETY.RULES_TITLE.
QVariantMap CommandSettingsModel::texts() const {
  QVariantMap out;
  for (const char* key : {"SETTINGS_TITLE", "NO_FOLDER", "DISABLED_BY_ADMIN", "USE_SANDBOX", "ALLOW_NETWORK",
                          "ALLOW_PACKAGE_INSTALLS", "RULES_TITLE", "RULES_EMPTY"}) {
    out.insert(QString::fromLatin1(key), QString::fromStdString(text(std::string("DESKTOP_COMMAND_SAFETY.") + key)));
  }
  return out;
}

// The thread works on copies of the access and the folder, so a later change of either on the
// model does not reach work already started.
void CommandSettingsModel::start(Operation operation, Work work) {
  if (folder_.isEmpty() || access_.manager == nullptr || access_.store == nullptr) return;
  const std::string folder = folder_.toStdString();
  const QPointer<CommandSettingsModel> self(this);
  work_.emplace_back([self, alive = alive_, access = access_, folder, operation, work = std::move(work)] {
    // Stays empty when the work throws, which finished reads as failure. An exception that left
    // the thread function would end the program.
    std::optional<commands::CommandManager::FolderSettings> result;
    try {
      result = work(access, folder);
    } catch (const std::exception&) {
      // Every refusal shows the same text: the form does not tell them apart.
    }
    if (!*alive) return;
    // The model can still go between this post and its delivery, so the posted call checks its
    // guarded pointer first.
    core::postToUi([self, folder, operation, result = std::move(result)] {
      if (self) self->finished(operation, folder, result);
    });
  });
}

void CommandSettingsModel::finished(Operation operation, const std::string& folder,
                                    std::optional<commands::CommandManager::FolderSettings> result) {
  // An answer for a folder no longer shown never replaces the one shown.
  if (folder != folder_.toStdString()) return;
  switch (operation) {
    case Operation::load:
      if (result) {
        settings_ = result->settings;
        sandbox_ = result->sandbox;
      } else {
        error_ = QString::fromStdString(text("DESKTOP_COMMAND_SAFETY.LOAD_ERROR"));
      }
      break;
    case Operation::save:
      if (result) {
        settings_ = result->settings;
        error_.clear();
      } else {
        error_ = QString::fromStdString(text("DESKTOP_COMMAND_SAFETY.SAVE_ERROR"));
      }
      break;
    case Operation::remove:
      // A failed removal shows nothing and keeps the rule.
      if (result) settings_ = result->settings;
      break;
  }
  // Sent after failures too, so the form reads the unchanged values again after a refused change.
  Q_EMIT changed();
}

void CommandSettingsModel::load() {
  start(Operation::load, [](const CommandSettingsAccess& a, const std::string& folder) {
    return a.manager->folderSettings(a.scope ? a.scope() : agent::AccountScope{}, folder, *a.store);
  });
}

void CommandSettingsModel::save(commands::CommandSettingsPatch patch) {
  // The policy as it is at the time of the change.
  const agent::CommandAdminPolicy policy = this->policy();
  start(Operation::save, [patch, policy](const CommandSettingsAccess& a, const std::string& folder) {
    return a.manager->updateFolderSettings(a.scope ? a.scope() : agent::AccountScope{}, folder, patch, policy, *a.store);
  });
}

// A text that names no mode is dropped without a save or an error.
void CommandSettingsModel::setMode(const QString& mode) {
  const auto parsed = agent::parseCommandApprovalMode(mode.toStdString());
  if (!parsed) return;
  commands::CommandSettingsPatch patch;
  patch.mode = parsed;
  save(patch);
}

void CommandSettingsModel::setUseSandbox(bool on) {
  commands::CommandSettingsPatch patch;
  patch.useSandbox = on;
  save(patch);
}

void CommandSettingsModel::setAllowNetwork(bool on) {
  commands::CommandSettingsPatch patch;
  patch.allowNetwork = on;
  save(patch);
}

void CommandSettingsModel::setAllowPackageInstalls(bool on) {
  commands::CommandSettingsPatch patch;
  patch.allowPackageInstalls = on;
  save(patch);
}

// The manager answers a removal with the folder's settings, and the rule leaves the list when
// finished stores them.
void CommandSettingsModel::removeRule(const QString& id) {
  start(Operation::remove, [id = id.toStdString()](const CommandSettingsAccess& a, const std::string& folder) {
    return a.manager->deleteFolderRule(a.scope ? a.scope() : agent::AccountScope{}, folder, id, *a.store);
  });
}

// Joined threads stay in the list, and the joinable check lets this be called again. The answers
// are only posted by then: the caller must still process events to see them.
void CommandSettingsModel::waitForWork() {
  for (auto& thread : work_) {
    if (thread.joinable()) thread.join();
  }
}

}  // namespace corvane::commands_ui
