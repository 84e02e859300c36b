/*
 * Turns the backend's weekly report reply into the maps and texts a QML screen binds to. A load
 * runs the request as a job, groups the reports into sections and, the first time, selects a
 * section and opens its first report; after that the user's calls change the selection and the set
 * of open reports. The maps are built from the stored sections whenever a property is read, so the
 * signals have to follow the state they announce. A counter raised by each load ties a reply to
 * its request, and just the newest load may touch the state.
 */
#include "admin/monitoring/weekly_reports_model.h"
#include "ui/qt_conversions.h"
#include "ui/name_order.h"

#include <algorithm>

#include <QDateTime>
#include <QLocale>

namespace corvane::app::monitoring {
// texts_ reads the language from the member services_, because the parameter has been moved from
// by then. This relies on services_ being declared before texts_ in the class.
WeeklyReportsModel::WeeklyReportsModel(MonitoringViewer viewer, MonitoringServices services,
                                       std::optional<std::string> groupID, QObject* parent, std::string_view scopeType)
    : admin::AdminSplitScreenState(parent),
      viewer_(std::move(viewer)),
      services_(std::move(services)),
      groupID_(std::move(groupID)),
      texts_(services_.language) {
  if (std::find(kWeeklyReportScopes.begin(), kWeeklyReportScopes.end(), scopeType) != kWeeklyReportScopes.end())
    scopeType_ = std::string(scopeType);
}

WeeklyReportsModel::~WeeklyReportsModel() = default;

// Both conditions must hold: a docent without the "medewerker" role gets false. viewer_ is const,
// which is what lets the property be CONSTANT.
bool WeeklyReportsModel::showsGroupsBack() const {
  return viewer_.isDocent &&
         std::find(viewer_.roles.begin(), viewer_.roles.end(), "medewerker") != viewer_.roles.end();
}

std::string WeeklyReportsModel::textFor(std::string_view key, const foundation::TextParams& params) const {
  return texts_.text(key, params);
}

// Each parameter goes through QVariant::toString, so the number 3 becomes "3", while a value with
// no text form, such as a map, becomes empty text.
QString WeeklyReportsModel::text(const QString& key, const QVariantMap& params) const {
  foundation::TextParams values;
  for (auto it = params.begin(); it != params.end(); ++it) values[it.key().toStdString()] = it.value().toString().toStdString();
  return toQString(textFor(key.toStdString(), values));
}

// Ignoring the level already in use means that assigning the same value again starts no request.
// The old sections stay in place until the reply for the new level arrives.
void WeeklyReportsModel::setScopeType(const QString& scopeType) {
  const std::string value = scopeType.toStdString();
  if (groupID_ || value == scopeType_ ||
      std::find(kWeeklyReportScopes.begin(), kWeeklyReportScopes.end(), value) == kWeeklyReportScopes.end())
    return;
  scopeType_ = value;
  Q_EMIT scopeTypeChanged();
  // The sections of another level: the first is selected again.
  selectedOnce_ = false;
  // No signal is emitted here: with selection_ empty and selectedOnce_ false, the reply handler in
  // load() selects the first section and announces it.
  selection_.clear();
  load();
}

QVariantList WeeklyReportsModel::scopeOptions() const {
  QVariantList out;
  for (const auto scope : kWeeklyReportScopes) {
    // The last branch takes whatever is neither "school" nor "groep", so a level added to
    // kWeeklyReportScopes would show the pupil text until it gets a branch here.
    const char* key = scope == "school" ? "ADMIN.POLICY_COMMON.SCHOOL"
                      : scope == "groep" ? "ADMIN.POLICY_COMMON.GROUP"
                                         : "ADMIN.POLICY_COMMON.STUDENT";
    out.push_back(QVariantMap{{"value", toQString(std::string(scope))}, {"text", toQString(textFor(key))}});
  }
  return out;
}

void WeeklyReportsModel::load() {
  // Both handlers compare their number with loadToken_. With loads 1 and 2 under way, the reply to
  // 1 finds 2 there and is dropped, even when it comes in last; without this, reports of a former
  // level could replace those of the current one.
  const std::int64_t token = ++loadToken_;
  loading_ = true;
  failed_ = false;
  Q_EMIT stateChanged();
  const core::JSONValue request = monitoringPayload(
      core::JSONValue::object({{"filters", weeklyReportFilters(groupID_, std::nullopt, scopeType_)}}), viewer_.tenant);
  // The job works on copies of the call and the request, so its thread reads no member of the
  // model while the GUI thread may be changing them.
  auto call = services_.call;
  jobs_.run(
      this,
      [call, request](std::stop_token stop) {
        if (!call) throw std::runtime_error("No backend.");
        return weeklyReports(call("listWeeklyAiReports", request, stop));
      },
      [this, token](std::vector<WeeklyReport> reports) {
        if (token != loadToken_) return;
        const NameOrder names(services_.language);
        // Sections are per pupil only at the level "leerling" and without a fixed group; a model
        // with a group keeps group sections whatever scopeType_ holds.
        auto sections = weeklyReportSections(reports, !groupID_ && scopeType_ == "leerling",
                                             [&](const std::string& a, const std::string& b) { return names.before(a, b); });
        // An equal result emits nothing, so views bound to the sections are not told to rebuild
        // after a reload without news.
        if (sections != sections_) {
          sections_ = std::move(sections);
          Q_EMIT sectionsChanged();
        }
        loaded_ = true;
        loading_ = false;
        Q_EMIT stateChanged();
        // Runs after the first load that succeeds, and again once setScopeType() has reset the
        // flag. A failed load leaves the flag alone, so a retry still selects the first section. A
        // selection made before the reply came is kept.
        if (!selectedOnce_) {
          selectedOnce_ = true;
          if (selection_.empty() && !sections_.empty()) setSelection(toQString(sections_.front().id));
          // When setSelection() has just run, the report is already open and this call emits
          // nothing.
          if (!sections_.empty()) expandFirstOf(sections_.front().id);
        }
        // Emitted even when the id is unchanged, because selectedSection is notified by this
        // signal and its reports may differ after a reload.
        Q_EMIT selectionChanged();
      },
      [this, token](std::exception_ptr) {
        if (token != loadToken_) return;
        // The sections and the selection stay as they were, so reports from an earlier load remain
        // available. loaded_ turns true here as well: it says that a load has ended, not that it
        // succeeded.
        failed_ = true;
        loaded_ = true;
        loading_ = false;
        Q_EMIT stateChanged();
      });
}

void WeeklyReportsModel::expandFirstOf(const std::string& sectionID) {
  const auto found = std::find_if(sections_.begin(), sections_.end(),
                                  [&](const WeeklyReportSection& s) { return s.id == sectionID; });
  if (found == sections_.end() || found->reports.empty()) return;
  // insert() tells whether the id was new, so a report that is already open causes no signal.
  if (expanded_.insert(found->reports.front().id).second) Q_EMIT expandedChanged();
}

void WeeklyReportsModel::setSelection(const QString& id) {
  const std::string value = id.toStdString();
  // Leaving early also means that selecting the same section again does not reopen a report the
  // user has closed. An id that matches no section is still stored.
  if (value == selection_) return;
  selection_ = value;
  Q_EMIT selectionChanged();
  expandFirstOf(selection_);
}

void WeeklyReportsModel::toggle(const QString& reportID) {
  const std::string id = reportID.toStdString();
  // erase() returns how many ids it removed: 1 means the report was open and is now closed, 0
  // means it was closed and is opened here.
  if (!expanded_.erase(id)) expanded_.insert(id);
  Q_EMIT expandedChanged();
}

// The ids come out of a std::set, so they are in id order, not in the order they were opened.
// Reloading does not clear them, so a report that returns with the same id is still open.
QStringList WeeklyReportsModel::expanded() const {
  QStringList out;
  for (const auto& id : expanded_) out.push_back(toQString(id));
  return out;
}

std::string WeeklyReportsModel::summary(const WeeklyReport& report) const {
  std::string out = std::to_string(report.conversations) + " " + textFor("GROUPS_DASHBOARD.CONVERSATIONS");
  if (report.guided > 0) out += " \u00b7 " + std::to_string(report.guided) + " " + textFor("GROUPS_DASHBOARD.GUIDED_CONVERSATIONS");
  out += " \u00b7 " + std::to_string(report.alerts) + " " + textFor("GROUPS_DASHBOARD.ALERTS");
  return out;
}

// In English, 3 to 9 March 2025 reads "3 Mar – 9 Mar 2025". The year comes from the end alone, so
// a report with only a start gives "3 Mar", and one with neither date gives empty text.
std::string WeeklyReportsModel::periodText(const WeeklyReport& report) const {
  const QLocale locale(toQString(services_.language));
  const auto format = [&](std::chrono::system_clock::time_point time, const QString& pattern) {
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
    // The day is that of the local time zone: 23:00 UTC on a Sunday shows as Monday in a zone one
    // hour ahead.
    return locale.toString(QDateTime::fromMSecsSinceEpoch(millis).toLocalTime(), pattern).toStdString();
  };
  std::string out;
  if (report.start) out = format(*report.start, QStringLiteral("d MMM"));
  if (report.end) {
    if (!out.empty()) out += " \u2013 ";
    out += format(*report.end, QStringLiteral("d MMM yyyy"));
  }
  return out;
}

QVariantMap WeeklyReportsModel::sectionMap(const WeeklyReportSection& section) const {
  QVariantList reports;
  const QLocale locale(toQString(services_.language));
  for (const auto& report : section.reports) {
    // The detail is read again from the stored record on each call. Metrics and changes therefore
    // come from report.data, while the period and the summary use the fields parsed into the
    // report.
    const WeeklyReportDetail detail = weeklyReportDetail(report.data);
    const auto line = [&](const std::string& key, std::int64_t value) {
      return toQString(textFor(key) + ": " + std::to_string(value));
    };
    QStringList dates;
    for (const auto instant : detail.dates) {
      const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(instant.time_since_epoch()).count();
      dates.push_back(locale.toString(QDateTime::fromMSecsSinceEpoch(millis).toLocalTime(), QLocale::ShortFormat));
    }
    QStringList metrics;
    for (const auto& [key, value] : detail.metrics) metrics.push_back(line(key, value));
    QVariantList parts;
    for (const auto& part : detail.sections) {
      QStringList rows;
      for (const auto& row : part.rows) rows.push_back(toQString(row));
      parts.push_back(QVariantMap{{"title", toQString(textFor(part.titleKey))}, {"rows", rows}});
    }
    QStringList severities;
    for (const auto& [key, value] : detail.severities) severities.push_back(line(key, value));
    QVariantList alerts;
    for (const auto& [theme, text] : detail.alerts)
      alerts.push_back(QVariantMap{{"theme", toQString(theme)}, {"summary", toQString(text)}});
    // The sign picks the symbol below: 4 gives the upward trend, -2 the downward one and 0 the
    // flat one.
    const std::int64_t change = detail.conversationChange;
    reports.push_back(QVariantMap{
        {"id", toQString(report.id)},
        {"period", toQString(periodText(report))},
        {"summary", toQString(summary(report))},
        {"dates", dates},
        {"metrics", metrics},
        {"changeText",
         toQString(textFor("ADMIN.WEEKLY_REPORTS.CONVERSATION_CHANGE", {{"count", std::to_string(change)}}))},
        {"alertChangeText",
         toQString(textFor("ADMIN.WEEKLY_REPORTS.ALERT_CHANGE", {{"count", std::to_string(detail.alertCount)},
                                                                {"change", std::to_string(detail.alertChange)}}))},
        {"changeSymbol", change > 0   ? QStringLiteral("chart.line.uptrend.xyaxis")
                         : change < 0 ? QStringLiteral("chart.line.downtrend.xyaxis")
                                      : QStringLiteral("chart.line.flattrend.xyaxis")},
        {"sections", parts},
        {"severities", severities},
        {"alerts", alerts},
    });
  }
  // Exactly one report takes the singular text; an empty section goes to the plural one with the
  // count "0".
  const std::string count = section.reports.size() == 1
                                ? textFor("GROUPS_DASHBOARD.REPORT_COUNT_SINGLE")
                                : textFor("GROUPS_DASHBOARD.REPORT_COUNT_MULTIPLE",
                                          {{"count", std::to_string(section.reports.size())}});
  return QVariantMap{{"id", toQString(section.id)}, {"name", toQString(section.name)}, {"countText", toQString(count)}, {"reports", reports}};
}

QVariantList WeeklyReportsModel::sections() const {
  QVariantList out;
  for (const auto& section : sections_) out.push_back(sectionMap(section));
  return out;
}

// The section is looked up at each read. If a reload no longer brings the selected one, the map is
// empty while selection_ keeps its id.
QVariantMap WeeklyReportsModel::selectedSection() const {
  const auto found = std::find_if(sections_.begin(), sections_.end(),
                                  [&](const WeeklyReportSection& s) { return s.id == selection_; });
  if (found == sections_.end()) return {};
  return sectionMap(*found);
}

}  // namespace corvane::app::monitoring
