#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QString>
#include <QVariantList>

#include "admin/access/ai_features.h"
#include "admin/model/admin_types.h"
#include "admin/shell/admin_jobs.h"
#include "admin/shell/admin_screen_support.h"
#include "admin/values/ai_policy.h"
#include "corvane/foundation/translation_catalogs.h"

namespace corvane::app::admin {

class AdminWorkspace;
class NativeAdminModel;

// The AI features screen: per level, which features employees (at the
// tenant) and students may use, each row with its three-way choice and
// the state that now results over the levels with the deciding level; at
// the tenant also the desktop's four command switches, kept in the limits
// record that the command manager reads. Loads and saves run on job
// threads through the administration model.
class FeaturesModel final : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool loading READ loading NOTIFY changed)
  Q_PROPERTY(bool busy READ busy NOTIFY changed)
  Q_PROPERTY(QString error READ error NOTIFY changed)
  Q_PROPERTY(QString notice READ notice NOTIFY changed)
  Q_PROPERTY(QVariantList targets READ targets NOTIFY changed)
  // No level to offer once loaded: the picker says so.
  Q_PROPERTY(bool showsNoTarget READ showsNoTarget NOTIFY changed)
  Q_PROPERTY(QString selectedID READ selectedID NOTIFY changed)
  Q_PROPERTY(bool hasSelection READ hasSelection NOTIFY changed)
  // The chosen level: the environment's text for the tenant, else its title.
  Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
  Q_PROPERTY(bool selectedIsTenant READ selectedIsTenant NOTIFY changed)
  Q_PROPERTY(bool canEdit READ canEdit NOTIFY changed)
  Q_PROPERTY(bool dirty READ dirty NOTIFY changed)
  Q_PROPERTY(bool canSave READ canSave NOTIFY changed)
  // [{"key", "title", "description", "choice", "options": [{"value",
  // "label", "enabled"}], "allowed", "status", "blockedAbove", "note"}]
  Q_PROPERTY(QVariantList employeeRows READ employeeRows NOTIFY changed)
  Q_PROPERTY(QVariantList studentRows READ studentRows NOTIFY changed)
  Q_PROPERTY(bool showsDesktop READ showsDesktop NOTIFY changed)
  // [{"key", "title", "description", "value", "enabled"}]
  Q_PROPERTY(QVariantList desktopRows READ desktopRows NOTIFY changed)

 public:
  FeaturesModel(AdminWorkspace& workspace, QObject* parent = nullptr);
  ~FeaturesModel() override;

  bool loading() const { return loading_; }
  bool busy() const;
  QString error() const;
  QString notice() const;
  QVariantList targets() const;
  bool showsNoTarget() const { return !loading_ && targets_.empty(); }
  // The picker's sectioned rows for the search text `query`
  // (policyTargetRows).
  Q_INVOKABLE QVariantList targetRows(const QString& query) const;
  QString subtitle() const;
  QString selectedID() const { return QString::fromStdString(selectedID_.value_or("")); }
  bool hasSelection() const { return selected() != nullptr; }
  bool selectedIsTenant() const;
  bool canEdit() const;
  bool dirty() const { return dirty_; }
  bool canSave() const;
  QVariantList employeeRows() const;
  QVariantList studentRows() const;
  bool showsDesktop() const;
  QVariantList desktopRows() const;

  Q_INVOKABLE void load();
  Q_INVOKABLE void selectTarget(const QString& id);
  // `role` "medewerker" or "leerling"; `choice` "inherit", "allow" or "block".
  Q_INVOKABLE void setChoice(const QString& role, const QString& key, const QString& choice);
  Q_INVOKABLE void setDesktopFlag(const QString& key, bool value);
  Q_INVOKABLE void save();

  // For tests.
  const FeatureEdit& edit() const { return edit_; }
  const DesktopFlags& desktop() const { return desktop_; }
  AiPolicy pendingPolicy() const;

 Q_SIGNALS:
  void changed();
  void loaded();
  void finished(bool succeeded);

 private:
  struct Loaded;
  const NativeAiPolicyTarget* selected() const;
  std::string text(const std::string& key, const foundation::TextParams& params = {}) const;
  bool isBoardOrSuper() const;
  void apply(Loaded result);
  void applySelection();
  void modelChanged();
  template <std::size_t N>
  QVariantList rows(const std::array<Feature, N>& features, const FeatureChoices& choices, std::string_view role) const;

  AdminWorkspace& workspace_;
  NativeAdminModel& model_;
  std::vector<NativeAiPolicyTarget> targets_;
  std::optional<std::string> selectedID_;
  std::optional<AdminManagedRecord> limits_;
  FeatureEdit edit_;
  DesktopFlags desktop_;
  std::string school_;
  bool loading_ = true;
  bool dirty_ = false;
  bool working_ = false;
  AdminLoads loads_;
  std::vector<std::function<void()>> afterLoad_;
  // Last member: its threads are joined before the rest goes.
  AdminJobs jobs_;
};

}  // namespace corvane::app::admin
