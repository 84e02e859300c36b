#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QString>
#include <QVariantList>

#include "admin/model/admin_types.h"
#include "admin/shell/admin_screen_state.h"
#include "admin/shell/admin_screen_support.h"
#include "admin/values/ai_policy.h"
#include "corvane/foundation/translation_catalogs.h"

namespace corvane::app::admin {

class AdminWorkspace;

// The base of the access screens over the policy levels (access times, AI
// features): the levels a load brought and the one selected, the picker's
// rows, the model's busy flag and messages as the screen shows them, the
// stale-answer drop of its loads, what waits for the next load's end, and
// a new load when another school is selected. A screen gives how a level
// is marked, whether the tenant is offered, its subtitle and what a
// selected level shows.
class AccessLevelScreenModel : public AdminFormState {
  Q_OBJECT
  // [{"id", "title", "scope", "marked"}] in the loader's order.
  Q_PROPERTY(QVariantList targets READ targets NOTIFY changed)
  // No level to offer once loaded: the picker says so.
  Q_PROPERTY(bool showsNoTarget READ showsNoTarget NOTIFY changed)
  Q_PROPERTY(QString selectedID READ selectedID NOTIFY changed)
  Q_PROPERTY(bool hasSelection READ hasSelection NOTIFY changed)
  Q_PROPERTY(bool selectedIsTenant READ selectedIsTenant NOTIFY changed)
  Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)

 public:
  ~AccessLevelScreenModel() override;

  bool loading() const override { return loading_; }
  bool busy() const override;
  QString error() const override;
  QString notice() const override;
  QVariantList targets() const;
  bool showsNoTarget() const { return !loading_ && targets_.empty(); }
  // The picker's sectioned rows for the search text `query`
  // (policyTargetRows).
  Q_INVOKABLE QVariantList targetRows(const QString& query) const;
  QString selectedID() const { return QString::fromStdString(selectedID_.value_or("")); }
  bool hasSelection() const { return selected() != nullptr; }
  bool selectedIsTenant() const;
  virtual QString subtitle() const = 0;
  bool dirty() const override { return dirty_; }

  Q_INVOKABLE virtual void load() = 0;
  // An empty id (a cleared list selection) keeps the form.
  Q_INVOKABLE void selectTarget(const QString& id);

  // For tests.
  const std::vector<NativeAiPolicyTarget>& policyTargets() const { return targets_; }

 Q_SIGNALS:
  // Every load that ended, whatever its outcome.
  void loaded();
  // Every save or access request that ended.
  void finished(bool succeeded);

 protected:
  AccessLevelScreenModel(AdminWorkspace& workspace, QObject* parent = nullptr);

  // What a load read: the levels, then the tenant's limits record; the
  // first failure ends it, with what was read before.
  struct LevelsRead {
    std::optional<std::vector<NativeAiPolicyTarget>> targets;
    bool limitsRead = false;
    std::optional<AdminManagedRecord> limits;
    std::exception_ptr failure;
  };
  static LevelsRead readLevels(NativeAdminModel& model, std::stop_token stop);

  // Starts `work(stop)` (a `Loaded` holding a LevelsRead as `levels`) as
  // the screen's newest load on a job of `jobs`: its answer goes to
  // `apply`, or, when the work threw, a `Loaded` with only that failure.
  template <class Loaded, class Work, class Apply>
  void startLevelsLoad(AdminJobs& jobs, Work work, Apply apply) {
    startLatestLoad(
        jobs, this, loads_, std::move(work), [apply](Loaded loaded) { apply(std::move(loaded)); },
        [apply](std::exception_ptr failure) {
          Loaded loaded;
          loaded.levels.failure = failure;
          apply(std::move(loaded));
        });
  }

  // Whether the picker marks `target` (a setting of its own).
  virtual bool marked(const NativeAiPolicyTarget& target) const = 0;
  // Whether the tenant is among the levels offered.
  virtual bool offersTenant() const = 0;
  // The selected level's values into the form.
  virtual void applySelection() = 0;

  const NativeAiPolicyTarget* selected() const;
  std::string text(const std::string& key, const foundation::TextParams& params = {}) const;
  // The levels a load brought, as far as they are offered.
  void takeTargets(std::vector<NativeAiPolicyTarget> loaded);
  // After a load: the level still selected, else the tenant or the school.
  void selectAfterLoad();
  // The end of a load: told, then what waited for it, then `loaded`.
  void endLoad();

  AdminWorkspace& workspace_;
  NativeAdminModel& model_;
  std::vector<NativeAiPolicyTarget> targets_;
  std::optional<std::string> selectedID_;
  bool loading_ = true;
  bool dirty_ = false;
  bool working_ = false;  // a save or request of this screen runs
  AdminLoads loads_;
  // Runs when the next load has ended (the notice after a save).
  std::vector<std::function<void()>> afterLoad_;

 private:
  void modelChanged();

  std::string school_;
};

}  // namespace corvane::app::admin
