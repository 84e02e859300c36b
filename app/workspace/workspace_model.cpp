/*
 * Holds the state of one user's workspace and tells the views about changes through Qt signals.
 * The backend calls made here run on worker_ or a RetryWorker; their results come back to the GUI
 * thread, where a QPointer is tested before the model is touched. Chats, projects and run entries
 * all feed chatGroupsChanged, which rebuilds the flat rows of the sidebar. A destination gated by
 * closed mode is checked again on each assignment and left for the start page when it is not
 * allowed. Prompts go through submit, which collects folder, model and tool settings before the
 * runner sees them.
 */
#include "workspace/workspace_model.h"

#include <utility>

#include <QPointer>

#include "chatmodel/offline_record.h"
#include "chatmodel/record_values.h"
#include "corvane/agent/model/ollama_client.h"
#include "corvane/agent/runner/goals.h"
#include "corvane/agent/runner/plans.h"
#include "corvane/agent/runtime/runtime_store.h"
#include "corvane/backend/backend.h"
#include "corvane/core/ui_dispatcher.h"
#include "corvane/foundation/flamelink_store.h"
#include "corvane/foundation/settings_store.h"
#include "corvane/foundation/translation_catalogs.h"
#include "ui/qt_conversions.h"
#include "workspace/closed_mode_rules.h"
#include "workspace/offline_policy.h"
#include "workspace/qt_scheduler.h"
#include "workspace/work_folder_policy.h"

