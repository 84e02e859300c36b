/*
 * Backs a screen that edits AI access for one selected level and sends the edits out through the
 * administration model. A load reads the levels and the running access in a job, apply() moves the
 * result into the members, and applySelection() refills edit_ from the selected target and
 * limits_. Two kinds of write share the working_ flag, so one runs at a time: save() stores the
 * mode, time zone and hours, while runAccessAction() sends the requests for temporary access and
 * planned windows. Both load again after success, so the screen shows what was stored.
 */
#include "admin/access/access_times_model.h"

#include <algorithm>

#include <QDateTime>
#include <QLocale>

#include "admin/access/access_operations.h"
#include "admin/access/policy_target_rows.h"
#include "admin/model/native_admin_model.h"
#include "admin/policy/ai_policy_operations.h"
#include "admin/shell/admin_screen_support.h"
#include "admin/shell/admin_workspace.h"
#include "corvane/backend/document_value.h"
#include "ui/interface_locale.h"
#include "ui/qt_conversions.h"

namespace corvane::app::admin {
namespace {

using core::JSONValue;

constexpr const char* kLocalFormat = "yyyy-MM-dd HH:mm";

// Uses the computer's own time zone, not edit_.timeZone, and drops the seconds: a clock at
// 14:05:42 gives a text ending in 14:05, which parseLocal reads back as 14:05:00.
QString localText(AccessClock::time_point time) {
  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
  return QDateTime::fromMSecsSinceEpoch(millis).toString(QString::fromLatin1(kLocalFormat));
}

std::optional<AccessClock::time_point> parseLocal(const QString& text) {
  const QDateTime time = QDateTime::fromString(text.trimmed(), QString::fromLatin1(kLocalFormat));
  // Text that does not fit the format gives an invalid QDateTime, so a half-typed date becomes
  // nullopt instead of a wrong moment.
  if (!time.isValid()) return std::nullopt;
  return AccessClock::time_point(std::chrono::milliseconds(time.toMSecsSinceEpoch()));
}

// A limit field's text: empty is no limit, a whole number is the limit,
// anything else leaves the value.
void readLimit(const QString& text, std::optional<std::int64_t>& value) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) {
    value.reset();
    return;
  }
  bool ok = false;
  // The interface's own number notation is tried first, and the plain reading below covers digits
  // that this locale refuses. When both fail, the earlier number stays in place.
  const qlonglong number = interfaceLocale().toLongLong(trimmed, &ok);
  if (!ok) {
    const qlonglong plain = trimmed.toLongLong(&ok);
    if (ok) value = plain;
    return;
  }
  value = number;
}

// Writes bare digits without group separators, and an empty text for no limit, which readLimit
// turns back into no limit.
QString limitText(const std::optional<std::int64_t>& value) {
  return value ? QString::number(static_cast<qlonglong>(*value)) : QString();
}

}  // namespace

// What one load brings back from its job. `active` without a value means the running access was
// not read and the old list stays; an empty vector means nothing is running and clears the list.
struct AccessTimesModel::Loaded {
  LevelsRead levels;
  std::optional<std::vector<JSONValue>> active;
};

// An empty `clock` is replaced before the body runs, because now() calls clock_ for the window
// texts. Those start one and two hours ahead: at 10:00 the fields read 11:00 and 12:00. The load
// comes last, once the timer and signals are connected.
AccessTimesModel::AccessTimesModel(AdminWorkspace& workspace, QObject* parent, Clock clock)
    : AccessLevelScreenModel(workspace, parent),
      clock_(clock ? std::move(clock) : Clock([] { return AccessClock::now(); })) {
  windowStart_ = localText(now() + std::chrono::seconds(3600));
  windowEnd_ = localText(now() + std::chrono::seconds(7200));
  ticker_.setInterval(1000);
  connect(&ticker_, &QTimer::timeout, this, &AccessTimesModel::ticked);
  // The countdown properties notify through ticked alone, so each change is passed on as a tick.
  // Without this a new selection would leave them stale until the next second, or longer while the
  // timer stands still.
  connect(this, &AccessTimesModel::changed, this, &AccessTimesModel::ticked);
  load();
}

AccessTimesModel::~AccessTimesModel() = default;

// Worked out on each call from the audience and the context's roles instead of being stored, so
// the permission checks follow a change in either.
AccessRights AccessTimesModel::rights() const {
  const auto& context = workspace_.setup().context;
  return accessRights(workspace_.audience(), context.roles(), context.isDocent());
}

