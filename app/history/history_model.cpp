/*
 * Joins the cloud chats of its own ChatListStore with the workspace's offline chats and gives the
 * screen filtered, sorted rows, option lists and menus. Rows are worked out afresh from inputs()
 * on each request; state changes announce themselves through changed(), after which the screen
 * reads again. Slow work (usage, assistant names, batches, exports) is posted to one worker queue
 * with copies of what it needs, and its result comes back through postToUi() behind a QPointer, so
 * a model that is gone is skipped. An export runs from startExport() to saveExport() or
 * discardExport().
 */
#include "history/history_model.h"

#include <algorithm>
#include <filesystem>
#include <thread>

#include <QDateTime>
#include <QLocale>

#include "corvane/agent/runtime/runtime_store.h"
#include "corvane/backend/backend.h"
#include "corvane/core/ui_dispatcher.h"
#include "corvane/foundation/backend_callable.h"
#include "corvane/foundation/cloud_file_store.h"
#include "corvane/foundation/desktop_brand.h"
#include "corvane/foundation/edition_text_key.h"
#include "corvane/foundation/file_failure.h"
#include "corvane/foundation/flamelink_store.h"
#include "corvane/foundation/translation_catalogs.h"
#include "ui/interface_locale.h"
#include "ui/qt_conversions.h"

