#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QString>
#include <QVariantList>

#include "admin/model/admin_types.h"
#include "admin/shell/admin_jobs.h"
#include "admin/shell/admin_screen_state.h"

namespace corvane::app::admin {

class AdminTexts;
class NativeAdminModel;

// The totals row of the statistics: shown only when every account has its
// numbers and the sums are in range (a count not below 0, seconds a finite
// number from 0 to 9e15).
struct SessionTotals {
  std::int64_t count = 0;
  double seconds = 0;
};
std::optional<SessionTotals> sessionTotals(const std::map<std::string, NativeAccountSessionStats>& stats);

// The sign-in sessions of this calendar month per account, and of all of
// them together: the number of sessions and their average length. One
// account, or the accounts the administration lists; the backend counts
// and sums, at most eight accounts at a time.
class AccountStatisticsModel final : public AdminScreenState {
  Q_OBJECT
  Q_PROPERTY(QString monthLabel READ monthLabel CONSTANT)
  Q_PROPERTY(QString progressText READ progressText NOTIFY changed)
  // [{"id", "header", "state" ("stats", "failure" or "pending"), "total",
  // "average", "failure"}], in the order listed.
  Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
  Q_PROPERTY(bool showsTotals READ showsTotals NOTIFY changed)
  Q_PROPERTY(QString totalCount READ totalCount NOTIFY changed)
  Q_PROPERTY(QString totalAverage READ totalAverage NOTIFY changed)

 public:
  // `model` and `texts` outlive this object; no account: every account the
  // model lists.
  AccountStatisticsModel(NativeAdminModel& model, const AdminTexts& texts, std::optional<AdminAccount> account,
                         QObject* parent = nullptr);
  ~AccountStatisticsModel() override;

  QString monthLabel() const;
  bool loading() const override { return loading_; }
  QString progressText() const;
  QString error() const override { return error_; }
  QVariantList rows() const;
  bool showsTotals() const;
  QString totalCount() const;
  QString totalAverage() const;

  // Everything again, from empty; a load still running is dropped.
  Q_INVOKABLE void load();

  // The first moment of this month in the system's time zone.
  static backend::Timestamp currentMonthStart();

 private:
  struct Result {
    std::string id;
    std::optional<NativeAccountSessionStats> stats;
    std::string failure;
  };
  void apply(int generation, const Result& result);

  NativeAdminModel& model_;
  const AdminTexts& texts_;
  const std::optional<AdminAccount> account_;
  std::vector<AdminAccount> rows_;
  std::map<std::string, NativeAccountSessionStats> stats_;
  std::map<std::string, std::string> failures_;
  QString error_;
  bool loading_ = false;
  int generation_ = 0;
  // Last member: its threads are joined before the rest goes.
  AdminJobs jobs_;
};

}  // namespace corvane::app::admin
