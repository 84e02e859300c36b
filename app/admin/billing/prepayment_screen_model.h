#pragma once

#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include "admin/shell/admin_forward.h"
#include "admin/shell/admin_jobs.h"
#include "admin/shell/admin_screen_state.h"
#include "admin/shell/admin_screen_support.h"
#include "admin/values/insight_records.h"
#include "corvane/core/json_value.h"

namespace corvane::app::admin::billing {

// The API prepayment overview of one environment: the linked customer, the
// balance (with a hint when it is negative), the ledger code and customer
// number, the subscription details, the discounts and the open invoice
// lines (filtered on the device by the search), or why the environment is
// not linked. Platform administrators with "super" pick any environment.
// A later load (another environment picked, the load button) overtakes the
// one running: only the answer of the latest load is shown.
class PrepaymentScreenModel final : public AdminSplitScreenState {
  Q_OBJECT
  Q_PROPERTY(bool showsPicker READ showsPicker NOTIFY tenantsChanged)
  // [{value, label}]: the own environment first (value "").
  Q_PROPERTY(QVariantList environments READ environments NOTIFY tenantsChanged)
  Q_PROPERTY(QString selected READ selected WRITE setSelected NOTIFY selectedChanged)
  Q_PROPERTY(bool hasData READ hasData NOTIFY stateChanged)
  Q_PROPERTY(QString title READ title NOTIFY stateChanged)
  Q_PROPERTY(bool linked READ linked NOTIFY stateChanged)
  Q_PROPERTY(QString reason READ reason NOTIFY stateChanged)
  Q_PROPERTY(QString balance READ balance NOTIFY stateChanged)
  Q_PROPERTY(bool negative READ negative NOTIFY stateChanged)
  Q_PROPERTY(QString ledgerLine READ ledgerLine NOTIFY stateChanged)
  Q_PROPERTY(QString customerLine READ customerLine NOTIFY stateChanged)
  // [{key, label, value}] of the six subscription rows.
  Q_PROPERTY(QVariantList details READ details NOTIFY stateChanged)
  Q_PROPERTY(QString largeSchoolCount READ largeSchoolCount NOTIFY stateChanged)
  Q_PROPERTY(QStringList discounts READ discounts NOTIFY stateChanged)
  Q_PROPERTY(QString search READ search WRITE setSearch NOTIFY linesChanged)
  // [{key, headline, description, state, amount, linked}] of the invoice
  // lines the search lets through.
  Q_PROPERTY(QVariantList lines READ lines NOTIFY linesChanged)

 public:
  explicit PrepaymentScreenModel(AdminWorkspace& workspace, QObject* parent = nullptr);
  ~PrepaymentScreenModel() override;

  bool showsPicker() const;
  QVariantList environments() const;
  QString selected() const { return QString::fromStdString(selected_); }
  void setSelected(const QString& key);
  bool loading() const override { return loading_; }
  QString error() const override { return QString::fromStdString(error_.value_or("")); }
  bool hasData() const { return data_.has_value(); }
  QString title() const;
  bool linked() const;
  QString reason() const;
  QString balance() const;
  bool negative() const;
  QString ledgerLine() const;
  QString customerLine() const;
  QVariantList details() const;
  QString largeSchoolCount() const;
  QStringList discounts() const;
  QString search() const { return QString::fromStdString(search_); }
  void setSearch(const QString& text);
  QVariantList lines() const;

  // The screen came on screen: the environments (for "super"), then the overview.
  Q_INVOKABLE void appear();
  Q_INVOKABLE void load();
  // Asks to open the invoice of a shown line (the question over the window
  // of `from` shows its address), only when its address is trusted; an
  // untrusted one is refused with the screen's error.
  Q_INVOKABLE bool openInvoice(int index, QObject* from = nullptr);

  // For tests: the trusted address openInvoice would ask about, if any.
  std::optional<std::string> invoiceAddress(int index) const;

 Q_SIGNALS:
  void tenantsChanged();
  void selectedChanged();
  void linesChanged();
  void finished(bool succeeded);

 private:
  std::string text(const std::string& key) const;
  std::vector<core::JSONValue> shownLines() const;
  std::optional<core::JSONValue> shownLine(int index) const;
  const core::JSONValue& overview() const;

  AdminWorkspace& workspace_;
  NativeAdminModel& model_;
  std::vector<NativeInsightRecord> tenants_;
  std::string selected_;
  std::optional<core::JSONValue> data_;
  std::optional<std::string> error_;
  bool loading_ = false;
  std::string search_;
  AdminLoads loads_;
  AdminJobs jobs_;  // last: joined before the rest goes
};

}  // namespace corvane::app::admin::billing
