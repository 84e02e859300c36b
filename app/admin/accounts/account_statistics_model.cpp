/*
 * Gathers the session statistics of this month per account and offers them as display rows and
 * totals. load() empties the state and starts one job, which lists the accounts and then asks for
 * their statistics in slices of concurrent calls. The job leaves the members alone and hands its
 * findings over through postQueued; apply() then files each one as numbers or as a failure. A
 * generation number ties every posted result to the load that asked for it.
 */
#include "admin/accounts/account_statistics_model.h"

#include <cmath>
#include <future>

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QTimeZone>

#include "admin/model/native_admin_model.h"
#include "admin/shell/admin_texts.h"
#include "admin/values/admin_values.h"
#include "corvane/foundation/file_failure.h"
#include "ui/gui_tasks.h"
#include "ui/qt_conversions.h"

namespace corvane::app::admin {
namespace {

// Also the limit on statistics calls running at once within a load, because a slice is waited for
// before the next begins.
constexpr std::size_t kSlice = 8;

}  // namespace

// An empty map gives zero totals rather than none, so callers that need accounts must test for
// them, as showsTotals does.
std::optional<SessionTotals> sessionTotals(const std::map<std::string, NativeAccountSessionStats>& stats) {
  SessionTotals totals;
  for (const auto& [id, entry] : stats) {
    totals.count += entry.count;
    totals.seconds += entry.totalSeconds;
  }
  // The checks are on the sums. One infinite or NaN entry makes the sum non-finite and so leaves
  // no totals at all.
  if (totals.count < 0 || !std::isfinite(totals.seconds) || totals.seconds < 0 || totals.seconds > 9e15)
    return std::nullopt;
  if (totals.seconds == 0) totals.seconds = 0;  // a negative zero reads 0
  return totals;
}

AccountStatisticsModel::AccountStatisticsModel(NativeAdminModel& model, const AdminTexts& texts,
                                               std::optional<AdminAccount> account, QObject* parent)
    : AdminScreenState(parent), model_(model), texts_(texts), account_(std::move(account)) {}

AccountStatisticsModel::~AccountStatisticsModel() = default;

backend::Timestamp AccountStatisticsModel::currentMonthStart() {
  const QDate today = QDate::currentDate();
  // Midnight is local: on 17 May in a zone two hours ahead of UTC this is 1 May 00:00, which is 30
  // April 22:00 UTC.
  const QDateTime start(QDate(today.year(), today.month(), 1), QTime(0, 0), QTimeZone::systemTimeZone());
  return backend::Timestamp::fromUnixMillis(start.toMSecsSinceEpoch());
}

QString AccountStatisticsModel::monthLabel() const {
  return QLocale(toQString(texts_.language())).toString(QDate::currentDate(), QStringLiteral("MMMM yyyy"));
}

QString AccountStatisticsModel::progressText() const {
  // Failures count as done: 7 results and 2 failures among 12 accounts read "9 / 12". Nothing is
  // counted twice, since apply() keeps an id in one map at a time.
  return QStringLiteral("%1 / %2").arg(stats_.size() + failures_.size()).arg(rows_.size());
}

QVariantList AccountStatisticsModel::rows() const {
  const QLocale locale(toQString(texts_.language()));
  QVariantList out;
  for (const auto& account : rows_) {
    QVariantMap row{{"id", toQString(account.id)}, {"header", toQString(account.name.empty() ? account.email : account.name)}};
    // The keys of a row depend on its state: "total" and "average" come only with numbers,
    // "failure" only with a failed call.
    if (const auto it = stats_.find(account.id); it != stats_.end()) {
      row["state"] = QStringLiteral("stats");
      row["total"] = locale.toString(static_cast<qlonglong>(it->second.count));
      row["average"] = toQString(averageDurationText(it->second.count, it->second.totalSeconds));
    } else if (const auto failed = failures_.find(account.id); failed != failures_.end()) {
      row["state"] = QStringLiteral("failure");
      row["failure"] = toQString(failed->second);
    } else {
      row["state"] = QStringLiteral("pending");
    }
    out.push_back(row);
  }
  return out;
}

bool AccountStatisticsModel::showsTotals() const {
  // While loading, stats_ may cover only some of the accounts, and a failed account would be
  // missing from the sum. Either one hides the totals.
  return !loading_ && error_.isEmpty() && failures_.empty() && !rows_.empty() && sessionTotals(stats_).has_value();
}

QString AccountStatisticsModel::totalCount() const {
  const auto totals = sessionTotals(stats_);
  return totals ? QLocale(toQString(texts_.language())).toString(static_cast<qlonglong>(totals->count)) : QString();
}

QString AccountStatisticsModel::totalAverage() const {
  const auto totals = sessionTotals(stats_);
  // The average comes from the sums, not from the accounts' averages: 1 session of 100 s and 3 of
  // 20 s give 160 s over 4 sessions, so 40 s and not 60.
  return totals ? toQString(averageDurationText(totals->count, totals->seconds)) : QString();
}

void AccountStatisticsModel::apply(int generation, const Result& result) {
  // A result queued by an earlier load can arrive after load() has emptied the maps; without this
  // test it would mix into the new figures.
  if (generation != generation_) return;
  if (result.stats) {
    stats_[result.id] = *result.stats;
    failures_.erase(result.id);
  } else {
    stats_.erase(result.id);
    failures_[result.id] = result.failure;
  }
  Q_EMIT changed();
}

void AccountStatisticsModel::load() {
  const int generation = ++generation_;
  loading_ = true;
  error_.clear();
  stats_.clear();
  failures_.clear();
  rows_.clear();
  Q_EMIT changed();
  NativeAdminModel* model = &model_;
  jobs_.run(
      this,
      [this, model, generation, one = account_](std::stop_token stop) {
        std::vector<AdminAccount> accounts = one ? std::vector<AdminAccount>{*one} : model->loadAccounts(stop);
        if (stop.stop_requested()) return true;
        // The rows go ahead of the statistics, so the accounts can be listed as pending while the
        // calls run.
        postQueued(this, [this, generation, accounts] {
          if (generation != generation_) return;
          rows_ = accounts;
          Q_EMIT changed();
        });
        // Taken once per load, so every account is counted from the same moment even if the month
        // turns meanwhile.
        const backend::Timestamp since = currentMonthStart();
        // Slices of eight, each finished before the next starts.
        for (std::size_t first = 0; first < accounts.size(); first += kSlice) {
          if (stop.stop_requested()) return true;
          std::vector<std::future<Result>> slice;
          for (std::size_t i = first; i < std::min(accounts.size(), first + kSlice); ++i) {
            // The async policy starts each call at once; a deferred one would run only inside
            // get(), one after another. Exceptions become a Result here, so one failing account
            // does not end the load for the rest.
            slice.push_back(std::async(std::launch::async, [model, account = accounts[i], since, stop] {
              try {
                return Result{account.id, model->sessionStatistics(account, since, stop), {}};
              } catch (...) {
                return Result{account.id, std::nullopt, foundation::nativeErrorMessage(std::current_exception())};
              }
            }));
          }
          for (auto& future : slice) {
            Result result = future.get();
            // After a stop the remaining futures are still collected, but nothing more is posted.
            if (stop.stop_requested()) continue;
            postQueued(this, [this, generation, result] { apply(generation, result); });
          }
        }
        return true;
      },
      [this, generation](bool) {
        if (generation != generation_) return;
        loading_ = false;
        Q_EMIT changed();
      },
      [this, generation](std::exception_ptr error) {
        if (generation != generation_) return;
        // Errors outside the per-account calls, such as a failed account listing, end here and
        // apply to the whole load.
        error_ = toQString(foundation::nativeErrorMessage(error));
        loading_ = false;
        Q_EMIT changed();
      });
}

}  // namespace corvane::app::admin
