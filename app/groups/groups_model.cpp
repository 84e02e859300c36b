/*
 * Runs the groups dashboard by splitting work between two threads. Methods called from the screen
 * check state, copy the lists they need into a job on worker_, and the job posts its outcome back
 * through gui_, where members change and signals go out. Reads return a struct with either a value
 * or an error text, which applyHome and applyLessons turn into lists or a message. schoolGroups_
 * is both the cache and the raw data of the home groups, so removing a group means trimming it
 * too. Deletion takes two steps, request and confirm.
 */
#include "groups/groups_model.h"

#include <algorithm>
#include <set>

#include <QClipboard>
#include <QGuiApplication>

#include "corvane/backend/backend.h"
#include "corvane/backend/document_database.h"
#include "corvane/foundation/backend_values.h"
#include "corvane/foundation/file_failure.h"
#include "corvane/foundation/flamelink_store.h"
#include "corvane/foundation/settings_store.h"
#include "groups/group_detail_model.h"
#include "groups/group_policy.h"
#include "groups/lesson_group_editor_model.h"
#include "groups/record_fields.h"
#include "ui/gui_tasks.h"
#include "ui/qt_conversions.h"
#include "ui/unsaved_edits.h"
#include "workspace/background_work.h"

namespace corvane::groups {
namespace {

using backend::DocumentReference;
using backend::DocumentValue;
using backend::FieldPath;
using core::JSONValue;

std::string currentMessage(std::exception_ptr error) { return foundation::nativeErrorMessage(error); }

}  // namespace

GroupsModel::GroupsModel(app::session::SignedInContext context, GroupsServices services, QObject* parent)
    : QObject(parent),
      context_(std::move(context)),
      services_(std::move(services)),
      gui_(std::make_unique<app::GuiTasks>()),
      worker_(std::make_unique<workspace::WorkerQueue>()) {
  // Followed home groups come from two places: the session's member ids and the references in the
  // profile's "groepen" field. They stay apart here and are joined when a read needs ids.
  memberGroupIDs_ = context_.session.memberGroupIDs;
  if (context_.session.profile) {
    const auto found = context_.session.profile->find("groepen");
    if (found != context_.session.profile->end()) profileGroupIDs_ = referenceIDs(&found->second);
  }
  schoolGroups_ = context_.session.groups;
  // An administrator without a staff profile sees the whole school.
  setShowAllSchoolGroups(!context_.session.profile && hasAdminRole(context_.roles()));
}

GroupsModel::~GroupsModel() {
  // The page and the editor use this model's services from their workers:
  // they go before its members do.
  delete detail_.data();
  delete editor_.data();
  // Jobs still running have captured this and post to gui_, so the queue has to end while the
  // other members still exist.
  worker_.reset();
}

GroupRights GroupsModel::rights() const { return {context_.session.permissions, context_.roles(), context_.uid}; }

foundation::FlamelinkStore RecordsAccess::open() const { return foundation::FlamelinkStore(*backend, uid, tenant); }

foundation::FlamelinkStore GroupsModel::records() const {
  return foundation::FlamelinkStore(*services_.backend, context_.uid, context_.tenant.tenant);
}

QString GroupsModel::say(std::string_view key, const foundation::TextParams& params) const {
  return app::toQString(services_.say(key, params));
}

// Empty when there is no staff profile, or when its id is missing or not a string.
std::optional<std::string> GroupsModel::profileID() const {
  if (!context_.session.profile) return std::nullopt;
  const auto found = context_.session.profile->find("id");
  if (found == context_.session.profile->end() || found->second.stringValue() == nullptr) return std::nullopt;
  return *found->second.stringValue();
}

bool GroupsModel::available() const {
  return context_.tenant.tenant != "default" && isTeacher(context_.roles(), context_.session.profile);
}

bool GroupsModel::isAdmin() const { return hasAdminRole(context_.roles()); }

bool GroupsModel::canSelectGroups() const {
  const auto roles = context_.roles();
  return profileID().has_value() &&
         (std::find(roles.begin(), roles.end(), "medewerker") != roles.end() || hasAdminRole(roles));
}

bool GroupsModel::needsGroupSelection() const {
  if (!context_.session.profile) return false;
  const auto docent = context_.session.profile->find("isDocent");
  if (docent == context_.session.profile->end() || docent->second.boolValue() != true) return false;
  return memberGroupIDs_.empty() && profileGroupIDs_.empty() && !isAdmin();
}

QString GroupsModel::alertsHelp() const {
  QString help = say("GROUPS_DASHBOARD.ALL_ALERTS");
  if (openAlertCount_ > 0)
    help += ", " + say("GROUPS_DASHBOARD.OPEN_ALERTS_COUNT", {{"count", std::to_string(openAlertCount_)}});
  return help;
}

QString GroupsModel::reportsHelp() const {
  QString help = say("GROUPS_DASHBOARD.ALL_REPORTS");
  if (unreadReportCount_ > 0)
    help += ", " + say("GROUPS_DASHBOARD.NEW_REPORTS_COUNT", {{"count", std::to_string(unreadReportCount_)}});
  return help;
}

void GroupsModel::setError(const QString& error) {
  if (error_ == error) return;
  error_ = error;
  Q_EMIT stateChanged();
}

void GroupsModel::setNotice(const QString& notice) {
  if (notice_ == notice) return;
  notice_ = notice;
  Q_EMIT stateChanged();
}

// For an administrator, turning this on reads the whole school from the server; turning it off
// filters the cached records again if there are any. listsChanged goes out now for the flag and
// again from applyHome for the new list.
void GroupsModel::setShowAllSchoolGroups(bool value) {
  if (showAllSchoolGroups_ == value) return;
  showAllSchoolGroups_ = value;
  Q_EMIT listsChanged();
  loadHomeGroups();
}

double GroupsModel::listWidth() const {
  if (services_.preferences != nullptr) {
    if (const auto stored = services_.preferences->get("native.groups.listWidth"); stored && stored->numberValue())
      return *stored->numberValue();
  }
  return 260;
}

bool GroupsModel::allGroupsFlag() const { return showAllSchoolGroups_ && isAdmin(); }

// Runs on the worker and picks one of three sources: the store's query for the whole school, the
// cached records if there are any, or a lookup by id. records is filled in as the last step, so a
// failure halfway leaves it unset with an error text, which applyHome tells apart from a
// successful read of no groups.
GroupsModel::HomeRead GroupsModel::readHomeGroups(bool allGroups, std::vector<Record> cached,
                                                  std::vector<std::string> ids, std::stop_token stop) const {
  HomeRead read;
  try {
    const foundation::FlamelinkStore store = records();
    backend::DocumentDatabase& db = store.database("groepen");
    if (allGroups) {
      std::vector<Record> found;
      for (const auto& document : db.query(store.query("groepen"), backend::Source::server, stop).documents)
        found.push_back(recordData(document));
      read.records = std::move(found);
    } else if (!cached.empty()) {
      read.records = std::move(cached);
    } else {
      // A group can be both in the member ids and in the profile: b, a, b becomes a, b, so it is
      // fetched once. Sorting comes first because unique drops neighbouring duplicates only.
      std::sort(ids.begin(), ids.end());
      ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
      std::vector<Record> found;
      // whereIn gets at most kIdSlice ids per query. If the slice were 10, 23 ids would take three
      // queries of 10, 10 and 3; no ids means no query and an empty, successful result.
      for (std::size_t start = 0; start < ids.size(); start += kIdSlice) {
        std::vector<DocumentValue> slice;
        for (std::size_t i = start; i < std::min(ids.size(), start + kIdSlice); ++i) slice.emplace_back(ids[i]);
        const auto query = backend::Query(backend::CollectionPath("groepen")).whereIn(FieldPath::documentId(), slice);
        for (const auto& document : db.query(query, backend::Source::server, stop).documents)
          found.push_back(recordData(document));
      }
      read.records = std::move(found);
    }
  } catch (...) {
    read.error = currentMessage(std::current_exception());
  }
  return read;
}

GroupsModel::LessonRead GroupsModel::readLessonGroups(std::stop_token stop) const {
  LessonRead read;
  const auto profile = profileID();
  if (!profile) {
    // Without a staff record there is nothing to look up, which is a successful empty read and not
    // an error.
    read.entries = std::vector<GroupEntry>{};
    return read;
  }
  try {
    const foundation::FlamelinkStore store = records();
    backend::DocumentDatabase& db = store.database("lesgroepen");
    const auto query = store.query("lesgroepen")
                           .whereArrayContains(FieldPath("medewerkers"),
                                               DocumentReference{db.name(), "medewerkers/" + *profile})
                           .orderBy(FieldPath("order"));
    std::vector<GroupEntry> entries;
    for (const auto& document : db.query(query, backend::Source::server, stop).documents) {
      if (auto entry = lessonGroupEntry(document)) entries.push_back(std::move(*entry));
    }
    read.entries = std::move(entries);
  } catch (...) {
    read.error = currentMessage(std::current_exception());
  }
  return read;
}

void GroupsModel::applyHome(const HomeRead& read, bool allGroups) {
  if (!read.records) {
    setError(app::toQString(read.error));
    return;
  }
  schoolGroups_ = *read.records;
  std::vector<GroupEntry> entries;
  // The helper picks the groups to show; the loop then finds the raw record of a group by id,
  // taking the first match. Without a match the entry's data stays empty.
  for (auto& group : groups::homeGroups(schoolGroups_, memberGroupIDs_, profileGroupIDs_, allGroups)) {
    Record data;
    for (const Record& record : schoolGroups_) {
      const auto id = record.find("id");
      if (id != record.end() && id->second.stringValue() != nullptr && *id->second.stringValue() == group.id) {
        data = record;
        break;
      }
    }
    entries.push_back({std::move(group), std::move(data)});
  }
  homeGroups_ = std::move(entries);
  Q_EMIT listsChanged();
}

void GroupsModel::applyLessons(const LessonRead& read) {
  if (!read.entries) {
    setError(app::toQString(read.error));
    return;
  }
  lessonGroups_ = *read.entries;
  Q_EMIT listsChanged();
}

void GroupsModel::load() {
  // loading_ stops a second load while one runs. It is set here and cleared in the job posted to
  // gui_, not on the worker.
  if (!available() || loading_) return;
  loading_ = true;
  // Cleared directly instead of through setError, so one stateChanged covers both the error and
  // loading.
  error_.clear();
  Q_EMIT stateChanged();
  // The flag travels with the job to applyHome, so records and filter match even when the user
  // flips the switch meanwhile.
  const bool all = allGroupsFlag();
  // The job takes copies of the cache and the ids, made now, because the members may change while
  // the worker reads.
  worker_->post([this, all, cached = schoolGroups_, ids = [&] {
                   auto joined = memberGroupIDs_;
                   joined.insert(joined.end(), profileGroupIDs_.begin(), profileGroupIDs_.end());
                   return joined;
                 }()](std::stop_token stop) mutable {
    HomeRead home = readHomeGroups(all, std::move(cached), std::move(ids), stop);
    LessonRead lessons = readLessonGroups(stop);
    gui_->post([this, home = std::move(home), lessons = std::move(lessons), all] {
      // If both reads fail, the lesson groups' error replaces the first. loaded_ says that a load
      // has finished, not that it succeeded.
      applyHome(home, all);
      applyLessons(lessons);
      refreshCounts();
      loading_ = false;
      loaded_ = true;
      Q_EMIT stateChanged();
    });
  });
}

void GroupsModel::loadHomeGroups() {
  if (services_.backend == nullptr) return;
  const bool all = allGroupsFlag();
  auto ids = memberGroupIDs_;
  ids.insert(ids.end(), profileGroupIDs_.begin(), profileGroupIDs_.end());
  worker_->post([this, all, cached = schoolGroups_, ids = std::move(ids)](std::stop_token stop) mutable {
    HomeRead home = readHomeGroups(all, std::move(cached), std::move(ids), stop);
    gui_->post([this, home = std::move(home), all] { applyHome(home, all); });
  });
}

void GroupsModel::loadLessonGroups() {
  if (services_.backend == nullptr) return;
  worker_->post([this](std::stop_token stop) {
    LessonRead lessons = readLessonGroups(stop);
    gui_->post([this, lessons = std::move(lessons)] { applyLessons(lessons); });
  });
}

// periodEnd is used when generatedAt is absent, not when it is present but unreadable. Without a
// usable date moment stays 0, which is not above a mark of 0 or later, so the report is not
// unread. The comparison is strict: with lastSeen 200, a report at 200 is read and one at 201 is
// unread.
bool GroupsModel::isUnreadReport(const JSONValue& report, double lastSeen) {
  const JSONValue* value = report.member("generatedAt");
  if (value == nullptr) value = report.member("periodEnd");
  double moment = 0;
  if (value != nullptr) {
    if (const auto date = foundation::backendDate(*value))
      moment = static_cast<double>(std::chrono::duration_cast<std::chrono::milliseconds>(date->time_since_epoch()).count());
  }
  return moment > lastSeen;
}

// The user id is in the key so that accounts sharing one preference store keep their own mark.
// Changing the text would orphan stored marks and make old reports count as unread again.
std::string GroupsModel::seenReportsKey() const { return "velmora:groepen:rapporten-gezien:" + context_.uid; }

// The seen mark is read before the job starts and handed over as a number. With none stored it is
// 0, which makes reports dated after 1970 unread.
void GroupsModel::refreshCounts() {
  if (!school() || !services_.call) return;
  double lastSeen = 0;
  if (services_.preferences != nullptr) {
    if (const auto stored = services_.preferences->get(seenReportsKey()); stored && stored->numberValue())
      lastSeen = *stored->numberValue();
  }
  const std::string tenant = context_.tenant.tenant;
  worker_->post([this, tenant, lastSeen](std::stop_token stop) {
    auto ask = [&](const char* name, JSONValue filters) -> std::optional<JSONValue> {
      try {
        return services_.call(name,
                              JSONValue::object({{"tenant", tenant}, {"env", "production"}, {"filters", std::move(filters)}}),
                              kGroupsCallTimeout, stop);
      } catch (...) {
        return std::nullopt;  // a badge that cannot be counted shows nothing
      }
    };
    const auto alerts = ask("listAiAlerts", JSONValue::object({{"status", "open"}, {"limit", 100}}));
    int alertCount = 0;
    if (alerts) {
      if (const auto* list = alerts->member("alerts"); list != nullptr && list->arrayValue() != nullptr)
        alertCount = static_cast<int>(list->arrayValue()->size());
    }
    const auto reports = ask("listWeeklyAiReports", JSONValue::object({{"scopeType", "groep"}, {"limit", 20}}));
    int unread = 0;
    if (reports) {
      const auto* list = reports->member("reports");
      // One entry that is not an object discards the whole list, so the badge gets 0 rather than a
      // partial count.
      if (list != nullptr && list->arrayValue() != nullptr &&
          std::all_of(list->arrayValue()->begin(), list->arrayValue()->end(),
                      [](const JSONValue& r) { return r.objectValue() != nullptr; })) {
        for (const auto& report : *list->arrayValue()) unread += isUnreadReport(report, lastSeen) ? 1 : 0;
      }
    }
    gui_->post([this, alertCount, unread] {
      if (openAlertCount_ == alertCount && unreadReportCount_ == unread) return;
      openAlertCount_ = alertCount;
      unreadReportCount_ = unread;
      Q_EMIT countsChanged();
    });
  });
}

// Stores the current time in milliseconds, the unit isUnreadReport compares with, and sets the
// badge to 0 at once without asking the backend again.
void GroupsModel::markReportsSeen() {
  const double now = static_cast<double>(
      std::chrono::duration_cast<std::chrono::milliseconds>(services_.currentTime().time_since_epoch()).count());
  if (services_.preferences != nullptr) services_.preferences->set(seenReportsKey(), JSONValue(now));
  if (unreadReportCount_ == 0) return;
  unreadReportCount_ = 0;
  Q_EMIT countsChanged();
}

std::optional<GroupEntry> GroupsModel::entry(const std::string& key) const {
  for (const auto* list : {&homeGroups_, &lessonGroups_}) {
    for (const GroupEntry& e : *list) {
      if (e.id() == key) return e;
    }
  }
  return std::nullopt;
}

// Keys that are no longer listed are dropped: three keys with one unknown give two entries.
// Callers must therefore test the result for emptiness, not the keys.
std::vector<GroupEntry> GroupsModel::resolve(const QStringList& keys) const {
  std::vector<GroupEntry> entries;
  for (const QString& key : keys) {
    if (auto found = entry(key.toStdString())) entries.push_back(std::move(*found));
  }
  return entries;
}

// key is what entry() looks up; id is the group's own id. A home group without a school year gets
// an empty subtitle, while a lesson group's also carries its student count.
QVariantMap GroupsModel::row(const GroupEntry& entry) const {
  const bool lesson = entry.group.kind == TeacherGroup::Kind::lesson;
  QStringList parts;
  if (!entry.group.schoolYear.empty()) parts << app::toQString(entry.group.schoolYear);
  if (lesson) {
    const auto students = entry.data.find("leerlingen");
    const int count = students == entry.data.end() ? 0 : referenceCount(&students->second);
    parts << say("GROUPS_DASHBOARD.LESSON_GROUP_STUDENTS", {{"count", std::to_string(count)}});
  }
  const char* icon = !lesson ? "person.3" : entry.usesLoginCode() ? "key" : "person.2.badge.gearshape";
  return {{"key", app::toQString(entry.id())},
          {"id", app::toQString(entry.group.id)},
          {"name", app::toQString(entry.group.name)},
          {"subtitle", parts.join(QStringLiteral(" \u00b7 "))},
          {"icon", QString::fromLatin1(icon)},
          {"lesson", lesson},
          {"accessibleName",
           say(lesson ? "GROUPS_DASHBOARD.LESSON_GROUP" : "GROUPS_DASHBOARD.HOME_GROUP") + " " + app::toQString(entry.group.name)}};
}

QVariantList GroupsModel::homeGroupRows() const {
  QVariantList rows;
  for (const auto& e : homeGroups_) rows.push_back(row(e));
  return rows;
}

QVariantList GroupsModel::lessonGroupRows() const {
  QVariantList rows;
  for (const auto& e : lessonGroups_) rows.push_back(row(e));
  return rows;
}

QObject* GroupsModel::detailObject() const { return detail_.data(); }
QObject* GroupsModel::editorObject() const { return editor_.data(); }
GroupDetailModel* GroupsModel::detail() const { return detail_.data(); }
LessonGroupEditorModel* GroupsModel::editor() const { return editor_.data(); }

QString GroupsModel::selectedCountText() const {
  return say("NATIVE.GROUPS.SELECTED_COUNT", {{"count", std::to_string(selection_.size())}});
}

// Sends no signal; callers emit selectionChanged afterwards. The old page goes by deleteLater
// because the screen may still be using it in this event, and detail_ is cleared at once so that
// nothing reaches the outgoing page through it.
void GroupsModel::replaceDetail(std::optional<GroupEntry> entry) {
  if (detail_) {
    detail_->stopListening();
    detail_->deleteLater();
    detail_ = nullptr;
  }
  if (entry) detail_ = new GroupDetailModel(std::move(*entry), this, this);
}

// Another group leaves the shown group's unsaved policy behind: asked first.
void GroupsModel::select(const QStringList& keys) {
  if (keys == selection_) return;
  const GroupDetailModel* shown = detail_.data();
  if (shown != nullptr && shown->property("dirty").toBool()) {
    // The callback may come after this model is gone, so it holds a QPointer instead of this.
    // Until it runs, selection_ and the page stay as they are.
    QPointer<GroupsModel> self(this);
    app::UnsavedEdits::shared().whenLeft([self, keys] {
      if (self) self->showSelection(keys);
    }, true);
    return;
  }
  showSelection(keys);
}

void GroupsModel::showSelection(const QStringList& keys) {
  // Checked again because select may have waited for an answer and selection_ can have changed
  // since.
  if (keys == selection_) return;
  selection_ = keys;
  std::optional<GroupEntry> single;
  // A page needs exactly one key that resolves; none, several or an unknown key leave the pane
  // without one.
  if (keys.size() == 1) single = entry(keys.front().toStdString());
  replaceDetail(std::move(single));
  Q_EMIT selectionChanged();
}

void GroupsModel::clickRow(const QString& key, bool toggle) {
  // Both ways go through select, so unsaved edits are asked about here too. With a and b selected,
  // toggling b leaves a, and a plain click on b leaves b.
  if (!toggle) return select({key});
  QStringList keys = selection_;
  if (keys.contains(key)) keys.removeAll(key);
  else keys.push_back(key);
  select(keys);
}

QVariantMap GroupsModel::menuFor(const QStringList& keys) const {
  const auto entries = resolve(keys);
  const GroupRights r = rights();
  // Counts resolved entries, not keys. A home group and a lesson group together may offer
  // deletion, but not editing or copying.
  const bool one = entries.size() == 1;
  return {{"canEdit", one && entries[0].group.kind == TeacherGroup::Kind::lesson && r.canEditLessonGroup(entries[0])},
          {"canCopyCode", one && entries[0].group.hasLoginCode},
          {"canDelete", !entries.empty() && r.canDeleteAll(entries)}};
}

// Worked out from the group id and the current time on every call, not stored. An unknown key
// gives an empty string, on which copyAccessCode leaves the clipboard alone.
QString GroupsModel::accessCode(const QString& key) const {
  const auto found = entry(key.toStdString());
  if (!found) return {};
  return app::toQString(access::accessCode(found->group.id, services_.currentTime()));
}

void GroupsModel::copyAccessCode(const QString& key) {
  const QString code = accessCode(key);
  if (code.isEmpty()) return;
  if (auto* clipboard = QGuiApplication::clipboard()) {
    clipboard->clear();
    clipboard->setText(code);
  }
}

void GroupsModel::openNewLessonGroup() {
  if (editor_) editor_->deleteLater();
  editor_ = new LessonGroupEditorModel(this, std::nullopt, this);
  Q_EMIT editorChanged();
}

void GroupsModel::openEditor(const QString& key) {
  auto found = entry(key.toStdString());
  if (!found || found->group.kind != TeacherGroup::Kind::lesson) return;
  // The old editor is deleted later, while editor_ is pointed at the new one right away; the
  // QPointer then follows the new object, so the late deletion does not clear it.
  if (editor_) editor_->deleteLater();
  editor_ = new LessonGroupEditorModel(this, std::move(found), this);
  Q_EMIT editorChanged();
}

void GroupsModel::closeEditor() {
  if (!editor_) return;
  editor_->deleteLater();
  editor_ = nullptr;
  Q_EMIT editorChanged();
}

// Closes the editor first, then reads the lesson groups again, so that the rebuilt page gets the
// saved values.
void GroupsModel::editorSaved() {
  closeEditor();
  worker_->post([this](std::stop_token stop) {
    LessonRead lessons = readLessonGroups(stop);
    gui_->post([this, lessons = std::move(lessons)] {
      applyLessons(lessons);
      setNotice(say("APP_MESSAGES.M_83B41435933D"));
      if (!selection_.isEmpty()) {
        if (auto found = entry(selection_.front().toStdString())) {
          // Called directly because select would return early: the selected keys have not changed,
          // only the data behind them.
          replaceDetail(std::move(found));
          Q_EMIT selectionChanged();
        }
      }
    });
  });
}

// Adds up one count query per home group and skips lesson groups: 24 and 27 students plus a lesson
// group give 51. A failing query throws, and requestDeletion then treats the number as unknown.
std::int64_t GroupsModel::countStudentsInHomeGroups(const std::vector<GroupEntry>& entries, std::stop_token stop) const {
  std::int64_t total = 0;
  const foundation::FlamelinkStore store = records();
  for (const GroupEntry& e : entries) {
    if (e.group.kind != TeacherGroup::Kind::home) continue;
    backend::DocumentDatabase& db = store.database("leerlingen");
    const auto query = store.query("leerlingen")
                           .whereEqualTo(FieldPath("stamgroep"), DocumentReference{db.name(), "groepen/" + e.group.id});
    total += db.count(query, stop);
  }
  return total;
}

// Checks rights on the resolved entries, counts on the worker, then sets the message and
// pendingDelete_ together so that one signal shows the question. Nothing is deleted until
// confirmDeletion.
void GroupsModel::requestDeletion(const QStringList& keys) {
  auto entries = resolve(keys);
  if (entries.empty() || !rights().canDeleteAll(entries)) return;
  worker_->post([this, entries = std::move(entries)](std::stop_token stop) mutable {
    // Stays empty when the count fails, which differs from 0: an error then shows and the question
    // is not asked.
    std::optional<std::int64_t> students;
    try {
      students = countStudentsInHomeGroups(entries, stop);
    } catch (...) {
    }
    gui_->post([this, entries = std::move(entries), students] {
      if (!students) {
        setError(say("GROUPS_DASHBOARD.DELETE_GROUPS_COUNT_ERROR"));
        return;
      }
      // For two home groups with 51 students the message has three paragraphs: the count of 2, the
      // warning with 51 and the question. A lesson group among them adds one more.
      QStringList paragraphs{say("GROUPS_DASHBOARD.DELETE_GROUPS_MESSAGE", {{"count", std::to_string(entries.size())}})};
      if (std::any_of(entries.begin(), entries.end(),
                      [](const GroupEntry& e) { return e.group.kind == TeacherGroup::Kind::lesson; }))
        paragraphs << say("GROUPS_DASHBOARD.DELETE_LOGIN_GROUPS_WARNING");
      if (*students > 0)
        paragraphs << say("GROUPS_DASHBOARD.DELETE_HOME_GROUPS_STUDENTS_WARNING", {{"count", std::to_string(*students)}});
      paragraphs << say("GROUPS_DASHBOARD.DELETE_GROUPS_CONFIRM");
      deleteMessage_ = paragraphs.join(QStringLiteral("\n\n"));
      pendingDelete_ = entries;
      Q_EMIT deletionChanged();
    });
  });
}

void GroupsModel::deleteSelection() { requestDeletion(selection_); }

void GroupsModel::confirmDeletion() {
  // Taken out before the signal, so deletionPending already reads false for listeners and a second
  // confirm finds nothing to delete.
  auto entries = std::move(pendingDelete_);
  pendingDelete_.clear();
  Q_EMIT deletionChanged();
  if (entries.empty()) return;
  select({});
  deleteGroups(std::move(entries));
}

void GroupsModel::cancelDeletion() {
  if (pendingDelete_.empty()) return;
  pendingDelete_.clear();
  Q_EMIT deletionChanged();
}

void GroupsModel::deleteGroups(std::vector<GroupEntry> entries) {
  // A second deletion is dropped while one runs; deleting_ stays set through the reload that
  // follows.
  if (deleting_ || entries.empty()) return;
  deleting_ = true;
  Q_EMIT stateChanged();
  worker_->post([this, entries = std::move(entries)](std::stop_token stop) {
    std::vector<std::string> deletedHomeIDs;
    int failures = 0;
    for (const GroupEntry& e : entries) {
      // Each group has its own batch and its own try, so one failure does not undo or stop the
      // others.
      try {
        const foundation::FlamelinkStore store = records();
        const std::string collection(TeacherGroup::collection(e.group.kind));
        backend::WriteBatch batch;
        batch.remove(backend::CollectionPath(collection).document(e.group.id));
        store.database(collection).commit(batch, stop);
        if (e.group.kind == TeacherGroup::Kind::home) deletedHomeIDs.push_back(e.group.id);
      } catch (...) {
        ++failures;
      }
    }
    // Three entries with one failure give 2; that number of deleted groups goes into the success
    // and the error text alike.
    const int deleted = static_cast<int>(entries.size()) - failures;
    gui_->post([this, deletedHomeIDs = std::move(deletedHomeIDs), failures, deleted] {
      // Only the groups that are really gone leave the cached lists: a group
      // whose deletion failed stays listed.
      const std::set<std::string, std::less<>> gone(deletedHomeIDs.begin(), deletedHomeIDs.end());
      // The cache has to be trimmed before the reload: readHomeGroups uses non-empty cached
      // records without asking the server, so a deleted group would come back to the list.
      std::erase_if(schoolGroups_, [&](const Record& record) {
        const auto id = record.find("id");
        return gone.contains(id != record.end() && id->second.stringValue() != nullptr ? *id->second.stringValue() : "");
      });
      std::erase_if(memberGroupIDs_, [&](const std::string& id) { return gone.contains(id); });
      const bool all = allGroupsFlag();
      auto ids = memberGroupIDs_;
      ids.insert(ids.end(), profileGroupIDs_.begin(), profileGroupIDs_.end());
      worker_->post([this, all, cached = schoolGroups_, ids = std::move(ids), failures, deleted](std::stop_token reloadStop) mutable {
        HomeRead home = readHomeGroups(all, std::move(cached), std::move(ids), reloadStop);
        LessonRead lessons = readLessonGroups(reloadStop);
        gui_->post([this, home = std::move(home), lessons = std::move(lessons), all, failures, deleted] {
          applyHome(home, all);
          applyLessons(lessons);
          const std::string count = std::to_string(deleted);
          // Comes after both lists are applied, so the message of a failed deletion replaces a
          // read error.
          if (failures == 0) {
            setNotice(say("GROUPS_DASHBOARD.GROUPS_DELETED", {{"count", count}}));
          } else {
            setError(say("GROUPS_DASHBOARD.DELETE_GROUPS_ERROR", {{"count", count}}));
          }
          deleting_ = false;
          Q_EMIT stateChanged();
        });
      });
    });
  });
}

}  // namespace corvane::groups
