#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QString>
#include <QVariantList>

#include "admin/access/role_permissions.h"
#include "admin/model/admin_types.h"
#include "admin/shell/admin_jobs.h"
#include "admin/shell/admin_screen_state.h"
#include "admin/shell/admin_screen_support.h"
#include "corvane/foundation/translation_catalogs.h"

namespace corvane::app::admin {

class AdminWorkspace;

// The role permission matrix: the tenant's roles beside the selected
// role's inspection rights and its rights per collection, as checkboxes; a
// save writes the role's record with every right spelled out. Reads and
// the write run on job threads through the administration model.
class PermissionsModel final : public AdminFormState {
  Q_OBJECT
  // [{"id", "name", "subtitle"}] by "order".
  Q_PROPERTY(QVariantList roles READ roles NOTIFY changed)
  Q_PROPERTY(QString selectedID READ selectedID NOTIFY changed)
  Q_PROPERTY(bool hasSelection READ hasSelection NOTIFY changed)
  Q_PROPERTY(bool canEdit READ canEdit CONSTANT)
  // [{"group", "title", "rights": [{"key", "title", "value"}]}]
  Q_PROPERTY(QVariantList inspection READ inspection NOTIFY changed)
  // [{"key", "title", "adminOnly", "view", "read": [{"key", "title",
  // "value"}], "actions": [{"action", "title", "scopes": [...]}]}]
  Q_PROPERTY(QVariantList collections READ collections NOTIFY changed)

 public:
  PermissionsModel(AdminWorkspace& workspace, QObject* parent = nullptr);
  ~PermissionsModel() override;

  bool loading() const override { return loading_; }
  bool busy() const override;
  QString error() const override;
  QString notice() const override;
  QVariantList roles() const;
  QString selectedID() const { return QString::fromStdString(selectedID_.value_or("")); }
  bool hasSelection() const { return selected() != nullptr; }
  bool canEdit() const;
  bool dirty() const override { return dirty_; }
  bool canSave() const override;
  QVariantList inspection() const;
  QVariantList collections() const;

  Q_INVOKABLE void load();
  Q_INVOKABLE void selectRole(const QString& id);
  Q_INVOKABLE void setInspection(const QString& key, bool value);
  // `group` "" for the tile, "read", "create", "update" or "delete".
  Q_INVOKABLE void setRight(const QString& collection, const QString& group, const QString& key, bool value);
  Q_INVOKABLE void save();

  // For tests.
  const RolePermissionsEdit& edit() const { return edit_; }

 Q_SIGNALS:
  void loaded();
  void finished(bool succeeded);

 private:
  const AdminManagedRecord* selected() const;
  std::string text(const std::string& key) const;
  void applySelection();
  void modelChanged();

  AdminWorkspace& workspace_;
  NativeAdminModel& model_;
  std::vector<AdminManagedRecord> roles_;
  std::optional<std::string> selectedID_;
  RolePermissionsEdit edit_;
  bool loading_ = true;
  bool dirty_ = false;
  bool working_ = false;
  // The saved notice, set again after the reload's selection cleared it.
  std::optional<std::string> pendingNotice_;
  AdminLoads loads_;
  // Last member: its threads are joined before the rest goes.
  AdminJobs jobs_;
};

}  // namespace corvane::app::admin
