#include "admin/usage/logbook_screen_model.h"

#include <algorithm>

#include <QDateTime>
#include <QLocale>

#include "admin/model/native_admin_model.h"
#include "admin/shell/admin_workspace.h"
#include "admin/usage/usage_operations.h"
#include "admin/values/admin_values.h"

namespace corvane::app::admin {
namespace {

using core::JSONValue;

QString q(const std::string& text) { return QString::fromStdString(text); }

std::string textOf(const NativeInsightRecord& record, std::string_view key) {
  return record.data.string(key).value_or("");
}

QString dateText(const NativeInsightRecord& record) {
  const auto time = insightRecordDate(record.data);
  if (!time) return {};
  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(time->time_since_epoch()).count();
  return QLocale::system().toString(QDateTime::fromMSecsSinceEpoch(millis).toLocalTime(), QLocale::ShortFormat);
}

}  // namespace

LogbookScreenModel::LogbookScreenModel(AdminWorkspace& workspace, QObject* parent)
    : QObject(parent), workspace_(workspace), model_(workspace.model()) {
  load();
}

LogbookScreenModel::~LogbookScreenModel() = default;

void LogbookScreenModel::setHours(int hours) {
  const int kept = std::clamp(hours, kMinimumHours, kMaximumHours);
  if (kept == hours_) return;
  hours_ = kept;
  Q_EMIT hoursChanged();
  load();
}

QString LogbookScreenModel::hoursLabel() const {
  return QString::number(hours_) + QLatin1Char(' ') + q(workspace_.texts().text("NATIVE.LOG_HOURS"));
}

QString LogbookScreenModel::search() const { return q(search_); }
QString LogbookScreenModel::error() const { return q(error_.value_or("")); }

void LogbookScreenModel::setSearch(const QString& search) {
  // Filters the loaded entries; never a load.
  search_ = search.toStdString();
  Q_EMIT rowsChanged();
}

bool LogbookScreenModel::matchesSearch(const NativeInsightRecord& record) const {
  return adminQueryMatches(search_, {insightDisplayName(record.id, record.data), textOf(record, "bericht"),
                                     textOf(record, "error")});
}

void LogbookScreenModel::load() {
  const std::uint64_t token = ++token_;
  loading_ = true;
  records_.clear();
  Q_EMIT stateChanged();
  Q_EMIT rowsChanged();
  NativeAdminModel* model = &model_;
  const int hours = hours_;
  jobs_.run(
      this, [model, hours](std::stop_token stop) { return loadOwnLogbook(*model, hours, stop); },
      [this, token](std::vector<NativeInsightRecord> records) {
        if (token != token_) return;
        records_ = std::move(records);
        error_.reset();
        loading_ = false;
        Q_EMIT rowsChanged();
        Q_EMIT stateChanged();
        Q_EMIT finished(true);
      },
      [this, token](std::exception_ptr failure) {
        if (token != token_) return;
        error_ = foundation::nativeErrorMessage(failure);
        loading_ = false;
        Q_EMIT rowsChanged();
        Q_EMIT stateChanged();
        Q_EMIT finished(false);
      });
}

QVariantList LogbookScreenModel::rows() const {
  QVariantList out;
  for (const auto& record : records_) {
    if (!matchesSearch(record)) continue;
    out.push_back(QVariantMap{{"key", q("entry-" + record.id)},
                              {"id", q(record.id)},
                              {"name", q(insightDisplayName(record.id, record.data))},
                              {"message", q(textOf(record, "bericht"))},
                              {"failed", !textOf(record, "error").empty()},
                              {"date", dateText(record)}});
  }
  return out;
}

void LogbookScreenModel::showDetail(const QString& id) {
  const auto it = std::find_if(records_.begin(), records_.end(),
                               [&](const NativeInsightRecord& r) { return r.id == id.toStdString(); });
  if (it == records_.end()) return;
  detail_ = *it;
  Q_EMIT detailChanged();
}

void LogbookScreenModel::closeDetail() {
  detail_.reset();
  Q_EMIT detailChanged();
}

QVariantMap LogbookScreenModel::detail() const {
  if (!detail_) return {};
  return {{"name", q(insightDisplayName(detail_->id, detail_->data))},
          {"message", q(textOf(*detail_, "bericht"))},
          {"error", q(textOf(*detail_, "error"))},
          {"email", q(textOf(*detail_, "email"))},
          {"tenant", q(textOf(*detail_, "tenant"))},
          {"date", dateText(*detail_)}};
}

}  // namespace corvane::app::admin
