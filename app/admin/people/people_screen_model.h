#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QDate>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include "admin/model/admin_types.h"
#include "admin/people/people_import_model.h"
#include "admin/people/people_operations.h"
#include "admin/people/person_rows.h"
#include "admin/shell/admin_jobs.h"
#include "admin/shell/admin_rows_table_screen.h"
#include "corvane/foundation/translation_catalogs.h"

namespace corvane::app::admin {

// The expiry sheet's days ("yyyy-MM-dd"): `months` calendar months after
// `from` (the last day of a shorter month), and whether a typed day is a
// real one of today (`today`) or later.
QString expiryDayAfter(const QDate& from, int months);
bool expiryDayAcceptable(const QString& day, const QDate& today);

// The editor of one employee or student, over the screen's table: the
// working copy of its values, whether Save may run, and the save in the
// model's operation frame. `saved` is told once a save succeeded; a failed
// save keeps the sheet open with what was typed and the model's error.
// A stored person's editor also sends the welcome mail (to the person as
// stored, not as typed); a stored student's editor says what choosing
// another group does, and keeps the student number as stored.
class PersonEditorModel final : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool isStudent READ isStudent CONSTANT)
  Q_PROPERTY(bool isNew READ isNew CONSTANT)
  Q_PROPERTY(bool hasAccount READ hasAccount CONSTANT)
  Q_PROPERTY(QString title READ title CONSTANT)
  Q_PROPERTY(QString firstName READ firstName WRITE setFirstName NOTIFY changed)
  Q_PROPERTY(QString prefix READ prefix WRITE setPrefix NOTIFY changed)
  Q_PROPERTY(QString lastName READ lastName WRITE setLastName NOTIFY changed)
  Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY changed)
  // "functie"; a QML name of its own, as "function" is a word of the language.
  Q_PROPERTY(QString jobFunction READ function WRITE setFunction NOTIFY changed)
  Q_PROPERTY(bool isTeacher READ isTeacher WRITE setIsTeacher NOTIFY changed)
  Q_PROPERTY(QString accountType READ accountType WRITE setAccountType NOTIFY changed)
  Q_PROPERTY(QString schoolID READ schoolID WRITE setSchoolID NOTIFY changed)
  Q_PROPERTY(QString studentNumber READ studentNumber WRITE setStudentNumber NOTIFY changed)
  Q_PROPERTY(QString groupID READ groupID WRITE setGroupID NOTIFY changed)
  Q_PROPERTY(bool valid READ valid NOTIFY changed)
  Q_PROPERTY(bool saving READ saving NOTIFY savingChanged)
  // Whether a value differs from what the editor opened with.
  Q_PROPERTY(bool dirty READ dirty NOTIFY changed)
  // The teacher toggle's text key: the school edition's or the others'.
  Q_PROPERTY(QString teacherLabelKey READ teacherLabelKey CONSTANT)
  // A stored person whose address, exactly as typed, is one.
  Q_PROPERTY(bool canSendWelcome READ canSendWelcome NOTIFY changed)
  // What saving a stored student with another known group does; empty
  // otherwise.
  Q_PROPERTY(QString moveEffect READ moveEffect NOTIFY changed)
  // On the embedded backend, a stored person may get a password to sign in
  // on this computer; `settingPassword` while it is being set.
  Q_PROPERTY(bool canSetPassword READ canSetPassword CONSTANT)
  Q_PROPERTY(bool settingPassword READ settingPassword NOTIFY savingChanged)
  Q_PROPERTY(int passwordLength READ passwordLength CONSTANT)

 public:
  // The text of a key with its parameters, in the interface language.
  using Texts = std::function<std::string(const std::string&, const foundation::TextParams&)>;

  PersonEditorModel(NativeAdminModel& model, QString title, AdminEmployee employee, QObject* parent);
  // `groups` are the ones the picker offers, in its order.
  PersonEditorModel(NativeAdminModel& model, QString title, AdminStudent student, std::vector<AdminGroup> groups,
                    Texts texts, QObject* parent);

  bool isStudent() const { return student_.has_value(); }
  bool isNew() const { return student_ ? student_->id.empty() : employee_.id.empty(); }
  bool hasAccount() const { return student_ ? student_->hasAccount : employee_.hasAccount; }
  QString title() const { return title_; }
  QString firstName() const;
  void setFirstName(const QString& value);
  QString prefix() const;
  void setPrefix(const QString& value);
  QString lastName() const;
  void setLastName(const QString& value);
  QString email() const;
  void setEmail(const QString& value);
  QString function() const { return QString::fromStdString(employee_.function); }
  void setFunction(const QString& value);
  bool isTeacher() const { return employee_.isTeacher; }
  void setIsTeacher(bool value);
  QString accountType() const { return QString::fromStdString(employee_.accountType); }
  void setAccountType(const QString& value);
  QString schoolID() const;
  void setSchoolID(const QString& value);
  QString studentNumber() const { return student_ ? QString::fromStdString(student_->studentNumber) : QString(); }
  void setStudentNumber(const QString& value);
  QString groupID() const { return student_ ? QString::fromStdString(student_->groupID) : QString(); }
  void setGroupID(const QString& value);
  bool valid() const;
  bool saving() const { return saving_; }
  bool dirty() const { return employee_ != openedEmployee_ || student_ != openedStudent_; }
  QString teacherLabelKey() const;
  bool canSendWelcome() const;
  QString moveEffect() const;

  // Runs the save when the values are valid and no other operation runs.
  Q_INVOKABLE void save();
  // Sends the stored person the welcome mail, when no other operation
  // runs; the outcome is the model's notice or error.
  Q_INVOKABLE void sendWelcomeMail();

  // Whether this editor offers the password (see canSetPassword): set once
  // by the screen after making it.
  void offerLocalPassword(bool offered) { offersPassword_ = offered; }
  bool canSetPassword() const { return offersPassword_ && !isNew(); }
  bool settingPassword() const { return settingPassword_; }
  static int passwordLength() { return static_cast<int>(kLocalPasswordLength); }
  // Sets the person's password through setLocalPassword when allowed and
  // no other operation runs; `passwordSet` is told once it is.
  Q_INVOKABLE void setPassword(const QString& password);

  const AdminEmployee& employee() const { return employee_; }
  const std::optional<AdminStudent>& student() const { return student_; }

 Q_SIGNALS:
  void changed();
  void savingChanged();
  void saved();
  void passwordSet();

 private:
  std::string& text(std::string AdminEmployee::*employeeField, std::string AdminStudent::*studentField);
  const std::string& text(std::string AdminEmployee::*employeeField, std::string AdminStudent::*studentField) const;
  void assign(std::string& slot, const QString& value);

  NativeAdminModel& model_;
  QString title_;
  AdminEmployee employee_;
  std::optional<AdminStudent> student_;
  // As the editor opened (dirty compares with them).
  AdminEmployee openedEmployee_;
  std::optional<AdminStudent> openedStudent_;
  std::optional<std::string> previousGroup_;
  std::vector<AdminGroup> groups_;
  Texts texts_;
  bool saving_ = false;
  bool offersPassword_ = false;
  bool settingPassword_ = false;
  AdminJobs jobs_;
};