namespace corvane::workspace {

namespace {

using app::toQString;
using app::toStdString;

// The services may leave the clock null, while the tracker, the retry workers and the goal store
// are given a reference, so null becomes the system clock.
core::Clock& clockOf(core::Clock* clock) { return clock ? *clock : core::Clock::system(); }

// The constructor passes the members user_ and services_ here, because its parameters have been
// moved from by then. Both members must therefore be declared before chats_ in the class.
ChatListOperations::Services listServices(const WorkspaceUser& user, const WorkspaceModel::Services& services) {
  ChatListOperations::Services s;
  s.backend = services.backend;
  s.runtime = services.runtime;
  s.call = services.call;
  s.uid = user.uid;
  s.tenant = user.tenant;
  return s;
}

}  // namespace

// The order of the body matters: the signals are wired first, then the saved offline flag is read,
// then the chat list starts with that flag, and the background checks come last, when the state
// they change is in place.
WorkspaceModel::WorkspaceModel(WorkspaceUser user, Services services, QObject* parent)
    : QObject(parent),
      user_(std::move(user)),
      services_(std::move(services)),
      tracker_(clockOf(services_.clock), services_.applicationActive),
      closedMode_(new ClosedModeAccess(services_.call, this)),
      chats_(new ChatListStore(listServices(user_, services_), worker_, this)),
      chatRows_(new ChatRowList(this)) {
  // Both RetryWorker jobs post their results through this pointer, so it is set before either
  // worker can be made.
  guard_ = this;
  // Slots on one thread run in the order they were connected. With this connection made first,
  // chatRows_ is already rebuilt when a view connected later hears chatGroupsChanged.
  connect(this, &WorkspaceModel::chatGroupsChanged, this, [this] { chatRows_->assign(chatRowList()); });
  Scheduler* scheduler = services_.scheduler;
  // The fallback scheduler lives in a member and not in a local, since the follow-up queue made
  // below is handed this object and outlives the constructor.
  if (scheduler == nullptr) {
    ownScheduler_ = std::make_unique<QtScheduler>();
    scheduler = ownScheduler_.get();
  }
  followUps_ = std::make_unique<FollowUpQueue>(*scheduler, services_.holdKeepAwake);
  // Run entries show in two places: the menu follows runsChanged, and the chat rows carry a copy
  // of the run state that is renewed through chatGroupsChanged.
  tracker_.onEntriesChanged = [this] {
    emit runsChanged();
    emit chatGroupsChanged();
  };
  // A starting policy without admin settings but with the device mode applied, so there is one to
  // ask before refreshCommandPolicy has read the backend.
  commandPolicy_ = agent::CommandAdminPolicy().applyingDeviceMode(services_.managedCommands);

  connect(chats_, &ChatListStore::chatsChanged, this, &WorkspaceModel::chatGroupsChanged);
  // Restrictions and support access need no connection of their own to the menu, because their
  // changes emit navigationChanged, which is in this list.
  for (auto changed : {&WorkspaceModel::destinationChanged, &WorkspaceModel::navigationChanged,
                       &WorkspaceModel::runsChanged}) {
    connect(this, changed, this, &WorkspaceModel::menuStateChanged);
  }
  connect(closedMode_, &ClosedModeAccess::restrictionsChanged, this, &WorkspaceModel::navigationChanged);
  // The gate depends on the destination, the restrictions and whether a check is running. Each of
  // the three has its own connection to followClosedModeGate; without one of them the gate signal
  // would come late or not at all.
  connect(closedMode_, &ClosedModeAccess::restrictionsChanged, this, &WorkspaceModel::followClosedModeGate);
  connect(closedMode_, &ClosedModeAccess::checkingChanged, this, &WorkspaceModel::followClosedModeGate);
  connect(this, &WorkspaceModel::destinationChanged, this, &WorkspaceModel::followClosedModeGate);
  connect(this, &WorkspaceModel::projectsChanged, this, &WorkspaceModel::chatGroupsChanged);

  // The flag is kept per user and tenant, and a stored value that is not a boolean counts as
  // false. The member is set directly, because setOfflineMode would write the value back and start
  // the chat list an extra time.
  if (services_.preferences) {
    if (auto stored = services_.preferences->get(offlineModeKey(user_.uid, user_.tenant))) {
      offlineMode_ = stored->boolValue().value_or(false);
    }
  }
  chats_->start(offlineMode_, kFirstPage);
  reloadProjects();
  // The session saved by an earlier policy answer decides until the backend replies. A session
  // that cannot be read, or one that says nothing on the matter, counts as not allowed.
  if (services_.runtime) {
    try {
      const auto session = services_.runtime->store().offlineSession(user_.uid, user_.tenant, "production");
      offlineModeAllowed_ = offlineAllowedFromSession(session).value_or(false);
    } catch (const std::exception&) {
      offlineModeAllowed_ = false;
    }
  }
  reloadOfflineChats();
  // Filled by hand once: if neither the chats nor the projects changed above, chatGroupsChanged
  // has not fired and the rows would still be empty.
  chatRows_->assign(chatRowList());
  if (services_.startBackgroundChecks) startBackgroundChecks();
}

// The jobs of both retry workers capture a plain this and read user_, services_ and closedMode_.
// They are destroyed first, while those still exist; the closed mode object is a QObject child and
// goes only after this destructor.
WorkspaceModel::~WorkspaceModel() {
  supportWatch_.reset();
  accessAndPolicy_.reset();
}

// The key under which the runtime store keeps projects, local chats and goals. The offline session
// is saved and read with the same three values written out, so a change to one place must be made
// in the others too.
agent::AccountScope WorkspaceModel::accountScope() const { return {user_.uid, user_.tenant, "production"}; }

std::optional<std::string> WorkspaceModel::defaultRoot() const {
  return services_.runtime ? services_.runtime->defaultRoot() : std::nullopt;
}

// ---- Navigation ------------------------------------------------------------

void WorkspaceModel::setDestination(Destination destination) {
  const Destination previous = destination_;
  if (destination_ != destination) {
    destination_ = std::move(destination);
    // The tracker learns the visible chat before the signal goes out, so a listener that reads run
    // states in its slot finds them up to date.
    tracker_.setVisibleChat(destination_.chatId());
    emit destinationChanged();
  }
  // Every assignment asks closed mode again, also of the section shown: a
  // section the backend closed meanwhile is left the next time it is chosen.
  destinationDidChange(previous);
}

// Returns at once for a destination without a gating feature. Otherwise the restrictions are
// refreshed on the worker, and the callback ignores the flag it is given: it asks closedMode_
// itself, so the restrictions held at that moment decide.
void WorkspaceModel::destinationDidChange(const Destination&) {
  const auto feature = gatingFeature(destination_);
  if (!feature) return;
  QPointer<WorkspaceModel> self(this);
  // The job compares against this copy later. destination_ itself belongs to the GUI thread and
  // may have changed by the time the answer is in.
  const Destination gated = destination_;
  const ClosedModeFeature needed = *feature;
  // The worker ends before the model's children go, so the access object
  // outlives every job.
  ClosedModeAccess* const closed = closedMode_;
  worker_.post([self, closed, tenant = user_.tenant, gated, needed](std::stop_token stop) {
    closed->refreshFromWorker(tenant, stop, [self, gated, needed](bool) {
      WorkspaceModel* const live = self.data();
      if (!live || live->closedMode_->allows(needed)) return;
      // The user may have gone elsewhere meanwhile: only the section itself
      // sends them back.
      if (live->destination_ == gated) live->setDestination(Destination::of(Destination::Kind::start));
    });
  });
}

// An empty payload counts as no payload, since QML strings cannot tell the two apart here. A name
// that Destination does not recognise leaves the current destination as it is.
void WorkspaceModel::navigate(const QString& name, const QString& payload) {
  std::optional<std::string> value;
  if (!payload.isEmpty()) value = toStdString(payload);
  if (auto destination = Destination::fromName(toStdString(name), value)) setDestination(std::move(*destination));
}

// clearFinished also runs when the chat is already shown; in that case setDestination does not
// touch the tracker, so opening the chat again still removes its finished mark.
void WorkspaceModel::openChat(const QString& chatId) {
  if (chatId.isEmpty()) return;
  const std::string id = toStdString(chatId);
  setDestination(Destination::chat(id));
  tracker_.clearFinished(id);
}

void WorkspaceModel::setPlace(ChatPlace place) {
  if (place_ == place) return;
  place_ = std::move(place);
  emit placeChanged();
}

// None means there is no folder to work in: the project is not in projects_, or there is no
// runtime or default root. The return after the switch covers a kind outside the listed ones.
std::optional<std::string> WorkspaceModel::folder(const ChatPlace& place) const {
  switch (place.kind) {
    case ChatPlace::Kind::folder: return place.value;
    case ChatPlace::Kind::project:
      for (const auto& project : projects_) {
        if (project.id == place.value) return project.primaryFolder;
      }
      return std::nullopt;
    case ChatPlace::Kind::defaultFolder: return defaultRoot();
  }
  return std::nullopt;
}

// An ellipsis stands for a project id that is not in projects_. The "no folder" text is for places
// whose folder() gives none.
std::string WorkspaceModel::placeLabel(const ChatPlace& place) const {
  if (place.kind == ChatPlace::Kind::project) {
    for (const auto& project : projects_) {
      if (project.id == place.value) return project.name;
    }
    return "\u2026";
  }
  const auto path = folder(place);
  if (!path) return services_.texts.text("DESKTOP_SIDEBAR.NO_FOLDER");
  return folderDisplayName(*path);
}

// The entries before closed mode filters them. destinationTitle reads this list and not the
// visible one, so a section that is shown but restricted keeps its title.
std::vector<NavigationEntry> WorkspaceModel::roleNavigationEntries() const {
  NavigationContext context;
  context.edition = user_.edition;
  context.roles = user_.roles;
  context.isDocent = user_.isDocent;
  context.managesOwnLessonGroups = user_.managesOwnLessonGroups;
  context.interfaceMode = user_.interfaceMode;
  context.supportAllowed = supportAllowed_;
  return workspace::roleNavigationEntries(context);
}

// Worked out anew on each call, so whatever changes an input has to emit navigationChanged; the
// restrictions, the support access and the interface mode do so.
std::vector<NavigationEntry> WorkspaceModel::visibleNavigation() const {
  return workspace::visibleNavigation(roleNavigationEntries(), closedMode_->restrictions());
}

void WorkspaceModel::setPendingCommand(std::optional<WorkspaceCommand> command) {
  if (pendingCommand_ == command) return;
  pendingCommand_ = command;
  emit pendingCommandChanged();
}

// ---- Inspector ---------------------------------------------------------------

InspectorState WorkspaceModel::inspectorState(const std::string& chatId) const {
  // Memory goes before the preferences, because it may hold a state that could not be saved or
  // that requestBrowserPanel set without saving. A state found in the preferences is not copied
  // into the map, so it is read again until a setter runs.
  if (const auto it = inspector_.find(chatId); it != inspector_.end()) return it->second;
  if (services_.preferences) {
    if (auto stored = services_.preferences->get(inspectorStateKey(user_.backendProjectId, user_.uid, user_.tenant, chatId))) {
      if (auto state = InspectorState::fromJSON(*stored)) return *state;
    }
  }
  return InspectorState{};
}

// Memory and signal come before the write, so a view follows at once and a failed write undoes
// nothing. An unchanged state is signalled and saved as well.
void WorkspaceModel::setInspectorState(const InspectorState& state, const std::string& chatId) {
  inspector_[chatId] = state;
  emit inspectorChanged();
  if (!services_.preferences) return;
  try {
    services_.preferences->set(inspectorStateKey(user_.backendProjectId, user_.uid, user_.tenant, chatId), state.toJSON());
  } catch (const std::exception&) {
    // The state stays in memory for this window.
  }
}

// Requests for a chat that is not shown are dropped. The state goes to memory alone, so the panel
// saved in the preferences survives until setInspectorState next runs for this chat.
void WorkspaceModel::requestBrowserPanel(const std::string& chatId) {
  const auto shown = destination_.chatId();
  if (!shown || *shown != chatId) return;
  inspector_[chatId] = InspectorState{InspectorPanel::browser, true};
  emit inspectorChanged();
}

std::string WorkspaceModel::shownFile(const std::string& chatId) const {
  const auto it = shownFile_.find(chatId);
  return it == shownFile_.end() ? std::string() : it->second;
}

// An empty path removes the entry, which makes shownFile() return an empty string again. The map
// itself never holds an empty path, so "no entry" is the one form of "no file".
void WorkspaceModel::setShownFile(const std::string& chatId, const std::string& path) {
  const auto it = shownFile_.find(chatId);
  if (path.empty()) {
    if (it == shownFile_.end()) return;
    shownFile_.erase(it);
  } else {
    if (it != shownFile_.end() && it->second == path) return;
    shownFile_[chatId] = path;
  }
  emit shownFileChanged();
}

// ---- Sheets and notice ---------------------------------------------------------

void WorkspaceModel::setShowsCommandPalette(bool value) {
  if (showsCommandPalette_ == value) return;
  showsCommandPalette_ = value;
  emit showsCommandPaletteChanged();
}

void WorkspaceModel::setShowsShortcuts(bool value) {
  if (showsShortcuts_ == value) return;
  showsShortcuts_ = value;
  emit showsShortcutsChanged();
}

void WorkspaceModel::setShowsLogbook(bool value) {
  if (showsLogbook_ == value) return;
  showsLogbook_ = value;
  emit showsLogbookChanged();
}

void WorkspaceModel::setPendingGroupSelection(bool value) {
  if (pendingGroupSelection_ == value) return;
  pendingGroupSelection_ = value;
  emit pendingGroupSelectionChanged();
}

// The same text twice in a row is silent. A view that hides a notice has to clear it here, or a
// repeat of that notice will not be signalled.
void WorkspaceModel::setNotice(std::optional<std::string> notice) {
  if (notice_ == notice) return;
  notice_ = std::move(notice);
  emit noticeChanged();
}

// ---- Offline mode and policies -------------------------------------------------

void WorkspaceModel::setOfflineMode(bool value) {
  // Only the signal depends on a change. Saving the flag and restarting the chat list happen on
  // each call, also with the value already held.
  if (offlineMode_ != value) {
    offlineMode_ = value;
    emit offlineModeChanged();
  }
  offlineModeDidChange();
}

void WorkspaceModel::offlineModeDidChange() {
  if (services_.preferences) {
    try {
      services_.preferences->set(offlineModeKey(user_.uid, user_.tenant), offlineMode_);
    } catch (const std::exception&) {
      // The flag holds for this window; the next one reads the old value.
    }
  }
  // The list receives the flag as an argument, so it has to be started again, from its first page,
  // to follow the new mode.
  chats_->start(offlineMode_, kFirstPage);
}

void WorkspaceModel::setOfflineModeAllowed(bool allowed) {
  if (offlineModeAllowed_ != allowed) {
    offlineModeAllowed_ = allowed;
    emit offlineModeAllowedChanged();
  }
  // Stands outside the test above on purpose: at start the permission may already be false while
  // the saved flag is true, and then the first refusal changes no permission but must still switch
  // the mode off. Gaining permission does not switch the mode on.
  if (!allowed && offlineMode_) setOfflineMode(false);
}

// Rebuilds the whole list of local chats, up to kLocalChatLimit. A record without an id of string
// type is skipped, as nothing could open or look up such a chat. Without a runtime the list is
// empty.
void WorkspaceModel::reloadOfflineChats() {
  std::vector<ChatSummary> list;
  if (services_.runtime) {
    try {
      for (const auto& record : services_.runtime->store().localChats(accountScope(), kLocalChatLimit)) {
        if (record.empty()) continue;
        const auto id = record.find("id");
        const std::string* text = id == record.end() ? nullptr : id->second.get<std::string>();
        if (!text) continue;
        list.push_back(ChatSummary::fromDocument(*text, chatmodel::recordData(record), true));
      }
    } catch (const std::exception&) {
      // All or nothing: if the third record throws, the two read before it are dropped too, so the
      // sidebar does not show half a list as if it were whole.
      list.clear();
    }
  }
  chats_->setOfflineChats(std::move(list));
}

// With accessChecksLater set, the closed mode and offline policy loop waits until
// startAccessChecks is called from elsewhere; the command policy is read right away in both cases.
void WorkspaceModel::startBackgroundChecks() {
  refreshCommandPolicy();
  if (!services_.accessChecksLater) startAccessChecks();
}

void WorkspaceModel::startAccessChecks() {
  // The worker is kept until the destructor, also when its job has finished, so later calls do
  // nothing.
  if (accessAndPolicy_) return;
  // Closed mode and the offline policy until each has answered once; an
  // answered one is not asked again by this loop.
  auto closedDone = std::make_shared<bool>(false);
  // Shared pointers, because the flags must last from one attempt to the next and the lambda is
  // not mutable. If closed mode answers first and the policy fails, the second attempt asks for
  // the policy alone and can return true.
  auto policyDone = std::make_shared<bool>(false);
  accessAndPolicy_ = std::make_unique<RetryWorker>(
      clockOf(services_.clock),
      [this, closedDone, policyDone](std::stop_token stop) {
        if (!*closedDone) *closedDone = closedMode_->refreshFromWorker(user_.tenant, stop);
        if (!*policyDone) *policyDone = refreshOfflinePolicyFromWorker(stop);
        return *closedDone && *policyDone;
      },
      RetryWorker::everyMinute);
}

// False asks the loop for another attempt: no callable, a failed call or an answer that cannot be
// read. A failed save still returns true, since the answer itself has reached this window.
bool WorkspaceModel::refreshOfflinePolicyFromWorker(std::stop_token stop) {
  if (!services_.call) return false;
  core::JSONValue answer;
  try {
    answer = services_.call(kOfflinePolicyCallable,
                            offlinePolicyRequest(user_.tenant, services_.texts.language(), user_.schoolId), stop);
  } catch (const std::exception&) {
    return false;
  }
  const auto grant = readOfflinePolicyAnswer(answer);
  if (!grant) return false;
  if (services_.runtime) {
    try {
      // This record is what the constructor reads at the next start, before the backend has been
      // asked.
      services_.runtime->store().saveOfflineSession(user_.uid, user_.tenant, "production",
                                                    offlineSessionRecord(grant->allowed, grant->storedPolicy, user_.tenant));
    } catch (const std::exception&) {
      // The next start asks the backend again.
    }
  }
  core::postToUi([self = guard_, allowed = grant->allowed] {
    if (self) self->setOfflineModeAllowed(allowed);
  });
  return true;
}

// No backend, no document and a failed query all end in a policy built without admin settings. It
// is posted all the same, so an earlier policy does not stay in force after a failed refresh.
void WorkspaceModel::refreshCommandPolicy() {
  QPointer<WorkspaceModel> self(this);
  // User and service values are copied into the job, so the worker does not read the model's
  // members while the GUI thread may change them.
  worker_.post([self, backend = services_.backend, uid = user_.uid, tenant = user_.tenant,
                mode = services_.managedCommands](std::stop_token stop) {
    std::optional<core::JSONValue> settings;
    if (backend) {
      try {
        foundation::FlamelinkStore records(*backend, uid, tenant);
        const auto snapshot = records.database("limieten").query(records.query("limieten"), backend::Source::defaultSource, stop);
        if (!snapshot.documents.empty() && snapshot.documents.front().data) {
          settings = chatmodel::record::anyJSON(*snapshot.documents.front().data);
        }
      } catch (const std::exception&) {
        settings.reset();
      }
    }
    // The device mode is applied after the admin settings, as in the constructor, so replacing the
    // policy does not lose it.
    const agent::CommandAdminPolicy policy = agent::CommandAdminPolicy(settings).applyingDeviceMode(mode);
    core::postToUi([self, policy] {
      WorkspaceModel* const live = self.data();
      if (!live || live->commandPolicy_ == policy) return;
      live->commandPolicy_ = policy;
      emit live->commandPolicyChanged();
    });
  });
}

// A failure does two things: it posts false, so support is treated as not allowed for now, and it
// returns false, so the watch tries again. Once a call has been answered the result is true,
// whatever the answer says about support.
bool WorkspaceModel::refreshSupportFromWorker(std::stop_token stop) {
  QPointer<WorkspaceModel> self = guard_;
  std::optional<bool> allowed;
  bool answered = true;
  try {
    // Thrown to share the path of a failed call below; a missing callable then also counts as
    // unanswered.
    if (!services_.call) throw std::runtime_error("no backend");
    allowed = supportAllowedFromAnswer(services_.call(kClosedModeCallable, closedModeRequest(user_.tenant), stop));
  } catch (const std::exception&) {
    allowed = false;
    answered = false;
  }
  core::postToUi([self, allowed] {
    if (self) self->setSupportAllowed(allowed);
  });
  return answered;
}

void WorkspaceModel::watchSupportAccess() {
  if (supportWatch_) return;
  supportWatch_ = std::make_unique<RetryWorker>(
      clockOf(services_.clock), [this](std::stop_token stop) { return refreshSupportFromWorker(stop); },
      RetryWorker::doublingFromFifteen);
}

// An empty mode is ignored and keeps the one in use. The second signal is needed because the
// navigation entries are worked out from the mode.
void WorkspaceModel::setInterfaceMode(const std::string& mode) {
  if (mode.empty() || user_.interfaceMode == mode) return;
  user_.interfaceMode = mode;
  emit interfaceModeChanged();
  emit navigationChanged();
}

// None is a third value beside true and false, for access that is not known. supportAllowedValue()
// passes it to the views as an invalid QVariant, so they can tell it from a refusal.
void WorkspaceModel::setSupportAllowed(std::optional<bool> value) {
  if (supportAllowed_ == value) return;
  supportAllowed_ = value;
  emit supportAllowedChanged();
  emit navigationChanged();
}

// ---- Chats and models ------------------------------------------------------------

void WorkspaceModel::reloadProjects() {
  std::vector<agent::DesktopProject> projects;
  if (services_.runtime) {
    try {
      projects = services_.runtime->store().desktopProjects(accountScope());
    } catch (const std::exception&) {
      projects.clear();
    }
  }
  // placeChanged goes along because a project place takes its label and folder from projects_: a
  // renamed project changes the label while place_ stays equal.
  if (projects_ != projects) {
    projects_ = std::move(projects);
    emit projectsChanged();
    emit placeChanged();
  }
  // Runs also when the list is unchanged, since place_ may have been set to an unknown project in
  // between. Falling back to the default folder keeps new chats from pointing at a project that is
  // gone.
  if (place_.kind == ChatPlace::Kind::project) {
    const bool known = std::any_of(projects_.begin(), projects_.end(), [&](const auto& p) { return p.id == place_.value; });
    if (!known) setPlace(ChatPlace::defaultFolder());
  }
}

void WorkspaceModel::moveChat(const std::string& chatId, const std::optional<std::string>& projectId) {
  if (services_.runtime) {
    try {
      services_.runtime->store().setProject(projectId, chatId, accountScope());
    } catch (const std::exception&) {
      // The project is gone or the store failed: the reload shows where the
      // chat is now.
    }
  }
  reloadProjects();
}

// A missing runtime is reported like a volatile store, so callers need one test for "nothing will
// be kept".
bool WorkspaceModel::runtimeVolatile() const {
  return services_.runtime == nullptr || services_.runtime->store().isVolatile();
}

void WorkspaceModel::setLocalModels(std::vector<chatmodel::DesktopModel> models, bool connected) {
  if (localModels_ == models && ollamaConnected_ == connected) return;
  localModels_ = std::move(models);
  ollamaConnected_ = connected;
  emit localModelsChanged();
}

// Without a client the job still posts an empty, unconnected result, which clears a list from an
// earlier refresh. If the server answers but listing fails, connected stays true with no models,
// and localModelsNote() then speaks of missing models and not of a missing server.
void WorkspaceModel::refreshLocalModels() {
  agent::OllamaClient* client = services_.runtime ? services_.runtime->ollama() : nullptr;
  QPointer<WorkspaceModel> self(this);
  worker_.post([self, client](std::stop_token stop) {
    std::vector<chatmodel::DesktopModel> models;
    bool connected = false;
    if (client) {
      connected = client->status(stop).connected;
      if (connected) {
        try {
          for (const auto& info : client->listModels(stop)) models.push_back(localDesktopModel(info));
        } catch (const std::exception&) {
          models.clear();
        }
      }
    }
    core::postToUi([self, models = std::move(models), connected]() mutable {
      if (self) self->setLocalModels(std::move(models), connected);
    });
  });
}

// Hands resolveModel a copy of the present state and stores nothing. The result may differ on the
// next call, which is why submit keeps the one it got.
std::optional<chatmodel::DesktopModel> WorkspaceModel::model(const std::optional<std::string>& chatId) const {
  ModelInputs inputs;
  inputs.modelChoice = modelChoice_;
  inputs.chatModelIdentifiers = chatModelIdentifiers_;
  inputs.localModels = localModels_;
  inputs.cloudModels = user_.cloudModels;
  inputs.offlineMode = offlineMode_;
  inputs.favouriteModel = user_.favouriteModel;
  return resolveModel(inputs, chatId);
}

// A choice made before there is a chat is kept under kNewChatKey, so one such choice exists at a
// time and a newer one replaces it.
void WorkspaceModel::setModelChoice(const chatmodel::DesktopModel& model, const std::optional<std::string>& chatId) {
  modelChoice_[chatId.value_or(kNewChatKey)] = model;
}

void WorkspaceModel::setChatModelIdentifier(const std::string& chatId, const std::string& identifier) {
  chatModelIdentifiers_[chatId] = identifier;
}

// Refuses at once without a runner, while the chat is running or when no model can be resolved.
// Otherwise the prompt is only queued when this returns: the worker reads folder and tool
// settings, the GUI thread hands everything to the runner, and done reports whether the runner
// took it.
void WorkspaceModel::submit(const std::string& text, const std::string& chatId, const std::vector<std::string>& seedTodos,
                            std::function<void(bool)> done, core::JSONValue overrides) {
  auto refuse = [&] {
    if (done) done(false);
  };
  // An early test only. Another run may start while the worker reads, so the return value of the
  // runner's own submit further down is what counts.
  if (!services_.runner || services_.runner->isRunning(chatId)) return refuse();
  const auto chosen = model(chatId);
  if (!chosen) return refuse();

  std::optional<std::string> listed;
  // The prefix of the id decides for a chat that is not in the list; for a listed chat its summary
  // overrules the prefix.
  bool offline = chatId.starts_with(kOfflineChatPrefix);
  if (const auto summary = chats_->chat(chatId)) {
    listed = summary->workingDirectory;
    offline = summary->offline;
  }
  // The project and the chat's stored tool settings are read off the GUI
  // thread; the model is decided now, before anything can change it.
  QPointer<WorkspaceModel> self(this);
  worker_.post([self, backend = services_.backend, runtime = services_.runtime, scope = accountScope(), chatId, offline,
                text, seedTodos, model = *chosen, listed, done = std::move(done),
                overrides = std::move(overrides)](std::stop_token stop) mutable {
    // Both values are optional extras: a read that fails leaves its value empty, and the prompt
    // still goes on to the runner.
    std::optional<std::string> projectFolder;
    std::optional<core::JSONValue> toolSettings;
    if (runtime) {
      try {
        if (auto project = runtime->store().project(chatId, scope)) projectFolder = project->primaryFolder;
      } catch (const std::exception&) {
        projectFolder.reset();
      }
    }
    try {
      // A local chat has its settings in the runtime store, other chats in their backend document.
      // A chat without stored settings leaves the value empty.
      if (offline && runtime) {
        if (auto data = runtime->store().localChatData(scope, chatId)) {
          if (const auto it = data->find("toolSettings"); it != data->end()) toolSettings = it->second.toJSON();
        }
      } else if (backend) {
        foundation::FlamelinkStore records(*backend, scope.uid, scope.locale);
        const auto snapshot = records.database("chats").get(backend::CollectionPath("chats").document(chatId),
                                                            backend::Source::defaultSource, stop);
        if (snapshot.exists()) {
          if (const auto it = snapshot.data->find("toolSettings"); it != snapshot.data->end()) {
            toolSettings = chatmodel::record::anyJSON(it->second);
          }
        }
      }
    } catch (const std::exception&) {
      toolSettings.reset();
    }
    core::postToUi([self, chatId, text, seedTodos, model = std::move(model), listed, projectFolder,
                    toolSettings = std::move(toolSettings), done = std::move(done),
                    overrides = std::move(overrides)]() mutable {
      // The model may have gone while the worker was reading. done is still called then, so a
      // caller waiting for it does not wait in vain.
      WorkspaceModel* const live = self.data();
      if (!live || !live->services_.runner) {
        if (done) done(false);
        return;
      }
      ChatRunner::Submission submission;
      submission.text = text;
      submission.chatId = chatId;
      submission.model = std::move(model);
      // The project's folder wins, then the chat's own, then the default root. A chat listed with
      // /home/u/a inside a project on /home/u/b thus runs in /home/u/b. The default root is read
      // at this point, so a folder chosen meanwhile counts.
      submission.folder = projectFolder ? projectFolder : (listed ? listed : live->defaultRoot());
      submission.seedTodos = seedTodos;
      submission.toolSettings = mergedToolSettings(toolSettings, overrides);
      const bool accepted = live->services_.runner->submit(submission);
      if (done) done(accepted);
    });
  });
}

void WorkspaceModel::runDidEnd(const std::string& chatId, bool succeeded) {
  // Reloaded before the follow-up queue and the runEnded hook hear of it, so they find the local
  // chat as the run left it in the store.
  if (chatId.starts_with(kOfflineChatPrefix)) reloadOfflineChats();
  const auto it = goals_.find(chatId);
  // Read from memory and not from the store: a goal that was never loaded or reported in this
  // window counts as not paused.
  const bool paused = it != goals_.end() && it->second.status == agent::DesktopGoal::Status::paused;
  followUps_->runEnded(chatId, succeeded, paused);
  if (services_.runEnded) services_.runEnded(chatId, succeeded, paused);
}

void WorkspaceModel::updateGoal(const agent::DesktopGoal& goal) {
  const auto previous = goals_.find(goal.chatId);
  // Must be taken before the assignment below, which overwrites the very entry previous points to;
  // afterwards an achieved goal would look as if it had been achieved before and no notification
  // would follow. A goal that becomes active and is achieved again notifies again.
  const bool wasAchieved = previous != goals_.end() && previous->second.status == agent::DesktopGoal::Status::achieved;
  goals_[goal.chatId] = goal;
  // One notification per reached goal, not one per report of it.
  if (goal.status == agent::DesktopGoal::Status::achieved && !wasAchieved && services_.goalReached) {
    services_.goalReached(chatTitle(goal.chatId), goal.chatId);
  }
}

// Not const, because a goal found in the store is kept in goals_ for the next call. A missing goal
// is not remembered, so the store is asked again each time.
std::optional<agent::DesktopGoal> WorkspaceModel::goal(const std::string& chatId) {
  if (const auto it = goals_.find(chatId); it != goals_.end()) return it->second;
  if (!services_.runtime) return std::nullopt;
  try {
    auto stored = agent::runner::GoalStore(services_.runtime->store(), clockOf(services_.clock))
                      .loadGoal(agent::ChatScope{accountScope(), chatId});
    if (stored) goals_[chatId] = *stored;
    return stored;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// goals_ follows only what the store returns; when there is no stored goal, or the update fails,
// the entry in memory stays as it was.
void WorkspaceModel::setGoalStatus(agent::DesktopGoal::Status status, const std::string& chatId) {
  if (services_.runtime) {
    try {
      if (auto updated = agent::runner::GoalStore(services_.runtime->store(), clockOf(services_.clock))
                             .setGoalStatus(status, agent::ChatScope{accountScope(), chatId})) {
        goals_[chatId] = *updated;
      }
    } catch (const std::exception&) {
      // The stored goal keeps its status; the chat goes on.
    }
  }
  // Stands outside the store block, so pausing ends the run even when the status could not be
  // saved. It comes after the update, so runDidEnd already finds the goal paused and can tell the
  // follow-up queue.
  if (status == agent::DesktopGoal::Status::paused && services_.runner && services_.runner->isRunning(chatId)) {
    services_.runner->stop(chatId, "goal_paused");
  }
}

void WorkspaceModel::clearGoal(const std::string& chatId) {
  if (services_.runtime) {
    try {
      agent::runner::GoalStore(services_.runtime->store(), clockOf(services_.clock))
          .deleteGoal(agent::ChatScope{accountScope(), chatId});
    } catch (const std::exception&) {
      // Removed here all the same; the stored row goes with the chat.
    }
  }
  goals_.erase(chatId);
  // This notice is shown by the runner and does not touch notice_, so noticeChanged does not fire.
  if (services_.runner) services_.runner->setNotice(services_.texts.text("DESKTOP_PLAN_GOAL.GOAL_CLEARED"));
}

void WorkspaceModel::executePlan(const agent::AgentPlan& plan, const std::string& chatId) {
  // Plan mode is left before the prompt is queued, so the run that carries out the plan does not
  // start in it. The plan's steps go along as the first to-do items.
  if (services_.runner) services_.runner->leavePlanMode(chatId);
  const std::string prompt = services_.texts.text("DESKTOP_PLAN_GOAL.EXECUTE_PROMPT") + "\n\n" +
                             agent::runner::planMarkdown(plan, services_.texts.language());
  // Through submit like any prompt, so the chat's tool settings hold.
  submit(prompt, chatId, plan.steps);
}

// None means the chat is not in the loaded list. A listed chat may still have an empty title, so
// callers that show it test for both.
std::optional<std::string> WorkspaceModel::chatTitle(const std::string& chatId) const {
  for (const auto& chat : chats_->chats()) {
    if (chat.id == chatId) return chat.titel;
  }
  return std::nullopt;
}

void WorkspaceModel::setLastMessage(const std::string& chatId, const chatmodel::ChatMessage* last) {
  if (last) {
    lastMessage_[chatId] = *last;
  } else if (lastMessage_.erase(chatId) == 0) {
    // There was nothing to remove, so nothing changed and no signal is due. A message that is set
    // is signalled each time, also when it equals the old one.
    return;
  }
  emit lastMessageChanged();
}

// The pointer leads into lastMessage_ and is null for an unknown chat. Use it at once: a later
// setLastMessage may overwrite or erase what it points to.
const chatmodel::ChatMessage* WorkspaceModel::lastMessage(const std::string& chatId) const {
  const auto it = lastMessage_.find(chatId);
  return it == lastMessage_.end() ? nullptr : &it->second;
}

std::vector<ChatGroup> WorkspaceModel::chatGroups() const { return groupChats(chats_->chats(), projects_, defaultRoot()); }

// ---- Menu commands ------------------------------------------------------------------

void WorkspaceModel::startNewChat() {
  // The destination comes first, so whoever hears the focus request already sees the start page as
  // the current one.
  setDestination(Destination::of(Destination::Kind::start));
  requestComposerFocus();
}

void WorkspaceModel::setPendingChatFiles(std::vector<foundation::PendingChatFile> files) {
  // Only going from empty to empty is silent. Lists with files are not compared, so setting the
  // same files again is signalled.
  if (files.empty() && pendingChatFiles_.empty()) return;
  pendingChatFiles_ = std::move(files);
  emit pendingChatFilesChanged();
}

void WorkspaceModel::startChatWith(std::vector<foundation::PendingChatFile> files) {
  // Set before navigating, so a start page that reacts to destinationChanged already finds the
  // files waiting.
  setPendingChatFiles(std::move(files));
  startNewChat();
}

void WorkspaceModel::toggleCommandPalette() { setShowsCommandPalette(!showsCommandPalette_); }

void WorkspaceModel::showShortcuts() { setShowsShortcuts(true); }

// The signal goes out on each request, while pendingCommand_ keeps the request for a view that
// looks later. The panel in the command has no part in focusing; it is the same one
// startChatInFolder uses, so both commands compare equal.
void WorkspaceModel::requestComposerFocus() {
  const WorkspaceCommand focus{WorkspaceCommand::Kind::focusComposer, InspectorPanel::changes};
  emit composerFocusRequested();  // asked again: heard again
  if (pendingCommand_ == focus) return;
  setPendingCommand(focus);
}

// Keeps the chosen panel and flips only open, so a panel closed and opened again shows what it
// showed before. Without a shown chat there is no state to flip.
void WorkspaceModel::toggleRightPanel() {
  const auto chatId = destination_.chatId();
  if (!chatId) return;
  const InspectorState state = inspectorState(*chatId);
  setInspectorState(InspectorState{state.panel, !state.open}, *chatId);
}

// Goes through setInspectorState, so unlike requestBrowserPanel the choice is saved.
void WorkspaceModel::showInspectorPanel(InspectorPanel panel) {
  if (const auto chatId = destination_.chatId()) setInspectorState(InspectorState{panel, true}, *chatId);
}

void WorkspaceModel::stopShownChat() {
  const auto chatId = destination_.chatId();
  if (chatId && services_.runner && services_.runner->isRunning(*chatId)) services_.runner->stop(*chatId, "user");
}

bool WorkspaceModel::shownChatRunning() const {
  const auto chatId = destination_.chatId();
  return chatId && services_.runner && services_.runner->isRunning(*chatId);
}

// True for a gated destination while a check runs, and also after it when the feature is not
// allowed. The second half covers the moment between the refusal and the move to the start page,
// so the section does not flash up.
bool WorkspaceModel::waitsForClosedMode() const {
  const auto feature = gatingFeature(destination_);
  return feature && (closedMode_->checking() || !closedMode_->allows(*feature));
}

// waitsForClosedMode_ holds the last value reported, so only a flip is signalled. When a check
// ends with a refusal, checking goes from true to false but the gate stays true, and nothing is
// emitted.
void WorkspaceModel::followClosedModeGate() {
  const bool waits = waitsForClosedMode();
  if (waits == waitsForClosedMode_) return;
  waitsForClosedMode_ = waits;
  emit closedModeGateChanged();
}

QString WorkspaceModel::shownChatId() const { return toQString(destination_.chatId().value_or("")); }

void WorkspaceModel::notifyRun(const std::string& kindKey, const std::string& chatId) {
  if (services_.notify) services_.notify(kindKey, chatTitle(chatId), chatId);
}

// ---- Folder operations -------------------------------------------------------------

void WorkspaceModel::chooseWorkFolder() {
  if (!services_.chooseFolder || !services_.runtime) return;
  // The chooser may answer after the model is gone, hence the QPointer. An answer without a folder
  // changes nothing.
  services_.chooseFolder(defaultRoot(), [self = QPointer<WorkspaceModel>(this)](const std::optional<std::string>& chosen) {
    if (self && chosen) self->useChosenWorkFolder(*chosen);
  });
}

void WorkspaceModel::useChosenWorkFolder(const std::string& chosen) {
  std::string canonical;
  try {
    canonical = approveWorkFolder(services_.runtime->store(), chosen);
  } catch (const std::exception&) {
    setNotice(services_.texts.text("DESKTOP_COMMAND_PALETTE.WORKSPACE_ERROR"));
    return;
  }
  // The newly approved root is loaded right away, so the runtime knows it even if making it the
  // default fails below.
  services_.runtime->reloadRoots();
  try {
    services_.runtime->store().setDefaultRoot(canonical);
  } catch (const std::exception&) {
    setNotice(services_.texts.text("DESKTOP_COMMAND_PALETTE.WORKSPACE_ERROR"));
    return;
  }
  // A second reload for the new default root. It has to come before the signals, because
  // placeLabel() and chatGroups() read defaultRoot() from the runtime.
  services_.runtime->reloadRoots();
  setPlace(ChatPlace::defaultFolder());
  // setPlace is silent when the default folder was already the place, though the folder behind it
  // is now another one. The groups are signalled too, as groupChats takes the default root.
  emit placeChanged();
  emit chatGroupsChanged();
  const std::string text = services_.texts.text("DESKTOP_COMMAND_PALETTE.WORKSPACE_SET");
  setNotice(foundation::fillPlaceholders(text, {{"folder", folderDisplayName(canonical)}}));
}

// Writes no root itself: it takes over a default that was already stored elsewhere, by reloading
// the roots before the label and the groups are worked out again.
void WorkspaceModel::defaultFolderChosen() {
  if (services_.runtime) services_.runtime->reloadRoots();
  setPlace(ChatPlace::defaultFolder());
  emit placeChanged();  // the default folder's label changed with it
  emit chatGroupsChanged();
}

void WorkspaceModel::openSettings() {
  if (services_.openSettings) services_.openSettings();
}

// Unlike chooseWorkFolder this offers no starting folder, and the chosen folder does not become
// the default root.
void WorkspaceModel::newChatInChosenFolder() {
  if (!services_.chooseFolder || !services_.runtime) return;
  services_.chooseFolder(std::nullopt, [self = QPointer<WorkspaceModel>(this)](const std::optional<std::string>& chosen) {
    if (self && chosen) self->startChatInFolder(*chosen);
  });
}

void WorkspaceModel::startChatInFolder(const std::string& chosen) {
  std::string canonical;
  try {
    canonical = approveWorkFolder(services_.runtime->store(), chosen);
  } catch (const std::exception& refusal) {
    // The refusal's own sentence says what to choose instead.
    setNotice(std::string(refusal.what()));
    return;
  }
  services_.runtime->reloadRoots();
  // Choosing the default root gives the default place and not a folder place with the same path.
  // With a default of /home/u/work, choosing it gives defaultFolder(), while /home/u/other gives
  // folder("/home/u/other"). Without a default root the comparison is false.
  setPlace(defaultRoot() == canonical ? ChatPlace::defaultFolder() : ChatPlace::folder(canonical));
  setDestination(Destination::of(Destination::Kind::start));
  setPendingCommand(WorkspaceCommand{WorkspaceCommand::Kind::focusComposer, InspectorPanel::changes});
}

// ---- View properties ------------------------------------------------------------------

QString WorkspaceModel::text(const QString& key, const QVariantMap& params) const {
  std::string value = services_.texts.text(toStdString(key));
  // Parameters are turned into text through QVariant, so the number 3 becomes "3". Without
  // parameters the text is returned as it stands, placeholders included.
  if (!params.isEmpty()) {
    foundation::TextParams filled;
    for (auto it = params.begin(); it != params.end(); ++it) filled[toStdString(it.key())] = toStdString(it.value().toString());
    value = foundation::fillPlaceholders(value, filled);
  }
  return toQString(value);
}

// An empty string means the tracker has no entry for the chat; chatGroupList puts the same value
// in each row.
QString WorkspaceModel::runState(const QString& chatId) const {
  const auto& entries = tracker_.entries();
  const auto it = entries.find(toStdString(chatId));
  return it == entries.end() ? QString() : toQString(rawValue(it->second.state));
}

QString WorkspaceModel::destinationName() const { return toQString(destination_.name()); }

QString WorkspaceModel::destinationPayload() const { return toQString(destination_.payload.value_or("")); }

QString WorkspaceModel::destinationTitle() const {
  if (const auto id = destination_.chatId()) {
    const auto title = chatTitle(*id);
    return toQString(title && !title->empty() ? *title : services_.texts.text("DESKTOP_COMMAND_PALETTE.UNTITLED_CHAT"));
  }
  for (const auto& entry : roleNavigationEntries()) {
    // Compared by kind alone, so a section keeps its menu title whatever payload it was opened
    // with. Start and history have their own texts below for when no entry names them, and the
    // bare name is the last resort.
    if (entry.destination.kind == destination_.kind) return toQString(services_.texts.text(entry.titleKey));
  }
  if (destination_.kind == Destination::Kind::start) return toQString(services_.texts.text("DESKTOP_COMMAND_PALETTE.ACTION.NEW_CHAT"));
  if (destination_.kind == Destination::Kind::history) return toQString(services_.texts.text("DESKTOP_COMMAND_PALETTE.ACTION.HISTORY"));
  return toQString(destination_.name());
}

QString WorkspaceModel::noticeText() const { return toQString(notice_.value_or("")); }

void WorkspaceModel::setNoticeText(const QString& text) {
  // An empty text clears the notice, the counterpart of noticeText(), which gives an empty string
  // for none.
  setNotice(text.isEmpty() ? std::nullopt : std::optional<std::string>(toStdString(text)));
}

QVariant WorkspaceModel::supportAllowedValue() const { return supportAllowed_ ? QVariant(*supportAllowed_) : QVariant(); }

QVariantList WorkspaceModel::localModelList() const {
  QVariantList list;
  for (const auto& m : localModels_) {
    list.push_back(QVariantMap{{"id", toQString(m.id())}, {"label", toQString(m.label)}, {"identifier", toQString(m.identifier)}});
  }
  return list;
}

QString WorkspaceModel::localModelsNote() const {
  if (!localModels_.empty()) return {};
  return toQString(services_.texts.text(ollamaConnected_ ? "DESKTOP_WORKSPACE.NO_LOCAL_MODELS" : "DESKTOP_WORKSPACE.NO_LOCAL_SERVER"));
}

QVariantList WorkspaceModel::navigationList() const {
  QVariantList list;
  for (const auto& entry : visibleNavigation()) {
    list.push_back(QVariantMap{{"destination", toQString(entry.destination.name())},
                               {"payload", toQString(entry.destination.payload.value_or(""))},
                               {"title", toQString(services_.texts.text(entry.titleKey))},
                               {"icon", toQString(entry.systemImage)}});
  }
  return list;
}

// The rows hold copies of title and run state, so the list goes stale when either changes;
// chatGroupsChanged is the sign to ask for it again.
QVariantList WorkspaceModel::chatGroupList() const {
  QVariantList groups;
  const std::string untitled = services_.texts.text("DESKTOP_COMMAND_PALETTE.UNTITLED_CHAT");
  for (const auto& group : chatGroups()) {
    QVariantList rows;
    for (const auto& chat : group.chats) {
      const auto state = tracker_.entries().find(chat.id);
      rows.push_back(QVariantMap{
          {"id", toQString(chat.id)},
          {"title", toQString(chat.titel.empty() ? untitled : chat.titel)},
          {"pinned", chat.pinned},
          {"offline", chat.offline},
          {"runState", state == tracker_.entries().end() ? QString() : toQString(rawValue(state->second.state))},
      });
    }
    QString label = toQString(group.label);
    // The group without a folder gets a translated label here, in place of the one that came with
    // the group.
    if (group.kind == ChatGroup::Kind::none) label = toQString(services_.texts.text("DESKTOP_SIDEBAR.NO_FOLDER"));
    const char* kind = group.kind == ChatGroup::Kind::project ? "project"
                       : group.kind == ChatGroup::Kind::folder ? "folder"
                                                                : "none";
    groups.push_back(QVariantMap{{"id", toQString(group.id)}, {"label", label}, {"kind", kind}, {"chats", rows}});
  }
  return groups;
}

QVariantList WorkspaceModel::chatRowList() const {
  // One flat list, so the sidebar's list view makes only the rows in sight
  // (a group of hundreds of chats would otherwise be made whole).
  QVariantList rows;
  // True for the first heading only: std::exchange returns the old value and leaves false behind.
  // Two groups of 2 and 3 chats give 7 rows, with headings at 0 and 3. Chat rows carry no
  // "heading" key, and a group without chats still gives its heading.
  bool first = true;
  for (const QVariant& entry : chatGroupList()) {
    const QVariantMap group = entry.toMap();
    rows.push_back(QVariantMap{{"heading", true},
                               {"id", group.value("id")},
                               {"label", group.value("label")},
                               {"first", std::exchange(first, false)}});
    for (const QVariant& chat : group.value("chats").toList()) rows.push_back(chat);
  }
  return rows;
}

}  // namespace corvane::workspace
