/*
 * Keeps the choices of one lesson-group editor on the GUI thread and leaves the slow store reads
 * and writes to a worker queue. The constructor fills the choices from the existing record or from
 * defaults, then stores a copy that dirty() compares with. Setters change the choices and emit
 * changed. load(), loadHomeGroupStudents() and save() copy their input into a job, and the job
 * posts its outcome back to the GUI thread, where the members are assigned. In the school edition
 * a running or failed load blocks saving.
 */
#include "groups/lesson_group_editor_model.h"

#include <algorithm>

#include <QDate>

#include "corvane/backend/backend.h"
#include "corvane/backend/document_database.h"
#include "corvane/core/uuid.h"
#include "corvane/foundation/file_failure.h"
#include "corvane/foundation/flamelink_store.h"
#include "groups/groups_model.h"
#include "groups/record_fields.h"
#include "ui/gui_tasks.h"
#include "ui/qt_conversions.h"
#include "workspace/background_work.h"

namespace corvane::groups {
namespace {

using backend::DocumentReference;
using backend::DocumentValue;
using backend::FieldPath;

// Strips spaces and tabs at both ends only. For "  3A " first is 2 and last is 3, so two
// characters remain: "3A". A text of blanks alone gives an empty string, which is how
// saveDisabled() recognises a blank name or year.
std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

using Person = LessonGroupEditorModel::Person;

// The sort is stable, so people whose names compare equal stay in the order they arrived in.
void sortByName(std::vector<Person>& people) {
  std::stable_sort(people.begin(), people.end(), [](const Person& a, const Person& b) { return naturalLess(a.name, b.name); });
}

QVariantList rows(const std::vector<Person>& people) {
  QVariantList list;
  for (const auto& p : people) list.push_back(QVariantMap{{"id", app::toQString(p.id)}, {"name", app::toQString(p.name)}});
  return list;
}

// Takes the part after the last slash, so "scholen/abc" gives "abc". Without a slash, rfind
// returns npos and adding 1 wraps to 0, so the whole path is returned. A null value or one that is
// not a reference gives an empty string.
std::string referenceID(const DocumentValue* value) {
  if (value == nullptr || value->referenceValue() == nullptr) return {};
  const std::string& path = value->referenceValue()->path;
  return path.substr(path.rfind('/') + 1);
}

}  // namespace

std::string LessonGroupEditorModel::currentSchoolYear(int year, int month) {
  // Months count from 1. July 2025 gives 2024 as the first year, so "2024/2025"; August 2025 gives
  // "2025/2026".
  const int first = month <= 7 ? year - 1 : year;
  return std::to_string(first) + "/" + std::to_string(first + 1);
}

std::string LessonGroupEditorModel::personDisplayName(const Record& data) {
  std::string name;
  // Parts that are absent, not a string or empty are skipped before the space is added, so a
  // missing middle part leaves no double space.
  for (const char* key : {"voornaam", "tussenvoegsel", "achternaam"}) {
    const auto* value = member(data, key);
    if (value == nullptr || value->stringValue() == nullptr || value->stringValue()->empty()) continue;
    if (!name.empty()) name += " ";
    name += *value->stringValue();
  }
  if (!name.empty()) return name;
  // Only reached when none of the three parts held text.
  if (const auto* naam = member(data, "naam"); naam != nullptr && naam->stringValue() != nullptr) return *naam->stringValue();
  if (const auto* email = member(data, "email"); email != nullptr && email->stringValue() != nullptr) return *email->stringValue();
  return {};
}

std::vector<Record> LessonGroupEditorModel::fetchDocuments(backend::DocumentDatabase& db, const std::string& collection,
                                                           const std::vector<std::string>& ids, std::stop_token stop) {
  std::vector<Record> found;
  // If kIdSlice is 30, 65 ids take three queries, of 30, 30 and 5. An empty list runs no query at
  // all. An id without a document adds nothing to the result, so callers that care compare the ids
  // themselves.
  for (std::size_t start = 0; start < ids.size(); start += kIdSlice) {
    std::vector<DocumentValue> slice;
    for (std::size_t i = start; i < std::min(ids.size(), start + kIdSlice); ++i) slice.emplace_back(ids[i]);
    const auto query = backend::Query(backend::CollectionPath(collection)).whereIn(FieldPath::documentId(), slice);
    for (const auto& document : db.query(query, backend::Source::server, stop).documents) found.push_back(recordData(document));
  }
  return found;
}

LessonGroupEditorModel::LessonGroupEditorModel(GroupsModel* groups, std::optional<GroupEntry> existing, QObject* parent)
    : QObject(parent),
      groups_(*groups),
      existing_(std::move(existing)),
      gui_(std::make_unique<app::GuiTasks>()),
      worker_(std::make_unique<workspace::WorkerQueue>()) {
  isSchool_ = groups_.school();
  const Record empty;
  // Without an existing group every lookup below runs on an empty record and falls through to its
  // default, so one path serves both cases.
  const Record& data = existing_ ? existing_->data : empty;
  if (existing_) {
    id_ = existing_->group.id;
    syncSource_ = existing_->syncSource();
  } else {
    // The id is fixed once per editor, so a save repeated after a failure addresses the same
    // record.
    id_ = core::randomUuid();
  }
  const auto* order = member(data, "order");
  // A group without a stored order gets the number of known lesson groups: with four groups it
  // becomes 4, which is past the last one when they are numbered from 0.
  order_ = order != nullptr && order->numberValue() ? static_cast<int>(*order->numberValue())
                                                    : static_cast<int>(groups_.lessonGroups().size());
  const auto* name = member(data, "naam");
  name_ = name != nullptr && name->stringValue() != nullptr ? *name->stringValue() : std::string();
  const auto* year = member(data, "schooljaar");
  // An empty stored year is treated like a missing one and replaced by the current school year.
  if (year != nullptr && year->stringValue() != nullptr && !year->stringValue()->empty()) {
    schoolYear_ = *year->stringValue();
  } else {
    const QDate today = QDate::currentDate();
    schoolYear_ = currentSchoolYear(today.year(), today.month());
  }
  if (!existing_) {
    // In the school edition the code starts off and choosePurpose() sets it; elsewhere a new group
    // starts with it on.
    loginCode_ = !isSchool_;
  } else {
    const auto* code = member(data, "inlogcode");
    // Only a stored false turns the code off; a missing or non-boolean field counts as on.
    loginCode_ = code == nullptr || !code->boolValue() || *code->boolValue();
  }
  const auto teachers = referenceIDs(member(data, "medewerkers"));
  // With no teachers stored, the profile known to groups_ is ticked in advance, because saving
  // needs at least one teacher.
  if (!teachers.empty()) {
    teacherIDs_.insert(teachers.begin(), teachers.end());
  } else {
    if (const auto profile = groups_.profileID()) teacherIDs_.insert(*profile);
  }
  // Has to follow all the defaults above; otherwise an untouched editor would already be dirty.
  opened_ = choices();
}

LessonGroupEditorModel::Choices LessonGroupEditorModel::choices() const {
  // Students are compared by id only. Teachers come from a set, so the order of ticking them makes
  // no difference to dirty().
  Choices out{purpose_, order_, name_, schoolYear_, loginCode_, teacherIDs_, {}};
  for (const Person& student : selectedStudents_) out.students.push_back(student.id);
  return out;
}

bool LessonGroupEditorModel::dirty() const { return choices() != opened_; }

// Jobs capture this and post to gui_ when they finish, so the worker has to go while the other
// members still exist.
LessonGroupEditorModel::~LessonGroupEditorModel() { worker_.reset(); }

QString LessonGroupEditorModel::say(std::string_view key, const foundation::TextParams& params) const {
  return app::toQString(groups_.services().say(key, params));
}

// The changing properties share this one signal, so one call after several assignments is enough.
void LessonGroupEditorModel::touch() { Q_EMIT changed(); }

std::optional<std::string> LessonGroupEditorModel::schoolID() const {
  // The school stored with the group goes before that of the session, so both load() and save()
  // stay with the group's own school.
  if (existing_) {
    if (std::string id = referenceID(member(existing_->data, "school")); !id.empty()) return id;
  }
  return groups_.context().session.schoolID;
}

QString LessonGroupEditorModel::syncedNotice() const {
  return syncSource_ ? say("BEWERK_LESGROEP_DIALOG.SYNCED", {{"source", *syncSource_}}) : QString();
}

QString LessonGroupEditorModel::purpose() const {
  if (!purpose_) return {};
  return *purpose_ == Purpose::students ? QStringLiteral("leerlingen") : QStringLiteral("inlogcode");
}

void LessonGroupEditorModel::choosePurpose(const QString& purpose) {
  std::optional<Purpose> chosen;
  if (purpose == "leerlingen") chosen = Purpose::students;
  if (purpose == "inlogcode") chosen = Purpose::loginCode;
  if (!chosen) return;  // choosing nothing is ignored
  purpose_ = chosen;
  // The purpose overrides any earlier setting of the login code.
  loginCode_ = *chosen == Purpose::loginCode;
  // A login-code group starts without picked students; switching back to the other purpose does
  // not bring them back.
  if (*chosen == Purpose::loginCode) selectedStudents_.clear();
  touch();
}

QString LessonGroupEditorModel::title() const {
  if (!existing_) return say("BEWERK_LESGROEP_DIALOG.TITLE_NEW");
  if (!name_.empty()) return app::toQString(name_);
  return say("GROUPS_DASHBOARD.EDIT_LESSON_GROUP");
}

void LessonGroupEditorModel::setName(const QString& name) {
  const std::string value = name.toStdString();
  // Stops a view that writes back the value it has just read from setting off another round of
  // signals. The setters below do the same.
  if (value == name_) return;
  name_ = value;
  touch();
}

void LessonGroupEditorModel::setOrder(int order) {
  if (order == order_) return;
  order_ = order;
  touch();
}

void LessonGroupEditorModel::setSchoolYear(const QString& year) {
  const std::string value = year.toStdString();
  if (value == schoolYear_) return;
  schoolYear_ = value;
  touch();
}

void LessonGroupEditorModel::setLoginCode(bool on) {
  if (on == loginCode_) return;
  loginCode_ = on;
  touch();
}

// The tick comes from teacherIDs_, not from the list, so load() can replace the list without
// losing choices.
QVariantList LessonGroupEditorModel::teacherRows() const {
  QVariantList list;
  for (const auto& p : teachers_)
    list.push_back(QVariantMap{{"id", app::toQString(p.id)}, {"name", app::toQString(p.name)}, {"checked", teacherIDs_.contains(p.id)}});
  return list;
}

QVariantList LessonGroupEditorModel::homeGroupRows() const { return rows(homeGroups_); }

QVariantList LessonGroupEditorModel::homeGroupStudentRows() const {
  QVariantList list;
  for (const auto& p : homeGroupStudents_) {
    const bool selected = std::any_of(selectedStudents_.begin(), selectedStudents_.end(), [&](const Person& s) { return s.id == p.id; });
    list.push_back(QVariantMap{{"id", app::toQString(p.id)}, {"name", app::toQString(p.name)}, {"checked", selected}});
  }
  return list;
}

QVariantList LessonGroupEditorModel::selectedStudentRows() const { return rows(selectedStudents_); }

QString LessonGroupEditorModel::studentsHeader() const {
  return say("BEWERK_LESGROEP_DIALOG.MEMBERS.STUDENTS", {{"count", std::to_string(selectedStudents_.size())}});
}

bool LessonGroupEditorModel::homeGroupFullySelected() const {
  // all_of is true for an empty range, so without this an empty home group would count as fully
  // selected.
  if (homeGroupStudents_.empty()) return false;
  return std::all_of(homeGroupStudents_.begin(), homeGroupStudents_.end(), [&](const Person& p) {
    return std::any_of(selectedStudents_.begin(), selectedStudents_.end(), [&](const Person& s) { return s.id == p.id; });
  });
}

bool LessonGroupEditorModel::saveDisabled() const {
  // The loading flags matter because a full save sends the student list that load() filled in;
  // sent too early, it would lack the stored students. saving_ keeps a second save from starting
  // during the first.
  return purposePending() || trimmed(name_).empty() || trimmed(schoolYear_).empty() || teacherIDs_.empty() || saving_ ||
         (isSchool_ && (loading_ || loadFailed_));
}

void LessonGroupEditorModel::setTeacher(const QString& id, bool on) {
  const std::string value = id.toStdString();
  if (on == teacherIDs_.contains(value)) return;
  if (on) teacherIDs_.insert(value);
  else teacherIDs_.erase(value);
  touch();
}

void LessonGroupEditorModel::setStudent(const QString& id, const QString& name, bool selected) {
  const std::string value = id.toStdString();
  // Removing first serves both cases: deselecting ends here, and selecting an id again leaves one
  // entry with the latest name.
  std::erase_if(selectedStudents_, [&](const Person& p) { return p.id == value; });
  if (selected) selectedStudents_.push_back({value, name.toStdString()});
  sortByName(selectedStudents_);
  touch();
}

void LessonGroupEditorModel::toggleAllHomeGroupStudents() {
  // Read before the loop, which changes the selection this answer depends on. With one of three
  // students selected it is false and all three end up selected; the next call removes those
  // three. Students from other home groups stay.
  const bool all = homeGroupFullySelected();
  for (const auto& p : homeGroupStudents_) {
    std::erase_if(selectedStudents_, [&](const Person& s) { return s.id == p.id; });
    if (!all) selectedStudents_.push_back(p);
  }
  sortByName(selectedStudents_);
  touch();
}

void LessonGroupEditorModel::load() {
  if (!isSchool_ || !schoolID()) return;
  loading_ = true;
  loadFailed_ = false;
  touch();
  const RecordsAccess access = groups_.recordsAccess();
  const std::string school = *schoolID();
  // Copied here because the GUI thread may change the choices while the job runs.
  const std::set<std::string> assigned = teacherIDs_;
  const std::vector<std::string> studentIDs =
      existing_ ? referenceIDs(member(existing_->data, "leerlingen")) : std::vector<std::string>{};
  worker_->post([this, access, school, assigned, studentIDs](std::stop_token stop) {
    std::vector<Person> teachers, homeGroups, students;
    std::vector<std::string> unloaded;
    bool failed = false;
    try {
      const foundation::FlamelinkStore store = access.open();
      backend::DocumentDatabase& db = store.database("medewerkers");
      const DocumentReference schoolRef{db.name(), "scholen/" + school};
      for (const auto& document :
           db.query(store.query("medewerkers").whereArrayContains(FieldPath("alleVestigingen"), schoolRef),
                    backend::Source::server, stop)
               .documents) {
        teachers.push_back({document.id(), personDisplayName(recordData(document))});
      }
      // Teachers already assigned but not listed for this school are fetched by id, so that they
      // appear and can be unticked. With a and b assigned and a and c found, only b is fetched.
      std::vector<std::string> missing;
      for (const auto& id : assigned) {
        if (std::none_of(teachers.begin(), teachers.end(), [&](const Person& p) { return p.id == id; })) missing.push_back(id);
      }
      for (const Record& data : fetchDocuments(db, "medewerkers", missing, stop)) {
        teachers.push_back({*member(data, "id")->stringValue(), personDisplayName(data)});
      }
      sortByName(teachers);
      // Carries the sort key, which Person has no field for.
      struct Ordered {
        double order;
        Person person;
      };
      std::vector<Ordered> groups;
      for (const auto& document :
           db.query(store.query("groepen").whereEqualTo(FieldPath("school"), schoolRef), backend::Source::server, stop).documents) {
        const Record data = recordData(document);
        // Only an explicit false hides a home group; one without the field is shown.
        if (const auto* active = member(data, "isActive"); active != nullptr && active->boolValue() == false) continue;
        const auto* order = member(data, "order");
        const auto* naam = member(data, "naam");
        // A missing order counts as 0, and the stable sort below keeps such ties in query order.
        groups.push_back({order != nullptr && order->numberValue() ? *order->numberValue() : 0,
                          {document.id(), naam != nullptr && naam->stringValue() != nullptr ? *naam->stringValue() : ""}});
      }
      std::stable_sort(groups.begin(), groups.end(), [](const Ordered& a, const Ordered& b) { return a.order < b.order; });
      for (auto& g : groups) homeGroups.push_back(std::move(g.person));
      for (const Record& data : fetchDocuments(db, "leerlingen", studentIDs, stop))
        students.push_back({*member(data, "id")->stringValue(), personDisplayName(data)});
      sortByName(students);
      // Ids that gave no record are remembered, so that save() can write them back instead of
      // dropping those students from the group.
      for (const auto& id : studentIDs) {
        if (std::none_of(students.begin(), students.end(), [&](const Person& p) { return p.id == id; })) unloaded.push_back(id);
      }
    } catch (...) {
      failed = true;
    }
    gui_->post([this, teachers = std::move(teachers), homeGroups = std::move(homeGroups), students = std::move(students),
                unloaded = std::move(unloaded), failed]() mutable {
      // These two lists are taken over even after a failure, with whatever was read before it. The
      // selection and the opened state change only on success, since a partial student list would
      // pass for the stored one.
      teachers_ = std::move(teachers);
      homeGroups_ = std::move(homeGroups);
      if (!failed) {
        selectedStudents_ = std::move(students);
        unloadedStudentIDs_ = std::move(unloaded);
        // The stored students are what the editor opened with.
        opened_.students.clear();
        for (const Person& student : selectedStudents_) opened_.students.push_back(student.id);
      }
      loadFailed_ = failed;
      loading_ = false;
      touch();
    });
  });
}

void LessonGroupEditorModel::setHomeGroup(const QString& id) {
  // An empty id means no home group: the list is cleared and loadHomeGroupStudents() returns at
  // once.
  std::optional<std::string> value;
  if (!id.isEmpty()) value = id.toStdString();
  if (value == homeGroup_) return;
  homeGroup_ = value;
  // Cleared before the query, so the previous group's students are not shown under the new choice.
  homeGroupStudents_.clear();
  touch();
  loadHomeGroupStudents();
}

void LessonGroupEditorModel::loadHomeGroupStudents() {
  if (!homeGroup_) return;
  const RecordsAccess access = groups_.recordsAccess();
  worker_->post([this, access, asked = *homeGroup_](std::stop_token stop) {
    // Stays empty on failure, which sets it apart from a home group that was read and has no
    // students.
    std::optional<std::vector<Person>> found;
    try {
      const foundation::FlamelinkStore store = access.open();
      backend::DocumentDatabase& db = store.database("leerlingen");
      std::vector<Person> people;
      const auto query =
          store.query("leerlingen").whereEqualTo(FieldPath("stamgroep"), DocumentReference{db.name(), "groepen/" + asked});
      for (const auto& document : db.query(query, backend::Source::server, stop).documents)
        people.push_back({document.id(), personDisplayName(recordData(document))});
      sortByName(people);
      found = std::move(people);
    } catch (...) {
    }
    gui_->post([this, found = std::move(found), asked] {
      if (homeGroup_ != asked) return;  // a later choice wins
      if (!found) {
        error_ = say("BEWERK_LESGROEP_DIALOG.MEMBERS.LOAD_ERROR");
      } else {
        homeGroupStudents_ = *found;
      }
      touch();
    });
  });
}

void LessonGroupEditorModel::save() {
  // Checked here too, since save() can be invoked whatever state the button is in. The school test
  // also allows schoolID() to be dereferenced below.
  if (saveDisabled() || !schoolID()) return;
  saving_ = true;
  touch();
  const RecordsAccess access = groups_.recordsAccess();
  std::string tenantDatabase;
  try {
    // The references written below need the name of the database that holds the records. A failure
    // here ends the save before any job is posted, so saving_ is reset on the spot.
    tenantDatabase = access.open().database("lesgroepen").name();
  } catch (...) {
    error_ = app::toQString(foundation::nativeErrorMessage(std::current_exception()));
    saving_ = false;
    touch();
    return;
  }
  using foundation::FieldValue;
  foundation::RecordFields fields;
  std::string status = "publish";
  const bool create = !existing_;
  // For an existing synced group only the order and the login code are sent; name, year, teachers
  // and students are left out of the write.
  const bool syncedUpdate = syncSource_.has_value() && existing_.has_value();
  if (existing_) status = existing_->status();
  // Outside the school edition a full write sends the code as on, whatever loginCode_ says.
  const bool inlogcode = isSchool_ ? loginCode_ : true;
  if (syncedUpdate) {
    fields.emplace("order", FieldValue(order_));
    fields.emplace("inlogcode", FieldValue(loginCode_));
  } else {
    std::vector<std::string> studentIDs;
    if (isSchool_) {
      for (const auto& p : selectedStudents_) studentIDs.push_back(p.id);
      // With 12 students selected and 2 that could not be loaded, 14 references are written.
      studentIDs.insert(studentIDs.end(), unloadedStudentIDs_.begin(), unloadedStudentIDs_.end());
    } else if (existing_) {
      // Students are not loaded outside the school edition, so the stored ids are sent again;
      // otherwise the write would carry an empty list.
      studentIDs = referenceIDs(member(existing_->data, "leerlingen"));
    }
    FieldValue::Array students, teachers;
    for (const auto& id : studentIDs) students.emplace_back(DocumentValue(DocumentReference{tenantDatabase, "leerlingen/" + id}));
    for (const auto& id : teacherIDs_) teachers.emplace_back(DocumentValue(DocumentReference{tenantDatabase, "medewerkers/" + id}));
    fields.emplace("id", FieldValue(id_));
    fields.emplace("order", FieldValue(order_));
    fields.emplace("naam", FieldValue(trimmed(name_)));
    fields.emplace("schooljaar", FieldValue(trimmed(schoolYear_)));
    fields.emplace("school", FieldValue(DocumentValue(DocumentReference{tenantDatabase, "scholen/" + *schoolID()})));
    fields.emplace("inlogcode", FieldValue(inlogcode));
    fields.emplace("leerlingen", FieldValue(std::move(students)));
    fields.emplace("medewerkers", FieldValue(std::move(teachers)));
    // Sent only on creation, so that saving an existing group does not put an empty list over its
    // accounts.
    if (create) fields.emplace("accounts", FieldValue(FieldValue::Array{}));
  }
  // The fields are complete before the job starts, so the worker reads none of the editor's
  // choices.
  worker_->post([this, access, fields = std::move(fields), status, create, syncedUpdate, id = id_](std::stop_token stop) {
    std::string failure;
    try {
      foundation::FlamelinkStore store = access.open();
      if (syncedUpdate) store.update("lesgroepen", id, fields, status, stop);
      else if (create) store.create("lesgroepen", id, fields, "publish", stop);
      else store.upsert("lesgroepen", id, fields, status, stop);
    } catch (...) {
      failure = foundation::nativeErrorMessage(std::current_exception());
      // An empty text means success to the callback below, so an exception without a message needs
      // some text.
      if (failure.empty()) failure = "error";
    }
    gui_->post([this, failure] {
      saving_ = false;
      if (!failure.empty()) {
        // The choices are left as they are and saving_ is already off, so the user can try again.
        error_ = app::toQString(failure);
        touch();
        return;
      }
      touch();
      Q_EMIT saved();
      // Comes last: nothing here uses the editor after groups_ has been told.
      groups_.editorSaved();
    });
  });
}

// Closes without looking at dirty(); a view that wants a confirmation has to ask before calling
// this.
void LessonGroupEditorModel::cancel() {
  groups_.closeEditor();
}

}  // namespace corvane::groups
