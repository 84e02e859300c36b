#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include "admin/monitoring/alert_conversation.h"
#include "admin/monitoring/monitoring_values.h"
#include "admin/shell/admin_jobs.h"
#include "admin/shell/admin_screen_state.h"
#include "admin/shell/admin_texts.h"
#include "corvane/foundation/desktop_brand.h"

namespace corvane::app::monitoring {

// Who reviews the alerts.
struct MonitoringViewer {
  std::string uid;
  std::string tenant;
  std::vector<std::string> roles;
  bool isDocent = false;
  foundation::DesktopBrand edition = foundation::DesktopBrand::school;
};

// What the alerts need of the running application; each call blocks and
// runs on a job thread.
struct MonitoringServices {
  // The callable `name` with the request as given; its result's data.
  std::function<core::JSONValue(const std::string& name, const core::JSONValue& request, std::stop_token)> call;
  // The messages of the chat an alert names (loadAlertConversation).
  std::function<std::vector<AlertMessage>(const core::JSONValue& alert, std::stop_token)> conversation;
  // The administration's operation frame around a change of alerts (one
  // alert's, a bulk one), when the alerts are of an administration (see
  // admin_monitoring.h): claimFrame on the GUI thread before anything is
  // sent (false: another operation runs and nothing is sent),
  // releaseFrame on the change's job thread once it ended, however it
  // ended. Unset: changes run without one.
  std::function<bool()> claimFrame;
  std::function<void()> releaseFrame;
  std::string language = "nl";
};

// The AI alerts of the tenant for the alerts screen: the list for the
// status and severity filters, the table's selection and sort order, the
// full record of the one selected alert, status changes of one alert or
// of many at once, notes, and the alerted conversation. Lives on the GUI
// thread; backend work runs on job threads and the newest list or detail
// request wins.
class AiAlertsModel final : public admin::AdminSplitScreenState {
  Q_OBJECT
  Q_PROPERTY(bool canView READ canView CONSTANT)
  // An employee who teaches came from the groups and may go back there.
  Q_PROPERTY(bool showsGroupsBack READ showsGroupsBack CONSTANT)
  Q_PROPERTY(QVariantList rows READ rows NOTIFY listChanged)
  Q_PROPERTY(int alertCount READ alertCount NOTIFY listChanged)
  // The search text: narrows the rows on screen, never asks the backend.
  Q_PROPERTY(QString search READ search WRITE setSearch NOTIFY listChanged)
  Q_PROPERTY(int visibleCount READ visibleCount NOTIFY listChanged)
  Q_PROPERTY(bool loaded READ loaded NOTIFY stateChanged)
  Q_PROPERTY(bool failed READ failed NOTIFY stateChanged)
  Q_PROPERTY(QString status READ status WRITE setStatus NOTIFY filtersChanged)
  Q_PROPERTY(QString severity READ severity WRITE setSeverity NOTIFY filtersChanged)
  Q_PROPERTY(QVariantList statusOptions READ statusOptions CONSTANT)
  Q_PROPERTY(QVariantList severityOptions READ severityOptions CONSTANT)
  Q_PROPERTY(QStringList selection READ selection WRITE setSelection NOTIFY selectionChanged)
  Q_PROPERTY(int selectedCount READ selectedCount NOTIFY selectionChanged)
  Q_PROPERTY(QString bulkLabel READ bulkLabel NOTIFY selectionChanged)
  Q_PROPERTY(QString sortColumn READ sortColumn NOTIFY listChanged)
  Q_PROPERTY(bool sortAscending READ sortAscending NOTIFY listChanged)
  Q_PROPERTY(QVariantMap detail READ detail NOTIFY detailChanged)
  Q_PROPERTY(bool hasDetail READ hasDetail NOTIFY detailChanged)
  Q_PROPERTY(bool detailLoading READ detailLoading NOTIFY stateChanged)
  Q_PROPERTY(bool saving READ saving NOTIFY stateChanged)
  Q_PROPERTY(bool bulkSaving READ bulkSaving NOTIFY stateChanged)
  Q_PROPERTY(QString note READ note WRITE setNote NOTIFY noteChanged)
  Q_PROPERTY(int noteLength READ noteLength NOTIFY noteChanged)
  Q_PROPERTY(bool noteSavable READ noteSavable NOTIFY noteChanged)
  Q_PROPERTY(QString error READ error NOTIFY messagesChanged)
  Q_PROPERTY(QString notice READ notice NOTIFY messagesChanged)
  Q_PROPERTY(QString pendingBulk READ pendingBulk NOTIFY pendingBulkChanged)
  Q_PROPERTY(QString pendingBulkMessage READ pendingBulkMessage NOTIFY pendingBulkChanged)
  Q_PROPERTY(bool chatOpen READ chatOpen NOTIFY chatChanged)
  Q_PROPERTY(QString chatSubtitle READ chatSubtitle NOTIFY chatChanged)
  Q_PROPERTY(bool chatLoading READ chatLoading NOTIFY chatChanged)
  Q_PROPERTY(bool chatFailed READ chatFailed NOTIFY chatChanged)
  Q_PROPERTY(QVariantList chatMessages READ chatMessages NOTIFY chatChanged)