namespace corvane::history {

namespace {

using app::toQString;
using app::toStdString;
using backend::DocumentValue;

constexpr int kNoticeMilliseconds = 3000;

std::vector<std::string> idsOf(const QStringList& ids) {
  std::vector<std::string> out;
  out.reserve(static_cast<std::size_t>(ids.size()));
  for (const QString& id : ids) out.push_back(toStdString(id));
  return out;
}

// Counts milliseconds since the epoch, the form QDateTime takes; anything finer is cut off.
// `withTime` chooses between a moment and a day only.
QString dateText(Time time, const QLocale& locale, bool withTime) {
  const QDateTime when = QDateTime::fromMSecsSinceEpoch(
      std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count());
  return withTime ? app::momentText(when, locale) : app::dayText(when.date(), locale);
}

QString kindName(HistoryRow::Kind kind) {
  switch (kind) {
    case HistoryRow::Kind::assistant: return QStringLiteral("assistant");
    case HistoryRow::Kind::role: return QStringLiteral("role");
    case HistoryRow::Kind::lesson: return QStringLiteral("lesson");
    case HistoryRow::Kind::chat: return QStringLiteral("chat");
  }
  return QStringLiteral("chat");
}

QVariantMap option(const QString& value, const QString& label) {
  return QVariantMap{{QStringLiteral("value"), value}, {QStringLiteral("label"), label}};
}

// `value` carries what the action needs besides the chats: a project id for "move", a format name
// for "export".
QVariantMap menuItem(const QString& action, const QString& label, bool enabled = true, const QString& value = {}) {
  return QVariantMap{{QStringLiteral("action"), action},
                     {QStringLiteral("label"), label},
                     {QStringLiteral("enabled"), enabled},
                     {QStringLiteral("value"), value}};
}

// Disabled and without an action, so choosing it can never run anything.
QVariantMap separator() {
  return QVariantMap{{QStringLiteral("action"), QString()}, {QStringLiteral("separator"), true}, {QStringLiteral("enabled"), false}};
}

const QString kEllipsis = QStringLiteral("\u2026");

}  // namespace

// workspace_ is read from services_, because the parameter has already been moved from by then;
// services_ must therefore be initialised first.
HistoryModel::HistoryModel(Services services, QObject* parent)
    : QObject(parent), services_(std::move(services)), workspace_(services_.workspace) {
  listServices_.backend = services_.backend;
  listServices_.runtime = services_.runtime;
  listServices_.call = services_.call;
  // Without a workspace the uid and tenant keep their initial values; the rest of the model still
  // has to work, which is why its methods test workspace_.
  if (workspace_) {
    listServices_.uid = workspace_->user().uid;
    listServices_.tenant = workspace_->user().tenant;
  }
  // The store is handed a reference to the worker, so the worker has to exist first.
  worker_ = std::make_unique<workspace::WorkerQueue>();
  store_ = std::make_unique<workspace::ChatListStore>(listServices_, *worker_);
  // New chats can bring assistants whose names are not known yet, so each change of the list also
  // starts a name lookup.
  connect(store_.get(), &workspace::ChatListStore::chatsChanged, this, [this] {
    Q_EMIT changed();
    loadAssistantNames();
  });
  connect(store_.get(), &workspace::ChatListStore::loadedChanged, this, &HistoryModel::changed);
  if (workspace_) {
    // Clears the pointer when the workspace goes first, so the null tests in the methods below
    // hold.
    connect(workspace_, &QObject::destroyed, this, [this] { workspace_ = nullptr; });
    connect(workspace_->chats(), &workspace::ChatListStore::chatsChanged, this, &HistoryModel::changed);
    connect(workspace_, &workspace::WorkspaceModel::projectsChanged, this, &HistoryModel::changed);
    // Switching mode exchanges the source of the cloud chats, so the list is started again and not
    // merely redrawn.
    connect(workspace_, &workspace::WorkspaceModel::offlineModeChanged, this, &HistoryModel::load);
    connect(workspace_, &workspace::WorkspaceModel::offlineModeChanged, this, &HistoryModel::changed);
  }
  noticeTimer_.setSingleShot(true);
  noticeTimer_.setInterval(kNoticeMilliseconds);
  connect(&noticeTimer_, &QTimer::timeout, this, [this] {
    notice_.clear();
    Q_EMIT changed();
  });
}

HistoryModel::~HistoryModel() {
  // The list's listener goes before the worker it was registered on.
  store_.reset();
  worker_.reset();
}

// Looks a key up in the workspace's texts and fills in the parameters. Without a workspace the key
// itself comes back. Placeholders are filled only when parameters are given, so a text with
// placeholders must be asked for with them.
std::string HistoryModel::say(std::string_view key, const foundation::TextParams& params) const {
  // One of a thing in the singular where the catalogues have it, as the
  // catalogues' own lookup does.
  if (const auto count = params.find("count"); workspace_ && count != params.end() && count->second == "1") {
    // With count "1", "NATIVE.HISTORY.KEPT_COUNT" is first tried as
    // "NATIVE.HISTORY.KEPT_COUNT_ONE"; when the catalogue lacks that text, the plain key below
    // serves.
    const std::string one = std::string(key) + "_ONE";
    const workspace::WorkspaceTexts& texts = workspace_->texts();
    if (texts.hasText && texts.hasText(one)) return foundation::fillPlaceholders(texts.text(one), params);
  }
  std::string value = workspace_ ? workspace_->texts().text(key) : std::string(key);
  return params.empty() ? value : foundation::fillPlaceholders(value, params);
}

// Values become strings first, so a numeric count of 1 from QML arrives in say() as "1" and gets
// the singular.
QString HistoryModel::text(const QString& key, const QVariantMap& params) const {
  foundation::TextParams filled;
  for (auto it = params.begin(); it != params.end(); ++it) filled[toStdString(it.key())] = toStdString(it.value().toString());
  return toQString(say(toStdString(key), filled));
}

agent::AccountScope HistoryModel::account() const {
  return {listServices_.uid, listServices_.tenant, "production"};
}

// ---- Loading -----------------------------------------------------------

void HistoryModel::load() {
  const bool offline = workspace_ && workspace_->offlineMode();
  // Passes kPageSize, not the current limit, so loading again goes back to the first page after
  // any loadMore().
  store_->start(offline, kPageSize);
  // Offline chats are listed in both modes, so they are read again in both; the usage figures need
  // the backend and are fetched only online.
  if (workspace_) workspace_->reloadOfflineChats();
  if (!offline) loadUsage();
  Q_EMIT changed();
}

// Goes to the store's offline start and hands it the present limit, so the limit is not put back
// to one page.
void HistoryModel::stop() { store_->start(true, store_->limit()); }

void HistoryModel::loadMore() {
  // The store is started again with a larger limit instead of being given a second page: a limit L
  // becomes L + kPageSize. The offline flag is read anew, so the mode stays the workspace's.
  store_->start(workspace_ && workspace_->offlineMode(), store_->limit() + kPageSize);
  Q_EMIT changed();
}

// Fetches the limits and this month's counts on the worker. Each part may fail alone: missing
// limits leave it to usageFrom() to fill in, and a failed count is 0.
void HistoryModel::loadUsage() {
  if (services_.backend == nullptr) return;
  QPointer<HistoryModel> self(this);
  // The job takes uid and tenant as copies and does not touch the model; `self` is only looked at
  // again on the UI thread.
  worker_->post([self, backend = services_.backend, uid = listServices_.uid, tenant = listServices_.tenant](std::stop_token stop) {
    std::optional<backend::DocumentData> limits;
    std::int64_t counts[3] = {0, 0, 0};
    try {
      foundation::FlamelinkStore records(*backend, uid, tenant);
      // A try of its own, so that failing to read the limits does not stop the counts.
      try {
        const auto found = records.database("limieten").query(records.query("limieten"), backend::Source::server, stop);
        // Only the first document found is used; an empty result leaves `limits` unset.
        if (!found.documents.empty() && found.documents.front().exists()) limits = *found.documents.front().data;
      } catch (const std::exception&) {
        limits.reset();
      }
      // Shared by the three counts: messages made by this user since the start of the current
      // month.
      const backend::Query base =
          records.query("chatberichten")
              .whereEqualTo("_fl_meta_.createdBy", DocumentValue(uid))
              .whereGreaterThanOrEqualTo("_fl_meta_.createdDate", DocumentValue(monthStart(std::chrono::system_clock::now())));
      const char* types[3] = {"tekst", "thread", "beeld"};
      // One count query per type. An error in the second leaves counts[0] as it was, sets
      // counts[1] to 0 and goes on to the third.
      for (int i = 0; i < 3; ++i) {
        try {
          counts[i] = records.database("chatberichten").count(base.whereEqualTo("type", DocumentValue(types[i])), stop);
        } catch (const std::exception&) {
          counts[i] = 0;
        }
      }
    } catch (const std::exception&) {
      // An unusable account: the defaults and no counts.
    }
    const Usage usage = usageFrom(limits, counts[0], counts[1], counts[2]);
    core::postToUi([self, usage] {
      HistoryModel* model = self.data();
      // Equal figures end here without changed(), which spares the screen a needless rebuild. The
      // first result always differs from the unset usage_.
      if (model == nullptr || model->usage_ == std::optional<Usage>(usage)) return;
      model->usage_ = usage;
      Q_EMIT model->changed();
    });
  });
}

// Looks up the names of assistants that occur in the listed chats and have not been asked for
// before. Offline there is nothing to ask.
void HistoryModel::loadAssistantNames() {
  if (services_.backend == nullptr || !workspace_ || workspace_->offlineMode()) return;
  std::vector<std::string> ids;
  // Several chats may share an assistant; the search in `ids` keeps each id once, and
  // requestedAssistants_ leaves out those of earlier calls.
  for (const auto& chat : allChats())
    if (!chat.assistentId.empty() && !requestedAssistants_.contains(chat.assistentId) &&
        std::find(ids.begin(), ids.end(), chat.assistentId) == ids.end())
      ids.push_back(chat.assistentId);
  if (ids.empty()) return;
  // Marked before the job runs, so a further chatsChanged in the meantime does not queue the same
  // ids again.
  requestedAssistants_.insert(ids.begin(), ids.end());
  QPointer<HistoryModel> self(this);
  worker_->post([self, ids, backend = services_.backend, uid = listServices_.uid, tenant = listServices_.tenant](std::stop_token stop) {
    std::map<std::string, std::string> names;
    try {
      foundation::FlamelinkStore records(*backend, uid, tenant);
      backend::DocumentDatabase& database = records.database("assistenten");
      for (const auto& id : ids) {
        // Caught for each id, so one unreadable assistant does not cost the others their names.
        try {
          const auto document = database.get(backend::DocumentPath::fromSegments({"assistenten", id}), backend::Source::defaultSource, stop);
          if (!document.exists()) continue;
          const auto name = document.data->find("naam");
          // An empty name is treated like a missing one; otherwise the row would show a blank
          // where the kind text belongs.
          if (name != document.data->end() && name->second.stringValue() != nullptr && !name->second.stringValue()->empty())
            names[id] = *name->second.stringValue();
        } catch (const std::exception&) {
          // No name: the row keeps the kind text.
        }
      }
    } catch (const std::exception&) {
      return;
    }
    if (names.empty()) return;
    core::postToUi([self, names = std::move(names)] {
      HistoryModel* model = self.data();
      if (model == nullptr) return;
      // Merged one by one, because names from earlier lookups must stay: each job brings only the
      // ids that were new to it.
      for (const auto& [id, name] : names) model->assistantNames_[id] = name;
      Q_EMIT model->changed();
    });
  });
}

// ---- Rows ----------------------------------------------------------------

std::vector<ChatSummary> HistoryModel::allChats() const {
  std::vector<ChatSummary> chats;
  const bool offline = workspace_ && workspace_->offlineMode();
  if (!offline) chats = store_->cloudChats();
  if (workspace_) {
    const auto& local = workspace_->chats()->offlineChats();
    chats.insert(chats.end(), local.begin(), local.end());
  }
  return chats;
}

// Turns ids from the screen back into chats. Ids no chat is listed for drop out, a repeated id
// counts once, and the result follows the order of allChats(), not that of `ids`. Callers must
// therefore expect fewer chats than ids, or none.
std::vector<ChatSummary> HistoryModel::chats(const QStringList& ids) const {
  std::set<std::string> wanted;
  for (const QString& id : ids) wanted.insert(toStdString(id));
  std::vector<ChatSummary> found;
  for (auto& chat : allChats())
    if (wanted.contains(chat.id)) found.push_back(std::move(chat));
  return found;
}

// Gives folders one comparable spelling. A path that cannot be made canonical stands for itself,
// and that answer is remembered too. The cache is written from a const method without a lock, so
// calls belong on the model's own thread.
std::string HistoryModel::folderKey(const std::string& path) const {
  const auto found = folderKeys_.find(path);
  if (found != folderKeys_.end()) return found->second;
  std::string key = agent::canonicalDirectoryPath(path).value_or(path);
  folderKeys_[path] = key;
  return key;
}

// Gathers everything the row and option functions work from, so that these need not know the
// model.
HistoryInputs HistoryModel::inputs() const {
  HistoryInputs in;
  in.chats = allChats();
  if (workspace_) {
    in.projects = workspace_->projects();
    in.models = workspace_->user().cloudModels;
    const auto& local = workspace_->localModels();
    // Local models go after the cloud ones in one list, so chats of either kind can be matched to
    // a model.
    in.models.insert(in.models.end(), local.begin(), local.end());
  }
  in.assistantNames = assistantNames_;
  // Both closures hold `this`; the inputs must not outlive the model or be handed to the worker.
  in.text = [this](std::string_view key) { return say(key); };
  in.folderKey = [this](const std::string& path) { return folderKey(path); };
  // Taken once for each set of inputs, so all its rows are judged against the same moment.
  in.now = std::chrono::system_clock::now();
  return in;
}

// Nothing is cached: rowList(), rowCount() and selectAllRows() each filter and sort the whole
// history again.
std::vector<HistoryRow> HistoryModel::rows() const { return historyRows(inputs(), filters_, sortOrder_); }

QVariantMap HistoryModel::rowMap(const HistoryRow& row) const {
  // The language falls back to "nl" when there is no workspace or it offers no language callback.
  const QLocale locale(workspace_ ? toQString(workspace_->texts().language ? workspace_->texts().language() : "nl")
                                  : QStringLiteral("nl"));
  const QString id = toQString(row.chat.id);
  return QVariantMap{{QStringLiteral("id"), id},
                     {QStringLiteral("title"), toQString(row.title)},
                     {QStringLiteral("place"), toQString(row.place)},
                     {QStringLiteral("placeIsProject"), row.placeIsProject},
                     // The work folder's path where the chat has one, else the place's name.
                     {QStringLiteral("placeTip"), row.place.empty()              ? QString()
                                                  : row.chat.workingDirectory ? toQString(*row.chat.workingDirectory)
                                                                              : toQString(row.place)},
                     {QStringLiteral("model"), toQString(row.model)},
                     {QStringLiteral("modelIdentifier"), toQString(row.chat.modelIdentifier)},
                     {QStringLiteral("assistant"), toQString(row.assistant)},
                     {QStringLiteral("created"), dateText(row.created, locale, false)},
                     {QStringLiteral("modified"), dateText(row.modified, locale, true)},
                     {QStringLiteral("expires"), row.chat.expiresAt ? dateText(*row.chat.expiresAt, locale, false) : QString()},
                     {QStringLiteral("kind"), kindName(row.kind())},
                     {QStringLiteral("pinned"), row.chat.pinned},
                     {QStringLiteral("archived"), row.chat.archived},
                     {QStringLiteral("offline"), row.chat.offline},
                     {QStringLiteral("selected"), selection_.contains(row.chat.id)}};
}

QVariantList HistoryModel::rowList() const {
  QVariantList list;
  for (const auto& row : rows()) list.append(rowMap(row));
  return list;
}

int HistoryModel::rowCount() const { return static_cast<int>(rows().size()); }

// ---- Filters and sort ------------------------------------------------------

void HistoryModel::setFilters(const HistoryFilters& filters) {
  const bool scopeSet = true;  // every scope assignment empties the selection
  filters_ = filters;
  if (scopeSet) selection_.clear();
  Q_EMIT changed();
}

void HistoryModel::setSortOrder(SortOrder order) {
  if (sortOrder_ == order) return;
  sortOrder_ = order;
  Q_EMIT changed();
}

// A name that is not a sort key leaves the order as it is.
void HistoryModel::sortBy(const QString& key) {
  const auto parsed = sortKeyFrom(toStdString(key));
  if (!parsed) return;
  // A second click on the sorted column turns the direction round; a new
  // column starts ascending.
  setSortOrder(SortOrder{*parsed, *parsed == sortOrder_.key ? !sortOrder_.ascending : true});
}

void HistoryModel::clearFilters() {
  // Without an active filter nothing changes and no signal is sent. The selection is not touched
  // here, unlike on a change of scope.
  if (!filters_.hasActiveFilters()) return;
  filters_.clearFilters();
  Q_EMIT changed();
}

QString HistoryModel::scopeName() const { return toQString(std::string(rawValue(filters_.scope))); }
// Chats selected in one scope need not be visible in the next, so the selection is emptied, even
// when the same scope is set again. An unknown name is ignored.
void HistoryModel::setScopeName(const QString& value) {
  const auto scope = scopeFrom(toStdString(value));
  if (!scope) return;
  filters_.scope = *scope;
  selection_.clear();
  Q_EMIT changed();
}
QString HistoryModel::search() const { return toQString(filters_.search); }
// Like the setters below, returns without a signal when the value is already set, so a control
// that writes its value back on changed() does not start a loop.
void HistoryModel::setSearch(const QString& value) {
  if (filters_.search == toStdString(value)) return;
  filters_.search = toStdString(value);
  Q_EMIT changed();
}
QString HistoryModel::dateRangeName() const { return toQString(std::string(rawValue(filters_.dateRange))); }
void HistoryModel::setDateRangeName(const QString& value) {
  const auto range = dateRangeFrom(toStdString(value));
  if (!range || *range == filters_.dateRange) return;
  filters_.dateRange = *range;
  Q_EMIT changed();
}
QString HistoryModel::placeName() const { return toQString(encode(filters_.place)); }
// Takes the encoded strings that placeOptions() hands out; what placeFilterFrom() cannot read
// leaves the filter alone.
void HistoryModel::setPlaceName(const QString& value) {
  const auto place = placeFilterFrom(toStdString(value));
  if (!place || *place == filters_.place) return;
  filters_.place = *place;
  Q_EMIT changed();
}
QString HistoryModel::modelFilter() const { return filters_.model ? toQString(*filters_.model) : QString(); }
// The empty string means no model filter; it is the value of the first entry in modelOptionList().
void HistoryModel::setModelFilter(const QString& value) {
  std::optional<std::string> model;
  if (!value.isEmpty()) model = toStdString(value);
  if (model == filters_.model) return;
  filters_.model = model;
  Q_EMIT changed();
}
QString HistoryModel::assistantName() const { return toQString(encode(filters_.assistant)); }
void HistoryModel::setAssistantName(const QString& value) {
  const auto assistant = assistantFilterFrom(toStdString(value));
  if (!assistant || *assistant == filters_.assistant) return;
  filters_.assistant = *assistant;
  Q_EMIT changed();
}
void HistoryModel::setPinnedOnly(bool value) {
  if (filters_.pinnedOnly == value) return;
  filters_.pinnedOnly = value;
  Q_EMIT changed();
}
void HistoryModel::setOfflineOnly(bool value) {
  if (filters_.offlineOnly == value) return;
  filters_.offlineOnly = value;
  Q_EMIT changed();
}
QString HistoryModel::sortKeyName() const { return toQString(std::string(rawValue(sortOrder_.key))); }

// The ids come out in the order of the set, not in the order in which they were clicked.
QStringList HistoryModel::selectionList() const {
  QStringList ids;
  for (const auto& id : selection_) ids.append(toQString(id));
  return ids;
}

// The filter is of use only where both kinds can stand side by side. In offline mode cloud chats
// are left out anyway, and without offline chats it would empty the list.
bool HistoryModel::offersOfflineFilter() const {
  return workspace_ != nullptr && !workspace_->offlineMode() && !workspace_->chats()->offlineChats().empty();
}

// Counts the selected chats that are still listed, so a selected id whose chat has disappeared
// does not add to the number.
int HistoryModel::selectedCount() const { return static_cast<int>(chats(selectionList()).size()); }

bool HistoryModel::selectionAllArchived() const {
  const auto selected = chats(selectionList());
  // all_of is true for an empty range, so the emptiness test is what makes "nothing selected"
  // answer false.
  return !selected.empty() && std::all_of(selected.begin(), selected.end(), [](const ChatSummary& c) { return c.archived; });
}

void HistoryModel::setSelectionList(const QStringList& ids) {
  std::set<std::string> next;
  for (const QString& id : ids) next.insert(toStdString(id));
  // Compared as sets: another order or a repeated id is no change and sends no signal.
  if (next == selection_) return;
  selection_ = std::move(next);
  Q_EMIT changed();
}

// Without `extend` the chat becomes the whole selection; with it the chat is toggled. From {a, b},
// extending with b gives {a}, extending with c gives {a, b, c}, and a plain select of c gives {c}.
void HistoryModel::select(const QString& id, bool extend) {
  const std::string key = toStdString(id);
  if (!extend) {
    selection_ = {key};
  } else if (!selection_.erase(key)) {
    selection_.insert(key);
  }
  Q_EMIT changed();
}

void HistoryModel::selectAllRows() {
  selection_.clear();
  // Takes the rows that pass the filters, not all chats, so a batch started afterwards cannot
  // reach a chat the user does not see.
  for (const auto& row : rows()) selection_.insert(row.chat.id);
  Q_EMIT changed();
}

// Counted over the unfiltered chats, so the number does not depend on scope or search.
int HistoryModel::archivedCountValue() const { return static_cast<int>(archivedCount(allChats())); }

bool HistoryModel::reachedLimit() const {
  if (workspace_ && workspace_->offlineMode()) return false;
  // A full page suggests that there may be more: with a limit of 50, 50 cloud chats give true and
  // 49 give false. Offline chats are not subject to the limit and are not counted.
  return static_cast<int>(store_->cloudChats().size()) >= store_->limit();
}

bool HistoryModel::loaded() const { return store_->loaded(); }

void HistoryModel::setError(const QString& value) {
  if (error_ == value) return;
  error_ = value;
  Q_EMIT changed();
}

QVariantMap HistoryModel::usageMap() const {
  // An empty map until the first result of loadUsage() has arrived, which the screen can tell from
  // real zeros.
  if (!usage_) return {};
  return QVariantMap{{QStringLiteral("chats"), static_cast<qlonglong>(usage_->chats)},
                     {QStringLiteral("chatLimit"), static_cast<qlonglong>(usage_->chatLimit)},
                     {QStringLiteral("images"), static_cast<qlonglong>(usage_->images)},
                     {QStringLiteral("imageLimit"), static_cast<qlonglong>(usage_->imageLimit)},
                     // The chat limit is the school's, or the organisation's
                     // outside the school edition.
                     {QStringLiteral("chatsTooltipKey"),
                      toQString(foundation::editionTextKey("NATIVE.HISTORY.USAGE_CHATS.TOOLTIP",
                                                           foundation::currentDesktopBrand() == foundation::DesktopBrand::school))}};
}

QVariantList HistoryModel::dateOptions() const {
  QVariantList list;
  // The first of each pair is the name setDateRangeName() has to parse, the second the text key; a
  // value dateRangeFrom() does not know would be ignored when chosen.
  const std::pair<const char*, const char*> ranges[] = {{"all", "NATIVE.HISTORY.ALL_DATES"},
                                                        {"today", "HISTORY.TODAY"},
                                                        {"week", "HISTORY.THIS_WEEK"},
                                                        {"month", "HISTORY.THIS_MONTH"},
                                                        {"older", "HISTORY.OLDER"}};
  for (const auto& [value, key] : ranges) list.append(option(QString::fromLatin1(value), toQString(say(key))));
  return list;
}

// The values are encoded filters that go back through setPlaceName(), so a project id and a folder
// path cannot be mistaken for each other. The order is all, projects, folders, none.
QVariantList HistoryModel::placeOptions() const {
  QVariantList list;
  list.append(option(QStringLiteral("all"), toQString(say("NATIVE.HISTORY.ALL_PLACES"))));
  if (workspace_)
    for (const auto& project : workspace_->projects())
      list.append(option(toQString(encode(PlaceFilter::project(project.id))), toQString(project.name)));
  for (const auto& key : folderOptions(inputs()))
    list.append(option(toQString(encode(PlaceFilter::folder(key))), toQString(folderName(key))));
  list.append(option(QStringLiteral("none"), toQString(say("DESKTOP_SIDEBAR.NO_FOLDER"))));
  return list;
}

QVariantList HistoryModel::modelOptionList() const {
  QVariantList list;
  list.append(option(QString(), toQString(say("NATIVE.HISTORY.ALL_MODELS"))));
  for (const auto& entry : modelOptions(inputs())) list.append(option(toQString(entry.value), toQString(entry.label)));
  return list;
}

QVariantList HistoryModel::assistantOptionList() const {
  QVariantList list;
  // The kinds of chat first, then the assistants of the history's chats.
  list.append(option(QStringLiteral("all"), toQString(say("NATIVE.HISTORY.ALL_KINDS"))));
  list.append(option(QStringLiteral("plain"), toQString(say("HISTORY.CARD.TOOLTIPS.CHAT"))));
  list.append(option(QStringLiteral("role"), toQString(say("HISTORY.CARD.TOOLTIPS.ROLE_CHAT"))));
  list.append(option(QStringLiteral("lesson"), toQString(say("HISTORY.CARD.TOOLTIPS.LESSON_CHAT"))));
  for (const auto& entry : assistantOptions(inputs()))
    list.append(option(toQString(encode(AssistantFilter::assistant(entry.value))), toQString(entry.label)));
  return list;
}

// Plain project ids, as move() takes them, unlike the encoded filter values of placeOptions().
QVariantList HistoryModel::projectOptions() const {
  QVariantList list;
  if (workspace_)
    for (const auto& project : workspace_->projects()) list.append(option(toQString(project.id), toQString(project.name)));
  return list;
}

// ---- Actions -----------------------------------------------------------------

void HistoryModel::showNotice(const QString& value) {
  notice_ = value;
  // Starting a running timer restarts it, so a notice that replaces another also stays for the
  // full 3000 ms.
  noticeTimer_.start();
  Q_EMIT changed();
}

void HistoryModel::open(const QString& id) {
  if (workspace_) workspace_->openChat(id);
}

// Renames through the workspace's chat list, not the model's own store_. The answer may come after
// the screen has gone, hence the QPointer. Success shows a notice, failure sets the error, and
// both then send actionFinished().
void HistoryModel::rename(const QString& id, const QString& title) {
  const auto found = chats(QStringList{id});
  if (found.empty() || !workspace_) return;
  QPointer<HistoryModel> self(this);
  workspace_->chats()->rename(found.front(), toStdString(title), [self](std::optional<std::string> failure) {
    HistoryModel* model = self.data();
    if (model == nullptr) return;
    if (failure) {
      model->setError(toQString(model->say("HISTORY.CARD.LABELS.TITLE_SAVE_ERROR")));
    } else {
      model->showNotice(toQString(model->say("HISTORY.CARD.LABELS.TITLE_SAVED")));
    }
    Q_EMIT model->actionFinished();
  });
}

void HistoryModel::setPinned(const QStringList& ids, bool pinned) { runBatch(pinned ? Action::pin : Action::unpin, ids); }
void HistoryModel::setArchived(const QStringList& ids, bool archived) {
  runBatch(archived ? Action::archive : Action::restore, ids);
}
void HistoryModel::keep(const QStringList& ids) { runBatch(Action::keep, ids); }
void HistoryModel::deleteChats(const QStringList& ids) { runBatch(Action::remove, ids); }

// Common path of pin, archive, keep and delete. The chats are looked up here on the UI thread and
// copied into the job; finishBatch() reports the outcome.
void HistoryModel::runBatch(Action action, const QStringList& ids) {
  const std::vector<ChatSummary> found = chats(ids);
  // A counter and not a flag, since a second batch can be queued before the first has ended;
  // finishBatch() takes one off.
  ++busy_;
  Q_EMIT changed();
  // The whole set is one job on the worker: each chat is written in turn,
  // a failing chat does not stop the others, and the end reports the chats
  // that were not changed.
  auto operations = std::make_shared<workspace::ChatListOperations>(listServices_);
  // Each callback that is set in `writes` takes the place of the matching operation; one that is
  // empty leaves the work to `operations`.
  ChatWrites writes = services_.writes;
  QPointer<HistoryModel> self(this);
  worker_->post([self, action, ids, found, operations, writes](std::stop_token stop) {
    std::vector<std::string> failed;
    std::optional<std::string> firstError;
    std::vector<std::string> workflows;
    for (const auto& chat : found) {
      // After a stop request the remaining chats are not tried but listed as failed, so the result
      // does not claim them as changed.
      if (stop.stop_requested()) {
        failed.push_back(chat.id);
        continue;
      }
      try {
        switch (action) {
          case Action::pin:
          case Action::unpin:
            if (writes.setPinned) writes.setPinned(chat, action == Action::pin);
            else operations->setPinned(chat, action == Action::pin, stop);
            break;
          case Action::archive:
          case Action::restore:
            if (writes.setArchived) writes.setArchived(chat, action == Action::archive);
            else operations->setArchived(chat, action == Action::archive, stop);
            break;
          case Action::keep:
            if (writes.keep) writes.keep(chat);
            else operations->keep(chat, stop);
            break;
          case Action::remove:
            if (writes.remove) writes.remove(chat);
            else operations->remove(chat, stop);
            // Reached only when the removal did not throw, so the workflow state of a chat that is
            // still there is kept.
            if (!chat.offline && !chat.workflowId.empty()) workflows.push_back(chat.id);
            break;
        }
      } catch (const std::exception& failure) {
        failed.push_back(chat.id);
        // Only the first message is kept: the error shows one reason above the list of titles.
        if (!firstError) firstError = foundation::nativeErrorMessage(failure);
      }
    }
    for (const auto& chatId : workflows) operations->deleteWorkflowState(chatId, stop);
    core::postToUi([self, action, ids, found, failed, firstError] {
      if (HistoryModel* model = self.data(); model != nullptr) model->finishBatch(action, ids, found, failed, firstError);
    });
  });
}

// Every id gives one entry: a chat that is no longer listed or has an empty title gets the
// untitled text, so the number of titles agrees with the count shown beside them.
QString HistoryModel::titlesOf(const std::vector<std::string>& ids) const {
  QStringList titles;
  const auto listed = allChats();
  for (const auto& id : ids) {
    const auto chat = std::find_if(listed.begin(), listed.end(), [&](const ChatSummary& c) { return c.id == id; });
    titles.append(chat == listed.end() || chat->titel.empty() ? toQString(say("DESKTOP_PROJECTS.RUNS.UNTITLED"))
                                                              : toQString(chat->titel));
  }
  return titles.join(QStringLiteral(", "));
}

// Runs on the UI thread once the whole batch is done: refreshes lists, mends selection and
// destination, then words the notice and the error. Both can appear, when some chats were changed
// and others refused.
void HistoryModel::finishBatch(Action action, const QStringList& ids, const std::vector<ChatSummary>& found,
                               const std::vector<std::string>& failed, const std::optional<std::string>& firstError) {
  busy_ = std::max(0, busy_ - 1);
  // Local chats changed in the runtime store: the window's list reads them again.
  if (workspace_ && std::any_of(found.begin(), found.end(), [](const ChatSummary& c) { return c.offline; }))
    workspace_->reloadOfflineChats();
  const std::set<std::string> failedSet(failed.begin(), failed.end());
  // The given ids that were not refused: also those no chat is listed for.
  std::vector<std::string> done;
  for (const QString& id : ids)
    if (!failedSet.contains(toStdString(id))) done.push_back(toStdString(id));
  // These three actions take a chat out of its present scope or out of the history, so it may not
  // stay selected. Pin, unpin and keep leave the selection, ready for a next action.
  if (action == Action::archive || action == Action::restore || action == Action::remove)
    for (const auto& id : done) selection_.erase(id);
  // If the chat on display is among those removed, the window moves to the history, so it does not
  // go on showing a deleted chat.
  if (action == Action::remove && workspace_) {
    const auto shown = workspace_->shownChat();
    if (shown && std::find(done.begin(), done.end(), *shown) != done.end())
      workspace_->setDestination(workspace::Destination::of(workspace::Destination::Kind::history));
  }
  const auto count = [](std::size_t n) { return foundation::TextParams{{"count", std::to_string(n)}}; };
  // Keep counts the chats that were found, the other actions the ids given. With 5 ids, 4 of them
  // listed, and 1 failure, keep reports 3 and archive 4.
  const std::size_t changedCount = (action == Action::keep ? found.size() : static_cast<std::size_t>(ids.size())) - failed.size();
  // Pinning gives no notice. For the others, 3 refused out of 3 gives only the error, while 2
  // refused out of 3 gives the singular notice and the error.
  if (action != Action::pin && action != Action::unpin && (failed.empty() || changedCount > 0)) {
    switch (action) {
      case Action::archive:
        showNotice(toQString(changedCount == 1 ? say("DESKTOP_PROJECTS.HISTORY.ARCHIVED_DONE")
                                               : say("NATIVE.HISTORY.ARCHIVED_COUNT", count(changedCount))));
        break;
      case Action::restore:
        showNotice(toQString(changedCount == 1 ? say("DESKTOP_PROJECTS.HISTORY.RESTORED_DONE")
                                               : say("NATIVE.HISTORY.RESTORED_COUNT", count(changedCount))));
        break;
      case Action::keep:
        // The title is named only if the batch held a single chat. With two chats and one failure
        // the count is also 1, but found.front() could be the one that failed.
        if (changedCount == 1 && found.size() == 1) {
          showNotice(toQString(say("APP_MESSAGES.M_8C2044D6487E", {{"value1", found.front().titel}})));
        } else {
          showNotice(toQString(say("NATIVE.HISTORY.KEPT_COUNT", count(changedCount))));
        }
        break;
      case Action::remove:
        showNotice(toQString(changedCount == 1 ? say("APP_MESSAGES.M_4AA782A1C711")
                                               : say("NATIVE.HISTORY.DELETED_COUNT", count(changedCount))));
        break;
      case Action::pin:
      case Action::unpin: break;
    }
  }
  if (!failed.empty()) {
    // A failed delete has a heading of its own; the other actions use the first error's text, and
    // if that is empty the list of titles stands alone.
    const std::string head = action == Action::remove ? say("APP_MESSAGES.M_F23B802C1D33") : firstError.value_or("");
    const std::string list = say("NATIVE.HISTORY.NOT_CHANGED",
                                 {{"count", std::to_string(failed.size())}, {"titles", toStdString(titlesOf(failed))}});
    // Set directly and not through setError(), because changed() follows below for everything at
    // once.
    error_ = toQString(head.empty() ? list : head + "\n" + list);
  }
  Q_EMIT changed();
  Q_EMIT actionFinished();
}

// Assigns chats to a project in the runtime store, directly on the calling thread and not through
// the worker.
void HistoryModel::move(const QStringList& ids, const QString& projectId) {
  std::optional<std::string> project;
  // An empty id stays nullopt, which takes the chat out of its project; the menu's "no project"
  // entry sends exactly that.
  if (!projectId.isEmpty()) project = toStdString(projectId);
  std::vector<std::string> failed;
  if (services_.runtime != nullptr) {
    for (const auto& id : idsOf(ids)) {
      // Caught for each chat, so the rest are still moved and only the refused ones are named in
      // the error.
      try {
        services_.runtime->store().setProject(project, id, account());
      } catch (const std::exception&) {
        failed.push_back(id);
      }
    }
  }
  // Projects carry their chat ids, so they are read again after the writes; the places and menus
  // depend on them.
  if (workspace_) workspace_->reloadProjects();
  if (!failed.empty()) {
    error_ = toQString(say("DESKTOP_PROJECTS.ERRORS.SAVE") + "\n" +
                       say("NATIVE.HISTORY.NOT_CHANGED",
                           {{"count", std::to_string(failed.size())}, {"titles", toStdString(titlesOf(failed))}}));
  }
  Q_EMIT changed();
  Q_EMIT actionFinished();
}

// The folder of the first project that lists the chat comes before the chat's own working
// directory. Gives nothing when there is no candidate or the folder does not exist, so callers
// need not test for it.
std::optional<std::string> HistoryModel::folderToReveal(const ChatSummary& chat) const {
  std::optional<std::string> candidate;
  if (workspace_) {
    for (const auto& project : workspace_->projects()) {
      if (std::find(project.chatIds.begin(), project.chatIds.end(), chat.id) != project.chatIds.end()) {
        candidate = project.primaryFolder;
        break;
      }
    }
  }
  if (!candidate) candidate = chat.workingDirectory;
  std::error_code ignored;
  // With an error_code, exists() does not throw; a path that cannot be examined counts as not
  // there.
  if (!candidate || !std::filesystem::exists(*candidate, ignored)) return std::nullopt;
  return candidate;
}

void HistoryModel::reveal(const QString& id) {
  const auto found = chats(QStringList{id});
  if (found.empty()) return;
  const auto folder = folderToReveal(found.front());
  // The last test does the work: reveal() is called only if there is a folder and a callback, and
  // true means it was shown. Only a false answer goes on to the error.
  if (!folder || !services_.reveal || services_.reveal(*folder)) return;
  setError(toQString(say("DESKTOP_FILE_VIEWER.NO_FILE_MANAGER", {{"path", *folder}})));
}

QString HistoryModel::storedTitle(const QString& id) const {
  const auto found = chats(QStringList{id});
  return found.empty() ? QString() : toQString(found.front().titel);
}

QString HistoryModel::deleteTitle(const QStringList& ids) const {
  return toQString(ids.size() >= 2 ? say("NATIVE.HISTORY.DELETE_SELECTED_TITLE")
                                   : say("HISTORY.CARD.DIALOGS.DELETE_CONFIRMATION.TITLE"));
}

QString HistoryModel::deleteMessage(const QStringList& ids) const {
  // Speaks of the number of ids given. With fewer than two, the message names the chat, with an
  // empty title if it is not listed.
  if (ids.size() >= 2) return toQString(say("NATIVE.HISTORY.DELETE_SELECTED_MESSAGE", {{"count", std::to_string(ids.size())}}));
  const auto found = chats(ids);
  return toQString(say("HISTORY.CARD.DIALOGS.DELETE_CONFIRMATION.MESSAGE",
                       {{"title", found.empty() ? std::string() : found.front().titel}}));
}

// Builds the context menu for one chat or a selection from the chats still listed; without any
// there is no menu. Opening, renaming, revealing and exporting are offered for a single chat only.
QVariantList HistoryModel::menuFor(const QStringList& ids) const {
  const auto found = chats(ids);
  QVariantList items;
  if (found.empty()) return items;
  QStringList idSet;
  for (const auto& chat : found) idSet.append(toQString(chat.id));
  const bool one = found.size() == 1;
  // A mixed selection is not all pinned and so gets "pin", which brings all chats to the same
  // state; archiving works alike.
  const bool allPinned = std::all_of(found.begin(), found.end(), [](const ChatSummary& c) { return c.pinned; });
  const bool allArchived = std::all_of(found.begin(), found.end(), [](const ChatSummary& c) { return c.archived; });
  const bool anyExpiry = std::any_of(found.begin(), found.end(), [](const ChatSummary& c) { return c.expiresAt.has_value(); });
  if (one) {
    items.append(menuItem(QStringLiteral("open"), toQString(say("HISTORY.CARD.LABELS.OPEN"))));
    items.append(menuItem(QStringLiteral("rename"), toQString(say("HISTORY.CARD.TOOLTIPS.EDIT_TITLE")) + kEllipsis));
    items.append(separator());
  }
  // Pinning is left out only when every chat is archived; a partly archived selection still gets
  // it.
  if (!allArchived)
    items.append(allPinned ? menuItem(QStringLiteral("unpin"), toQString(say("DESKTOP_PROJECTS.HISTORY.UNPIN")))
                           : menuItem(QStringLiteral("pin"), toQString(say("DESKTOP_PROJECTS.HISTORY.PIN"))));
  items.append(allArchived ? menuItem(QStringLiteral("restore"), toQString(say("DESKTOP_PROJECTS.HISTORY.RESTORE")))
                           : menuItem(QStringLiteral("archive"), toQString(say("DESKTOP_PROJECTS.HISTORY.ARCHIVE"))));
  // One chat with an expiry date is enough to offer this, even if the others have none.
  if (anyExpiry) items.append(menuItem(QStringLiteral("keep"), toQString(say("HISTORY.CARD.TOOLTIPS.DISABLE_AUTO_DELETE"))));
  if (workspace_ && !workspace_->projects().empty()) {
    const QString move = toQString(say("DESKTOP_PROJECTS.HISTORY.MOVE_TO_PROJECT"));
    for (const auto& project : workspace_->projects())
      items.append(menuItem(QStringLiteral("move"), move + QStringLiteral(": ") + toQString(project.name), true, toQString(project.id)));
    // Has no value, so it arrives in move() as an empty project id. It is listed only when there
    // are projects.
    items.append(menuItem(QStringLiteral("move"), move + QStringLiteral(": ") + toQString(say("DESKTOP_PROJECTS.HISTORY.NO_PROJECT"))));
  }
  if (one) {
    if (folderToReveal(found.front()))
      items.append(menuItem(QStringLiteral("reveal"), toQString(say("DESKTOP_FILE_VIEWER.SHOW_IN_FINDER"))));
    // exportChat() refuses offline chats, so the entries are not offered for them.
    if (!found.front().offline) {
      // The entries stay visible but disabled during an export or in offline mode; startExport()
      // would ignore a second export anyway.
      const bool enabled = !exporting_ && !(workspace_ && workspace_->offlineMode());
      const QString exportLabel = toQString(say("HISTORY.CARD.LABELS.EXPORT"));
      const std::pair<const char*, const char*> formats[] = {{"word", "MESSAGE.EXPORT_TO_WORD"},
                                                             {"powerpoint", "MESSAGE.EXPORT_TO_POWERPOINT"},
                                                             {"pdf", "MESSAGE.EXPORT_TO_PDF"}};
      for (const auto& [format, key] : formats)
        items.append(menuItem(QStringLiteral("export"), exportLabel + QStringLiteral(": ") + toQString(say(key)), enabled,
                              QString::fromLatin1(format)));
    }
  }
  items.append(separator());
  QVariantMap remove = menuItem(QStringLiteral("delete"), toQString(say("COMMON.DELETE")) + kEllipsis);
  remove.insert(QStringLiteral("destructive"), true);
  items.append(remove);
  return items;
}

// ---- Export ----------------------------------------------------------------

ExportServices HistoryModel::exportServices() {
  ExportServices s;
  backend::Backend* backend = services_.backend;
  foundation::FunctionGateway* gateway = services_.gateway;
  const std::string uid = listServices_.uid;
  const std::string tenant = listServices_.tenant;
  s.messages = [backend, uid, tenant](const ChatSummary& chat) {
    foundation::FlamelinkStore records(*backend, uid, tenant);
    backend::DocumentDatabase& chats = records.database("chats");
    const backend::DocumentPath chatPath = backend::CollectionPath("chats").document(chat.id);
    const backend::Query query =
        records.query("chatberichten")
            .whereEqualTo("chat", DocumentValue(backend::DocumentReference{chats.name(), chatPath.string()}))
            .whereEqualTo("_fl_meta_.createdBy", DocumentValue(uid));
    return records.database("chatberichten").query(query).documents;
  };
  s.call = [gateway](const core::JSONValue& payload) {
    return foundation::BackendCallable(*gateway, std::string(kExportFunction), kExportTimeoutSeconds).call(payload);
  };
  s.fileRecord = [backend](const std::string& fileId) -> std::optional<backend::DocumentData> {
    const auto document = backend->database().get(backend::DocumentPath::fromSegments({"bestanden", fileId}));
    if (!document.exists()) return std::nullopt;
    return *document.data;
  };
  // Shared between the download callback and the model, so the download object outlives the job
  // and its file can still be copied in saveExport(). It is empty until the download has
  // succeeded.
  auto holder = std::make_shared<std::optional<foundation::TemporaryDownload>>();
  exportedHolder_ = holder;
  s.download = [backend, gateway, uid, tenant, holder](const std::string& storagePath) {
    foundation::CloudFileStore files(*backend, *gateway, foundation::SignedInContext{uid, {tenant}});
    holder->emplace(files.downloadToTemporaryFile(storagePath));
    return (*holder)->path();
  };
  // A pause handed in through the services takes the place of the one-second sleep, which would
  // block the worker.
  s.pause = services_.exportPause ? services_.exportPause : [] { std::this_thread::sleep_for(std::chrono::seconds(1)); };
  // Texts are looked up on the GUI thread's catalogues, which only read.
  s.text = [texts = workspace_ ? workspace_->texts().text : std::function<std::string(std::string_view)>{}](std::string_view key) {
    return texts ? texts(key) : std::string(key);
  };
  s.tenant = tenant;
  s.schoolId = workspace_ ? workspace_->user().schoolId.value_or("") : std::string();
  return s;
}

// Starts an export unless the chat or format is unknown, a service is missing or another export is
// still running; in those cases nothing changes.
void HistoryModel::startExport(const QString& id, const QString& formatName, bool includeHeaders) {
  const auto found = chats(QStringList{id});
  const auto format = exportFormatFrom(toStdString(formatName));
  if (found.empty() || !format || exporting_ || services_.backend == nullptr || services_.gateway == nullptr) return;
  exporting_ = true;
  // Forgets the previous export's path, so saveExport() cannot copy an older document.
  exportedPath_.reset();
  Q_EMIT changed();
  QPointer<HistoryModel> self(this);
  // The capture calls exportServices() here on the UI thread, where workspace_ may be read; the
  // worker gets the finished callbacks.
  worker_->post([self, chat = found.front(), format = *format, includeHeaders, services = exportServices()](std::stop_token) {
    std::optional<std::filesystem::path> file;
    std::string failure;
    try {
      file = exportChat(chat, format, includeHeaders, services);
    } catch (const std::exception& error) {
      // The export error, then on a line of its own why it failed.
      const std::string head = services.text("DOCUMENT_EXPORT.ERROR");
      const std::string reason = foundation::nativeErrorMessage(error);
      // exportChat() can fail with this very heading as its message; the comparison keeps the same
      // sentence from appearing twice.
      failure = reason.empty() || reason == head ? head : head + "\n" + reason;
    }
    core::postToUi([self, file, failure] {
      HistoryModel* model = self.data();
      if (model == nullptr) return;
      model->exporting_ = false;
      // A finished file is announced by its name and waits for saveExport() or discardExport().
      // actionFinished() is not sent yet: discardExport() does so, and saveExport() always ends
      // there.
      if (file) {
        model->exportedPath_ = file;
        Q_EMIT model->changed();
        Q_EMIT model->exportReady(toQString(file->filename().string()));
        return;
      }
      // Lets go of whatever the download callback may have stored; without a path nothing would
      // use it.
      model->exportedHolder_.reset();
      model->error_ = toQString(failure);
      Q_EMIT model->changed();
      Q_EMIT model->actionFinished();
    });
  });
}

void HistoryModel::saveExport(const QUrl& chosen) {
  // Without a finished export, or for a place that is not a local file, the download is dropped
  // and nothing is written.
  if (!exportedPath_ || !chosen.isLocalFile()) return discardExport();
  const std::filesystem::path target = toStdString(chosen.toLocalFile());
  if (saveExportedFile(*exportedPath_, target)) {
    // The copy is opened, not the download, which is given up a few lines below.
    if (services_.open) services_.open(QUrl::fromLocalFile(toQString(target.string())));
  } else {
    // The place could not be written: said, not only signalled by a sound.
    setError(toQString(say("DOCUMENT_EXPORT.ERROR")));
  }
  // Comes last because the copy reads from the download; it runs whether or not the copy
  // succeeded.
  discardExport();
}

// Ends an export whose file was ready: the path goes together with the holder that kept its
// download, so exportedPath_ does not point to a file nobody holds.
void HistoryModel::discardExport() {
  exportedPath_.reset();
  exportedHolder_.reset();
  Q_EMIT actionFinished();
}

}  // namespace corvane::history