QString AccessTimesModel::subtitle() const {
  const auto* target = selected();
  // With nothing selected the scope is empty and falls through to the student subtitle, as does a
  // scope not named below.
  const std::string scope = target ? target->scope : "";
  if (scope == "tenant") return toQString(text("ADMIN.TOEGANGSTIJDEN.TENANT_SUBTITLE"));
  if (scope == "school") return toQString(text("ADMIN.TOEGANGSTIJDEN.SCHOOL_SUBTITLE"));
  if (scope == "groep") return toQString(text("ADMIN.TOEGANGSTIJDEN.GROUP_SUBTITLE"));
  return toQString(text("ADMIN.TOEGANGSTIJDEN.STUDENT_SUBTITLE"));
}

bool AccessTimesModel::marked(const NativeAiPolicyTarget& target) const { return hasOwnAccessSetting(target); }

QVariantList AccessTimesModel::modes() const {
  // Needs an entry for each value in accessModes: labels.at() throws std::out_of_range for a mode
  // without one.
  static const std::map<std::string_view, const char*> labels{{"inherit", "ADMIN.POLICY_COMMON.INHERIT"},
                                                              {"always", "ADMIN.TOEGANGSTIJDEN.ALWAYS_ON"},
                                                              {"scheduled", "ADMIN.TOEGANGSTIJDEN.SCHEDULED"},
                                                              {"disabled", "ADMIN.TOEGANGSTIJDEN.ALWAYS_OFF"}};
  QVariantList out;
  const bool tenant = selectedIsTenant();
  for (const auto mode : accessModes) {
    if (tenant && mode == "inherit") continue;
    out.push_back(QVariantMap{{"value", toQString(std::string(mode))}, {"label", toQString(text(labels.at(mode)))}});
  }
  return out;
}

QStringList AccessTimesModel::timeZones() const {
  QStringList out;
  for (const auto zone : accessTimeZones) out.push_back(toQString(std::string(zone)));
  return out;
}

QVariantList AccessTimesModel::days() const {
  QVariantList out;
  for (const auto day : accessWeekdays) {
    const auto it = edit_.hours.find(day);
    // A day without stored hours shows as 8 to 20. setDayStart() and setDayEnd() begin from the
    // same pair, so keep the three alike, or an edit would start from hours the user never saw.
    const DayHours pair = it == edit_.hours.end() ? DayHours{8, 20} : it->second;
    const std::string key(day);
    out.push_back(QVariantMap{{"key", toQString(key)},
                              {"label", toQString(text("BEWERK_OMGEVING.LIMIETEN.TOEGANGSUREN.DAGEN." + toQString(key).toUpper().toStdString()))},
                              {"van", pair.van},
                              {"tot", pair.tot},
                              {"vanText", QString::asprintf("%02d:00", pair.van)},
                              {"totText", QString::asprintf("%02d:00", pair.tot)}});
  }
  return out;
}

// Only the mode, time zone and hours set dirty_. Changing a restriction or a window field alone
// does not enable saving, since save() writes neither.
bool AccessTimesModel::canSave() const {
  return dirty_ && canEditSettings() && !model_.busy() && selected() != nullptr;
}

QVariantList AccessTimesModel::activeRows() const {
  QVariantList out;
  // The clock is read once for the whole list, so two rows with the same expiry show the same
  // countdown.
  const auto at = now();
  const std::string expired = text("ADMIN.TOEGANGSTIJDEN.EXPIRED");
  for (const auto& row : active_) {
    const std::string scope = row.string("targetType").value_or("");
    const auto expiry = recordDate(row.member("expiresAt"));
    out.push_back(QVariantMap{
        {"label", toQString(row.string("label").value_or(""))},
        {"icon", toQString(scope == "tenant" || scope == "school" || scope == "groep" ? scope : std::string("person"))},
        {"hasCountdown", expiry.has_value()},
        {"countdown", expiry ? toQString(expiryCountdown(*expiry, at, expired)) : QString()}});
  }
  return out;
}

bool AccessTimesModel::hasActiveAccess() const {
  const auto* target = selected();
  return target && activeUntil(*target, now()).has_value();
}

QString AccessTimesModel::activeCountdown() const {
  const auto* target = selected();
  const auto until = target ? activeUntil(*target, now()) : std::nullopt;
  return until ? toQString(expiryCountdown(*until, now(), text("ADMIN.TOEGANGSTIJDEN.EXPIRED"))) : QString();
}

QVariantList AccessTimesModel::durationButtons() const {
  const char* key = hasActiveAccess() ? "ADMIN.TOEGANGSTIJDEN.EXTEND_MINUTES" : "ADMIN.TOEGANGSTIJDEN.START_MINUTES";
  QVariantList out;
  for (const int minutes : temporaryAccessMinutes)
    out.push_back(QVariantMap{{"minutes", minutes}, {"label", toQString(text(key, {{"minutes", std::to_string(minutes)}}))}});
  return out;
}