 public:
  AiAlertsModel(MonitoringViewer viewer, MonitoringServices services, QObject* parent = nullptr);
  ~AiAlertsModel() override;

  bool canView() const;
  bool showsGroupsBack() const;
  QVariantList rows() const;
  int alertCount() const { return static_cast<int>(alerts_.size()); }
  QString search() const { return search_; }
  void setSearch(const QString& search);
  // The listed alerts the search lets through.
  int visibleCount() const;
  bool loading() const override { return loading_; }
  bool loaded() const { return loaded_; }
  bool failed() const { return failed_; }
  QString status() const { return QString::fromStdString(status_); }
  QString severity() const { return QString::fromStdString(severity_); }
  // Setting another value reloads the list.
  void setStatus(const QString& status);
  void setSeverity(const QString& severity);
  QVariantList statusOptions() const;
  QVariantList severityOptions() const;
  QStringList selection() const;
  // Selected ids that the list holds; one selected alert loads its detail,
  // none or several clear it.
  void setSelection(const QStringList& ids);
  int selectedCount() const { return static_cast<int>(selection_.size()); }
  QString bulkLabel() const;
  QString sortColumn() const { return QString::fromStdString(sortColumn_); }
  bool sortAscending() const { return sortAscending_; }
  QVariantMap detail() const;
  bool hasDetail() const { return detail_.has_value(); }
  bool detailLoading() const { return detailLoading_; }
  bool saving() const { return saving_; }
  bool bulkSaving() const { return bulkSaving_; }
  QString note() const { return note_; }
  void setNote(const QString& note);
  int noteLength() const;
  bool noteSavable() const;
  QString error() const { return error_; }
  QString notice() const { return notice_; }
  QString pendingBulk() const { return QString::fromStdString(pendingBulk_); }
  QString pendingBulkMessage() const;
  bool chatOpen() const { return chatAlert_.has_value(); }
  QString chatSubtitle() const;
  bool chatLoading() const { return chatLoading_; }
  bool chatFailed() const { return chatFailed_; }
  QVariantList chatMessages() const;

