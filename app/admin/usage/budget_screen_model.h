#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include "admin/shell/admin_jobs.h"
#include "admin/shell/admin_screen_state.h"
#include "admin/usage/usage_figures.h"
#include "corvane/core/json_value.h"
#include "corvane/foundation/translation_catalogs.h"

namespace corvane::app::admin {

class AdminWorkspace;
class NativeAdminModel;

// The school budget page: the report of one month for the whole
// organisation or one school, in five tabs (overview with the budget cards,
// the costs per month and per model; people; budget alerts; the cost
// setting; chat usage), and the budget editor and history of one card.
// Every figure is the backend's; the page formats it and adds nothing up.
// One request at a time: a request made while a read or an operation runs
// is dropped, and an answer is shown only while its load is the newest and
// the month, school and tab are still those it was asked for. The writes
// (a budget, the alerts seen, the cost setting, the alert recipients) run
// in the administration's operation frame: the model's busy flag, the
// access guard, and their failure in the model's error (the editor shows a
// budget's own).
class BudgetScreenModel final : public AdminSplitScreenState {
  Q_OBJECT
  Q_PROPERTY(QVariantList months READ months CONSTANT)
  Q_PROPERTY(QVariantList schools READ schools CONSTANT)
  // The school picker's label: a location outside the school edition.
  Q_PROPERTY(QString schoolLabel READ schoolLabel CONSTANT)
  Q_PROPERTY(QVariantList pages READ pages CONSTANT)
  Q_PROPERTY(QString month READ month WRITE setMonth NOTIFY choiceChanged)
  Q_PROPERTY(QString school READ school WRITE setSchool NOTIFY choiceChanged)
  Q_PROPERTY(QString page READ page WRITE setPage NOTIFY choiceChanged)
  Q_PROPERTY(bool usageUnavailable READ usageUnavailable NOTIFY reportChanged)
  // Overview: the note, the cards [{key, title, kind, lines, budget,
  // remaining, basis, status, exceeded, canEdit, hasButtons}], the trend
  // [{key, title, lines, value, valueText}] with its largest value, the
  // per-model rows [{key, title, lines}] and per-use rows [{key, label,
  // value}], the invoice check [{label, value}] and the measured-at and
  // rate lines.
  Q_PROPERTY(bool showComputedNote READ showComputedNote NOTIFY reportChanged)
  Q_PROPERTY(QVariantList cards READ cards NOTIFY reportChanged)
  Q_PROPERTY(QVariantList trend READ trend NOTIFY reportChanged)
  Q_PROPERTY(double trendMaximum READ trendMaximum NOTIFY reportChanged)
  Q_PROPERTY(QVariantList modelRows READ modelRows NOTIFY reportChanged)
  Q_PROPERTY(QVariantList perUseRows READ perUseRows NOTIFY reportChanged)
  Q_PROPERTY(QVariantList invoiceCheck READ invoiceCheck NOTIFY reportChanged)
  Q_PROPERTY(QString measuredAtLine READ measuredAtLine NOTIFY reportChanged)
  Q_PROPERTY(QString rateLine READ rateLine NOTIFY reportChanged)
  // People: [{key, name, lines}] and whether the list was cut short.
  Q_PROPERTY(QVariantList people READ people NOTIFY reportChanged)
  Q_PROPERTY(bool peopleTruncated READ peopleTruncated NOTIFY reportChanged)
  // The role defaults: [{key, section ("organisation" or "school"), label,
  // text, canEdit}], the school section's header; the deviations [{key,
  // title, budget, reason, changedBy, changedAt}]; in the school edition a
  // footer under the organisation's role defaults says pupils have none.
  Q_PROPERTY(QVariantList roleRows READ roleRows NOTIFY reportChanged)
  Q_PROPERTY(bool pupilsHint READ pupilsHint CONSTANT)
  Q_PROPERTY(bool hasRoleDefaults READ hasRoleDefaults NOTIFY reportChanged)
  Q_PROPERTY(QString schoolRolesHeader READ schoolRolesHeader NOTIFY reportChanged)
  Q_PROPERTY(QVariantList deviations READ deviations NOTIFY reportChanged)
  // Alerts: [{key, title, status, exceeded, figures, date, seen}] and the
  // unseen count.
  Q_PROPERTY(QVariantList alerts READ alerts NOTIFY reportChanged)
  Q_PROPERTY(int unseenAlerts READ unseenAlerts NOTIFY reportChanged)
  // Chat usage: [{label, value}] and the per-model counts [{key, title, value}].
  Q_PROPERTY(QVariantList chatFigures READ chatFigures NOTIFY reportChanged)
  Q_PROPERTY(QVariantList chatModels READ chatModels NOTIFY reportChanged)
  // Settings: the cost setting as reported.
  Q_PROPERTY(bool showPeople READ showPeople NOTIFY reportChanged)
  Q_PROPERTY(bool canEditSettings READ canEditSettings NOTIFY reportChanged)
  Q_PROPERTY(QString settingsUpdated READ settingsUpdated NOTIFY reportChanged)
  Q_PROPERTY(QString settingsUpdatedBy READ settingsUpdatedBy NOTIFY reportChanged)
  // "canEdit" false (not absent): only the board may change the setting.
  Q_PROPERTY(bool settingsBoardOnly READ settingsBoardOnly NOTIFY reportChanged)
  // The alert recipients (school edition): shown once loaded, the chosen
  // staff [{key, name, email}], the candidates matching the search
  // [{key, name, email}] (at most 20), whether the chosen differ from the
  // saved ones, and whether they were saved since the last load.
  Q_PROPERTY(bool recipientsShown READ recipientsShown NOTIFY recipientsChanged)
  Q_PROPERTY(bool recipientsFailed READ recipientsFailed NOTIFY recipientsChanged)
  Q_PROPERTY(QVariantList chosen READ chosen NOTIFY recipientsChanged)
  Q_PROPERTY(QString recipientSearch READ recipientSearch WRITE setRecipientSearch NOTIFY recipientsChanged)
  Q_PROPERTY(QVariantList candidates READ candidates NOTIFY recipientsChanged)
  Q_PROPERTY(bool recipientsEdited READ recipientsEdited NOTIFY recipientsChanged)
  Q_PROPERTY(bool recipientsSaved READ recipientsSaved NOTIFY recipientsChanged)
  Q_PROPERTY(QString recipientsHint READ recipientsHint NOTIFY recipientsChanged)
  // The budget editor of one card.
  Q_PROPERTY(bool editing READ editing NOTIFY editorChanged)
  Q_PROPERTY(QString editorTitle READ editorTitle NOTIFY editorChanged)
  Q_PROPERTY(QString editorAmount READ editorAmount WRITE setEditorAmount NOTIFY editorChanged)
  Q_PROPERTY(QString editorFrom READ editorFrom WRITE setEditorFrom NOTIFY editorChanged)
  Q_PROPERTY(QString editorReason READ editorReason WRITE setEditorReason NOTIFY editorChanged)
  Q_PROPERTY(QString editorError READ editorError NOTIFY editorChanged)
  Q_PROPERTY(bool editorSaving READ editorSaving NOTIFY editorChanged)
  // Something was changed and the input gives a payload to send.
  Q_PROPERTY(bool editorCanSave READ editorCanSave NOTIFY editorChanged)
  // The input differs from the budget as it was opened: leaving asks first.
  Q_PROPERTY(bool editorDirty READ editorDirty NOTIFY editorChanged)
  // The people tab's search of one person by e-mail address.
  Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY emailChanged)
  // The history of one budget: [{key, changedAt, actor, reason, change}].
  Q_PROPERTY(bool historyOpen READ historyOpen NOTIFY historyChanged)
  Q_PROPERTY(QVariantList history READ history NOTIFY historyChanged)

