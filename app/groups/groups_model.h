#pragma once

#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include "groups/group_records.h"
#include "groups/group_rights.h"
#include "groups/groups_services.h"
#include "corvane/foundation/flamelink_store.h"
#include "session/signed_in_context.h"

namespace corvane::app {
class GuiTasks;
}
namespace corvane::workspace {
class WorkerQueue;
}

namespace corvane::groups {

class GroupDetailModel;
class LessonGroupEditorModel;

// What a worker needs to open the user's record store on its own thread.
struct RecordsAccess {
  backend::Backend* backend = nullptr;
  std::string uid;
  std::string tenant;
  foundation::FlamelinkStore open() const;
};

// The groups dashboard: the teacher's home groups and lesson groups, the
// rights and badges of the dashboard, deleting groups, and the page and
// editor of the group the list has selected. Reads and deletions run on the
// model's worker; their outcome comes back as `notice` or `error`, and the
// lists keep what they held when a read fails.
class GroupsModel final : public QObject {
  Q_OBJECT
  Q_PROPERTY(QVariantList homeGroups READ homeGroupRows NOTIFY listsChanged)
  Q_PROPERTY(QVariantList lessonGroups READ lessonGroupRows NOTIFY listsChanged)
  Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
  Q_PROPERTY(bool loaded READ loaded NOTIFY stateChanged)
  Q_PROPERTY(bool deleting READ deleting NOTIFY stateChanged)
  Q_PROPERTY(QString error READ error WRITE setError NOTIFY stateChanged)
  Q_PROPERTY(QString notice READ notice WRITE setNotice NOTIFY stateChanged)
  Q_PROPERTY(bool showAllSchoolGroups READ showAllSchoolGroups WRITE setShowAllSchoolGroups NOTIFY listsChanged)
  Q_PROPERTY(int openAlertCount READ openAlertCount NOTIFY countsChanged)
  Q_PROPERTY(int unreadReportCount READ unreadReportCount NOTIFY countsChanged)
  // The gate: the dashboard exists for this user (not the central tenant,
  // a teacher or an administrator).
  Q_PROPERTY(bool available READ available CONSTANT)
  Q_PROPERTY(bool isAdmin READ isAdmin CONSTANT)
  Q_PROPERTY(bool school READ school CONSTANT)
  Q_PROPERTY(bool canCreateLessonGroups READ canCreateLessonGroups CONSTANT)
  Q_PROPERTY(bool canSelectGroups READ canSelectGroups CONSTANT)
  Q_PROPERTY(bool needsGroupSelection READ needsGroupSelection NOTIFY listsChanged)
  // The toolbar's help texts of the counted buttons.
  Q_PROPERTY(QString alertsHelp READ alertsHelp NOTIFY countsChanged)
  Q_PROPERTY(QString reportsHelp READ reportsHelp NOTIFY countsChanged)
  // The list's selection (row keys) and what the detail pane shows.
  Q_PROPERTY(QStringList selection READ selection NOTIFY selectionChanged)
  Q_PROPERTY(QObject* detail READ detailObject NOTIFY selectionChanged)
  Q_PROPERTY(QString selectedCountText READ selectedCountText NOTIFY selectionChanged)
  // The open lesson-group editor; null while none is open.
  Q_PROPERTY(QObject* editor READ editorObject NOTIFY editorChanged)
  // The pending deletion: shown while `deletionPending`.
  Q_PROPERTY(bool deletionPending READ deletionPending NOTIFY deletionChanged)
  Q_PROPERTY(QString deleteMessage READ deleteMessage NOTIFY deletionChanged)
  Q_PROPERTY(double listWidth READ listWidth CONSTANT)
  // The teacher's choice of the home groups to follow; every tick is saved
  // at once.
  Q_PROPERTY(bool selectingGroups READ selectingGroups NOTIFY groupSelectionChanged)
  Q_PROPERTY(QVariantList selectableGroups READ selectableGroupRows NOTIFY groupSelectionChanged)
  Q_PROPERTY(bool selectionLoading READ selectionLoading NOTIFY groupSelectionChanged)
  Q_PROPERTY(bool selectionBusy READ selectionBusy NOTIFY groupSelectionChanged)

