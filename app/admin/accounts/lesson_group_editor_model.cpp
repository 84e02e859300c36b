/*
 * Keeps an editable copy of one lesson group's fields, filled from the stored record, and turns it
 * into a single write. The stored record stays as it was when the sheet opened; setters change
 * only the copy and emit changed(), after which the view reads the properties again. The people to
 * choose from are loaded as a job on jobs_, and the choices themselves are held apart from that
 * list as sets of ids. Saving passes through valid() and deleting through canDelete(); both end in
 * write(), which hands the job copies of the values rather than the form.
 */
#include "admin/accounts/lesson_group_editor_model.h"

#include <QDate>

#include "admin/accounts/lesson_groups.h"
#include "admin/model/native_admin_model.h"
#include "admin/model/record_fields.h"
#include "admin/shell/admin_screen_support.h"
#include "admin/shell/admin_texts.h"
#include "admin/values/admin_values.h"
#include "corvane/foundation/file_failure.h"
#include "ui/qt_conversions.h"

namespace corvane::app::admin {
namespace {

using backend::DocumentValue;

// Reduces the references under `key` to bare ids: the path "leerlingen/ab12" gives "ab12", a path
// without a slash is taken whole. A missing field or one that is not a list gives an empty set,
// and entries that are not references are skipped.
std::set<std::string> memberIDs(const backend::DocumentData& data, const char* key) {
  std::set<std::string> ids;
  const auto* list = valueAt(data, key);
  if (list == nullptr || list->arrayValue() == nullptr) return ids;
  for (const auto& item : *list->arrayValue())
    if (const auto* reference = item.referenceValue()) {
      const auto slash = reference->path.rfind('/');
      ids.insert(slash == std::string::npos ? reference->path : reference->path.substr(slash + 1));
    }
  return ids;
}

// Missing or non-text fields count as empty, so the name falls back in steps: name parts, then
// "naam", then the record's id.
std::string personName(const AdminManagedRecord& person) {
  const auto text = [&](const char* key) {
    const auto* value = valueAt(person.data, key);
    return value && value->stringValue() ? *value->stringValue() : std::string();
  };
  std::string name = adminPersonFullName(text("voornaam"), text("tussenvoegsel"), text("achternaam"));
  // Without name parts the full name is a lone blank: the record's "naam".
  if (name.find_first_not_of(' ') == std::string::npos) name = text("naam");
  return name.empty() ? person.id : name;
}

}  // namespace

LessonGroupEditorModel::LessonGroupEditorModel(NativeAdminModel& model, const AdminTexts& texts,
                                               AdminManagedRecord record, int nextOrder, QObject* parent)
    : AdminScreenState(parent), model_(model), texts_(texts), record_(std::move(record)) {
  // Fields that are missing or of another type keep a default, so an empty record (a new group)
  // passes through the same code as a stored one.
  const auto& data = record_.data;
  if (const auto* value = valueAt(data, "naam"); value && value->stringValue()) name_ = toQString(*value->stringValue());
  if (const auto* value = valueAt(data, "schooljaar"); value && value->stringValue()) {
    year_ = toQString(*value->stringValue());
  } else {
    const QDate today = QDate::currentDate();
    year_ = toQString(schoolYearLabel(today.year(), today.month()));
  }
  const auto* order = valueAt(data, "order");
  // The stored number loses any fraction in the cast; `nextOrder` counts only when there is no
  // number.
  order_ = order && order->numberValue() ? static_cast<int>(*order->numberValue()) : nextOrder;
  if (const auto* code = valueAt(data, "inlogcode"); code && code->boolValue()) loginCode_ = *code->boolValue();
  if (const auto* meta = valueAt(data, "_fl_meta_")) {
    const auto* status = meta->member("status");
    // Only the exact text "draft" unpublishes; a record without a status shows as published.
    published_ = !(status && status->stringValue() && *status->stringValue() == "draft");
  }
  // Ids are taken over without checking them against the loaded people, so members who are no
  // longer listed stay chosen and are sent again on a save.
  teachers_ = memberIDs(data, "medewerkers");
  students_ = memberIDs(data, "leerlingen");
  // A new group starts with its teacher when a teacher makes it.
  if (isNew() && !model_.ownTeacherID().empty()) teachers_ = {model_.ownTeacherID()};
  busy_ = model_.busy();
  loadPeople();
}

void LessonGroupEditorModel::loadPeople() {
  // loading_ starts true, so the constructor's call gets through. After a success this returns
  // early; after a failure the kept error text lets a retry pass.
  if (!loading_ && loadError_.isEmpty()) return;
  loading_ = true;
  loadError_.clear();
  Q_EMIT changed();
  NativeAdminModel* target = &model_;
  jobs_.run(
      this,
      [target](std::stop_token stop) {
        // Both lists are read in one job and handed over together, so a failure in either leaves
        // people_ as it was.
        People people;
        people.staff = loadLessonGroupPeople(*target, "medewerkers", stop);
        people.pupils = loadLessonGroupPeople(*target, "leerlingen", stop);
        return people;
      },
      [this](People people) {
        people_ = std::move(people);
        loading_ = false;
        Q_EMIT changed();
      },
      [this](std::exception_ptr error) {
        loadError_ = toQString(foundation::nativeErrorMessage(error));
        loading_ = false;
        Q_EMIT changed();
      });
}

LessonGroupEditorModel::~LessonGroupEditorModel() = default;

bool LessonGroupEditorModel::synced() const { return lessonGroupSynced(record_); }

QString LessonGroupEditorModel::title() const {
  return isNew() ? toQString(texts_.text("BEWERK_LESGROEP_DIALOG.TITLE_NEW")) : recordName();
}

QString LessonGroupEditorModel::recordName() const { return toQString(lessonGroupName(record_)); }

QString LessonGroupEditorModel::syncedNote() const {
  if (!synced()) return {};
  // synced() lets only "eduv" and "somtoday" through, so whatever is not "eduv" here is Somtoday.
  const auto* origin = valueAt(record_.data, "oorsprong");
  const bool eduv = origin && origin->stringValue() && *origin->stringValue() == "eduv";
  return toQString(texts_.text("BEWERK_LESGROEP_DIALOG.SYNCED", {{"source", eduv ? "Edu-V" : "Somtoday"}}));
}

void LessonGroupEditorModel::setPurpose(const QString& value) {
  // Unknown texts are ignored, but an empty one is accepted and makes a new group invalid again.
  // Students cleared by "code" do not return when the purpose goes back to "students".
  if (!isNew() || value == purpose_ || (!value.isEmpty() && value != "students" && value != "code")) return;
  purpose_ = value;
  loginCode_ = value == "code";
  if (loginCode_) students_.clear();
  Q_EMIT changed();
}

void LessonGroupEditorModel::setSearch(const QString& value) {
  if (value == search_) return;
  search_ = value;
  Q_EMIT changed();
}

void LessonGroupEditorModel::followModel() {
  // busy_ is a copy of the model's flag, compared here so that changed() goes out only when it
  // really flips.
  const bool busy = model_.busy();
  if (busy == busy_) return;
  busy_ = busy;
  Q_EMIT changed();
}

void LessonGroupEditorModel::setName(const QString& value) {
  // A synced group refuses the change here, and write() leaves the field out as well; both must
  // agree with the checks in saveLessonGroup.
  if (value == name_ || synced()) return;
  name_ = value;
  Q_EMIT changed();
}
void LessonGroupEditorModel::setSchoolYear(const QString& value) {
  if (value == year_ || synced()) return;
  year_ = value;
  Q_EMIT changed();
}
void LessonGroupEditorModel::setOrder(int value) {
  // Takes any number, also one out of range; valid() then holds back the save.
  if (value == order_) return;
  order_ = value;
  Q_EMIT changed();
}
void LessonGroupEditorModel::setLoginCode(bool value) {
  if (value == loginCode_) return;
  loginCode_ = value;
  Q_EMIT changed();
}
void LessonGroupEditorModel::setPublished(bool value) {
  if (value == published_) return;
  published_ = value;
  Q_EMIT changed();
}

QVariantList LessonGroupEditorModel::people(const std::vector<AdminManagedRecord>& records,
                                            const std::set<std::string>& chosen) const {
  QVariantList out;
  for (const auto& person : records)
    out.push_back(QVariantMap{{"id", toQString(person.id)}, {"name", toQString(personName(person))}, {"selected", chosen.contains(person.id)}});
  return out;
}

QVariantList LessonGroupEditorModel::teachers() const { return people(people_.staff, teachers_); }
QVariantList LessonGroupEditorModel::students() const {
  std::vector<AdminManagedRecord> found;
  const std::string query = search_.toStdString();
  // The search matches the same name the row shows. It narrows only the rows; students_ keeps the
  // hidden choices.
  for (const auto& person : people_.pupils)
    if (adminQueryMatches(query, {personName(person)})) found.push_back(person);
  return people(found, students_);
}

void LessonGroupEditorModel::setTeacher(const QString& id, bool on) {
  if (synced()) return;
  // insert() reports false for an id already present and erase() returns 0 for one that is absent:
  // in both cases nothing changed and no signal is sent.
  if (on ? !teachers_.insert(id.toStdString()).second : teachers_.erase(id.toStdString()) == 0) return;
  Q_EMIT changed();
}

void LessonGroupEditorModel::setStudent(const QString& id, bool on) {
  if (synced() || (on && purpose_ == "code")) return;
  if (on ? !students_.insert(id.toStdString()).second : students_.erase(id.toStdString()) == 0) return;
  Q_EMIT changed();
}

bool LessonGroupEditorModel::valid() const {
  if (loading_ || !loadError_.isEmpty()) return false;
  // The length counts QString characters: "2024/2025" has exactly 9 and passes, "2024/25" has 7
  // and does not. Synced groups skip this line because these fields are not written for them.
  if (!synced() && (name_.trimmed().isEmpty() || year_.size() < 9 || teachers_.empty())) return false;
  if (isNew() && purpose_.isEmpty()) return false;
  return order_ >= 0 && order_ <= 1'000'000;
}

void LessonGroupEditorModel::save() {
  if (!valid()) return;
  write(false);
}

bool LessonGroupEditorModel::canDelete() const { return !isNew() && model_.canManageLessonGroup("delete", &record_); }

void LessonGroupEditorModel::remove() {
  if (!canDelete()) return;
  write(true);
}

void LessonGroupEditorModel::write(bool deletion) {
  // A second call while a write is running does nothing.
  if (saving_) return;
  LessonGroupValues values;
  values.order = order_;
  values.loginCode = loginCode_;
  values.status = published_ ? "publish" : "draft";
  // For a synced group these values stay unset, which means "leave as stored"; saveLessonGroup
  // throws if even one of them is set, also when it equals the stored value.
  if (!synced()) {
    values.name = name_.toStdString();
    values.schoolYear = year_.toStdString();
    // The sets give each id once and in sorted order, so the members are written in id order, not
    // in the order they were ticked.
    values.teachers = std::vector<std::string>(teachers_.begin(), teachers_.end());
    values.students = std::vector<std::string>(students_.begin(), students_.end());
  }
  startFramedWhile(
      jobs_, this, model_, saving_,
      [record = record_, values, deletion](NativeAdminModel& model, std::stop_token stop) {
        saveLessonGroup(model, record, values, deletion, stop);
      },
      [this] { Q_EMIT changed(); },
      [this](bool written) {
        // Without a completed write the sheet stays open with its values.
        if (written) Q_EMIT done();
      },
      {}, model_.lessonGroupLevel());
}

}  // namespace corvane::app::admin
