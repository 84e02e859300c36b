#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariantList>

#include "admin/access/access_level_screen.h"
#include "admin/access/access_times.h"
#include "admin/model/admin_types.h"
#include "admin/shell/admin_jobs.h"
#include "admin/values/ai_policy.h"

namespace corvane::app::admin {

// The AI access times screen: the levels (the tenant for board and
// platform administrators, the selected school, its groups and students),
// the selected level's access mode, the tenant's time zone and weekly
// hours, the tenant's running temporary access with a stop per row, and
// for a level below the tenant its temporary access and planned windows.
// Loads and saves run on job threads through the administration model;
// the countdowns are redrawn once a second on the screen's clock.
class AccessTimesModel final : public AccessLevelScreenModel {
  Q_OBJECT
  Q_PROPERTY(bool canEditSettings READ canEditSettings NOTIFY changed)
  Q_PROPERTY(bool canManageAccess READ canManageAccess NOTIFY changed)
  // [{"value", "label"}]; no "inherit" for the tenant.
  Q_PROPERTY(QVariantList modes READ modes NOTIFY changed)
  Q_PROPERTY(QString mode READ mode NOTIFY changed)
  Q_PROPERTY(QStringList timeZones READ timeZones CONSTANT)
  Q_PROPERTY(QString timeZone READ timeZone NOTIFY changed)
  // [{"key", "label", "van", "tot", "vanText", "totText"}], Monday first.
  Q_PROPERTY(QVariantList days READ days NOTIFY changed)
  // [{"label", "icon", "countdown", "hasCountdown"}] of the whole tenant.
  Q_PROPERTY(QVariantList activeRows READ activeRows NOTIFY ticked)
  Q_PROPERTY(bool hasActiveAccess READ hasActiveAccess NOTIFY ticked)
  Q_PROPERTY(QString activeCountdown READ activeCountdown NOTIFY ticked)
  // [{"minutes", "label"}]: start or extend, as the running access is now.
  Q_PROPERTY(QVariantList durationButtons READ durationButtons NOTIFY ticked)
  Q_PROPERTY(bool blockInternet READ blockInternet WRITE setBlockInternet NOTIFY changed)
  Q_PROPERTY(bool blockImages READ blockImages WRITE setBlockImages NOTIFY changed)
  Q_PROPERTY(bool blockCode READ blockCode WRITE setBlockCode NOTIFY changed)
  Q_PROPERTY(bool blockMcp READ blockMcp WRITE setBlockMcp NOTIFY changed)
  // A whole number, or empty for no limit; other text leaves the value.
  Q_PROPERTY(QString contextLimit READ contextLimit WRITE setContextLimit NOTIFY changed)
  Q_PROPERTY(QString sessionLimit READ sessionLimit WRITE setSessionLimit NOTIFY changed)
  // [{"id", "text"}] of the selected level.
  Q_PROPERTY(QVariantList windows READ windows NOTIFY changed)
  // Local date and time, "yyyy-MM-dd HH:mm"; unreadable text is kept and
  // disables the add.
  Q_PROPERTY(QString windowStart READ windowStart WRITE setWindowStart NOTIFY changed)
  Q_PROPERTY(QString windowEnd READ windowEnd WRITE setWindowEnd NOTIFY changed)
  Q_PROPERTY(bool canAddWindow READ canAddWindow NOTIFY changed)

 public:
  using Clock = std::function<AccessClock::time_point()>;
  // `clock` absent: the system clock.
  AccessTimesModel(AdminWorkspace& workspace, QObject* parent = nullptr, Clock clock = {});
  ~AccessTimesModel() override;

  QString subtitle() const override;
  bool canEditSettings() const { return rights().canEditSettings; }
  bool canManageAccess() const { return rights().canManageAccess; }
  QVariantList modes() const;
  QString mode() const { return QString::fromStdString(edit_.mode); }
  QStringList timeZones() const;
  QString timeZone() const { return QString::fromStdString(edit_.timeZone); }
  QVariantList days() const;
  bool canSave() const override;
  QVariantList activeRows() const;
  bool hasActiveAccess() const;
  QString activeCountdown() const;
  QVariantList durationButtons() const;
  bool blockInternet() const { return edit_.blockInternet; }
  bool blockImages() const { return edit_.blockImages; }
  bool blockCode() const { return edit_.blockCode; }
  bool blockMcp() const { return edit_.blockMcp; }
  void setBlockInternet(bool value);
  void setBlockImages(bool value);
  void setBlockCode(bool value);
  void setBlockMcp(bool value);
  QString contextLimit() const { return contextText_; }
  QString sessionLimit() const { return sessionText_; }
  void setContextLimit(const QString& text);
  void setSessionLimit(const QString& text);
  QVariantList windows() const;
  QString windowStart() const { return windowStart_; }
  QString windowEnd() const { return windowEnd_; }
  void setWindowStart(const QString& text);
  void setWindowEnd(const QString& text);
  bool canAddWindow() const;

  Q_INVOKABLE void load() override;
  Q_INVOKABLE void setMode(const QString& mode);
  Q_INVOKABLE void setTimeZone(const QString& zone);
  Q_INVOKABLE void setDayStart(const QString& day, int hour);
  Q_INVOKABLE void setDayEnd(const QString& day, int hour);
  Q_INVOKABLE void save();
  Q_INVOKABLE void startOrExtend(int minutes);
  Q_INVOKABLE void stopTemporaryAccess();
  Q_INVOKABLE void stopActive(int row);
  Q_INVOKABLE void addWindow();
  Q_INVOKABLE void removeWindow(int row);

  // For tests.
  const AccessEdit& edit() const { return edit_; }
  const std::optional<AdminManagedRecord>& limits() const { return limits_; }
  const std::vector<core::JSONValue>& active() const { return active_; }
  core::JSONValue restrictions() const { return accessRestrictions(edit_); }

 Q_SIGNALS:
  // The countdowns' once-a-second redraw (and every change).
  void ticked();

 protected:
  bool marked(const NativeAiPolicyTarget& target) const override;
  bool offersTenant() const override { return rights().isBoardOrSuper; }
  void applySelection() override;

 private:
  struct Loaded;
  AccessRights rights() const;
  AccessClock::time_point now() const { return clock_(); }
  void apply(Loaded result);
  void markDirty();
  // The access request for `target`, then (on success) the notice of an
  // updated session and a load.
  void runAccessAction(const NativeAiPolicyTarget& target, const std::string& action, core::JSONValue payload);
  void updateTimer();

  Clock clock_;
  std::optional<AdminManagedRecord> limits_;
  std::vector<core::JSONValue> active_;
  AccessEdit edit_;
  QString contextText_;
  QString sessionText_;
  QString windowStart_;
  QString windowEnd_;
  QTimer ticker_;
  // Last member: its threads are joined before the rest goes.
  AdminJobs jobs_;
};

}  // namespace corvane::app::admin
