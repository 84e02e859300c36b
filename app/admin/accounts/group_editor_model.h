#pragma once

#include <cstdint>

#include <QObject>
#include <QString>

#include "admin/model/admin_types.h"
#include "admin/shell/admin_jobs.h"

namespace corvane::app::admin {

class NativeAdminModel;

// The editor of one group over the groups table: the working copy of its
// name, school year and, for a stored group, order and visibility; whether
// Save may run; and the save in the model's operation frame. Nothing is
// written before Save; `saved` is told once a save succeeded, while a
// failed one keeps the sheet open with what was typed and the model's
// error.
class GroupEditorModel final : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool isNew READ isNew CONSTANT)
  Q_PROPERTY(QString title READ title CONSTANT)
  Q_PROPERTY(QString name READ name WRITE setName NOTIFY changed)
  Q_PROPERTY(QString schoolYear READ schoolYear WRITE setSchoolYear NOTIFY changed)
  // The school year of today, shown while the field is empty.
  Q_PROPERTY(QString schoolYearHint READ schoolYearHint CONSTANT)
  Q_PROPERTY(int order READ order WRITE setOrder NOTIFY changed)
  Q_PROPERTY(bool published READ published WRITE setPublished NOTIFY changed)
  Q_PROPERTY(bool valid READ valid NOTIFY changed)
  Q_PROPERTY(bool saving READ saving NOTIFY savingChanged)
  // Whether a value differs from what the editor opened with.
  Q_PROPERTY(bool dirty READ dirty NOTIFY changed)

 public:
  // `newOrder` is the order a new group receives.
  GroupEditorModel(NativeAdminModel& model, QString title, AdminGroup group, std::int64_t newOrder,
                   QString schoolYearHint, QObject* parent);

  bool isNew() const { return group_.id.empty(); }
  QString title() const { return title_; }
  QString name() const { return QString::fromStdString(group_.name); }
  void setName(const QString& value);
  QString schoolYear() const { return QString::fromStdString(group_.schoolYear); }
  void setSchoolYear(const QString& value);
  QString schoolYearHint() const { return schoolYearHint_; }
  int order() const { return static_cast<int>(group_.order); }
  void setOrder(int value);
  bool published() const { return group_.published; }
  void setPublished(bool value);
  bool valid() const;
  bool saving() const { return saving_; }
  bool dirty() const { return group_ != opened_; }
  const AdminGroup& group() const { return group_; }

  // Runs the save when the values are valid and no other operation runs.
  Q_INVOKABLE void save();

 Q_SIGNALS:
  void changed();
  void savingChanged();
  void saved();

 private:
  NativeAdminModel& model_;
  QString title_;
  AdminGroup group_;
  AdminGroup opened_;  // as the editor opened: what dirty compares with
  std::int64_t newOrder_;
  QString schoolYearHint_;
  bool saving_ = false;
  AdminJobs jobs_;
};

}  // namespace corvane::app::admin
