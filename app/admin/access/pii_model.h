#pragma once

#include <optional>
#include <string>

#include <QObject>
#include <QString>
#include <QVariantList>

#include "admin/access/pii_settings.h"
#include "admin/model/admin_types.h"
#include "admin/shell/admin_jobs.h"
#include "admin/shell/admin_screen_state.h"
#include "admin/shell/admin_screen_support.h"

namespace corvane::app::admin {

class AdminWorkspace;

// The personal-data filter screen: the tenant-wide switch and per
// category what is done with the data, in the tenant's limits record.
// Reads and the write run on job threads through the administration model.
class PiiModel final : public AdminFormState {
  Q_OBJECT
  Q_PROPERTY(bool hasRecord READ hasRecord NOTIFY changed)
  Q_PROPERTY(bool canEdit READ canEdit CONSTANT)
  Q_PROPERTY(bool active READ active NOTIFY changed)
  Q_PROPERTY(bool saved READ saved NOTIFY changed)
  // [{"key", "title", "hint", "action"}] in order.
  Q_PROPERTY(QVariantList categories READ categories NOTIFY changed)
  // [{"value", "label", "explanation"}] in order.
  Q_PROPERTY(QVariantList actions READ actions CONSTANT)

 public:
  PiiModel(AdminWorkspace& workspace, QObject* parent = nullptr);
  ~PiiModel() override;

  bool loading() const override { return loading_; }
  bool busy() const override;
  QString error() const override;
  bool hasRecord() const { return record_.has_value(); }
  bool canEdit() const;
  bool active() const { return settings_.active; }
  bool dirty() const override { return dirty_; }
  bool saved() const { return saved_; }
  bool canSave() const override;
  QVariantList categories() const;
  QVariantList actions() const;

  Q_INVOKABLE void load();
  Q_INVOKABLE void setActive(bool on);
  Q_INVOKABLE void setAction(const QString& category, const QString& action);
  Q_INVOKABLE void save();

  const PiiSettings& settings() const { return settings_; }

 Q_SIGNALS:
  void loaded();
  void finished(bool succeeded);

 private:
  std::string text(const std::string& key) const;

  AdminWorkspace& workspace_;
  NativeAdminModel& model_;
  std::optional<AdminManagedRecord> record_;
  PiiSettings settings_;
  bool loading_ = true;
  bool dirty_ = false;
  bool saved_ = false;
  bool working_ = false;
  AdminLoads loads_;
  // Last member: its threads are joined before the rest goes.
  AdminJobs jobs_;
};

}  // namespace corvane::app::admin