// The employees or the students of the selected school in a searchable,
// sortable table with several rows selectable, the row and toolbar actions,
// their confirmations and the expiry and departments sheets. Reads and
// writes run on job threads through the administration model; every write
// runs in the model's operation frame (one at a time, the access guard
// before and after) and the table reads its people again afterwards,
// whatever the outcome.
class PeopleScreenModel final : public AdminRowsTableScreen<PersonRowsModel, PersonSortProxy> {
  Q_OBJECT
  // "employees" or "students".
  Q_PROPERTY(QString kind READ kindName CONSTANT)
  // The group whose students show; "" shows all (students only).
  Q_PROPERTY(QString groupFilter READ groupFilter WRITE setGroupFilter NOTIFY queryChanged)
  Q_PROPERTY(bool noSchool READ noSchool NOTIFY stateChanged)
  // [{"id", "name"}]: the school's groups (students), in load order.
  Q_PROPERTY(QVariantList groups READ groups NOTIFY stateChanged)
  // [{"id", "name"}]: the administrator's schools, and those but the
  // selected one (the assignment's targets).
  Q_PROPERTY(QVariantList schools READ schools NOTIFY stateChanged)
  Q_PROPERTY(QVariantList otherSchools READ otherSchools NOTIFY stateChanged)
  // The board may move employees to another of its schools.
  Q_PROPERTY(bool canAssignSchool READ canAssignSchool NOTIFY stateChanged)
  Q_PROPERTY(QStringList departments READ departments NOTIFY stateChanged)
  // The open confirmation ("delete", "welcome", "assign" or "") and its
  // title and message.
  Q_PROPERTY(QString confirmation READ confirmation NOTIFY dialogsChanged)
  Q_PROPERTY(QString confirmationTitle READ confirmationTitle NOTIFY dialogsChanged)
  Q_PROPERTY(QString confirmationMessage READ confirmationMessage NOTIFY dialogsChanged)
  Q_PROPERTY(QString confirmationButton READ confirmationButton NOTIFY dialogsChanged)
  // The open sheet ("expiry", "departments" or "") and what it shows.
  Q_PROPERTY(QString sheet READ sheet NOTIFY dialogsChanged)
  Q_PROPERTY(QString sheetNames READ sheetNames NOTIFY dialogsChanged)
  Q_PROPERTY(int sheetCount READ sheetCount NOTIFY dialogsChanged)
  // "yyyy-MM-dd": a calendar month after today, the expiry sheet's start.
  Q_PROPERTY(QString proposedExpiry READ proposedExpiry NOTIFY dialogsChanged)
  // The first day the expiry sheet accepts: today ("yyyy-MM-dd").
  Q_PROPERTY(QString firstExpiryDay READ firstExpiryDay NOTIFY dialogsChanged)
  // The welcome mails of one person (a sheet): open, loading, and the
  // entries [{"subject", "detail"}] in the order received.
  Q_PROPERTY(bool historyOpen READ historyOpen NOTIFY historyChanged)
  Q_PROPERTY(bool historyLoading READ historyLoading NOTIFY historyChanged)
  Q_PROPERTY(QString historyName READ historyName NOTIFY historyChanged)
  // The message of a failed history load, shown in the sheet.
  Q_PROPERTY(QString historyFailure READ historyFailure NOTIFY historyChanged)
  Q_PROPERTY(QVariantList history READ history NOTIFY historyChanged)
  // The open editor of one person (a sheet); null when none.
  Q_PROPERTY(QObject* editor READ editor NOTIFY editorChanged)
  // The open spreadsheet import of this kind's people; null when none.
  Q_PROPERTY(QObject* importer READ importer NOTIFY importerChanged)

