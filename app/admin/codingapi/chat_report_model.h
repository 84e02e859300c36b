#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include <QObject>
#include <QString>
#include <QVariantList>

#include "admin/codingapi/chat_report.h"
#include "admin/model/admin_types.h"
#include "admin/shell/admin_jobs.h"
#include "admin/shell/admin_screen_state.h"
#include "corvane/core/json_value.h"

namespace corvane::app::admin {
class AdminTexts;
}

namespace corvane::app::admin::codingapi {

// The monthly chat report of a tenant ("chatberichten"): the current or the
// previous month (UTC), all schools or one, three totals and the counts per
// AI model. It keeps only the last answer and writes nothing. Changing the
// month or the school starts a new load and drops the one running; retry
// and refresh start a load beside it. A failure of any kind shows one
// error row, the error's own text neither shown nor logged.
class ChatReportModel final : public AdminScreenState {
  Q_OBJECT
  Q_PROPERTY(bool central READ central CONSTANT)
  Q_PROPERTY(bool previous READ previous WRITE setPrevious NOTIFY changed)
  Q_PROPERTY(QString school READ school WRITE setSchool NOTIFY changed)
  Q_PROPERTY(QVariantList schools READ schools NOTIFY schoolsChanged)
  Q_PROPERTY(QString schoolLabel READ schoolLabel CONSTANT)
  Q_PROPERTY(bool failed READ failed NOTIFY changed)
  Q_PROPERTY(bool hasReport READ hasReport NOTIFY changed)
  // "none", "selectTenant", "error", "report" or "loading": what the state
  // block shows, the first that holds.
  Q_PROPERTY(QString state READ state NOTIFY changed)
  // The three cards: "key", "title", "icon", "value" (in the locale's format).
  Q_PROPERTY(QVariantList totals READ totals NOTIFY changed)
  // The model table: "id", "messages", "images" (formatted), sorted.
  Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
  // The headings: "column" ("model", "messages", "images"), "title",
  // "sorted" (bool), "descending" (bool).
  Q_PROPERTY(QVariantList columns READ columns NOTIFY changed)

 public:
  struct Services {
    // "getSchoolChatReport" for the month key and school (empty: all);
    // throws for every refusal and failure.
    std::function<core::JSONValue(const std::string& month, const std::string& school, std::stop_token stop)> call;
    // The schools of the administration model, in its order.
    std::function<std::vector<AdminSchool>()> schools;
    const AdminTexts* texts = nullptr;
    // The school filter's label and its choice of all of them, in the
    // edition's words (AdminWorkspace::schoolPickerLabel, allSchoolsLabel).
    QString schoolLabel;
    QString allSchoolsLabel;
    bool central = false;  // the administered tenant is the central one: no call
    std::function<std::chrono::system_clock::time_point()> now;  // the system clock when unset
  };

  explicit ChatReportModel(Services services, QObject* parent = nullptr);
  ~ChatReportModel() override;

  bool central() const { return services_.central; }
  QString schoolLabel() const { return services_.schoolLabel; }
  bool previous() const { return previous_; }
  void setPrevious(bool previous);
  QString school() const { return school_; }
  void setSchool(const QString& school);
  QVariantList schools() const;
  bool loading() const override { return running_ > 0; }
  bool failed() const { return failed_; }
  bool hasReport() const { return report_.has_value(); }
  QString state() const;
  QVariantList totals() const;
  QVariantList rows() const;
  QVariantList columns() const;

  Q_INVOKABLE QString text(const QString& key) const;
  // The screen's own load: drops the one it started before.
  Q_INVOKABLE void load();
  // Retry and refresh: a load beside any that runs.
  Q_INVOKABLE void reload();
  Q_INVOKABLE void sortBy(const QString& column);
  // The schools list changed in the administration model.
  Q_INVOKABLE void refreshSchools();

  // For tests.
  std::string monthKey() const;
  std::vector<ChatReportRow> sortedRows() const;
  ChatReportSort sort() const { return sort_; }

 Q_SIGNALS:
  void schoolsChanged();

 private:
  void start(bool keyed);
  QString count(std::int64_t value) const;

  Services services_;
  bool previous_ = false;
  QString school_;
  std::vector<AdminSchool> schoolList_;
  std::optional<core::JSONValue> report_;
  bool failed_ = false;
  int running_ = 0;
  ChatReportSort sort_;
  // Set when a newer month or school replaced the keyed load.
  std::shared_ptr<std::atomic<bool>> keyedDropped_;
  AdminJobs jobs_;
};

}  // namespace corvane::app::admin::codingapi
