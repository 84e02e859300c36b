/*
 * Drives the administration table of one school's employees or students, and the editor that holds
 * a working copy of one person while it is changed. The table screen loads people on a job thread,
 * puts the result into the rows model and leaves searching, filtering and sorting to the proxy. A
 * bulk action first parks its ids, and sometimes a school, in shared pending state; confirming the
 * question or applying the sheet takes them out and starts the write. Writes start through
 * startFramed or startFramedWhile with values copied beforehand, so a job does not read fields the
 * user can still change. The editor only signals that it saved; the screen answers by closing it
 * and loading the table again.
 */
#include "admin/people/people_screen_model.h"

#include <algorithm>

#include <QDate>

#include "admin/shell/admin_screen_support.h"
#include "admin/model/admin_records.h"
#include "admin/model/admin_services.h"
#include "admin/model/native_admin_model.h"
#include "admin/people/people_operations.h"
#include "admin/shell/admin_workspace.h"
#include "admin/values/admin_values.h"
#include "corvane/foundation/edition_text_key.h"
#include "corvane/foundation/file_failure.h"
#include "ui/qt_conversions.h"

namespace corvane::app::admin {
namespace {

// Used to look up the search left for this screen, as pending searches are kept per route.
AdminRoute routeOf(PeopleKind kind) {
  return kind == PeopleKind::employees ? AdminRoute::medewerkers : AdminRoute::leerlingen;
}

}  // namespace

// --- the editor of one person

PersonEditorModel::PersonEditorModel(NativeAdminModel& model, QString title, AdminEmployee employee, QObject* parent)
    : QObject(parent), model_(model), title_(std::move(title)), employee_(std::move(employee)) {
  // Copied from the member, since the parameter has been moved from by now. dirty() compares the
  // two copies.
  openedEmployee_ = employee_;
}

PersonEditorModel::PersonEditorModel(NativeAdminModel& model, QString title, AdminStudent student,
                                     std::vector<AdminGroup> groups, Texts texts, QObject* parent)
    : QObject(parent),
      model_(model),
      title_(std::move(title)),
      student_(std::move(student)),
      groups_(std::move(groups)),
      texts_(std::move(texts)) {
  // The home group the student had when the editor opened: a change moves.
  if (!student_->id.empty()) previousGroup_ = student_->groupID;
  // Taken after student_ is filled, so the editor starts out not dirty. The two employee copies
  // are both still default values here and compare equal.
  openedStudent_ = student_;
}

// Employees and students have separate record types, so each shared field is named by a pair of
// member pointers and student_ decides which one applies. The reference points into the working
// copy itself, which lets assign() write through it.
std::string& PersonEditorModel::text(std::string AdminEmployee::*employeeField,
                                     std::string AdminStudent::*studentField) {
  return student_ ? (*student_).*studentField : employee_.*employeeField;
}

const std::string& PersonEditorModel::text(std::string AdminEmployee::*employeeField,
                                           std::string AdminStudent::*studentField) const {
  return student_ ? (*student_).*studentField : employee_.*employeeField;
}

// Writes one field of the working copy. An equal value ends here without a signal, so a field that
// writes back what it was just shown does not set off another round of updates.
void PersonEditorModel::assign(std::string& slot, const QString& value) {
  const std::string next = value.toStdString();
  if (slot == next) return;
  slot = next;
  Q_EMIT changed();
}

QString PersonEditorModel::firstName() const { return toQString(text(&AdminEmployee::firstName, &AdminStudent::firstName)); }
void PersonEditorModel::setFirstName(const QString& value) {
  assign(text(&AdminEmployee::firstName, &AdminStudent::firstName), value);
}
QString PersonEditorModel::prefix() const { return toQString(text(&AdminEmployee::prefix, &AdminStudent::prefix)); }
void PersonEditorModel::setPrefix(const QString& value) { assign(text(&AdminEmployee::prefix, &AdminStudent::prefix), value); }
QString PersonEditorModel::lastName() const { return toQString(text(&AdminEmployee::lastName, &AdminStudent::lastName)); }
void PersonEditorModel::setLastName(const QString& value) {
  assign(text(&AdminEmployee::lastName, &AdminStudent::lastName), value);
}
QString PersonEditorModel::email() const { return toQString(text(&AdminEmployee::email, &AdminStudent::email)); }
void PersonEditorModel::setEmail(const QString& value) {
  // The address of someone who signs in stays as it is.
  if (hasAccount()) return;
  assign(text(&AdminEmployee::email, &AdminStudent::email), value);
}
QString PersonEditorModel::schoolID() const { return toQString(text(&AdminEmployee::schoolID, &AdminStudent::schoolID)); }
void PersonEditorModel::setSchoolID(const QString& value) {
  assign(text(&AdminEmployee::schoolID, &AdminStudent::schoolID), value);
}
void PersonEditorModel::setFunction(const QString& value) { assign(employee_.function, value); }
void PersonEditorModel::setIsTeacher(bool value) {
  if (employee_.isTeacher == value) return;
  employee_.isTeacher = value;
  Q_EMIT changed();
}
// Takes just the two listed values, and only for a person without an account; anything else is
// ignored without a signal.
void PersonEditorModel::setAccountType(const QString& value) {
  if (hasAccount() || (value != "federated" && value != "password")) return;
  assign(employee_.accountType, value);
}
void PersonEditorModel::setStudentNumber(const QString& value) {
  // A stored student keeps the number the school knows them by.
  if (student_ && student_->id.empty()) assign(student_->studentNumber, value);
}
void PersonEditorModel::setGroupID(const QString& value) {
  if (student_) assign(student_->groupID, value);
}

bool PersonEditorModel::valid() const { return student_ ? studentIsValid(*student_) : employeeIsValid(employee_); }

QString PersonEditorModel::teacherLabelKey() const {
  return model_.services().edition() == "school" ? QStringLiteral("MEDEWERKER_FORMULIER.FORM.IS_TEACHER_LABEL_SCHOOL")
                                                 : QStringLiteral("MEDEWERKER_FORMULIER.FORM.IS_TEACHER_LABEL_OTHER");
}

// Tests the address in the working copy, so the answer follows the typing, while sendWelcomeMail()
// passes on only the person's id.
bool PersonEditorModel::canSendWelcome() const {
  if (isNew()) return false;
  // As typed: blanks around the address keep the button off.
  return isEmailAddress(text(&AdminEmployee::email, &AdminStudent::email));
}

QString PersonEditorModel::moveEffect() const {
  // There is nothing to tell for an employee, a new student, an unchanged group or an editor
  // without a text function. Choosing the original group again therefore makes the message
  // disappear.
  if (!student_ || student_->id.empty() || !previousGroup_ || student_->groupID == *previousGroup_ || !texts_) return {};
  // The returned pointer refers into groups_, which is not altered after construction. An id that
  // is not among the offered groups gives null, and then no message is shown rather than one with
  // a blank name.
  const auto named = [&](const std::string& id) -> const AdminGroup* {
    const auto found = std::find_if(groups_.begin(), groups_.end(), [&](const AdminGroup& g) { return g.id == id; });
    return found == groups_.end() ? nullptr : &*found;
  };
  const AdminGroup* source = named(*previousGroup_);
  const AdminGroup* target = named(student_->groupID);
  if (source == nullptr || target == nullptr) return {};
  return toQString(texts_("ADMIN.GROUP_MOVE.EFFECT", {{"source", source->name}, {"target", target->name}}));
}

void PersonEditorModel::sendWelcomeMail() {
  if (isNew()) return;
  // The id and the kind are taken out before the job starts, so the job needs nothing from the
  // editor. sendWelcomeMail of the model takes employee ids first and student ids second; one of
  // the two lists stays empty.
  std::vector<std::string> ids{student_ ? student_->id : employee_.id};
  const bool student = student_.has_value();
  startFramed(
      jobs_, this, model_,
      [ids = std::move(ids), student](NativeAdminModel& model, std::stop_token stop) {
        model.sendWelcomeMail(student ? std::vector<std::string>{} : ids, student ? ids : std::vector<std::string>{},
                              stop);
      },
      [](bool) {});
}

void PersonEditorModel::save() {
  // A second press while the first save runs does nothing, and neither does a save of invalid
  // values.
  if (saving_ || !valid()) return;
  // The job gets its own copies of both records and of the earlier group, so what is typed during
  // the save does not reach it. saving_ goes along as the flag that covers this operation,
  // separate from the one for setting a password.
  startFramedWhile(
      jobs_, this, model_, saving_,
      [employee = employee_, student = student_, previous = previousGroup_](NativeAdminModel& model,
                                                                           std::stop_token stop) {
        // previous holds the group the student had when the editor opened, and is empty for a new
        // student. Without it saveStudent would see only the new group and not where the student
        // came from.
        if (student) {
          saveStudent(model, *student, previous, stop);
        } else {
          saveEmployee(model, employee, stop);
        }
      },
      [this] { Q_EMIT savingChanged(); },
      [this](bool ok) {
        if (ok) Q_EMIT saved();
      });
}

void PersonEditorModel::setPassword(const QString& password) {
  const std::string text = password.toStdString();
  // Refused without a message when the editor does not offer passwords, the person is new, a save
  // or another password is under way, or the text is shorter than kLocalPasswordLength.
  if (!canSetPassword() || saving_ || settingPassword_ || text.size() < kLocalPasswordLength) return;
  const std::string collection = student_ ? "leerlingen" : "medewerkers";
  const std::string id = student_ ? student_->id : employee_.id;
  startFramedWhile(
      jobs_, this, model_, settingPassword_,
      [collection, id, text](NativeAdminModel& model, std::stop_token stop) {
        setLocalPassword(model, collection, id, text, stop);
      },
      [this] { Q_EMIT savingChanged(); },
      [this](bool ok) {
        if (ok) Q_EMIT passwordSet();
      });
}

// --- the screen

PeopleScreenModel::PeopleScreenModel(AdminWorkspace& workspace, PeopleKind kind, QObject* parent)
    : AdminRowsTableScreen(workspace, -1, true, true, parent, kind, workspace.setup().edition), kind_(kind) {
  // The order matters: sorting and search are set on the proxy before load() brings in rows, so
  // the first rows shown are already sorted and filtered.
  proxy_.sortInFirstOrder();
  // A search the directory left for this screen is taken once.
  query_ = toQString(workspace.takePendingSearch(routeOf(kind)));
  // query_ was assigned directly, so the proxy has to be told here.
  proxy_.setQuery(query_);
  follow(workspace);
  load();
}

PeopleScreenModel::~PeopleScreenModel() = default;

std::string PeopleScreenModel::text(const std::string& key, const foundation::TextParams& params) const {
  return workspace_.texts().text(key, params);
}

// Filtering happens in the proxy on rows already loaded, without a new read. stateChanged is
// needed as well because showsEmpty() depends on how many rows the proxy lets through.
void PeopleScreenModel::setGroupFilter(const QString& group) {
  if (group == groupFilter_) return;
  groupFilter_ = group;
  proxy_.setGroupFilter(group);
  Q_EMIT queryChanged();
  Q_EMIT stateChanged();
}

// Loading, no school and empty exclude one another: both answers are false while a load runs, and
// showsEmpty() is false when no school is selected.
bool PeopleScreenModel::noSchool() const { return !loading_ && model_.schoolID().empty(); }
// Counts the proxy's rows, not the loaded ones, so a search without hits also counts as empty.
bool PeopleScreenModel::showsEmpty() const { return !loading_ && !noSchool() && proxy_.rowCount() == 0; }

QVariantList PeopleScreenModel::groups() const {
  QVariantList out;
  for (const auto& group : rows_.groups()) out.push_back(QVariantMap{{"id", toQString(group.id)}, {"name", toQString(group.name)}});
  return out;
}

QVariantList PeopleScreenModel::schools() const {
  QVariantList out;
  for (const auto& school : model_.schools()) out.push_back(QVariantMap{{"id", toQString(school.id)}, {"name", toQString(school.name)}});
  return out;
}

QVariantList PeopleScreenModel::otherSchools() const {
  QVariantList out;
  const std::string selected = model_.schoolID();
  for (const auto& school : model_.schools())
    if (school.id != selected) out.push_back(QVariantMap{{"id", toQString(school.id)}, {"name", toQString(school.name)}});
  return out;
}

bool PeopleScreenModel::canAssignSchool() const {
  // Two schools are the least that leave a target: with one school, selected, otherSchools() would
  // be empty.
  return kind_ == PeopleKind::employees && model_.hasSuperOrBoardRole() && model_.schools().size() >= 2;
}

QStringList PeopleScreenModel::departments() const {
  QStringList out;
  for (const auto& name : departments_) out.push_back(toQString(name));
  return out;
}

void PeopleScreenModel::load() {
  const int generation = startLoad();
  // Without a selected school there is nothing to read. The rows are emptied so that no people of
  // an earlier school stay visible, the groups are kept, and the load is ended here because
  // readRows() will not do it.
  if (model_.schoolID().empty()) {
    rows_.setRows({}, rows_.groups());
    loadEnded(failure_);
    return;
  }
  // The first function does the reading and gathers everything in a Loaded without touching the
  // screen's members; the second puts the result into the screen. Keep that division when adding a
  // read, as the first one runs on a job thread.
  readRows(
      jobs_, generation, !rows_.rows().empty(),
      [kind = kind_](NativeAdminModel& model, std::stop_token stop) {
        Loaded out;
        // Stands outside the try blocks on purpose: when the people cannot be read the whole load
        // fails, whereas a failed read of groups or departments still lets the people through.
        out.people = loadSchoolRecords(model, peopleCollection(kind), stop);
        if (kind == PeopleKind::students) {
          try {
            out.groups = model.loadGroups(false, stop);
          } catch (...) {
            out.failure = foundation::nativeErrorMessage(std::current_exception());
          }
        } else {
          // The departments come from the school; a failed read keeps the
          // previous ones and shows nothing.
          try {
            const auto school = model.db().get(backend::DocumentPath("scholen/" + model.schoolID()),
                                                backend::Source::server, stop);
            std::vector<std::string> names;
            // A school that does not exist or has no such field gives null here, which leads to an
            // empty list. That is a successful read and replaces the previous departments.
            const auto* list = school.exists() ? school.get(backend::FieldPath("afdelingen")) : nullptr;
            if (list != nullptr && list->arrayValue() != nullptr) {
              for (const auto& entry : *list->arrayValue()) {
                // One entry that is not text discards the whole list: "A", 3, "B" gives no
                // departments at all, not "A" and "B".
                if (entry.stringValue() == nullptr) {
                  names.clear();
                  break;
                }
                names.push_back(*entry.stringValue());
              }
            }
            // Reached only when the read succeeded. After an exception the optional stays unset,
            // and that is how the code below knows to keep the previous departments.
            out.departments = std::move(names);
          } catch (...) {
          }
        }
        return out;
      },
      [this](Loaded result) {
        // Must come before setRows(), which moves the people away. The selection is worked out
        // from the new people and put back once the new rows are in place.
        auto kept = keptSelection(result.people, [](const AdminManagedRecord& person) { return person.id; });
        if (result.departments) departments_ = std::move(*result.departments);
        // Groups that were not read, for employees or after a failure, leave the present ones as
        // they are.
        rows_.setRows(std::move(result.people), result.groups ? std::move(*result.groups) : rows_.groups());
        setSelection(std::move(kept));
        // The failure text of the groups is handed back although the people have just been shown;
        // an empty string means there was none.
        return result.failure ? toQString(*result.failure) : QString();
      });
}

bool PeopleScreenModel::sorts(int column) const {
  // The range is checked first, so columnAt() is never asked for a column that does not exist,
  // such as -1.
  return column >= 0 && column < rows_.columnCount() && rows_.columnAt(column) != PersonColumn::access;
}

void PeopleScreenModel::applySort() { proxy_.sortByColumn(sortColumn_, sortAscending_); }

QString PeopleScreenModel::primaryFor(int row) const {
  // With several ids, or none, there is no single person to open and the answer is empty.
  const QStringList ids = idsFor(row);
  return ids.size() == 1 ? ids.front() : QString();
}

void PeopleScreenModel::applyAction(const QStringList& ids, const QString& action, const QString& value) {
  // Ids are matched against the rows loaded now. Someone who has left the table since the question
  // was asked is skipped, and if nobody remains nothing is written.
  const auto wanted = idSet(ids);
  std::vector<AdminManagedRecord> records;
  for (const auto& row : rows_.rows())
    if (wanted.contains(row.id)) records.push_back(row);
  if (records.empty()) return;
  // Dropped while another operation runs; the table still reads again.
  const auto reload = [this](bool) { load(); };
  // The job gets copies of the records, so a load that replaces the rows does not affect it. A
  // false result means the operation did not start and reload will not be called, so load() is
  // called directly. reload ignores its argument: a failed action may have been carried out for
  // some people, and the table has to show what is stored.
  if (!startFramed(
          jobs_, this, model_,
          [records = std::move(records), collection = std::string(peopleCollection(kind_)), action = action.toStdString(),
           value = value.toStdString()](NativeAdminModel& model, std::stop_token stop) {
            applyBulkAction(model, records, collection, action, value, stop);
          },
          reload))
    load();
}

// Fills one of the model's two id lists according to the kind of this screen. The completion does
// nothing, since the table is not read again after a mail.
void PeopleScreenModel::sendWelcome(std::vector<std::string> ids) {
  if (ids.empty()) return;
  const bool employees = kind_ == PeopleKind::employees;
  startFramed(
      jobs_, this, model_,
      [ids = std::move(ids), employees](NativeAdminModel& model, std::stop_token stop) {
        model.sendWelcomeMail(employees ? ids : std::vector<std::string>{}, employees ? std::vector<std::string>{} : ids,
                              stop);
      },
      [](bool) {});
}

std::string PeopleScreenModel::staffKey(std::string_view key) const {
  // Only staff wording differs by edition, which is why the student keys are passed to text()
  // without this step.
  return foundation::editionTextKey(key, model_.services().edition() == "school");
}

// --- confirmations

QString PeopleScreenModel::confirmation() const { return toQString(confirmation_); }

// Title, message and button are all derived from confirmation_, so a new kind of question needs a
// branch in each of the three and in confirm(). Without an open question they are empty.
QString PeopleScreenModel::confirmationTitle() const {
  const bool students = kind_ == PeopleKind::students;
  if (confirmation_ == "delete")
    return toQString(text(students ? "ADMIN.DELETE_STUDENTS_QUESTION" : staffKey("ADMIN.DELETE_EMPLOYEES_QUESTION")));
  if (confirmation_ == "welcome") return toQString(text("ADMIN.SEND_WELCOME_MAIL_TITLE"));
  if (confirmation_ == "assign") return toQString(text(staffKey("ADMIN.SCHOOL_ASSIGN.TITLE")));
  return {};
}

QString PeopleScreenModel::confirmationMessage() const {
  const bool students = kind_ == PeopleKind::students;
  // pendingIDs_ is a set, so an id passed twice counts once: "a", "a", "b" gives 2.
  const foundation::TextParams count{{"count", std::to_string(pendingIDs_.size())}};
  if (confirmation_ == "delete")
    return toQString(text(students ? "ADMIN.DELETE_STUDENTS_MESSAGE" : staffKey("ADMIN.DELETE_EMPLOYEES_MESSAGE"), count));
  if (confirmation_ == "welcome")
    return toQString(
        text(students ? "ADMIN.SEND_WELCOME_MAIL_MESSAGE_STUDENTS" : staffKey("ADMIN.SEND_WELCOME_MAIL_MESSAGE"), count));
  if (confirmation_ == "assign") {
    // Stays empty when the chosen school is not among the administrator's schools.
    std::string target;
    for (const auto& school : model_.schools())
      if (school.id == pendingSchool_) {
        target = school.name;
        break;
      }
    return toQString(text(staffKey("ADMIN.SCHOOL_ASSIGN.EFFECT"), {{"target", target}}));
  }
  return {};
}

QString PeopleScreenModel::confirmationButton() const {
  if (confirmation_ == "delete") return toQString(text("COMMON.DELETE"));
  if (confirmation_ == "welcome") return toQString(text("COMMON.SEND_WELCOME_MAIL"));
  if (confirmation_ == "assign") return toQString(text("ADMIN.SCHOOL_ASSIGN.CONFIRM"));
  return {};
}

void PeopleScreenModel::askDelete(const QStringList& ids) {
  if (ids.isEmpty()) return;
  // The confirmations and the sheets share pendingIDs_, so whichever is opened last replaces the
  // ids of the one before.
  pendingIDs_ = idSet(ids);
  confirmation_ = "delete";
  Q_EMIT dialogsChanged();
}

void PeopleScreenModel::askDeleteSelection() {
  // The key does nothing without a selection or while the screen is busy.
  if (selection().empty() || busy()) return;
  QStringList ids;
  for (const auto& id : selection()) ids.push_back(toQString(id));
  askDelete(ids);
}

void PeopleScreenModel::askWelcome(const QStringList& ids) {
  if (ids.isEmpty()) return;
  pendingIDs_ = idSet(ids);
  confirmation_ = "welcome";
  Q_EMIT dialogsChanged();
}

void PeopleScreenModel::askAssign(const QStringList& ids, const QString& school) {
  // Checked here too, not just by the property the interface reads, so the question cannot open
  // for students or without a second school.
  if (ids.isEmpty() || !canAssignSchool()) return;
  pendingIDs_ = idSet(ids);
  pendingSchool_ = school.toStdString();
  confirmation_ = "assign";
  Q_EMIT dialogsChanged();
}

void PeopleScreenModel::confirm() {
  // The pending state is taken out and cleared before anything starts. The dialog is thus closed
  // by the time the action runs, and a second confirm() finds an empty string, matches no branch
  // and writes nothing.
  const std::string which = std::exchange(confirmation_, std::string());
  const auto ids = std::exchange(pendingIDs_, {});
  const std::string school = std::exchange(pendingSchool_, std::string());
  Q_EMIT dialogsChanged();
  QStringList list;
  for (const auto& id : ids) list.push_back(toQString(id));
  if (which == "delete") applyAction(list, QStringLiteral("delete"), QString());
  if (which == "welcome") sendWelcome(std::vector<std::string>(ids.begin(), ids.end()));
  if (which == "assign") applyAction(list, QStringLiteral("assignSchool"), toQString(school));
}

void PeopleScreenModel::cancelConfirmation() {
  // Returning early matters because pendingIDs_ may belong to an open sheet, which would otherwise
  // lose its people.
  if (confirmation_.empty()) return;
  confirmation_.clear();
  pendingIDs_.clear();
  pendingSchool_.clear();
  Q_EMIT dialogsChanged();
}

// --- sheets

QString PeopleScreenModel::sheet() const { return toQString(sheet_); }

QString PeopleScreenModel::sheetNames() const {
  std::string names;
  const auto& rows = rows_.rows();
  // Goes through the rows in load order, so the names follow that order and not the table's
  // sorting. rows() and values() are read with the same index and must stay parallel. People no
  // longer loaded are left out.
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (!pendingIDs_.contains(rows[i].id)) continue;
    if (!names.empty()) names += ", ";
    names += rows_.values()[i].fullName;
  }
  return toQString(names);
}

