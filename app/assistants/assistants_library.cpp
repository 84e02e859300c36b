// The library side of AssistantsModel: its lists, the listeners and poll
// that keep them current, the user's preferences in the account record and
// the actions that change the library through the backend.
#include <algorithm>

#include <QDir>
#include <QQmlEngine>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTimeZone>
#include <QTimer>

#include "assistants/assistant_backend.h"
#include "assistants/assistant_detail.h"
#include "assistants/assistants_model.h"
#include "assistants/library_sheet.h"
#include "assistants/localized_texts.h"
#include "assistants/share_sheet.h"
#include "assistants/worksheet_pdf.h"
#include "corvane/backend/backend.h"
#include "corvane/backend/backend_error.h"
#include "corvane/backend/document_path.h"
#include "corvane/backend/query.h"
#include "corvane/backend/write_batch.h"
#include "corvane/core/uuid.h"
#include "corvane/foundation/cloud_only_callables.h"
#include "corvane/foundation/flamelink_store.h"
#include "corvane/foundation/l10n.h"
#include "corvane/foundation/native_brand.h"
#include "corvane/foundation/settings_store.h"
#include "ui/background_jobs.h"
#include "ui/gui_tasks.h"
#include "ui/l10n_bridge.h"
#include "ui/qt_conversions.h"
#include "workspace/workspace_model.h"

