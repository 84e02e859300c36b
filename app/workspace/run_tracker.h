#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/core/clock.h"

namespace corvane::workspace {

// The agent runs this window started, one entry per chat: running, waiting
// for the user, done or failed. The run coordinator writes it; badges, the
// running-tasks menu, keep-awake and the palette read it. A run that ends
// while its chat is on screen in the active application leaves no entry.
// Used on the GUI thread only.
class RunTracker {
 public:
  enum class State { running, waiting, done, error };

  struct Entry {
    std::string chatberichtId;
    std::string chatId;
    std::optional<std::string> workingDirectory;
    core::Clock::SystemTime startedAt;
    std::optional<core::Clock::SystemTime> finishedAt;
    State state = State::running;

    bool active() const noexcept { return state == State::running || state == State::waiting; }
    friend bool operator==(const Entry&, const Entry&) = default;
  };

  // `applicationActive` says whether the application is the active one
  // (true when not given).
  explicit RunTracker(const core::Clock& clock = core::Clock::system(),
                      std::function<bool()> applicationActive = {});

  const std::map<std::string, Entry, std::less<>>& entries() const noexcept { return entries_; }
  const std::optional<std::string>& visibleChat() const noexcept { return visibleChat_; }
  void setVisibleChat(std::optional<std::string> chatId);

  void start(const std::string& chatId, const std::string& messageId, std::optional<std::string> workingDirectory);
  void update(const std::string& chatId, bool waiting);
  void finish(const std::string& chatId, const std::string& messageId, State state);
  void remove(const std::string& chatId);
  void clearFinished(const std::string& chatId);

  int activeCount() const;
  int finishedCount() const;
  // Waiting, running, error, done; within each by start time, earliest first.
  std::vector<Entry> sortedEntries() const;

  // Called after every mutation of the entries / of the visible chat.
  std::function<void()> onEntriesChanged;
  std::function<void()> onVisibleChatChanged;

 private:
  void changed();

  const core::Clock& clock_;
  std::function<bool()> applicationActive_;
  std::map<std::string, Entry, std::less<>> entries_;
  std::optional<std::string> visibleChat_;
};

std::string_view rawValue(RunTracker::State state) noexcept;

}  // namespace corvane::workspace
