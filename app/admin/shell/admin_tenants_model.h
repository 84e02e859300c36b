#pragma once

#include <map>
#include <string>
#include <vector>

#include <QObject>
#include <QString>
#include <QVariantList>

#include "admin/shell/admin_jobs.h"
#include "admin/shell/admin_screen_support.h"
#include "admin/values/tenant_records.h"

namespace corvane::app::admin {

class NativeTenantModel;
class AdminTexts;

// The environments screen: the tenants the administrator may see (a board
// administrator's own, every one for a platform administrator) with their
// state, and the switch between active and inactive for platform
// administrators. Reads and writes run on threads of their own through the
// tenant model, an overtaken read's answer dropped, the switch in the
// administration's operation frame; a tenant changed by someone else since
// the list was read is not switched.
class AdminTenantsModel final : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString title READ title NOTIFY rowsChanged)
  Q_PROPERTY(QVariantList rows READ rows NOTIFY rowsChanged)
  Q_PROPERTY(bool loading READ loading NOTIFY rowsChanged)
  Q_PROPERTY(bool busy READ busy NOTIFY rowsChanged)
  Q_PROPERTY(QString error READ error NOTIFY rowsChanged)
  Q_PROPERTY(bool showsEmpty READ showsEmpty NOTIFY rowsChanged)
  Q_PROPERTY(bool canSwitchActive READ canSwitchActive CONSTANT)
  // Narrows `rows` to the tenants whose title or key contains it (trimmed,
  // case-insensitive); empty lists every one.
  Q_PROPERTY(QString search READ search WRITE setSearch NOTIFY rowsChanged)

 public:
  // `model`, `admin` (the frame of the switch) and `texts` outlive this
  // object (the workspace owns them). `showsStudents`: the school edition
  // counts students too.
  AdminTenantsModel(NativeTenantModel& model, NativeAdminModel& admin, const AdminTexts& texts, bool showsStudents,
                    QObject* parent = nullptr);
  ~AdminTenantsModel() override;

  QString title() const;
  QVariantList rows() const;
  bool loading() const { return loading_; }
  bool busy() const { return busy_; }
  QString error() const { return error_; }
  bool showsEmpty() const { return !loading_ && error_.isEmpty() && records_.empty(); }
  bool canSwitchActive() const;
  QString search() const { return search_; }
  void setSearch(const QString& text);

  Q_INVOKABLE void load();
  Q_INVOKABLE void setActive(const QString& id, bool active);
  // Loads one tenant's counts again (after its count failed).
  Q_INVOKABLE void retryCounts(const QString& id);

 Q_SIGNALS:
  void rowsChanged();

 private:
  NativeTenantModel& model_;
  NativeAdminModel& admin_;
  const AdminTexts& texts_;
  std::vector<NativeTenantRecord> records_;
  // Each tenant's figures, or the message of its failed count.
  std::map<std::string, NativeTenantCounts> counts_;
  std::map<std::string, std::string> countErrors_;
  const bool showsStudents_;
  bool loading_ = true;
  bool busy_ = false;
  QString error_;
  QString search_;
  // The list's reads; the counts belong to the read that listed them.
  AdminLoads loads_;

  // The counts of `records`, in the background, after the list shows.
  void loadCounts(std::vector<NativeTenantRecord> records);

  AdminJobs jobs_;  // last: joined before the rest goes
};

}  // namespace corvane::app::admin