namespace corvane::assistants {

using backend::DocumentData;
using backend::DocumentValue;

namespace {

std::string stdText(const QString& text) { return text.toStdString(); }

// One clause of a library query as the map sent to the backend function. For ("_fl_meta_.status",
// "publish") it holds type "where", op "==" and those two as field and value. The comparison is
// equality on text, so a number or boolean can't be matched through it.
DocumentValue constraint(std::string_view field, std::string_view value) {
  return DocumentValue(DocumentData{{"type", DocumentValue(std::string("where"))},
                                    {"field", DocumentValue(std::string(field))},
                                    {"op", DocumentValue(std::string("=="))},
                                    {"value", DocumentValue(std::string(value))}});
}

// The sort clause that closes both queries of reloadThen. listedLibrary keeps the order it
// receives, so this decides the order in which assistants, drafts and workflows are stored.
DocumentValue newestFirst() {
  return DocumentValue(DocumentData{{"type", DocumentValue(std::string("orderBy"))},
                                    {"field", DocumentValue(std::string("_fl_meta_.createdDate"))},
                                    {"direction", DocumentValue(std::string("desc"))}});
}

// Writes whole fields of the user's account record: each named field holds
// exactly the given value afterwards (a map is not merged into the stored
// one), the others keep theirs. A record that does not exist yet is made.
void writeAccountFields(backend::Backend& backend, const std::string& uid, const std::string& tenant,
                        const AccountChange& change, std::stop_token stop) {
  // Runs on the worker's thread. The uid, tenant and change come in as arguments so that no member
  // of the model is read while the interface may be changing it.
  foundation::FlamelinkStore store(backend, uid, tenant);
  foundation::RecordFields fields;
  for (const auto& [key, value] : change) fields.emplace(key, value);
  try {
    store.update("accounts", uid, fields, foundation::FlamelinkStore::kStatusPublished, stop);
  } catch (const backend::BackendError& error) {
    // A missing record is the one failure that leads to the upsert. Other backend errors go on to
    // the caller, which turns them into a message; updateAccount also takes its local change back.
    if (error.code() != backend::BackendErrorCode::notFound) throw;
    store.upsert("accounts", uid, fields, foundation::FlamelinkStore::kStatusPublished, stop);
  }
}

}  // namespace

// --- State -------------------------------------------------------------

bool AssistantsModel::studentOnly() const { return isStudentOnly(context_.roles()); }

// Being only a student outranks a staff role: studentOnly() is asked first, so such a user gets
// none of the staff entries in createEntries.
bool AssistantsModel::staff() const { return !studentOnly() && isStaff(context_.roles()); }

// Three conditions must hold together: the school edition, the "medewerker" role and isDocent().
// tabs() and startListening both ask this, so a user without the lessons tab has no lesson queries
// running either.
bool AssistantsModel::lessonsAvailable() const {
  const auto roles = context_.roles();
  return services_.brand == foundation::DesktopBrand::school &&
         std::find(roles.begin(), roles.end(), "medewerker") != roles.end() && context_.isDocent();
}

// The order here is the order of the tabs. "assistants" is present for each user, which is why
// effectiveTab can fall back to it.
QStringList AssistantsModel::tabs() const {
  QStringList tabs{QStringLiteral("assistants")};
  if (lessonsAvailable()) tabs << QStringLiteral("lessons");
  tabs << QStringLiteral("workflows");
  return tabs;
}

namespace {
// Keys under which the choices are kept in the settings store. Renaming one makes the stored
// choice unreachable, and the user falls back to the default.
constexpr std::string_view kTabPreference = "native.assistants.tab";
constexpr std::string_view kDetailWidthPreference = "native.assistants.detailWidth";
constexpr std::string_view kFilterPreference = "native.assistants.filter";
}  // namespace

// Returns the stored text unchecked. It may name a tab this user doesn't have, so callers that
// need a real tab pass it through effectiveTab.
QString AssistantsModel::storedTab() const {
  const auto stored = services_.preferences != nullptr ? services_.preferences->string(kTabPreference) : std::nullopt;
  return stored ? app::toQString(*stored) : QStringLiteral("assistants");
}

double AssistantsModel::detailWidth() const {
  constexpr double kDefaultDetailWidth = 380;
  if (services_.preferences == nullptr) return kDefaultDetailWidth;
  const auto stored = services_.preferences->get(kDetailWidthPreference);
  const auto width = stored ? stored->numberValue() : std::nullopt;
  // A missing, non-numeric, zero or negative width gives the default: a stored 0 or -20 becomes
  // 380, a stored 512 stays 512.
  return width && *width > 0 ? *width : kDefaultDetailWidth;
}

void AssistantsModel::setStoredTab(const QString& tab) {
  // Compared with storedTab(), which reads an unset preference as "assistants". Choosing
  // "assistants" for the first time therefore writes nothing and emits nothing, and a view that
  // sets the value it just read causes no further signal.
  if (services_.preferences == nullptr || tab == storedTab()) return;
  services_.preferences->set(std::string(kTabPreference), core::JSONValue(stdText(tab)));
  Q_EMIT preferencesChanged();
}

QString AssistantsModel::storedFilter() const {
  const auto stored = services_.preferences != nullptr ? services_.preferences->string(kFilterPreference) : std::nullopt;
  return stored ? app::toQString(*stored) : QStringLiteral("all");
}

void AssistantsModel::setStoredFilter(const QString& filter) {
  // Works as in setStoredTab: an unset filter reads as "all", so setting "all" then is no change.
  if (services_.preferences == nullptr || filter == storedFilter()) return;
  services_.preferences->set(std::string(kFilterPreference), core::JSONValue(stdText(filter)));
  Q_EMIT preferencesChanged();
}

// Maps a tab name onto the tabs the user has now. A stored "lessons" becomes "assistants" for a
// user without lessons, and so does an unknown or empty name.
QString AssistantsModel::effectiveTab(const QString& stored) const {
  return tabs().contains(stored) ? stored : QStringLiteral("assistants");
}

// A snapshot of the lists, the account and the user for the list functions in rows and draftRows.
// The values are given by position, so their order must match the fields of LibraryState.
LibraryState AssistantsModel::libraryState() const {
  return {assistants_, drafts_, workflows_, lessons_, roles_, account_, context_.uid, studentOnly()};
}

// Looks a selection key up across the five lists; the first match in this order wins. The caller
// gets a copy, which stays valid when a reload rebuilds the lists and can be handed to a worker.
// Nothing comes back for a key whose item has since gone, and callers must check for that.
std::optional<AssistantItem> AssistantsModel::item(const std::string& key) const {
  for (const auto* list : {&assistants_, &drafts_, &roles_, &lessons_, &workflows_}) {
    for (const auto& item : *list) {
      if (selectionKey(item) == key) return item;
    }
  }
  return std::nullopt;
}

// Gathers from the session what the permission checks (canManage, isSharedWithMe, the item menu)
// compare an item with. It is rebuilt on each call, so a changed session or canCreate_ counts at
// once.
LibraryUser AssistantsModel::libraryUser() const {
  LibraryUser user{context_.uid, context_.tenant.tenant, context_.roles(), {}, canCreate_};
  if (context_.session.schoolID) user.managedSchoolIDs.push_back(*context_.session.schoolID);
  user.groupIds = context_.session.memberGroupIDs;
  // Lesson groups are added behind the member groups. A group the user has in both roles appears
  // twice, which matters to code that counts these ids rather than searching them.
  user.groupIds.insert(user.groupIds.end(), context_.session.lessonGroupIDs.begin(),
                       context_.session.lessonGroupIDs.end());
  if (context_.session.profile) {
    const auto id = context_.session.profile->find("id");
    if (id != context_.session.profile->end() && id->second.stringValue() != nullptr) {
      user.profileId = *id->second.stringValue();
    }
    const auto all = context_.session.profile->find("alleVestigingen");
    if (all != context_.session.profile->end() && all->second.arrayValue() != nullptr) {
      for (const auto& ref : *all->second.arrayValue()) {
        // Entries that are no document reference are passed over, so one odd value doesn't cost
        // the user the other schools.
        if (ref.referenceValue() == nullptr) continue;
        const std::string& path = ref.referenceValue()->path;
        // Keeps the last segment of the reference's path: "vestigingen/abc" gives "abc". For a
        // path without a slash find_last_of returns npos, and npos + 1 wraps to 0, so the whole
        // path is kept.
        user.managedSchoolIDs.push_back(path.substr(path.find_last_of('/') + 1));
      }
    }
  }
  return user;
}

// The language for backend calls: the injected function first, then the interface's language
// bridge, and "nl" when neither is there. Callers read it before posting work and hand the worker
// the resulting text.
std::string AssistantsModel::language() const {
  if (services_.language) return services_.language();
  auto* bridge = app::L10nBridge::instance();
  return bridge != nullptr ? bridge->language().toStdString() : std::string("nl");
}

void AssistantsModel::setNotice(const QString& notice) {
  if (notice_ == notice) return;
  notice_ = notice;
  Q_EMIT stateChanged();
}

void AssistantsModel::beginBusy() {
  // Signals when begin() reports a change of state, so overlapping actions don't each emit. Each
  // beginBusy needs one endBusy on every way out of an action, failures included, or the library
  // stays busy.
  if (busy_.begin()) Q_EMIT stateChanged();
}

void AssistantsModel::endBusy() {
  if (busy_.end()) Q_EMIT stateChanged();
}

void AssistantsModel::touchLibrary() {
  // The count goes up before the signal, so a handler that reads the revision sees the new one.
  // Call this after changing a list, the account or the creation rights, since views build their
  // rows from those.
  ++revision_;
  Q_EMIT libraryChanged();
}

// --- Listening and loading ----------------------------------------------

void AssistantsModel::startListening() {
  // Stopping first makes a second start replace the first: the old registrations go, and the
  // raised generation ends the old poll chain, so two polls never run side by side.
  stopListening();
  // Without a backend there is neither listening nor polling; the library then loads through an
  // explicit reload().
  if (services_.backend == nullptr) return;
  QPointer<AssistantsModel> self(this);
  foundation::FlamelinkStore store(*services_.backend, context_.uid, context_.tenant.tenant);
  auto& accounts = store.database("accounts");
  // Listens to the user's own account record, the source of favourites, hidden items, collections,
  // order and roles. The snapshot's data is copied and posted to the model, because the callback
  // must not touch model state itself.
  listeners_.push_back(std::make_unique<backend::ListenerRegistration>(accounts.listenDocument(
      backend::DocumentPath::fromSegments({"accounts", context_.uid}), [self](const backend::DocumentSnapshot& snap) {
        // A record that doesn't exist yet delivers nothing, so the account held so far stays as it
        // is.
        if (!snap.exists()) return;
        DocumentData data = *snap.data;
        app::postGuarded(self, [data = std::move(data)](AssistantsModel& m) mutable {
          m.accountDelivered(std::move(data));
        });
      })));
  if (lessonsAvailable()) {
    auto& lessons = store.database("lessen");
    // One query per status, as each compares the status with a single value. The status travels
    // with the result, so lessonsDelivered knows which bucket to replace.
    for (const std::string status : {"publish", "review"}) {
      const auto query = backend::Query(backend::CollectionPath("lessen"))
                             .whereEqualTo(backend::FieldPath("_fl_meta_.env"), std::string("production"))
                             .whereEqualTo(backend::FieldPath("_fl_meta_.locale"), context_.tenant.tenant)
                             .whereEqualTo(backend::FieldPath("_fl_meta_.schema"), std::string("lessen"))
                             .whereEqualTo(backend::FieldPath("_fl_meta_.createdBy"), context_.uid)
                             .whereEqualTo(backend::FieldPath("_fl_meta_.status"), status);
      const auto deliver = [self, status](std::vector<AssistantItem> items) {
        app::postGuarded(self, [status, items = std::move(items)](AssistantsModel& m) mutable {
          m.lessonsDelivered(status, std::move(items));
        });
      };
      listeners_.push_back(std::make_unique<backend::ListenerRegistration>(lessons.listenQuery(
          query,
          [deliver](const backend::QuerySnapshot& snapshot) {
            std::vector<AssistantItem> items;
            for (const auto& doc : snapshot.documents) {
              if (doc.exists()) items.push_back({ItemKind::lesson, doc.id(), *doc.data});
            }
            // Hands over the full result of this query, not a difference. The error callback below
            // hands over an empty list the same way, which empties this status's bucket and leaves
            // the other alone.
            deliver(std::move(items));
          },
          [deliver](const backend::BackendError&) { deliver({}); })));
    }
  }
  // The poll: the capabilities once, then a reload now and one each
  // interval after the previous reload ended.
  refreshCreationCapabilities();
  // Read after stopListening has raised it, so it names this start. If listening stops or starts
  // again while the first reload runs, the numbers differ and this chain schedules nothing more.
  const int generation = pollGeneration_;
  reloadThen([self, generation] {
    if (AssistantsModel* m = self.data(); m != nullptr && m->pollGeneration_ == generation) m->schedulePoll();
  });
}

void AssistantsModel::stopListening() {
  listeners_.clear();
  ++pollGeneration_;  // a scheduled poll of the previous start does nothing
}

// Schedules one reload, which schedules the next when it has ended. Since each round waits for the
// last, a slow backend stretches the interval instead of piling up requests.
void AssistantsModel::schedulePoll() {
  QPointer<AssistantsModel> self(this);
  const int generation = pollGeneration_;
  auto next = [self, generation] {
    AssistantsModel* m = self.data();
    // The timer itself isn't cancelled by stopListening. It still fires, finds another generation
    // and ends here.
    if (m == nullptr || m->pollGeneration_ != generation) return;
    m->reloadThen([self, generation] {
      if (AssistantsModel* again = self.data(); again != nullptr && again->pollGeneration_ == generation) {
        again->schedulePoll();
      }
    });
  };
  // An injected scheduler takes the place of the timer and decides when, or whether, the next
  // round runs.
  if (services_.schedulePoll) {
    services_.schedulePoll(std::move(next));
  } else {
    // With the model as context object, Qt drops the timer when the model is destroyed.
    QTimer::singleShot(std::chrono::duration_cast<std::chrono::milliseconds>(kPollInterval), this, std::move(next));
  }
}

void AssistantsModel::reload() { reloadThen({}); }

// Reads the library on the worker and applies it in listedLibrary; `done` follows after the lists
// are in place, also when reading failed. Actions rely on that to end their busy state. When the
// model is gone by then, `done` isn't called.
void AssistantsModel::reloadThen(std::function<void()> done) {
  if (services_.functions == nullptr) {
    // Without functions there is nothing to read, and `done` runs at once, inside this call, so
    // callers must be ready for it before reloadThen returns.
    if (done) done();
    return;
  }
  if (loading_.begin()) Q_EMIT stateChanged();
  QPointer<AssistantsModel> self(this);
  // Tenant, uid and the functions pointer are copied into the job, so the worker reads no members.
  // `model` is used to address the queued result, and `self` tells on arrival whether the model
  // still exists.
  worker_->post([model = this, self, functions = services_.functions, tenant = context_.tenant.tenant,
                 uid = context_.uid, done = std::move(done)](std::stop_token stop) mutable {
    std::vector<AssistantItem> published;
    std::vector<AssistantItem> review;
    std::string error;
    bool needsCloud = false;
    try {
      const AssistantBackend client(*functions, tenant);
      // Two queries, as published records of others are wanted but records in review only when the
      // user made them. The pair succeeds or fails together: if the second throws, the first one's
      // result isn't applied.
      auto a = client.readList({constraint("_fl_meta_.status", "publish"), newestFirst()}, stop);
      auto b = client.readList(
          {constraint("_fl_meta_.status", "review"), constraint("_fl_meta_.createdBy", uid), newestFirst()}, stop);
      for (auto& record : a) {
        // A record that can't be made into an item is left out, and the rest of the list still
        // loads.
        if (auto item = itemFromListRecord(std::move(record))) published.push_back(std::move(*item));
      }
      for (auto& record : b) {
        if (auto item = itemFromListRecord(std::move(record))) review.push_back(std::move(*item));
      }
    } catch (const std::exception& e) {
      error = friendlyErrorMessage(e);
      // Decided here, where the exception's type is still known; the interface side receives just
      // text and this flag.
      needsCloud = foundation::isCloudOnlyError(e);
    }
    app::postQueued(model, [self, published = std::move(published), review = std::move(review), error, needsCloud,
                            done = std::move(done)]() mutable {
      if (AssistantsModel* m = self.data()) {
        m->listedLibrary(std::move(published), std::move(review), error, needsCloud);
        if (done) done();
      }
    });
  });
}

void AssistantsModel::listedLibrary(std::vector<AssistantItem> published, std::vector<AssistantItem> review,
                                    const std::string& error, bool needsCloud) {
  loading_.end();  // the stateChanged below tells it
  if (needsCloud) {
    // Not a fault to alert about: the screen says in place what it needs,
    // and whatever it lists stays.
    cloudNotice_ = app::toQString(error);
  } else if (error.empty()) {
    cloudNotice_.clear();
    // System workflows are recognized by the id: "systeem-x" is removed from the workflows below.
    // An assistant with such an id stays, because the filter runs on workflows_ alone.
    const auto isSystem = [](const AssistantItem& item) { return item.recordID.starts_with("systeem-"); };
    assistants_.clear();
    workflows_.clear();
    drafts_.clear();
    for (auto& item : published) {
      (item.kind == ItemKind::workflow ? workflows_ : assistants_).push_back(std::move(item));
    }
    for (auto& item : review) {
      (item.kind == ItemKind::workflow ? workflows_ : drafts_).push_back(std::move(item));
    }
    std::erase_if(workflows_, isSystem);
    // records_ holds published assistants and the workflows, without drafts, and items_ holds the
    // matching rows in the same order. The system workflows must be gone before this copy.
    // Rebuilding it also drops what startKey has added since the last load.
    records_ = assistants_;
    records_.insert(records_.end(), workflows_.begin(), workflows_.end());
    items_.clear();
    for (const auto& item : records_) items_.push_back(libraryRow(item));
    Q_EMIT itemsChanged();
    error_.clear();
  } else if (!loaded_) {
    // Only the first failure is told; later ones keep the lists quietly.
    error_ = app::toQString(error);
  }
  // Set after a failure too. That keeps later poll failures silent, and it means loaded_ says that
  // a first answer came, not that lists are present.
  loaded_ = true;
  Q_EMIT stateChanged();
  touchLibrary();
}

// The delivered record replaces the local one as a whole, including changes updateAccount made
// ahead of its write. The roles live inside the account, so they are derived again before views
// are told.
void AssistantsModel::accountDelivered(DocumentData account) {
  account_ = std::move(account);
  roles_ = rolesOf(account_);
  touchLibrary();
}

void AssistantsModel::lessonsDelivered(const std::string& status, std::vector<AssistantItem> lessons) {
  // Replaces one status's bucket and joins the buckets again. A lesson that goes from "review" to
  // "publish" leaves one bucket and enters the other by two deliveries, so for a moment it can be
  // in neither or in both.
  lessonBuckets_[status] = std::move(lessons);
  lessons_.clear();
  for (const auto& [bucket, items] : lessonBuckets_) lessons_.insert(lessons_.end(), items.begin(), items.end());
  touchLibrary();
}

// Asks what the user may create, once per start of listening. The poll doesn't repeat it, so
// changed rights show after the next start.
void AssistantsModel::refreshCreationCapabilities() {
  if (services_.functions == nullptr) return;
  QPointer<AssistantsModel> self(this);
  worker_->post([model = this, self, functions = services_.functions, tenant = context_.tenant.tenant,
                 language = language()](std::stop_token stop) {
    bool create = false;
    bool withAi = false;
    try {
      const auto answer = AssistantBackend(*functions, tenant)
                              .call("creation-capabilities", {{"language", DocumentValue(language)}}, stop);
      // A flag counts when it is present and holds true; a missing key or a value of another type
      // reads as false.
      const auto flagOf = [&](std::string_view key) {
        const auto it = answer.find(key);
        return it != answer.end() && it->second.boolValue() == true;
      };
      create = flagOf("canCreate");
      withAi = flagOf("canCreateWithAi");
    } catch (const std::exception&) {
      // Not allowed to create: both stay false.
    }
    app::postQueued(model, [self, create, withAi] {
      AssistantsModel* m = self.data();
      // An unchanged answer causes no libraryChanged, so the views aren't rebuilt for nothing.
      if (m == nullptr || (m->canCreate_ == create && m->canCreateWithAi_ == withAi)) return;
      m->canCreate_ = create;
      m->canCreateWithAi_ = withAi;
      m->touchLibrary();
    });
  });
}

// --- Lists ---------------------------------------------------------------

QVariantMap AssistantsModel::libraryRow(const AssistantItem& item) const {
  // Reads a text field of the record; a missing field or one that isn't text gives an empty
  // string.
  const auto text = [&](std::string_view key) {
    const auto it = item.data.find(key);
    return it != item.data.end() && it->second.stringValue() != nullptr ? app::toQString(*it->second.stringValue()) : QString();
  };
  // Worked out once and used twice, for the row's own flags and for its badges, so the two can't
  // disagree.
  const bool mine = isMine(item.kind, item.data, context_.uid);
  const bool organization = isOrganizationWide(item.data, studentOnly());
  QVariantList badges;
  for (const auto& badge : rowBadges(item, mine, organization)) {
    badges.push_back(QVariantMap{{"key", app::toQString(badge.key)},
                                 {"text", app::toQString(localized(badge.key))},
                                 {"tone", app::toQString(std::string(badge.tone))}});
  }
  return {{"key", app::toQString(selectionKey(item))},
          {"id", app::toQString(item.recordID)},
          {"kind", app::toQString(std::string(kindRawValue(item.kind)))},
          {"name", app::toQString(displayName(item))},
          {"summary", text("beschrijving")},
          {"symbol", app::toQString(std::string(rowSymbol(item)))},
          {"favorite", isFavorite(account_, item)},
          {"mine", mine},
          {"organization", organization},
          {"badges", badges},
          {"fileCount", static_cast<int>(fileCount(item.data))},
          {"canManage", canManage(item, libraryUser())},
          // Someone else's assistant that reached the user by sharing.
          {"canHide", isSharedWithMe(item, libraryUser())}};
}

QVariantList AssistantsModel::rows(const QString& tab, const QString& filter, const QString& search) const {
  // Builds the rows of one tab: first the items by tab, filter and search, then either a flat list
  // or the collection sections. moveRow addresses rows by their index in this result, so a change
  // of order or extra rows here also changes what a drag moves.
  const LibraryState state = libraryState();
  const std::string query = stdText(search);
  std::vector<AssistantItem> items;
  const QString shown = effectiveTab(tab);
  if (shown == "lessons") {
    items = lessonItems(state, query);
  } else if (shown == "workflows") {
    items = workflowItems(state, query);
  } else {
    // An unknown filter text counts as "all"; showsCollections, draftRows and canReorder read it
    // the same way and must keep doing so, or sections and rows would follow different filters.
    items = assistantItems(state, filterFromRawValue(stdText(filter)).value_or(AssistantFilter::all), query);
  }
  QVariantList rows;
  if (!showsCollections(tab, filter, search)) {
    for (const auto& item : items) rows.push_back(libraryRow(item));
    return rows;
  }
  // One section per collection in its stored order, then the rest. A
  // section without items still shows: a placeholder row holds its place
  // (an empty assistant collection says so).
  const bool lessonGroup = shown == "lessons";
  const auto placeholder = [&](const QString& section, const QString& text) {
    // Placeholders carry an empty key and id and no "draggable" entry. listTexts leaves them out
    // of the count, and moveRow refuses them because a missing entry reads as false.
    rows.push_back(QVariantMap{{"placeholder", true}, {"key", QString()}, {"id", QString()}, {"section", section},
                               {"text", text}});
  };
  const auto groups = collections(account_, lessonGroup ? fields::kLessonCollections : fields::kAssistantCollections);
  for (const auto& group : groups) {
    // The prefix keeps a collection's section apart from the fixed name "unassigned", even if a
    // collection had that text as its id.
    const QString section = app::toQString("collection:" + group.id);
    bool any = false;
    for (const auto& item : items) {
      if (collectionOf(account_, item) != group.id) continue;
      QVariantMap row = libraryRow(item);
      row["section"] = section;
      rows.push_back(row);
      any = true;
    }
    if (!any) placeholder(section, lessonGroup ? QString() : app::toQString(localized("ASSISTANTS.COLLECTIONS.EMPTY")));
  }
  bool unassigned = false;
  for (const auto& item : items) {
    if (collectionOf(account_, item)) continue;
    QVariantMap row = libraryRow(item);
    row["section"] = QStringLiteral("unassigned");
    // Among the assistants' collections, the rest keeps its own order.
    row["draggable"] = !lessonGroup;
    rows.push_back(row);
    unassigned = true;
  }
  // The section outside the collections is kept visible as well, so it is there when each item has
  // a collection.
  if (!unassigned) placeholder(QStringLiteral("unassigned"), QString());
  return rows;
}

// Sections appear when the user has collections for the tab and nothing narrows the list.
// Workflows have none, a search gives a flat list, and assistants also need the filter "all".
// Lessons ignore the filter.
bool AssistantsModel::showsCollections(const QString& tab, const QString& filter, const QString& search) const {
  const QString shown = effectiveTab(tab);
  if (shown == "workflows" || !search.isEmpty()) return false;
  if (shown == "lessons") return !collections(account_, fields::kLessonCollections).empty();
  return filterFromRawValue(stdText(filter)).value_or(AssistantFilter::all) == AssistantFilter::all &&
         !collections(account_, fields::kAssistantCollections).empty();
}

QVariantMap AssistantsModel::listTexts(const QString& tab, const QString& filter, const QString& search) const {
  const QString shown = effectiveTab(tab);
  int count = 0;
  // Counts items, not rows. With one collection of two items, one empty collection and one
  // unassigned item, rows() gives four rows, and the count is 3.
  for (const auto& row : rows(tab, filter, search)) count += row.toMap().value("placeholder").toBool() ? 0 : 1;
  const std::string number = std::to_string(count);
  if (shown == "lessons") {
    return {{"title", app::toQString(localized("LESSONS.OVERVIEW.SUBTITLE"))},
            {"count", app::toQString(localized("LESSONS.OVERVIEW.RESULT_COUNT", {{"count", number}}))},
            {"empty", app::toQString(localized("NATIVE.ASSISTANTS.NO_LESSONS"))},
            {"searchPrompt", app::toQString(localized("COMMON.SEARCH"))}};
  }
  if (shown == "workflows") {
    return {{"title", app::toQString(localized(studentOnly() ? "SHARED.WORKFLOW.SUBTITLE_STUDENT" : "SHARED.WORKFLOW.SUBTITLE_TEACHER"))},
            {"count", QString()},
            {"empty", app::toQString(localized(studentOnly() ? "SHARED.WORKFLOW.NO_WORKFLOWS_STUDENT"
                                                    : "SHARED.WORKFLOW.NO_WORKFLOWS_TEACHER"))},
            {"searchPrompt", app::toQString(localized("COMMON.SEARCH"))}};
  }
  std::string_view title = "ASSISTANTS.SUBTITLE_PROFESSIONAL";
  if (studentOnly()) {
    title = "ASSISTANTS.SUBTITLE_STUDENT";
  } else if (services_.brand == foundation::DesktopBrand::school) {
    title = "ASSISTANTS.SUBTITLE_TEACHER";
  }
  // Tells an empty library from a filter or search without results. Drafts don't count here, as
  // they are listed apart by draftRows.
  const bool nothing = assistants_.empty() && roles_.empty();
  return {{"title", app::toQString(localized(title))},
          {"count", app::toQString(localized("ASSISTANTS.FILTERS.RESULT_COUNT", {{"count", number}}))},
          {"empty", app::toQString(localized(nothing ? "ASSISTANTS.NO_ASSISTANTS" : "ASSISTANTS.FILTERS.NO_RESULTS"))},
          {"searchPrompt", app::toQString(localized("ASSISTANTS.SEARCH_ASSISTANTS"))}};
}

QVariantList AssistantsModel::draftRows(const QString& tab, const QString& filter, const QString& search) const {
  // Drafts belong to the assistants tab. An unknown tab name also ends up there through
  // effectiveTab and gets them.
  if (effectiveTab(tab) != "assistants") return {};
  QVariantList rows;
  for (const auto& item : draftItems(libraryState(), filterFromRawValue(stdText(filter)).value_or(AssistantFilter::all),
                                     stdText(search))) {
    rows.push_back(libraryRow(item));
  }
  return rows;
}

// Whether the whole flat list may be reordered. With collections shown the answer is false, and
// moveRow then handles the unassigned section by itself.
bool AssistantsModel::canReorder(const QString& tab, const QString& filter, const QString& search) const {
  const QString shown = effectiveTab(tab);
  if (shown == "workflows" || !search.isEmpty() || showsCollections(tab, filter, search)) return false;
  return shown == "lessons" || filterFromRawValue(stdText(filter)).value_or(AssistantFilter::all) == AssistantFilter::all;
}

void AssistantsModel::moveRow(const QString& tab, int from, int to) {
  // The indices refer to the list with filter "all" and no search, whatever the screen last asked
  // for. Out-of-range or equal positions change nothing.
  const QVariantList shown = rows(tab, QStringLiteral("all"), {});
  if (from < 0 || to < 0 || from >= shown.size() || to >= shown.size() || from == to) return;
  std::vector<std::string> ids;
  if (canReorder(tab, QStringLiteral("all"), {})) {
    for (const auto& row : shown) ids.push_back(stdText(row.toMap().value("id").toString()));
  } else {
    // With collections, only the section outside them is reordered, within itself.
    const auto draggable = [&](int index) { return shown.at(index).toMap().value("draggable").toBool(); };
    // Both ends must lie in the unassigned section of the assistants. Lesson sections and
    // workflows have no draggable rows, so a drag there ends here.
    if (!draggable(from) || !draggable(to)) return;
    int first = -1;
    for (int i = 0; i < shown.size(); ++i) {
      if (!draggable(i)) continue;
      if (first < 0) first = i;
      ids.push_back(stdText(shown.at(i).toMap().value("id").toString()));
    }
    // Turns row indices into positions within the section; this works because the unassigned rows
    // stand together at the end. With two collection rows and then a, b, c at 2 to 4, moving 4 to
    // 2 becomes 2 to 0 and saves c, a, b.
    from -= first;
    to -= first;
  }
  const std::string moved = ids[static_cast<std::size_t>(from)];
  ids.erase(ids.begin() + from);
  // `to` is the final position, counted after the removal. Moving a from 0 to 2 in a, b, c leaves
  // b, c, and inserting at 2, the end, gives b, c, a.
  ids.insert(ids.begin() + to, moved);
  saveOrder(ids, effectiveTab(tab) == "lessons");
}

// Names the entry a "new" shortcut starts, or nothing. It looks the entry up in createEntries, so
// the shortcut follows the same rights and availability as the menu. Lessons have no entry here.
QString AssistantsModel::newItemShortcutEntry(const QString& tab) const {
  const QString shown = effectiveTab(tab);
  const QString wanted = shown == "assistants" ? QStringLiteral("editor")
                         : shown == "workflows" ? QStringLiteral("blank-workflow")
                                                : QString();
  if (wanted.isEmpty()) return {};
  for (const auto& entry : createEntries(shown)) {
    const QVariantMap map = entry.toMap();
    if (map.value("id").toString() == wanted && map.value("enabled").toBool()) return wanted;
  }
  return {};
}

QVariantList AssistantsModel::createEntries(const QString& tab, const QVariantList& templates) const {
  QVariantList entries;
  // Where the backend does not serve the library's function (the embedded
  // backend), what is made or looked up through it cannot be: its entry
  // stays in the menu, unavailable, with the reason the screen shows.
  const bool libraryServed = cloudNotice_.isEmpty();
  // `throughLibrary` marks an entry that needs the library's function. If that isn't served, the
  // entry is disabled whatever `enabled` says, and the notice becomes its help text.
  const auto add = [&](const char* id, std::string_view key, bool enabled = true, bool throughLibrary = false) {
    const bool unserved = throughLibrary && !libraryServed;
    entries.push_back(QVariantMap{{"id", id}, {"text", app::toQString(localized(key))}, {"enabled", enabled && !unserved},
                                  {"separator", false}, {"help", unserved ? cloudNotice_ : QString()}});
  };
  const auto separator = [&] { entries.push_back(QVariantMap{{"separator", true}, {"id", ""}, {"enabled", false}}); };
  const QString shown = effectiveTab(tab);
  // New assistants and roles open the assistant editor; the lesson
  // builder's entry shows what the user may make.
  if (shown == "assistants") {
    if (canCreate_) add("editor", "ASSISTANTS.CREATE_MANUALLY", true, true);
    if (canCreateWithAi_) add("assistent-maken", "SHARED.WORKFLOW.CREATE_ASSISTANT_WITH_AI", true, true);
    // Roles and collections don't pass `throughLibrary`, so they stay available where the
    // library's function isn't served.
    if (!studentOnly()) add("role", "ASSISTANTS.PERSONAL_ASSISTANT");
    add("code", "SHARED.ASSISTANT_SHARE.ADD_TITLE", true, true);
    separator();
    add("collection", "ASSISTANTS.COLLECTIONS.NEW");
    // Offered when something is hidden; restoreHidden empties that set, after which the entry
    // disappears.
    if (!idSet(account_, fields::kHidden).empty()) add("restore", "ASSISTANTS.OWNERSHIP.RESTORE");
  } else if (shown == "lessons") {
    add("lesson", "LESSONS.OVERVIEW.CREATE_MANUALLY");
    add("lessonCollection", "ASSISTANTS.COLLECTIONS.NEW");
  } else {
    // Needs the right to create as well as a staff role. A user who is neither a creator nor only
    // a student gets an empty menu on this tab.
    const bool creator = canCreate_ && staff();
    if (creator) {
      add("ai-workflow", "AI_AUTHORING.WORKFLOW", true, true);
      add("blank-workflow", "SHARED.WORKFLOW.NEW_BLANK_WORKFLOW", true, true);
      if (!templates.isEmpty() && libraryServed) {
        // The templates are a submenu of their own (none where the
        // library's function is not served).
        QVariantList submenu;
        for (const auto& entry : templates) {
          const QVariantMap preset = entry.toMap();
          // The prefix tells a template from the fixed entries in the shared id space: template
          // "x" becomes "template:x".
          submenu.push_back(QVariantMap{{"id", "template:" + preset.value("id").toString()},
                                        {"text", preset.value("label").toString()},
                                        {"help", preset.value("description").toString()},
                                        {"enabled", true},
                                        {"separator", false}});
        }
        entries.push_back(QVariantMap{{"id", "templates"},
                                      {"text", app::toQString(localized("SHARED.WORKFLOW.USE_AS_TEMPLATE"))},
                                      {"enabled", true},
                                      {"separator", false},
                                      {"help", QString()},
                                      {"submenu", submenu}});
      }
      separator();
    }
    if (studentOnly() || creator) {
      // Changes the entry `add` has just pushed, so the two must stay next to each other. A
      // presets notice disables the entry and replaces its help text, also where the library's own
      // function is served.
      const auto preset = [&](const char* id, std::string_view key, bool enabled) {
        add(id, key, enabled, true);
        if (presetsCloudNotice_.isEmpty()) return;
        QVariantMap entry = entries.back().toMap();
        entry["enabled"] = false;
        entry["help"] = presetsCloudNotice_;
        entries.back() = entry;
      };
      preset("les-assistent", "SHARED.WORKFLOW.PRESET_LES_ASSISTENT", services_.brand == foundation::DesktopBrand::school);
      preset("deep-research", "SHARED.WORKFLOW.PRESET_DEEP_RESEARCH", true);
    }
  }
  return entries;
}

QVariantMap AssistantsModel::deleteConfirmation(const QString& key) const {
  const auto found = item(stdText(key));
  // An empty map means the item has gone since the menu opened, so there is nothing to confirm.
  if (!found) return {};
  const std::string name = displayName(*found);
  switch (found->kind) {
    case ItemKind::workflow:
      // The workflow text takes the name as "naam", the role and lesson texts as "name". These
      // parameter names have to match the placeholders in the localized texts.
      return {{"title", app::toQString(localized("SHARED.WORKFLOW.DELETE_TITLE"))},
              {"message", app::toQString(localized("SHARED.WORKFLOW.DELETE_MESSAGE", {{"naam", name}}))}};
    case ItemKind::role:
      return {{"title", app::toQString(localized("DASHBOARD.LINKS.ROLE_DELETE_TITLE"))},
              {"message", app::toQString(localized("DASHBOARD.LINKS.ROLE_DELETE_MESSAGE", {{"name", name}}))}};
    case ItemKind::lesson:
      return {{"title", app::toQString(localized("ASSISTANTS.DELETE_CONFIRMATION.TITLE"))},
              {"message", app::toQString(localized("NATIVE.ASSISTANTS.DELETE_LESSON_MESSAGE", {{"name", name}}))}};
    case ItemKind::assistant: break;
  }
  return {{"title", app::toQString(localized("ASSISTANTS.DELETE_CONFIRMATION.TITLE"))},
          {"message", app::toQString(localized("ASSISTANTS.DELETE_CONFIRMATION.MESSAGE"))}};
}

QVariantMap AssistantsModel::hideConfirmation(const QString& key) const {
  const auto found = item(stdText(key));
  if (!found) return {};
  return {{"title", app::toQString(localized("SHARED.ASSISTANTS.DIALOGS.UNSHARE_CONFIRMATION.TITLE"))},
          {"message", app::toQString(localized("SHARED.ASSISTANTS.DIALOGS.UNSHARE_CONFIRMATION.MESSAGE",
                                      {{"name", displayName(*found)},
                                       {"restore", localized("ASSISTANTS.OWNERSHIP.RESTORE")}}))},
          {"confirm", app::toQString(localized("SHARED.ASSISTANTS.REMOVE_FROM_MY_LIST_TOOLTIP"))}};
}

// --- Preferences ---------------------------------------------------------

void AssistantsModel::updateAccount(const AccountChange& change, std::string_view errorKey,
                                    std::function<void(const std::string& error)> done) {
  // Applies the change locally first, so the views react at once, and writes it on the worker. The
  // copy taken here, before the change, is what a failed write puts back.
  DocumentData snapshot = account_;
  for (const auto& [key, value] : change) account_[key] = value;
  roles_ = rolesOf(account_);
  touchLibrary();
  // Without a backend the change stays local, and `done` is told of success at once.
  if (services_.backend == nullptr) {
    if (done) done({});
    return;
  }
  QPointer<AssistantsModel> self(this);
  worker_->post([model = this, self, backend = services_.backend, uid = context_.uid, tenant = context_.tenant.tenant,
                 change, snapshot = std::move(snapshot), errorKey = std::string(errorKey),
                 done = std::move(done)](std::stop_token stop) mutable {
    std::string failure;
    try {
      writeAccountFields(*backend, uid, tenant, change, stop);
    } catch (const std::exception& e) {
      failure = friendlyErrorMessage(e);
      // `failure` is also the flag for a failed write, so it may not stay empty: when the
      // exception gives no text, the error key's text or the generic one fills it.
      if (failure.empty()) failure = localized(errorKey.empty() ? std::string_view("ERRORS.GENERIC") : errorKey);
    }
    app::postQueued(model, [self, snapshot = std::move(snapshot), errorKey, failure,
                            done = std::move(done)]() mutable {
      AssistantsModel* m = self.data();
      if (m == nullptr) return;
      if (!failure.empty()) {
        // Takes the local change back, with the roles derived from it, before the error is shown
        // and before `done` runs, so both meet the restored state.
        m->account_ = std::move(snapshot);
        m->roles_ = rolesOf(m->account_);
        m->touchLibrary();
        m->setError(app::toQString(errorKey.empty() ? failure : localized(errorKey)));
      }
      if (done) done(failure);
    });
  });
}

void AssistantsModel::toggleFavorite(const QString& key) {
  // The toggle is computed from the local account, which already holds earlier changes. Two quick
  // clicks therefore turn the favourite on and off again, even before the first write has ended.
  if (const auto found = item(stdText(key))) updateAccount(toggledFavorite(account_, *found), "ASSISTANTS.FAVORITE_SAVE_ERROR");
}

void AssistantsModel::hide(const QString& key) {
  const auto found = item(stdText(key));
  if (!found) return;
  updateAccount(hiddenWith(account_, found->recordID), "ERRORS.GENERIC");
  setNotice(app::toQString(localized("SHARED.ASSISTANTS.MESSAGES.ASSISTANT_REMOVED")));
}

void AssistantsModel::restoreHidden() {
  // Writes an empty list instead of leaving the field out: fields that aren't named keep their
  // stored value, so an omitted one would restore nothing.
  updateAccount({{std::string(fields::kHidden), DocumentValue(DocumentValue::Array{})}}, "ERRORS.GENERIC");
}

void AssistantsModel::saveOrder(const std::vector<std::string>& ids, bool lessons) {
  updateAccount(savedOrder(account_, ids, lessons), "ASSISTANTS.ORDER_SAVE_ERROR");
}

bool AssistantsModel::createCollection(const QString& name, bool lessons, const QString& assigningKey) {
  std::optional<std::string> assigning;
  if (!assigningKey.isEmpty()) {
    // If the item to assign can't be found any more, the collection is still made, just without
    // it.
    if (const auto found = item(stdText(assigningKey))) assigning = found->recordID;
  }
  const auto change = newCollection(account_, stdText(name), lessons, assigning, core::randomUuid());
  // No change means the name wasn't accepted. Nothing is written, and false lets the caller keep
  // its input open. True says the write has begun; a failure arrives later through updateAccount.
  if (!change) return false;
  updateAccount(*change, "ASSISTANTS.COLLECTIONS.SAVE_ERROR");
  return true;
}

void AssistantsModel::deleteCollection(const std::string& collectionId, bool lessons) {
  updateAccount(withoutCollection(account_, collectionId, lessons), "ASSISTANTS.COLLECTIONS.SAVE_ERROR");
}

bool AssistantsModel::renameCollection(const QString& collectionId, const QString& name, bool lessons) {
  // As in createCollection, false means refused before writing. The name is passed as typed, and
  // renamedCollection decides whether it will do.
  const auto change = renamedCollection(account_, stdText(collectionId), stdText(name), lessons);
  if (!change) return false;
  updateAccount(*change, "ASSISTANTS.COLLECTIONS.SAVE_ERROR");
  return true;
}

QVariantList AssistantsModel::collectionList(const QString& tab) const {
  QVariantList out;
  const bool lessons = effectiveTab(tab) == "lessons";
  for (const auto& c : collections(account_, lessons ? fields::kLessonCollections : fields::kAssistantCollections)) {
    out.push_back(QVariantMap{{"id", app::toQString(c.id)}, {"name", app::toQString(c.name)}});
  }
  return out;
}

QString AssistantsModel::collectionName(const QString& collectionId, bool lessons) const {
  for (const auto& c : collections(account_, lessons ? fields::kLessonCollections : fields::kAssistantCollections)) {
    if (c.id == stdText(collectionId)) return app::toQString(c.name);
  }
  return {};
}

QString AssistantsModel::typedCollectionName(const QString& typed) const {
  // The namespace is needed: inside the class the plain name finds this method, not the free
  // function. The same goes for itemMenu, moveMenu and isCompleteShareCode below.
  return app::toQString(assistants::typedCollectionName(stdText(typed)));
}

bool AssistantsModel::isBlankCollectionName(const QString& typed) const {
  // An empty text is blank too, since all_of holds for an empty range. Blank means spaces and tabs
  // here; a line break or another kind of space counts as content.
  return std::all_of(typed.begin(), typed.end(), [](QChar c) { return c == u' ' || c == u'\t'; });
}

QVariantMap AssistantsModel::collectionConfirmation(const QString& collectionId, bool lessons) const {
  for (const auto& c : collections(account_, lessons ? fields::kLessonCollections : fields::kAssistantCollections)) {
    if (c.id != stdText(collectionId)) continue;
    return {{"title", app::toQString(localized("ASSISTANTS.COLLECTIONS.DELETE_TITLE"))},
            {"message", app::toQString(localized("ASSISTANTS.COLLECTIONS.DELETE_MESSAGE", {{"name", c.name}}))},
            {"confirm", app::toQString(localized("ASSISTANTS.COLLECTIONS.DELETE"))}};
  }
  return {};
}

void AssistantsModel::assign(const QString& key, const QString& collectionId) {
  const auto found = item(stdText(key));
  if (!found) return;
  std::optional<std::string> target;
  // An empty collection id stays an absent target, which asks `assigned` for a place outside the
  // collections.
  if (!collectionId.isEmpty()) target = stdText(collectionId);
  updateAccount(assigned(account_, *found, target), "ASSISTANTS.COLLECTIONS.SAVE_ERROR");
}

QString AssistantsModel::itemName(const QString& key) const {
  const auto found = item(stdText(key));
  return found ? app::toQString(displayName(*found)) : QString();
}

QVariantList AssistantsModel::itemMenu(const QString& key) const {
  QVariantList out;
  const auto found = item(stdText(key));
  if (!found) return out;
  // Without a workspace the menu is built as if online.
  const bool offline = services_.workspace != nullptr && services_.workspace->offlineMode();
  for (const auto& entry : assistants::itemMenu(*found, libraryUser(), account_, offline)) {
    out.push_back(QVariantMap{{"id", app::toQString(entry.action)},
                              {"text", entry.separator ? QString() : app::toQString(localized(entry.key))},
                              {"enabled", entry.enabled},
                              {"separator", entry.separator},
                              {"destructive", entry.destructive}});
  }
  return out;
}

QVariantList AssistantsModel::moveMenu(const QString& key) const {
  QVariantList out;
  const auto found = item(stdText(key));
  if (!found) return out;
  for (const auto& entry : assistants::moveMenu(*found, account_)) {
    out.push_back(QVariantMap{{"id", app::toQString(entry.action)},
                              {"text", entry.key.empty() ? app::toQString(entry.label) : app::toQString(localized(entry.key))},
                              {"enabled", entry.enabled},
                              {"separator", entry.separator}});
  }
  return out;
}

// --- Actions -------------------------------------------------------------

QObject* AssistantsModel::shareSheet(const QString& key) {
  const auto found = item(stdText(key));
  if (!found) return nullptr;
  ShareSheetModel::Services services;
  services.functions = services_.functions;
  services.backend = services_.backend;
  services.context = context_;
  services.schoolEdition = services_.brand == foundation::DesktopBrand::school;
  services.library = this;
  auto* sheet = new ShareSheetModel(std::move(services), *found);
  // The sheet is made without a parent, so the QML engine owns it and deletes it when no script
  // refers to it any longer. C++ code must not hold on to the bare pointer.
  QQmlEngine::setObjectOwnership(sheet, QQmlEngine::JavaScriptOwnership);
  return sheet;
}

QObject* AssistantsModel::sheetRoute(QObject* owner) {
  auto* route = new LibrarySheetRoute(this, owner);
  // The opposite of shareSheet: the engine must not collect the route, whose lifetime is left to
  // C++ and the owner given to it.
  QQmlEngine::setObjectOwnership(route, QQmlEngine::CppOwnership);
  return route;
}

void AssistantsModel::copyItem(const QString& key, const QString& visibility) {
  const auto found = item(stdText(key));
  if (!found || found->kind != ItemKind::assistant || services_.functions == nullptr) return;
  // The copy and its new id are made here, before the work is posted, so the operation holds a
  // complete record and doesn't depend on the list item any longer.
  DocumentData record = copiedRecord(*found, stdText(visibility), core::randomUuid());
  perform("ASSISTANTS.MESSAGES.ASSISTANT_COPIED",
          [functions = services_.functions, tenant = context_.tenant.tenant, record](std::stop_token stop) {
            AssistantBackend(*functions, tenant).save(record, "publish", std::nullopt, true, stop);
          });
}

void AssistantsModel::convertToWorkflow(const QString& key) {
  const auto found = item(stdText(key));
  if (!found || found->kind != ItemKind::assistant || services_.functions == nullptr) return;
  // Follows the steps of perform but can't use it, as the id in the backend's answer is needed
  // afterwards.
  beginBusy();
  QPointer<AssistantsModel> self(this);
  worker_->post([model = this, self, functions = services_.functions, tenant = context_.tenant.tenant,
                 id = found->recordID, language = language()](std::stop_token stop) {
    std::string error;
    std::string workflowId;
    try {
      const DocumentData answer = AssistantBackend(*functions, tenant)
                                      .call("convert-to-workflow",
                                            {{"id", DocumentValue(id)},
                                             {"copyId", DocumentValue(core::randomUuid())},
                                             {"language", DocumentValue(language)}},
                                            stop);
      const auto made = answer.find("id");
      // An answer without an id is no error: the library still reloads and the busy state ends,
      // but neither the notice nor `converted` follows.
      if (made != answer.end() && made->second.stringValue() != nullptr) workflowId = *made->second.stringValue();
    } catch (const std::exception& e) {
      error = friendlyErrorMessage(e);
    }
    app::postQueued(model, [self, error, workflowId] {
      AssistantsModel* m = self.data();
      if (m == nullptr) return;
      if (!error.empty()) {
        // The screen stays as it was.
        m->setError(app::toQString(error));
        m->endBusy();
        return;
      }
      // `converted` waits for the reload, so a receiver that looks up the new workflow finds the
      // fresh lists if the reload went through.
      m->reloadThen([self, workflowId] {
        AssistantsModel* again = self.data();
        if (again == nullptr) return;
        again->endBusy();
        if (workflowId.empty()) return;
        again->setNotice(app::toQString(localized("ASSISTANTS.TO_WORKFLOW.HINT")));
        Q_EMIT again->converted(app::toQString(workflowId));
      });
    });
  });
}

QVariantMap AssistantsModel::workflowInfo(const QString& key) const {
  const auto found = item(stdText(key));
  if (!found || found->kind != ItemKind::workflow) return {};
  const auto summary = found->data.find("beschrijving");
  const std::string origin = foundation::NativeBrand::current().webAppURL();
  QString web;
  // Only an id that stays one path segment makes an address.
  if (!origin.empty() && !found->recordID.empty() &&
      found->recordID.find_first_of("/?#%\\ ") == std::string::npos) {
    // An id "abc" ends the address in "/workflow/abc". An id such as "a?b" would start a query and
    // "a/b" another segment, so for these the address stays empty and openWorkflowEditor does
    // nothing.
    web = app::toQString(origin + "/auth/assistenten/workflow/" + found->recordID);
  }
  return {{"name", app::toQString(displayName(*found))},
          {"summary", summary != found->data.end() && summary->second.stringValue() != nullptr
                          ? app::toQString(*summary->second.stringValue())
                          : QString()},
          {"steps", workflowStepCount(found->data)},
          {"webEditor", web}};
}

void AssistantsModel::openWorkflowEditor(const QString& key) const {
  const QString address = workflowInfo(key).value("webEditor").toString();
  if (address.isEmpty() || !services_.openURL) return;
  services_.openURL(stdText(address));
}

void AssistantsModel::saveWorkflowInfo(const QString& key, const QString& name, const QString& summary) {
  const auto found = item(stdText(key));
  if (!found || found->kind != ItemKind::workflow || services_.functions == nullptr) return;
  // The trimmed name is used for this check alone; what is saved is the name as typed, outer
  // spaces included.
  if (name.trimmed().isEmpty()) {
    Q_EMIT workflowSaved(key, app::toQString(localized("ERRORS.GENERIC")));
    return;
  }
  // Sends the id and the two edited fields, not the whole record, and keeps the status the
  // workflow has now.
  DocumentData record{{"id", DocumentValue(found->recordID)},
                      {"naam", DocumentValue(stdText(name))},
                      {"beschrijving", DocumentValue(stdText(summary))}};
  QPointer<AssistantsModel> self(this);
  worker_->post([model = this, self, key, functions = services_.functions, tenant = context_.tenant.tenant, record,
                 status = recordPublishStatus(found->data)](std::stop_token stop) {
    std::string error;
    try {
      AssistantBackend(*functions, tenant).save(record, status, std::nullopt, false, stop);
    } catch (const std::exception& e) {
      error = friendlyErrorMessage(e);
    }
    app::postQueued(model, [self, key, error] {
      AssistantsModel* m = self.data();
      if (m == nullptr) return;
      if (!error.empty()) {
        Q_EMIT m->workflowSaved(key, app::toQString(error));
        return;
      }
      // Success is told after the reload, with an empty error text. Each attempt that gets past
      // the first check is answered by workflowSaved for the same key, as long as the model lives.
      m->reloadThen([self, key] {
        if (AssistantsModel* again = self.data()) Q_EMIT again->workflowSaved(key, {});
      });
    });
  });
}

void AssistantsModel::perform(std::string_view successKey, std::function<void(std::stop_token)> operation) {
  // The shared course of a library action: busy, the operation on the worker, then notice, reload,
  // end of busy and actionFinished. The operation runs off the interface thread, so it must carry
  // copies of what it needs. It reports failure by throwing.
  beginBusy();
  QPointer<AssistantsModel> self(this);
  worker_->post([model = this, self, operation = std::move(operation),
                 successKey = std::string(successKey)](std::stop_token stop) {
    std::string error;
    try {
      operation(stop);
    } catch (const std::exception& e) {
      error = friendlyErrorMessage(e);
    }
    app::postQueued(model, [self, error, successKey] {
      AssistantsModel* m = self.data();
      if (m == nullptr) return;
      if (!error.empty()) {
        // The lists stay as they were.
        m->setError(app::toQString(error));
        m->endBusy();
        Q_EMIT m->actionFinished(false);
        return;
      }
      // An empty success key means no notice, as when a lesson is deleted.
      if (!successKey.empty()) m->setNotice(app::toQString(localized(successKey)));
      // The action stays busy until the lists have been read again. The result is reported as true
      // even if that reload fails, since the operation itself went through.
      m->reloadThen([self] {
        if (AssistantsModel* again = self.data()) {
          again->endBusy();
          Q_EMIT again->actionFinished(true);
        }
      });
    });
  });
}

void AssistantsModel::deleteItem(const QString& key) {
  const auto found = item(stdText(key));
  // Both services are required for each kind, although a role or lesson needs just the backend and
  // the others just the functions.
  if (!found || services_.functions == nullptr || services_.backend == nullptr) return;
  auto* functions = services_.functions;
  auto* backend = services_.backend;
  const std::string tenant = context_.tenant.tenant;
  const std::string uid = context_.uid;
  const std::string id = found->recordID;
  switch (found->kind) {
    case ItemKind::assistant:
    case ItemKind::workflow:
      perform(found->kind == ItemKind::workflow ? "SHARED.WORKFLOW.DELETED" : "ASSISTANTS.MESSAGES.ASSISTANT_DELETED",
              [functions, tenant, id](std::stop_token stop) {
                AssistantBackend(*functions, tenant).remove(id, stop);
              });
      return;
    case ItemKind::role: {
      // Roles are stored as one list in the account record, so deleting one writes the list
      // without it. The local account isn't changed here; the shorter list arrives through the
      // account listener.
      AccountChange change{{std::string(fields::kRoles), DocumentValue(rolesWithout(account_, id))}};
      perform("ASSISTANTS.PERSONAL_ASSISTANT_DELETED", [backend, uid, tenant, change](std::stop_token stop) {
        writeAccountFields(*backend, uid, tenant, change, stop);
      });
      return;
    }
    case ItemKind::lesson:
      // Lessons are removed straight from their collection, not through the assistants function.
      // The lesson listeners then deliver the list without it.
      perform({}, [backend, uid, tenant, id](std::stop_token stop) {
        foundation::FlamelinkStore store(*backend, uid, tenant);
        store.database("lessen").commit(
            backend::WriteBatch().remove(backend::DocumentPath::fromSegments({"lessen", id})), stop);
      });
      return;
  }
}

QString AssistantsModel::typedShareCode(const QString& typed) const {
  return app::toQString(normalizedShareCode(stdText(typed)));
}

bool AssistantsModel::isCompleteShareCode(const QString& code) const {
  return assistants::isCompleteShareCode(stdText(code));
}

void AssistantsModel::setCodeError(const QString& error) {
  if (codeError_ == error) return;
  codeError_ = error;
  Q_EMIT stateChanged();
}

void AssistantsModel::redeemShareCode(const QString& entered) {
  // Normalizes again, although the field may already have done so, since the comparison with
  // computed codes below is exact.
  const std::string code = normalizedShareCode(stdText(entered));
  if (!assistants::isCompleteShareCode(code)) {
    setCodeError(app::toQString(localized("SHARED.ASSISTANT_SHARE.ERROR_INVALID_CODE")));
    return;
  }
  if (services_.functions == nullptr) return;
  setCodeError({});
  beginBusy();
  // Time and zone are fixed once, here, so that each record is compared against the same clock
  // hour even if the hour turns during the search.
  const auto now = services_.now ? services_.now() : std::chrono::system_clock::now();
  const std::string zone =
      !services_.timeZone.empty() ? services_.timeZone : QTimeZone::systemTimeZoneId().toStdString();
  QPointer<AssistantsModel> self(this);
  worker_->post([model = this, self, functions = services_.functions, tenant = context_.tenant.tenant, code, now,
                 zone](std::stop_token stop) {
    std::string error;
    std::optional<std::string> name;
    try {
      const AssistantBackend client(*functions, tenant);
      const ClockHour hour = clockHourOf(now, zone);
      std::optional<DocumentData> match;
      // The code holds no readable id. The worker reads the records and computes each one's code
      // for this hour until one matches; records without a text id can't have a code and are
      // skipped.
      for (auto& record : client.readList({}, stop)) {
        const auto id = record.find("id");
        if (id == record.end() || id->second.stringValue() == nullptr) continue;
        if (assistantShareCode(*id->second.stringValue(), hour) == code) {
          match = std::move(record);
          break;
        }
      }
      if (!match) {
        error = localized("SHARED.ASSISTANT_SHARE.ERROR_CODE_NOT_FOUND");
      } else {
        // The match was taken after its id had been checked, so `at` and the dereference can't
        // fail here. The zone goes along because the code depends on the hour in that zone.
        const std::string id = *match->at("id").stringValue();
        (void)client.call("redeem",
                          {{"id", DocumentValue(id)}, {"code", DocumentValue(code)}, {"timeZone", DocumentValue(zone)}},
                          stop);
        const auto naam = match->find("naam");
        // Set after the backend has accepted the code, so a filled name marks success. A record
        // without a text name uses its id, which keeps the name present.
        name = naam != match->end() && naam->second.stringValue() != nullptr ? *naam->second.stringValue() : id;
      }
    } catch (const std::exception& e) {
      error = friendlyErrorMessage(e);
      // When the friendly text is just the generic one, the error's own description is put into
      // the share message instead, so the user learns more. An AssistantError gives its
      // description, others their what().
      if (error == localized("ERRORS.GENERIC")) {
        std::string description = e.what();
        if (const auto* typed = dynamic_cast<const AssistantError*>(&e)) description = typed->description();
        error = localized("SHARED.ASSISTANT_SHARE.ERROR_GENERAL", {{"error", description}});
      }
    }
    app::postQueued(model, [self, error, name] {
      AssistantsModel* m = self.data();
      if (m == nullptr) return;
      if (!name) {
        // Code errors go to a text of their own, beside the input, and not to the general error.
        m->setCodeError(app::toQString(error));
        m->endBusy();
        return;
      }
      m->reloadThen([self, name] {
        AssistantsModel* again = self.data();
        if (again == nullptr) return;
        again->setNotice(app::toQString(localized("SHARED.ASSISTANT_SHARE.SUCCESS", {{"name", *name}})));
        again->endBusy();
        Q_EMIT again->redeemed(app::toQString(*name));
      });
    });
  });
}

void AssistantsModel::startPreset(const QString& presetId) {
  // One start at a time: a second click while a start runs is ignored. Each way out of the job
  // ends in finishStart, which receives the result or the error.
  if (starting_ || services_.functions == nullptr || services_.backend == nullptr) return;
  starting_ = true;
  Q_EMIT stateChanged();
  StartPlace place;
  bool offline = false;
  // The workspace is read here, before the work is posted, and the worker gets the values. Without
  // one, the place stays at its defaults and the start counts as online.
  if (auto* workspace = services_.workspace) {
    offline = workspace->offlineMode();
    if (const auto model = workspace->model(std::nullopt)) place.defaultModel = model->identifier;
    place.workingDirectory = workspace->folder(workspace->place());
  }
  QPointer<AssistantsModel> self(this);
  worker_->post([this, self, preset = stdText(presetId), place, offline, language = language()](std::stop_token stop) {
    Started started;
    try {
      const AssistantBackend client(*services_.functions, context_.tenant.tenant);
      const DocumentData answer =
          client.call("preset", {{"presetId", DocumentValue(preset)}, {"language", DocumentValue(language)}}, stop);
      const auto id = answer.find("id");
      // Without an id there is no workflow to start, so this is thrown into the outer catch and
      // reported as a failed start.
      if (id == answer.end() || id->second.stringValue() == nullptr) throw AssistantError::unavailable();
      const std::string workflowId = *id->second.stringValue();
      DocumentData data;
      try {
        data = client.read(workflowId, stop);
      } catch (const std::exception&) {
        data = answer;  // the answer stands in for a record that cannot be read
      }
      data["id"] = DocumentValue(workflowId);
      // Fills the version when the record lacks it: from the preset's answer, else 1. With an
      // answer of version 3 and no activeVersion in the record, 3 is used; a version in the record
      // stays.
      if (!data.contains("activeVersion")) {
        const auto version = answer.find("version");
        data["activeVersion"] = version != answer.end() ? version->second : DocumentValue(std::int64_t{1});
      }
      started = startItem({ItemKind::workflow, workflowId, std::move(data)}, place, offline, stop);
      // startItem can return without a chat and without throwing; that counts as a failed start
      // too.
      if (started.chatId.empty()) started.error = localized("SHARED.WORKFLOW.PRESET_START_ERROR");
    } catch (const std::exception& e) {
      // The embedded backend keeps no presets: it says so, not that
      // something went wrong.
      started.needsCloud = foundation::isCloudOnlyError(e);
      started.error = started.needsCloud ? localized(foundation::kNeedsCloudBackendKey)
                                         : localized("SHARED.WORKFLOW.PRESET_START_ERROR");
    }
    app::postQueued(this, [self, started] {
      if (AssistantsModel* m = self.data()) m->finishStart(started);
    });
  });
}

void AssistantsModel::downloadWorksheet(const QString& key, bool answers) {
  const auto found = item(stdText(key));
  if (!found || found->kind != ItemKind::lesson || services_.functions == nullptr) return;
  beginBusy();
  // This notice stays after the PDF has arrived, while the user picks a place. saveWorksheet or
  // discardWorksheet clears it, and a failure clears it below.
  setNotice(app::toQString(localized("LESSONS.WORKSHEET.MAKING")));
  QPointer<AssistantsModel> self(this);
  worker_->post([model = this, self, functions = services_.functions, tenant = context_.tenant.tenant,
                 lesson = *found, answers](std::stop_token stop) {
    QByteArray pdf;
    std::string fileName;
    std::string error;
    try {
      WorksheetPdf made = fetchWorksheetPdf(*functions, tenant, lesson, answers, stop);
      pdf = std::move(made.pdf);
      fileName = std::move(made.fileName);
    } catch (const std::exception& e) {
      error = localized(worksheetErrorKey(e.what()));
    }
    app::postQueued(model, [self, pdf, fileName, error] {
      AssistantsModel* m = self.data();
      if (m == nullptr) return;
      m->endBusy();
      if (!error.empty()) {
        m->setNotice({});
        m->setError(app::toQString(error));
        return;
      }
      // The PDF is kept in memory until it is saved or discarded. The signal carries a suggested
      // name and a place in the documents folder; nothing has been written to disk yet.
      m->worksheet_ = pdf;
      const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
      Q_EMIT m->worksheetReady(app::toQString(fileName), QUrl::fromLocalFile(QDir(folder).filePath(app::toQString(fileName))));
    });
  });
}

bool AssistantsModel::saveWorksheet(const QUrl& file) {
  // Refuses without an error message when no PDF is waiting or the target isn't a local file; the
  // PDF is kept.
  if (worksheet_.isEmpty() || !file.isLocalFile()) return false;
  QSaveFile out(file.toLocalFile());
  // QSaveFile writes to a temporary file and puts it in place on commit. As commit is reached only
  // after a complete write, a failure leaves an existing file at the target as it was.
  const bool ok = out.open(QIODevice::WriteOnly) && out.write(worksheet_) == worksheet_.size() && out.commit();
  if (!ok) {
    // The PDF stays, so the user can pick another place.
    setError(app::toQString(localized("LESSONS.WORKSHEET.ERROR")));
    return false;
  }
  worksheet_.clear();
  setNotice({});
  return true;
}

void AssistantsModel::discardWorksheet() {
  worksheet_.clear();
  setNotice({});
}

void AssistantsModel::startKey(const QString& key) {
  const auto found = item(stdText(key));
  if (!found) return;
  // Adds the item to records_ unless one of the same kind and id is there, so starting it twice
  // makes no duplicate. The next successful load rebuilds records_, and this method adds it again
  // when needed.
  if (std::none_of(records_.begin(), records_.end(),
                   [&](const AssistantItem& r) { return r.kind == found->kind && r.recordID == found->recordID; })) {
    records_.push_back(*found);  // a draft, role or lesson starts the same way
  }
  start(app::toQString(found->recordID));
}

}  // namespace corvane::assistants
