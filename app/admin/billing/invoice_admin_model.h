#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include "admin/billing/billing_records.h"
#include "admin/shell/admin_forward.h"
#include "admin/shell/admin_jobs.h"
#include "admin/shell/admin_screen_state.h"
#include "admin/shell/admin_screen_support.h"
#include "admin/values/insight_records.h"
#include "corvane/foundation/translation_catalogs.h"

namespace corvane::app::admin::billing {

// The invoicing screen of the platform's own staff: the customer
// subscriptions of all tenants, the month's AI costs and draft invoices
// fetched on request, the push of the costs into the draft invoices of the
// selected rows the search shows (one confirmed run, row after row, each in
// the operation frame; never started with none of them left, which it says
// plainly), the active switch of a subscription (confirmed), and the billing
// entries sheet of a row's customer. Its operations run in the operation
// frame of the administration model, whose busy flag is the screen's; a
// load's, a fetch's or the sheet's answer that a later one (or another
// month or rows) overtook is dropped. A run ends with the fetch after it,
// however that fetch ends.
class InvoiceAdminModel final : public AdminSplitScreenState {
  Q_OBJECT
  Q_PROPERTY(bool activeOnly READ activeOnly WRITE setActiveOnly NOTIFY filtersChanged)
  Q_PROPERTY(bool previousMonth READ previousMonth WRITE setPreviousMonth NOTIFY filtersChanged)
  Q_PROPERTY(QString search READ search WRITE setSearch NOTIFY rowsChanged)
  Q_PROPERTY(bool fetching READ fetching NOTIFY stateChanged)
  Q_PROPERTY(bool processing READ processing NOTIFY stateChanged)
  // Loading, fetching or processing.
  Q_PROPERTY(bool working READ working NOTIFY stateChanged)
  // The list is disabled: the model is busy or a run goes on.
  Q_PROPERTY(bool locked READ locked NOTIFY stateChanged)
  Q_PROPERTY(bool canFetch READ canFetch NOTIFY stateChanged)
  Q_PROPERTY(QString rateLine READ rateLine NOTIFY rowsChanged)
  Q_PROPERTY(int updatableCount READ updatableCount NOTIFY rowsChanged)
  Q_PROPERTY(QString bulkLabel READ bulkLabel NOTIFY rowsChanged)
  // Why the run cannot start: no row with a draft invoice to update is
  // selected among those shown; empty when it can.
  Q_PROPERTY(QString bulkBlocked READ bulkBlocked NOTIFY rowsChanged)
  // [{id, name, tenant, activeValue, statusAction, costs: [{text, failed}],
  //   hasInvoice, invoiceHeadline, invoiceState, invoiceLinked, invoiceAmount,
  //   hasCustomer, updatable, selected}] of the rows the search lets through.
  Q_PROPERTY(QVariantList rows READ rows NOTIFY rowsChanged)
  Q_PROPERTY(int rowCount READ rowCount NOTIFY rowsChanged)
  // The two confirmations.
  Q_PROPERTY(bool confirmInvoices READ confirmInvoices NOTIFY confirmChanged)
  Q_PROPERTY(bool confirmStatus READ confirmStatus NOTIFY confirmChanged)
  Q_PROPERTY(QString statusMessage READ statusMessage NOTIFY confirmChanged)
  // The billing entries sheet: its header, state and the entries as
  // [{key, title, lines: [[title, price × amount, discount%]], start, end}].
  Q_PROPERTY(bool sheetOpen READ sheetOpen NOTIFY sheetChanged)
  Q_PROPERTY(QString sheetTitle READ sheetTitle NOTIFY sheetChanged)
  Q_PROPERTY(bool sheetLoading READ sheetLoading NOTIFY sheetChanged)
  Q_PROPERTY(QString sheetError READ sheetError NOTIFY sheetChanged)
  Q_PROPERTY(QVariantList sheetEntries READ sheetEntries NOTIFY sheetChanged)

 public:
  explicit InvoiceAdminModel(AdminWorkspace& workspace, QObject* parent = nullptr);
  ~InvoiceAdminModel() override;

