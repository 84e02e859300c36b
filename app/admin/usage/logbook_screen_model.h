#pragma once

#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include "admin/shell/admin_jobs.h"
#include "admin/values/insight_records.h"

namespace corvane::app::admin {

class AdminWorkspace;
class NativeAdminModel;

// The own logbook: the signed-in administrator's backend calls of the last
// 1 to 168 hours (2 when the page opens), newest first, filtered on the
// device by the search text, and the detail of one entry. Every load empties
// the list; only the newest load may fill it, set the error or end loading;
// an error stays until a load succeeds.
class LogbookScreenModel final : public QObject {
  Q_OBJECT
  Q_PROPERTY(int hours READ hours WRITE setHours NOTIFY hoursChanged)
  Q_PROPERTY(QString hoursLabel READ hoursLabel NOTIFY hoursChanged)
  Q_PROPERTY(QString search READ search WRITE setSearch NOTIFY rowsChanged)
  Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
  Q_PROPERTY(QString error READ error NOTIFY stateChanged)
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

  explicit LogbookScreenModel(AdminWorkspace& workspace, QObject* parent = nullptr);
  ~LogbookScreenModel() override;

  int hours() const { return hours_; }
  // Kept within 1 to 168; a change loads again.
  void setHours(int hours);
  QString hoursLabel() const;
  QString search() const;
  void setSearch(const QString& search);
  bool loading() const { return loading_; }
  QString error() const;
  bool empty() const { return records_.empty() && !loading_ && !error_; }
  QVariantList rows() const;
  QVariantMap detail() const;
  bool hasDetail() const { return detail_.has_value(); }

  Q_INVOKABLE void load();
  Q_INVOKABLE void showDetail(const QString& id);
  Q_INVOKABLE void closeDetail();

  const std::vector<NativeInsightRecord>& records() const { return records_; }

 Q_SIGNALS:
  void hoursChanged();
  void stateChanged();
  void rowsChanged();
  void detailChanged();
  void finished(bool succeeded);

 private:
  bool matchesSearch(const NativeInsightRecord& record) const;

  AdminWorkspace& workspace_;
  NativeAdminModel& model_;
  int hours_ = 2;
  std::string search_;
  std::vector<NativeInsightRecord> records_;
  bool loading_ = false;
  std::optional<std::string> error_;
  std::uint64_t token_ = 0;
  std::optional<NativeInsightRecord> detail_;
  AdminJobs jobs_;
};

}  // namespace corvane::app::admin
