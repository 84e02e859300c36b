#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include "admin/codingapi/coding_api_records.h"
#include "admin/shell/admin_jobs.h"
#include "admin/shell/admin_screen_state.h"
#include "admin/shell/admin_screen_support.h"
#include "corvane/foundation/desktop_brand.h"

namespace corvane::app::admin {
class AdminTexts;
}  // namespace corvane::app::admin

namespace corvane::app::admin::codingapi {

// The coding API screen of a tenant ("direver"): the service switch and
// endpoint, the employees and students with their keys, the key actions
// (create one or many, change a budget, revoke) through the budget sheet,
// the new key shown once, and the bulk results. Every call runs on a job
// thread; an answer for an older load than the newest is dropped.
class CodingApiModel final : public AdminScreenState {
  Q_OBJECT
  Q_PROPERTY(QString failure READ failure NOTIFY changed)
  Q_PROPERTY(bool enabled READ enabled NOTIFY changed)
  // False while the last load failed (a backend without the service, a
  // lost connection): the service switch is then not offered, and the
  // failure says why.
  Q_PROPERTY(bool reachable READ reachable NOTIFY changed)
  Q_PROPERTY(bool boardAdmin READ boardAdmin CONSTANT)
  Q_PROPERTY(bool schoolEdition READ schoolEdition CONSTANT)
  Q_PROPERTY(QString endpoint READ endpoint CONSTANT)
  Q_PROPERTY(QString tab READ tab WRITE setTab NOTIFY changed)
  Q_PROPERTY(QVariantList tabs READ tabs CONSTANT)
  Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY changed)
  // [{id, name, email, place, keyText, keyMuted, keyIcon, keyHelp,
  //   budgetShown, spent, total, budget, tint ("accent", "warning",
  //   "danger"), autoRenew, selected}]
  Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
  // The column headings [{column, label, sorted, descending}].
  Q_PROPERTY(QVariantList headers READ headers NOTIFY changed)
  Q_PROPERTY(QStringList selection READ selection NOTIFY changed)
  Q_PROPERTY(QVariantMap actions READ actions NOTIFY changed)
  // The budget sheet.
  Q_PROPERTY(bool budgetOpen READ budgetOpen NOTIFY budgetChanged)
  Q_PROPERTY(QString budgetTitle READ budgetTitle NOTIFY budgetChanged)
  Q_PROPERTY(QVariantMap budget READ budget NOTIFY budgetChanged)
  // The new key, shown once; the bulk results; the revoke question.
  Q_PROPERTY(bool newKeyShown READ newKeyShown NOTIFY changed)
  Q_PROPERTY(QString newKeyMessage READ newKeyMessage NOTIFY changed)
  Q_PROPERTY(bool bulkShown READ bulkShown NOTIFY changed)
  // The counts of created, skipped and failed rows in words.
  Q_PROPERTY(QString bulkDescription READ bulkDescription NOTIFY changed)
  // [{name, line}]: the outcome, a middle dot and the key or the reason.
  Q_PROPERTY(QVariantList bulkRows READ bulkRows NOTIFY changed)
  // The service panel: the confirmation before switching on (costs,
  // mark-up and whom to ask), and the benefits while it is off [{name,
  // icon, title, description}].
  Q_PROPERTY(QString enableMessage READ enableMessage CONSTANT)
  Q_PROPERTY(QVariantList benefits READ benefits CONSTANT)
  Q_PROPERTY(bool revokePending READ revokePending NOTIFY changed)
  // The reports tab: the period (7, 30 or 90 days), the total line and a
  // row per person, as the backend ordered them.
  Q_PROPERTY(int reportDays READ reportDays WRITE setReportDays NOTIFY reportChanged)
  Q_PROPERTY(QString reportTotal READ reportTotal NOTIFY reportChanged)
  Q_PROPERTY(QVariantList reportRows READ reportRows NOTIFY reportChanged)
  // The management tab: the schools and models allowed to use the API
  // (edited here, stored by their save), and the provider project.
  Q_PROPERTY(QVariantList schoolAccess READ schoolAccess NOTIFY changed)
  Q_PROPERTY(QVariantList modelAccess READ modelAccess NOTIFY changed)
  Q_PROPERTY(QVariantMap project READ project NOTIFY changed)
  Q_PROPERTY(QString revokeMessage READ revokeMessage NOTIFY changed)

