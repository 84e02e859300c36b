/*
 * Keeps the lesson groups of the selected school and lends one at a time to an editor sheet.
 * load() fetches them on a job, stores the result and emits changed(); rows() then filters and
 * formats them afresh on each read, so a new search or a new hour needs no fetch. loading_ admits
 * one load at a time, and a school switch noticed meanwhile is kept in reloadPending_ and served
 * when that job ends. Closing the editor loads again, which brings in what was saved.
 */
#include "admin/accounts/lesson_groups_screen_model.h"

#include <chrono>
#include <utility>

#include "admin/accounts/lesson_groups.h"
#include "admin/model/native_admin_model.h"
#include "admin/shell/admin_screen_support.h"
#include "admin/shell/admin_workspace.h"
#include "corvane/foundation/file_failure.h"
#include "ui/qt_conversions.h"

#include <QUuid>

namespace corvane::app::admin {
LessonGroupsScreenModel::LessonGroupsScreenModel(AdminWorkspace& workspace, QObject* parent)
    : AdminScreenState(parent), workspace_(workspace), model_(workspace.model()) {
  // Taken before messagesChanged is connected, so the first signal counts as a switch only when
  // the school really differs.
  school_ = model_.schoolID();
  // A teacher's own groups start with the teacher: the profile's employee id.
  if (model_.ownLessonMode() && model_.session().profile) {
    const auto id = model_.session().profile->find("id");
    if (id != model_.session().profile->end() && id->second.stringValue() && isDocumentID(*id->second.stringValue()))
      model_.setOwnTeacherID(*id->second.stringValue());
  }
  connect(&workspace, &AdminWorkspace::messagesChanged, this, &LessonGroupsScreenModel::modelChanged);
  // The codes change on the hour; the rows are read again every minute.
  minute_.setInterval(60'000);
  // changed() is the notify signal of rows, so each tick makes the view call rows() again with a
  // new time; the server is not asked.
  connect(&minute_, &QTimer::timeout, this, &LessonGroupsScreenModel::changed);
  minute_.start();
  load();
}

LessonGroupsScreenModel::~LessonGroupsScreenModel() = default;

void LessonGroupsScreenModel::modelChanged() {
  // Comes before the school comparison, because the open editor must follow every message, also
  // when the school stayed the same.
  if (editor_) editor_->followModel();
  const std::string school = model_.schoolID();
  if (school == school_) return;
  school_ = school;
  // A load already running read the other school: this one follows it.
  if (loading_) reloadPending_ = true;
  load();
}

QVariantList LessonGroupsScreenModel::rows() const {
  const auto now = std::chrono::system_clock::now();
  const std::string query = query_.toStdString();
  QVariantList out;
  for (const auto& record : records_) {
    if (!lessonGroupMatches(record, query)) continue;
    const auto code = lessonGroupLoginCode(record, now);
    out.push_back(QVariantMap{{"id", toQString(record.id)},
                              {"name", toQString(lessonGroupName(record))},
                              {"schoolYear", toQString(lessonGroupSchoolYear(record))},
                              {"code", code ? toQString(*code) : QString()},
                              {"canEdit", model_.canManageLessonGroup("update", &record)}});
  }
  return out;
}

void LessonGroupsScreenModel::setQuery(const QString& query) {
  if (query == query_) return;
  query_ = query;
  Q_EMIT changed();
}

void LessonGroupsScreenModel::load() {
  if (loading_ || model_.busy()) return;
  loading_ = true;
  error_.clear();
  Q_EMIT changed();
  // The work function gets only this pointer and never touches the screen's members; those change
  // in the two callbacks.
  NativeAdminModel* model = &model_;
  jobs_.run(
      this, [model](std::stop_token stop) { return loadLessonGroups(*model, stop); },
      [this](std::vector<AdminManagedRecord> records) {
        records_ = std::move(records);
        loading_ = false;
        Q_EMIT changed();
        // loading_ must already be false here, or load() would return at its first check. The
        // exchange clears the flag first, so several switches during one load cost one extra load.
        if (std::exchange(reloadPending_, false)) load();
      },
      [this](std::exception_ptr error) {
        error_ = toQString(foundation::nativeErrorMessage(error));
        loading_ = false;
        Q_EMIT changed();
        if (std::exchange(reloadPending_, false)) load();
      });
}

bool LessonGroupsScreenModel::canCreate() const {
  return !loading_ && !model_.busy() && !model_.schoolID().empty() && model_.canManageLessonGroup("create");
}

void LessonGroupsScreenModel::openEditor(AdminManagedRecord record) {
  if (editor_ || loading_ || model_.busy()) return;
  editor_ = new LessonGroupEditorModel(model_, workspace_.texts(), std::move(record),
                                       static_cast<int>(records_.size()), this);
  connect(editor_, &LessonGroupEditorModel::done, this, &LessonGroupsScreenModel::closeEditor);
  Q_EMIT editorChanged();
}

void LessonGroupsScreenModel::openNew() {
  if (!canCreate()) return;
  openEditor(AdminManagedRecord{QUuid::createUuid().toString(QUuid::WithoutBraces).toLower().toStdString(), {}});
}

void LessonGroupsScreenModel::openGroup(const QString& id) {
  // An unknown id or a missing right does nothing. openEditor takes the record by value, so a
  // later load cannot change the data the editor started from.
  for (const auto& record : records_)
    if (record.id == id.toStdString() && model_.canManageLessonGroup("update", &record)) return openEditor(record);
}

void LessonGroupsScreenModel::closeEditor() {
  if (!dropSheet(editor_)) return;
  Q_EMIT editorChanged();
  load();
}

}  // namespace corvane::app::admin
