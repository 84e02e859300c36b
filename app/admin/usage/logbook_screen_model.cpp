/*
 * Holds the logbook page's filter, loaded records and chosen entry, and turns edits of the filter
 * into loads. The filter's setters store a value and end in filterEdited(), which compares a
 * reload key with the last one and then loads at once or restarts a timer that does. run() takes a
 * load number, empties the list unless a next page is wanted, and hands over to loadOwn() or
 * loadSystem(), whose callbacks check that number through current(). rows() and detail() build the
 * view's values from the stored records on each read.
 */
#include "admin/usage/logbook_screen_model.h"

#include <algorithm>

#include <QDate>
#include <QDateTime>
#include <QLocale>

#include "admin/model/native_admin_model.h"
#include "admin/shell/admin_screen_support.h"
#include "admin/shell/admin_workspace.h"
#include "admin/usage/usage_operations.h"
#include "admin/values/admin_values.h"
#include "ui/interface_locale.h"
#include "ui/qt_conversions.h"

namespace corvane::app::admin {
namespace {

using core::JSONValue;
using std::chrono::sys_seconds;

std::string textOf(const NativeInsightRecord& record, std::string_view key) {
  return record.data.string(key).value_or("");
}

// A record without a readable date gives an empty text; otherwise the time is shown in the user's
// time zone.
QString dateText(const NativeInsightRecord& record) {
  const auto time = insightRecordDate(record.data);
  if (!time) return {};
  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(time->time_since_epoch()).count();
  return interfaceLocale().toString(QDateTime::fromMSecsSinceEpoch(millis).toLocalTime(), QLocale::ShortFormat);
}

// The day depends on the time zone: 23:30 UTC on 2 March is already 3 March for a user two hours
// ahead.
QDate localDay(sys_seconds moment) {
  return QDateTime::fromSecsSinceEpoch(moment.time_since_epoch().count()).toLocalTime().date();
}

// The start of a day in the system's calendar and time zone.
std::optional<sys_seconds> systemDayStart(sys_seconds moment, int days) {
  // Days are added to the calendar date, not as blocks of 24 hours, so a day of 23 or 25 hours at
  // a clock change still leads to the right next day.
  const QDateTime start = localDay(moment).addDays(days).startOfDay();
  if (!start.isValid()) return std::nullopt;
  return sys_seconds(std::chrono::seconds(start.toSecsSinceEpoch()));
}

std::optional<sys_seconds> dayFromText(const QString& text) {
  const QDate day = QDate::fromString(text, Qt::ISODate);
  // The length is checked too because Qt's ISO parsing also takes a date followed by more text,
  // such as "2026-03-05T10:00".
  if (!day.isValid() || text.size() != 10) return std::nullopt;
  return sys_seconds(std::chrono::seconds(day.startOfDay().toSecsSinceEpoch()));
}

}  // namespace

// The workspace and its model are kept by reference and must outlive this object. Both days start
// as today, and the reload key is stored before the first load so that an edit without effect
// doesn't load again.
LogbookScreenModel::LogbookScreenModel(AdminWorkspace& workspace, QObject* parent)
    : UsagePageModel(parent),
      workspace_(workspace),
      model_(workspace.model()),
      canUseSystem_(isCentralPlatformStaff(workspace.model())),
      dayStart_(systemDayStart) {
  const auto now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
  filter_.from = now;
  filter_.until = now;
  reloadKey_ = logbookReloadKey(filter_, system_);
  // start() on a running timer begins the wait again: edits at 0, 200 and 400 ms lead to one load
  // at 750 ms.
  delay_.setSingleShot(true);
  delay_.setInterval(kSystemDelay);
  connect(&delay_, &QTimer::timeout, this, &LogbookScreenModel::load);
  load();
}

LogbookScreenModel::~LogbookScreenModel() = default;

void LogbookScreenModel::setSystem(bool system) {
  if (system == system_ || (system && !canUseSystem_)) return;
  system_ = system;
  delay_.stop();
  detail_.reset();
  // load() is called directly below, so the key is brought up to date here; otherwise the next
  // filterEdited() could take the switch for a new change and load twice.
  reloadKey_ = logbookReloadKey(filter_, system_);
  Q_EMIT filterChanged();
  Q_EMIT detailChanged();
  load();
}

QString LogbookScreenModel::title() const {
  return toQString(workspace_.texts().text(system_ ? "SYSTEM_LOGBOOK.TITLE" : "LOGBOOK.TITLE"));
}

void LogbookScreenModel::setHours(int hours) {
  // Clamped before the comparison: with 168 set, asking for 200 gives 168 again and loads nothing.
  const int kept = std::clamp(hours, kMinimumHours, kMaximumHours);
  if (kept == filter_.hours) return;
  filter_.hours = kept;
  filterEdited();
}

QString LogbookScreenModel::hoursLabel() const {
  return QString::number(filter_.hours) + QLatin1Char(' ') + toQString(workspace_.texts().text("NATIVE.LOG_HOURS"));
}

QString LogbookScreenModel::search() const { return toQString(filter_.search); }

void LogbookScreenModel::setSearch(const QString& search) {
  if (search.toStdString() == filter_.search) return;
  filter_.search = search.toStdString();
  // The own logbook filters what is loaded; the system logbook asks again.
  Q_EMIT rowsChanged();
  filterEdited();
}

// The label's text key is the upper-case value, so a type "all" is looked up as
// SYSTEM_LOGBOOK.ALL; a new type needs a text under such a key.
QVariantList LogbookScreenModel::types() const {
  QVariantList out;
  for (const char* type : kLogbookTypes)
    out.push_back(QVariantMap{{"value", QString::fromLatin1(type)},
                              {"label", toQString(workspace_.texts().text("SYSTEM_LOGBOOK." + QString::fromLatin1(type).toUpper().toStdString()))}});
  return out;
}

QString LogbookScreenModel::type() const { return toQString(filter_.type); }

void LogbookScreenModel::setType(const QString& type) {
  const auto known = std::find(std::begin(kLogbookTypes), std::end(kLogbookTypes), type.toStdString());
  // A type outside the list is dropped without a signal and the filter stays as it was.
  if (known == std::end(kLogbookTypes) || type.toStdString() == filter_.type) return;
  filter_.type = type.toStdString();
  filterEdited();
}

void LogbookScreenModel::setUseFrom(bool on) {
  if (on == filter_.useFrom) return;
  filter_.useFrom = on;
  filterEdited();
}

void LogbookScreenModel::setUseUntil(bool on) {
  if (on == filter_.useUntil) return;
  filter_.useUntil = on;
  filterEdited();
}

QString LogbookScreenModel::fromDay() const { return localDay(filter_.from).toString(Qt::ISODate); }
QString LogbookScreenModel::untilDay() const { return localDay(filter_.until).toString(Qt::ISODate); }

void LogbookScreenModel::setFromDay(const QString& day) {
  const auto moment = dayFromText(day);
  // The same day leaves the stored moment alone. Replacing today's time of day with the day's
  // start would change the reload key and load again for an unchanged day.
  if (moment && localDay(*moment) != localDay(filter_.from)) filter_.from = *moment;
  filterEdited();
}

void LogbookScreenModel::setUntilDay(const QString& day) {
  const auto moment = dayFromText(day);
  // Stores the start of the until day; requestPayload() moves the end to the start of the day
  // after it.
  if (moment && localDay(*moment) != localDay(filter_.until)) filter_.until = *moment;
  filterEdited();
}

bool LogbookScreenModel::datesValid() const { return logbookDatesValid(filter_, dayStart_); }

// Sets the fields directly instead of through the setters, so that one reset compares the key once
// and leads to one load at most.
void LogbookScreenModel::resetFilters() {
  filter_.search.clear();
  filter_.type = "all";
  filter_.useFrom = false;
  filter_.useUntil = false;
  Q_EMIT rowsChanged();
  filterEdited();
}

void LogbookScreenModel::filterEdited() {
  // Also re-reads a field whose text was no change (a day that is no day).
  Q_EMIT filterChanged();
  const std::string key = logbookReloadKey(filter_, system_);
  if (key == reloadKey_) return;
  // Stored before the load begins, so a later edit is compared with what is about to be asked. An
  // edit undone during the wait counts as a change again and restarts it.
  reloadKey_ = key;
  if (system_)
    delay_.start();
  else
    load();
}

JSONValue LogbookScreenModel::requestPayload() const { return logbookRequestPayload(filter_, dayStart_); }

bool LogbookScreenModel::matchesSearch(const NativeInsightRecord& record) const {
  // The system logbook is searched by the backend.
  if (system_) return true;
  // The error text is searched as well, so an entry can match although its row, which has only
  // name and message, doesn't show the words.
  return adminQueryMatches(filter_.search, {insightDisplayName(record.id, record.data), textOf(record, "bericht"),
                                            textOf(record, "error")});
}

void LogbookScreenModel::load() { run(false); }

void LogbookScreenModel::loadMore() {
  // Dropped while a load runs, since a new load number would make the running load's answer void.
  if (!system_ || !hasMore_ || loading_) return;
  run(true);
}

void LogbookScreenModel::run(bool more) {
  // This load already uses the current filter, so a wait still running would only ask the same
  // again.
  delay_.stop();
  const int load = startLoad();
  if (!more) {
    records_.clear();
    cursor_.reset();
    hasMore_ = false;
  }
  Q_EMIT stateChanged();
  Q_EMIT rowsChanged();
  // Checked after startLoad(), so an answer still on its way for the earlier filter can't fill the
  // emptied list.
  if (system_ && !datesValid()) {
    // Nothing to ask for: the until day lies before the from day.
    loading_ = false;
    Q_EMIT stateChanged();
    Q_EMIT rowsChanged();
    Q_EMIT finished(false);
    return;
  }
  if (system_)
    loadSystem(load, more);
  else
    loadOwn(load);
}

void LogbookScreenModel::loadOwn(int load) {
  NativeAdminModel* model = &model_;
  // The read gets a copy of the hours and a pointer to the model, and so doesn't touch this object
  // while the filter is edited.
  const int hours = filter_.hours;
  startRead(
      jobs_, this, [model, hours](std::stop_token stop) { return loadOwnLogbook(*model, hours, stop); },
      [this, load] { return current(load); },
      [this](std::vector<NativeInsightRecord> records) {
        records_ = std::move(records);
        loadEnded(std::nullopt);
      },
      [this](std::string failure) { loadEnded(std::move(failure)); });
}

void LogbookScreenModel::loadSystem(int load, bool more) {
  NativeAdminModel* model = &model_;
  const JSONValue filters = requestPayload();
  const std::optional<JSONValue> cursor = more ? cursor_ : std::nullopt;
  startRead(
      jobs_, this,
      [model, filters, cursor](std::stop_token stop) {
        // A malformed entry makes this throw before any record is stored, so a page is taken whole
        // or not at all.
        return systemLogbookPage(loadAdminLogbook(*model, filters, cursor, stop));
      },
      [this, load] { return current(load); },
      [this, more](LogbookPage page) {
        if (more)
          appendNewLogbookRecords(records_, std::move(page.records));
        else
          records_ = std::move(page.records);
        cursor_ = std::move(page.cursor);
        hasMore_ = page.hasMore;
        loadEnded(std::nullopt);
      },
      [this](std::string failure) { loadEnded(std::move(failure)); });
}

QVariantList LogbookScreenModel::rows() const {
  QVariantList out;
  for (const auto& record : records_) {
    if (!matchesSearch(record)) continue;
    out.push_back(QVariantMap{{"key", toQString("entry-" + record.id)},
                              {"id", toQString(record.id)},
                              {"name", toQString(insightDisplayName(record.id, record.data))},
                              {"message", toQString(textOf(record, "bericht"))},
                              {"date", dateText(record)}});
  }
  return out;
}

void LogbookScreenModel::showDetail(const QString& id) {
  const auto it = std::find_if(records_.begin(), records_.end(),
                               [&](const NativeInsightRecord& r) { return r.id == id.toStdString(); });
  if (it == records_.end()) return;
  // A copy, so an open detail keeps its content when a load empties the list.
  detail_ = *it;
  Q_EMIT detailChanged();
}

void LogbookScreenModel::closeDetail() {
  detail_.reset();
  Q_EMIT detailChanged();
}

QVariantMap LogbookScreenModel::detail() const {
  if (!detail_) return {};
  return {{"name", toQString(insightDisplayName(detail_->id, detail_->data))},
          {"message", toQString(textOf(*detail_, "bericht"))},
          {"error", toQString(textOf(*detail_, "error"))},
          {"email", toQString(textOf(*detail_, "email"))},
          {"tenant", toQString(textOf(*detail_, "tenant"))},
          {"date", dateText(*detail_)}};
}

}  // namespace corvane::app::admin