 public:
  struct Services {
    // The tenant key, and the operation frame the key and service actions
    // run in (held: its busy flag, its guard before and after); without
    // one the actions run on their own.
    NativeAdminModel* admin = nullptr;
    // The people of the selected school (accounts, employees, students,
    // groups); its keys are filled in here. Throws what the loads throw.
    std::function<UsersSource(std::stop_token stop)> people;
    const AdminTexts* texts = nullptr;
    // Calls a callable with a payload; throws what the call throws.
    std::function<JSONValue(const std::string& name, const JSONValue& payload, std::stop_token stop)> call;
    JSONValue claims = JSONValue::object();
    foundation::DesktopBrand edition = foundation::DesktopBrand::school;
    std::string language = "nl";
    std::string functionsBase;  // the callable functions' address, no trailing '/'
    // The OpenAI models of the catalogue (the default of the allowed models).
    std::vector<OfferedModel> openAIModels;
    std::function<std::int64_t()> now;  // seconds since the epoch; the system clock when unset
    // The edition's product name and its support contacts.
    std::string productName;
    std::string supportEmail;
    std::string supportPhone;
  };

  explicit CodingApiModel(Services services, QObject* parent = nullptr);
  ~CodingApiModel() override;

  bool loading() const override { return loading_; }
  // The newest load or report, or an action, of this screen runs (each
  // until its answer is handled; an overtaken load or report no longer counts).
  bool busy() const override { return loadRunning_ || reportRunning_ || actions_ > 0; }
  QString failure() const { return failure_; }
  QString notice() const override { return notice_; }
  bool enabled() const { return integrationEnabled(integration_); }
  bool reachable() const { return !loadFailed_; }
  bool boardAdmin() const { return isBoardAdmin(services_.claims); }
  bool schoolEdition() const { return services_.edition == foundation::DesktopBrand::school; }
  QString endpoint() const;
  QString tab() const { return tab_; }
  void setTab(const QString& tab);
  QVariantList tabs() const;
  QString query() const { return query_; }
  void setQuery(const QString& query);
  QVariantList rows() const;
  QVariantList headers() const;
  QStringList selection() const { return selection_; }
  QVariantMap actions() const;
  // The key action menu of the table's context menu opened on `rowID` (empty:
  // outside every row): the ids it acts on (contextMenuUserIDs) and, for
  // them, the entries as `actions` gives them for the selection.
  Q_INVOKABLE QStringList menuIDs(const QString& rowID) const;
  Q_INVOKABLE QVariantMap actionsFor(const QStringList& ids) const;
  bool budgetOpen() const { return budgetFor_.has_value(); }
  QString budgetTitle() const;
  QVariantMap budget() const;
  bool newKeyShown() const { return newKey_.has_value(); }
  QString newKeyMessage() const;
  bool bulkShown() const { return bulkResults_.has_value(); }
  QVariantList bulkRows() const;
  QString bulkDescription() const;
  QString enableMessage() const;
  QVariantList benefits() const;
  bool revokePending() const { return pendingRevoke_.has_value(); }
  QString revokeMessage() const;
  QVariantList schoolAccess() const;
  QVariantList modelAccess() const;
  QVariantMap project() const;
  int reportDays() const { return reportDays_; }
  void setReportDays(int days);
  QString reportTotal() const;
  QVariantList reportRows() const;

