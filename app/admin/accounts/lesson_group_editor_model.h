#pragma once

#include <set>
#include <string>
#include <vector>

#include <QObject>
#include <QString>
#include <QVariantList>

#include "admin/model/admin_types.h"
#include "admin/shell/admin_jobs.h"

namespace corvane::app::admin {

class AdminTexts;
class NativeAdminModel;

// The sheet of one lesson group of the selected school: name, school
// year, order, visibility, the login-code flag and its teachers and
// students, chosen from the school's published, active people. A group a
// school system keeps in sync changes only its order, visibility and
// login-code flag. Save and delete run in the administration model's
// operation frame; the sheet closes only after a save that went through.
class LessonGroupEditorModel final : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool isNew READ isNew CONSTANT)
  Q_PROPERTY(bool synced READ synced CONSTANT)
  Q_PROPERTY(QString name READ name WRITE setName NOTIFY changed)
  Q_PROPERTY(QString schoolYear READ schoolYear WRITE setSchoolYear NOTIFY changed)
  Q_PROPERTY(int order READ order WRITE setOrder NOTIFY changed)
  Q_PROPERTY(bool loginCode READ loginCode WRITE setLoginCode NOTIFY changed)
  Q_PROPERTY(bool published READ published WRITE setPublished NOTIFY changed)
  // [{"id", "name", "selected"}] of the school's teachers and students.
  Q_PROPERTY(QVariantList teachers READ teachers NOTIFY changed)
  Q_PROPERTY(QVariantList students READ students NOTIFY changed)
  Q_PROPERTY(bool loading READ loading NOTIFY changed)
  Q_PROPERTY(QString loadError READ loadError NOTIFY changed)
  Q_PROPERTY(bool valid READ valid NOTIFY changed)
  Q_PROPERTY(bool saving READ saving NOTIFY changed)

 public:
  LessonGroupEditorModel(NativeAdminModel& model, const AdminTexts& texts, AdminManagedRecord record, int nextOrder,
                         QObject* parent = nullptr);
  ~LessonGroupEditorModel() override;

  bool isNew() const { return record_.data.empty(); }
  bool synced() const;
  QString name() const { return name_; }
  void setName(const QString& value);
  QString schoolYear() const { return year_; }
  void setSchoolYear(const QString& value);
  int order() const { return order_; }
  void setOrder(int value);
  bool loginCode() const { return loginCode_; }
  void setLoginCode(bool value);
  bool published() const { return published_; }
  void setPublished(bool value);
  QVariantList teachers() const;
  QVariantList students() const;
  bool loading() const { return loading_; }
  QString loadError() const { return loadError_; }
  // A name, a school year of at least 9 characters and a teacher (a synced
  // group keeps its own).
  bool valid() const;
  bool saving() const { return saving_; }

  Q_INVOKABLE void setTeacher(const QString& id, bool on);
  Q_INVOKABLE void setStudent(const QString& id, bool on);
  Q_INVOKABLE void save();
  Q_INVOKABLE void remove();

 Q_SIGNALS:
  void changed();
  // The save or deletion went through: the sheet closes.
  void done();

 private:
  struct People {
    std::vector<AdminManagedRecord> staff;
    std::vector<AdminManagedRecord> pupils;
  };
  void write(bool deletion);
  QVariantList people(const std::vector<AdminManagedRecord>& records, const std::set<std::string>& chosen) const;

  NativeAdminModel& model_;
  const AdminTexts& texts_;
  const AdminManagedRecord record_;
  QString name_;
  QString year_;
  int order_ = 0;
  bool loginCode_ = true;
  bool published_ = true;
  std::set<std::string> teachers_;
  std::set<std::string> students_;
  People people_;
  bool loading_ = true;
  QString loadError_;
  bool saving_ = false;
  // Last member: its threads are joined before the rest goes.
  AdminJobs jobs_;
};

}  // namespace corvane::app::admin
