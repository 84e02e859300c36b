#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include <QObject>
#include <QTimer>

#include "corvane/core/clock.h"
#include "shell/notifier.h"

namespace corvane::foundation {
class SettingsStore;
}

namespace corvane::app {

// Task notifications and keep-awake for agent runs: notifications for
// finished, failed and waiting runs and reached goals (at most one per chat
// and kind of event within 5 seconds, none for the chat the user is looking
// at), and a keep-awake hold while runs are active or a short hold lasts.
class DesktopActivity final : public QObject {
  Q_OBJECT

 public:
  enum class Event { completed, failed, commandApproval, recursionApproval, resumeUncertain, goalReached };

  struct Services {
    Notifier* notifier = nullptr;    // may be null: notifications off
    KeepAwake* keepAwake = nullptr;  // may be null: keep-awake off
    foundation::SettingsStore* settings = nullptr;
    const core::Clock* clock = &core::Clock::system();
    std::function<std::string(std::string_view key)> text;
    std::string productName = "Velmora";
    // Brings the application's window forward.
    std::function<void()> raiseWindow;
    // Whether the application is active with its window visible.
    std::function<bool()> windowActive;
  };

  static constexpr std::chrono::seconds kThrottle{5};
  static constexpr std::chrono::seconds kMaximumHold{60};

  explicit DesktopActivity(Services services, QObject* parent = nullptr);
  // The system services made after the window's first frame (their bus
  // connections take a while); a run already active is kept awake now.
  void attachSystemServices(Notifier* notifier, KeepAwake* keepAwake);

  static std::string_view bodyKey(Event event);
  // The event whose body text key is `key`; none for another key.
  static std::optional<Event> eventOfKey(std::string_view key);
  static std::string_view throttleCategory(Event event);

  void update(int activeCount);
  void hold(std::chrono::seconds seconds);
  void notify(Event event, const std::string& title, const std::string& chatId);
  void open(const std::optional<std::string>& chatId);

  void setOpenChat(std::function<void(const std::string&)> openChat) { openChat_ = std::move(openChat); }
  // The workspace keeps it at the chat on screen.
  void setVisibleChat(std::optional<std::string> chatId) { visibleChat_ = std::move(chatId); }

  std::size_t throttleEntries() const noexcept { return lastNotified_.size(); }
  std::chrono::milliseconds holdTimerInterval() const { return std::chrono::milliseconds(holdTimer_.interval()); }
  bool holdTimerActive() const { return holdTimer_.isActive(); }

 private:
  bool setting(std::string_view key) const;

  Services services_;
  std::function<void(const std::string&)> openChat_;
  std::optional<std::string> visibleChat_;
  std::map<std::string, core::Clock::SteadyTime> lastNotified_;
  std::optional<core::Clock::SteadyTime> holdUntil_;
  int lastActive_ = 0;
  QTimer holdTimer_;
};

}  // namespace corvane::app