  Q_INVOKABLE QString text(const QString& key, const QVariantMap& params = {}) const;
  Q_INVOKABLE void load();
  Q_INVOKABLE void clearMessages();
  // A click on a row: alone, or added to / taken from the selection.
  Q_INVOKABLE void clickRow(const QString& id, bool toggle);
  Q_INVOKABLE void selectAll();
  // The key actions on the selection.
  Q_INVOKABLE void openCreate();
  Q_INVOKABLE void openEditBudget();
  Q_INVOKABLE void askRevoke();
  // The same on the users a context menu was opened on.
  Q_INVOKABLE void openCreateFor(const QStringList& ids);
  Q_INVOKABLE void openEditBudgetFor(const QStringList& ids);
  Q_INVOKABLE void askRevokeFor(const QStringList& ids);
  // A click on a column heading ("name", "email", "place", "key",
  // "budget"): sorted by it, or the other way round.
  Q_INVOKABLE void sortBy(const QString& column);
  // A row's double click: the row becomes the selection unless it is in
  // it; the budget sheet opens for the selected users with an account.
  Q_INVOKABLE void openRow(const QString& id);
  // The budget sheet: "budget", "renewAmount", "renewLimit" (dollars as
  // text in the interface's number format), "autoRenew", "window" (flags),
  // "validFrom", "validUntil" ("yyyy-MM-dd HH:mm" local time).
  Q_INVOKABLE void setBudgetField(const QString& field, const QVariant& value);
  Q_INVOKABLE void saveBudget();
  Q_INVOKABLE void closeBudget();
  Q_INVOKABLE void confirmRevoke();
  Q_INVOKABLE void cancelRevoke();
  // Copies the new key to the clipboard and forgets it.
  Q_INVOKABLE void copyNewKey();
  Q_INVOKABLE void closeNewKey();
  // Every result row as "name TAB e-mail TAB key" lines.
  Q_INVOKABLE void copyBulkResults();
  Q_INVOKABLE void copyEndpoint();
  Q_INVOKABLE void closeBulkResults();
  // The service switch (after the view's confirmation).
  Q_INVOKABLE void setServiceEnabled(bool on);
  Q_INVOKABLE void setSchoolAllowed(const QString& id, bool allowed);
  Q_INVOKABLE void setModelAllowed(const QString& id, bool allowed);
  Q_INVOKABLE void saveSchoolAccess();
  Q_INVOKABLE void saveModelAccess();
  // The report of the last `reportDays` days, for the selected school.
  Q_INVOKABLE void reloadReport();
  // "<requests> requests · <tokens> weighted tokens · $x.xx".
  QString metricsText(const JSONValue& figures) const;

  // For tests.
  const std::vector<CodingApiUser>& users() const { return users_; }
  const std::optional<BudgetForm>& budgetForm() const { return budgetForm_; }
  bool idle() const { return !busy() && !loading_; }

 Q_SIGNALS:
  void budgetChanged();
  void reportChanged();

 private:
  struct Loaded {
    Management management;
    std::optional<std::vector<CodingApiUser>> users;
    std::string usersError;  // set when the users could not be read
  };
  Loaded fetch(std::stop_token stop) const;
  // Runs an action's calls on a job thread in the administration's held
  // frame: busy, messages cleared, the failure shown, then `after` on the
  // GUI thread and a reload when asked.
  void runAction(std::function<std::function<void()>(std::stop_token)> work, bool reload);
  void finishLoad(Loaded loaded);
  std::string tenant() const;
  std::vector<CodingApiUser> shownUsers() const;
  QString usd(std::int64_t cents) const;
  std::int64_t now() const;

  Services services_;
  bool loading_ = true;
  bool loadRunning_ = false;
  bool reportRunning_ = false;
  int actions_ = 0;
  bool reloadKeepsMessages_ = false;
  bool loadFailed_ = false;
  QString failure_;
  QString notice_;
  std::optional<JSONValue> integration_;
  std::vector<JSONValue> keys_;
  std::vector<std::string> allowedSchools_;
  std::vector<std::string> allowedModels_;
  std::vector<CodingApiUser> users_;
  QString tab_ = QStringLiteral("medewerker");
  QString query_;
  QStringList selection_;
  UsersSort sort_;
  std::optional<std::vector<CodingApiUser>> budgetFor_;
  std::optional<BudgetForm> budgetForm_;
  std::optional<std::pair<std::string, std::string>> newKey_;
  std::optional<std::vector<JSONValue>> bulkResults_;
  std::optional<std::vector<CodingApiUser>> pendingRevoke_;
  AdminLoads loads_;
  int reportDays_ = 7;
  std::optional<JSONValue> report_;
  AdminLoads reports_;
  AdminJobs jobs_;  // last: joined before the rest goes
};

}  // namespace corvane::app::admin::codingapi