 public:
  PeopleScreenModel(AdminWorkspace& workspace, PeopleKind kind, QObject* parent = nullptr);
  ~PeopleScreenModel() override;

  QString kindName() const { return kind_ == PeopleKind::employees ? "employees" : "students"; }
  PeopleKind kind() const { return kind_; }
  QString groupFilter() const { return groupFilter_; }
  void setGroupFilter(const QString& group);
  bool noSchool() const;
  bool showsEmpty() const override;
  QVariantList groups() const;
  QVariantList schools() const;
  QVariantList otherSchools() const;
  bool canAssignSchool() const;
  QStringList departments() const;
  QString confirmation() const;
  QString confirmationTitle() const;
  QString confirmationMessage() const;
  QString confirmationButton() const;
  QString sheet() const;
  QString sheetNames() const;
  int sheetCount() const;
  QString proposedExpiry() const;

  // Reads the people again (the refresh, Ctrl+R). The access column does
  // not sort.
  void load() override;
  // Double-click or Return on a shown row: the one id to edit, or "".
  Q_INVOKABLE QString primaryFor(int row) const;
  // The write of an action on the loaded people of `ids` (see
  // applyBulkAction); then the table reads again.
  Q_INVOKABLE void applyAction(const QStringList& ids, const QString& action, const QString& value);
  Q_INVOKABLE void askDelete(const QStringList& ids) override;
  // The Delete key: the confirmation for the selection.
  Q_INVOKABLE void askDeleteSelection() override;
  Q_INVOKABLE void askWelcome(const QStringList& ids);
  Q_INVOKABLE void askAssign(const QStringList& ids, const QString& school);
  Q_INVOKABLE void confirm();
  Q_INVOKABLE void cancelConfirmation();
  Q_INVOKABLE void openExpiry(const QStringList& ids);
  Q_INVOKABLE void openDepartments(const QStringList& ids);
  // The day `months` calendar months from today ("yyyy-MM-dd"; the last day
  // of a shorter month), and whether a typed day is one the expiry sheet
  // takes: a real day written yyyy-MM-dd, today or later.
  Q_INVOKABLE QString expiryInMonths(int months) const;
  Q_INVOKABLE bool expiryAcceptable(const QString& day) const;
  QString firstExpiryDay() const;
  // The expiry sheet's day (refused, with the sheet left open, unless
  // acceptable: an emptied field never clears the expiry), or the chosen
  // departments in the order of `departments` (none chosen: nothing).
  Q_INVOKABLE void applyExpiry(const QString& day);
  Q_INVOKABLE void applyDepartments(const QStringList& chosen);
  Q_INVOKABLE void closeSheet();
  // The welcome-mail history of one loaded person, and its close.
  Q_INVOKABLE void openHistory(const QString& id);
  Q_INVOKABLE void closeHistory();
  bool historyOpen() const { return historyOpen_; }
  bool historyLoading() const { return historyLoading_; }
  QString historyName() const { return historyName_; }
  QString historyFailure() const { return historyFailure_; }
  QVariantList history() const { return history_; }
  // The editor of a loaded person, of a new one (Ctrl+Shift+N), its close.
  Q_INVOKABLE void editPerson(const QString& id);
  Q_INVOKABLE void addPerson();
  Q_INVOKABLE void closeEditor();
  QObject* editor() const { return editor_.data(); }
  // The import of a file of this kind's people, and its close (at once; a
  // running import is stopped before its next row, the rows done stay).
  // The table reads again after every import and every close.
  Q_INVOKABLE void openImport();
  Q_INVOKABLE void closeImport();
  QObject* importer() const { return importer_.data(); }
  PeopleImportModel* importModel() const { return importer_.data(); }
  PersonEditorModel* editorModel() const { return editor_.data(); }

