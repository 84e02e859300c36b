#pragma once

#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include "corvane/backend/listener_registration.h"
#include "corvane/core/json_value.h"
#include "groups/group_policy.h"
#include "corvane/foundation/translation_catalogs.h"
#include "groups/group_records.h"

namespace corvane::app {
class GuiTasks;
}
namespace corvane::workspace {
class WorkerQueue;
}
namespace corvane::chatmodel {
struct NativeChatMessage;
}

namespace corvane::groups {

class GroupsModel;

// One student of the page, with the AI policy the teacher set for them.
struct StudentRow {
  std::string id;
  std::string firstName;
  std::string lastName;
  std::string email;
  bool hasAccount = false;
  TeacherPolicyForm policy;

  static std::optional<StudentRow> from(const Record& data);
  std::string displayName() const;
  friend bool operator==(const StudentRow& a, const StudentRow& b) { return a.id == b.id && a.policy == b.policy; }
};

// The student or account whose chat history the teacher opens: a student
// row (whose account is found by its e-mail address) or the id of an
// account, and the name the history sheet shows.
struct HistoryTarget {
  std::string id;
  std::string name;
  std::optional<StudentRow> student;
  std::optional<std::string> accountID;
  friend bool operator==(const HistoryTarget&, const HistoryTarget&) = default;
};

struct ChatSummary;
class StudentHistoryModel;

// An account of a login-code lesson group without a student record.
struct AnonymousAccount {
  std::string id;
  std::string displayName;
  std::string email;
  friend bool operator==(const AnonymousAccount&, const AnonymousAccount&) = default;
};

struct SharedLesson {
  std::string id;
  std::string name;
  std::string model;
  friend bool operator==(const SharedLesson&, const SharedLesson&) = default;
};

struct WeeklyReportRow {
  std::string id;
  std::optional<Moment> start;
  std::optional<Moment> end;
  int conversations = 0;
  int guided = 0;
  int alerts = 0;
  int activeStudents = 0;
  std::vector<std::string> topics;
  static std::optional<WeeklyReportRow> from(const core::JSONValue& data);
  friend bool operator==(const WeeklyReportRow&, const WeeklyReportRow&) = default;
};

struct GroupChatRow {
  std::string id;
  std::string name;
  std::string activity;
  bool archived = false;
  static std::optional<GroupChatRow> from(const core::JSONValue& data);
  friend bool operator==(const GroupChatRow&, const GroupChatRow&) = default;
};

// The page of one group: its students, the AI access of the group (the
// temporary session, its restrictions and planned windows), the teacher's
// AI policy of the group or one student, the lessons shared with it, its
// weekly reports and its group chats. Every change goes through the
// backend's "manageAiAccess"; the model shows the stored answer, or the
// failure in `error`, and keeps what the teacher entered when a save fails.
class GroupDetailModel final : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString name READ name CONSTANT)
  Q_PROPERTY(QString key READ key CONSTANT)
  Q_PROPERTY(QString entryId READ entryId CONSTANT)
  Q_PROPERTY(bool lesson READ lesson CONSTANT)
  Q_PROPERTY(bool hasLoginCode READ hasLoginCode CONSTANT)
  Q_PROPERTY(bool canEdit READ canEdit CONSTANT)
  Q_PROPERTY(QVariantList tabs READ tabs CONSTANT)
  Q_PROPERTY(bool canViewHistory READ canViewHistory CONSTANT)
  Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
  Q_PROPERTY(QVariantList students READ studentRows NOTIFY changed)
  Q_PROPERTY(QVariantList accounts READ accountRows NOTIFY changed)
  Q_PROPERTY(bool showsAccounts READ showsAccounts CONSTANT)
  // The students table's order: a column ("firstName", "lastName",
  // "email") and its direction.
  Q_PROPERTY(QString studentSortKey READ studentSortKey NOTIFY changed)
  Q_PROPERTY(bool studentSortAscending READ studentSortAscending NOTIFY changed)
  Q_PROPERTY(bool loading READ loading NOTIFY changed)
  Q_PROPERTY(bool busy READ busy NOTIFY changed)
  Q_PROPERTY(QString error READ error NOTIFY changed)
  Q_PROPERTY(QString notice READ notice NOTIFY changed)
  // Bumped on every change, so bindings on the readers below re-read.
  Q_PROPERTY(int revision READ revision NOTIFY changed)
  Q_PROPERTY(QVariantMap sessionForm READ sessionFormMap NOTIFY changed)
  Q_PROPERTY(QString policyTarget READ policyTarget WRITE setPolicyTarget NOTIFY changed)
  Q_PROPERTY(QVariantList policyTargets READ policyTargets NOTIFY changed)
  Q_PROPERTY(QVariantMap policyForm READ policyFormMap NOTIFY changed)
  Q_PROPERTY(bool policyUnsaved READ policyUnsaved NOTIFY changed)
  // The policy form's unsaved changes, as UnsavedEdits reads them (quitting,
  // signing out and choosing another group ask first).
  Q_PROPERTY(bool dirty READ policyUnsaved NOTIFY changed)
  Q_PROPERTY(bool policyStoredConfigured READ policyStoredConfigured NOTIFY changed)
  Q_PROPERTY(QString policyCountText READ policyCountText NOTIFY changed)
  Q_PROPERTY(QVariantList lessons READ lessonRows NOTIFY changed)
  Q_PROPERTY(QString lessonCountText READ lessonCountText NOTIFY changed)
  Q_PROPERTY(QVariantList reports READ reportRows NOTIFY changed)
  Q_PROPERTY(bool reportsLoading READ reportsLoading NOTIFY changed)
  Q_PROPERTY(bool reportsFailed READ reportsFailed NOTIFY changed)
  Q_PROPERTY(QVariantList chats READ chatRows NOTIFY changed)
  Q_PROPERTY(bool chatsFailed READ chatsFailed NOTIFY changed)
  Q_PROPERTY(bool canCreateChat READ canCreateChat NOTIFY changed)
  Q_PROPERTY(bool creatingChat READ creatingChat NOTIFY changed)
  // The window being planned on the access tab, as local "yyyy-MM-dd HH:mm".
  Q_PROPERTY(QString windowStart READ windowStart WRITE setWindowStart NOTIFY changed)
  Q_PROPERTY(QString windowEnd READ windowEnd WRITE setWindowEnd NOTIFY changed)
  Q_PROPERTY(bool canAddWindow READ canAddWindow NOTIFY changed)
  // The students table's selected rows, and the history sheet while it is
  // open (null otherwise).
  Q_PROPERTY(QStringList studentSelection READ studentSelection NOTIFY changed)
  Q_PROPERTY(QObject* history READ historyObject NOTIFY historyChanged)

 public:
  GroupDetailModel(GroupEntry entry, GroupsModel* groups, QObject* parent = nullptr);
  ~GroupDetailModel() override;

  const GroupEntry& entry() const noexcept { return entry_; }
  QString name() const;
  QString key() const;
  QString entryId() const { return QString::fromStdString(entry_.group.id); }
  bool lesson() const { return entry_.group.kind == TeacherGroup::Kind::lesson; }
  bool hasLoginCode() const { return entry_.group.hasLoginCode; }
  bool canEdit() const;
  bool school() const;
  QVariantList tabs() const;
  bool canViewHistory() const;
  QString subtitle() const;
  bool showsAccounts() const { return lesson() && hasLoginCode(); }
  const std::vector<StudentRow>& students() const noexcept { return students_; }
  const std::vector<AnonymousAccount>& accounts() const noexcept { return accounts_; }
  QVariantList studentRows() const;
  QString studentSortKey() const { return QString::fromStdString(studentSortKey_); }
  bool studentSortAscending() const noexcept { return studentSortAscending_; }
  // A click on a column header: that column first, a second click on the
  // same column reverses it.
  Q_INVOKABLE void sortStudents(const QString& key);
  QVariantList accountRows() const;
  bool loading() const noexcept { return loading_; }
  bool busy() const noexcept { return busy_; }
  QString error() const { return error_; }
  QString notice() const { return notice_; }
  int revision() const noexcept { return revision_; }
  const GroupAccessContext& accessContext() const noexcept { return accessContext_; }
  const TeacherPolicyForm& sessionForm() const noexcept { return sessionForm_; }
  QVariantMap sessionFormMap() const;
  QString policyTarget() const { return QString::fromStdString(policyTarget_); }
  void setPolicyTarget(const QString& target);
  QVariantList policyTargets() const;
  const TeacherPolicyForm& policyForm() const noexcept { return policyForm_; }
  QVariantMap policyFormMap() const;
  bool policyUnsaved() const { return policyForm_ != storedPolicy(policyTarget_); }
  bool policyStoredConfigured() const { return storedPolicy(policyTarget_).configured(); }
  QString policyCountText() const;
  TeacherPolicyForm storedPolicy(const std::string& target) const;
  int configuredPolicyCount() const;
  const std::vector<SharedLesson>& lessons() const noexcept { return lessons_; }
  QVariantList lessonRows() const;
  QString lessonCountText() const;
  QVariantList reportRows() const;
  bool reportsLoading() const noexcept { return reportsLoading_; }
  bool reportsFailed() const noexcept { return reportsFailed_; }
  const std::vector<GroupChatRow>& chats() const noexcept { return chats_; }
  QVariantList chatRows() const;
  bool chatsFailed() const noexcept { return chatsFailed_; }
  bool canCreateChat() const noexcept { return canCreateChat_; }
  bool creatingChat() const noexcept { return creatingChat_; }

  // Students, accounts, then (school edition) policies, lessons, reports
  // and chats.
  Q_INVOKABLE void load();
  Q_INVOKABLE void stopListening();
  bool listening() const noexcept { return lessonListener_ != nullptr; }

  // The access tab at this moment: {status, icon, remaining, temporary,
  // running, restrictions, planned, windows: [{id, label}]}.
  Q_INVOKABLE QVariantMap accessState() const;
  Q_INVOKABLE void setSessionField(const QString& field, const QVariant& value);
  Q_INVOKABLE void setAccessDuration(int minutes);
  Q_INVOKABLE void stopAccess();
  Q_INVOKABLE void scheduleAccessWindow(const QDateTime& start, const QDateTime& end);
  Q_INVOKABLE void removeAccessWindow(const QString& id);
  // The planned window starts one hour from now and ends an hour later.
  Q_INVOKABLE void resetWindow();
  Q_INVOKABLE void addWindow();
  QString windowStart() const;
  QString windowEnd() const;
  void setWindowStart(const QString& text);
  void setWindowEnd(const QString& text);
  bool canAddWindow() const { return windowStart_.isValid() && windowEnd_.isValid() && windowStart_ < windowEnd_; }
  void applyAccessAction(core::JSONValue action);

  Q_INVOKABLE void setPolicyField(const QString& field, const QVariant& value);
  Q_INVOKABLE void savePolicy();
  Q_INVOKABLE void removePolicy();
  void updatePolicy(const TeacherPolicyForm& form);

  Q_INVOKABLE QString accessCode() const;
  Q_INVOKABLE void copyAccessCode();
  Q_INVOKABLE void copyEmail(const QString& studentID);

  Q_INVOKABLE void hideLesson(const QString& id);
  Q_INVOKABLE void loadReports();
  Q_INVOKABLE void loadChats();
  // A new chat for this group: a non-blank name within the group chats'
  // limit, one creation at a time; a retry of the same name and activity
  // after a failure keeps its request id.
  Q_INVOKABLE bool canCreateChatNamed(const QString& name) const;
  Q_INVOKABLE void createChat(const QString& name, const QString& activity);
  // The group's name in group chats: its id, "lesgroepen/<id>" for a lesson group.
  std::string chatKey() const;

  // The students table's selection: a plain click selects one row, an
  // extending one (Ctrl) adds or removes it, a range one (Shift) selects the
  // rows from the last clicked row to this one in the table's order.
  QStringList studentSelection() const;
  Q_INVOKABLE void selectStudent(const QString& id, bool extend);
  Q_INVOKABLE void selectStudentRange(const QString& id);
  // The table's row menu for the selected rows (or the clicked row when it
  // is not among them): [{action: "history"|"copyEmail", text}], empty for
  // several rows.
  Q_INVOKABLE QVariantList studentMenu(const QString& clickedID) const;
  // A double-click: the history of the first of `ids` when that student
  // has an account and the teacher may see histories; nothing otherwise.
  Q_INVOKABLE void openSelectedHistory(const QStringList& ids);
  // The history button of a student row or of an account row.
  Q_INVOKABLE void openStudentHistory(const QString& studentID);
  Q_INVOKABLE void openAccountHistory(const QString& accountID);
  void showHistory(HistoryTarget target);
  Q_INVOKABLE void closeHistory();
  StudentHistoryModel* history() const;
  QObject* historyObject() const;

  // The reads of the history sheet. They block on the database (call them
  // from a worker thread), ask the server, never the cache, and pass its
  // errors on. The student's chats: at most 20, newest first.
  std::vector<ChatSummary> studentChats(const std::string& accountID, std::stop_token stop = {}) const;
  // The id of the student's account in the tenant, found by the row's
  // e-mail address; HistoryFailure(noAccount) when there is none.
  std::string accountID(const StudentRow& student, std::stop_token stop = {}) const;
  // The messages of a chat, oldest first.
  std::vector<chatmodel::NativeChatMessage> chatMessages(const std::string& chatID, std::stop_token stop = {}) const;

 Q_SIGNALS:
  void changed();
  void historyChanged();
  // A created chat to show on the group chats screen.
  void chatCreated(const QString& chatId);

 private:
  friend class StudentHistoryModel;
  struct Loaded {
    std::optional<std::vector<StudentRow>> students;
    std::optional<std::vector<AnonymousAccount>> accounts;
    std::optional<GroupAccessContext> context;
    std::string error;
  };
  Loaded read(std::stop_token stop) const;
  void applyLoaded(Loaded loaded);
  void startLessonListener();
  core::JSONValue callManageAiAccess(core::JSONValue request, std::stop_token stop) const;
  void touch();
  QString say(std::string_view key, const foundation::TextParams& params = {}) const;
  std::string tenant() const;

  GroupEntry entry_;
  // The dashboard's model, this model's parent: it outlives this one.
  GroupsModel& groups_;
  std::vector<StudentRow> students_;
  std::vector<AnonymousAccount> accounts_;
  std::vector<SharedLesson> lessons_;
  std::vector<WeeklyReportRow> reports_;
  std::vector<GroupChatRow> chats_;
  bool reportsLoading_ = false;
  bool reportsFailed_ = false;
  bool chatsFailed_ = false;
  bool canCreateChat_ = false;
  bool creatingChat_ = false;
  struct CreateAttempt {
    std::string name;
    std::string activity;
    std::string requestId;
  };
  std::optional<CreateAttempt> createAttempt_;
  GroupAccessContext accessContext_;
  bool loading_ = false;
  bool busy_ = false;
  QString error_;
  QString notice_;
  TeacherPolicyForm sessionForm_;
  std::string policyTarget_ = "group";
  TeacherPolicyForm policyForm_;
  int revision_ = 0;
  std::string studentSortKey_ = "firstName";
  bool studentSortAscending_ = true;
  // The first order is plain text order; the columns' own orders are the
  // natural order of names.
  bool studentSortNatural_ = false;
  QDateTime windowStart_;
  QDateTime windowEnd_;
  std::unique_ptr<backend::ListenerRegistration> lessonListener_;
  std::vector<std::string> studentSelection_;
  std::string studentAnchor_;  // the row a range selection starts from
  // A child of this model; deleted before the members it reads go.
  QPointer<StudentHistoryModel> history_;
  std::unique_ptr<app::GuiTasks> gui_;
  std::unique_ptr<workspace::WorkerQueue> worker_;  // last: joined first
};

}  // namespace corvane::groups
