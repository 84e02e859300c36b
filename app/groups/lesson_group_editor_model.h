#pragma once

#include <memory>
#include <optional>
#include <stop_token>
#include <set>
#include <string>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>

#include "corvane/foundation/translation_catalogs.h"
#include "groups/group_records.h"

namespace corvane::app {
class GuiTasks;
}
namespace corvane::workspace {
class WorkerQueue;
}
namespace corvane::backend {
class DocumentDatabase;
}

namespace corvane::groups {

class GroupsModel;

// The lesson-group editor: a new lesson group or an existing one, its
// purpose, name, order and school year, and (school edition) its teachers
// and students. Nothing is written before save(); a failed save keeps
// everything the teacher entered.
class LessonGroupEditorModel final : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool isSchool READ isSchool CONSTANT)
  Q_PROPERTY(bool isNew READ isNew CONSTANT)
  Q_PROPERTY(QString syncedNotice READ syncedNotice CONSTANT)
  Q_PROPERTY(bool synced READ synced CONSTANT)
  Q_PROPERTY(QString purpose READ purpose WRITE choosePurpose NOTIFY changed)
  Q_PROPERTY(bool purposePending READ purposePending NOTIFY changed)
  Q_PROPERTY(QString title READ title NOTIFY changed)
  Q_PROPERTY(QString name READ name WRITE setName NOTIFY changed)
  Q_PROPERTY(int order READ order WRITE setOrder NOTIFY changed)
  Q_PROPERTY(QString schoolYear READ schoolYear WRITE setSchoolYear NOTIFY changed)
  Q_PROPERTY(bool loginCode READ loginCode WRITE setLoginCode NOTIFY changed)
  Q_PROPERTY(QVariantList teachers READ teacherRows NOTIFY changed)
  Q_PROPERTY(bool teachersMissing READ teachersMissing NOTIFY changed)
  Q_PROPERTY(QVariantList homeGroups READ homeGroupRows NOTIFY changed)
  Q_PROPERTY(QString homeGroup READ homeGroup WRITE setHomeGroup NOTIFY changed)
  Q_PROPERTY(QVariantList homeGroupStudents READ homeGroupStudentRows NOTIFY changed)
  Q_PROPERTY(bool homeGroupFullySelected READ homeGroupFullySelected NOTIFY changed)
  Q_PROPERTY(QVariantList selectedStudents READ selectedStudentRows NOTIFY changed)
  Q_PROPERTY(QString studentsHeader READ studentsHeader NOTIFY changed)
  Q_PROPERTY(bool loading READ loading NOTIFY changed)
  Q_PROPERTY(bool loadFailed READ loadFailed NOTIFY changed)
  Q_PROPERTY(bool saving READ saving NOTIFY changed)
  Q_PROPERTY(QString error READ error NOTIFY changed)
  Q_PROPERTY(bool saveDisabled READ saveDisabled NOTIFY changed)
  // Whether a choice differs from what the editor opened (and loaded) with.
  Q_PROPERTY(bool dirty READ dirty NOTIFY changed)

 public:
  struct Person {
    std::string id;
    std::string name;
    friend bool operator==(const Person&, const Person&) = default;
  };
  enum class Purpose { students, loginCode };

  // Runs on the GUI thread; `now` fixes today's school year and the id.
  LessonGroupEditorModel(GroupsModel* groups, std::optional<GroupEntry> existing, QObject* parent = nullptr);
  ~LessonGroupEditorModel() override;

  const std::string& id() const noexcept { return id_; }
  bool isSchool() const noexcept { return isSchool_; }
  bool isNew() const noexcept { return !existing_; }
  bool synced() const noexcept { return syncSource_.has_value(); }
  QString syncedNotice() const;
  QString purpose() const;
  void choosePurpose(const QString& purpose);
  bool purposePending() const { return isSchool_ && !existing_ && !purpose_; }
  QString title() const;
  QString name() const { return QString::fromStdString(name_); }
  void setName(const QString& name);
  int order() const noexcept { return order_; }
  void setOrder(int order);
  QString schoolYear() const { return QString::fromStdString(schoolYear_); }
  void setSchoolYear(const QString& year);
  bool loginCode() const noexcept { return loginCode_; }
  void setLoginCode(bool on);
  const std::set<std::string>& teacherIDs() const noexcept { return teacherIDs_; }
  QVariantList teacherRows() const;
  bool teachersMissing() const { return teacherIDs_.empty(); }
  QVariantList homeGroupRows() const;
  QString homeGroup() const { return QString::fromStdString(homeGroup_.value_or("")); }
  void setHomeGroup(const QString& id);
  QVariantList homeGroupStudentRows() const;
  bool homeGroupFullySelected() const;
  const std::vector<Person>& selectedStudents() const noexcept { return selectedStudents_; }
  QVariantList selectedStudentRows() const;
  QString studentsHeader() const;
  bool loading() const noexcept { return loading_; }
  bool loadFailed() const noexcept { return loadFailed_; }
  bool saving() const noexcept { return saving_; }
  QString error() const { return error_; }
  bool saveDisabled() const;
  std::optional<std::string> schoolID() const;

  Q_INVOKABLE void load();
  Q_INVOKABLE void setTeacher(const QString& id, bool on);
  Q_INVOKABLE void setStudent(const QString& id, const QString& name, bool selected);
  Q_INVOKABLE void toggleAllHomeGroupStudents();
  // Writes the record; `saved` follows a successful write.
  Q_INVOKABLE void save();
  Q_INVOKABLE void cancel();
  bool dirty() const;

  // The school year of a moment: "2024/2025" until July, then the next one.
  static std::string currentSchoolYear(int year, int month);
  static std::string personDisplayName(const Record& data);
  // Reads records by id in slices of at most 30 (blocking).
  static std::vector<Record> fetchDocuments(backend::DocumentDatabase& db, const std::string& collection,
                                            const std::vector<std::string>& ids, std::stop_token stop = {});

 Q_SIGNALS:
  void changed();
  void saved();

 private:
  // What the user chooses in the editor, for dirty.
  struct Choices {
    std::optional<Purpose> purpose;
    int order = 0;
    std::string name;
    std::string schoolYear;
    bool loginCode = false;
    std::set<std::string> teachers;
    std::vector<std::string> students;
    friend bool operator==(const Choices&, const Choices&) = default;
  };
  Choices choices() const;

  void touch();
  void loadHomeGroupStudents();
  QString say(std::string_view key, const foundation::TextParams& params = {}) const;

  // The dashboard's model, this model's parent: it outlives this one.
  GroupsModel& groups_;
  std::optional<GroupEntry> existing_;
  std::string id_;
  bool isSchool_ = true;
  std::optional<std::string> syncSource_;
  std::optional<Purpose> purpose_;
  int order_ = 0;
  std::string name_;
  std::string schoolYear_;
  bool loginCode_ = false;
  std::set<std::string> teacherIDs_;
  std::vector<Person> teachers_;
  std::vector<Person> homeGroups_;
  std::optional<std::string> homeGroup_;
  std::vector<Person> homeGroupStudents_;
  std::vector<Person> selectedStudents_;
  std::vector<std::string> unloadedStudentIDs_;
  bool loading_ = false;
  bool loadFailed_ = false;
  bool saving_ = false;
  QString error_;
  Choices opened_;  // as opened, with the students the load found
  std::unique_ptr<app::GuiTasks> gui_;
  std::unique_ptr<workspace::WorkerQueue> worker_;  // last: joined first
};

}  // namespace corvane::groups