 Q_SIGNALS:
  void dialogsChanged();
  void editorChanged();
  void importerChanged();
  void historyChanged();

 private:
  struct Loaded {
    std::vector<AdminManagedRecord> people;
    std::optional<std::vector<AdminGroup>> groups;
    std::optional<std::vector<std::string>> departments;
    std::optional<std::string> failure;
  };
  int idRole() const override { return PersonRowsModel::personIdRole; }
  bool sorts(int column) const override;
  void applySort() override;
  std::string text(const std::string& key, const foundation::TextParams& params = {}) const;
  std::string staffKey(std::string_view key) const;
  // The index among the loaded rows of the person `id`; none when not loaded.
  std::optional<std::size_t> loadedIndex(const std::string& id) const;
  void sendWelcome(std::vector<std::string> ids);
  PersonEditorModel::Texts editorTexts() const;
  void clearMessages();

  const PeopleKind kind_;
  QString groupFilter_;
  std::vector<std::string> departments_;
  // The open confirmation or sheet and the ids it is for.
  std::string confirmation_;
  std::string sheet_;
  std::set<std::string> pendingIDs_;
  std::string pendingSchool_;
  QPointer<PersonEditorModel> editor_;
  QPointer<PeopleImportModel> importer_;
  bool historyOpen_ = false;
  bool historyLoading_ = false;
  QString historyName_;
  QString historyFailure_;
  QVariantList history_;
  int historyGeneration_ = 0;
  // Last member: its threads are joined before the rest goes.
  AdminJobs jobs_;
};

}  // namespace corvane::app::admin
