/*
 * Holds the edited copy of a group between opening the sheet and saving it. Each setter ignores a
 * value equal to the current one and otherwise emits `changed`, the signal that makes bindings
 * read `valid` and `dirty` again. The save hands a copy of the values to saveGroup in a job and
 * emits `saved` only on success.
 */
#include "admin/accounts/group_editor_model.h"

#include "admin/accounts/group_editor.h"
#include "admin/model/native_admin_model.h"
#include "admin/shell/admin_screen_support.h"

namespace corvane::app::admin {

// `opened_` copies `group_`, not the parameter, which has been moved from by then. This relies on
// `group_` being declared before `opened_`.
GroupEditorModel::GroupEditorModel(NativeAdminModel& model, QString title, AdminGroup group, std::int64_t newOrder,
                                   QString schoolYearHint, QObject* parent)
    : QObject(parent),
      model_(model),
      title_(std::move(title)),
      group_(std::move(group)),
      opened_(group_),
      newOrder_(newOrder),
      schoolYearHint_(std::move(schoolYearHint)) {}

void GroupEditorModel::setName(const QString& value) {
  const std::string text = value.toStdString();
  if (text == group_.name) return;
  group_.name = text;
  Q_EMIT changed();
}

void GroupEditorModel::setSchoolYear(const QString& value) {
  const std::string text = value.toStdString();
  if (text == group_.schoolYear) return;
  group_.schoolYear = text;
  Q_EMIT changed();
}

void GroupEditorModel::setOrder(int value) {
  // A new group's order and visibility are fixed by the save, so edits to them are ignored.
  if (isNew() || value == group_.order) return;
  group_.order = value;
  Q_EMIT changed();
}

void GroupEditorModel::setPublished(bool value) {
  if (isNew() || value == group_.published) return;
  group_.published = value;
  Q_EMIT changed();
}

bool GroupEditorModel::valid() const { return groupIsValid(group_) && group_.order >= 0 && group_.order <= 100000; }

void GroupEditorModel::save() {
  if (saving_ || !valid()) return;
  // The job captures copies, so typing during the save does not alter what is written.
  startFramedWhile(
      jobs_, this, model_, saving_,
      [group = group_, order = newOrder_](NativeAdminModel& model, std::stop_token stop) {
        saveGroup(model, group, order, stop);
      },
      [this] { Q_EMIT savingChanged(); },
      [this](bool ok) {
        if (ok) Q_EMIT saved();
      });
}

}  // namespace corvane::app::admin