  Q_INVOKABLE QString text(const QString& key, const QVariantMap& params = {}) const;
  Q_INVOKABLE void load();
  // The table's sort: the same column again reverses it.
  Q_INVOKABLE void sortBy(const QString& column);
  // A click on a row: alone, or added to / taken from the selection.
  Q_INVOKABLE void clickRow(const QString& id, bool extend);
  // Adds every alert the search lets through; marked ones it hides stay.
  Q_INVOKABLE void selectAll();
  Q_INVOKABLE void deselectAll();
  // Whether the toolbar may offer `status` for the selection (1 to 200
  // selected, every one may take it, no bulk change running).
  Q_INVOKABLE bool bulkStatusEnabled(const QString& status) const;
  // Whether the row menu on `ids` may offer `status`.
  Q_INVOKABLE bool rowStatusEnabled(const QStringList& ids, const QString& status) const;
  // Whether the row menu and the double click on `ids` open a chat.
  Q_INVOKABLE bool rowHasChat(const QStringList& ids) const;
  // The bulk confirmation: asked for the selection (the toolbar) or for
  // the rows a menu was opened on, then applied or cancelled.
  Q_INVOKABLE void requestBulk(const QString& status);
  Q_INVOKABLE void requestRowBulk(const QStringList& ids, const QString& status);
  Q_INVOKABLE void confirmBulk();
  Q_INVOKABLE void cancelBulk();
  // The detail pane's actions on the shown alert.
  Q_INVOKABLE bool detailStatusEnabled(const QString& target) const;
  Q_INVOKABLE bool assignEnabled() const;
  Q_INVOKABLE void changeStatus(const QString& status);
  Q_INVOKABLE void assignToSelf();
  Q_INVOKABLE void saveNote();
  // The alerted conversation of a listed alert (or the shown one).
  Q_INVOKABLE void openChat(const QString& id);
  Q_INVOKABLE void closeChat();
  Q_INVOKABLE void clearError();
  Q_INVOKABLE void clearNotice();

  // For tests and the pane.
  const std::vector<AlertRecord>& alerts() const { return alerts_; }
  std::vector<AlertRecord> selectedAlerts() const;
  void loadDetail(std::optional<std::string> id);
  // Sends `fields` for the shown alert; false (and no request) when there
  // is none, another change is running or the update check refuses it.
  bool update(const core::JSONValue& fields);

 Q_SIGNALS:
  void listChanged();
  void filtersChanged();
  void selectionChanged();
  void detailChanged();
  void noteChanged();
  void messagesChanged();
  void pendingBulkChanged();
  void chatChanged();

 private:
  std::string textFor(std::string_view key, const foundation::TextParams& params = {}) const;
  std::string failureText(std::exception_ptr error) const;
  void setError(const std::string& text);
  void setNotice(const std::string& text);
  void setLoading(bool value);
  void finishLoad(std::int64_t token);
  const AlertRecord* listed(const std::string& id) const;
  // Whether the search lets `alert` through: its title (the theme, else
  // the id), summary, school, group or user e-mail holds the search text.
  bool matchesSearch(const AlertRecord& alert) const;
  std::vector<AlertRecord> alertsWithIDs(const QStringList& ids) const;
  void applySelection(std::set<std::string> ids);
  void bulkUpdate(const std::string& status);
  QString createdText(const core::JSONValue& record, bool withDate) const;
  std::string auditTitle(const std::string& action) const;

  const MonitoringViewer viewer_;
  MonitoringServices services_;
  admin::AdminTexts texts_;
  std::vector<AlertRecord> alerts_;
  QString search_;
  bool loading_ = false;
  bool loaded_ = false;
  bool failed_ = false;
  std::string status_ = "open";
  std::string severity_ = std::string(kAllFilter);
  std::set<std::string> selection_;
  std::string sortColumn_ = "created";
  bool sortAscending_ = false;
  std::optional<AlertRecord> detail_;
  bool detailLoading_ = false;
  bool saving_ = false;
  bool bulkSaving_ = false;
  QString note_;
  QString error_;
  QString notice_;
  std::string pendingBulk_;
  std::optional<AlertRecord> chatAlert_;
  bool chatLoading_ = false;
  bool chatFailed_ = false;
  std::vector<AlertMessage> chatMessages_;
  std::int64_t loadToken_ = 0;
  std::int64_t detailToken_ = 0;
  std::int64_t chatToken_ = 0;

  admin::AdminJobs jobs_;  // last: joined before the rest goes
};

}  // namespace corvane::app::monitoring
