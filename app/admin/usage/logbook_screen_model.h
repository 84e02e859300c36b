#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariantList>
#include <QVariantMap>

#include "admin/shell/admin_jobs.h"
#include "admin/usage/usage_page_load.h"
#include "admin/usage/logbook_request.h"
#include "admin/values/insight_records.h"

namespace corvane::app::admin {

class AdminWorkspace;

// The logbook page. By default the signed-in administrator's own backend
// calls of the last 1 to 168 hours (2 when the page opens), newest first,
// filtered on the device by the search text. Central platform staff may
// switch to the system logbook: pages of every call, asked for by search
// text, outcome and optional from and until days, a short moment after the
// last change so a burst of typing asks once. Every load empties the list
// (a next page appends); only the newest load may fill it, set the error
// or end loading; an error stays until a load succeeds.
class LogbookScreenModel final : public UsagePageModel {
  Q_OBJECT
  Q_PROPERTY(bool canUseSystem READ canUseSystem CONSTANT)
  Q_PROPERTY(bool system READ system WRITE setSystem NOTIFY filterChanged)
  Q_PROPERTY(QString title READ title NOTIFY filterChanged)
  Q_PROPERTY(int hours READ hours WRITE setHours NOTIFY filterChanged)
  Q_PROPERTY(QString hoursLabel READ hoursLabel NOTIFY filterChanged)
  Q_PROPERTY(QString search READ search WRITE setSearch NOTIFY filterChanged)
  // The system logbook's filters; days as "yyyy-MM-dd" in the user's time zone.
  Q_PROPERTY(QVariantList types READ types CONSTANT)
  Q_PROPERTY(QString type READ type WRITE setType NOTIFY filterChanged)
  Q_PROPERTY(bool useFrom READ useFrom WRITE setUseFrom NOTIFY filterChanged)
  Q_PROPERTY(bool useUntil READ useUntil WRITE setUseUntil NOTIFY filterChanged)
  Q_PROPERTY(QString fromDay READ fromDay WRITE setFromDay NOTIFY filterChanged)
  Q_PROPERTY(QString untilDay READ untilDay WRITE setUntilDay NOTIFY filterChanged)
  Q_PROPERTY(bool datesValid READ datesValid NOTIFY filterChanged)
  Q_PROPERTY(bool hasMore READ hasMore NOTIFY stateChanged)
  // No entries loaded, not loading and no error (not the filtered list).
  Q_PROPERTY(bool empty READ empty NOTIFY rowsChanged)
  // [{key, id, name, message, date}] of the entries the search lets pass.
  Q_PROPERTY(QVariantList rows READ rows NOTIFY rowsChanged)
  // {name, message, error, email, tenant, date} of the chosen entry.
  Q_PROPERTY(QVariantMap detail READ detail NOTIFY detailChanged)
  Q_PROPERTY(bool hasDetail READ hasDetail NOTIFY detailChanged)

 public:
  static constexpr int kMinimumHours = 1;
  static constexpr int kMaximumHours = 168;
  static constexpr std::chrono::milliseconds kSystemDelay{350};

  explicit LogbookScreenModel(AdminWorkspace& workspace, QObject* parent = nullptr);
  ~LogbookScreenModel() override;

  bool canUseSystem() const { return canUseSystem_; }
  bool system() const { return system_; }
  // Only central platform staff; the list starts afresh.
  void setSystem(bool system);
  QString title() const;
  int hours() const { return filter_.hours; }
  // Kept within 1 to 168; a change loads again.
  void setHours(int hours);
  QString hoursLabel() const;
  QString search() const;
  void setSearch(const QString& search);
  QVariantList types() const;
  QString type() const;
  void setType(const QString& type);
  bool useFrom() const { return filter_.useFrom; }
  void setUseFrom(bool on);
  bool useUntil() const { return filter_.useUntil; }
  void setUseUntil(bool on);
  QString fromDay() const;
  // A "yyyy-MM-dd" that is no day changes nothing.
  void setFromDay(const QString& day);
  QString untilDay() const;
  void setUntilDay(const QString& day);
  bool datesValid() const;
  bool hasMore() const { return hasMore_; }
  bool empty() const { return records_.empty() && !loading_ && !error_; }
  QVariantList rows() const;
  QVariantMap detail() const;
  bool hasDetail() const { return detail_.has_value(); }

  Q_INVOKABLE void load();
  // The next page of the system logbook.
  Q_INVOKABLE void loadMore();
  // Empties the search, shows every outcome and stops using the days (the
  // chosen days stay).
  Q_INVOKABLE void resetFilters();
  Q_INVOKABLE void showDetail(const QString& id);
  Q_INVOKABLE void closeDetail();

  const std::vector<NativeInsightRecord>& records() const { return records_; }
  // What the next system logbook load sends.
  core::JSONValue requestPayload() const;

 Q_SIGNALS:
  void filterChanged();
  void detailChanged();

 private:
  bool matchesSearch(const NativeInsightRecord& record) const;
  // Loads again when the reload key changed: at once for the own logbook,
  // after a short wait for the system logbook.
  void filterEdited();
  void run(bool more);
  void loadOwn(int load);
  void loadSystem(int load, bool more);

  AdminWorkspace& workspace_;
  NativeAdminModel& model_;
  bool canUseSystem_ = false;
  bool system_ = false;
  LogbookFilter filter_;
  DayStart dayStart_;
  std::string reloadKey_;
  QTimer delay_;
  std::vector<NativeInsightRecord> records_;
  std::optional<core::JSONValue> cursor_;
  bool hasMore_ = false;
  std::optional<NativeInsightRecord> detail_;
  AdminJobs jobs_;
};

}  // namespace corvane::app::admin
