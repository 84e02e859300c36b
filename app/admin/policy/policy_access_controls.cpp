/*
 * Presents the access settings of the policy open in the editor and passes the user's input back
 * to it. Only the chosen duration and the two typed window texts live here; weekdays, running
 * access and planned windows are computed from the editor's working copy on each call. Changes to
 * weekly hours replace that working copy through changeWorking, whereas the other actions send a
 * payload through runAccessAction and require a copy without unsaved changes. One signal announces
 * both the own fields and whatever follows from the editor.
 */
#include "admin/policy/policy_access_controls.h"

#include <QLocale>
#include <QTimeZone>
#include <QVariantMap>

#include <algorithm>

#include "admin/policy/ai_policy_screen_model.h"
#include "admin/shell/admin_texts.h"
#include "admin/values/admin_text.h"
#include "ui/qt_conversions.h"

namespace corvane::app::admin {

namespace {

// Milliseconds since the epoch name the same instant in every time zone, so a window typed in
// local time needs no further conversion.
backend::Timestamp timestampOf(const QDateTime& time) {
  return backend::Timestamp::fromUnixMillis(time.toMSecsSinceEpoch());
}

}  // namespace

PolicyAccessControls::PolicyAccessControls(AiPolicyScreenModel& editor, const AdminTexts& texts, QObject* parent)
    : QObject(parent), editor_(editor), texts_(texts) {
  // Nearly all properties are derived from the editor's state, so its signals are passed on as
  // this object's own. Without the busy signal, canStart and its siblings would keep their old
  // value on screen while an action runs.
  connect(&editor_, &AiPolicyScreenModel::editorChanged, this, &PolicyAccessControls::changed);
  connect(&editor_, &AiPolicyScreenModel::busyChanged, this, &PolicyAccessControls::changed);
  reset();
}

void PolicyAccessControls::reset(const QDateTime& now) {
  minutes_ = 30;
  // At 14:10 the texts become 15:10 and 16:10 of that day. Since the format has no seconds, the
  // window read back from them begins on the whole minute.
  startText_ = now.addSecs(3600).toString(QString::fromLatin1(kDateFormat));
  endText_ = now.addSecs(7200).toString(QString::fromLatin1(kDateFormat));
  Q_EMIT changed();
}

// Guards the weekly setters, so that a key outside kAccessWeekdays never reaches the working copy.
bool PolicyAccessControls::knownDay(const QString& day) const {
  const std::string key = day.toStdString();
  return std::find(kAccessWeekdays.begin(), kAccessWeekdays.end(), key) != kAccessWeekdays.end();
}

// Converts to local time and takes the month name from the language of the texts, not from the
// system's locale.
QString PolicyAccessControls::timeText(const backend::Timestamp& time) const {
  const QDateTime local = QDateTime::fromMSecsSinceEpoch(time.toUnixMillis()).toLocalTime();
  return QLocale(toQString(texts_.language())).toString(local, QStringLiteral("d MMM HH:mm"));
}

QVariantList PolicyAccessControls::days() const {
  QVariantList out;
  if (!editor_.editorOpen()) return out;
  const std::string fromKey = texts_.text("BEWERK_OMGEVING.LIMIETEN.TOEGANGSUREN.VAN");
  const std::string toKey = texts_.text("BEWERK_OMGEVING.LIMIETEN.TOEGANGSUREN.TOT");
  for (const auto day : kAccessWeekdays) {
    const auto hours = accessHoursOf(editor_.working(), day);
    // A day without hours still needs numbers to show, so it gets the defaults of AccessHours;
    // "on" tells the two cases apart.
    const AccessHours shown = hours.value_or(AccessHours{});
    out.push_back(QVariantMap{
        {"key", toQString(std::string(day))},
        {"label", toQString(texts_.text("BEWERK_OMGEVING.LIMIETEN.TOEGANGSUREN.DAGEN." + upperCased(day)))},
        {"on", hours.has_value()},
        {"from", static_cast<int>(shown.from)},
        {"to", static_cast<int>(shown.to)},
        {"fromLabel", toQString(fromKey + ": " + std::to_string(shown.from) + ":00")},
        {"toLabel", toQString(toKey + ": " + std::to_string(shown.to) + ":00")}});
  }
  return out;
}

void PolicyAccessControls::setMinutes(int minutes) {
  // A duration that is not on offer is ignored: 45 is taken, 40 is not. Setting the current value
  // again emits nothing.
  if (minutes == minutes_ ||
      std::find(kTemporaryAccessMinutes.begin(), kTemporaryAccessMinutes.end(), minutes) == kTemporaryAccessMinutes.end())
    return;
  minutes_ = minutes;
  Q_EMIT changed();
}

QVariantList PolicyAccessControls::durations() const {
  QVariantList out;
  for (const auto minutes : kTemporaryAccessMinutes)
    out.push_back(QVariantMap{
        {"value", static_cast<int>(minutes)},
        {"label", toQString(texts_.text("ADMIN.TOEGANGSTIJDEN.DURATION_MINUTES", {{"minutes", std::to_string(minutes)}}))}});
  return out;
}

QString PolicyAccessControls::startCaption() const {
  return toQString(texts_.text("ADMIN.TOEGANGSTIJDEN.START_MINUTES", {{"minutes", std::to_string(minutes_)}}));
}

QString PolicyAccessControls::extendCaption() const {
  return toQString(texts_.text("ADMIN.TOEGANGSTIJDEN.EXTEND_MINUTES", {{"minutes", std::to_string(minutes_)}}));
}

bool PolicyAccessControls::running() const {
  return editor_.editorOpen() && temporaryAccessOf(editor_.working()).running;
}

QString PolicyAccessControls::endsAt() const {
  if (!editor_.editorOpen()) return {};
  const auto access = temporaryAccessOf(editor_.working());
  // Access can be running without a known end; the result is then empty, just as when nothing
  // runs.
  return access.running && access.endsAt ? timeText(*access.endsAt) : QString();
}

QVariantList PolicyAccessControls::windows() const {
  QVariantList out;
  if (!editor_.editorOpen()) return out;
  int index = 0;
  // A window without times is listed with an empty text instead of being skipped. The index
  // therefore stays equal to the position in plannedWindowsOf, which removeWindow relies on.
  for (const auto& window : plannedWindowsOf(editor_.working())) {
    const QString text = window.startAt && window.endAt
                             ? timeText(*window.startAt) + QStringLiteral(" \u2013 ") + timeText(*window.endAt)
                             : QString();
    out.push_back(QVariantMap{{"index", index++}, {"id", toQString(window.id)}, {"text", text}});
  }
  return out;
}

void PolicyAccessControls::setStartText(const QString& text) {
  if (text == startText_) return;
  startText_ = text;
  Q_EMIT changed();
}

void PolicyAccessControls::setEndText(const QString& text) {
  if (text == endText_) return;
  endText_ = text;
  Q_EMIT changed();
}

// Parsed anew from the text on each call, after dropping surrounding spaces; canAdd tests the
// result for validity before addWindow uses it.
QDateTime PolicyAccessControls::windowStart() const {
  return QDateTime::fromString(startText_.trimmed(), QString::fromLatin1(kDateFormat));
}

QDateTime PolicyAccessControls::windowEnd() const {
  return QDateTime::fromString(endText_.trimmed(), QString::fromLatin1(kDateFormat));
}

// Unsaved changes block these actions because the editor closes after one of them, which would
// lose the edits.
bool PolicyAccessControls::canAct() const { return editor_.editorOpen() && !editor_.busy() && !editor_.dirty(); }

bool PolicyAccessControls::canExtend() const { return canAct() && running(); }

bool PolicyAccessControls::canAdd() const {
  const QDateTime start = windowStart();
  const QDateTime end = windowEnd();
  // The comparison is strict, so a window from 15:10 to 15:10 can't be added.
  return canAct() && start.isValid() && end.isValid() && start < end;
}

void PolicyAccessControls::setDay(const QString& day, bool on) {
  // Unlike canAct, this accepts a copy with unsaved changes; otherwise a second day could not be
  // altered before saving the first.
  if (!editor_.editorOpen() || editor_.busy() || !knownDay(day)) return;
  editor_.changeWorking(withAccessDay(editor_.working(), day.toStdString(), on));
}

void PolicyAccessControls::setFrom(const QString& day, int hour) {
  if (!editor_.editorOpen() || editor_.busy() || !knownDay(day)) return;
  editor_.changeWorking(withAccessFrom(editor_.working(), day.toStdString(), hour));
}

void PolicyAccessControls::setTo(const QString& day, int hour) {
  if (!editor_.editorOpen() || editor_.busy() || !knownDay(day)) return;
  editor_.changeWorking(withAccessTo(editor_.working(), day.toStdString(), hour));
}

void PolicyAccessControls::start() {
  if (canAct()) editor_.runAccessAction("start", accessDurationPayload(minutes_));
}

void PolicyAccessControls::extend() {
  if (canExtend()) editor_.runAccessAction("extend", accessDurationPayload(minutes_));
}

void PolicyAccessControls::stop() {
  // Asks for canAct only, so unlike extend it does not depend on running(). The action carries an
  // empty object.
  if (canAct()) editor_.runAccessAction("stop", core::JSONValue::object());
}

void PolicyAccessControls::removeWindow(int index) {
  if (!canAct()) return;
  // The list is read again here, so the index is checked against the current windows: with two of
  // them 0 and 1 are accepted, and 2 or -1 does nothing.
  const auto windows = plannedWindowsOf(editor_.working());
  if (index < 0 || static_cast<std::size_t>(index) >= windows.size()) return;
  editor_.runAccessAction("remove-window", removeWindowPayload(windows[static_cast<std::size_t>(index)]));
}

void PolicyAccessControls::addWindow() {
  if (!canAdd()) return;
  editor_.runAccessAction("schedule", scheduleWindowPayload(timestampOf(windowStart()), timestampOf(windowEnd())));
}

}  // namespace corvane::app::admin
