/*
 * Turns one window's workspace and the application's sidebar services into the rows, menus and
 * dialogs of the sidebar, and sends the user's choices back to them. setWorkspace connects the
 * workspace's signals to rebuild, which flattens the chat groups into one row list, and to the
 * signals of the other properties. Services are copied from SidebarHub when the model is made. The
 * model itself keeps folding, expansion, open dialogs and school names; chats and settings are
 * asked of the workspace and the services. School names come from a worker thread, which posts
 * them to the GUI thread.
 */
#include "sidebar/sidebar_model.h"

#include <algorithm>

#include <QHash>

#include "corvane/backend/backend.h"
#include "corvane/core/ui_dispatcher.h"
#include "corvane/foundation/desktop_brand.h"
#include "corvane/foundation/flamelink_store.h"
#include "sidebar/sidebar_hub.h"
#include "ui/qt_conversions.h"

namespace corvane::sidebar {
namespace {

using app::toQString;
using app::toStdString;
using workspace::ChatGroup;
using workspace::Destination;

constexpr std::string_view kNoFolderGroup = "none";

const char* kindName(ChatGroup::Kind kind) {
  switch (kind) {
    case ChatGroup::Kind::project:
      return "project";
    case ChatGroup::Kind::folder:
      return "folder";
    case ChatGroup::Kind::none:
      break;
  }
  return "none";
}

const char* kindSymbol(ChatGroup::Kind kind) {
  switch (kind) {
    case ChatGroup::Kind::project:
      return "shippingbox";
    case ChatGroup::Kind::folder:
      return "folder";
    case ChatGroup::Kind::none:
      break;
  }
  return "tray";
}

}  // namespace

// Gives each row a key made of its destination and payload. The newline between them keeps "ab"
// with "c" apart from "a" with "bc", which would both be "abc" without it.
void NavigationRows::assign(const QVariantList& rows) {
  std::vector<QString> keys;
  keys.reserve(static_cast<std::size_t>(rows.size()));
  for (const QVariant& row : rows) {
    const QVariantMap entry = row.toMap();
    keys.push_back(entry.value(QStringLiteral("destination")).toString() + QLatin1Char('\n') +
                   entry.value(QStringLiteral("payload")).toString());
  }
  assignByKey(rows, std::move(keys));
}

// Takes its own copy of the hub's services. No workspace is set yet, so the school names are not
// read here but by setWorkspace.
SidebarModel::SidebarModel(QObject* parent)
    : QObject(parent), rows_(new workspace::ChatRowList(this)), navigation_(new NavigationRows(this)) {
  setServices(SidebarHub::shared().services());
}

SidebarModel::~SidebarModel() {
  // The reader is ended before the members go; a name it has already posted finds no model and is
  // dropped.
  schoolReader_.request_stop();
  if (schoolReader_.joinable()) schoolReader_.join();
}

void SidebarModel::loadSchoolNames() {
  // Called by both setWorkspace and setServices, since it needs the backend of one and the ids of
  // the other; whichever comes last starts the reading. With fewer than two schools schoolList is
  // empty, so no names are needed.
  if (workspace_ == nullptr || workspace_->backend() == nullptr || services_.schoolIds.size() < 2) return;
  std::vector<std::string> missing;
  for (const auto& id : services_.schoolIds)
    if (!schoolNames_.contains(id)) missing.push_back(id);
  if (missing.empty()) return;
  schoolReader_.request_stop();
  // One reader at a time: the old one is asked to stop and waited for, so this call can block
  // until its current read ends.
  if (schoolReader_.joinable()) schoolReader_.join();
  QPointer<SidebarModel> self(this);
  backend::Backend* backend = workspace_->backend();
  const std::string uid = workspace_->user().uid;
  const std::string tenant = workspace_->user().tenant;
  schoolReader_ = std::jthread([self, backend, uid, tenant, missing](std::stop_token stop) {
    for (const auto& id : missing) {
      if (stop.stop_requested()) return;
      // The id stays the name when the read throws, the school does not exist or neither field
      // holds a string. It is cached like a real name, so this model does not ask for it again.
      std::string name = id;
      try {
        // The tenant's own database, the default one for the central tenant.
        foundation::FlamelinkStore records(*backend, uid, tenant);
        const auto school = records.database("scholen").get(backend::CollectionPath("scholen").document(id),
                                                          backend::Source::defaultSource, stop);
        if (school.exists()) {
          // naam goes before titel: a school with both shows its naam, one with only a titel
          // "Noord" shows Noord.
          for (const char* field : {"naam", "titel"}) {
            const auto found = school.data->find(field);
            if (found == school.data->end() || found->second.stringValue() == nullptr) continue;
            name = *found->second.stringValue();
            break;
          }
        }
      } catch (const std::exception&) {
        // The id stands for the school.
      }
      // Each name is posted by itself, so names can appear while the rest is still being read;
      // schoolNames_ is changed in this task and not on the worker.
      core::postToUi([self, id, name] {
        SidebarModel* const model = self.data();
        if (model == nullptr) return;
        model->schoolNames_[id] = name;
        emit model->servicesChanged();
      });
    }
  });
}

void SidebarModel::setWorkspace(workspace::WorkspaceModel* workspace) {
  if (workspace_ == workspace) return;
  // Drops the connections before workspace_ changes, or signals of the old workspace would keep
  // rebuilding from the new one.
  for (const auto& connection : connections_) disconnect(connection);
  connections_.clear();
  workspace_ = workspace;
  if (workspace_) {
    // A destroyed workspace takes the same path as a null one, which empties the rows and the
    // navigation.
    connections_ << connect(workspace_, &QObject::destroyed, this, [this] { setWorkspace(nullptr); });
    const workspace::WorkspaceModel* source = workspace_;
    // The lookup can outlive the workspace inside texts_; once that is gone it gives back the key
    // itself.
    texts_ = SidebarTexts([source = QPointer<const workspace::WorkspaceModel>(source)](std::string_view key) {
      return source ? toStdString(source->text(toQString(key))) : std::string(key);
    });
    connections_ << connect(workspace_, &workspace::WorkspaceModel::chatGroupsChanged, this, &SidebarModel::rebuild);
    connections_ << connect(workspace_->chats(), &workspace::ChatListStore::loadedChanged, this, &SidebarModel::rebuild);
    connections_ << connect(workspace_, &workspace::WorkspaceModel::projectsChanged, this, &SidebarModel::projectsChanged);
    connections_ << connect(workspace_, &workspace::WorkspaceModel::offlineModeChanged, this, &SidebarModel::offlineChanged);
    connections_ << connect(workspace_, &workspace::WorkspaceModel::offlineModeAllowedChanged, this,
                            &SidebarModel::offlineChanged);
    connections_ << connect(workspace_, &workspace::WorkspaceModel::supportAllowedChanged, this, &SidebarModel::helpChanged);
    connections_ << connect(workspace_, &workspace::WorkspaceModel::interfaceModeChanged, this, &SidebarModel::helpChanged);
    connections_ << connect(workspace_, &workspace::WorkspaceModel::navigationChanged, this,
                            &SidebarModel::followNavigation);
  }
  // Rows, navigation and revision are renewed first, so views that react to the signals below find
  // the new state.
  rebuild();
  followNavigation();
  loadSchoolNames();
  ++textsRevision_;
  emit workspaceChanged();
  emit projectsChanged();
  emit offlineChanged();
  emit helpChanged();
  emit servicesChanged();
}

// The appearance and the language are read through the services' callbacks, so new services may
// change both and their signals go out too.
void SidebarModel::setServices(SidebarServices services) {
  services_ = std::move(services);
  loadSchoolNames();
  emit servicesChanged();
  emit appearanceChanged();
  emit languageChanged();
}

void SidebarModel::followNavigation() {
  navigation_->assign(workspace_ != nullptr ? workspace_->navigationList() : QVariantList{});
}

std::string SidebarModel::say(std::string_view key, const foundation::TextParams& params) const {
  return texts_.text(key, params);
}

QString SidebarModel::text(const QString& key, const QVariantMap& params) const {
  foundation::TextParams filled;
  for (auto it = params.begin(); it != params.end(); ++it) filled[toStdString(it.key())] = toStdString(it.value().toString());
  return toQString(say(toStdString(key), filled));
}

QString SidebarModel::icon(const QString& symbol) {
  // Symbols drawn under another name; others are returned unchanged. None of the drawn names is
  // itself a key, so a second pass changes nothing: shippingbox gives checklist, and checklist
  // stays checklist.
  static const QHash<QString, QString> kDrawnAs = {
      {"shippingbox", "checklist"},       {"tray", "doc"},
      {"plus", "square.and.pencil"},      {"pin.fill", "flag"},
      {"icloud.slash", "wifi.slash"},     {"icloud", "wifi"},
      {"person.crop.circle.fill", "person.fill"}, {"questionmark.circle", "lifepreserver.fill"},
      {"exclamationmark.circle.fill", "xmark.octagon"}, {"photo.on.rectangle", "photo"},
  };
  return kDrawnAs.value(symbol, symbol);
}

// ---- Rows ------------------------------------------------------------------

void SidebarModel::rebuild() {
  // Flattens the groups into one list: a heading, then its chats or a note when it has none, then
  // a "more" row for long groups. Chat rows carry a group and no "row" value, which sets them
  // apart.
  QVariantList rows;
  if (workspace_) {
    const auto& runs = workspace_->tracker().entries();
    bool first = true;
    for (const ChatGroup& group : workspace_->chatGroups()) {
      const QString id = toQString(group.id);
      // The group without a folder gets its label from the texts and no new-chat button, as it
      // names no place for a chat.
      const bool isNone = group.id == kNoFolderGroup;
      QString tooltip;
      if (group.kind == ChatGroup::Kind::project && group.project) tooltip = toQString(group.project->primaryFolder);
      if (group.kind == ChatGroup::Kind::folder) tooltip = toQString(group.folder);
      const bool folded = folded_.contains(group.id);
      rows.push_back(QVariantMap{
          {"row", "heading"},
          {"heading", true},
          {"id", id},
          {"label", toQString(isNone ? say("DESKTOP_SIDEBAR.NO_FOLDER") : group.label)},
          {"kind", kindName(group.kind)},
          {"symbol", kindSymbol(group.kind)},
          {"tooltip", tooltip},
          {"hasNewChat", !isNone},
          {"newChatTip", toQString(say("DESKTOP_SIDEBAR.NEW_CHAT_IN", {{"name", group.label}}))},
          {"folded", folded},
          {"first", std::exchange(first, false)},
      });
      // A folded group gives its heading and nothing else, not even the note for an empty one.
      if (folded) continue;
      if (group.chats.empty()) {
        rows.push_back(QVariantMap{{"row", "note"}, {"id", id}, {"text", toQString(say("DESKTOP_PROJECTS.NO_CHATS"))}});
        continue;
      }
      // Expansion is kept apart from folding, so a group that is folded and opened again is still
      // expanded if it was before.
      const bool expanded = expanded_.contains(group.id);
      const std::size_t shown =
          expanded ? group.chats.size() : std::min(group.chats.size(), static_cast<std::size_t>(kShownChats));
      for (std::size_t i = 0; i < shown; ++i) {
        const workspace::ChatSummary& chat = group.chats[i];
        // The state comes from the run tracker by chat id; a chat without a run there has an empty
        // state and so no tip.
        const auto run = runs.find(chat.id);
        const QString state = run == runs.end() ? QString() : toQString(workspace::rawValue(run->second.state));
        rows.push_back(QVariantMap{
            {"id", toQString(chat.id)},
            {"group", id},
            {"title", toQString(chat.titel.empty() ? say("DESKTOP_PROJECTS.RUNS.UNTITLED") : chat.titel)},
            {"pinned", chat.pinned},
            {"offline", chat.offline},
            {"runState", state},
            {"runTip", state.isEmpty() ? QString() : toQString(say("DESKTOP_PROJECTS.RUNS.STATUS." + toStdString(state)))},
        });
      }
      // The row depends on the size of the group, not on what is shown: it stays after expanding,
      // with the text to show less, while a group of exactly kShownChats chats never has it.
      if (group.chats.size() > static_cast<std::size_t>(kShownChats)) {
        rows.push_back(QVariantMap{
            {"row", "more"},
            {"id", id},
            {"text", toQString(say(expanded ? "DESKTOP_SIDEBAR.SHOW_LESS" : "DESKTOP_SIDEBAR.SHOW_MORE"))}});
      }
    }
  }
  const int before = rowCount();
  const bool wasEmpty = showsEmpty();
  rows_->assign(rows);
  if (before != rowCount() || wasEmpty != showsEmpty()) emit rowsChanged();
}

// Waits for the chats to be loaded, so a list that is still being fetched is not called empty. One
// heading is enough to make it false.
bool SidebarModel::showsEmpty() const {
  return workspace_ && workspace_->chats()->loaded() && rows_->rows().isEmpty();
}

QString SidebarModel::productName() const {
  if (!workspace_) return {};
  return toQString(foundation::appTitle(workspace_->user().edition));
}

QVariantList SidebarModel::projectList() const {
  QVariantList list;
  if (!workspace_) return list;
  for (const auto& project : workspace_->projects())
    list.push_back(QVariantMap{{"id", toQString(project.id)}, {"name", toQString(project.name)}});
  return list;
}

void SidebarModel::toggleFolded(const QString& groupId) {
  const std::string id = toStdString(groupId);
  if (!folded_.erase(id)) folded_.insert(id);
  rebuild();
}

void SidebarModel::toggleExpanded(const QString& groupId) {
  const std::string id = toStdString(groupId);
  if (!expanded_.erase(id)) expanded_.insert(id);
  rebuild();
}

// ---- Selection and the group header -----------------------------------------

void SidebarModel::select(const QString& destination, const QString& payload) {
  if (!workspace_ || destination.isEmpty()) return;
  if (destination == QLatin1String("start")) {
    workspace_->startNewChat();
    return;
  }
  if (destination == QLatin1String("chat")) {
    workspace_->openChat(payload);
    return;
  }
  workspace_->navigate(destination, payload);
}

void SidebarModel::startChatInGroup(const QString& groupId) {
  if (!workspace_) return;
  const std::string id = toStdString(groupId);
  // The group is looked up anew, so an id that went with a change of the groups starts nothing.
  for (const ChatGroup& group : workspace_->chatGroups()) {
    if (group.id != id) continue;
    // The place is set before the new chat starts. Groups that are neither a folder nor a project
    // with its data leave the place as it is.
    if (group.kind == ChatGroup::Kind::project && group.project) {
      workspace_->setPlace(workspace::ChatPlace::project(group.project->id));
    } else if (group.kind == ChatGroup::Kind::folder) {
      // A folder group at the default work folder takes the default place instead of naming the
      // folder: with a default of /work, a group for /work gets defaultFolder() and one for
      // /work/a gets folder("/work/a").
      const auto root = workspace_->defaultWorkFolder();
      workspace_->setPlace(root && *root == group.folder ? workspace::ChatPlace::defaultFolder()
                                                         : workspace::ChatPlace::folder(group.folder));
    }
    workspace_->startNewChat();
    return;
  }
}

// ---- The row menu and its dialogs -------------------------------------------

std::optional<workspace::ChatSummary> SidebarModel::chat(const QString& chatId) const {
  if (!workspace_) return std::nullopt;
  return workspace_->chats()->chat(toStdString(chatId));
}

QVariantList SidebarModel::menuItems(const QString& chatId) const {
  QVariantList items;
  const auto summary = chat(chatId);
  if (!summary) return items;
  const auto item = [&](const char* key, std::string_view textKey) {
    items.push_back(QVariantMap{{"key", key}, {"text", toQString(say(textKey))}});
  };
  item("rename", "HISTORY.CARD.TOOLTIPS.EDIT_TITLE");
  // An offline chat gets no pin or archive: without projects its menu is rename, a separator and
  // delete. The key "pin" serves both directions; only the text differs.
  if (!summary->offline) {
    item("pin", summary->pinned ? "DESKTOP_PROJECTS.HISTORY.UNPIN" : "DESKTOP_PROJECTS.HISTORY.PIN");
    item("archive", "DESKTOP_PROJECTS.HISTORY.ARCHIVE");
  }
  if (!workspace_->projects().empty()) item("move", "DESKTOP_PROJECTS.HISTORY.MOVE_TO_PROJECT");
  items.push_back(QVariantMap{{"key", ""}, {"text", ""}});
  item("delete", "COMMON.DELETE");
  return items;
}

void SidebarModel::beginRename(const QString& chatId) {
  const auto summary = chat(chatId);
  if (!summary) return;
  // The title is filled in before the dialog is announced, so it opens with the chat's present
  // title.
  setNewTitle(toQString(summary->titel));
  renaming_ = summary;
  emit dialogsChanged();
}

void SidebarModel::setNewTitle(const QString& title) {
  if (newTitle_ == title) return;
  newTitle_ = title;
  emit newTitleChanged();
}

void SidebarModel::saveRename() {
  if (!renaming_ || !workspace_) return;
  // Taken out before the write, so a second call finds no rename open and writes nothing.
  const workspace::ChatSummary summary = *std::exchange(renaming_, std::nullopt);
  emit dialogsChanged();
  // A blank title writes nothing; a failure keeps the old title.
  workspace_->chats()->rename(summary, toStdString(newTitle_));
}

void SidebarModel::cancelRename() {
  if (!renaming_) return;
  renaming_.reset();
  emit dialogsChanged();
}

void SidebarModel::beginDelete(const QString& chatId) {
  const auto summary = chat(chatId);
  if (!summary) return;
  deleting_ = summary;
  emit dialogsChanged();
}

QString SidebarModel::deleteMessage() const {
  if (!deleting_) return {};
  return toQString(say("HISTORY.CARD.DIALOGS.DELETE_CONFIRMATION.MESSAGE", {{"title", deleting_->titel}}));
}

void SidebarModel::confirmDelete() {
  if (!deleting_ || !workspace_) return;
  const workspace::ChatSummary summary = *std::exchange(deleting_, std::nullopt);
  emit dialogsChanged();
  // Whatever the outcome, the window leaves the chat it was deleting.
  workspace_->chats()->remove(summary, [window = QPointer<workspace::WorkspaceModel>(workspace_),
                                        id = summary.id](const std::optional<std::string>&) {
    // Runs when the removal is done, perhaps after the window has gone, hence the guarded pointer.
    // A user who has moved to another chat in the meantime stays there.
    workspace::WorkspaceModel* const shown = window.data();
    if (shown == nullptr) return;
    if (shown->destination() == Destination::chat(id)) shown->setDestination(Destination::of(Destination::Kind::start));
  });
}

void SidebarModel::cancelDelete() {
  if (!deleting_) return;
  deleting_.reset();
  emit dialogsChanged();
}

void SidebarModel::setPinned(const QString& chatId, bool pinned) {
  if (const auto summary = chat(chatId); summary && !summary->offline) workspace_->chats()->setPinned(*summary, pinned);
}

void SidebarModel::archive(const QString& chatId) {
  if (const auto summary = chat(chatId); summary && !summary->offline) workspace_->chats()->setArchived(*summary, true);
}

void SidebarModel::moveChat(const QString& chatId, const QString& projectId) {
  if (!workspace_ || chatId.isEmpty()) return;
  workspace_->moveChat(toStdString(chatId),
                       projectId.isEmpty() ? std::nullopt : std::optional<std::string>(toStdString(projectId)));
}

// ---- The offline switch ------------------------------------------------------

std::optional<std::string> SidebarModel::offlineDisabledReason() const {
  if (!workspace_) return std::nullopt;
  // The first reason wins: a volatile runtime gives NOT_ENCRYPTED even when offline mode is
  // allowed. None means that nothing stands in the way, or that there is no workspace, which
  // offlineToggleEnabled tests itself.
  if (workspace_->runtimeVolatile()) return "OFFLINE_MODE.NOT_ENCRYPTED";
  if (workspace_->offlineModeAllowed()) return std::nullopt;
  return "OFFLINE_MODE.NOT_ALLOWED";
}

bool SidebarModel::offlineToggleEnabled() const {
  // Switching offline mode off is always possible.
  return workspace_ && (workspace_->offlineMode() || !offlineDisabledReason());
}

QString SidebarModel::offlineTooltip() const {
  const auto reason = offlineDisabledReason();
  return toQString(say(reason ? *reason : "NATIVE.OFFLINE_TOGGLE_HINT"));
}

// ---- The profile menu --------------------------------------------------------

QString SidebarModel::profileLabel() const {
  return toQString(services_.displayName.empty() ? say("SHARED.NAVIGATION.PROFILE") : services_.displayName);
}

// Follows the current desktop brand, whereas productName follows the user's edition. The result is
// a key for text(), not a text.
QString SidebarModel::schoolsTitleKey() const {
  return foundation::currentDesktopBrand() == foundation::DesktopBrand::school ? QStringLiteral("COMMON.SELECT_SCHOOL")
                                                                               : QStringLiteral("PANELS.VESTIGINGEN");
}

QVariantList SidebarModel::schoolList() const {
  QVariantList list;
  // One school needs no picker.
  if (services_.schoolIds.size() < 2) return list;
  for (const auto& id : services_.schoolIds) {
    // Shows the id until loadSchoolNames has stored a name for it.
    const auto cached = schoolNames_.find(id);
    list.push_back(QVariantMap{{"id", toQString(id)}, {"name", toQString(cached == schoolNames_.end() ? id : cached->second)}});
  }
  return list;
}

bool SidebarModel::offersGroupSelection() const {
  if (!workspace_) return false;
  const auto& user = workspace_->user();
  return std::find(user.roles.begin(), user.roles.end(), "medewerker") != user.roles.end() && user.isDocent &&
         user.edition == foundation::DesktopBrand::school;
}

QString SidebarModel::versionText() const {
  return toQString(say("SHARED.APP_VERSION", {{"version", services_.version}}));
}

QString SidebarModel::appearance() const {
  // A missing callback and an empty value both become "system".
  const std::string value = services_.appearance ? services_.appearance() : std::string();
  return toQString(value.empty() ? "system" : value);
}

void SidebarModel::setAppearance(const QString& value) {
  // Compared with the shown value, so choosing "system" while nothing is stored writes nothing.
  if (value == appearance() || !services_.setAppearance) return;
  services_.setAppearance(toStdString(value));
  emit appearanceChanged();
}

QVariantList SidebarModel::themeList() const {
  QVariantList list;
  for (const auto& [value, key] : {std::pair{"system", "NATIVE.THEME_SYSTEM"}, std::pair{"light", "SHARED.THEMES.LIGHT"},
                                   std::pair{"dark", "SHARED.THEMES.DARK"}})
    list.push_back(QVariantMap{{"value", value}, {"text", toQString(say(key))}});
  return list;
}

QString SidebarModel::language() const { return services_.language ? toQString(services_.language()) : QString(); }

void SidebarModel::setLanguage(const QString& code) {
  if (code == language() || !services_.setLanguage) return;
  // The callback may leave the language as it was, since it can ask the user first; the signal
  // goes out in both cases and views can read the real value again.
  services_.setLanguage(toStdString(code));
  emit languageChanged();
}

QVariantList SidebarModel::languageList() const {
  QVariantList list;
  if (!services_.languages) return list;
  for (const auto& [code, name] : services_.languages())
    list.push_back(QVariantMap{{"code", toQString(code)}, {"name", toQString(name)}});
  return list;
}

void SidebarModel::openAccount() {
  if (workspace_) workspace_->setDestination(Destination::of(Destination::Kind::account));
}

void SidebarModel::openPreferences() {
  if (workspace_) workspace_->openSettings();
}

void SidebarModel::selectGroups() {
  if (!workspace_) return;
  // The flag goes first, so whatever the change of destination sets off finds it already set.
  workspace_->setPendingGroupSelection(true);
  workspace_->setDestination(Destination::of(Destination::Kind::groups));
}

void SidebarModel::selectSchool(const QString& schoolId) {
  const std::string id = toStdString(schoolId);
  // The active school is not picked again, and an id outside schoolIds is refused. activeSchool is
  // not changed here; it comes with new services.
  if (id.empty() || id == services_.activeSchool || !services_.selectSchool) return;
  if (std::find(services_.schoolIds.begin(), services_.schoolIds.end(), id) == services_.schoolIds.end()) return;
  services_.selectSchool(id);
}

void SidebarModel::signOut() {
  if (services_.signOut) services_.signOut();
}

// ---- The help menu -------------------------------------------------------------

QVariantList SidebarModel::helpItems() const {
  QVariantList items;
  if (!workspace_) return items;
  const auto item = [&](const char* key, std::string_view textKey) {
    items.push_back(QVariantMap{{"key", key}, {"text", toQString(say(textKey))}});
  };
  item("news", "SHARED.NAVIGATION.NIEUWS");
  item("manual", "SHARED.NAVIGATION.HANDLEIDING");
  if (workspace_->user().interfaceMode != "basic") item("logbook", "SHARED.NAVIGATION.LOGBOEK");
  item("shortcuts", "DESKTOP_COMMAND_PALETTE.ACTION.SHORTCUTS");
  items.push_back(QVariantMap{{"key", ""}, {"text", ""}});
  // Support needs a definite yes: a supportAllowed without a value is treated as no.
  if (workspace_->supportAllowed() == std::optional<bool>(true)) item("support", "SHARED.NAVIGATION.SUPPORT");
  return items;
}

std::string SidebarModel::manualAddress(foundation::DesktopBrand edition) {
  std::string_view origin = "https://docs.tarnwick.app";
  if (edition == foundation::DesktopBrand::school) origin = "https://docs.velmora.app";
  if (edition == foundation::DesktopBrand::corporate) origin = "https://docs.brixhold.app";
  return std::string(origin) + "/docs/intro";
}

void SidebarModel::chooseHelp(const QString& key) {
  if (!workspace_) return;
  // The keys are those of helpItems; another one, such as the separator's empty key, does nothing.
  if (key == QLatin1String("news")) {
    workspace_->setDestination(Destination::of(Destination::Kind::news));
  } else if (key == QLatin1String("manual")) {
    if (services_.openAddress) services_.openAddress(manualAddress(workspace_->user().edition));
  } else if (key == QLatin1String("logbook")) {
    workspace_->setShowsLogbook(true);
  } else if (key == QLatin1String("shortcuts")) {
    workspace_->setShowsShortcuts(true);
  } else if (key == QLatin1String("support")) {
    workspace_->setDestination(Destination::of(Destination::Kind::support));
  }
}

}  // namespace corvane::sidebar