 public:
  GroupsModel(app::session::SignedInContext context, GroupsServices services, QObject* parent = nullptr);
  ~GroupsModel() override;

  const app::session::SignedInContext& context() const noexcept { return context_; }
  const GroupsServices& services() const noexcept { return services_; }
  GroupRights rights() const;
  // The records of this user and tenant (the tenant's database and its
  // published queries).
  foundation::FlamelinkStore records() const;
  RecordsAccess recordsAccess() const { return {services_.backend, context_.uid, context_.tenant.tenant}; }

  const std::vector<GroupEntry>& homeGroups() const noexcept { return homeGroups_; }
  const std::vector<GroupEntry>& lessonGroups() const noexcept { return lessonGroups_; }
  QVariantList homeGroupRows() const;
  QVariantList lessonGroupRows() const;
  bool loading() const noexcept { return loading_; }
  bool loaded() const noexcept { return loaded_; }
  bool deleting() const noexcept { return deleting_; }
  QString error() const { return error_; }
  void setError(const QString& error);
  QString notice() const { return notice_; }
  void setNotice(const QString& notice);
  bool showAllSchoolGroups() const noexcept { return showAllSchoolGroups_; }
  void setShowAllSchoolGroups(bool value);
  int openAlertCount() const noexcept { return openAlertCount_; }
  int unreadReportCount() const noexcept { return unreadReportCount_; }
  bool available() const;
  bool isAdmin() const;
  bool school() const { return services_.edition == foundation::DesktopBrand::school; }
  bool canCreateLessonGroups() const { return rights().canCreateLessonGroups(); }
  bool canSelectGroups() const;
  bool needsGroupSelection() const;
  QString alertsHelp() const;
  QString reportsHelp() const;
  QStringList selection() const { return selection_; }
  QObject* detailObject() const;
  GroupDetailModel* detail() const;
  QString selectedCountText() const;
  QObject* editorObject() const;
  LessonGroupEditorModel* editor() const;
  bool deletionPending() const noexcept { return !pendingDelete_.empty(); }
  QString deleteMessage() const { return deleteMessage_; }
  double listWidth() const;
  std::optional<std::string> profileID() const;

  // Reads the home groups and lesson groups, then refreshes the badges.
  Q_INVOKABLE void load();
  Q_INVOKABLE void loadHomeGroups();
  Q_INVOKABLE void loadLessonGroups();
  std::optional<GroupEntry> entry(const std::string& key) const;

  // The list's selection changed: one resolved key shows its group page.
  Q_INVOKABLE void select(const QStringList& keys);
  // A row's click: that group alone, or (toggle) added to or taken from
  // the selection.
  Q_INVOKABLE void clickRow(const QString& key, bool toggle);
  // The row's context menu: {canEdit, canCopyCode, canDelete} for the keys.
  Q_INVOKABLE QVariantMap menuFor(const QStringList& keys) const;
  // The hourly access code of a lesson group, six hexadecimal digits.
  Q_INVOKABLE QString accessCode(const QString& key) const;
  // Puts that code on the clipboard.
  Q_INVOKABLE void copyAccessCode(const QString& key);

  // The lesson-group editor: a new group, or the group of a key.
  Q_INVOKABLE void openNewLessonGroup();
  Q_INVOKABLE void openEditor(const QString& key);
  Q_INVOKABLE void closeEditor();
  // After a save: reload the lesson groups, tell the user, rebuild the page.
  void editorSaved();

  // Deletion: counts the students of the home groups, then asks.
  Q_INVOKABLE void requestDeletion(const QStringList& keys);
  // The list's Delete key: only when every selected group may go.
  Q_INVOKABLE void deleteSelection();
  Q_INVOKABLE void confirmDeletion();
  Q_INVOKABLE void cancelDeletion();