 public:
  using Clock = UsageClock;
  // `clock` absent: the system clock.
  explicit BudgetScreenModel(AdminWorkspace& workspace, QObject* parent = nullptr, Clock clock = {});
  ~BudgetScreenModel() override;

  QVariantList months() const { return months_.choices; }
  QVariantList schools() const { return schools_; }
  QVariantList pages() const;
  QString month() const;
  void setMonth(const QString& month);
  QString school() const;
  void setSchool(const QString& school);
  QString page() const;
  void setPage(const QString& page);
  // A read of the page runs; `busy`: an administration operation (one of
  // the page's writes, or another) runs in the operation frame.
  bool loading() const override { return loading_; }
  bool busy() const override { return busy_; }
  QString error() const override;
  bool usageUnavailable() const;

  bool showComputedNote() const;
  QVariantList cards() const;
  QVariantList trend() const;
  double trendMaximum() const;
  QVariantList modelRows() const;
  QVariantList perUseRows() const;
  QVariantList invoiceCheck() const;
  QString measuredAtLine() const;
  QString rateLine() const;
  QVariantList people() const;
  bool peopleTruncated() const;
  QVariantList roleRows() const;
  bool hasRoleDefaults() const;
  bool pupilsHint() const;
  QString schoolLabel() const;
  QString schoolRolesHeader() const;
  QVariantList deviations() const;
  QVariantList alerts() const;
  int unseenAlerts() const;
  QVariantList chatFigures() const;
  QVariantList chatModels() const;
  bool showPeople() const;
  bool canEditSettings() const;
  QString settingsUpdated() const;
  QString settingsUpdatedBy() const;
  bool settingsBoardOnly() const;
  bool recipientsShown() const { return recipients_.has_value(); }
  bool recipientsFailed() const { return recipientsFailed_; }
  QVariantList chosen() const;
  QString recipientSearch() const;
  void setRecipientSearch(const QString& text);
  QVariantList candidates() const;
  bool recipientsEdited() const;
  bool recipientsSaved() const { return recipientsSaved_; }
  QString recipientsHint() const;