// A confirmation fills pendingIDs_ too, so the count is given only while a sheet is open.
int PeopleScreenModel::sheetCount() const { return sheet_.empty() ? 0 : static_cast<int>(pendingIDs_.size()); }

QString PeopleScreenModel::proposedExpiry() const { return expiryInMonths(1); }

QString expiryDayAfter(const QDate& from, int months) {
  // Qt keeps the day within the target month: 31 January plus 1 gives 28 February, or 29 in a leap
  // year.
  return from.addMonths(months).toString(QStringLiteral("yyyy-MM-dd"));
}

bool expiryDayAcceptable(const QString& day, const QDate& today) {
  // The text has to pass both startOfIsoDay and Qt's own parser. An empty text or 30 February is
  // refused, and today itself is accepted.
  if (!startOfIsoDay(day.toStdString())) return false;
  const QDate date = QDate::fromString(day, QStringLiteral("yyyy-MM-dd"));
  return date.isValid() && date >= today;
}

QString PeopleScreenModel::expiryInMonths(int months) const { return expiryDayAfter(QDate::currentDate(), months); }

QString PeopleScreenModel::firstExpiryDay() const { return QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")); }

bool PeopleScreenModel::expiryAcceptable(const QString& day) const {
  // The current day is read at each call, so a sheet left open past midnight no longer accepts the
  // day before.
  return expiryDayAcceptable(day, QDate::currentDate());
}

void PeopleScreenModel::openExpiry(const QStringList& ids) {
  if (ids.isEmpty() || kind_ != PeopleKind::employees) return;
  pendingIDs_ = idSet(ids);
  sheet_ = "expiry";
  Q_EMIT dialogsChanged();
}

void PeopleScreenModel::openDepartments(const QStringList& ids) {
  if (ids.isEmpty() || kind_ != PeopleKind::employees) return;
  pendingIDs_ = idSet(ids);
  sheet_ = "departments";
  Q_EMIT dialogsChanged();
}

void PeopleScreenModel::applyExpiry(const QString& day) {
  if (sheet_ != "expiry" || !expiryAcceptable(day)) return;
  // The ids are copied out first because closeSheet() clears pendingIDs_; in the other order the
  // action would get an empty list.
  QStringList ids;
  for (const auto& id : pendingIDs_) ids.push_back(toQString(id));
  closeSheet();
  applyAction(ids, QStringLiteral("vervaltOp"), day);
}

void PeopleScreenModel::applyDepartments(const QStringList& chosen) {
  if (sheet_ != "departments" || chosen.isEmpty()) return;
  QStringList ids;
  for (const auto& id : pendingIDs_) ids.push_back(toQString(id));
  // In the order the school lists them.
  QStringList ordered;
  // Walking the school's list gives the order and also drops names the school does not have. With
  // A, B, C on the list and C, A chosen, the value sent is "A,C".
  for (const auto& name : departments_)
    if (chosen.contains(toQString(name))) ordered.push_back(toQString(name));
  closeSheet();
  applyAction(ids, QStringLiteral("afdelingen"), ordered.join(QLatin1Char(',')));
}

void PeopleScreenModel::closeSheet() {
  // As with the confirmation, nothing is cleared unless a sheet is open, because the ids may
  // belong to a question.
  if (sheet_.empty()) return;
  sheet_.clear();
  pendingIDs_.clear();
  Q_EMIT dialogsChanged();
}

// --- editors

std::optional<std::size_t> PeopleScreenModel::loadedIndex(const std::string& id) const {
  const auto& rows = rows_.rows();
  const auto row = std::find_if(rows.begin(), rows.end(), [&](const AdminManagedRecord& r) { return r.id == id; });
  if (row == rows.end()) return std::nullopt;
  // The index serves rows_.values() as well, where openHistory() finds the full name.
  return static_cast<std::size_t>(row - rows.begin());
}

void PeopleScreenModel::editPerson(const QString& id) {
  const auto index = loadedIndex(id.toStdString());
  // An id that is not loaded leaves an editor that is already open untouched.
  if (!index) return;
  const AdminManagedRecord& row = rows_.rows()[*index];
  closeEditor();
  clearMessages();
  if (kind_ == PeopleKind::employees) {
    editor_ = new PersonEditorModel(model_, toQString(text(staffKey("ADMIN.EDIT_EMPLOYEE"))),
                                    employeeFromRecord(row, model_.schoolID()), this);
  } else {
    editor_ = new PersonEditorModel(model_, toQString(text("ADMIN.EDIT_STUDENT")), studentFromRecord(row, model_.schoolID()),
                                    rows_.groups(), editorTexts(), this);
  }
  // One machine's backend signs its people in with passwords their
  // administrator gives them.
  const backend::Backend* backend = workspace_.setup().backend;
  // Has to happen before editorChanged: canSetPassword is declared constant, so a binding reads it
  // once and would miss a later change.
  editor_->offerLocalPassword(backend != nullptr && backend->kind() == "local");
  // Setting a password reads the table again but leaves the editor open, unlike a save.
  connect(editor_.data(), &PersonEditorModel::passwordSet, this, [this] { load(); });
  connect(editor_.data(), &PersonEditorModel::saved, this, [this] {
    closeEditor();
    load();
  });
  Q_EMIT editorChanged();
}

void PeopleScreenModel::addPerson() {
  closeEditor();
  clearMessages();
  if (kind_ == PeopleKind::employees) {
    AdminEmployee fresh;
    // The id stays empty, which is what makes isNew() true and lets the student number be typed.
    fresh.schoolID = model_.schoolID();
    editor_ = new PersonEditorModel(model_, toQString(text(staffKey("ADMIN.ADD_EMPLOYEE"))), std::move(fresh), this);
  } else {
    AdminStudent fresh;
    fresh.schoolID = model_.schoolID();
    // The group the table shows, else the first one offered.
    if (!groupFilter_.isEmpty()) {
      fresh.groupID = groupFilter_.toStdString();
    } else if (!rows_.groups().empty()) {
      // With no filter and no groups loaded the group stays empty.
      fresh.groupID = rows_.groups().front().id;
    }
    editor_ = new PersonEditorModel(model_, toQString(text("LEERLING_FORMULIER.TITLE_NEW")), std::move(fresh),
                                    rows_.groups(), editorTexts(), this);
  }
  connect(editor_.data(), &PersonEditorModel::saved, this, [this] {
    closeEditor();
    load();
  });
  Q_EMIT editorChanged();
}

PersonEditorModel::Texts PeopleScreenModel::editorTexts() const {
  // Captures the workspace and not the screen, and asks for its texts at each call. The workspace
  // must therefore outlive every editor that holds this function.
  const AdminWorkspace* workspace = &workspace_;
  return [workspace](const std::string& key, const foundation::TextParams& params) {
    return workspace->texts().text(key, params);
  };
}

// A fresh sheet shows no message an earlier operation left.
void PeopleScreenModel::clearMessages() {
  if (model_.error()) model_.setError(std::nullopt);
  if (model_.notice()) model_.setNotice(std::nullopt);
}

void PeopleScreenModel::closeEditor() {
  // The signal is sent only when dropSheet() returns true, so editPerson() and addPerson() can
  // call this without checking for an open editor.
  if (dropSheet(editor_)) Q_EMIT editorChanged();
}

// --- spreadsheet import

void PeopleScreenModel::openImport() {
  // One import at a time, not while the screen is busy, and only with a school selected.
  if (importer_ || busy() || model_.schoolID().empty()) return;
  importer_ = new PeopleImportModel(workspace_, std::string(peopleCollection(kind_)), this);
  connect(importer_.data(), &PeopleImportModel::imported, this, &PeopleScreenModel::load);
  Q_EMIT importerChanged();
}

void PeopleScreenModel::closeImport() {
  // The plain pointer is kept because importer_ is cleared first, which makes the import count as
  // closed while the object still exists.
  PeopleImportModel* importer = importer_.data();
  if (importer == nullptr) return;
  importer_.clear();
  if (importer->isRunning()) {
    // Gone from sight now; it goes once its row has ended (its end reads
    // the table again).
    importer->stopImport();
    // The import deletes itself when it reports its end. The connection to load() made in
    // openImport() still stands, so the table is read again at that moment and not here.
    connect(importer, &PeopleImportModel::imported, importer, &QObject::deleteLater);
  } else {
    importer->deleteLater();
    // An import that is not running will not report an end any more, so the table is read here.
    load();
  }
  Q_EMIT importerChanged();
}

// --- welcome-mail history

void PeopleScreenModel::openHistory(const QString& id) {
  const std::string wanted = id.toStdString();
  const auto index = loadedIndex(wanted);
  if (!index) return;
  historyOpen_ = true;
  historyLoading_ = true;
  historyName_ = toQString(rows_.values()[*index].fullName);
  historyFailure_.clear();
  // The previous person's mails and failure are removed before the signal, so the sheet opens with
  // the new name and no old entries.
  history_.clear();
  Q_EMIT historyChanged();
  // Each opening gets its own number, and closing raises it too. Open one person (1), close (2),
  // open another (3): the first answer still carries 1 and is dropped, so it cannot appear under
  // the second name.
  const int generation = ++historyGeneration_;
  NativeAdminModel* model = &model_;
  // A read only, so it is started on the jobs directly and not through startFramed as the writes
  // are.
  jobs_.run(
      this,
      [model, collection = std::string(peopleCollection(kind_)), wanted](std::stop_token stop) {
        return model->welcomeMailHistory(collection, wanted, stop);
      },
      [this, generation](std::vector<core::JSONValue> mails) {
        if (generation != historyGeneration_ || !historyOpen_) return;
        // A missing member and one that is not text both give an empty string, so an incomplete
        // mail still gets its entry.
        const auto textOf = [](const core::JSONValue& mail, const char* key) {
          const auto* value = mail.member(key);
          return value != nullptr && value->stringValue() != nullptr ? *value->stringValue() : std::string();
        };
        for (const auto& mail : mails) {
          std::string detail;
          // Joins the parts that are present in this fixed order, with the separator only between
          // two of them: status "a", no createdAt and error "b" gives "a · b".
          for (const char* key : {"status", "createdAt", "error"}) {
            const std::string part = textOf(mail, key);
            if (part.empty()) continue;
            if (!detail.empty()) detail += " \u00b7 ";
            detail += part;
          }
          history_.push_back(QVariantMap{{"subject", toQString(textOf(mail, "subject"))}, {"detail", toQString(detail)}});
        }
        historyLoading_ = false;
        Q_EMIT historyChanged();
      },
      [this, generation](std::exception_ptr error) {
        // The same test as for a result, so a late failure of an earlier read does not replace
        // what the sheet shows now.
        if (generation != historyGeneration_ || !historyOpen_) return;
        historyFailure_ = toQString(foundation::nativeErrorMessage(error));
        historyLoading_ = false;
        Q_EMIT historyChanged();
      });
}

void PeopleScreenModel::closeHistory() {
  if (!historyOpen_) return;
  historyOpen_ = false;
  historyLoading_ = false;
  historyFailure_.clear();
  history_.clear();
  // Makes the answer of a read still under way outdated, even if the sheet is opened again before
  // it arrives.
  ++historyGeneration_;
  Q_EMIT historyChanged();
}

}  // namespace corvane::app::admin
