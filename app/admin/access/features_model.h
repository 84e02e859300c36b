#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QString>
#include <QVariantList>

#include "admin/access/access_level_screen.h"
#include "admin/access/ai_features.h"
#include "admin/model/admin_types.h"
#include "admin/shell/admin_jobs.h"
#include "admin/values/ai_policy.h"

namespace corvane::app::admin {

// The AI features screen: per level, which features employees (at the
// tenant) and students may use, each row with its three-way choice and
// the state that now results over the levels with the deciding level; at
// the tenant also the desktop's four command switches, kept in the limits
// record that the command manager reads. Loads and saves run on job
// threads through the administration model.
class FeaturesModel final : public AccessLevelScreenModel {
  Q_OBJECT
  Q_PROPERTY(bool canEdit READ canEdit NOTIFY changed)
  // [{"key", "title", "description", "choice", "options": [{"value",
  // "label", "enabled"}], "allowed", "status", "blockedAbove", "note"}]
  Q_PROPERTY(QVariantList employeeRows READ employeeRows NOTIFY changed)
  Q_PROPERTY(QVariantList studentRows READ studentRows NOTIFY changed)
  // Students have features of their own only in the school edition.
  Q_PROPERTY(bool showsStudents READ showsStudents CONSTANT)
  Q_PROPERTY(bool showsDesktop READ showsDesktop NOTIFY changed)
  // [{"key", "title", "description", "value", "enabled"}]
  Q_PROPERTY(QVariantList desktopRows READ desktopRows NOTIFY changed)

 public:
  FeaturesModel(AdminWorkspace& workspace, QObject* parent = nullptr);
  ~FeaturesModel() override;

  // The chosen level: the environment's text for the tenant, else its title.
  QString subtitle() const override;
  bool canEdit() const;
  bool canSave() const override;
  QVariantList employeeRows() const;
  QVariantList studentRows() const;
  bool showsDesktop() const;
  bool showsStudents() const;
  QVariantList desktopRows() const;

  Q_INVOKABLE void load() override;
  // `role` "medewerker" or "leerling"; `choice` "inherit", "allow" or "block".
  Q_INVOKABLE void setChoice(const QString& role, const QString& key, const QString& choice);
  Q_INVOKABLE void setDesktopFlag(const QString& key, bool value);
  Q_INVOKABLE void save();

  // For tests.
  const FeatureEdit& edit() const { return edit_; }
  const DesktopFlags& desktop() const { return desktop_; }
  AiPolicy pendingPolicy() const;

 protected:
  bool marked(const NativeAiPolicyTarget& target) const override;
  bool offersTenant() const override { return isBoardOrSuper(); }
  void applySelection() override;

 private:
  struct Loaded;
  bool isBoardOrSuper() const;
  void apply(Loaded result);
  template <std::size_t N>
  QVariantList rows(const std::array<Feature, N>& features, const FeatureChoices& choices, std::string_view role) const;

  std::optional<AdminManagedRecord> limits_;
  FeatureEdit edit_;
  DesktopFlags desktop_;
  // Last member: its threads are joined before the rest goes.
  AdminJobs jobs_;
};

}  // namespace corvane::app::admin