// The restrictions skip markDirty(): they travel with the next start, extend or schedule request
// instead of with save(). The early return keeps a bound control from setting off another change
// with the value it already has.
void AccessTimesModel::setBlockInternet(bool value) {
  if (value == edit_.blockInternet) return;
  edit_.blockInternet = value;
  Q_EMIT changed();
}
void AccessTimesModel::setBlockImages(bool value) {
  if (value == edit_.blockImages) return;
  edit_.blockImages = value;
  Q_EMIT changed();
}
void AccessTimesModel::setBlockCode(bool value) {
  if (value == edit_.blockCode) return;
  edit_.blockCode = value;
  Q_EMIT changed();
}
void AccessTimesModel::setBlockMcp(bool value) {
  if (value == edit_.blockMcp) return;
  edit_.blockMcp = value;
  Q_EMIT changed();
}

// The text is kept as typed beside the parsed number, so the field does not jump while the user
// types. After "40" and then "40x" the field shows "40x" and the limit is still 40.
void AccessTimesModel::setContextLimit(const QString& text) {
  contextText_ = text;
  readLimit(text, edit_.contextLimit);
  Q_EMIT changed();
}

void AccessTimesModel::setSessionLimit(const QString& text) {
  sessionText_ = text;
  readLimit(text, edit_.sessionLimit);
  Q_EMIT changed();
}

QVariantList AccessTimesModel::windows() const {
  QVariantList out;
  const auto* target = selected();
  if (target == nullptr) return out;
  // Dates are written in the language of the workspace's texts, while the time zone is still that
  // of the computer.
  const QLocale locale(toQString(workspace_.texts().language()));
  auto format = [&](const JSONValue* value) -> QString {
    const auto time = recordDate(value);
    if (!time) return {};
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(time->time_since_epoch()).count();
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(millis);
    return locale.toString(local.date(), QStringLiteral("d MMM yyyy")) + QStringLiteral(" ") +
           locale.toString(local.time(), QLocale::ShortFormat);
  };
  for (const auto& window : plannedWindows(*target)) {
    QStringList parts;
    // An end that is missing or unreadable is left out together with the dash, so a window with
    // only a start shows just that one time.
    for (const char* key : {"startAt", "endAt"}) {
      const QString part = format(window.member(key));
      if (!part.isEmpty()) parts.push_back(part);
    }
    out.push_back(QVariantMap{{"id", toQString(window.string("id").value_or(""))},
                              {"text", parts.join(QStringLiteral(" \u2013 "))}});
  }
  return out;
}

void AccessTimesModel::setWindowStart(const QString& text) {
  if (text == windowStart_) return;
  windowStart_ = text;
  Q_EMIT changed();
}

void AccessTimesModel::setWindowEnd(const QString& text) {
  if (text == windowEnd_) return;
  windowEnd_ = text;
  Q_EMIT changed();
}

// The start must lie strictly before the end, so two equal times are refused. addWindow() repeats
// this check, as it can be invoked without the button.
bool AccessTimesModel::canAddWindow() const {
  const auto start = parseLocal(windowStart_);
  const auto end = parseLocal(windowEnd_);
  return start && end && *start < *end;
}

// --- loading

void AccessTimesModel::load() {
  // Only a load with no levels yet counts as loading; a later one leaves the present list on
  // screen.
  loading_ = targets_.empty();
  Q_EMIT changed();
  NativeAdminModel* model = &model_;
  // The job's function holds only the model pointer and returns its findings by value. The
  // screen's own members are touched in the second function alone, through apply().
  startLevelsLoad<Loaded>(
      jobs_,
      [model](std::stop_token stop) {
        Loaded loaded{readLevels(*model, stop), std::nullopt};
        // Without levels the running access is not asked for; the failure goes to apply() as it
        // is.
        if (loaded.levels.failure) return loaded;
        try {
          loaded.active = listActiveAiAccess(*model, stop);
        } catch (...) {
          // The list of running access is a view only: the old one stays.
        }
        return loaded;
      },
      [this](Loaded loaded) { apply(std::move(loaded)); });
}

