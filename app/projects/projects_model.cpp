/*
 * Backs the projects screen: a searchable list, one opened project with its chats, an editor and a
 * picker that links chats. Projects are read from the workspace and written to the runtime store,
 * after which the workspace is told to reload them. Chats the window does not hold are resolved on
 * a worker queue and handed back to the UI thread, where the cache pointer and a generation
 * counter decide what still applies. The editor's fields are a draft that saveEditor writes,
 * though a folder added through addChosenFolder is approved at once.
 */
#include "projects/projects_model.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include <QDateTime>
#include <QLocale>
#include <QUrl>

#include "chatmodel/offline_record.h"
#include "corvane/agent/runtime/runtime_store.h"
#include "corvane/backend/backend.h"
#include "corvane/core/ui_dispatcher.h"
#include "corvane/core/unicode.h"
#include "corvane/foundation/flamelink_store.h"
#include "corvane/foundation/translation_catalogs.h"
#include "ui/qt_conversions.h"
#include "workspace/navigation.h"
#include "ui/interface_locale.h"
#include "workspace/palette_search.h"

namespace corvane::projects {

namespace {

using app::toQString;
using app::toStdString;

QString dateText(std::int64_t millis, const QString& language) {
  return app::momentText(QDateTime::fromMSecsSinceEpoch(millis), app::interfaceLocale(toStdString(language)));
}

QString dateText(std::chrono::system_clock::time_point time, const QString& language) {
  return dateText(std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count(), language);
}

// The day and abbreviated month in the interface language ("3 Jan").
QString dayAndMonthText(std::chrono::system_clock::time_point time, const QString& language) {
  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
  // The date is taken in local time, so a moment late in the UTC evening can show as the next day
  // in a zone east of it.
  return QLocale(language).toString(QDateTime::fromMSecsSinceEpoch(millis).date(), QStringLiteral("d MMM"));
}

std::string pathOf(const QString& folder) {
  const QUrl url(folder);
  return toStdString(url.isLocalFile() ? url.toLocalFile() : folder);
}

// True when one of the folders lies inside another ("/data" holds
// "/data/web", not "/database"); the store refuses such a project.
bool hasNestedProjectFolders(const std::vector<std::string>& folders) {
  for (const auto& outer : folders) {
    // The closing slash makes a match end at a folder boundary: "/data" gives the prefix "/data/",
    // which "/data/web/" starts with and "/database/" does not.
    const std::string prefix = outer.ends_with('/') ? outer : outer + "/";
    for (const auto& inner : folders) {
      // The inequality test keeps a folder from counting as nested in itself, since "/data/"
      // starts with "/data/".
      if (inner != outer && (inner + "/").starts_with(prefix)) return true;
    }
  }
  return false;
}

}  // namespace

// workspace_ is read from services_ because the parameter has been moved from by then. Members are
// initialized in the order of their declaration, so services_ has to be declared before
// workspace_.
ProjectsModel::ProjectsModel(Services services, QObject* parent)
    : QObject(parent), services_(std::move(services)), workspace_(services_.workspace),
      worker_(std::make_unique<workspace::WorkerQueue>()) {
  if (workspace_ != nullptr) {
    // The workspace can be destroyed before this model. Clearing the pointer lets the null checks
    // in the methods below answer with empty results instead of reading a dead object.
    connect(workspace_, &QObject::destroyed, this, [this] { workspace_ = nullptr; });
    // A change of the projects or of the window's chats loads the open
    // project's chats again (only what is new is read).
    connect(workspace_, &workspace::WorkspaceModel::projectsChanged, this, [this] {
      Q_EMIT changed();
      Q_EMIT selectionChanged();
      reloadChats();
    });
    connect(workspace_->chats(), &workspace::ChatListStore::chatsChanged, this, &ProjectsModel::reloadChats);
    // A chat's run mark follows its run.
    connect(workspace_, &workspace::WorkspaceModel::runsChanged, this, &ProjectsModel::changed);
    // The screen shows what the store holds now: projects and folder
    // approvals made elsewhere show at once.
    workspace_->reloadProjects();
    if (services_.runtime != nullptr) services_.runtime->reloadRoots();
  }
}

// Lets go of the worker queue while the other members still exist, whatever their order of
// declaration. Posted jobs hold a QPointer to the model and a share of the cache, not references
// to members.
ProjectsModel::~ProjectsModel() { worker_.reset(); }

// The scope under which projects and local chats are read and written in the store; without a
// workspace it is a default one.
agent::AccountScope ProjectsModel::account() const {
  if (workspace_ == nullptr) return {};
  return {workspace_->user().uid, workspace_->user().tenant, "production"};
}

std::string ProjectsModel::say(std::string_view key, const foundation::TextParams& params) const {
  // Without a workspace there is no catalogue to ask, so the key itself is the text.
  if (workspace_ == nullptr) return std::string(key);
  const auto& texts = workspace_->texts();
  // One of a thing takes the catalogue's singular ("KEY_ONE") where it has one.
  const auto count = params.find("count");
  // For the key "CHATS", a count of "1" makes this "CHATS_ONE"; a count of "2", or no count,
  // leaves it empty and the plain key is used.
  const std::string one = count != params.end() && count->second == "1" ? std::string(key) + "_ONE" : std::string();
  // hasText may be unset, so it is tested before it is called; without it the singular is not
  // tried and the plain key serves.
  std::string value = !one.empty() && texts.hasText && texts.hasText(one) ? texts.text(one) : texts.text(key);
  return params.empty() ? value : foundation::fillPlaceholders(value, params);
}

QString ProjectsModel::text(const QString& key, const QVariantMap& params) const {
  foundation::TextParams filled;
  for (auto it = params.begin(); it != params.end(); ++it) filled[toStdString(it.key())] = toStdString(it.value().toString());
  return toQString(say(toStdString(key), filled));
}

// Answers a copy, so a caller can go on using it after the workspace has reloaded its list.
std::optional<agent::DesktopProject> ProjectsModel::project(const std::string& id) const {
  if (workspace_ == nullptr) return std::nullopt;
  for (const auto& candidate : workspace_->projects())
    if (candidate.id == id) return candidate;
  return std::nullopt;
}

std::vector<ChatSummary> ProjectsModel::knownChats() const {
  return workspace_ != nullptr ? workspace_->chats()->chats() : std::vector<ChatSummary>{};
}

// ---- The list ---------------------------------------------------------------

QVariantList ProjectsModel::projectList() const {
  QVariantList list;
  if (workspace_ == nullptr) return list;
  const auto terms = workspace::searchTerms(toStdString(search_));
  // The language source may be unset, and calling an empty std::function would throw; Dutch then
  // stands in.
  const QString language = toQString(workspace_->texts().language ? workspace_->texts().language() : "nl");
  for (const auto& project : workspace_->projects()) {
    // Name and instructions are joined and searched as one text, so one term can be found in the
    // name and another in the instructions. Without terms the filter is skipped and the whole list
    // is shown.
    if (!terms.empty() && !workspace::containsAllTerms(terms, workspace::normalizeSearchText(project.name + " " + project.instructions)))
      continue;
    list.append(QVariantMap{{QStringLiteral("id"), toQString(project.id)},
                            {QStringLiteral("name"), toQString(project.name)},
                            {QStringLiteral("primaryName"), toQString(workspace::folderDisplayName(project.primaryFolder))},
                            {QStringLiteral("primaryFolder"), toQString(project.primaryFolder)},
                            {QStringLiteral("folderCount"), static_cast<int>(project.folders.size())},
                            {QStringLiteral("chatCount"), static_cast<int>(project.chatIds.size())},
                            {QStringLiteral("updated"), dateText(project.updatedAt, language)}});
  }
  return list;
}

void ProjectsModel::setSearch(const QString& value) {
  // Setting the same value stays silent, which keeps a binding that writes the value back from
  // signalling again and again.
  if (search_ == value) return;
  search_ = value;
  Q_EMIT changed();
}

void ProjectsModel::setSelection(const QString& value) {
  if (selection_ == value) return;
  selection_ = value;
  Q_EMIT selectionChanged();
}

QVariantMap ProjectsModel::selectedProject() const {
  // The project is looked up on each read, so a selected project that has since been removed gives
  // an empty map, not old data.
  const auto found = selection_.isEmpty() ? std::nullopt : project(toStdString(selection_));
  if (!found) return {};
  return QVariantMap{{QStringLiteral("id"), toQString(found->id)}, {QStringLiteral("name"), toQString(found->name)}};
}

void ProjectsModel::openProject(const QString& id) {
  setSelection(id);
  // Opening the project that is already open keeps its cache, its archived switch and its link
  // picks, and just loads the chats again.
  if (currentId_ != id) {
    currentId_ = id;
    showArchived_ = false;
    chats_.clear();
    // A lookup still running for the previous page holds its own share of the old cache. Replacing
    // the pointer, not emptying the object, is what lets its callback notice that the page
    // changed.
    cache_ = std::make_shared<ProjectChatsCache>();  // a new page starts afresh
    resetLink();
  }
  Q_EMIT changed();
  reloadChats();
}

// With the id emptied, opening the same project again counts as a new page. The cache stays in
// place, so a lookup still under way passes the page check in reloadChats and can end the loading
// state.
void ProjectsModel::back() {
  currentId_.clear();
  chats_.clear();
  Q_EMIT changed();
}

bool ProjectsModel::deleteProject(const QString& id) {
  if (services_.runtime == nullptr || workspace_ == nullptr) return false;
  try {
    // Whether a row went does not matter: a project already gone is deleted.
    (void)services_.runtime->store().deleteProject(toStdString(id), account());
  } catch (const std::exception&) {
    // The store's own description is not shown; nothing else changes.
    error_ = toQString(say("DESKTOP_PROJECTS.ERRORS.SAVE"));
    Q_EMIT changed();
    return false;
  }
  // The page and the selection are dropped before the reload, so neither still names the deleted
  // project when the list is read again.
  if (currentId_ == id) back();
  if (selection_ == id) setSelection({});
  workspace_->reloadProjects();
  return true;
}

void ProjectsModel::clearError() {
  if (error_.isEmpty()) return;
  error_.clear();
  Q_EMIT changed();
}

// ---- The page -----------------------------------------------------------------

QVariantMap ProjectsModel::current() const {
  const auto found = project(toStdString(currentId_));
  if (!found) return {};
  std::vector<std::string> approved;
  if (services_.runtime != nullptr) {
    // Approvals are asked for on each read. If that fails, the folders are still listed, with none
    // of them marked approved.
    try {
      approved = services_.runtime->allowedRoots();
    } catch (const std::exception&) {
      approved.clear();
    }
  }
  QVariantList folders;
  // A folder counts as approved when its text equals an approved root exactly; lying inside an
  // approved root is not enough for the mark.
  for (const auto& folder : found->folders) {
    folders.append(QVariantMap{{QStringLiteral("path"), toQString(folder)},
                               {QStringLiteral("name"), toQString(workspace::folderDisplayName(folder))},
                               {QStringLiteral("primary"), folder == found->primaryFolder},
                               {QStringLiteral("approved"), std::find(approved.begin(), approved.end(), folder) != approved.end()}});
  }
  return QVariantMap{{QStringLiteral("id"), toQString(found->id)},
                     {QStringLiteral("name"), toQString(found->name)},
                     {QStringLiteral("instructions"), toQString(found->instructions)},
                     {QStringLiteral("folders"), folders}};
}

QVariantList ProjectsModel::chatList() const {
  QVariantList list;
  const QString language = toQString(workspace_ != nullptr && workspace_->texts().language ? workspace_->texts().language() : "nl");
  for (const auto& chat : visibleChats(chats_, showArchived_)) {
    const QString id = toQString(chat.id);
    // An empty state means there is no run to mark, and the tip stays empty as well. Otherwise the
    // state ends the text key: "done" would look up "DESKTOP_PROJECTS.RUNS.STATUS.done".
    const QString state = workspace_ != nullptr ? workspace_->runState(id) : QString();
    list.append(QVariantMap{
        {QStringLiteral("id"), id},
        {QStringLiteral("title"), chat.titel.empty() ? toQString(say("DESKTOP_PROJECTS.RUNS.UNTITLED")) : toQString(chat.titel)},
        {QStringLiteral("pinned"), chat.pinned},
        {QStringLiteral("archived"), chat.archived},
        {QStringLiteral("offline"), chat.offline},
        {QStringLiteral("modified"), dateText(chat.lastModified, language)},
        {QStringLiteral("running"), state},
        {QStringLiteral("runTip"), state.isEmpty() ? QString() : toQString(say("DESKTOP_PROJECTS.RUNS.STATUS." + toStdString(state)))}});
  }
  return list;
}

void ProjectsModel::setShowArchived(bool value) {
  if (showArchived_ == value) return;
  showArchived_ = value;
  Q_EMIT changed();
}

void ProjectsModel::setChats(std::vector<ChatSummary> chats) {
  // Reloads follow each change of the projects or of the window's chats, so equal lists are
  // dropped here to spare the screen a needless redraw.
  if (chats == chats_) return;
  chats_ = std::move(chats);
  Q_EMIT changed();
}

// With nothing pending the rows are set at once; otherwise the old rows stay until the worker's
// answer arrives. In offline mode cloud ids remain pending, so a reload posts a job that skips
// them again.
void ProjectsModel::reloadChats() {
  const auto found = project(toStdString(currentId_));
  if (!found) return;
  const std::vector<ChatSummary> known = knownChats();
  const std::vector<std::string> pending = cache_->pending(found->chatIds, known);
  if (pending.empty()) {
    setChats(cache_->chats(found->chatIds, known));
    return;
  }
  loading_ = true;
  Q_EMIT changed();
  ProjectChatSources sources;
  // The two sources run on the worker, so they capture copies and plain pointers taken here
  // instead of reading the model there. The store and the backend therefore have to outlive the
  // posted job.
  agent::RuntimeStore* store = services_.runtime != nullptr ? &services_.runtime->store() : nullptr;
  const agent::AccountScope scope = account();
  sources.local = [store, scope](const std::string& id) -> std::optional<ChatSummary> {
    if (store == nullptr) return std::nullopt;
    const auto record = store->localChatData(scope, id);
    if (!record) return std::nullopt;
    return ChatSummary::fromDocument(id, chatmodel::recordData(*record), true);
  };
  backend::Backend* backend = services_.backend;
  sources.cloud = [backend, scope](const std::string& id) -> std::optional<ChatSummary> {
    if (backend == nullptr) return std::nullopt;
    foundation::FlamelinkStore records(*backend, scope.uid, scope.locale);
    const auto document = records.database("chats").get(backend::DocumentPath::fromSegments({"chats", id}));
    // A record that does not exist is passed as none. publishedChat then answers none too, and the
    // id is remembered as missing for this page.
    return publishedChat(id, document.exists() ? std::optional<backend::DocumentData>(*document.data) : std::nullopt);
  };
  // Read before posting, so the worker does not have to touch the workspace.
  const bool offline = workspace_ != nullptr && workspace_->offlineMode();
  // Each load gets a higher number. If loads 4 and 5 overlap on one page, the end of 4 leaves
  // loading_ set, and 5 clears it.
  const std::uint64_t generation = ++loadGeneration_;
  QPointer<ProjectsModel> self(this);
  // The worker carries self along without testing it; the test comes in the posted callback, on
  // the thread where the model lives. The cache is shared, so it exists even if the page or the
  // model has gone.
  worker_->post([self, pending, offline, sources, cache = cache_, generation](std::stop_token) {
    auto resolved = ProjectChatsCache::resolve(pending, offline, sources);
    core::postToUi([self, cache, resolved = std::move(resolved), generation] {
      ProjectsModel* model = self.data();
      if (model == nullptr) return;
      // These ids were resolved for this cache object, so they are stored in it before the page
      // check. After that check the callback touches the model only if its page is unchanged.
      cache->remember(resolved);
      if (cache != model->cache_) return;  // another page by now
      if (generation == model->loadGeneration_) model->loading_ = false;
      // The project and the window's chats are read again, since both may have changed while the
      // worker was busy. The ids captured for the lookup would give an outdated order.
      if (const auto shown = model->project(toStdString(model->currentId_)))
        model->setChats(cache->chats(shown->chatIds, model->knownChats()));
      // setChats is silent when the rows are equal, so this signal is what reports the new loading
      // state in that case.
      Q_EMIT model->changed();
    });
  });
}

void ProjectsModel::openChat(const QString& id) {
  if (workspace_ != nullptr) workspace_->openChat(id);
}

void ProjectsModel::toggleArchived(const QString& id) {
  if (workspace_ == nullptr) return;
  const auto chat = std::find_if(chats_.begin(), chats_.end(), [&](const ChatSummary& c) { return c.id == toStdString(id); });
  if (chat == chats_.end()) return;
  QPointer<ProjectsModel> self(this);
  // The id and the new flag are copied for the callback, because the iterator points into chats_
  // and is invalid once a reload replaces that list.
  const std::string chatId = chat->id;
  const bool archived = !chat->archived;
  workspace_->chats()->setArchived(*chat, archived, [self, chatId, archived](std::optional<std::string>) {
    ProjectsModel* model = self.data();
    if (model == nullptr) return;
    // A cloud chat's change comes with the listener; the page shows the
    // new flag at once.
    auto chats = model->chats_;
    for (auto& c : chats)
      if (c.id == chatId) {
        c.archived = archived;
        // Archiving drops the pin in the shown row; bringing the chat back later does not restore
        // it.
        if (archived) c.pinned = false;
      }
    // The change was made in a copy on purpose: setChats compares with chats_, so a row altered in
    // place would look unchanged and send no signal.
    model->setChats(std::move(chats));
    model->reloadChats();
  });
}

void ProjectsModel::unlink(const QString& id) {
  if (workspace_ == nullptr) return;
  if (services_.runtime != nullptr) {
    try {
      // The id is a chat's, not a project's. Passing no project takes the chat out; linkSelected
      // makes the same call with a project id.
      services_.runtime->store().setProject(std::nullopt, toStdString(id), account());
    } catch (const std::exception&) {
      // The reload shows where the chat is.
    }
  }
  workspace_->reloadProjects();
}

void ProjectsModel::newChat() { newChatInProject(currentId_); }

void ProjectsModel::newChatInProject(const QString& id) {
  // An id that no longer names a project is ignored, so the composer is not pointed at a place
  // that is gone.
  if (workspace_ == nullptr || id.isEmpty() || !project(toStdString(id))) return;
  // The place is set before the switch to the start destination, so it already holds when that
  // destination takes over; focus is asked for last.
  workspace_->setPlace(workspace::ChatPlace::project(toStdString(id)));
  workspace_->setDestination(workspace::Destination::of(workspace::Destination::Kind::start));
  workspace_->requestComposerFocus();
}

void ProjectsModel::newChatInFolder(const QString& folder) {
  if (workspace_ == nullptr) return;
  const std::string path = toStdString(folder);
  const auto defaultFolder = workspace_->defaultWorkFolder();
  // The default folder has a place of its own, chosen when the path equals it as text. Without a
  // default folder the path is an ordinary folder place.
  workspace_->setPlace(defaultFolder && *defaultFolder == path ? workspace::ChatPlace::defaultFolder()
                                                               : workspace::ChatPlace::folder(path));
  workspace_->setDestination(workspace::Destination::of(workspace::Destination::Kind::start));
  workspace_->requestComposerFocus();
}

void ProjectsModel::revealFolder(const QString& folder) {
  const std::string path = toStdString(folder);
  std::error_code ec;
  // Ends quietly when there is no reveal service, when the path does not exist or when revealing
  // worked. The error_code overload makes a failed check answer false instead of throwing. What
  // remains is an existing path that could not be shown, and that sets the error.
  if (!services_.reveal || !std::filesystem::exists(path, ec) || services_.reveal(path)) return;
  error_ = toQString(say("DESKTOP_FILE_VIEWER.NO_FILE_MANAGER", {{"path", path}}));
  Q_EMIT changed();
}

void ProjectsModel::revealProject(const QString& id) {
  const auto found = project(toStdString(id));
  if (!found) return;
  // Folders are tried one after another and a failure does not stop the rest; with several
  // failures error_ holds the message of the last.
  for (const auto& folder : found->folders) revealFolder(toQString(folder));
}

void ProjectsModel::approveFolder(const QString& folder) {
  if (!services_.chooseFolder) return;
  QPointer<ProjectsModel> self(this);
  // The answer can come after this call has returned and the model has gone, so folder is captured
  // by value and self is tested. An answer of none changes nothing.
  services_.chooseFolder(pathOf(folder), [self, folder](const std::optional<std::string>& chosen) {
    if (self && chosen) self->approveChosenFolder(folder, *chosen);
  });
}

void ProjectsModel::approveChosenFolder(const QString& folder, const std::string& chosen) {
  if (services_.runtime == nullptr || workspace_ == nullptr) return;
  try {
    // The folder that was chosen is approved even if it is not the one asked for. Asked for
    // "/data/web" and given "/data", the store approves "/data"; the two paths differ, so the
    // notice says that the asked folder is not approved.
    const std::string approved = services_.runtime->store().approveRoot(pathOf(toQString(chosen)));
    services_.runtime->reloadRoots();
    if (approved != pathOf(folder)) workspace_->setNotice(say("NATIVE.PROJECTS.FOLDER_NOT_APPROVED"));
  } catch (const agent::ProjectError& failure) {
    // A ProjectError brings its own message for the user, while other failures get a general text.
    // Its handler has to stand first if the type derives from std::exception, or the general one
    // would take it.
    workspace_->setNotice(failure.message());
  } catch (const std::exception&) {
    workspace_->setNotice(say("DESKTOP_PROJECTS.ERRORS.SAVE"));
  }
  Q_EMIT changed();
}

// ---- The editor -------------------------------------------------------------------

void ProjectsModel::beginCreate() {
  // An empty editor id stands for a new project; saveEditor then passes no id to the store.
  editorId_.clear();
  editorName_.clear();
  editorInstructions_.clear();
  editorFolders_.clear();
  editorPrimary_.clear();
  editorError_.clear();
  // The begun values are what editorHoldsChanges compares the folders with, so they are emptied
  // together with the draft.
  begunFolders_.clear();
  begunPrimary_.clear();
  Q_EMIT changed();
}

void ProjectsModel::beginEdit(const QString& id) {
  const auto found = project(toStdString(id));
  // A project that has gone in the meantime opens the editor empty, as for a new one.
  if (!found) return beginCreate();
  editorId_ = id;
  editorName_ = found->name;
  editorInstructions_ = found->instructions;
  editorFolders_ = found->folders;
  editorPrimary_ = toQString(found->primaryFolder);
  editorError_.clear();
  begunFolders_ = editorFolders_;
  begunPrimary_ = editorPrimary_;
  Q_EMIT changed();
}

QString ProjectsModel::editorName() const { return toQString(editorName_); }
QString ProjectsModel::editorInstructions() const { return toQString(editorInstructions_); }

bool ProjectsModel::editorHoldsChanges(const QString& name, const QString& instructions) const {
  // Folder order counts as well: taking "/a" out of "/a", "/b" and adding it again leaves "/b",
  // "/a", which differs from the begun list.
  return toStdString(name) != editorName_ || toStdString(instructions) != editorInstructions_ ||
         editorFolders_ != begunFolders_ || editorPrimary_ != begunPrimary_;
}

QStringList ProjectsModel::editorFolders() const {
  QStringList folders;
  for (const auto& folder : editorFolders_) folders.append(toQString(folder));
  return folders;
}

// Counts what a reader sees as one character: an "e" followed by a combining accent is one here,
// though QString's size would be two.
int ProjectsModel::characterCount(const QString& text) const {
  return static_cast<int>(core::graphemeCount(toStdString(text)));
}

QString ProjectsModel::cutText(const QString& text, int limit) const {
  const std::string whole = toStdString(text);
  // A negative limit leaves the text whole and is tested before the cast to an unsigned type. With
  // a limit of 3, "abcde" becomes "abc" and "abc" is returned as it is.
  if (limit < 0 || core::graphemeCount(whole) <= static_cast<std::size_t>(limit)) return text;
  return toQString(core::firstGraphemes(whole, static_cast<std::size_t>(limit)));
}

void ProjectsModel::addEditorFolder(const QString& folder) {
  const std::string path = pathOf(folder);
  if (path.empty() || std::find(editorFolders_.begin(), editorFolders_.end(), path) != editorFolders_.end()) return;
  // Tested before the folder is added, so the list can reach the limit but not pass it; a folder
  // beyond it is dropped without a message.
  if (editorFolders_.size() >= static_cast<std::size_t>(folderLimit())) return;
  editorFolders_.push_back(path);
  // The first folder becomes the primary one by itself, because saveEditor refuses a draft whose
  // primary folder is not in the list.
  if (editorPrimary_.isEmpty()) editorPrimary_ = toQString(path);
  editorError_.clear();
  Q_EMIT changed();
}

void ProjectsModel::addChosenFolder(const QString& folder) {
  if (services_.runtime == nullptr) return;
  try {
    // Approval happens here, not on saving. The path the store answers with is the one added, so
    // addEditorFolder looks for duplicates in that form.
    const std::string approved = services_.runtime->store().approveRoot(pathOf(folder));
    services_.runtime->reloadRoots();
    addEditorFolder(toQString(approved));
  } catch (const agent::ProjectError& failure) {
    editorError_ = toQString(failure.message());
  } catch (const std::exception&) {
    editorError_ = toQString(say("DESKTOP_PROJECTS.ERRORS.SAVE"));
  }
  Q_EMIT changed();
}

QStringList ProjectsModel::availableApprovedFolders() const {
  QStringList list;
  if (services_.runtime == nullptr) return list;
  std::vector<std::string> approved;
  try {
    approved = services_.runtime->allowedRoots();
  } catch (const std::exception&) {
    // Failing to read the approvals only means there is nothing to offer; no error is shown for
    // it.
    return list;
  }
  for (const auto& root : approved)
    if (std::find(editorFolders_.begin(), editorFolders_.end(), root) == editorFolders_.end()) list.append(toQString(root));
  return list;
}

void ProjectsModel::removeEditorFolder(const QString& folder) {
  const std::string path = toStdString(folder);
  editorFolders_.erase(std::remove(editorFolders_.begin(), editorFolders_.end(), path), editorFolders_.end());
  // Removing the primary folder passes the role on: with "/a" as primary of "/a", "/b", removing
  // "/a" makes "/b" primary. Removing the last folder leaves none.
  if (editorPrimary_ == folder) editorPrimary_ = editorFolders_.empty() ? QString() : toQString(editorFolders_.front());
  Q_EMIT changed();
}

void ProjectsModel::setEditorPrimary(const QString& folder) {
  // A folder outside the list is refused, which keeps the primary one among the editor's folders,
  // as saveEditor demands.
  if (std::find(editorFolders_.begin(), editorFolders_.end(), toStdString(folder)) == editorFolders_.end()) return;
  editorPrimary_ = folder;
  Q_EMIT changed();
}

bool ProjectsModel::saveEditor(const QString& name, const QString& instructions) {
  if (services_.runtime == nullptr || workspace_ == nullptr) return false;
  // The typed text is taken over before the checks, so a refused save still has it in the draft.
  editorName_ = toStdString(name);
  editorInstructions_ = toStdString(instructions);
  const bool primaryListed = std::find(editorFolders_.begin(), editorFolders_.end(), toStdString(editorPrimary_)) != editorFolders_.end();
  // A blank name or an unlisted primary folder is refused without a message; the caller has just
  // the false result to go by.
  if (name.trimmed().isEmpty() || !primaryListed) return false;
  // Nesting is tested before the approvals below, so this refusal leaves the store untouched.
  if (hasNestedProjectFolders(editorFolders_)) {
    editorError_ = toQString(say("NATIVE.HISTORY.PROJECT_NESTED_FOLDERS"));
    Q_EMIT changed();
    return false;
  }
  agent::RuntimeStore& store = services_.runtime->store();
  try {
    // The chosen folders are approved for the agent first; the project
    // keeps their canonical paths, the primary one first.
    std::vector<std::string> folders;
    std::string primary;
    for (const auto& folder : editorFolders_) {
      // The store may answer with another path than it was given. If "/link" and "/data" both come
      // back as "/data", the project gets that folder once. The primary one is recognized by its
      // path in the editor but kept in its approved form.
      const std::string approved = store.approveRoot(folder);
      if (std::find(folders.begin(), folders.end(), approved) == folders.end()) folders.push_back(approved);
      if (toQString(folder) == editorPrimary_) primary = approved;
    }
    if (primary.empty() && !folders.empty()) primary = folders.front();
    std::optional<std::string> id;
    if (!editorId_.isEmpty()) id = toStdString(editorId_);
    const auto saved = store.saveProject(id, editorName_, folders, primary, editorInstructions_, account());
    services_.runtime->reloadRoots();
    editorError_.clear();
    workspace_->reloadProjects();
    // This has to follow reloadProjects, because openProject loads the chats through the
    // workspace's project list and would not find the new id there before. An edited project
    // leaves the open page as it is.
    if (!id) openProject(toQString(saved.id));
    Q_EMIT changed();
    return true;
  } catch (const agent::ProjectError& failure) {
    editorError_ = toQString(failure.message());
  } catch (const std::exception&) {
    editorError_ = toQString(say("DESKTOP_PROJECTS.ERRORS.SAVE"));
  }
  // The failure may have come after some folders were already approved, so the roots are read
  // again on this path too.
  services_.runtime->reloadRoots();
  Q_EMIT changed();
  return false;
}

// ---- Linking chats ------------------------------------------------------------------

void ProjectsModel::setLinkSearch(const QString& value) {
  if (linkSearch_ == value) return;
  linkSearch_ = value;
  Q_EMIT changed();
}

QVariantList ProjectsModel::linkCandidates() const {
  QVariantList list;
  const auto found = project(toStdString(currentId_));
  if (!found) return list;
  const std::set<std::string> linked(found->chatIds.begin(), found->chatIds.end());
  const auto terms = workspace::searchTerms(toStdString(linkSearch_));
  const QString language = toQString(workspace_ != nullptr && workspace_->texts().language ? workspace_->texts().language() : "nl");
  // No null check is needed: project answers none without a workspace, so a found project means
  // there is one.
  const auto& projects = workspace_->projects();
  for (const auto& chat : knownChats()) {
    // Chats already in this project and archived ones are not offered; a chat held by another
    // project is, with that project named as its place.
    if (linked.contains(chat.id) || chat.archived) continue;
    if (!terms.empty() && !workspace::containsAllTerms(terms, workspace::normalizeSearchText(chat.titel + " " + chat.zoekTekst)))
      continue;
    // Where the chat is now: the first project that holds it, else its folder.
    QString place;
    QString placeIcon;
    const auto holder = std::find_if(projects.begin(), projects.end(), [&](const auto& p) {
      return std::find(p.chatIds.begin(), p.chatIds.end(), chat.id) != p.chatIds.end();
    });
    if (holder != projects.end()) {
      place = toQString(holder->name);
      placeIcon = QStringLiteral("shippingbox");
    } else if (chat.workingDirectory && !chat.workingDirectory->empty()) {
      place = toQString(workspace::folderDisplayName(*chat.workingDirectory));
      placeIcon = QStringLiteral("folder");
    }
    list.append(QVariantMap{
        {QStringLiteral("id"), toQString(chat.id)},
        {QStringLiteral("place"), place},
        {QStringLiteral("placeIcon"), placeIcon},
        {QStringLiteral("title"), chat.titel.empty() ? toQString(say("DESKTOP_PROJECTS.RUNS.UNTITLED")) : toQString(chat.titel)},
        {QStringLiteral("modified"), dayAndMonthText(chat.lastModified, language)},
        {QStringLiteral("selected"), linkSelection_.contains(chat.id)}});
  }
  return list;
}

QStringList ProjectsModel::linkSelection() const {
  QStringList ids;
  for (const auto& id : linkSelection_) ids.append(toQString(id));
  return ids;
}

void ProjectsModel::toggleLinkSelection(const QString& id) {
  const std::string key = toStdString(id);
  // erase returns the number of entries removed. Zero means the chat was not selected, so it is
  // added; a second call for the same id takes it out again.
  if (!linkSelection_.erase(key)) linkSelection_.insert(key);
  Q_EMIT changed();
}

void ProjectsModel::linkSelected() {
  if (services_.runtime == nullptr || workspace_ == nullptr || currentId_.isEmpty()) return;
  // Every selected chat is tried; the ones the store refused are named in
  // the screen's error alert instead of being dropped without a word.
  std::vector<std::string> refused;
  for (const auto& id : linkSelection_) {
    try {
      services_.runtime->store().setProject(toStdString(currentId_), id, account());
    } catch (const std::exception&) {
      refused.push_back(id);
    }
  }
  // This empties linkSelection_, so it has to wait until the loop over that set is done. The
  // refused ids were copied out for the message below.
  resetLink();
  // Runs before the check for refusals, because the other chats may have been linked even when
  // some were refused.
  workspace_->reloadProjects();
  if (refused.empty()) return;
  std::string titles;
  const auto chats = knownChats();
  for (const auto& id : refused) {
    const auto chat = std::find_if(chats.begin(), chats.end(), [&](const ChatSummary& c) { return c.id == id; });
    const std::string title = chat == chats.end() || chat->titel.empty() ? say("DESKTOP_PROJECTS.RUNS.UNTITLED") : chat->titel;
    // The separator is added from the second title on: "A", then "A, B".
    titles += (titles.empty() ? "" : ", ") + title;
  }
  // The count also chooses the wording: for one refused chat it is "1", and say first looks for
  // the key ending in "_ONE".
  error_ = toQString(say("DESKTOP_PROJECTS.ERRORS.SAVE") + "\n" +
                     say("NATIVE.HISTORY.NOT_CHANGED", {{"count", std::to_string(refused.size())}, {"titles", titles}}));
  Q_EMIT changed();
}

void ProjectsModel::resetLink() {
  // Runs when another project opens and after linking, so search text and picks do not carry over
  // to the next round.
  linkSearch_.clear();
  linkSelection_.clear();
  Q_EMIT changed();
}

}  // namespace corvane::projects