  // The group selection sheet: opening it loads what may be chosen.
  bool selectingGroups() const noexcept { return selectingGroups_; }
  QVariantList selectableGroupRows() const;
  bool selectionLoading() const noexcept { return selectionLoading_; }
  bool selectionBusy() const noexcept { return selectionBusy_; }
  const std::set<std::string>& selectedGroupIDs() const noexcept { return selectedGroupIDs_; }
  Q_INVOKABLE void openGroupSelection();
  Q_INVOKABLE void closeGroupSelection();
  Q_INVOKABLE void loadGroupSelection();
  // Follows (or stops following) one offered group.
  Q_INVOKABLE void setGroup(const QString& id, bool selected);
  // The signed-in teacher's own staff record, checked (blocking); throws
  // FileFailure(unavailable) when it is not theirs to use.
  std::pair<backend::DocumentReference, Record> loadOwnStaffRecord(std::stop_token stop = {}) const;

  // The reports tile: marks the reports as seen before they open.
  Q_INVOKABLE void markReportsSeen();

  // The number of students of the home groups among `entries` (blocking).
  std::int64_t countStudentsInHomeGroups(const std::vector<GroupEntry>& entries, std::stop_token stop = {}) const;
  // Deletes the records one after the other, then reloads the lists.
  void deleteGroups(std::vector<GroupEntry> entries);
  // Whether a weekly report is newer than the seen mark (milliseconds).
  static bool isUnreadReport(const core::JSONValue& report, double lastSeen);
  // The seen-reports preference key of this user.
  std::string seenReportsKey() const;

 Q_SIGNALS:
  void listsChanged();
  void stateChanged();
  void countsChanged();
  void selectionChanged();
  void editorChanged();
  void deletionChanged();
  void groupSelectionChanged();

 private:
  void showSelection(const QStringList& keys);

  struct HomeRead {
    std::optional<std::vector<Record>> records;
    std::string error;
  };
  struct LessonRead {
    std::optional<std::vector<GroupEntry>> entries;
    std::string error;
  };
  HomeRead readHomeGroups(bool allGroups, std::vector<Record> cached, std::vector<std::string> ids,
                          std::stop_token stop) const;
  LessonRead readLessonGroups(std::stop_token stop) const;
  void applyHome(const HomeRead& read, bool allGroups);
  void applyLessons(const LessonRead& read);
  void refreshCounts();
  bool allGroupsFlag() const;
  QVariantMap row(const GroupEntry& entry) const;
  std::vector<GroupEntry> resolve(const QStringList& keys) const;
  void replaceDetail(std::optional<GroupEntry> entry);
  QString say(std::string_view key, const foundation::TextParams& params = {}) const;

  app::session::SignedInContext context_;
  GroupsServices services_;
  std::vector<GroupEntry> homeGroups_;
  std::vector<GroupEntry> lessonGroups_;
  std::vector<std::string> memberGroupIDs_;
  std::vector<std::string> profileGroupIDs_;
  std::vector<Record> schoolGroups_;
  bool loading_ = false;
  bool loaded_ = false;
  bool deleting_ = false;
  QString error_;
  QString notice_;
  bool showAllSchoolGroups_ = false;
  int openAlertCount_ = 0;
  int unreadReportCount_ = 0;
  QStringList selection_;
  QPointer<GroupDetailModel> detail_;
  QPointer<LessonGroupEditorModel> editor_;
  bool selectingGroups_ = false;
  std::vector<TeacherGroup> selectableGroups_;
  std::set<std::string> selectedGroupIDs_;
  bool selectionLoading_ = false;
  bool selectionBusy_ = false;
  std::vector<GroupEntry> pendingDelete_;
  QString deleteMessage_;
  std::unique_ptr<app::GuiTasks> gui_;
  std::unique_ptr<workspace::WorkerQueue> worker_;  // last: joined first
};

}  // namespace corvane::groups