void AccessTimesModel::apply(Loaded result) {
  auto& levels = result.levels;
  // Levels that did arrive are taken over even when the load also reports a failure. Limits and
  // running access must be in place before selectAfterLoad(), because applySelection() builds the
  // edit from limits_.
  if (levels.targets) takeTargets(std::move(*levels.targets));
  if (levels.failure) {
    model_.setError(model_.errorMessage(levels.failure));
  } else {
    if (levels.limitsRead) limits_ = std::move(levels.limits);
    if (result.active) active_ = std::move(*result.active);
    selectAfterLoad();
  }
  updateTimer();
  endLoad();
}

void AccessTimesModel::applySelection() {
  // The countdown runs while the level (or the tenant) has running access.
  updateTimer();
  const auto* target = selected();
  if (target == nullptr) return;
  std::optional<JSONValue> limits;
  if (limits_) limits = backend::documentDataToJSON(limits_->data);
  // Replaces the whole edit, so unsaved changes and restrictions set for the previous level are
  // dropped here. The two limit texts are rebuilt from it, or they would still show the old
  // level's input.
  edit_ = readAccessEdit(*target, limits);
  contextText_ = limitText(edit_.contextLimit);
  sessionText_ = limitText(edit_.sessionLimit);
  dirty_ = false;
}

void AccessTimesModel::markDirty() {
  dirty_ = true;
  Q_EMIT changed();
}

void AccessTimesModel::setMode(const QString& mode) {
  const std::string value = mode.toStdString();
  if (std::find(accessModes.begin(), accessModes.end(), value) == accessModes.end()) return;
  // The tenant has no level above it to inherit from, and modes() does not offer this choice there
  // either.
  if (value == "inherit" && selectedIsTenant()) return;
  edit_.mode = value;
  markDirty();
}

void AccessTimesModel::setTimeZone(const QString& zone) {
  const std::string value = zone.toStdString();
  if (std::find(accessTimeZones.begin(), accessTimeZones.end(), value) == accessTimeZones.end()) return;
  edit_.timeZone = value;
  markDirty();
}

void AccessTimesModel::setDayStart(const QString& day, int hour) {
  const std::string key = day.toStdString();
  // An unknown day must stop here, because operator[] below would otherwise add a new entry to the
  // hours that are saved.
  if (std::find(accessWeekdays.begin(), accessWeekdays.end(), key) == accessWeekdays.end()) return;
  const auto it = edit_.hours.find(key);
  edit_.hours[key] = withStart(it == edit_.hours.end() ? DayHours{8, 20} : it->second, hour);
  markDirty();
}

void AccessTimesModel::setDayEnd(const QString& day, int hour) {
  const std::string key = day.toStdString();
  if (std::find(accessWeekdays.begin(), accessWeekdays.end(), key) == accessWeekdays.end()) return;
  const auto it = edit_.hours.find(key);
  edit_.hours[key] = withEnd(it == edit_.hours.end() ? DayHours{8, 20} : it->second, hour);
  markDirty();
}

// --- writing

void AccessTimesModel::save() {
  const auto* found = selected();
  if (found == nullptr || !canEditSettings() || working_) return;
  // A copy, because the job and the load that follows can outlive the pointer that selected()
  // returned.
  const NativeAiPolicyTarget target = *found;
  const bool tenant = target.scope == "tenant";
  // The tenant's hours and time zone are stored in the limits record, so without one nothing is
  // written at all, not even the policy.
  if (tenant && !limits_) {
    model_.setError(text("ADMIN.TOEGANGSTIJDEN.NO_LIMIET"));
    return;
  }
  const std::string mode = tenant && edit_.mode == "inherit" ? "always" : edit_.mode;
  const AiPolicy policy = accessPolicyFor(target, mode, edit_.hours);
  const JSONValue fields = accessLimitsFields(edit_.mode, edit_.timeZone, edit_.hours);
  const std::optional<AdminManagedRecord> limits = tenant ? limits_ : std::nullopt;
  working_ = true;
  // Clears working_ on every outcome. After success the notice and finished(true) are queued on
  // afterLoad_ before load() starts, so that they come with the fresh data.
  auto ended = [this](bool stored) {
    working_ = false;
    if (stored) {
      afterLoad_.push_back([this] {
        model_.setNotice(text("ADMIN.TOEGANGSTIJDEN.SAVED"));
        Q_EMIT finished(true);
      });
      load();
      return;
    }
    // An error already set on the model says more than the general text, so that text is used only
    // when there is none.
    if (!model_.error() || model_.error()->empty()) model_.setError(text("ADMIN.TOEGANGSTIJDEN.SAVE_ERROR"));
    Q_EMIT changed();
    Q_EMIT finished(false);
  };
  // An invalid policy never reaches startFramed. In that case, and when no job starts,
  // ended(false) is called directly; otherwise working_ would stay true and block later writes.
  const bool started =
      aiPolicyIsValid(policy) &&
      startFramed(
          jobs_, this, model_,
          [target, policy, fields, limits](NativeAdminModel& model, std::stop_token stop) {
            // The tenant's hours and time zone first; its policy only after.
            if (limits) saveLimits(model, limits->id, limits->data, fields, stop);
            writeAiPolicy(model, target, policy, stop);
          },
          ended, model_.adminText("ADMIN.AI_POLICY.SAVED"));
  if (!started) ended(false);
}

