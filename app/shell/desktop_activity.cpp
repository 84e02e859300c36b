/*
 * Decides when a run's event becomes a notification and when the machine is kept awake. notify
 * passes an event through the setting, the visible chat and the throttle before it reaches the
 * notifier; a click comes back through open. update is the one place that acquires or releases
 * keep-awake, and hold, the hold timer and attachSystemServices all go through it with the last
 * known run count.
 */
#include "shell/desktop_activity.h"

#include <algorithm>

#include <QString>
#include <QTextBoundaryFinder>

#include "corvane/foundation/settings_store.h"

namespace corvane::app {

namespace {

// The first `count` user-perceived characters.
std::string prefixGraphemes(const std::string& text, int count) {
  // Cutting at grapheme boundaries keeps an emoji or accented letter made of several code points
  // whole.
  const QString value = QString::fromStdString(text);
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, value);
  int seen = 0;
  qsizetype end = 0;
  while (seen < count) {
    const qsizetype next = finder.toNextBoundary();
    // No boundary is left, so the text is shorter than the limit: "abc" with 80 gives 1, 2, 3,
    // then -1, and comes back unchanged.
    if (next < 0) return text;
    end = next;
    ++seen;
  }
  return value.left(end).toStdString();
}

// A notification's chat id comes back from the notification service; only
// a plain id of ours is opened, checked without a pattern engine.
bool isChatId(std::string_view id) {
  return !id.empty() && id.size() <= 128 && std::all_of(id.begin(), id.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '-';
  });
}

}  // namespace

DesktopActivity::DesktopActivity(Services services, QObject* parent)
    : QObject(parent), services_(std::move(services)) {
  holdTimer_.setSingleShot(true);
  connect(&holdTimer_, &QTimer::timeout, this, [this] { update(lastActive_); });
  if (services_.notifier != nullptr) {
    services_.notifier->setActivationHandler([this](const std::string& chatId) { open(chatId); });
  }
}

void DesktopActivity::attachSystemServices(Notifier* notifier, KeepAwake* keepAwake) {
  services_.notifier = notifier;
  services_.keepAwake = keepAwake;
  if (notifier != nullptr) notifier->setActivationHandler([this](const std::string& chatId) { open(chatId); });
  update(lastActive_);
}

std::string_view DesktopActivity::bodyKey(Event event) {
  switch (event) {
    case Event::completed: return "DESKTOP_NOTIFICATIONS.COMPLETED";
    case Event::failed: return "DESKTOP_NOTIFICATIONS.FAILED";
    case Event::commandApproval: return "DESKTOP_NOTIFICATIONS.COMMAND_APPROVAL";
    case Event::recursionApproval: return "DESKTOP_NOTIFICATIONS.RECURSION_APPROVAL";
    case Event::resumeUncertain: return "DESKTOP_NOTIFICATIONS.RESUME_UNCERTAIN";
    case Event::goalReached: return "DESKTOP_PLAN_GOAL.NOTIFY_GOAL_REACHED";
  }
  return {};
}

std::optional<DesktopActivity::Event> DesktopActivity::eventOfKey(std::string_view key) {
  // A new Event must be added to this list too, or its key is not found here.
  for (const Event event : {Event::completed, Event::failed, Event::commandApproval, Event::recursionApproval,
                            Event::resumeUncertain, Event::goalReached}) {
    if (bodyKey(event) == key) return event;
  }
  return std::nullopt;
}

std::string_view DesktopActivity::throttleCategory(Event event) {
  switch (event) {
    case Event::completed:
    // Shares a category with completed, so a run that finishes and reaches its goal within the
    // throttle time notifies once.
    case Event::goalReached: return "completed";
    case Event::failed: return "failed";
    default: return "attention";
  }
}

bool DesktopActivity::setting(std::string_view key) const {
  // A missing store, an unset key and a value that is not a boolean all read as on.
  if (services_.settings == nullptr) return true;
  const auto value = services_.settings->get(key);
  if (!value) return true;
  return value->boolValue().value_or(true);
}

void DesktopActivity::update(int activeCount) {
  lastActive_ = activeCount;
  if (services_.keepAwake == nullptr) return;
  const auto now = services_.clock->steadyNow();
  const bool holding = holdUntil_ && *holdUntil_ > now;
  // The setting outranks both reasons: turned off, it releases at the next update even while runs
  // are active. Asking held() first keeps repeated updates from acquiring twice.
  if (setting("desktop.keepAwake") && (activeCount >= 1 || holding)) {
    if (!services_.keepAwake->held()) services_.keepAwake->acquire(services_.productName + ": taak loopt");
  } else if (services_.keepAwake->held()) {
    services_.keepAwake->release();
  }
}

void DesktopActivity::hold(std::chrono::seconds seconds) {
  // The wait is the capped time too, so a long request cannot hold longer.
  const auto capped = std::clamp(seconds, std::chrono::seconds::zero(), kMaximumHold);
  holdUntil_ = services_.clock->steadyNow() + capped;
  update(lastActive_);
  holdTimer_.start(std::chrono::duration_cast<std::chrono::milliseconds>(capped));
}

void DesktopActivity::notify(Event event, const std::string& title, const std::string& chatId) {
  if (!setting("desktop.notifications")) return;
  // Without a windowActive callback the window counts as active, so the visible chat stays silent.
  if (visibleChat_ && *visibleChat_ == chatId && (!services_.windowActive || services_.windowActive())) return;
  const auto now = services_.clock->steadyNow();
  // Entries past the throttle time decide nothing any more.
  std::erase_if(lastNotified_, [&](const auto& entry) { return now - entry.second >= kThrottle; });
  const std::string key = chatId + std::string(throttleCategory(event));
  if (lastNotified_.contains(key)) return;
  // Recorded before the notifier is checked, so an event with no notifier available still starts
  // the throttle time.
  lastNotified_[key] = now;
  if (services_.notifier == nullptr || !services_.notifier->available()) return;
  // Without a text lookup the key itself is shown.
  const auto text = [&](std::string_view k) { return services_.text ? services_.text(k) : std::string(k); };
  const std::string shownTitle = prefixGraphemes(title.empty() ? text("DESKTOP_NOTIFICATIONS.UNTITLED_CHAT") : title, 80);
  const std::string body = prefixGraphemes(text(bodyKey(event)), 200);
  services_.notifier->show(chatId, shownTitle, body);
}

void DesktopActivity::open(const std::optional<std::string>& chatId) {
  // The window comes forward even when the id is absent or refused; only opening the chat depends
  // on it.
  if (services_.raiseWindow) services_.raiseWindow();
  if (chatId && isChatId(*chatId) && openChat_) openChat_(*chatId);
}

}  // namespace corvane::app