  bool editing() const { return editing_.has_value(); }
  QString editorTitle() const;
  QString editorAmount() const;
  void setEditorAmount(const QString& text);
  QString editorFrom() const;
  void setEditorFrom(const QString& text);
  QString editorReason() const;
  void setEditorReason(const QString& text);
  QString editorError() const;
  bool editorSaving() const { return editorSaving_; }
  bool editorCanSave() const;
  bool editorDirty() const;
  QString email() const;
  void setEmail(const QString& email);
  bool historyOpen() const { return history_.has_value(); }
  QVariantList history() const;

  // Loads the report of the current tab, month and school; does nothing
  // while a load or another budget request runs.
  Q_INVOKABLE void load();
  // Opens the editor for the card, person or role with that key
  // ("organisation", "rows-<i>", "people-<i>", "role-<id>",
  // "schoolRole-<id>"); the history also of "deviations-<i>".
  Q_INVOKABLE void editBudget(const QString& cardKey);
  Q_INVOKABLE void cancelEdit();
  // Looks the e-mail address up ("findPerson") and opens the editor on
  // that person's own budget; pupils have none.
  Q_INVOKABLE void findPerson();
  // Checks the editor's input and sends "saveSchoolBudget"; a refused input
  // stays in the editor with its error and sends nothing.
  Q_INVOKABLE void saveBudget();
  Q_INVOKABLE void loadHistory(const QString& cardKey);
  Q_INVOKABLE void closeHistory();
  // Marks every unseen alert of the report as seen ("acknowledgeBudgetAlerts",
  // at most 500 ids a request), then loads the report again.
  Q_INVOKABLE void acknowledgeAlerts();
  // Sends "saveCostSettings" with the new value when the report allows it,
  // then loads the settings again.
  Q_INVOKABLE void saveCostSettings(bool showPeople);
  Q_INVOKABLE void addRecipient(int candidate);
  Q_INVOKABLE void removeRecipient(int chosen);
  // Sends the chosen staff ("saveBudgetAlertRecipients") when they differ
  // from the saved ones; a refusal keeps the edited list.
  Q_INVOKABLE void saveRecipients();

  // The report answer as stored (tests).
  const core::JSONValue& report() const { return report_; }
  const core::JSONValue& extras() const { return extras_; }

 Q_SIGNALS:
  void choiceChanged();
  void reportChanged();
  void editorChanged();
  void historyChanged();
  void recipientsChanged();
  void emailChanged();
  // A load, save or history request ended (tests wait for it).
  void finished(bool succeeded);

 private:
  struct Loaded;
  struct Target {
    std::string title;
    core::JSONValue data;
    std::string school;
  };
  std::string text(const std::string& key, const foundation::TextParams& params = {}) const;
  std::optional<Target> targetOf(const QString& cardKey) const;
  void openEditor(Target target);
  std::vector<std::string> budgetRoles() const;
  core::JSONValue matchingCandidates() const;
  void apply(Loaded loaded, std::uint64_t generation);
  // A read of the page on a job, for the page's month and `school`:
  // `work(model, month, school, stop)` there, `done(answer)` on the GUI
  // thread; a failure goes to `requestFailed`.
  template <class Work, class Done>
  void request(std::string school, Work work, Done done);
  // A read failed: its text is the page's error and loading ends.
  void requestFailed(std::exception_ptr failure);
  // A write of the page in the administration's operation frame, for the
  // page's month and `school`: `operation(model, month, school, stop)` on a
  // job, its failure in the model's error, then `done(completed)` on the
  // GUI thread. False, starting nothing, while another operation runs.
  template <class Operation, class Done>
  bool write(std::string school, Operation operation, Done done);
  // A write of the page ended: the report loads again after it completed;
  // otherwise the request ended there.
  void afterWrite(bool completed);
  // A read or an administration operation runs: another request waits.
  bool waiting() const;
  QVariantList usageLines(const std::string& title, const core::JSONValue& row) const;
  QVariantMap budgetCard(const std::string& key, const std::string& title, const core::JSONValue& row,
                         const std::string& kind, const std::string& school, bool canEdit) const;

  AdminWorkspace& workspace_;
  NativeAdminModel& model_;
  Clock clock_;
  UsageMonths months_;
  QVariantList schools_;
  std::string school_;
  std::string page_ = "overview";
  bool loading_ = false;
  bool busy_ = false;
  std::optional<std::string> error_;
  std::uint64_t generation_ = 0;
  core::JSONValue report_ = core::JSONValue::object();
  core::JSONValue extras_ = core::JSONValue::object();
  std::optional<Target> editing_;
  std::string email_;
  std::string editorAmount_;
  std::string editorFrom_;
  std::string editorReason_;
  std::optional<std::string> editorError_;
  bool editorSaving_ = false;
  std::optional<std::vector<core::JSONValue>> history_;
  std::optional<core::JSONValue> recipients_;
  std::vector<core::JSONValue> chosen_;
  std::string recipientSearch_;
  bool recipientsFailed_ = false;
  bool recipientsSaved_ = false;
  bool markSavedAfterLoad_ = false;
  AdminJobs jobs_;
};

}  // namespace corvane::app::admin