  bool activeOnly() const { return activeOnly_; }
  void setActiveOnly(bool value);
  bool previousMonth() const { return previousMonth_; }
  void setPreviousMonth(bool value);
  QString search() const { return QString::fromStdString(search_); }
  void setSearch(const QString& text);
  bool loading() const override { return loading_; }
  bool busy() const override;
  bool fetching() const { return fetching_; }
  bool processing() const { return processing_; }
  bool working() const { return loading_ || fetching_ || processing_; }
  bool locked() const;
  bool canFetch() const { return !rows_.empty() && !working(); }
  QString error() const override { return QString::fromStdString(error_.value_or("")); }
  QString notice() const override { return QString::fromStdString(notice_.value_or("")); }
  QString rateLine() const;
  int updatableCount() const { return static_cast<int>(updatableSelection().size()); }
  QString bulkLabel() const;
  QString bulkBlocked() const;
  QVariantList rows() const;
  int rowCount() const { return static_cast<int>(filteredRows().size()); }
  bool confirmInvoices() const { return confirmInvoices_; }
  bool confirmStatus() const { return pendingStatus_.has_value(); }
  QString statusMessage() const;
  bool sheetOpen() const { return sheet_.has_value(); }
  QString sheetTitle() const;
  bool sheetLoading() const { return sheetLoading_; }
  QString sheetError() const { return QString::fromStdString(sheetError_.value_or("")); }
  QVariantList sheetEntries() const;

  Q_INVOKABLE QString text(const QString& key, const QVariantMap& params = {}) const;
  Q_INVOKABLE void loadRows();
  Q_INVOKABLE void loadBillingData();
  Q_INVOKABLE void toggleSelection(const QString& id);
  // The list's update button; a row's update button narrows the selection
  // to that row first.
  Q_INVOKABLE void askInvoiceUpdate();
  Q_INVOKABLE void askRowUpdate(const QString& id);
  Q_INVOKABLE void confirmInvoiceUpdate();
  Q_INVOKABLE void cancelInvoiceUpdate();
  Q_INVOKABLE void askStatusChange(const QString& id);
  Q_INVOKABLE void confirmStatusChange();
  Q_INVOKABLE void cancelStatusChange();
  Q_INVOKABLE void openEntries(const QString& id);
  Q_INVOKABLE void retryEntries();
  Q_INVOKABLE void closeEntries();
  // Asks to open a row's invoice (the question over the window of `from`
  // shows its address), only when its address is trusted; an untrusted one
  // is refused with the screen's error.
  Q_INVOKABLE bool openInvoice(const QString& id, QObject* from = nullptr);

  // For tests.
  const std::vector<NativeInsightRecord>& allRows() const { return rows_; }
  const std::optional<JSONValue>& billingData() const { return data_; }
  const std::set<std::string>& selectedIDs() const { return selectedIDs_; }
  std::optional<std::string> invoiceAddress(const std::string& id) const;

 Q_SIGNALS:
  void filtersChanged();
  void rowsChanged();
  void confirmChanged();
  void sheetChanged();
  // A row load, a fetch, a run or a status change ended.
  void finished();

 private:
  struct Job {
    std::string id;
    JSONValue row;
    JSONValue payload;
  };
  std::vector<const NativeInsightRecord*> filteredRows() const;
  std::vector<Job> updatableSelection() const;
  const NativeInsightRecord* find(const std::string& id) const;
  // The draft invoice the fetched data holds for row `id`, if any.
  std::optional<JSONValue> shownInvoice(const std::string& id) const;
  std::string adminText(const std::string& key, const foundation::TextParams& params = {}) const;
  // Fetches the month's costs and draft invoices of the rows shown as a
  // new load; `after` runs once the fetch ends, however it ends: its
  // answer or failure taken, or dropped by another fetch, month or rows.
  void fetch(std::function<void()> after);
  void endFetch();
  // No answer of the running fetch is wanted any more; it ends now.
  void dropFetch();
  void loadEntries();
  void emitAll();

  AdminWorkspace& workspace_;
  NativeAdminModel& model_;
  std::vector<NativeInsightRecord> rows_;
  bool activeOnly_ = true;
  bool previousMonth_ = true;
  std::string search_;
  bool loading_ = true;
  bool fetching_ = false;
  bool processing_ = false;
  std::optional<std::string> error_;
  std::optional<std::string> notice_;
  std::optional<JSONValue> data_;
  AdminLoads costLoads_;
  std::function<void()> afterFetch_;  // what waits for the running fetch
  std::set<std::string> selectedIDs_;
  bool confirmInvoices_ = false;
  std::optional<NativeInsightRecord> pendingStatus_;
  AdminLoads rowLoads_;
  std::optional<NativeInsightRecord> sheet_;
  std::vector<BillingEntry> entries_;
  bool sheetLoading_ = false;
  std::optional<std::string> sheetError_;
  AdminLoads sheetLoads_;
  AdminJobs jobs_;  // last: joined before the rest goes
};

}  // namespace corvane::app::admin::billing