void AccessTimesModel::runAccessAction(const NativeAiPolicyTarget& target, const std::string& action, JSONValue payload) {
  // A request made while another write is running is dropped without a signal. The job below
  // captures the target by copy, which lets stopActive() pass a temporary.
  if (working_) return;
  working_ = true;
  auto ended = [this](bool done) {
    working_ = false;
    if (!done) {
      Q_EMIT changed();
      Q_EMIT finished(false);
      return;
    }
    model_.setNotice(text("ADMIN.TOEGANGSTIJDEN.SESSION_UPDATED"));
    afterLoad_.push_back([this] { Q_EMIT finished(true); });
    load();
  };
  const bool started =
      isAiAccessRequest(target, action) &&
      startFramed(
          jobs_, this, model_,
          [target, action, payload = std::move(payload)](NativeAdminModel& model, std::stop_token stop) {
            sendAiAccessAction(model, target, action, payload, stop);
          },
          ended, model_.adminText("ADMIN.AI_POLICY.SAVED"));
  if (!started) ended(false);
}

void AccessTimesModel::startOrExtend(int minutes) {
  if (std::find(temporaryAccessMinutes.begin(), temporaryAccessMinutes.end(), minutes) == temporaryAccessMinutes.end())
    return;
  const auto* target = selected();
  if (target == nullptr || target->scope == "tenant" || !canManageAccess()) return;
  // Decided now, not from the title the button showed.
  const std::string action = activeUntil(*target, now()) ? "extend" : "start";
  runAccessAction(*target, action,
                  JSONValue::object({{"durationMinutes", JSONValue(minutes)}, {"restrictions", accessRestrictions(edit_)}}));
}

void AccessTimesModel::stopTemporaryAccess() {
  const auto* target = selected();
  if (target == nullptr || target->scope == "tenant" || !canManageAccess()) return;
  runAccessAction(*target, "stop", JSONValue::object());
}

void AccessTimesModel::stopActive(int row) {
  // The row counts in active_, the list that activeRows() shows, and not in the level list.
  if (row < 0 || static_cast<std::size_t>(row) >= active_.size() || !canManageAccess()) return;
  const JSONValue& entry = active_[static_cast<std::size_t>(row)];
  const auto scope = entry.string("targetType");
  const auto id = entry.string("targetId");
  if (!scope || !id) return;
  // The target is built from the row itself, so access can be stopped for a level that is not
  // among the loaded ones. The id stands in for a missing label.
  runAccessAction(NativeAiPolicyTarget{*scope, *id, entry.string("label").value_or(*id), JSONValue::object()}, "stop",
                  JSONValue::object());
}

void AccessTimesModel::addWindow() {
  const auto* target = selected();
  const auto start = parseLocal(windowStart_);
  const auto end = parseLocal(windowEnd_);
  if (target == nullptr || target->scope == "tenant" || !canManageAccess() || !start || !end || !(*start < *end))
    return;
  runAccessAction(*target, "schedule",
                  JSONValue::object({{"startAt", accessTimeText(*start)},
                                     {"endAt", accessTimeText(*end)},
                                     {"restrictions", accessRestrictions(edit_)}}));
}

void AccessTimesModel::removeWindow(int row) {
  const auto* target = selected();
  if (target == nullptr || target->scope == "tenant" || !canManageAccess()) return;
  // The row is looked up in the same plannedWindows() order that windows() shows, and checked
  // again because the list may have become shorter.
  const auto windows = plannedWindows(*target);
  if (row < 0 || static_cast<std::size_t>(row) >= windows.size()) return;
  runAccessAction(*target, "remove-window",
                  JSONValue::object({{"windowId", windows[static_cast<std::size_t>(row)].string("id").value_or("")}}));
}

void AccessTimesModel::updateTimer() {
  const bool counting = !active_.empty() || hasActiveAccess();
  // Starting a running QTimer begins its interval again, so a timer already active is left alone
  // to keep the ticks regular.
  if (counting && !ticker_.isActive()) ticker_.start();
  if (!counting) ticker_.stop();
}

}  // namespace corvane::app::admin
