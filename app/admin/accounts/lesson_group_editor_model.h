#pragma once

#include <set>
#include <string>
#include <vector>

#include <QObject>
#include <QString>
#include <QVariantList>

#include "admin/model/admin_types.h"
#include "admin/shell/admin_jobs.h"
#include "admin/shell/admin_screen_state.h"

namespace corvane::app::admin {

class AdminTexts;
class NativeAdminModel;

// The sheet of one lesson group of the selected school: name, school
// year, order, visibility, the login-code flag and its teachers and
// students, chosen from the school's published, active people (the
// students found by a search). A new group first names its purpose: a
// group of students, or a login-code group that keeps no students. A group
// a school system keeps in sync changes only its order, visibility and
// login-code flag, and says which system keeps it. Save, delete and close
// each ask first (the view's confirmations); save and delete run in the
// administration model's operation frame, and the sheet closes only after
// one that went through. While the model is busy the form waits.
class LessonGroupEditorModel final : public AdminScreenState {
  Q_OBJECT
  Q_PROPERTY(bool isNew READ isNew CONSTANT)
  Q_PROPERTY(bool synced READ synced CONSTANT)
  // "BEWERK_LESGROEP_DIALOG.TITLE_NEW" for a new group, else its stored
  // name (or id); the save confirmation's title is the stored name or id.
  Q_PROPERTY(QString title READ title CONSTANT)
  Q_PROPERTY(QString recordName READ recordName CONSTANT)
  // Which school system keeps a synced group; empty otherwise.
  Q_PROPERTY(QString syncedNote READ syncedNote CONSTANT)
  // A new group's purpose: "" (not chosen), "students" or "code".
  Q_PROPERTY(QString purpose READ purpose WRITE setPurpose NOTIFY changed)
  // The student search and the number of students chosen (also those the
  // search hides or the school no longer lists).
  Q_PROPERTY(QString search READ search WRITE setSearch NOTIFY changed)
  Q_PROPERTY(int studentCount READ studentCount NOTIFY changed)
  Q_PROPERTY(QString name READ name WRITE setName NOTIFY changed)
  Q_PROPERTY(QString schoolYear READ schoolYear WRITE setSchoolYear NOTIFY changed)
  Q_PROPERTY(int order READ order WRITE setOrder NOTIFY changed)
  Q_PROPERTY(bool loginCode READ loginCode WRITE setLoginCode NOTIFY changed)
  Q_PROPERTY(bool published READ published WRITE setPublished NOTIFY changed)
  // [{"id", "name", "selected"}] of the school's teachers and students.
  Q_PROPERTY(QVariantList teachers READ teachers NOTIFY changed)
  Q_PROPERTY(QVariantList students READ students NOTIFY changed)
  Q_PROPERTY(QString loadError READ loadError NOTIFY changed)
  Q_PROPERTY(bool valid READ valid NOTIFY changed)
  Q_PROPERTY(bool saving READ saving NOTIFY changed)
  // A stored group the user may delete (own-lesson mode asks the role).
  Q_PROPERTY(bool canDelete READ canDelete CONSTANT)

 public:
  LessonGroupEditorModel(NativeAdminModel& model, const AdminTexts& texts, AdminManagedRecord record, int nextOrder,
                         QObject* parent = nullptr);
  ~LessonGroupEditorModel() override;

  bool isNew() const { return record_.data.empty(); }
  bool synced() const;
  QString title() const;
  QString recordName() const;
  QString syncedNote() const;
  QString purpose() const { return purpose_; }
  // Choosing "code" turns the login code on and empties the students; any
  // other purpose turns it off. Only a new group has one.
  void setPurpose(const QString& value);
  QString search() const { return search_; }
  void setSearch(const QString& value);
  int studentCount() const { return static_cast<int>(students_.size()); }
  // The administration model runs an operation (this sheet's or another).
  bool busy() const override { return busy_; }
  // The model's busy flag changed (told by the screen).
  void followModel();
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
  bool loading() const override { return loading_; }
  QString loadError() const { return loadError_; }
  // The people loaded; a name, a school year of at least 9 characters and
  // a teacher (a synced group keeps its own); a new group's purpose; an
  // order of 0 to 1,000,000.
  bool valid() const;
  bool saving() const { return saving_; }
  bool canDelete() const;

  Q_INVOKABLE void setTeacher(const QString& id, bool on);
  Q_INVOKABLE void setStudent(const QString& id, bool on);
  Q_INVOKABLE void save();
  Q_INVOKABLE void remove();
  // Reads the teachers and students to choose from again (after a failure).
  Q_INVOKABLE void loadPeople();

 Q_SIGNALS:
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
  QString purpose_;
  QString search_;
  bool busy_ = false;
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
