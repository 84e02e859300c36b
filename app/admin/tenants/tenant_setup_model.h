#pragma once

#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include "admin/model/admin_types.h"
#include "admin/shell/admin_jobs.h"
#include "admin/shell/admin_screen_state.h"
#include "admin/shell/admin_screen_support.h"
#include "admin/tenants/tenant_setup.h"

namespace corvane::app::admin {

class NativeTenantModel;
class AdminTexts;

// The new-tenant wizard of platform administrators: the customers to set
// up a tenant for, then the eleven steps of the chosen customer's setup run
// with their state, inputs and results. Every step runs on the backend
// through "manageTenantSetup", one at a time, each naming the revision of
// the state it was based on. A step whose outcome is not known (the answer
// was lost, the backend stopped) is never run again from here: it shows as
// uncertain and is settled through the recovery, which confirms what exists
// or, without a receipt, releases it for another run with a reason.
class TenantSetupModel final : public AdminScreenState {
  Q_OBJECT
  Q_PROPERTY(QVariantList customers READ customers NOTIFY changed)
  Q_PROPERTY(bool customersLoading READ customersLoading NOTIFY changed)
  Q_PROPERTY(QString customersError READ customersError NOTIFY changed)
  Q_PROPERTY(QString customerName READ customerName NOTIFY changed)
  Q_PROPERTY(bool hasCustomer READ hasCustomer NOTIFY changed)
  Q_PROPERTY(bool hasState READ hasState NOTIFY changed)
  Q_PROPERTY(QVariantList steps READ steps NOTIFY stepsChanged)
  // Per step: its inputs are complete.
  Q_PROPERTY(QVariantMap validSteps READ validSteps NOTIFY changed)
  Q_PROPERTY(QVariantMap inputs READ inputs NOTIFY changed)
  Q_PROPERTY(QVariantList schools READ schools NOTIFY changed)
  // The recovery of one uncertain step.
  Q_PROPERTY(QString recoveryStep READ recoveryStep NOTIFY changed)
  Q_PROPERTY(QVariantMap recovery READ recovery NOTIFY changed)

 public:
  // `admin`: the operation frame each setup call runs in.
  TenantSetupModel(NativeTenantModel& model, NativeAdminModel& admin, const AdminTexts& texts,
                   QObject* parent = nullptr);
  ~TenantSetupModel() override;

  QVariantList customers() const;
  bool customersLoading() const { return customersLoading_; }
  QString customersError() const { return customersError_; }
  QString customerName() const { return QString::fromStdString(customer_.name); }
  bool hasCustomer() const { return !customer_.id.empty(); }
  bool loading() const override { return loading_; }
  bool busy() const override;
  QString error() const override { return error_; }
  bool hasState() const { return state_.has_value(); }
  QVariantList steps() const;
  QVariantMap validSteps() const;
  QVariantMap inputs() const;
  QVariantList schools() const;
  QString recoveryStep() const { return QString::fromStdString(recoveryStep_); }
  QVariantMap recovery() const;
  const std::optional<NativeTenantSetup>& state() const { return state_; }

  Q_INVOKABLE void loadCustomers();
  Q_INVOKABLE void chooseCustomer(const QString& id);
  // Back to the customer list.
  Q_INVOKABLE void leaveCustomer();
  Q_INVOKABLE void inspect();
  Q_INVOKABLE void setInput(const QString& key, const QVariant& value);
  Q_INVOKABLE void setSchoolSelected(const QString& id, bool selected);
  Q_INVOKABLE void run(const QString& step);
  Q_INVOKABLE void loadBoardSchools();
  Q_INVOKABLE void openRecovery(const QString& step);
  Q_INVOKABLE void closeRecovery();
  Q_INVOKABLE void setRecoveryValue(const QString& key, const QVariant& value);
  Q_INVOKABLE void inspectRecovery();
  Q_INVOKABLE void recover(bool retry);

 Q_SIGNALS:
  // The step rows: not for typed inputs, which the view's fields show.
  void stepsChanged();

 private:
  struct Outcome {
    std::optional<NativeTenantSetup> state;
    std::optional<std::string> error;
    bool done = false;  // the action itself went through
  };
  // `action` on a job thread; when it fails, the state is read again with
  // "inspect" (kept as it was when that read fails too, or dropped when
  // `dropOnFailedInspect`), and `finish` gets what came of it.
  void call(const std::string& action, bool withState, core::JSONValue input, bool inspectAfterFailure,
            std::function<void(Outcome)> finish);
  QString text(const std::string& key) const;

  NativeTenantModel& model_;
  NativeAdminModel& admin_;
  const AdminTexts& texts_;
  std::vector<AdminSchool> customers_;
  bool customersLoading_ = false;
  QString customersError_;
  AdminSchool customer_;
  AdminLoads loads_;
  bool loading_ = false;
  QString error_;
  std::optional<NativeTenantSetup> state_;
  TenantSetupInputs inputs_;

  std::string recoveryStep_;
  core::JSONValue recoveryOriginal_ = core::JSONValue::object();
  std::string resourceID_;
  bool confirmed_ = false;
  bool absent_ = false;
  std::string reason_;
  bool recoveryLoading_ = false;
  QString recoveryError_;

  AdminJobs jobs_;  // last: joined before the rest goes
};

}  // namespace corvane::app::admin
