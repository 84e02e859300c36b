/*
 * Keeps the state behind a screen of AI alerts and turns it into values Qt can show. Backend work
 * follows one path: a method marks the state busy and hands jobs_ copies of what the call needs,
 * and a result or error handler later writes the members and emits their signals. List, detail and
 * conversation requests carry a counter value, so an overtaken request's answer is dropped.
 * Changes of alerts run inside the operation frame and reload the list when they succeed. The
 * selection drives the detail: applySelection loads it for one alert and clears it for none or
 * several.
 */
#include "admin/monitoring/ai_alerts_model.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <QDateTime>
#include <QLocale>
#include <QPointer>

#include "admin/values/admin_text.h"
#include "admin/values/admin_values.h"
#include "admin/values/alert_rules.h"
#include "corvane/backend/functions.h"
#include "corvane/foundation/file_failure.h"
#include "ui/qt_conversions.h"
#include "ui/name_order.h"

namespace corvane::app::monitoring {
namespace {

using core::JSONValue;

// The fallback of failureText, and also the message when a change is refused here before anything
// is sent.
constexpr std::string_view kErrorKey = "ADMIN.AI_ALERTS.ERROR";
// Compared with noteLength, so it counts UTF-16 code units, not bytes or visible characters.
constexpr std::size_t kMaxNoteCharacters = 1000;

// Callers treat an empty result as "the record has no such value" and test it with empty().
std::string field(const JSONValue& record, std::string_view key) { return admin::recordString(key, record); }

// Only for sorting: a record without a readable date counts as the earliest possible moment, so it
// comes last when the newest are on top and first when the order is reversed. createdText shows
// such a date as empty text.
std::chrono::system_clock::time_point createdAt(const AlertRecord& alert) {
  return admin::parseISODate(field(alert.data, "createdAt")).value_or(std::chrono::system_clock::time_point::min());
}

// The alert of an answer of "getAiAlert" or "updateAiAlert": a non-empty
// map under "alert" whose "id" is the one asked for; anything else is
// FileFailure(unavailable), never dropped in silence.
JSONValue answeredAlert(const JSONValue& reply, const std::string& id) {
  const JSONValue* alert = reply.isObject() ? reply.member("alert") : nullptr;
  // The null test has to come first, as the later tests read through the pointer. Comparing the id
  // keeps the answer for one alert from being stored under the id of another, since the callers
  // pair the returned data with the id they asked for.
  if (alert == nullptr || !alert->isObject() || alert->objectValue()->empty() || alert->string("id") != id)
    throw foundation::FileFailure(foundation::FileFailureCode::unavailable, "the answer is for another alert");
  return *alert;
}

// Gives the administration's operation frame back when a change's job
// ends, however it ends.
struct AlertChangeFrame {
  // Built as the first statement of a job, so that the frame goes back on a return as well as on
  // an exception, a missing backend included. Copying is deleted because a second copy would
  // release the same frame twice.
  explicit AlertChangeFrame(std::function<void()> giveBack) : release(std::move(giveBack)) {}
  AlertChangeFrame(const AlertChangeFrame&) = delete;
  AlertChangeFrame& operator=(const AlertChangeFrame&) = delete;
  ~AlertChangeFrame() {
    // An unset function is allowed: without an operation frame there is nothing to give back, and
    // calling an empty std::function would throw from a destructor.
    if (release) release();
  }
  std::function<void()> release;
};

// Builds the entries of a filter's drop-down: "value" is what setStatus or setSeverity receives
// back, "text" carries the filter's title before the label. Title "A" with label "B" reads "A: B".
QVariantList options(const std::string& title, const std::vector<std::pair<std::string, std::string>>& values) {
  QVariantList out;
  for (const auto& [value, label] : values)
    out.push_back(QVariantMap{{"value", toQString(value)}, {"text", toQString(title + ": " + label)}});
  return out;
}

}  // namespace

// texts_ is built from the member services_, not from the parameter, which has been moved from by
// then. This relies on services_ being declared before texts_ in the class.
AiAlertsModel::AiAlertsModel(MonitoringViewer viewer, MonitoringServices services, QObject* parent)
    : admin::AdminSplitScreenState(parent), viewer_(std::move(viewer)), services_(std::move(services)),
      texts_(services_.language) {}

AiAlertsModel::~AiAlertsModel() = default;

bool AiAlertsModel::canView() const { return canViewMonitoring(viewer_.edition, viewer_.roles, viewer_.isDocent); }

bool AiAlertsModel::showsGroupsBack() const {
  return viewer_.isDocent &&
         std::find(viewer_.roles.begin(), viewer_.roles.end(), "medewerker") != viewer_.roles.end();
}

std::string AiAlertsModel::textFor(std::string_view key, const foundation::TextParams& params) const {
  return texts_.text(key, params);
}

// Each parameter goes through QVariant::toString, so numbers from the screen may be passed as they
// are.
QString AiAlertsModel::text(const QString& key, const QVariantMap& params) const {
  foundation::TextParams values;
  for (auto it = params.begin(); it != params.end(); ++it) values[it.key().toStdString()] = it.value().toString().toStdString();
  return toQString(textFor(key.toStdString(), values));
}

// A refusal the backend words as one of the administration's keys shows
// that key's text; a lost connection the connection text; anything else
// the fallback.
std::string AiAlertsModel::failureText(std::exception_ptr error) const {
  // Rethrowing is the way to learn the type behind an exception_ptr. The first handler that fits
  // takes the error, so the specific types stand before std::exception.
  try {
    std::rethrow_exception(error);
  } catch (const foundation::FileFailure& failure) {
    // An answer that breaks the rules ("FILE.UNAVAILABLE" and its kin).
    return foundation::nativeErrorMessage(failure);
  } catch (const backend::FunctionsError& failure) {
    const auto code = failure.code();
    // These two codes mean that no answer came in time or the service could not be reached, so the
    // connection text says more than the screen's general error.
    if (code == backend::FunctionsErrorCode::deadlineExceeded || code == backend::FunctionsErrorCode::unavailable)
      return foundation::nativeErrorMessage(failure);
    const std::string message = failure.what();
    // rfind with position 0 looks at the start of the text only, so it is a prefix test: "ADMIN.X"
    // is looked up as a key, while "see ADMIN.X" gets the fallback.
    if (message.rfind("ADMIN.", 0) == 0) return textFor(message);
    return textFor(kErrorKey);
  } catch (const std::exception& failure) {
    if (foundation::errorMessageKey(failure) == std::optional<std::string_view>("COMMON.NO_CONNECTION"))
      return foundation::nativeErrorMessage(failure);
    return textFor(kErrorKey);
  } catch (...) {
    return textFor(kErrorKey);
  }
}

// Emits even when the text is the same as before, so a repeated failure is announced again. An
// error and a notice are separate and can stand side by side; neither setter clears the other.
void AiAlertsModel::setError(const std::string& text) {
  error_ = toQString(text);
  Q_EMIT messagesChanged();
}

void AiAlertsModel::setNotice(const std::string& text) {
  notice_ = toQString(text);
  Q_EMIT messagesChanged();
}

void AiAlertsModel::clearError() {
  if (error_.isEmpty()) return;
  error_.clear();
  Q_EMIT messagesChanged();
}

void AiAlertsModel::clearNotice() {
  if (notice_.isEmpty()) return;
  notice_.clear();
  Q_EMIT messagesChanged();
}

// Sets the flag before a request. The end of a load goes through finishLoad instead, which has to
// signal more than this one flag.
void AiAlertsModel::setLoading(bool value) {
  if (loading_ == value) return;
  loading_ = value;
  Q_EMIT stateChanged();
}

// ---- The list ----

void AiAlertsModel::setSearch(const QString& search) {
  // Leaves the selection alone: an alert that the new text hides stays selected, and since
  // selectedAlerts does not look at the search, a bulk change still covers it.
  if (search == search_) return;
  search_ = search;
  Q_EMIT listChanged();
}

bool AiAlertsModel::matchesSearch(const AlertRecord& alert) const {
  const std::string theme = field(alert.data, "themeName");
  return admin::adminQueryMatches(search_.toStdString(),
                                  {theme.empty() ? alert.id : theme, field(alert.data, "summary"),
                                   field(alert.data, "schoolName"), field(alert.data, "groepName"),
                                   field(alert.data, "userEmail")});
}

// Uses the same test as rows(), so the number agrees with the rows shown.
int AiAlertsModel::visibleCount() const {
  return static_cast<int>(
      std::count_if(alerts_.begin(), alerts_.end(), [&](const AlertRecord& alert) { return matchesSearch(alert); }));
}

// Rebuilds the whole table on each read: filter, sort, then one map for each alert. Whatever a row
// depends on must therefore emit listChanged when it changes, the selection included, because each
// row carries its own "selected".
QVariantList AiAlertsModel::rows() const {
  // Pointers into alerts_ avoid copying the records while sorting. They hold only for this call,
  // as the next load replaces the vector.
  std::vector<const AlertRecord*> order;
  for (const auto& alert : alerts_)
    if (matchesSearch(alert)) order.push_back(&alert);
  const NameOrder names;
  // A three-way comparison: below zero, zero or above zero. Severity goes by rank and creation by
  // moment, because their text would sort alphabetically; the other columns compare as names.
  const auto compare = [&](const AlertRecord* a, const AlertRecord* b) -> int {
    if (sortColumn_ == "severity") {
      const auto ra = alertSeverityRank(a->data), rb = alertSeverityRank(b->data);
      return ra < rb ? -1 : (ra > rb ? 1 : 0);
    }
    if (sortColumn_ == "created") {
      const auto ta = createdAt(*a), tb = createdAt(*b);
      return ta < tb ? -1 : (ta > tb ? 1 : 0);
    }
    const char* key = sortColumn_ == "theme" ? "themeName" : sortColumn_ == "summary" ? "summary" : "status";
    return names.compare(field(a->data, key), field(b->data, key));
  };
  // For the descending order the test turns round instead of the finished list being reversed.
  // Rows that compare equal are thus "not less" either way, and the stable sort keeps them in the
  // order of alerts_ in both directions.
  std::stable_sort(order.begin(), order.end(), [&](const AlertRecord* a, const AlertRecord* b) {
    const int c = compare(a, b);
    return sortAscending_ ? c < 0 : c > 0;
  });
  QVariantList out;
  for (const AlertRecord* alert : order) {
    const JSONValue& d = alert->data;
    const std::string status = field(d, "status");
    const std::string severity = field(d, "severity");
    out.push_back(QVariantMap{
        {"id", toQString(alert->id)},
        {"severity", toQString(severity)},
        {"severityText", toQString(textFor(alertSeverityKey(severity)))},
        {"theme", toQString(field(d, "themeName"))},
        {"open", status == "open"},
        {"summary", toQString(field(d, "summary"))},
        {"scope", toQString(alertScopeCell(d))},
        {"status", toQString(status)},
        {"statusText", status.empty() ? QString() : toQString(textFor(alertStatusKey(status)))},
        {"created", createdText(d, false)},
        {"selected", selection_.count(alert->id) > 0},
        {"hasChat", !field(d, "chatId").empty()},
    });
  }
  return out;
}

// Gives local time in the language of the services, not that of the system: the short date and
// time for the detail, or day, month and time without a year for the table. A missing or
// unreadable date gives an empty string.
QString AiAlertsModel::createdText(const JSONValue& record, bool withDate) const {
  const auto instant = admin::parseISODate(field(record, "createdAt"));
  if (!instant) return {};
  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(instant->time_since_epoch()).count();
  const QDateTime time = QDateTime::fromMSecsSinceEpoch(millis).toLocalTime();
  const QLocale locale(toQString(services_.language));
  if (withDate) return locale.toString(time, QLocale::ShortFormat);
  return locale.toString(time, QStringLiteral("d MMM HH:mm"));
}

void AiAlertsModel::setStatus(const QString& status) {
  const std::string value = status.toStdString();
  // Without this test, a control that writes back the value it was just given would start another
  // load.
  if (value == status_) return;
  status_ = value;
  Q_EMIT filtersChanged();
  load();
}

void AiAlertsModel::setSeverity(const QString& severity) {
  const std::string value = severity.toStdString();
  if (value == severity_) return;
  severity_ = value;
  Q_EMIT filtersChanged();
  load();
}

// The entry for all statuses comes first, then the statuses in the order of kAlertStatuses. The
// values are the very strings that load() sends as a filter.
QVariantList AiAlertsModel::statusOptions() const {
  std::vector<std::pair<std::string, std::string>> values{{std::string(kAllFilter), textFor("ADMIN.AI_ALERTS.ALL")}};
  for (const auto status : kAlertStatuses) values.emplace_back(std::string(status), textFor(alertStatusKey(status)));
  return options(textFor("ADMIN.AI_ALERTS.FILTER_STATUS"), values);
}

QVariantList AiAlertsModel::severityOptions() const {
  std::vector<std::pair<std::string, std::string>> values{{std::string(kAllFilter), textFor("ADMIN.AI_ALERTS.ALL")}};
  for (const auto severity : kAlertSeverities) values.emplace_back(std::string(severity), textFor(alertSeverityKey(severity)));
  return options(textFor("ADMIN.AI_ALERTS.FILTER_SEVERITY"), values);
}

void AiAlertsModel::sortBy(const QString& column) {
  const std::string value = column.toStdString();
  // An unknown name is ignored here because the comparison in rows() would otherwise treat it as
  // the status column.
  if (value != "severity" && value != "theme" && value != "summary" && value != "status" && value != "created") return;
  // The list starts on "created", descending. A first click on that column therefore turns it
  // ascending, while a click on "theme" switches the column and starts ascending.
  if (value == sortColumn_) {
    sortAscending_ = !sortAscending_;
  } else {
    sortColumn_ = value;
    sortAscending_ = true;
  }
  Q_EMIT listChanged();
}

// May be called while an earlier load still runs; nothing is cancelled, the newer one simply wins.
// With loads 1 and 2 under way loadToken_ is 2: the answer to 1 returns at the token test without
// touching the list or the loading flag, and the answer to 2 finishes both.
void AiAlertsModel::load() {
  const std::int64_t token = ++loadToken_;
  setLoading(true);
  const JSONValue request = monitoringPayload(
      JSONValue::object({{"filters", JSONValue::object({{"status", status_},
                                                        {"severity", severity_},
                                                        {"limit", static_cast<double>(kAlertListLimit)}})}}),
      viewer_.tenant);
  // The job works on copies of the function and the request, so its work on another thread reads
  // no member that the GUI thread may be changing.
  auto call = services_.call;
  jobs_.run(
      this,
      [call, request](std::stop_token stop) {
        // Thrown inside the job, so that a missing backend takes the same way to the error handler
        // as a failed call.
        if (!call) throw std::runtime_error("No backend.");
        return alertRecords(call("listAiAlerts", request, stop));
      },
      [this, token](std::vector<AlertRecord> alerts) {
        if (token != loadToken_) return;
        alerts_ = std::move(alerts);
        // Selected ids that are absent from the new list are dropped, so a bulk change cannot
        // count on alerts that are gone. The set is assigned directly and not through
        // applySelection: the detail pane keeps its alert even when that alert has left the list,
        // for instance because its status no longer fits the filter.
        std::set<std::string> kept;
        for (const auto& id : selection_)
          if (listed(id)) kept.insert(id);
        const bool selectionChangedNow = kept != selection_;
        selection_ = std::move(kept);
        failed_ = false;
        Q_EMIT listChanged();
        if (selectionChangedNow) Q_EMIT selectionChanged();
        // The open detail is fetched again only when the list shows another "updatedAt" for it.
        // With equal values the full record on screen is still current and a second request would
        // bring nothing new.
        if (detail_) {
          if (const AlertRecord* fresh = listed(detail_->id);
              fresh && field(fresh->data, "updatedAt") != field(detail_->data, "updatedAt"))
            loadDetail(detail_->id);
        }
        finishLoad(token);
      },
      [this, token](std::exception_ptr error) {
        if (token != loadToken_) return;
        // The alerts, the selection and the detail of the last good answer stay as they are; only
        // the flag and the message tell of the failure.
        failed_ = true;
        setError(failureText(error));
        finishLoad(token);
      });
}

// Runs after success and failure alike, so loaded_ means that a load has ended, not that it
// brought alerts; failed_ tells the two apart. The signal is unconditional because it announces
// those flags too.
void AiAlertsModel::finishLoad(std::int64_t token) {
  loaded_ = true;
  if (token == loadToken_) loading_ = false;
  Q_EMIT stateChanged();
}

// The result points into alerts_ and is valid until the list is replaced; copy the record to keep
// it longer. Null when no listed alert has the id.
const AlertRecord* AiAlertsModel::listed(const std::string& id) const {
  const auto found = std::find_if(alerts_.begin(), alerts_.end(), [&](const AlertRecord& a) { return a.id == id; });
  return found == alerts_.end() ? nullptr : &*found;
}

// ---- Selection ----

QStringList AiAlertsModel::selection() const {
  QStringList out;
  for (const auto& id : selection_) out.push_back(toQString(id));
  return out;
}

// Copies in the order of the list. An id in selection_ without a listed alert yields nothing, so
// the result can be smaller than the selection.
std::vector<AlertRecord> AiAlertsModel::selectedAlerts() const {
  std::vector<AlertRecord> out;
  for (const auto& alert : alerts_)
    if (selection_.count(alert.id)) out.push_back(alert);
  return out;
}

// Walks the list and not the ids, so an id given twice yields one alert and an unknown one yields
// none.
std::vector<AlertRecord> AiAlertsModel::alertsWithIDs(const QStringList& ids) const {
  std::vector<AlertRecord> out;
  for (const auto& alert : alerts_)
    if (ids.contains(toQString(alert.id))) out.push_back(alert);
  return out;
}

// The common end of clicks, select all and clearing. An equal set stops here, so clicking the only
// selected row again neither signals nor reloads the detail. Otherwise the table is told as well
// as the selection, since the rows show their mark.
void AiAlertsModel::applySelection(std::set<std::string> ids) {
  if (ids == selection_) return;
  selection_ = std::move(ids);
  Q_EMIT selectionChanged();
  Q_EMIT listChanged();
  if (selection_.size() == 1)
    loadDetail(*selection_.begin());
  else
    loadDetail(std::nullopt);
}

void AiAlertsModel::setSelection(const QStringList& ids) {
  std::set<std::string> next;
  for (const auto& id : ids) next.insert(id.toStdString());
  applySelection(std::move(next));
}

void AiAlertsModel::clickRow(const QString& id, bool extend) {
  const std::string value = id.toStdString();
  if (!listed(value)) return;
  if (!extend) {
    applySelection({value});
    return;
  }
  auto next = selection_;
  // erase returns the number of removed ids, which makes this a toggle. With a and b selected, an
  // extended click on b leaves a, and one on c gives a, b and c.
  if (!next.erase(value)) next.insert(value);
  applySelection(std::move(next));
}

void AiAlertsModel::selectAll() {
  // Starts from the present selection instead of an empty set; that is what keeps marked alerts
  // that the search hides.
  std::set<std::string> all = selection_;
  for (const auto& alert : alerts_)
    if (matchesSearch(alert)) all.insert(alert.id);
  applySelection(std::move(all));
}

void AiAlertsModel::deselectAll() { applySelection({}); }

QString AiAlertsModel::bulkLabel() const {
  if (selection_.empty()) return toQString(textFor("ADMIN.AI_ALERTS.BULK_STATUS"));
  return toQString(textFor("ADMIN.AI_ALERTS.SELECTED_COUNT", {{"count", std::to_string(selection_.size())}}));
}

bool AiAlertsModel::bulkStatusEnabled(const QString& status) const {
  const auto selected = selectedAlerts();
  // The rule is checked for the selected alerts together: one that may not take the status
  // disables the choice for all of them.
  return !selected.empty() && selected.size() <= kBulkStatusLimit && !bulkSaving_ &&
         alertsTransitionAllowed(selected, status.toStdString());
}

bool AiAlertsModel::rowStatusEnabled(const QStringList& ids, const QString& status) const {
  const auto alerts = alertsWithIDs(ids);
  return !alerts.empty() && alertsTransitionAllowed(alerts, status.toStdString());
}

bool AiAlertsModel::rowHasChat(const QStringList& ids) const {
  const auto alerts = alertsWithIDs(ids);
  // Both sizes count: a single id can still be unknown to the list, and then front() would have no
  // element to read.
  return ids.size() == 1 && alerts.size() == 1 && !field(alerts.front().data, "chatId").empty();
}

// ---- Bulk status ----

void AiAlertsModel::requestBulk(const QString& status) {
  if (!bulkStatusEnabled(status)) return;
  pendingBulk_ = status.toStdString();
  Q_EMIT pendingBulkChanged();
}

void AiAlertsModel::requestRowBulk(const QStringList& ids, const QString& status) {
  if (!rowStatusEnabled(ids, status)) return;
  std::set<std::string> next;
  for (const auto& alert : alertsWithIDs(ids)) next.insert(alert.id);
  // The rows of the menu become the selection before the question is put, because confirmBulk
  // later acts on the selection and pendingBulkMessage takes its number from it. This can also
  // load or clear the detail.
  applySelection(std::move(next));
  pendingBulk_ = status.toStdString();
  Q_EMIT pendingBulkChanged();
}

QString AiAlertsModel::pendingBulkMessage() const {
  // An empty status means that no confirmation is open. Otherwise the text is the selected count,
  // an arrow and the name of the new status.
  if (pendingBulk_.empty()) return {};
  return toQString(textFor("ADMIN.AI_ALERTS.SELECTED_COUNT", {{"count", std::to_string(selection_.size())}}) + " \u2192 " +
           textFor(alertStatusKey(pendingBulk_)));
}

void AiAlertsModel::cancelBulk() {
  if (pendingBulk_.empty()) return;
  pendingBulk_.clear();
  Q_EMIT pendingBulkChanged();
}

void AiAlertsModel::confirmBulk() {
  // Copied first, because cancelBulk empties pendingBulk_. Closing the question before sending
  // also means that a second confirmation finds no status and sends nothing.
  const std::string status = pendingBulk_;
  cancelBulk();
  if (!status.empty()) bulkUpdate(status);
}

// Acts on the selection as it is now, not as it was when the question was asked. The frame is
// claimed after the checks that can still refuse, because from then on only the job gives it back;
// a return between the two would keep it claimed.
void AiAlertsModel::bulkUpdate(const std::string& status) {
  const auto selected = selectedAlerts();
  if (selected.empty() || bulkSaving_) return;
  // The status rule holds for every alert sent, also when the list changed
  // after the confirmation was asked.
  if (!alertsTransitionAllowed(selected, status)) {
    setError(textFor(kErrorKey));
    return;
  }
  JSONValue ids = JSONValue::array();
  for (const auto& alert : selected) ids.push_back(alert.id);
  // Another administration operation running: nothing is sent.
  if (services_.claimFrame && !services_.claimFrame()) return;
  bulkSaving_ = true;
  Q_EMIT stateChanged();
  const JSONValue request = monitoringPayload(JSONValue::object({{"alertIds", ids}, {"status", status}}), viewer_.tenant);
  auto call = services_.call;
  jobs_.run(
      this,
      [call, request, release = services_.releaseFrame](std::stop_token stop) {
        const AlertChangeFrame frame{release};
        if (!call) throw std::runtime_error("No backend.");
        const JSONValue reply = call("bulkUpdateAiAlerts", request, stop);
        // No count, no success: the backend may still have changed some.
        const JSONValue* count = reply.isObject() ? reply.member("updatedCount") : nullptr;
        // A boolean is refused before the number is read, and so are NaN and infinity, which have
        // no defined conversion to an integer.
        if (count == nullptr || count->boolValue() || !count->numberValue() || !std::isfinite(*count->numberValue()))
          throw foundation::FileFailure(foundation::FileFailureCode::unavailable, "the answer has no updated count");
        // Drops any fraction, so 3.0 is reported as 3.
        return static_cast<long long>(*count->numberValue());
      },
      [this](long long updated) {
        setNotice(textFor("ADMIN.AI_ALERTS.BULK_UPDATED", {{"count", std::to_string(updated)}}));
        // Clearing the selection also clears the detail, whose record may be out of date after the
        // change. The load at the end then fetches the new state of the list.
        applySelection({});
        bulkSaving_ = false;
        Q_EMIT stateChanged();
        load();
      },
      [this](std::exception_ptr error) {
        // An answer without its count leaves unknown what changed: the list
        // is read again. A refused change changed nothing.
        bool unknownOutcome = false;
        // Rethrown only to see its type: FileFailure is what the job throws for an answer without
        // a usable count.
        try {
          std::rethrow_exception(error);
        } catch (const foundation::FileFailure&) {
          unknownOutcome = true;
        } catch (...) {
        }
        setError(failureText(error));
        bulkSaving_ = false;
        Q_EMIT stateChanged();
        if (unknownOutcome) load();
      });
}

// ---- Detail ----

void AiAlertsModel::loadDetail(std::optional<std::string> id) {
  // Raised before the test for an id, so that clearing the detail also outdates a request under
  // way. Otherwise its late answer would bring the closed alert back.
  const std::int64_t token = ++detailToken_;
  if (!id) {
    // The loading flag counts too: for an id that is not in the list, detail_ stays empty while
    // the request runs, and the screen must still hear that the loading ended.
    const bool had = detail_.has_value() || detailLoading_;
    detail_.reset();
    detailLoading_ = false;
    if (had) {
      Q_EMIT detailChanged();
      Q_EMIT stateChanged();
    }
    return;
  }
  // Only for another alert. The draft note belongs to the alert it was typed for and goes with it,
  // while a reload of the same alert keeps both the note and the record on screen.
  if (!detail_ || detail_->id != *id) {
    if (!note_.isEmpty()) {
      note_.clear();
      Q_EMIT noteChanged();
    }
    // The record from the list fills the pane at once; the answer to "getAiAlert" replaces it
    // later. If that request fails, the list's record stays.
    if (const AlertRecord* alert = listed(*id))
      detail_ = *alert;
    else
      detail_.reset();
    Q_EMIT detailChanged();
  }
  detailLoading_ = true;
  Q_EMIT stateChanged();
  const JSONValue request = monitoringPayload(JSONValue::object({{"alertId", *id}}), viewer_.tenant);
  auto call = services_.call;
  jobs_.run(
      this,
      [call, request, id = *id](std::stop_token stop) {
        if (!call) throw std::runtime_error("No backend.");
        return answeredAlert(call("getAiAlert", request, stop), id);
      },
      [this, token, id = *id](JSONValue alert) {
        if (token != detailToken_) return;
        detail_ = AlertRecord{id, std::move(alert)};
        Q_EMIT detailChanged();
        detailLoading_ = false;
        Q_EMIT stateChanged();
      },
      [this, token](std::exception_ptr error) {
        if (token != detailToken_) return;
        setError(failureText(error));
        detailLoading_ = false;
        Q_EMIT stateChanged();
      });
}

// The text of an audit action; an action the catalogue does not name
// shows as the backend wrote it.
std::string AiAlertsModel::auditTitle(const std::string& action) const {
  const std::string key = "ADMIN.AI_ALERTS.AUDIT_ACTION." + action;
  std::string text = textFor(key);
  // Relies on the look-up giving the key itself back when it has no text for it.
  return text == key ? action : text;
}

// Shapes the record for the pane; without a detail the map is empty. Values pass through as text
// or as a dash, so missing fields do not break the pane.
QVariantMap AiAlertsModel::detail() const {
  if (!detail_) return {};
  const JSONValue& d = detail_->data;
  const std::string status = field(d, "status");
  const std::string phase = field(d, "phase");
  QString percent;
  if (const JSONValue* analysis = d.member("analysis"); analysis && analysis->isObject()) {
    if (const auto confidence = analysis->number("confidence"))
      percent = QLocale(toQString(services_.language)).toString(std::round(*confidence * 100), 'f', 0) + QStringLiteral(" %");
  }
  QVariantList audit;
  if (const JSONValue* trail = d.member("auditTrail"); trail && trail->isArray()) {
    const bool allMaps = std::all_of(trail->arrayValue()->begin(), trail->arrayValue()->end(),
                                     [](const JSONValue& e) { return e.isObject(); });
    // All or nothing: one entry that is not a map leaves the whole trail empty, instead of showing
    // a history with a gap that nobody can see.
    if (allMaps) {
      for (const auto& entry : *trail->arrayValue()) {
        // Upper-cased before the look-up, so the spelling "closed" finds the same title as
        // "CLOSED".
        const std::string action = admin::upperCased(field(entry, "action"));
        std::string actor;
        // An e-mail that is text wins; when it is missing or of another type, such as null, the
        // actor's uid stands in.
        if (const JSONValue* email = entry.member("actorEmail"); email && email->isString())
          actor = *email->stringValue();
        else
          actor = field(entry, "actorUid");
        QString at;
        if (const auto instant = admin::parseISODate(field(entry, "at"))) {
          const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(instant->time_since_epoch()).count();
          at = QLocale(toQString(services_.language)).toString(QDateTime::fromMSecsSinceEpoch(millis).toLocalTime(), QLocale::ShortFormat);
        }
        QStringList meta;
        // Only the parts that exist are collected, so the joined line has no loose separator when
        // the actor or the time is missing.
        if (!actor.empty()) meta.push_back(toQString(actor));
        if (!at.isEmpty()) meta.push_back(at);
        audit.push_back(QVariantMap{
            {"title", action.empty() ? QStringLiteral("\u2014") : toQString(auditTitle(action))},
            {"meta", meta.join(QStringLiteral(" \u00b7 "))},
            {"note", toQString(field(entry, "note"))},
        });
      }
    }
  }
  const auto orDash = [](const std::string& value) { return value.empty() ? QStringLiteral("\u2014") : toQString(value); };
  return QVariantMap{
      {"id", toQString(detail_->id)},
      {"severity", toQString(field(d, "severity"))},
      {"severityText", toQString(textFor(alertSeverityKey(field(d, "severity"))))},
      {"phaseText", phase.empty() ? QString() : toQString(textFor("ADMIN.AI_ALERTS.PHASE." + admin::upperCased(phase)))},
      {"theme", toQString(field(d, "themeName"))},
      {"summary", toQString(field(d, "summary"))},
      {"status", toQString(status)},
      {"statusText", orDash(status.empty() ? std::string() : textFor(alertStatusKey(status)))},
      {"user", orDash(alertUser(d))},
      {"scope", toQString(alertScopeDetail(d))},
      {"matches", orDash(alertMatches(d))},
      {"analysis", orDash(alertAnalysis(d, percent.toStdString()))},
      {"owner", orDash(field(d, "ownerEmail"))},
      {"created", createdText(d, true)},
      {"hasChat", !field(d, "chatId").empty()},
      {"reopenShown", status == "afgehandeld" || status == "vals_positief"},
      {"reopenText", toQString(textFor(alertStatusKey("in_behandeling")))},
      {"audit", audit},
  };
}

// The present status is excluded separately, so the pane does not offer a change to what the alert
// already is. While a change is being saved nothing is offered, as update() would refuse it
// anyway.
bool AiAlertsModel::detailStatusEnabled(const QString& target) const {
  if (!detail_ || saving_) return false;
  const std::string value = target.toStdString();
  return field(detail_->data, "status") != value && admin::alertStatusTransitionAllowed(detail_->data, value);
}

bool AiAlertsModel::assignEnabled() const {
  return detail_ && !saving_ && admin::alertStatusTransitionAllowed(detail_->data, "in_behandeling");
}

// The one way to change a single alert: status, assignment and note all come through here. It
// returns true once the request is under way, not once it succeeded; the outcome arrives through
// the handlers. As in bulkUpdate, the frame is claimed after the last check that can refuse.
bool AiAlertsModel::update(const JSONValue& fields) {
  if (!detail_ || saving_) return false;
  if (!admin::alertUpdateAllowed(detail_->id, detail_->data, fields)) {
    setError(textFor(kErrorKey));
    return false;
  }
  JSONValue request = fields;
  // Set after copying the fields, so the id and the version are those of the shown alert whatever
  // the caller passed. "expectedUpdatedAt" tells the backend which state of the alert the change
  // was based on.
  request["alertId"] = detail_->id;
  request["expectedUpdatedAt"] = field(detail_->data, "updatedAt");
  request = monitoringPayload(request, viewer_.tenant);
  // Another administration operation running: nothing is sent.
  if (services_.claimFrame && !services_.claimFrame()) return false;
  saving_ = true;
  Q_EMIT stateChanged();
  auto call = services_.call;
  // Worked out now, because fields is a reference to the caller's value and may be gone when the
  // answer arrives.
  const bool clearsNote = fields.member("note") != nullptr;
  jobs_.run(
      this,
      [call, request, id = detail_->id, release = services_.releaseFrame](std::stop_token stop) {
        const AlertChangeFrame frame{release};
        if (!call) throw std::runtime_error("No backend.");
        return answeredAlert(call("updateAiAlert", request, stop), id);
      },
      [this, id = detail_->id, clearsNote](JSONValue alert) {
        // The user may have moved to another alert meanwhile. The answer is then not shown, so
        // that it does not replace the record now on screen.
        if (detail_ && detail_->id == id) {
          detail_ = AlertRecord{id, std::move(alert)};
          Q_EMIT detailChanged();
        }
        if (clearsNote && !note_.isEmpty()) {
          note_.clear();
          Q_EMIT noteChanged();
        }
        saving_ = false;
        Q_EMIT stateChanged();
        // The list still holds the old record, and the alert may no longer fit the filters.
        load();
      },
      [this](std::exception_ptr error) {
        // The note is left as typed, so the text is not lost and can be sent again.
        setError(failureText(error));
        saving_ = false;
        Q_EMIT stateChanged();
      });
  return true;
}

void AiAlertsModel::changeStatus(const QString& status) {
  update(JSONValue::object({{"status", status.toStdString()}}));
}

void AiAlertsModel::assignToSelf() { update(JSONValue::object({{"assignToSelf", true}, {"status", "in_behandeling"}})); }

void AiAlertsModel::setNote(const QString& note) {
  if (note == note_) return;
  note_ = note;
  Q_EMIT noteChanged();
}

// In UTF-16 code units, as the backend counts it, of the text as typed.
int AiAlertsModel::noteLength() const { return static_cast<int>(admin::utf16Length(note_.toStdString())); }

// The blank test works on a trimmed copy, but the length counts the text as typed, outer spaces
// included. An emoji outside the basic plane takes two units: 500 of them make exactly 1000 and
// fit, 501 make 1002 and do not.
bool AiAlertsModel::noteSavable() const {
  return !saving_ && !admin::trimmedWhitespace(note_.toStdString()).empty() &&
         static_cast<std::size_t>(noteLength()) <= kMaxNoteCharacters;
}

void AiAlertsModel::saveNote() {
  // Sent as typed; a note of blanks only is none.
  const std::string note = note_.toStdString();
  if (admin::trimmedWhitespace(note).empty()) return;
  update(JSONValue::object({{"note", note}}));
}

// ---- The alerted conversation ----

void AiAlertsModel::openChat(const QString& id) {
  const std::string value = id.toStdString();
  std::optional<AlertRecord> alert;
  // The shown record goes first, so the chat also opens for an alert that has left the list but is
  // still in the detail pane.
  if (detail_ && detail_->id == value)
    alert = detail_;
  else if (const AlertRecord* found = listed(value))
    alert = *found;
  if (!alert || field(alert->data, "chatId").empty()) return;
  // Outdates a conversation still being loaded, so its messages cannot appear under the alert
  // opened now. The old messages are cleared at once for the same reason.
  const std::int64_t token = ++chatToken_;
  chatAlert_ = alert;
  chatMessages_.clear();
  chatLoading_ = true;
  chatFailed_ = false;
  Q_EMIT chatChanged();
  auto conversation = services_.conversation;
  jobs_.run(
      this,
      [conversation, data = alert->data](std::stop_token stop) {
        if (!conversation) throw std::runtime_error("No backend.");
        return conversation(data, stop);
      },
      [this, token](std::vector<AlertMessage> messages) {
        // Compares the token as well as the open alert: after closing and opening another chat
        // there is an alert again, but the old answer carries a lower number.
        if (token != chatToken_ || !chatAlert_) return;
        chatMessages_ = std::move(messages);
        chatLoading_ = false;
        Q_EMIT chatChanged();
      },
      [this, token](std::exception_ptr) {
        if (token != chatToken_ || !chatAlert_) return;
        // The failure shows in the chat itself through this flag; the screen's error message is
        // not touched.
        chatFailed_ = true;
        chatLoading_ = false;
        Q_EMIT chatChanged();
      });
}

void AiAlertsModel::closeChat() {
  if (!chatAlert_) return;
  // Makes a late answer for the closed chat fall out at the token test, even if a chat is opened
  // again before it arrives.
  ++chatToken_;
  chatAlert_.reset();
  chatMessages_.clear();
  chatLoading_ = false;
  chatFailed_ = false;
  Q_EMIT chatChanged();
}

QString AiAlertsModel::chatSubtitle() const {
  if (!chatAlert_) return {};
  QStringList parts;
  for (const auto key : {"themeName", "userEmail"})
    if (std::string value = field(chatAlert_->data, key); !value.empty()) parts.push_back(toQString(value));
  return parts.join(QStringLiteral(" \u00b7 "));
}

QVariantList AiAlertsModel::chatMessages() const {
  QVariantList out;
  for (const auto& message : chatMessages_) {
    QStringList attachments;
    for (const auto& name : message.attachments) attachments.push_back(toQString(name));
    out.push_back(QVariantMap{{"id", toQString(message.id)},
                              {"prompt", toQString(message.prompt)},
                              {"response", toQString(message.response)},
                              {"type", toQString(message.type)},
                              {"attachments", attachments}});
  }
  return out;
}

}  // namespace corvane::app::monitoring
